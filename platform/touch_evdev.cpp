#include <errno.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/printable.h"
#include "platform/touch.h"
#include "platform/touch_sources.h"

namespace {

struct TouchEvdev {
  int fd;  // -1 while no event device is open
  libevdev* device;
  char path[PATH_MAX];  // it opened, so it fits
  unsigned penKey;      // the key that is the pen; 0 where the pen comes from ABS_PRESSURE
  int eventSeen;        // 1 once any event has been read
  int restGiven;        // 1 once the pen-up rest sample has gone out
  int gone;             // 1 once the device has disappeared
};

TouchEvdev evdev = {-1, nullptr, "", 0, 0, 0, 0};

// The buttons that are a pointing device's pen, in the order they are looked for: a
// tablet's or a virtual machine's pointer has a left button, a pen tablet a pen tool.
const unsigned TOUCH_POINTER_PENS[] = {BTN_LEFT, BTN_TOOL_PEN};

// Enough for several frames of a busy panel; the rest waits for the next update, so a
// flooding device cannot hold the frame loop.
const int TOUCH_EVDEV_DRAIN_LIMIT = 1024;

}  // namespace

// The device's name is whatever it says it is, control characters included.
static void TouchEvdevSay(const char* path, libevdev* device, const char* what) {
  char name[TOUCH_NAME_SIZE];
  PrintableCopy(name, sizeof name, libevdev_get_name(device) != nullptr ? libevdev_get_name(device) : "");
  printf("Touch: %s \"%s\" %s\n", path, name, what);
  fflush(stdout);
}

// A mouse, which moves by relative X and Y, is never taken for a pen (a wheel is no motion).
unsigned TouchEvdevPointerPen(libevdev* device) {
  if (!libevdev_has_event_code(device, EV_ABS, ABS_X) || !libevdev_has_event_code(device, EV_ABS, ABS_Y) ||
      libevdev_has_event_code(device, EV_REL, REL_X) || libevdev_has_event_code(device, EV_REL, REL_Y)) {
    return 0;
  }
  for (unsigned button : TOUCH_POINTER_PENS) {
    if (libevdev_has_event_code(device, EV_KEY, button)) return button;
  }
  return 0;
}

// The key that is the pen: BTN_TOUCH where there is one; 0 for a pen from ABS_PRESSURE;
// otherwise a pointing device's pen button.
static unsigned TouchEvdevPenKey(libevdev* device) {
  if (libevdev_has_event_code(device, EV_KEY, BTN_TOUCH)) return BTN_TOUCH;
  if (libevdev_has_event_code(device, EV_ABS, ABS_PRESSURE)) return 0;
  return TouchEvdevPointerPen(device);
}

// Whether the descriptor is an input-event device at all, set up or not: the event
// interface answers its version.
static bool TouchEvdevAnswers(int descriptor) {
  int version = 0;
  return ioctl(descriptor, EVIOCGVERSION, &version) == 0;
}

// The pointer needs absolute X and Y with a usable range, and a pen state.
int TouchEvdevUsable(libevdev* device, char* why, size_t size) {
  const unsigned axes[] = {ABS_X, ABS_Y};
  for (unsigned axis : axes) {
    const input_absinfo* info = libevdev_get_abs_info(device, axis);
    const char* name = libevdev_event_code_get_name(EV_ABS, axis);
    if (info == nullptr) {
      snprintf(why, size, "has no %s", name);
      return 0;
    }
    if (info->maximum <= info->minimum) {
      snprintf(why, size, "has an empty %s range %d..%d", name, info->minimum, info->maximum);
      return 0;
    }
  }
  if (!libevdev_has_event_code(device, EV_KEY, BTN_TOUCH) && !libevdev_has_event_code(device, EV_ABS, ABS_PRESSURE) &&
      TouchEvdevPointerPen(device) == 0) {
    snprintf(why, size, "has neither BTN_TOUCH nor ABS_PRESSURE");
    return 0;
  }
  return 1;
}

static int TouchEvdevAcceptable(const char* path, libevdev* device) {
  char why[96];
  if (TouchEvdevUsable(device, why, sizeof why)) return 1;
  char said[112];
  snprintf(said, sizeof said, "%s; not used", why);
  TouchEvdevSay(path, device, said);
  return 0;
}

