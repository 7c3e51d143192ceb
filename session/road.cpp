#include "session/road.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/printable.h"
#include "platform/touch_device.h"

namespace {

unsigned SdlTicks() { return SDL_GetTicks(); }
void SdlDelay(unsigned milliseconds) { SDL_Delay(milliseconds); }

const RoadClock SDL_CLOCK = {SdlTicks, SdlDelay};

// The session being replayed: the step handed out now and the one after it, read ahead so
// that the last step can carry the quit request.
struct RoadReplayState {
  SessionReader reader;
  SessionStep current;
  SessionStep next;
  int currentLine;  // the file line of the current step
  int nextLine;
  int hasCurrent;  // 0 before the first step and after the last
  int hasNext;
  int hold;
  int touchPresent;  // as the first step read it, for the whole run
  int stepsDone;
  int eventIndex;
  int tickIndex;
  int quitOwed;  // the last step's quit request, still to be handed out
  int failed;    // a bad line ended the replay: reader.message says where
  unsigned lastTick;
  int differing;  // frames whose digest differed from the recorded one
};

struct RoadRecordState {
  FILE* file;
  std::string path;  // whole, for the message
  SessionHeader header;
  int headerWritten;
  int stepOpen;  // a step has begun: the next one writes it
  SessionStep step;
};

struct Road {
  RoadClock clock;
  int touchOpen;                 // the live touch device opened
  TouchDeviceInfo replayedInfo;  // the device as the replayed session describes it
  int journaled;                 // replaying or recording: a live run takes the short way through
  int replaying;
  int recording;
  int checkDigests;
  RoadReplayState replay;
  RoadRecordState record;
};

Road road = {SDL_CLOCK, 0, {}, 0, 0, 0, 1, {}, {}};

}  // namespace

void RoadSetClock(const RoadClock* clock) { road.clock = clock != nullptr ? *clock : SDL_CLOCK; }

void RoadCheckDigests(int check) { road.checkDigests = check; }

static void RoadJournaled() { road.journaled = road.replaying || road.recording; }

// ---- the recording

static void RoadRecordClear() {
  SessionStep& step = road.record.step;
  step.tickCount = 0;
  step.eventCount = 0;
  step.hasDigest = 0;
  step.touch = TouchRead();
  step.touch.kind = TOUCH_READ_OFF;
}

static void RoadRecordFail() {
  fprintf(stderr, "tapwise: recording stopped: %s: %s\n", road.record.path.c_str(),
          errno != 0 ? strerror(errno) : "cannot be written");
  if (road.record.file != nullptr) fclose(road.record.file);
  road.record.file = nullptr;
  road.recording = 0;
  RoadJournaled();
}

// Once the touch device is open (or the first step comes without one), the header is
// completed with the device the run reads, or the one it tried, and what the device says of
// itself, and written. A header value is one line: control characters in a device's name
// or path must not break the file.
static void RoadRecordHeader() {
  if (road.record.headerWritten || !road.recording) return;
  road.record.headerWritten = 1;
  SessionHeader& header = road.record.header;
  if (header.touch[0] == '\0') PrintableCopy(header.touch, sizeof header.touch, PlatformDescribe().touchSource);
  header.device = RoadTouchInfo();
  header.device.path[0] = '\0';
  PrintableCopy(header.device.name, sizeof header.device.name, RoadTouchInfo().name);
  errno = 0;
  if (SessionWriteHeader(road.record.file, header) != 0) RoadRecordFail();
}

static void RoadRecordWrite() {
  RoadRecordHeader();
  if (!road.recording) return;
  errno = 0;
  if (SessionWriteStep(road.record.file, road.record.step) != 0) RoadRecordFail();
  RoadRecordClear();
}

int RoadRecord(const char* path, const SessionHeader& header) {
  road.record = RoadRecordState();
  road.record.path = path;
  road.record.header = header;
  RoadRecordClear();
  errno = 0;
  road.record.file = fopen(path, "w");
  road.recording = 1;
  if (road.record.file == nullptr) {
    RoadRecordFail();
    return -1;
  }
  RoadJournaled();
  return 0;
}

// Keeps no more reports than the source handed out, whatever the read says it counted.
static void RoadRecordTouch(const TouchRead& read, const TouchReport* reports, int reportCount) {
  SessionStep& step = road.record.step;
  step.touch = read;
  int kept = read.reportCount < reportCount ? read.reportCount : reportCount;
  step.touch.reportCount = kept < SESSION_MAX_REPORTS ? kept : SESSION_MAX_REPORTS;
  for (int i = 0; i < step.touch.reportCount; ++i) step.reports[i] = reports[i];
}

static void RoadRecordEvent(const SDL_Event& event) {
  SessionStep& step = road.record.step;
  SessionEvent kept;
  // SDL queues at most 128 events, so a step never holds more
  if (step.eventCount < SESSION_MAX_EVENTS && SessionEventFromSdl(event, &kept)) {
    step.events[step.eventCount++] = kept;
  }
}

