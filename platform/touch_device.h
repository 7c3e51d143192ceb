// The touch panel's device. The handheld build reaches the real driver, or an input-event
// touch panel in its place; the desktop build emulates a panel over the window with the
// mouse; the test build replays scripted samples. One device is open at a time.
#pragma once

#include <cstdio>

#include "platform/touch.h"

int TouchDeviceOpen(const char* path, int flags);  // 0 when a device opened, -1 when none did
void TouchDeviceRead(TouchRead* read);             // one read; TOUCH_READ_OFF while none is open
void TouchDeviceClose();                           // nothing when none is open
// Waits until a read would find something new, at most timeoutMs (a signal ends it early):
// 1 when it would, 0 otherwise. The event and raw devices are polled; the desktop mouse is
// looked at every 10 ms; a scripted device always has its next read.
int TouchDeviceWait(int timeoutMs);
// Takes the open input-event device for this program alone (1) or gives it back (0), so
// that a desktop does not act on the strokes: 0, or -1 with errno where it cannot.
int TouchDeviceGrab(int grab);
// Prints every input-event device with its name, axes and ranges and whether the pointer
// would take it as the pen, and why not: 0, or -1 where the build has no such devices.
int TouchDeviceList(FILE* out);
// The reports of the latest read, oldest first; gives their number (the read's reportCount).
int TouchDeviceReports(const TouchReport** reports);
const TouchDeviceInfo& TouchDeviceDescribe();  // the open device; all empty when none
// The device the next open reaches instead of its path, raw or input-event (the handheld's
// --touch); null or "" goes back to finding one. 0, or -1 where there is no device to choose.
int TouchDeviceSetPath(const char* path);
