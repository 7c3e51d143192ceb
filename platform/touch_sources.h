// The handheld's touch sources behind the touch device calls: the raw character device of
// the panel's own driver, and an input-event device read through libevdev. One of them is
// chosen when the device opens (touch_choice.cpp).
#pragma once

#include <cstddef>

int TouchRawOpen(const char* path, int flags);         // open(2): a descriptor, or -1
long TouchRawRead(int fd, void* buffer, size_t size);  // read(2)
void TouchRawClose(int fd);

enum TouchEvdevOutcome {
  TOUCH_EVDEV_OPENED,
  TOUCH_EVDEV_UNREADABLE,    // the open failed; errno tells why
  TOUCH_EVDEV_NOT_EVENTS,    // it opened but is no input-event device
  TOUCH_EVDEV_NOT_TOUCH,     // an input-event device without a touch button: not a panel
  TOUCH_EVDEV_REFUSED,       // a touch device that lacks what the pointer needs (said why)
};

// Opens `path` as an input-event touch panel. A scan takes only devices with BTN_TOUCH; an
// explicit choice also takes one whose pen comes from ABS_PRESSURE. On success *fd is the
// descriptor the other calls know it by, and one line says what the device reports.
TouchEvdevOutcome TouchEvdevOpen(const char* path, int explicitChoice, int* fd);
int TouchEvdevOwns(int fd);                        // 1 for the open event device's descriptor
long TouchEvdevRead(void* buffer, size_t size);    // drains the events, gives one 16-byte sample
void TouchEvdevClose();
