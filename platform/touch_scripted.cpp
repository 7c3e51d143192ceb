#include <cstring>
#include <vector>

#include "platform/touch_device.h"
#include "platform/touch_script.h"

namespace {

struct TouchScript {
  std::vector<TouchRecord> records;
  size_t next;
  int missing;
  int reads;
  int failCount;
  long failResult;
  int openFlags;
  const char* openPath;
};

TouchScript script;
const int SCRIPT_FD = 1000;

}  // namespace

void TouchScriptReset() {
  script.records.clear();
  script.next = 0;
  script.missing = 0;
  script.reads = 0;
  script.failCount = 0;
  script.failResult = 0;
  script.openFlags = 0;
  script.openPath = nullptr;
}

void TouchScriptSetMissing(int missing) { script.missing = missing; }

void TouchScriptAppend(const TouchRecord& record) { script.records.push_back(record); }

void TouchScriptFailReads(int count, long result) {
  script.failCount = count;
  script.failResult = result;
}

int TouchScriptReads() { return script.reads; }
int TouchScriptOpenFlags() { return script.openFlags; }
const char* TouchScriptOpenPath() { return script.openPath; }

int TouchDeviceOpen(const char* path, int flags) {
  script.openPath = path;
  script.openFlags = flags;
  return script.missing ? -1 : SCRIPT_FD;
}

long TouchDeviceRead(int fd, void* buffer, size_t size) {
  if (fd != SCRIPT_FD) return -1;
  script.reads += 1;
  if (script.failCount > 0) {
    script.failCount -= 1;
    // a short read fills only its part of the buffer, as a driver would
    if (script.failResult > 0) memset(buffer, 0xAB, static_cast<size_t>(script.failResult));
    return script.failResult;
  }
  unsigned char sample[16] = {};
  if (!script.records.empty()) {
    const TouchRecord& record = script.records[script.next];
    if (script.next + 1 < script.records.size()) script.next += 1;
    memcpy(sample + 0, &record.pen, 2);
    memcpy(sample + 2, &record.rawX, 2);
    memcpy(sample + 4, &record.rawY, 2);
  }
  size_t count = size < sizeof sample ? size : sizeof sample;
  memcpy(buffer, sample, count);
  return static_cast<long>(count);
}

void TouchDeviceClose(int) {}
