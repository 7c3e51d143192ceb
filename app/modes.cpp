// The optional modes: recording, replay and capture around the program's run, and the
// probe in its place.
#include <SDL/SDL.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/app.h"
#include "app/options.h"
#include "capture/capture.h"
#include "input/input.h"
#include "platform/platform.h"
#include "probe/probe.h"
#include "record/record.h"
#include "replay/replay.h"

namespace {

struct AppModes {
  int replaying;
  int recording;
  int capturing;
  AppClock previousClock;  // the clock before the modes took it over
};

AppModes modes;

unsigned RecordedTicks() { return RecordTicks(modes.previousClock.ticks()); }
void RecordedDelay(unsigned milliseconds) { modes.previousClock.delay(milliseconds); }
unsigned ReplayedRecordedTicks() { return RecordTicks(ReplayTicks()); }

const AppClock RECORDING_CLOCK = {RecordedTicks, RecordedDelay};
const AppClock REPLAY_CLOCK = {ReplayTicks, ReplayDelay};
const AppClock REPLAY_RECORDING_CLOCK = {ReplayedRecordedTicks, ReplayDelay};

}  // namespace

static SessionHeader AppSessionHeader(const AppOptions& options) {
  SessionHeader header = {};
  PlatformInfo platform = PlatformDescribe();
  snprintf(header.program, sizeof header.program, "tapwise %s", APP_VERSION);
  snprintf(header.platform, sizeof header.platform, "%s", platform.name);
  if (options.replay != nullptr) {
    snprintf(header.touch, sizeof header.touch, "replay of %s", options.replay);
  } else {
    snprintf(header.touch, sizeof header.touch, "%s", platform.touchSource);
  }
  // a header value is one line: a file name with a line feed in it must not break the file
  for (char& c : header.touch) {
    if (c != '\0' && static_cast<unsigned char>(c) < 0x20) c = '?';
  }
  time_t now = time(nullptr);
  struct tm utc;
  if (gmtime_r(&now, &utc) != nullptr) {
    strftime(header.started, sizeof header.started, "%Y-%m-%dT%H:%M:%SZ", &utc);
  }
  return header;
}

// Recording over the session being replayed would empty it before it is read.
static bool AppSameFile(const char* first, const char* second) {
  struct stat a, b;
  return first != nullptr && second != nullptr && stat(first, &a) == 0 && stat(second, &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int AppModesBegin(const AppOptions& options) {
  modes = AppModes();
  if (AppSameFile(options.record, options.replay)) {
    fprintf(stderr, "tapwise: --record %s would overwrite the session it replays\n", options.record);
    return -1;
  }
  modes.previousClock = AppGetClock();
  if (options.replay != nullptr) {
    char message[SESSION_MESSAGE_SIZE];
    if (ReplayStart(options.replay, options.hold, message, sizeof message) != 0) {
      fprintf(stderr, "tapwise: no replay: %s\n", message);
      return -1;
    }
    modes.replaying = 1;
  }
  if (options.capture != nullptr) modes.capturing = CaptureStart(options.capture, options.captureEvery) == 0;
  // A recording that cannot start leaves the program running as it would without it.
  if (options.record != nullptr) modes.recording = RecordStart(options.record, AppSessionHeader(options)) == 0;
  if (modes.replaying) {
    AppSetClock(modes.recording ? &REPLAY_RECORDING_CLOCK : &REPLAY_CLOCK);
  } else if (modes.recording) {
    AppSetClock(&RECORDING_CLOCK);
  }
  return 0;
}

void AppModesEnd() {
  if (modes.recording) RecordStop();
  if (modes.capturing) CaptureStop();
  if (modes.replaying) ReplayStop();
  if (modes.replaying || modes.recording) AppSetClock(&modes.previousClock);
  modes = AppModes();
}

namespace {

struct AppProbe {
  ProbeStats stats;
  long result;  // the latest read's outcome, from the input tap
  TouchSample sample;
  unsigned start;  // the clock at the first read
};

AppProbe probe;
volatile sig_atomic_t probeInterrupted = 0;

void ProbeTouchRead(long result, const TouchSample& sample, void*) {
  probe.result = result;
  probe.sample = sample;
}
void ProbePolled(const SDL_Event&, void*) {}

const InputTap PROBE_TAP = {ProbePolled, ProbeTouchRead, nullptr};

void ProbeInterrupt(int) { probeInterrupted = 1; }

}  // namespace

// On the desktop the mouse over the window is the panel, so the probe needs the window.
static int AppProbeOpen(const AppOptions& options) {
  if (options.replay != nullptr) {
    char message[SESSION_MESSAGE_SIZE];
    if (ReplayStart(options.replay, 0, message, sizeof message) != 0) {
      fprintf(stderr, "tapwise: no replay: %s\n", message);
      return -1;
    }
  }
  bool window = options.replay == nullptr && PlatformDescribe().touchNeedsWindow;
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_JOYSTICK | (window ? SDL_INIT_VIDEO : 0)) != 0) {
    puts("SDL initialize error.");
    return -1;
  }
  if (window) {
    if (SDL_SetVideoMode(APP_WIDTH, APP_HEIGHT, APP_DEPTH, SDL_SWSURFACE) == nullptr) {
      puts("Display set-up failed.");
      return -1;
    }
    SDL_WM_SetCaption(APP_CAPTION, nullptr);
  }
  return 0;
}

