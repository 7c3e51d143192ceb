// The touch panel's device. The handheld build reaches the real driver, or an input-event
// touch panel in its place; the desktop build emulates a panel over the window with the
// mouse; the test build replays scripted samples. One device is open at a time.
#pragma once

#include "touch/touch.h"

int TouchDeviceOpen(const char* path, int flags);  // 0 when a device opened, -1 when none did
void TouchDeviceRead(TouchRead* read);  // one read; TOUCH_READ_OFF while none is open
void TouchDeviceClose();                // nothing when none is open
// The reports of the latest read, oldest first; gives their number (the read's reportCount).
int TouchDeviceReports(const TouchReport** reports);
const TouchDeviceInfo& TouchDeviceDescribe();  // the open device; all empty when none
// The device the next open reaches instead of its path, raw or input-event (the handheld's
// --touch); null or "" goes back to finding one. 0, or -1 where there is no device to choose.
int TouchDeviceSetPath(const char* path);
