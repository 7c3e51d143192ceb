#include "app/app.h"

#include <SDL/SDL.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/status_line.h"
#include "demo/sequencer.h"
#include "input/input.h"
#include "platform/display.h"
#include "screen/screen.h"
#include "sound/sound.h"

const char* const APP_CAPTION = "VORN Tapwise";
const char* const APP_MENU_DIR = "/usr/vorn";
const char* const APP_MENU_PROGRAM = "/usr/vorn/vornmenu";

namespace {

unsigned SdlTicks() { return SDL_GetTicks(); }
void SdlDelay(unsigned milliseconds) { SDL_Delay(milliseconds); }

const AppClock SDL_CLOCK = {SdlTicks, SdlDelay};
AppClock appClock = SDL_CLOCK;

}  // namespace

void AppSetClock(const AppClock* replacement) { appClock = replacement != nullptr ? *replacement : SDL_CLOCK; }

static int AppTicks() { return static_cast<int>(appClock.ticks()); }

int AppStart(AppLoop* loop) {
  InputInit();
  SoundInit();
  loop->screen = ScreenCreate(APP_WIDTH, APP_HEIGHT, APP_DEPTH);
  if (loop->screen == nullptr) return -1;
  ScreenSetCaption(loop->screen, APP_CAPTION);
  loop->frameStart = AppTicks();
  srand(1);
  loop->sequencer = DemoSequencerCreate(loop->screen);
  loop->stepCount = 0;
  loop->workTime = 0;
  loop->drawTime = 0;
  loop->frameSkip = 0;
  return 0;
}

void AppFrameLogic(AppLoop* loop) {
  // The sequencer always answers 0, so in practice every frame runs one step.
  for (int k = 0; k <= loop->frameSkip; ++k) {
    loop->stepCount += 1;
    InputUpdate();
    int result = DemoSequencerUpdate(loop->sequencer);
    if (result == 0 || InputQuitRequested()) {
      loop->frameStart = AppTicks();
      break;
    }
  }
  StatusPrint("%d", loop->stepCount);
  StatusPrint("Work Time : W%02d/D%02d/%d", loop->workTime, loop->drawTime, FRAME_MS);
  StatusPrint("Frame Skip : %d", loop->frameSkip);
  StatusPrint("Key Input : %x", PadHeld(0));
}

int AppFrameDraw(AppLoop* loop) {
  loop->workTime = AppTicks() - loop->frameStart;
  ScreenPresent(loop->screen);
  loop->drawTime = AppTicks() - loop->frameStart;
  // Sleeps for what the work left of the frame; the drawing is not counted against it.
  if (loop->workTime >= 0 && loop->workTime < FRAME_MS) {
    appClock.delay(static_cast<unsigned>(FRAME_MS - loop->workTime));
  }
  int quit = InputQuitRequested();
  loop->frameSkip = loop->drawTime / FRAME_MS;
  loop->frameStart = AppTicks();
  return quit;
}

void AppShutdown(AppLoop* loop) {
  DemoSequencerDestroy(loop->sequencer);
  loop->sequencer = nullptr;
  ScreenDestroy(loop->screen);
  loop->screen = nullptr;
  SoundQuit();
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

int AppMain() {
  AppFillStandardDescriptors();
  if (!DisplayAvailable() || SDL_Init(APP_SDL_FLAGS) != 0) {
    puts("SDL initialize error.");
    exit(-1);
  }
  AppLoop loop = {};
  if (AppStart(&loop) != 0) {
    // Without a display there is nothing to run; the menu is not started either, as when
    // SDL itself fails.
    puts("Display set-up failed.");
    SoundQuit();
    InputQuit();
    exit(-1);
  }
  int quit = 0;
  while (!quit) {
    AppFrameLogic(&loop);
    quit = AppFrameDraw(&loop);
  }
  AppShutdown(&loop);
  return AppHandOver();
}
