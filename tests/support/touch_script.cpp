#include <cstring>
#include <vector>

#include "tests/support/touch_script.h"

#include "platform/touch_device.h"

namespace {

struct TouchScript {
  std::vector<TouchSample> samples;
  size_t next;
  int missing;
  int reads;
  int closes;
  int failCount;
  long failResult;
  int openFlags;
  const char* openPath;
  const char* chosenPath;
};

TouchScript script;
const int SCRIPT_FD = 1000;

}  // namespace

void TouchScriptReset() {
  script.samples.clear();
  script.next = 0;
  script.missing = 0;
  script.reads = 0;
  script.closes = 0;
  script.failCount = 0;
  script.failResult = 0;
  script.openFlags = 0;
  script.openPath = nullptr;
  script.chosenPath = nullptr;
}

void TouchScriptSetMissing(int missing) { script.missing = missing; }

void TouchScriptAppend(const TouchSample& sample) { script.samples.push_back(sample); }

void TouchScriptFailReads(int count, long result) {
  script.failCount = count;
  script.failResult = result;
}

int TouchScriptReads() { return script.reads; }
int TouchScriptCloses() { return script.closes; }
int TouchScriptOpenFlags() { return script.openFlags; }
const char* TouchScriptOpenPath() { return script.openPath; }

int TouchDeviceSetPath(const char* path) {
  script.chosenPath = path != nullptr && path[0] != '\0' ? path : nullptr;
  return 0;
}

int TouchDeviceOpen(const char* path, int flags) {
  script.openPath = script.chosenPath != nullptr ? script.chosenPath : path;
  script.openFlags = flags;
  return script.missing ? -1 : SCRIPT_FD;
}

long TouchDeviceRead(int fd, void* buffer, size_t size) {
  script.reads += 1;  // on any descriptor: a read of a device that did not open counts too
  if (fd != SCRIPT_FD) return -1;
  if (script.failCount > 0) {
    script.failCount -= 1;
    // a short read fills only its part of the buffer, as a driver would
    if (script.failResult > 0) memset(buffer, 0xAB, static_cast<size_t>(script.failResult));
    return script.failResult;
  }
  TouchSample sample = {};
  size_t count = script.samples.size();
  if (count > 0) {
    // samples appended after the list ran out are read next
    sample = script.samples[script.next < count ? script.next : count - 1];
    if (script.next < count) script.next += 1;
  }
  unsigned char bytes[TOUCH_SAMPLE_BYTES];
  TouchSampleToBytes(sample, bytes);
  size_t copied = size < sizeof bytes ? size : sizeof bytes;
  memcpy(buffer, bytes, copied);
  return static_cast<long>(copied);
}

void TouchDeviceClose(int) { script.closes += 1; }
