#include "probe/probe_run.h"

#include <SDL/SDL.h>
#include <signal.h>

#include <cerrno>
#include <cstring>

#include "input/input.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "platform/touch_device.h"
#include "probe/probe_report.h"
#include "session/road.h"

namespace {

const int PROBE_WIDTH = 320;
const int PROBE_HEIGHT = 240;
const int PROBE_DEPTH = 16;
const unsigned PROBE_FRAME_MS = 33;  // a replayed step without clock readings: one frame
const char* const PROBE_CAPTION = "VORN Tapwise";

// Each step's time: from its clock reading, or one frame after the step before when it has
// none or the clock went back; it never goes back itself.
struct ProbeClock {
  int steps;
  uint64_t micros;
  int hadReading;
  unsigned lastReading;
};

struct ProbeRunState {
  ProbeStats stats;
  ProbeClock clock;
  int hasOrigin;
  uint64_t origin;  // the first report's time: the lines count from it
};

ProbeRunState run;
volatile sig_atomic_t probeInterrupted = 0;

void ProbeInterrupt(int) { probeInterrupted = 1; }

}  // namespace

// On the desktop the mouse over the window is the panel, so the probe needs the window.
static int ProbeOpen(const ProbeOptions& options) {
  if (options.replay != nullptr) {
    char message[SESSION_MESSAGE_SIZE];
    if (RoadReplay(options.replay, 0, message, sizeof message) != 0) {
      fprintf(stderr, "tapwise: no replay: %s\n", message);
      return -1;
    }
  }
  if (options.record != nullptr) RoadRecord(options.record, options.header);
  bool window = options.replay == nullptr && PlatformDescribe().touchNeedsWindow;
  if (DisplayStartSdl(SDL_INIT_JOYSTICK | (window ? SDL_INIT_VIDEO : 0)) != 0) {
    puts("SDL initialize error.");
    return -1;
  }
  if (window) {
    if (SDL_SetVideoMode(PROBE_WIDTH, PROBE_HEIGHT, PROBE_DEPTH, SDL_SWSURFACE) == nullptr) {
      puts("Display set-up failed.");
      return -1;
    }
    SDL_WM_SetCaption(PROBE_CAPTION, nullptr);
  }
  return 0;
}

// One clock reading a step, the one a recording keeps and a replay gives back.
static uint64_t ProbeStepMicros(ProbeClock* clock) {
  bool reading = !RoadReplaying() || RoadStepClockKept();
  unsigned now = reading ? RoadTicks() : 0;
  if (clock->steps > 0) {
    bool forward = reading && clock->hadReading && static_cast<int>(now - clock->lastReading) >= 0;
    clock->micros += 1000u * static_cast<uint64_t>(forward ? now - clock->lastReading : PROBE_FRAME_MS);
  }
  clock->steps += 1;
  clock->hadReading = reading;
  clock->lastReading = now;
  return clock->micros;
}

// A session of the first format keeps the samples of the frame loop and no reports, nor a
// device that states its axes: each whole sample stands for a report at its step's time.
static int ProbeFrameReport(const TouchRead& read, uint64_t micros, TouchReport* report) {
  if (read.kind != TOUCH_READ_SAMPLE || read.hasValues || read.reportCount > 0 || run.stats.device.hasAxes) {
    return 0;
  }
  report->micros = micros;
  report->pen = read.sample.pen != 0;
  report->values = {read.sample.rawX, read.sample.rawY, TOUCH_NO_PRESSURE};
  return 1;
}

// Each line as it comes, also into a pipe; 0, or the errno of a write that failed.
static int ProbeWrite(FILE* out, const char* line) {
  errno = 0;
  fprintf(out, "%s\n", line);
  if (fflush(out) == 0 && !ferror(out)) return 0;
  return errno != 0 ? errno : EIO;
}

// 0, or the errno of the output that could no longer be written.
static int ProbePrintStep(const TouchRead& read, const TouchReport* reports, int count, int csv, FILE* out) {
  char line[256];
  int failed = 0;
  for (int i = 0; i < count && failed == 0; ++i) {
    if (!run.hasOrigin) run.origin = reports[i].micros;
    run.hasOrigin = 1;
    if (ProbeFormatReport(run.stats, reports[i], run.origin, csv, line, sizeof line) >= 0) {
      failed = ProbeWrite(out, line);
    }
  }
  if (failed == 0 && ProbeFormatLost(read, csv, line, sizeof line) > 0) failed = ProbeWrite(out, line);
  return failed;
}

