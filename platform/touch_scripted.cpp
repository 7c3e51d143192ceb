#include <cstdio>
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
  int closes;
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
  script.closes = 0;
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
int TouchScriptCloses() { return script.closes; }
int TouchScriptOpenFlags() { return script.openFlags; }
const char* TouchScriptOpenPath() { return script.openPath; }

int TouchDeviceOpen(const char* path, int flags) {
  script.openPath = path;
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
  TouchRecord record = {};
  size_t count = script.records.size();
  if (count > 0) {
    // records appended after the list ran out are read next
    record = script.records[script.next < count ? script.next : count - 1];
    if (script.next < count) script.next += 1;
  }
  return static_cast<long>(TouchRecordCopy(record, buffer, size));
}

void TouchDeviceClose(int) { script.closes += 1; }

// One line of a recorded session: 1 for a record, 0 for a line to skip, -1 for anything else.
static int TouchScriptParseLine(const char* line, TouchRecord* record) {
  unsigned pen, rawX, rawY;
  char extra;
  int fields = sscanf(line, " %u %u %u %c", &pen, &rawX, &rawY, &extra);
  if (fields == 3 && pen <= 0xFFFF && rawX <= 0xFFFF && rawY <= 0xFFFF) {
    *record = {static_cast<uint16_t>(pen), static_cast<uint16_t>(rawX), static_cast<uint16_t>(rawY)};
    return 1;
  }
  char first = 0;
  if (sscanf(line, " %c", &first) != 1 || first == '#') return 0;
  return -1;
}

int TouchScriptLoad(const char* path) {
  FILE* file = fopen(path, "r");
  if (file == nullptr) return -1;
  std::vector<TouchRecord> loaded;
  char line[256];
  int result = 0;
  while (result == 0 && fgets(line, sizeof line, file) != nullptr) {
    TouchRecord record;
    int kind = TouchScriptParseLine(line, &record);
    if (kind < 0) result = -1;
    if (kind > 0) loaded.push_back(record);
  }
  fclose(file);
  if (result < 0) return -1;
  script.records.insert(script.records.end(), loaded.begin(), loaded.end());
  return static_cast<int>(loaded.size());
}
