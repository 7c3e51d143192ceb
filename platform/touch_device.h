// The touch panel's character device. The handheld build reaches the real driver, or an
// input-event touch panel in its place; the desktop build emulates a panel over the window
// with the mouse; the test build replays scripted samples. Each behaves like open, read and
// close.
#pragma once

#include <cstddef>

int TouchDeviceOpen(const char* path, int flags);            // a descriptor, or -1
long TouchDeviceRead(int fd, void* buffer, size_t size);     // bytes read, or -1
void TouchDeviceClose(int fd);
// The device the next open reaches instead of its path, raw or input-event (the handheld's
// --touch); null or "" goes back to finding one. 0, or -1 where there is no device to choose.
int TouchDeviceSetPath(const char* path);