static void TouchEvdevAnnounce(const char* path, libevdev* device) {
  const input_absinfo* x = libevdev_get_abs_info(device, ABS_X);
  const input_absinfo* y = libevdev_get_abs_info(device, ABS_Y);
  char pen[48];
  unsigned key = TouchEvdevPenKey(device);
  if (key != 0) {
    snprintf(pen, sizeof pen, "%s", libevdev_event_code_get_name(EV_KEY, key));
  } else {
    const input_absinfo* pressure = libevdev_get_abs_info(device, ABS_PRESSURE);
    snprintf(pen, sizeof pen, "ABS_PRESSURE %d..%d", pressure->minimum, pressure->maximum);
  }
  char what[160];
  snprintf(what, sizeof what, "X %d..%d, Y %d..%d, pen from %s", x->minimum, x->maximum, y->minimum, y->maximum, pen);
  TouchEvdevSay(path, device, what);
}

// Not blocking: an update takes what has arrived and goes on.
TouchEvdevOutcome TouchEvdevOpen(const char* path, int take) {
  int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor == -1) return TOUCH_EVDEV_UNREADABLE;
  libevdev* device = nullptr;
  int failed = libevdev_new_from_fd(descriptor, &device);
  if (failed != 0) {
    // Never read as the raw device: on armel an input event is 16 bytes, the size of a raw
    // sample, so its reads would pass for samples with nonsense positions.
    bool events = TouchEvdevAnswers(descriptor);
    close(descriptor);
    if (!events) return TOUCH_EVDEV_NOT_EVENTS;
    printf("Touch: %s is an input-event device that libevdev cannot set up: %s; not used\n", path, strerror(-failed));
    fflush(stdout);
    return TOUCH_EVDEV_REFUSED;
  }
  int hasTouch = libevdev_has_event_code(device, EV_KEY, BTN_TOUCH);
  TouchEvdevOutcome outcome = TOUCH_EVDEV_OPENED;
  if ((take == TOUCH_EVDEV_TAKE_PANEL && !hasTouch) ||
      (take == TOUCH_EVDEV_TAKE_POINTER && (hasTouch || TouchEvdevPointerPen(device) == 0))) {
    outcome = TOUCH_EVDEV_NOT_TOUCH;
  } else if (!TouchEvdevAcceptable(path, device)) {
    outcome = TOUCH_EVDEV_REFUSED;
  }
  if (outcome != TOUCH_EVDEV_OPENED) {
    libevdev_free(device);
    close(descriptor);
    return outcome;
  }
  TouchEvdevAnnounce(path, device);
  // report times on a clock that does not step, where the kernel can
  libevdev_set_clock_id(device, CLOCK_MONOTONIC);
  evdev = {descriptor, device, "", TouchEvdevPenKey(device), 0, 0, 0};
  snprintf(evdev.path, sizeof evdev.path, "%s", path);
  return TOUCH_EVDEV_OPENED;
}

static void TouchEvdevLose() {
  evdev.gone = 1;
  printf("Touch: %s has gone; the pen stays up\n", evdev.path);
  fflush(stdout);
}

static uint64_t TouchEvdevMicros(const input_event& event) {
#ifdef input_event_sec
  return static_cast<uint64_t>(event.input_event_sec) * 1000000u + event.input_event_usec;
#else
  return static_cast<uint64_t>(event.time.tv_sec) * 1000000u + event.time.tv_usec;
#endif
}

static int TouchEvdevPen();
static TouchValues TouchEvdevValues();

// A SYN_REPORT closes a report: the state libevdev holds now, at the event's time.
static void TouchEvdevNote(const input_event& event, TouchReports* reports) {
  if (event.type != EV_SYN || event.code != SYN_REPORT) return;
  TouchReportsAdd(reports, {TouchEvdevMicros(event), TouchEvdevPen(), TouchEvdevValues()});
}

// libevdev keeps the device's state as the events arrive; after a dropped-events report it
// brings that state up to date from the kernel in its sync mode.
static void TouchEvdevDrain(TouchReports* reports) {
  unsigned flags = LIBEVDEV_READ_FLAG_NORMAL;
  for (int count = 0; count < TOUCH_EVDEV_DRAIN_LIMIT; ++count) {
    input_event event;
    int result = libevdev_next_event(evdev.device, flags, &event);
    if (result == LIBEVDEV_READ_STATUS_SUCCESS) {
      evdev.eventSeen = 1;
      TouchEvdevNote(event, reports);
    } else if (result == LIBEVDEV_READ_STATUS_SYNC) {
      evdev.eventSeen = 1;
      if (flags == LIBEVDEV_READ_FLAG_NORMAL) reports->dropped += 1;  // the SYN_DROPPED
      if (flags == LIBEVDEV_READ_FLAG_SYNC) TouchEvdevNote(event, reports);
      flags = LIBEVDEV_READ_FLAG_SYNC;
    } else if (result == -EAGAIN && flags == LIBEVDEV_READ_FLAG_SYNC) {
      flags = LIBEVDEV_READ_FLAG_NORMAL;
    } else {
      if (result == -ENODEV) TouchEvdevLose();
      return;
    }
  }
}

