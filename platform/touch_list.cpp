// The handheld's list of input-event devices (--list-devices): what each says of itself,
// and whether the touch choice would take it as the pen, by the evdev source's own checks.
#include <errno.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

#include <cstring>

#include "platform/platform.h"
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
    int written = snprintf(text + used, size - used, "%s%s %d..%d", used > 0 ? ", " : "", name,
                           info->minimum, info->maximum);
    if (written > 0) used += static_cast<size_t>(written);
    if (info->resolution > 0 && used < size) {
      written = snprintf(text + used, size - used, " (%d/mm)", info->resolution);
      if (written > 0) used += static_cast<size_t>(written);
    }
  }
  if (used == 0) snprintf(text, size, "no X, Y or pressure axis");
}

// What the touch choice would make of the device: a search takes the first usable panel
// with BTN_TOUCH (unless the raw device is there); --touch also takes one whose pen comes
// from ABS_PRESSURE.
static void TouchListVerdict(libevdev* device, int* penTaken, char* text, size_t size) {
  char why[96];
  if (!TouchEvdevUsable(device, why, sizeof why)) {
    snprintf(text, size, "not a pen: %s", why);
  } else if (!libevdev_has_event_code(device, EV_KEY, BTN_TOUCH)) {
    snprintf(text, size, "a pen only when chosen with --touch: no BTN_TOUCH, the pen from ABS_PRESSURE");
  } else if (!*penTaken) {
    *penTaken = 1;
    snprintf(text, size, "the pen: the first panel a search finds");
  } else {
    snprintf(text, size, "a pen when chosen with --touch (a search takes another first)");
  }
}

static void TouchListOne(FILE* out, const char* path, int* penTaken) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd == -1) {
    int error = errno;
    fprintf(out, "%s: %s\n", path,
            error == EACCES || error == EPERM ? "no read permission" : strerror(error));
    return;
  }
  libevdev* device = nullptr;
  if (libevdev_new_from_fd(fd, &device) != 0) {
    fprintf(out, "%s: not an input-event device\n", path);
    close(fd);
    return;
  }
  const char* name = libevdev_get_name(device);
  char axes[160];
  char verdict[128];
  TouchListAxes(device, axes, sizeof axes);
  TouchListVerdict(device, penTaken, verdict, sizeof verdict);
  fprintf(out, "%s \"%s\": %s%s; %s\n", path, name != nullptr ? name : "", axes,
          libevdev_has_event_code(device, EV_KEY, BTN_TOUCH) ? ", BTN_TOUCH" : "", verdict);
  libevdev_free(device);
  close(fd);
}

int TouchDeviceList(FILE* out) {
  const char* raw = PlatformDescribe().touchSource;
  int rawFd = TouchRawOpen(raw, O_RDONLY | O_NOCTTY | O_NONBLOCK);
  int penTaken = rawFd != -1;
  if (rawFd != -1) {
    fprintf(out, "%s: the raw touch device; the program reads it before any of these\n", raw);
    TouchRawClose(rawFd);
  }
  int numbers[TOUCH_SCAN_MAX];
  int count = TouchEventNumbers(numbers);
  if (count == 0) fprintf(out, "no input-event devices in %s\n", TOUCH_INPUT_DIR);
  for (int i = 0; i < count; ++i) {
    char path[300];
    snprintf(path, sizeof path, "%s/%s%d", TOUCH_INPUT_DIR, TOUCH_EVENT_PREFIX, numbers[i]);
    TouchListOne(out, path, &penTaken);
  }
  fflush(out);
  return 0;
}
