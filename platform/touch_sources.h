// The handheld's touch sources behind the touch device calls: the raw character device of
// the panel's own driver, and an input-event device read through libevdev. One of them is
// chosen when the device opens (touch_choice.cpp).
#pragma once

#include "touch/touch.h"

int TouchRawOpen(const char* path, int flags);  // open(2): a descriptor, or -1
// One read(2) of a whole sample; a whole one is also the read's one report.
void TouchRawRead(int fd, TouchRead* read, TouchReports* reports);
void TouchRawClose(int fd);

enum TouchEvdevOutcome {
  TOUCH_EVDEV_OPENED,
  TOUCH_EVDEV_UNREADABLE,    // the open failed; errno tells why
  TOUCH_EVDEV_NOT_EVENTS,    // it opened but is no input-event device
  TOUCH_EVDEV_NOT_TOUCH,     // an input-event device without a touch button: not a panel
  TOUCH_EVDEV_REFUSED,       // a touch device that lacks what the pointer needs (said why)
};

// Opens `path` as an input-event touch panel. A scan takes only devices with BTN_TOUCH; an
// explicit choice also takes one whose pen comes from ABS_PRESSURE. On success one line
// says what the device reports.
TouchEvdevOutcome TouchEvdevOpen(const char* path, int explicitChoice);
// Drains the events: each complete report with its kernel time, and the panel's state as
// one sample.
void TouchEvdevRead(TouchRead* read, TouchReports* reports);
void TouchEvdevDescribe(TouchDeviceInfo* info);  // name, axes and pressure of the open device
void TouchEvdevClose();
