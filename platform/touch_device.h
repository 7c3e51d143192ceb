// The touch panel's character device. The handheld build reaches the real driver; the
// desktop build emulates a panel over the window with the mouse; the test build replays
// scripted samples. Each behaves like open, read and close.
#pragma once

#include <cstddef>

int TouchDeviceOpen(const char* path, int flags);            // a descriptor, or -1
long TouchDeviceRead(int fd, void* buffer, size_t size);     // bytes read, or -1
void TouchDeviceClose(int fd);
