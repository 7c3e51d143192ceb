#include "record/record.h"

#include <signal.h>

#include <cerrno>
#include <cstring>

#include "input/input.h"

namespace {

struct Recorder {
  FILE* file;
  char path[SESSION_TEXT_SIZE];
  int active;
  int inputDone;  // the step's touch read is in: the next event or read begins a new step
  SessionStep step;
};

Recorder recorder;

}  // namespace

static void RecordFail() {
  fprintf(stderr, "tapwise: recording stopped: %s: %s\n", recorder.path,
          errno != 0 ? strerror(errno) : "cannot be written");
  if (recorder.file != nullptr) fclose(recorder.file);
  recorder.file = nullptr;
  recorder.active = 0;
  InputSetTap(nullptr);
}

static void RecordNewStep() {
  recorder.step.tickCount = 0;
  recorder.step.eventCount = 0;
  recorder.step.hasDigest = 0;
  recorder.step.touchKind = SESSION_TOUCH_OFF;
  recorder.inputDone = 0;
}

static void RecordFlush() {
  errno = 0;
  if (SessionWriteStep(recorder.file, recorder.step) != 0) RecordFail();
  RecordNewStep();
}

static void RecordPolled(const SDL_Event& event, void*) {
  if (recorder.inputDone) RecordFlush();
  if (!recorder.active) return;
  SessionEvent kept;
  // SDL queues at most 128 events, so a step never holds more
  if (recorder.step.eventCount < SESSION_MAX_EVENTS && SessionEventFromSdl(event, &kept)) {
    recorder.step.events[recorder.step.eventCount++] = kept;
  }
}

static void RecordTouchRead(long result, const TouchSample& sample, void*) {
  if (recorder.inputDone) RecordFlush();
  if (!recorder.active) return;
  SessionStep& step = recorder.step;
  step.touch = TouchSample();
  if (result == INPUT_TOUCH_OFF) {
    step.touchKind = SESSION_TOUCH_OFF;
  } else if (result < 0) {
    step.touchKind = SESSION_TOUCH_FAILED;
  } else if (result < static_cast<long>(TOUCH_SAMPLE_BYTES)) {
    step.touchKind = SESSION_TOUCH_SHORT;
  } else {
    step.touchKind = SESSION_TOUCH_SAMPLE;
    step.touch.pen = sample.pen;
    step.touch.rawX = sample.rawX;
    step.touch.rawY = sample.rawY;
  }
  recorder.inputDone = 1;
}

const InputTap RECORD_TAP = {RecordPolled, RecordTouchRead, nullptr};

int RecordStart(const char* path, const SessionHeader& header) {
  recorder = Recorder();
  snprintf(recorder.path, sizeof recorder.path, "%s", path);
  // Past a file-size limit the write must fail rather than end the program.
  signal(SIGXFSZ, SIG_IGN);
  errno = 0;
  recorder.file = fopen(path, "w");
  if (recorder.file == nullptr || SessionWriteHeader(recorder.file, header) != 0) {
    RecordFail();
    return -1;
  }
  recorder.active = 1;
  RecordNewStep();
  InputSetTap(&RECORD_TAP);
  return 0;
}

unsigned RecordTicks(unsigned ticks) {
  // Every frame takes four readings, the first one five: more never come.
  if (recorder.active && recorder.step.tickCount < SESSION_MAX_TICKS) {
    recorder.step.ticks[recorder.step.tickCount++] = ticks;
  }
  return ticks;
}

void RecordStop() {
  if (recorder.active && recorder.inputDone) RecordFlush();
  if (recorder.file != nullptr) fclose(recorder.file);
  recorder.file = nullptr;
  if (recorder.active) InputSetTap(nullptr);
  recorder.active = 0;
}

int RecordActive() { return recorder.active; }
