// The input-event touch source of a handheld build made without libevdev: no path is an
// input-event device, so an explicit choice is read as the raw device and a scan finds no
// panel.
#include <errno.h>

#include <cstdio>

#include "platform/touch_device.h"
#include "platform/touch_sources.h"

TouchEvdevOutcome TouchEvdevOpen(const char*, int) { return TOUCH_EVDEV_NOT_EVENTS; }

void TouchEvdevRead(TouchRead* read, TouchReports* reports) {
  *read = TouchRead();
  read->kind = TOUCH_READ_OFF;
  TouchReportsClear(reports);
}

void TouchEvdevDescribe(TouchDeviceInfo*) {}

void TouchEvdevClose() {}

int TouchEvdevWait(int) { return 0; }

int TouchEvdevGrab(int) {
  errno = ENOTSUP;
  return -1;
}

// Without libevdev there are no input-event devices to list.
int TouchDeviceList(FILE*) { return -1; }
