// The handheld's touch sources behind the touch device calls: the raw character device of
// the panel's own driver, and an input-event device read through libevdev. One of them is
// chosen when the device opens (touch_choice.cpp).
#pragma once

#include <cstddef>

#include "platform/touch.h"

struct libevdev;

int TouchRawOpen(const char* path, int flags);  // open(2): a descriptor, or -1
// One read(2) of a whole sample; a whole one is also the read's one report.
void TouchRawRead(int fd, TouchRead* read, TouchReports* reports);
void TouchRawClose(int fd);
// Until the device has something to read, at most timeoutMs: 1 when it has, 0 otherwise.
int TouchRawWait(int fd, int timeoutMs);

enum TouchEvdevOutcome {
  TOUCH_EVDEV_OPENED,
  TOUCH_EVDEV_UNREADABLE,  // the open failed; errno tells why
  TOUCH_EVDEV_NOT_EVENTS,  // it opened but is no input-event device
  TOUCH_EVDEV_NOT_TOUCH,   // an input-event device that is not of the kind looked for
  TOUCH_EVDEV_REFUSED,     // a touch device that lacks what the pointer needs, or an
                           // input-event device libevdev cannot set up (said why)
};

// What an open takes. A scan looks for panels first, and only where none is for a pointing
// device whose pen is a button (a tablet, a touch controller in mouse mode, a virtual
// machine's tablet); an explicit choice takes either, or a panel whose pen comes from
// ABS_PRESSURE. A mouse (relative X or Y) is never a pen.
enum TouchEvdevTake {
  TOUCH_EVDEV_TAKE_PANEL = 0,    // BTN_TOUCH with ABS_X and ABS_Y
  TOUCH_EVDEV_TAKE_CHOSEN = 1,   // any device with a pen state and ABS_X and ABS_Y
  TOUCH_EVDEV_TAKE_POINTER = 2,  // no BTN_TOUCH; ABS_X, ABS_Y and BTN_LEFT or BTN_TOOL_PEN
};

// Opens `path` as an input-event touch device of the kind `take` says. On success one line
// says what the device reports.
TouchEvdevOutcome TouchEvdevOpen(const char* path, int take);
// Drains the events: each complete report with its kernel time, and the panel's state as
// one sample.
void TouchEvdevRead(TouchRead* read, TouchReports* reports);
void TouchEvdevDescribe(TouchDeviceInfo* info);  // name, axes and pressure of the open device
void TouchEvdevClose();
int TouchEvdevWait(int timeoutMs);  // as TouchRawWait, for the open event device
int TouchEvdevGrab(int grab);       // libevdev_grab: 0, or -1 with errno
// Whether the pointer could take an input-event device: 1, or 0 with what it lacks in why
// ("has no ABS_Y"). The choice and the device list both ask this.
int TouchEvdevUsable(libevdev* device, char* why, size_t size);
// A pointing device's pen button (BTN_LEFT or BTN_TOOL_PEN), or 0 when the device is none:
// it needs ABS_X and ABS_Y and no REL_X or REL_Y. The scan and the device list both ask this.
unsigned TouchEvdevPointerPen(libevdev* device);

// The input directory and the numbers N of its eventN entries, in increasing order: the
// kernel's order of the devices, which the directory listing does not keep.
extern const char* const TOUCH_INPUT_DIR;
extern const char* const TOUCH_EVENT_PREFIX;
const int TOUCH_SCAN_MAX = 256;  // event devices beyond this many are not looked at
int TouchEventNumbers(int numbers[TOUCH_SCAN_MAX]);

// The panel driver's own character device, which a search reads before any panel.
extern const char* const TOUCH_RAW_PATH;
// The device the pointer reads, else the one chosen, else the one the last open tried;
// null before anything was chosen or tried. For messages and a recording's header.
const char* TouchSourceName();
