// Which touch source the handheld reads, chosen once when the device opens: an explicit
// choice first (TouchDeviceSetPath, else the TAPWISE_TOUCH environment variable); without
// one the raw character device when it opens, exactly as always, and otherwise the first
// input-event touch panel in /dev/input/event* order, or where there is none the first
// pointing device whose pen is a button.
#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/touch_device.h"
#include "platform/touch_sources.h"

namespace {

enum TouchSource { TOUCH_SOURCE_NONE, TOUCH_SOURCE_RAW, TOUCH_SOURCE_EVDEV };

struct TouchChoice {
  std::string path;   // the explicit choice, whole; empty when there is none
  std::string named;  // the device opened, or the one the last open tried
  int source;         // TouchSource: what the open found
  int rawFd;          // the raw device's descriptor while it is the source
  TouchDeviceInfo info;
  TouchReports reports;  // of the latest read
};

TouchChoice choice = {"", "", TOUCH_SOURCE_NONE, -1, {}, {}};

const char* const TOUCH_ENVIRONMENT = "TAPWISE_TOUCH";

// TouchUseRaw's answer for a file that opened but is no device (said why).
const int TOUCH_REFUSED = -2;

// What a scan that found nothing has to say about devices it could not read.
struct TouchScanDenied {
  char first[300];
  int count;
};

}  // namespace

const char* const TOUCH_INPUT_DIR = "/dev/input";
const char* const TOUCH_EVENT_PREFIX = "event";
const char* const TOUCH_RAW_PATH = "/dev/touchscreen/wm97xx";

int TouchDeviceSetPath(const char* path) {
  choice.path = path != nullptr ? path : "";
  choice.named.clear();
  return 0;
}

static const char* TouchExplicitPath() {
  if (!choice.path.empty()) return choice.path.c_str();
  const char* fromEnvironment = getenv(TOUCH_ENVIRONMENT);
  return fromEnvironment != nullptr && fromEnvironment[0] != '\0' ? fromEnvironment : nullptr;
}

static int TouchPermissionError(int error) { return error == EACCES || error == EPERM; }

static void TouchSayUnreadable(const char* path, int error) {
  if (TouchPermissionError(error)) {
    printf("Touch: no read permission for %s\n", path);
  } else {
    printf("Touch: cannot open %s: %s\n", path, strerror(error));
  }
  fflush(stdout);
}

// What a file that is no device is, for the line that refuses it.
static const char* TouchFileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a file";
}

// The raw source is the panel driver's character device (a FIFO stands in for it in tests).
// Anything else, a folder for one, opens as well and then fails every read: it is closed
// and refused with a line that says what it is (TOUCH_REFUSED); -1 when it does not open.
static int TouchUseRaw(const char* path, int flags) {
  int fd = TouchRawOpen(path, flags);
  if (fd == -1) return -1;
  struct stat file;
  if (fstat(fd, &file) == 0 && !S_ISCHR(file.st_mode) && !S_ISFIFO(file.st_mode)) {
    printf("Touch: %s is %s, not a character device; not used\n", path, TouchFileKind(file.st_mode));
    fflush(stdout);
    TouchRawClose(fd);
    return TOUCH_REFUSED;
  }
  choice.rawFd = fd;
  choice.source = TOUCH_SOURCE_RAW;
  snprintf(choice.info.path, sizeof choice.info.path, "%s", path);
  return 0;
}

static int TouchUseEvdev(const char* path) {
  choice.source = TOUCH_SOURCE_EVDEV;
  snprintf(choice.info.path, sizeof choice.info.path, "%s", path);
  TouchEvdevDescribe(&choice.info);
  return 0;
}

// A path of either kind: an input-event device is read through libevdev, anything else as
// the raw character device with the caller's flags.
static int TouchOpenExplicit(const char* path, int flags) {
  TouchEvdevOutcome outcome = TouchEvdevOpen(path, TOUCH_EVDEV_TAKE_CHOSEN);
  if (outcome == TOUCH_EVDEV_OPENED) return TouchUseEvdev(path);
  if (outcome == TOUCH_EVDEV_UNREADABLE) {
    TouchSayUnreadable(path, errno);
    return -1;
  }
  if (outcome != TOUCH_EVDEV_NOT_EVENTS) return -1;
  int raw = TouchUseRaw(path, flags);
  if (raw == -1) TouchSayUnreadable(path, errno);
  return raw == 0 ? 0 : -1;
}