// Milliseconds since the first read: the clock's, or for a replayed step that kept no
// clock readings, a frame after the one before.
static unsigned AppProbeElapsed(const AppOptions& options, int step, unsigned previous) {
  bool clock = options.replay == nullptr || ReplayClockKept();
  unsigned now = clock ? (options.replay != nullptr ? ReplayTicks() : SDL_GetTicks()) : 0;
  if (step == 0) probe.start = now;
  if (!clock) return step == 0 ? 0 : previous + FRAME_MS;
  return now - probe.start;
}

static void AppProbeLoop(const AppOptions& options, FILE* out) {
  unsigned elapsed = 0, next = SDL_GetTicks();
  char line[512];
  if (ProbeFormatHeader(options.csv, line, sizeof line) >= 0) fprintf(out, "%s\n", line);
  for (int step = 0; !probeInterrupted; ++step) {
    InputUpdate();
    elapsed = AppProbeElapsed(options, step, elapsed);
    ProbeAdd(&probe.stats, elapsed, probe.result, probe.sample);
    if (ProbeFormatSample(elapsed, probe.result, probe.sample, PointerX(), PointerY(),
                          options.csv, line, sizeof line) >= 0) {
      fprintf(out, "%s\n", line);
      fflush(out);  // each sample as it comes, also into a pipe
    }
    if (InputQuitRequested()) break;
    if (options.probeSeconds > 0 && elapsed >= 1000u * options.probeSeconds) break;
    if (options.replay != nullptr) continue;
    // one read per frame, as the program reads
    next += FRAME_MS;
    unsigned now = SDL_GetTicks();
    if (static_cast<int>(next - now) > 0) SDL_Delay(next - now);
  }
}

// In comma-separated output the summary lines are comments, so the samples stay a table.
static void AppProbeSummary(const AppOptions& options, FILE* out) {
  char summary[1024];
  if (ProbeFormatSummary(ProbeSummarize(probe.stats), summary, sizeof summary) < 0) return;
  for (char* line = strtok(summary, "\n"); line != nullptr; line = strtok(nullptr, "\n")) {
    fprintf(out, "%s%s\n", options.csv ? "# " : "", line);
  }
}

int AppProbeMain(const AppOptions& options, FILE* out) {
  probe = AppProbe();
  probeInterrupted = 0;
  ProbeReset(&probe.stats);
  if (AppProbeOpen(options) != 0) return 1;
  InputSetTap(&PROBE_TAP);
  InputInit();
  int status = 0;
  if (!PointerEnabled()) {
    fprintf(stderr, "tapwise: no touch device: %s\n",
            options.replay != nullptr ? "the session was recorded without one"
                                      : PlatformDescribe().touchSource);
    status = 1;
  } else {
    // Ctrl-C ends the probe with its summary rather than the process.
    struct sigaction action = {};
    action.sa_handler = ProbeInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    AppProbeLoop(options, out);
    AppProbeSummary(options, out);
    fflush(out);
  }
  InputQuit();
  InputSetTap(nullptr);
  if (options.replay != nullptr) ReplayStop();
  return status;
}
