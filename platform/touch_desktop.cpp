#include "platform/touch_device.h"

// Placeholder until the desktop panel lands: no touch device.
int TouchDeviceOpen(const char*, int) { return -1; }
long TouchDeviceRead(int, void*, size_t) { return -1; }
void TouchDeviceClose(int) {}