static void RoadRecordTick(unsigned ticks) {
  // Every frame takes four readings, the first one five: more never come.
  SessionStep& step = road.record.step;
  if (step.tickCount < SESSION_MAX_TICKS) step.ticks[step.tickCount++] = ticks;
}

// ---- the replay

// Whether a step's touch read fits the device the replay gave the program.
static bool RoadReplayTouchFits(const SessionStep& step) {
  return (step.touch.kind == TOUCH_READ_OFF) == !road.replay.touchPresent;
}

static void RoadReplayReadAhead() {
  RoadReplayState& replay = road.replay;
  replay.hasNext = 0;
  int result = SessionRead(&replay.reader, &replay.next);
  if (result == 1 && !RoadReplayTouchFits(replay.next)) {
    snprintf(replay.reader.message, sizeof replay.reader.message, "%s:%d: %s", replay.reader.path, replay.reader.line,
             replay.touchPresent ? "touch read \"off\" in a session with a touch device"
                                 : "a touch read in a session without a touch device");
    result = -1;
  }
  if (result < 0) {
    fprintf(stderr, "tapwise: replay ends: %s\n", replay.reader.message);
    replay.failed = 1;
  }
  if (result != 1) SessionClose(&replay.reader);
  replay.hasNext = result == 1;
  replay.nextLine = replay.reader.line;
}

int RoadReplay(const char* path, int hold, char* message, size_t size) {
  RoadReplayState& replay = road.replay;
  replay = RoadReplayState();
  if (SessionOpen(&replay.reader, path) != 0) {
    snprintf(message, size, "%s", replay.reader.message);
    return -1;
  }
  replay.hold = hold;
  if (SessionRead(&replay.reader, &replay.next) == 1) {
    replay.touchPresent = replay.next.touch.kind != TOUCH_READ_OFF;
    replay.hasNext = 1;
    replay.nextLine = replay.reader.line;
  } else if (replay.reader.message[0] != '\0') {
    snprintf(message, size, "%s", replay.reader.message);
    SessionClose(&replay.reader);
    return -1;
  }
  replay.lastTick = replay.hasNext && replay.next.tickCount > 0 ? replay.next.ticks[0] : 0;
  road.replayedInfo = replay.reader.header.device;
  snprintf(road.replayedInfo.path, sizeof road.replayedInfo.path, "%s", replay.reader.header.touch);
  road.replaying = 1;
  RoadJournaled();
  return 0;
}

static void RoadReplayBeginStep() {
  RoadReplayState& replay = road.replay;
  bool first = replay.stepsDone == 0 && !replay.hasCurrent;
  replay.hasCurrent = replay.hasNext;
  if (replay.hasNext) {
    replay.current = replay.next;
    replay.currentLine = replay.nextLine;
    replay.stepsDone += 1;
    RoadReplayReadAhead();
  }
  replay.eventIndex = 0;
  // The first step's readings begin with the one taken before it, at start-up.
  if (!first) replay.tickIndex = 0;
  if (!replay.hasCurrent) replay.tickIndex = SESSION_MAX_TICKS;
  replay.quitOwed = !replay.hasNext && (!replay.hold || replay.failed);
}

static int RoadReplayEvent(SDL_Event* event) {
  RoadReplayState& replay = road.replay;
  if (replay.hasCurrent && replay.eventIndex < replay.current.eventCount) {
    *event = SessionEventToSdl(replay.current.events[replay.eventIndex++]);
    return ROAD_EVENT;
  }
  if (replay.quitOwed) {
    replay.quitOwed = 0;
    *event = SDL_Event();
    event->type = SDL_QUIT;
    return ROAD_EVENT;
  }
  return SDL_PollEvent(event) ? ROAD_EVENT_WATCHED : 0;
}

static void RoadReplayTouch(TouchRead* read) {
  const RoadReplayState& replay = road.replay;
  *read = TouchRead();
  if (!replay.touchPresent) {
    read->kind = TOUCH_READ_OFF;
  } else if (!replay.hasCurrent) {
    read->kind = TOUCH_READ_FAILED;  // after the end the last sample stays
  } else {
    *read = replay.current.touch;
  }
}

static unsigned RoadReplayTick() {
  RoadReplayState& replay = road.replay;
  const SessionStep& step = replay.hasCurrent ? replay.current : replay.next;
  bool readings = replay.hasCurrent || (replay.stepsDone == 0 && replay.hasNext);
  if (readings && replay.tickIndex < step.tickCount) replay.lastTick = step.ticks[replay.tickIndex++];
  return replay.lastTick;
}

static int RoadReplayCompare(uint32_t digest) {
  RoadReplayState& replay = road.replay;
  if (!road.checkDigests || !replay.hasCurrent || !replay.current.hasDigest) return 0;
  if (digest == replay.current.digest) return 0;
  if (replay.differing++ == 0) {
    fprintf(stderr, "tapwise: replay: %s:%d: step %d drew %08x, the session has %08x\n", replay.reader.path,
            replay.currentLine, replay.stepsDone, digest, replay.current.digest);
  }
  return 1;
}