int TouchEventNumbers(int numbers[TOUCH_SCAN_MAX]) {
  DIR* dir = opendir(TOUCH_INPUT_DIR);
  if (dir == nullptr) return 0;
  const size_t prefixLength = strlen(TOUCH_EVENT_PREFIX);
  int count = 0;
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (strncmp(name, TOUCH_EVENT_PREFIX, prefixLength) != 0) continue;
    char* end = nullptr;
    long number = strtol(name + prefixLength, &end, 10);
    if (end == name + prefixLength || *end != '\0' || number < 0) continue;
    if (count < TOUCH_SCAN_MAX) numbers[count++] = static_cast<int>(number);
  }
  closedir(dir);
  std::sort(numbers, numbers + count);
  return count;
}

static void TouchScanNoteDenied(TouchScanDenied* denied, const char* path) {
  if (denied->count++ == 0) snprintf(denied->first, sizeof denied->first, "%s", path);
}

static void TouchScanSayDenied(const TouchScanDenied& denied) {
  if (denied.count == 0) return;
  if (denied.count == 1) {
    printf("Touch: no read permission for %s; no touch panel found\n", denied.first);
  } else {
    printf("Touch: no read permission for %s and %d more input devices; no touch panel found\n", denied.first,
           denied.count - 1);
  }
  fflush(stdout);
}

static int TouchScan() {
  int numbers[TOUCH_SCAN_MAX];
  int count = TouchEventNumbers(numbers);
  TouchScanDenied denied = {"", 0};
  TouchEvdevOutcome outcomes[TOUCH_SCAN_MAX];
  for (int i = 0; i < count; ++i) {
    char path[300];
    snprintf(path, sizeof path, "%s/%s%d", TOUCH_INPUT_DIR, TOUCH_EVENT_PREFIX, numbers[i]);
    TouchEvdevOutcome outcome = TouchEvdevOpen(path, TOUCH_EVDEV_TAKE_PANEL);
    if (outcome == TOUCH_EVDEV_OPENED) {
      choice.named = path;
      return TouchUseEvdev(path);
    }
    if (outcome == TOUCH_EVDEV_UNREADABLE && TouchPermissionError(errno)) {
      TouchScanNoteDenied(&denied, path);
    }
    outcomes[i] = outcome;
  }
  // Only where no panel is, a pointing device: a system with both has the panel over its
  // screen and the other device beside it. Devices that could not be read may hold the
  // panel, so they are named first.
  TouchScanSayDenied(denied);
  for (int i = 0; i < count; ++i) {
    if (outcomes[i] != TOUCH_EVDEV_NOT_TOUCH) continue;
    char path[300];
    snprintf(path, sizeof path, "%s/%s%d", TOUCH_INPUT_DIR, TOUCH_EVENT_PREFIX, numbers[i]);
    if (TouchEvdevOpen(path, TOUCH_EVDEV_TAKE_POINTER) == TOUCH_EVDEV_OPENED) {
      choice.named = path;
      return TouchUseEvdev(path);
    }
  }
  return -1;
}

int TouchDeviceOpen(const char* path, int flags) {
  TouchDeviceClose();
  const char* chosen = TouchExplicitPath();
  choice.named = chosen != nullptr ? chosen : path;
  if (chosen != nullptr) return TouchOpenExplicit(chosen, flags);
  return TouchUseRaw(path, flags) == 0 ? 0 : TouchScan();
}

const char* TouchSourceName() {
  if (!choice.named.empty()) return choice.named.c_str();
  return TouchExplicitPath();
}

void TouchDeviceRead(TouchRead* read) {
  if (choice.source == TOUCH_SOURCE_EVDEV) {
    TouchEvdevRead(read, &choice.reports);
  } else if (choice.source == TOUCH_SOURCE_RAW) {
    TouchRawRead(choice.rawFd, read, &choice.reports);
  } else {
    *read = TouchRead();
    read->kind = TOUCH_READ_OFF;
    TouchReportsClear(&choice.reports);
  }
}

int TouchDeviceWait(int timeoutMs) {
  if (choice.source == TOUCH_SOURCE_EVDEV) return TouchEvdevWait(timeoutMs);
  if (choice.source == TOUCH_SOURCE_RAW) return TouchRawWait(choice.rawFd, timeoutMs);
  return 0;
}

int TouchDeviceGrab(int grab) {
  if (choice.source == TOUCH_SOURCE_EVDEV) return TouchEvdevGrab(grab);
  errno = ENOTTY;  // the raw driver's device has no such thing
  return -1;
}

void TouchDeviceClose() {
  if (choice.source == TOUCH_SOURCE_EVDEV) TouchEvdevClose();
  if (choice.source == TOUCH_SOURCE_RAW) TouchRawClose(choice.rawFd);
  choice.source = TOUCH_SOURCE_NONE;
  choice.rawFd = -1;
  choice.info = TouchDeviceInfo();
  TouchReportsClear(&choice.reports);
}

int TouchDeviceReports(const TouchReport** reports) {
  *reports = choice.reports.list;
  return choice.reports.count;
}

const TouchDeviceInfo& TouchDeviceDescribe() { return choice.info; }
