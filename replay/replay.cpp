#include "replay/replay.h"

#include <cstring>

#include "input/input.h"

namespace {

struct Replay {
  SessionReader reader;
  SessionStep current;
  SessionStep next;
  int hasCurrent;  // 0 before the first update and after the last step
  int hasNext;
  int hold;
  int touchPresent;
  int stepsDone;
  int eventIndex;
  int tickIndex;
  int quitOwed;     // a quit request still to be handed out this update
  int failed;       // a bad line ended the replay: reader.message says where
  unsigned lastTick;
};

Replay replay;

}  // namespace

// Whether a step's touch read fits the device the replay gave the program.
static bool ReplayTouchFits(const SessionStep& step) {
  return (step.touchKind == SESSION_TOUCH_OFF) == !replay.touchPresent;
}

// Reads the step after the current one, so that the last step can carry the quit request.
static void ReplayReadAhead() {
  replay.hasNext = 0;
  int result = SessionRead(&replay.reader, &replay.next);
  if (result == 1 && !ReplayTouchFits(replay.next)) {
    snprintf(replay.reader.message, sizeof replay.reader.message, "%s:%d: %s",
             replay.reader.path, replay.reader.line,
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
}

static void ReplayUpdate(void*) {
  bool first = replay.stepsDone == 0 && !replay.hasCurrent;
  replay.hasCurrent = replay.hasNext;
  if (replay.hasNext) {
    replay.current = replay.next;
    replay.stepsDone += 1;
    ReplayReadAhead();
  }
  replay.eventIndex = 0;
  // The first step's readings begin with the one taken before it, at start-up.
  if (!first) replay.tickIndex = 0;
  if (!replay.hasCurrent) replay.tickIndex = SESSION_MAX_TICKS;
  replay.quitOwed = !replay.hasNext && (!replay.hold || replay.failed);
}

static int ReplayTouchOpen(void*) { return replay.touchPresent; }

static long ReplayTouchRead(void* buffer, size_t size, void*) {
  if (!replay.hasCurrent || replay.current.touchKind == SESSION_TOUCH_FAILED) return -1;
  unsigned char bytes[TOUCH_SAMPLE_BYTES];
  TouchSampleToBytes(replay.current.touch, bytes);
  size_t count = size < sizeof bytes ? size : sizeof bytes;
  // a short read hands over half a sample, which the reader drops
  if (replay.current.touchKind == SESSION_TOUCH_SHORT) count /= 2;
  memcpy(buffer, bytes, count);
  return static_cast<long>(count);
}

static bool ReplayRealQuit(const SDL_Event& event) {
  if (event.type == SDL_QUIT) return true;
  return event.type == SDL_KEYDOWN &&
         (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_q);
}

static int ReplayPollEvent(SDL_Event* event, void*) {
  if (replay.hasCurrent && replay.eventIndex < replay.current.eventCount) {
    *event = SessionEventToSdl(replay.current.events[replay.eventIndex++]);
    return 1;
  }
  SDL_Event real;
  while (SDL_PollEvent(&real)) {
    if (ReplayRealQuit(real)) replay.quitOwed = 1;
  }
  if (!replay.quitOwed) return 0;
  replay.quitOwed = 0;
  *event = SDL_Event();
  event->type = SDL_QUIT;
  return 1;
}

const InputSource REPLAY_SOURCE = {ReplayUpdate, ReplayTouchOpen, ReplayTouchRead,
                                   ReplayPollEvent, nullptr};

int ReplayStart(const char* path, int hold, char* message, size_t size) {
  replay = Replay();
  if (SessionOpen(&replay.reader, path) != 0) {
    snprintf(message, size, "%s", replay.reader.message);
    return -1;
  }
  replay.hold = hold;
  // The device is there for the whole run or not at all, as the first step read it.
  replay.touchPresent = 1;
  if (SessionRead(&replay.reader, &replay.next) == 1) {
    replay.touchPresent = replay.next.touchKind != SESSION_TOUCH_OFF;
    replay.hasNext = 1;
  } else if (replay.reader.message[0] != '\0') {
    snprintf(message, size, "%s", replay.reader.message);
    SessionClose(&replay.reader);
    return -1;
  }
  replay.lastTick = replay.hasNext && replay.next.tickCount > 0 ? replay.next.ticks[0] : 0;
  InputSetSource(&REPLAY_SOURCE);
  return 0;
}

unsigned ReplayTicks() {
  const SessionStep& step = replay.hasCurrent ? replay.current : replay.next;
  bool readings = replay.hasCurrent || (replay.stepsDone == 0 && replay.hasNext);
  if (readings && replay.tickIndex < step.tickCount) replay.lastTick = step.ticks[replay.tickIndex++];
  return replay.lastTick;
}

void ReplayDelay(unsigned milliseconds) {
  if (replay.hasCurrent || !replay.hold) return;
  SDL_Delay(milliseconds);
  replay.lastTick += milliseconds;
}

void ReplayStop() {
  SessionClose(&replay.reader);
  InputSetSource(nullptr);
  replay.hasCurrent = 0;
  replay.hasNext = 0;
}

int ReplayStepsDone() { return replay.stepsDone; }
int ReplayClockKept() { return replay.hasCurrent && replay.current.tickCount > 0; }
const char* ReplayFault() { return replay.failed ? replay.reader.message : ""; }
