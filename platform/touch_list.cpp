// The handheld's list of input-event devices (--list-devices): what each says of itself,
// and whether the touch choice would take it as the pen, by the evdev source's own checks.
#include <errno.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include <cstring>

#include "platform/printable.h"
#include "platform/touch_device.h"
#include "platform/touch_sources.h"

namespace {

const unsigned LISTED_AXES[] = {ABS_X, ABS_Y, ABS_PRESSURE};

}  // namespace

// "X 0..3190 (10/mm), Y 0..2390, pressure 0..255": the axes the pen needs, as stated.
static void TouchListAxes(libevdev* device, char* text, size_t size) {
  size_t used = 0;
  text[0] = '\0';
  for (unsigned code : LISTED_AXES) {
    const input_absinfo* info = libevdev_get_abs_info(device, code);
    if (info == nullptr || used >= size) continue;
    const char* name = code == ABS_X ? "X" : (code == ABS_Y ? "Y" : "pressure");
    int written =
        snprintf(text + used, size - used, "%s%s %d..%d", used > 0 ? ", " : "", name, info->minimum, info->maximum);
    if (written > 0) used += static_cast<size_t>(written);
    if (info->resolution > 0 && used < size) {
      written = snprintf(text + used, size - used, " (%d/mm)", info->resolution);
      if (written > 0) used += static_cast<size_t>(written);
    }
  }
  if (used == 0) snprintf(text, size, "no X, Y or pressure axis");
}

// How far the listing's search has got: whether a pen is taken already, and whether there
// is a panel at all (the raw device or a usable one with BTN_TOUCH), since a pointing
// device is the pen only where none is.
struct TouchListSearch {
  int penTaken;
  int panelThere;
};

// The device at path through libevdev, or null with what to say of it in why.
static libevdev* TouchListOpen(const char* path, char* why, size_t size) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd == -1) {
    int error = errno;
    snprintf(why, size, "%s", error == EACCES || error == EPERM ? "no read permission" : strerror(error));
    return nullptr;
  }
  libevdev* device = nullptr;
  if (libevdev_new_from_fd(fd, &device) != 0) {
    snprintf(why, size, "not an input-event device");
    close(fd);
    return nullptr;
  }
  return device;
}

static void TouchListClose(libevdev* device) {
  int fd = libevdev_get_fd(device);
  libevdev_free(device);
  close(fd);
}

static int TouchListIsPanel(libevdev* device) {
  char why[96];
  return TouchEvdevUsable(device, why, sizeof why) && libevdev_has_event_code(device, EV_KEY, BTN_TOUCH);
}

// What the touch choice would make of the device: a search takes the first usable panel
// with BTN_TOUCH (unless the raw device is there), and where there is none the first
// pointing device whose pen is a button; --touch also takes one whose pen comes from
// ABS_PRESSURE.
static void TouchListVerdict(libevdev* device, TouchListSearch* search, char* text, size_t size) {
  char why[96];
  unsigned pointerPen = TouchEvdevPointerPen(device);
  if (!TouchEvdevUsable(device, why, sizeof why)) {
    snprintf(text, size, "not a pen: %s", why);
  } else if (libevdev_has_event_code(device, EV_KEY, BTN_TOUCH)) {
    if (!search->penTaken) {
      search->penTaken = 1;
      snprintf(text, size, "the pen: the first panel a search finds");
    } else {
      snprintf(text, size, "a pen when chosen with --touch (a search takes another first)");
    }
  } else if (pointerPen != 0) {
    const char* button = libevdev_event_code_get_name(EV_KEY, pointerPen);
    if (!search->penTaken && !search->panelThere) {
      search->penTaken = 1;
      snprintf(text, size, "the pen: no panel, the first pointing device, pen from %s", button);
    } else {
      snprintf(text, size, "a pen when chosen with --touch, pen from %s (a search takes another first)", button);
    }
  } else {
    snprintf(text, size, "a pen only when chosen with --touch: no BTN_TOUCH, the pen from ABS_PRESSURE");
  }
}

static void TouchListOne(FILE* out, const char* path, TouchListSearch* search) {
  char why[96];
  libevdev* device = TouchListOpen(path, why, sizeof why);
  if (device == nullptr) {
    fprintf(out, "%s: %s\n", path, why);
    return;
  }
  // the device's name is whatever it says it is, control characters included
  char name[TOUCH_NAME_SIZE];
  PrintableCopy(name, sizeof name, libevdev_get_name(device) != nullptr ? libevdev_get_name(device) : "");
  char axes[160];
  char verdict[128];
  TouchListAxes(device, axes, sizeof axes);
  TouchListVerdict(device, search, verdict, sizeof verdict);
  fprintf(out, "%s \"%s\": %s%s; %s\n", path, name, axes,
          libevdev_has_event_code(device, EV_KEY, BTN_TOUCH) ? ", BTN_TOUCH" : "", verdict);
  TouchListClose(device);
}

static void TouchListPath(int number, char* path, size_t size) {
  snprintf(path, size, "%s/%s%d", TOUCH_INPUT_DIR, TOUCH_EVENT_PREFIX, number);
}

static int TouchListPanelThere(const int* numbers, int count) {
  for (int i = 0; i < count; ++i) {
    char path[300];
    char why[96];
    TouchListPath(numbers[i], path, sizeof path);
    libevdev* device = TouchListOpen(path, why, sizeof why);
    if (device == nullptr) continue;
    int panel = TouchListIsPanel(device);
    TouchListClose(device);
    if (panel) return 1;
  }
  return 0;
}

int TouchDeviceList(FILE* out) {
  const char* raw = TOUCH_RAW_PATH;
  int rawFd = TouchRawOpen(raw, O_RDONLY | O_NOCTTY | O_NONBLOCK);
  TouchListSearch search = {rawFd != -1, rawFd != -1};
  if (rawFd != -1) {
    fprintf(out, "%s: the raw touch device; the program reads it before any of these\n", raw);
    TouchRawClose(rawFd);
  }
  int numbers[TOUCH_SCAN_MAX];
  int count = TouchEventNumbers(numbers);
  if (count == 0) fprintf(out, "no input-event devices in %s\n", TOUCH_INPUT_DIR);
  if (!search.panelThere) search.panelThere = TouchListPanelThere(numbers, count);
  for (int i = 0; i < count; ++i) {
    char path[300];
    TouchListPath(numbers[i], path, sizeof path);
    TouchListOne(out, path, &search);
  }
  fflush(out);
  return 0;
}
