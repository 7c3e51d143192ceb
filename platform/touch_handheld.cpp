#include <fcntl.h>
#include <unistd.h>

#include "platform/touch_device.h"

int TouchDeviceOpen(const char* path, int flags) { return open(path, flags); }

long TouchDeviceRead(int fd, void* buffer, size_t size) { return read(fd, buffer, size); }

void TouchDeviceClose(int fd) { close(fd); }