// One road step with every report of its read; 0 when a replay had no step left to give or
// the output could no longer be written (*failed says why).
static int ProbeStep(const ProbeOptions& options, FILE* out, uint64_t* micros, int* failed) {
  int replayed = RoadStepsReplayed();
  InputUpdate();
  if (RoadReplaying() && RoadStepsReplayed() == replayed) return 0;
  *micros = ProbeStepMicros(&run.clock);
  ProbeSetOffsets(&run.stats, PointerOffsetX(), PointerOffsetY());
  const TouchRead& read = PointerLastRead();
  const TouchReport* reports = nullptr;
  int count = RoadTouchReports(&reports);
  TouchReport frame;
  if (ProbeFrameReport(read, *micros, &frame)) {
    reports = &frame;
    count = 1;
  }
  ProbeAddRead(&run.stats, read, reports, count);
  *failed = ProbePrintStep(read, reports, count, options.csv, out);
  return *failed == 0;
}

// Gives 0, or the errno of the output that could no longer be written, which ends it.
static int ProbeLoop(const ProbeOptions& options, FILE* out) {
  char line[256];
  int failed = 0;
  if (ProbeFormatHeader(options.csv, line, sizeof line) >= 0) failed = ProbeWrite(out, line);
  const uint64_t limit = 1000000u * static_cast<uint64_t>(options.seconds);
  while (!probeInterrupted && failed == 0) {
    RoadTouchWait(PROBE_WAIT_MS);
    if (probeInterrupted) break;
    uint64_t micros = 0;
    if (!ProbeStep(options, out, &micros, &failed)) break;
    if (InputQuitRequested()) break;
    if (options.seconds > 0 && micros >= limit) break;
  }
  return failed;
}

// In comma-separated output the summary lines are comments, so the reports stay a table.
static void ProbePrintSummary(const ProbeOptions& options, FILE* out) {
  ProbeFinish(&run.stats);
  const ProbeThresholds& thresholds = options.settings.thresholds;
  ProbeSummary summary = ProbeSummarize(&run.stats, thresholds);
  char text[4096];
  if (ProbeFormatSummary(summary, thresholds, run.stats.device, text, sizeof text) >= 0) {
    for (char* line = strtok(text, "\n"); line != nullptr; line = strtok(nullptr, "\n")) {
      fprintf(out, "%s%s\n", options.csv ? "# " : "", line);
    }
  }
  fflush(out);
  if (options.settings.reportDir != nullptr) {
    ProbeWriteReport(run.stats, summary, thresholds, options.settings.reportDir, 1);
  }
}

static void ProbeCatchInterrupts() {
  // Ctrl-C ends the probe with its summary rather than the process; a wait it cuts short
  // is not taken up again.
  struct sigaction action = {};
  action.sa_handler = ProbeInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

static void ProbeGrab(const ProbeOptions& options) {
  if (!options.grab || TouchDeviceGrab(1) == 0) return;
  fprintf(stderr, "tapwise: --grab: %s cannot be taken for the probe alone: %s\n", RoadTouchInfo().path,
          strerror(errno));
}

// A session without a single step has nothing to say of a device either way: its summary
// is one of nothing, as a probe that ended at once.
static bool ProbeEmptySession(const ProbeOptions& options) {
  if (options.replay == nullptr) return false;
  InputUpdate();
  return RoadStepsReplayed() == 0;
}

// Gives the probe's status: 1 when its output could no longer be written for another
// reason than a reader that left (a pipe into head ends the probe as it ends any program
// there).
static int ProbeMeasure(const ProbeOptions& options, FILE* out) {
  const ProbeSettings& settings = options.settings;
  ProbeReset(&run.stats, RoadTouchInfo(), settings.panelWidthMm, settings.panelHeightMm, PROBE_KEPT_REPORTS, 0);
  ProbeCatchInterrupts();
  ProbeGrab(options);
  int failed = ProbeLoop(options, out);
  if (options.grab) TouchDeviceGrab(0);
  if (failed == 0) {
    ProbePrintSummary(options, out);
    return 0;
  }
  if (failed == EPIPE) return 0;
  fprintf(stderr, "tapwise: probe stopped: %s\n", strerror(failed));
  return 1;
}

int ProbeRun(const ProbeOptions& options, FILE* out) {
  run.clock = ProbeClock();
  run.hasOrigin = 0;
  probeInterrupted = 0;
  if (ProbeOpen(options) != 0) {
    RoadStop();
    return 1;
  }
  InputInit();
  int status = 0;
  if (PointerEnabled()) {
    status = ProbeMeasure(options, out);
  } else if (ProbeEmptySession(options)) {
    ProbeReset(&run.stats, RoadTouchInfo(), options.settings.panelWidthMm, options.settings.panelHeightMm, 0, 0);
    ProbePrintSummary(options, out);
  } else {
    fprintf(stderr, "tapwise: no touch device: %s\n",
            options.replay != nullptr ? "the session was recorded without one" : PlatformDescribe().touchSource);
    status = 1;
  }
  InputQuit();
  RoadStop();
  return status;
}
