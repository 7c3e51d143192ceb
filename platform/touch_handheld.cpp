#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/touch_sources.h"

namespace {

// The driver answers a read at once; a device that has gone quiet gets this long before
// the read counts as failed, so the loop, and quitting, go on.
const int TOUCH_WAIT_MS = 4;

}  // namespace

// Opened without waiting, since a device with nobody at its other end (a FIFO standing in
// for the driver before its writer starts) would hold the open for good; then put back to
// blocking mode, so that every read is an ordinary blocking one behind the bounded wait.
int TouchRawOpen(const char* path, int flags) {
  int fd = open(path, flags | O_NONBLOCK);
  if (fd == -1 || (flags & O_NONBLOCK) != 0) return fd;
  int status = fcntl(fd, F_GETFL);
  if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
    close(fd);
    return -1;
  }
  return fd;
}

// The driver's own coordinates are the device values; it reports no pressure.
void TouchRawRead(int fd, TouchRead* read, TouchReports* reports) {
  *read = TouchRead();
  TouchReportsClear(reports);
  read->kind = TOUCH_READ_FAILED;
  pollfd device = {fd, POLLIN, 0};
  if (poll(&device, 1, TOUCH_WAIT_MS) != 1) return;
  unsigned char bytes[TOUCH_SAMPLE_BYTES];
  ssize_t got = ::read(fd, bytes, sizeof bytes);
  if (got < 0) return;
  if (got < static_cast<ssize_t>(sizeof bytes)) {
    read->kind = TOUCH_READ_SHORT;
    return;
  }
  read->kind = TOUCH_READ_SAMPLE;
  read->sample = TouchSampleFromBytes(bytes);
  read->hasValues = 1;
  read->values = {read->sample.rawX, read->sample.rawY, TOUCH_NO_PRESSURE};
  TouchReportsAdd(reports, {TouchMonotonicMicros(), read->sample.pen != 0, read->values});
  read->reportCount = reports->count;
}

// A device whose writer has gone reports a hang-up at once and for good; that is no data
// and must not turn the wait into a busy loop.
int TouchRawWait(int fd, int timeoutMs) {
  pollfd device = {fd, POLLIN, 0};
  if (poll(&device, 1, timeoutMs) == 1 && (device.revents & POLLIN) != 0) return 1;
  if (device.revents != 0) poll(nullptr, 0, timeoutMs);
  return 0;
}

void TouchRawClose(int fd) { close(fd); }
