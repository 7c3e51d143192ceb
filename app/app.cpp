#include "app/app.h"

#include <SDL/SDL.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/calibrating.h"
#include "app/modes.h"
#include "app/options.h"
#include "demo/sequencer.h"
#include "input/input.h"
#include "platform/display.h"
#include "platform/touch_device.h"
#include "probe/probe_run.h"
#include "screen/screen.h"
#include "session/road.h"
#include "sound/sound.h"
#include "testmode/test_mode.h"
#include "text/text.h"

const char* const APP_CAPTION = "VORN Tapwise";
const char* const APP_MENU_DIR = "/usr/vorn";
const char* const APP_MENU_PROGRAM = "/usr/vorn/vornmenu";

static unsigned AppTicks() { return RoadTicks(); }

// Milliseconds since `since`. The unsigned difference holds across the tick count's wrap;
// a wall clock stepped back gives a negative one, which counts as no time, so that the
// frame skip never drops below zero and every frame still runs its step.
static int AppElapsed(unsigned since) {
  unsigned difference = AppTicks() - since;
  return difference > static_cast<unsigned>(INT_MAX) ? 0 : static_cast<int>(difference);
}

int AppStart(AppLoop* loop) {
  InputInit();
  SoundInit();
  loop->screen = ScreenCreate(APP_WIDTH, APP_HEIGHT, APP_DEPTH);
  if (loop->screen == nullptr) return -1;
  ScreenSetCaption(loop->screen, APP_CAPTION);
  loop->frameStart = AppTicks();
  srand(1);
  loop->sequencer = DemoSequencerCreate(loop->screen);
  loop->testMode = TestModeCreate(loop->screen);
  loop->stepCount = 0;
  loop->workTime = 0;
  loop->drawTime = 0;
  loop->frameSkip = 0;
  return 0;
}

// A demo that cannot be created (no memory, or its constructor throws) leaves the sequencer
// where it was, so the next step tries again; until then the frame runs as after any step.
static int AppSequencerStep(DemoSequencer* sequencer) {
  try {
    return DemoSequencerUpdate(sequencer);
  } catch (const std::exception&) {
    return 0;
  }
}

// CLICK opens and closes the test mode. While it is open, and in the steps that open and
// close it, the demo is held still, so it goes on afterwards exactly where it stopped.
static int AppStep(AppLoop* loop) {
  int toggled = loop->testMode != nullptr && (PadPressed(0) & KEY_CLICK) != 0;
  if (toggled && TestModeIsOpen(loop->testMode)) {
    TestModeClose(loop->testMode);
  } else if (toggled) {
    TestModeOpen(loop->testMode);
  }
  if (!toggled && !TestModeIsOpen(loop->testMode)) return AppSequencerStep(loop->sequencer);
  int result = DemoSequencerHold(loop->sequencer);
  TestModeUpdate(loop->testMode, static_cast<unsigned>(AppTicks()));
  return result;
}

void AppFrameLogic(AppLoop* loop) {
  // The sequencer always answers 0, so in practice every frame runs one step.
  for (int k = 0; k <= loop->frameSkip; ++k) {
    InputUpdate();
    // a held replay keeps its last frame: no step runs, nothing is drawn (AppFrameDraw)
    if (RoadHeld()) return;
    loop->stepCount += 1;
    int result = AppStep(loop);
    if (result == 0 || InputQuitRequested()) {
      loop->frameStart = AppTicks();
      break;
    }
  }
  TextPrintf("%d", loop->stepCount);
  TextPrintf("Work Time : W%02d/D%02d/%d", loop->workTime, loop->drawTime, FRAME_MS);
  TextPrintf("Frame Skip : %d", loop->frameSkip);
  TextPrintf("Key Input : %x", PadHeld(0));
}

int AppFrameDraw(AppLoop* loop) {
  if (RoadHeld()) {
    RoadDelay(FRAME_MS);
    return InputQuitRequested();
  }
  loop->workTime = AppElapsed(loop->frameStart);
  ScreenPresent(loop->screen);
  loop->drawTime = AppElapsed(loop->frameStart);
  // Sleeps for what the work left of the frame; the drawing is not counted against it.
  if (loop->workTime >= 0 && loop->workTime < FRAME_MS) {
    RoadDelay(static_cast<unsigned>(FRAME_MS - loop->workTime));
  }
  int quit = InputQuitRequested();
  loop->frameSkip = loop->drawTime / FRAME_MS;
  loop->frameStart = AppTicks();
  return quit;
}

