#include "probe/probe_run.h"

#include <SDL/SDL.h>
#include <signal.h>

#include <cstring>

#include "input/input.h"
#include "platform/platform.h"
#include "probe/probe.h"
#include "session/road.h"

namespace {

const int PROBE_WIDTH = 320;
const int PROBE_HEIGHT = 240;
const int PROBE_DEPTH = 16;
const unsigned PROBE_FRAME_MS = 33;  // one read per frame, as the program reads
const char* const PROBE_CAPTION = "VORN Tapwise";

struct ProbeRunState {
  ProbeStats stats;
  unsigned start;  // the clock at the first read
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
  bool window = options.replay == nullptr && PlatformDescribe().touchNeedsWindow;
  if (SDL_Init(SDL_INIT_JOYSTICK | (window ? SDL_INIT_VIDEO : 0)) != 0) {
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

// Milliseconds since the first read: the clock's, or for a replayed step that kept no
// clock readings, a frame after the one before.
static unsigned ProbeElapsed(int step, unsigned previous) {
  bool clock = !RoadReplaying() || RoadStepClockKept();
  unsigned now = clock ? RoadTicks() : 0;
  if (step == 0) run.start = now;
  if (!clock) return step == 0 ? 0 : previous + PROBE_FRAME_MS;
  return now - run.start;
}

static void ProbeLoop(const ProbeOptions& options, FILE* out) {
  unsigned elapsed = 0, next = SDL_GetTicks();
  char line[512];
  if (ProbeFormatHeader(options.csv, line, sizeof line) >= 0) fprintf(out, "%s\n", line);
  for (int step = 0; !probeInterrupted; ++step) {
    InputUpdate();
    elapsed = ProbeElapsed(step, elapsed);
    const TouchRead& read = PointerLastRead();
    ProbeAdd(&run.stats, elapsed, read);
    if (ProbeFormatSample(elapsed, read, PointerX(), PointerY(), options.csv, line, sizeof line) >= 0) {
      fprintf(out, "%s\n", line);
      fflush(out);  // each sample as it comes, also into a pipe
    }
    if (InputQuitRequested()) break;
    if (options.seconds > 0 && elapsed >= 1000u * options.seconds) break;
    if (RoadReplaying()) continue;
    next += PROBE_FRAME_MS;
    unsigned now = SDL_GetTicks();
    if (static_cast<int>(next - now) > 0) SDL_Delay(next - now);
  }
}

// In comma-separated output the summary lines are comments, so the samples stay a table.
static void ProbeSummary(const ProbeOptions& options, FILE* out) {
  char summary[1024];
  if (ProbeFormatSummary(ProbeSummarize(run.stats), summary, sizeof summary) < 0) return;
  for (char* line = strtok(summary, "\n"); line != nullptr; line = strtok(nullptr, "\n")) {
    fprintf(out, "%s%s\n", options.csv ? "# " : "", line);
  }
}

int ProbeRun(const ProbeOptions& options, FILE* out) {
  run = ProbeRunState();
  probeInterrupted = 0;
  ProbeReset(&run.stats);
  if (ProbeOpen(options) != 0) {
    RoadStop();
    return 1;
  }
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
    ProbeLoop(options, out);
    ProbeSummary(options, out);
    fflush(out);
  }
  InputQuit();
  RoadStop();
  return status;
}