// ---- the road

void RoadStop() {
  if (road.recording && road.record.stepOpen) RoadRecordWrite();
  RoadRecordHeader();
  if (road.record.file != nullptr) fclose(road.record.file);
  road.record.file = nullptr;
  road.recording = 0;
  if (road.replaying && road.replay.differing > 0) {
    fprintf(stderr, "tapwise: replay: %d of %d frames differ from the session\n", road.replay.differing,
            road.replay.stepsDone);
  }
  SessionClose(&road.replay.reader);
  road.replay.hasCurrent = 0;
  road.replay.hasNext = 0;
  road.replaying = 0;
  road.checkDigests = 1;
  RoadJournaled();
}

void RoadBeginStep() {
  if (!road.journaled) return;
  if (road.recording && road.record.stepOpen) RoadRecordWrite();
  road.record.stepOpen = road.recording;
  if (road.replaying) RoadReplayBeginStep();
}

int RoadPollEvent(SDL_Event* event) {
  if (!road.journaled) return SDL_PollEvent(event);
  int got = road.replaying ? RoadReplayEvent(event) : SDL_PollEvent(event);
  if (got == ROAD_EVENT && road.recording) RoadRecordEvent(*event);
  return got;
}

int RoadTouchOpen(const char* path, int flags) {
  road.touchOpen = road.replaying ? road.replay.touchPresent : TouchDeviceOpen(path, flags) == 0;
  RoadRecordHeader();
  return road.touchOpen;
}

void RoadTouchRead(TouchRead* read) {
  if (!road.journaled && road.touchOpen) return TouchDeviceRead(read);
  if (road.replaying) {
    RoadReplayTouch(read);
  } else if (road.touchOpen) {
    TouchDeviceRead(read);
  } else {
    *read = TouchRead();
    read->kind = TOUCH_READ_OFF;
  }
  if (!road.recording) return;
  const TouchReport* reports = nullptr;
  int reportCount = RoadTouchReports(&reports);
  RoadRecordTouch(*read, reports, reportCount);
}

int RoadTouchWait(int timeoutMs) {
  if (road.replaying) return 1;
  return road.touchOpen ? TouchDeviceWait(timeoutMs) : 0;
}

int RoadTouchReports(const TouchReport** reports) {
  if (road.replaying) {
    *reports = road.replay.current.reports;
    return road.replay.hasCurrent ? road.replay.current.touch.reportCount : 0;
  }
  *reports = nullptr;
  return road.touchOpen ? TouchDeviceReports(reports) : 0;
}

const TouchDeviceInfo& RoadTouchInfo() {
  static const TouchDeviceInfo none = {};
  if (road.replaying) return road.replayedInfo;
  return road.touchOpen ? TouchDeviceDescribe() : none;
}

void RoadTouchClose() {
  if (road.touchOpen && !road.replaying) TouchDeviceClose();
  road.touchOpen = 0;
}

unsigned RoadTicks() {
  if (!road.journaled) return road.clock.ticks();
  unsigned ticks = road.replaying ? RoadReplayTick() : road.clock.ticks();
  if (road.recording) RoadRecordTick(ticks);
  return ticks;
}

void RoadDelay(unsigned milliseconds) {
  if (!road.journaled) return road.clock.delay(milliseconds);
  if (!road.replaying) {
    road.clock.delay(milliseconds);
  } else if (!road.replay.hasCurrent && road.replay.hold) {
    // held on the last frame: real time passes, and the replayed clock with it
    road.clock.delay(milliseconds);
    road.replay.lastTick += milliseconds;
  }
}

int RoadNeedsDigest() {
  const RoadReplayState& replay = road.replay;
  bool compared = road.replaying && road.checkDigests && replay.hasCurrent && replay.current.hasDigest;
  return road.recording || compared;
}

int RoadFrameDrawn(uint32_t digest) {
  if (road.recording) {
    road.record.step.hasDigest = 1;
    road.record.step.digest = digest;
  }
  return road.replaying ? RoadReplayCompare(digest) : 0;
}

int RoadHolding() { return road.replaying && road.replay.hold && !road.replay.failed; }

int RoadHeld() { return RoadHolding() && road.replay.stepsDone > 0 && !road.replay.hasCurrent; }

int RoadReplaying() { return road.replaying; }
int RoadRecording() { return road.recording; }
int RoadStepsReplayed() { return road.replay.stepsDone; }
int RoadStepClockKept() { return road.replaying && road.replay.hasCurrent && road.replay.current.tickCount > 0; }
int RoadFramesDiffering() { return road.replay.differing; }
const char* RoadReplayFault() { return road.replay.failed ? road.replay.reader.message : ""; }
