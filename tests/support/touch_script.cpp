#include <cerrno>
#include <cstring>
#include <vector>

#include "tests/support/touch_script.h"

#include "platform/touch_device.h"

namespace {

struct ScriptedRead {
  TouchRead read;
  std::vector<TouchReport> reports;
};

struct TouchScript {
  std::vector<ScriptedRead> list;
  const std::vector<TouchReport>* reports;  // the latest read's; null for none
  TouchDeviceInfo info;
  size_t next;
  int missing;
  int reads;
  int closes;
  int failCount;
  long failResult;
  int open;
  int openFlags;
  const char* openPath;
  const char* chosenPath;
  int waits;
  int grabbed;
};

TouchScript script;

}  // namespace

void TouchScriptReset() {
  script.list.clear();
  script.reports = nullptr;
  script.info = TouchDeviceInfo();
  script.next = 0;
  script.missing = 0;
  script.reads = 0;
  script.closes = 0;
  script.failCount = 0;
  script.failResult = 0;
  script.openFlags = 0;
  script.openPath = nullptr;
  script.chosenPath = nullptr;
  script.waits = 0;
  script.grabbed = 0;
}

void TouchScriptSetMissing(int missing) { script.missing = missing; }

// As a raw driver would: its own values are the sample's raw coordinates.
void TouchScriptAppend(const TouchSample& sample) {
  TouchRead read = {};
  read.kind = TOUCH_READ_SAMPLE;
  read.sample = sample;
  read.hasValues = 1;
  read.values = {sample.rawX, sample.rawY, TOUCH_NO_PRESSURE};
  script.list.push_back({read, {}});
}

void TouchScriptAppendRead(const TouchRead& read, const std::vector<TouchReport>& reports) {
  ScriptedRead scripted = {read, reports};
  scripted.read.reportCount = static_cast<int>(reports.size());
  script.list.push_back(scripted);
}

void TouchScriptSetInfo(const TouchDeviceInfo& info) { script.info = info; }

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
  script.open = !script.missing;
  return script.open ? 0 : -1;
}

// A failed or short read leaves no sample, as a driver's would not.
static void TouchScriptFail(TouchRead* read) {
  script.failCount -= 1;
  read->kind = script.failResult < 0 ? TOUCH_READ_FAILED : TOUCH_READ_SHORT;
}

void TouchDeviceRead(TouchRead* read) {
  script.reads += 1;  // a read of a device that did not open counts too
  size_t count = script.list.size();
  script.reports = nullptr;
  if (script.open && script.failCount == 0 && count > 0) {
    // reads appended after the list ran out are given next, the last one without reports
    const ScriptedRead& scripted = script.list[script.next < count ? script.next : count - 1];
    *read = scripted.read;
    if (script.next < count) script.reports = &scripted.reports;
    if (script.next < count) script.next += 1;
    if (script.reports == nullptr) read->reportCount = 0;
    return;
  }
  *read = TouchRead();
  if (!script.open) {
    read->kind = TOUCH_READ_OFF;
  } else if (script.failCount > 0) {
    TouchScriptFail(read);
  } else {
    read->kind = TOUCH_READ_SAMPLE;
  }
}

void TouchDeviceClose() {
  script.closes += 1;
  script.open = 0;
}

int TouchDeviceReports(const TouchReport** reports) {
  *reports = script.reports != nullptr ? script.reports->data() : nullptr;
  return script.reports != nullptr ? static_cast<int>(script.reports->size()) : 0;
}

// Its next read is always there; a device that did not open has none.
int TouchDeviceWait(int) {
  script.waits += 1;
  return script.open;
}

int TouchDeviceGrab(int grab) {
  script.grabbed = grab && script.open;
  if (!script.open) errno = ENOTTY;
  return script.open ? 0 : -1;
}

int TouchDeviceList(FILE*) { return -1; }

int TouchScriptWaits() { return script.waits; }
int TouchScriptGrabbed() { return script.grabbed; }

const TouchDeviceInfo& TouchDeviceDescribe() {
  static const TouchDeviceInfo none = {};
  return script.open ? script.info : none;
}
