// Feeds any bytes to the session reader as a recorded session file. The reader must end in
// a step count, the end or an error naming the file and line; every step it gives must
// write back to a line that reads again as the same step. The same file is then replayed
// into the input module: the replay must ask to quit right after the last step the reader
// gave (or in the first update when there is none), or earlier only in a step whose own
// events can ask for it; a refusal or an early end must name the file.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "input/input.h"
#include "platform/platform.h"
#include "platform/touch_device.h"
#include "session/road.h"
#include "session/session.h"
#include "tests/fuzz/fuzz_support.h"

static bool SameStep(const SessionStep& a, const SessionStep& b) {
  char first[SESSION_LINE_MAX + 1];
  char second[SESSION_LINE_MAX + 1];
  return SessionFormatStep(a, first, sizeof first) >= 0 && SessionFormatStep(b, second, sizeof second) >= 0 &&
         strcmp(first, second) == 0;
}

static void CheckStep(const SessionStep& step) {
  FuzzCheck(step.tickCount >= 0 && step.tickCount <= SESSION_MAX_TICKS);
  FuzzCheck(step.eventCount >= 0 && step.eventCount <= SESSION_MAX_EVENTS);
  char line[SESSION_LINE_MAX + 1];
  FuzzCheck(SessionFormatStep(step, line, sizeof line) > 0);
  SessionStep again = {};
  char message[SESSION_MESSAGE_SIZE];
  FuzzCheck(SessionParseStep(line, &again, message, sizeof message) == 0);
  FuzzCheck(SameStep(step, again));
}

// The replay stands in for the touch device; the real one is never reached.
int TouchDeviceOpen(const char*, int) { return -1; }
void TouchDeviceRead(TouchRead* read) { read->kind = TOUCH_READ_FAILED; }
void TouchDeviceClose() {}
int TouchDeviceWait(int) { return 0; }
int TouchDeviceReports(const TouchReport** reports) {
  *reports = nullptr;
  return 0;
}
const TouchDeviceInfo& TouchDeviceDescribe() {
  static const TouchDeviceInfo none = {};
  return none;
}
PlatformInfo PlatformDescribe() { return {"fuzz", "none", 0, 0}; }

// A quit event, an Escape or q press, or a button press (START with SELECT).
static bool MayQuit(const SessionStep& step) {
  for (int i = 0; i < step.eventCount; ++i) {
    const SessionEvent& event = step.events[i];
    if (event.kind == SESSION_QUIT || event.kind == SESSION_BUTTON_DOWN) return true;
    if (event.kind == SESSION_KEY_DOWN && (event.code == SDLK_ESCAPE || event.code == SDLK_q)) return true;
  }
  return false;
}

// mayQuit: for each step the reader gave before it stopped, whether its events can ask to
// quit; refused: the reader refused the file or its first step.
static void CheckReplay(const std::vector<bool>& mayQuit, bool refused) {
  int steps = static_cast<int>(mayQuit.size());
  char message[SESSION_MESSAGE_SIZE];
  if (RoadReplay("fuzz.session", 0, message, sizeof message) != 0) {
    FuzzCheck(refused && strncmp(message, "fuzz.session:", 13) == 0);
    return;
  }
  FuzzCheck(!refused);
  InputInit();
  int updates = 0;
  do {
    InputUpdate();
    updates += 1;
  } while (!InputQuitRequested() && updates <= steps + 1);
  // a step that says the touch device came or went ends the replay early, with a message
  const char* fault = RoadReplayFault();
  FuzzCheck(updates <= (steps > 0 ? steps : 1));
  bool early = steps > 0 && updates < steps;
  FuzzCheck(!early || fault[0] != '\0' || mayQuit[updates - 1]);
  FuzzCheck(fault[0] == '\0' || strncmp(fault, "fuzz.session:", 13) == 0);
  InputQuit();
  RoadStop();
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzEnterScratchDir({});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = fopen("fuzz.session", "wb");
  FuzzCheck(file != nullptr);
  if (size > 0) FuzzCheck(fwrite(data, 1, size, file) == size);
  fclose(file);
  SessionReader reader;
  if (SessionOpen(&reader, "fuzz.session") != 0) {
    FuzzCheck(strncmp(reader.message, "fuzz.session:", 13) == 0);
    CheckReplay({}, true);
    return 0;
  }
  SessionStep step;
  int result;
  std::vector<bool> mayQuit;
  while ((result = SessionRead(&reader, &step)) == 1) {
    CheckStep(step);
    mayQuit.push_back(MayQuit(step));
  }
  FuzzCheck(result == 0 || strncmp(reader.message, "fuzz.session:", 13) == 0);
  SessionClose(&reader);
  CheckReplay(mayQuit, mayQuit.empty() && result < 0);
  return 0;
}