namespace {

void (*shutdownWatch)(const char* step) = nullptr;

}  // namespace

void AppWatchShutdown(void (*watch)(const char* step)) { shutdownWatch = watch; }

static void AppShutdownStep(const char* step) {
  if (shutdownWatch != nullptr) shutdownWatch(step);
}

void AppShutdown(AppLoop* loop) {
  TestModeDestroy(loop->testMode);
  loop->testMode = nullptr;
  AppShutdownStep("sequencer");
  DemoSequencerDestroy(loop->sequencer);
  loop->sequencer = nullptr;
  AppShutdownStep("screen");
  ScreenDestroy(loop->screen);
  loop->screen = nullptr;
  AppShutdownStep("sound");
  SoundQuit();
  AppShutdownStep("input");
  InputQuit();
}

// What SDL left ignored (SIGALRM) or what we were started with must not reach the menu
// program: it starts with every signal at its default and none blocked.
static void AppResetSignals() {
  for (int number = 1; number < NSIG; ++number) {
    struct sigaction initial = {};
    initial.sa_handler = SIG_DFL;
    sigaction(number, &initial, nullptr);  // refused for SIGKILL, SIGSTOP and glibc's own
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

int AppHandOver() {
  if (chdir(APP_MENU_DIR) != 0) {
    // the menu program finds its own files from there; nothing to do if it is missing
  }
  // execl drops whatever stdio still buffers, such as the mixer's message when standard
  // output is a file or a pipe.
  fflush(stdout);
  fflush(stderr);
  AppResetSignals();
  execl(APP_MENU_PROGRAM, APP_MENU_PROGRAM, static_cast<char*>(nullptr));
  return 0;
}

// A descriptor 0-2 that we were started without would go to the next file opened, the X
// connection for one, and the audio library's error text on standard error would then
// corrupt that connection and hang the video set-up. Each closed one gets /dev/null first.
static void AppFillStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int opened = open("/dev/null", O_RDWR);  // the lowest free descriptor: this one
    if (opened != -1 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

// A write past a file-size limit, or into a pipe whose reader has left, must fail as a full
// disk does (EFBIG, EPIPE): each writer says so once and the run goes on. The signals that
// would end the program instead are ignored for the whole run.
static void AppIgnoreWriteSignals() {
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
}

int AppMain(const AppOptions& options) {
  AppFillStandardDescriptors();
  AppIgnoreWriteSignals();
  if (options.calibrationForms != nullptr) return AppCalibrationForms(options);
  // the touch device is chosen before anything opens it, the probe's included
  if (options.touchPath != nullptr && TouchDeviceSetPath(options.touchPath) != 0) {
    fprintf(stderr, "tapwise: --touch: this build has no touch device to choose\n");
    return APP_USAGE_STATUS;
  }
  if (options.listDevices) return AppListDevices(stdout);
  if (options.probe) return AppProbeRun(options, stdout);
  if (AppCalibrationBegin(options) != 0) return 1;
  if (AppModesBegin(options) != 0) return 1;
  if (!DisplayAvailable() || DisplayStartSdl(APP_SDL_FLAGS) != 0) {
    puts("SDL initialize error.");
    exit(-1);
  }
  AppLoop loop = {};
  if (AppStart(&loop) != 0) {
    // Without a display there is nothing to run; the menu is not started either, as when
    // SDL itself fails.
    puts("Display set-up failed.");
    AppShutdown(&loop);
    exit(-1);
  }
  AppCalibrationApply();
  TestModeSetProbe(loop.testMode, AppProbeSettings(options));
  if (options.testMode) TestModeOpen(loop.testMode);
  int quit = 0;
  while (!quit) {
    AppFrameLogic(&loop);
    quit = AppFrameDraw(&loop);
  }
  TestModeWriteProbeReport(loop.testMode);
  AppShutdown(&loop);
  int differing = AppModesEnd();
  AppHandOver();
  // a replay that drew other frames than its recording says so to whoever waits for it
  return differing > 0 ? 1 : 0;
}