static TouchAxis TouchEvdevAxis(unsigned code);

static int TouchEvdevPixel(unsigned axis, int cells) {
  return TouchAxisPixel(TouchEvdevAxis(axis), libevdev_get_event_value(evdev.device, EV_ABS, axis), cells);
}

static int TouchEvdevPen() {
  if (evdev.gone) return 0;
  if (evdev.penKey == 0) return libevdev_get_event_value(evdev.device, EV_ABS, ABS_PRESSURE) > 0;
  return libevdev_get_event_value(evdev.device, EV_KEY, evdev.penKey) != 0;
}

// Like the desktop panel: the pointer calibrates on the first pen-up sample, so that one is
// the rest sample whose offsets are zero, and so is every sample before the first event.
static TouchSample TouchEvdevSample() {
  int pen = TouchEvdevPen();
  if (!evdev.eventSeen || (!pen && !evdev.restGiven)) {
    evdev.restGiven = 1;
    return TouchRestSample();
  }
  int x = TouchEvdevPixel(ABS_X, TOUCH_SCREEN_WIDTH);
  int y = TouchEvdevPixel(ABS_Y, TOUCH_SCREEN_HEIGHT);
  return TouchSampleForPoint(pen, x, y);
}

static TouchValues TouchEvdevValues() {
  TouchValues values;
  values.x = libevdev_get_event_value(evdev.device, EV_ABS, ABS_X);
  values.y = libevdev_get_event_value(evdev.device, EV_ABS, ABS_Y);
  values.pressure = libevdev_has_event_code(evdev.device, EV_ABS, ABS_PRESSURE)
                        ? libevdev_get_event_value(evdev.device, EV_ABS, ABS_PRESSURE)
                        : TOUCH_NO_PRESSURE;
  return values;
}

void TouchEvdevRead(TouchRead* read, TouchReports* reports) {
  *read = TouchRead();
  TouchReportsClear(reports);
  if (evdev.fd == -1) {
    read->kind = TOUCH_READ_FAILED;
    return;
  }
  if (!evdev.gone) TouchEvdevDrain(reports);
  read->kind = TOUCH_READ_SAMPLE;
  read->sample = TouchEvdevSample();
  read->hasValues = evdev.eventSeen;
  read->values = TouchEvdevValues();
  read->reportCount = reports->count;
  read->dropped = reports->dropped;
}

static TouchAxis TouchEvdevAxis(unsigned code) {
  const input_absinfo* info = libevdev_get_abs_info(evdev.device, code);
  return {info->minimum, info->maximum, info->resolution};
}

void TouchEvdevDescribe(TouchDeviceInfo* info) {
  if (evdev.fd == -1) return;
  const char* name = libevdev_get_name(evdev.device);
  snprintf(info->name, sizeof info->name, "%s", name != nullptr ? name : "");
  info->hasAxes = 1;
  info->x = TouchEvdevAxis(ABS_X);
  info->y = TouchEvdevAxis(ABS_Y);
  info->hasPressure = libevdev_has_event_code(evdev.device, EV_ABS, ABS_PRESSURE);
  if (info->hasPressure) info->pressure = TouchEvdevAxis(ABS_PRESSURE);
}

// libevdev may hold events it has read ahead; otherwise the descriptor says.
int TouchEvdevWait(int timeoutMs) {
  if (evdev.fd == -1 || evdev.gone) {
    poll(nullptr, 0, timeoutMs);
    return 0;
  }
  if (libevdev_has_event_pending(evdev.device) > 0) return 1;
  pollfd device = {evdev.fd, POLLIN, 0};
  return poll(&device, 1, timeoutMs) == 1 ? 1 : 0;
}

int TouchEvdevGrab(int grab) {
  if (evdev.fd == -1) return -1;
  int result = libevdev_grab(evdev.device, grab ? LIBEVDEV_GRAB : LIBEVDEV_UNGRAB);
  if (result < 0) errno = -result;
  return result < 0 ? -1 : 0;
}

void TouchEvdevClose() {
  if (evdev.fd == -1) return;
  libevdev_free(evdev.device);
  close(evdev.fd);
  evdev = {-1, nullptr, "", 0, 0, 0, 0};
}
