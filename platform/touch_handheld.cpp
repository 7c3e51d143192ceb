#include <fcntl.h>
#include <unistd.h>

#include "platform/touch_sources.h"

int TouchRawOpen(const char* path, int flags) { return open(path, flags); }

long TouchRawRead(int fd, void* buffer, size_t size) { return read(fd, buffer, size); }

void TouchRawClose(int fd) { close(fd); }
