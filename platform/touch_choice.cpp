// Which touch source the handheld reads, chosen once when the device opens: an explicit
// choice first (TouchDeviceSetPath, else the TAPWISE_TOUCH environment variable); without
// one the raw character device when it opens, exactly as always, and otherwise the first
// input-event touch panel in /dev/input/event* order, or where there is none the first
// pointing device whose pen is a button.
#include <dirent.h>
#include <errno.h>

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
  std::string path;  // the explicit choice, whole; empty when there is none
  int source;      // TouchSource: what the open found
  int rawFd;       // the raw device's descriptor while it is the source
  TouchDeviceInfo info;
  TouchReports reports;  // of the latest read
};

TouchChoice choice = {"", TOUCH_SOURCE_NONE, -1, {}, {}};

const char* const TOUCH_ENVIRONMENT = "TAPWISE_TOUCH";

// What a scan that found nothing has to say about devices it could not read.
struct TouchScanDenied {
  char first[300];
  int count;
};

}  // namespace

const char* const TOUCH_INPUT_DIR = "/dev/input";
const char* const TOUCH_EVENT_PREFIX = "event";

int TouchDeviceSetPath(const char* path) {
  choice.path = path != nullptr ? path : "";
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

static int TouchUseRaw(const char* path, int flags) {
  choice.rawFd = TouchRawOpen(path, flags);
  if (choice.rawFd == -1) return -1;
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
  if (TouchUseRaw(path, flags) == 0) return 0;
  TouchSayUnreadable(path, errno);
  return -1;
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
    printf("Touch: no read permission for %s and %d more input devices; no touch panel found\n",
           denied.first, denied.count - 1);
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
    if (outcome == TOUCH_EVDEV_OPENED) return TouchUseEvdev(path);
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
    if (TouchEvdevOpen(path, TOUCH_EVDEV_TAKE_POINTER) == TOUCH_EVDEV_OPENED) return TouchUseEvdev(path);
  }
  return -1;
}

int TouchDeviceOpen(const char* path, int flags) {
  TouchDeviceClose();
  const char* chosen = TouchExplicitPath();
  if (chosen != nullptr) return TouchOpenExplicit(chosen, flags);
  return TouchUseRaw(path, flags) == 0 ? 0 : TouchScan();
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
