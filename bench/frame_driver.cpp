// The whole program's frames for one scene, on a clock that does not sleep, with the pen
// played through the scripted touch panel, so that an instruction counter can take the
// cost of a frame: tools/frame_cost.sh runs it under callgrind and under qemu-arm.
//
//   frame_driver RUN_DIR SCENE FRAMES [SHOT.bmp]
//
// SCENE is start (demo one's start view), play (demo one's play view, pen up), turn (demo
// one's square turned by the pen every frame) or glide (demo two's disc gliding). The
// measured frames run inside FrameDriverRun, between two calls of FrameDriverMark. It
// prints the heap allocations made during the measured frames, counted by the malloc
// family below. With SHOT.bmp, one more frame is saved there, to see the scene.
#include <SDL/SDL.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "platform/touch_script.h"
#include "screen/screen.h"

extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);
extern "C" void* __libc_memalign(size_t alignment, size_t size);

namespace {

const int WARM_FRAMES = 12;  // frames before the measured ones, in the scene itself
const int BUTTON_R = 11;
const int CENTER_X = 160;
const int CENTER_Y = 120;

volatile int counting = 0;
volatile long allocations = 0;
unsigned fakeNow = 5000;

unsigned FakeTicks() { return fakeNow; }
void FakeDelay(unsigned milliseconds) { fakeNow += milliseconds; }

void SaveShot(Screen* screen, void* path) { SDL_SaveBMP(screen->display, static_cast<const char*>(path)); }

void Count() {
  if (counting) allocations = allocations + 1;
}

void Pen(int down, int x, int y) { TouchScriptAppend(TouchRecordForPoint(down, x, y)); }
void PenUp() { Pen(0, 0, 239); }

void PushButton(bool down, int button) {
  SDL_Event event = {};
  event.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  event.jbutton.which = 0;
  event.jbutton.button = static_cast<Uint8>(button);
  event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&event);
}

void Frame(AppLoop* loop) {
  AppFrameLogic(loop);
  AppFrameDraw(loop);
}

// One frame with the pen where it is given.
void Step(AppLoop* loop, int down, int x, int y) {
  Pen(down, x, y);
  Frame(loop);
}

void IdleSteps(AppLoop* loop, int count) {
  for (int i = 0; i < count; ++i) Step(loop, 0, 0, 239);
}

// Touches the start view once and waits for the play view.
void EnterPlay(AppLoop* loop) {
  IdleSteps(loop, 4);
  Step(loop, 1, 10, 10);
  IdleSteps(loop, 4);
}

// Runs the frames that lead up to the scene and queues the pen records of the measured ones.
bool Prepare(AppLoop* loop, const char* scene, int frames) {
  if (strcmp(scene, "start") == 0) {
    IdleSteps(loop, WARM_FRAMES);
    for (int i = 0; i < frames; ++i) PenUp();
  } else if (strcmp(scene, "play") == 0) {
    EnterPlay(loop);
    IdleSteps(loop, WARM_FRAMES);
    for (int i = 0; i < frames; ++i) PenUp();
  } else if (strcmp(scene, "turn") == 0) {
    EnterPlay(loop);
    // round the centre at the distance the square is taken at, so that it turns in place
    for (int i = 0; i < WARM_FRAMES + frames; ++i) {
      double a = i * 0.13;
      Pen(1, CENTER_X + static_cast<int>(lround(30.0 * cos(a))),
          CENTER_Y + static_cast<int>(lround(30.0 * sin(a))));
      if (i < WARM_FRAMES) Frame(loop);
    }
  } else if (strcmp(scene, "glide") == 0) {
    IdleSteps(loop, 2);
    PushButton(true, BUTTON_R);
    IdleSteps(loop, 1);
    PushButton(false, BUTTON_R);
    IdleSteps(loop, 1);
    EnterPlay(loop);
    // takes the disc and lets it go at 30 pixels a step: it glides for about 300 steps
    Step(loop, 1, CENTER_X, CENTER_Y);
    Step(loop, 1, CENTER_X + 30, CENTER_Y);
    IdleSteps(loop, WARM_FRAMES);
    for (int i = 0; i < frames; ++i) PenUp();
  } else {
    return false;
  }
  return true;
}

}  // namespace

extern "C" void* malloc(size_t size) {
  Count();
  return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size) {
  Count();
  return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, size_t size) {
  Count();
  return __libc_realloc(block, size);
}

extern "C" void* memalign(size_t alignment, size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}

// Where qemu's instruction log marks the measured frames; kept out of line and visible.
extern "C" __attribute__((noinline, used)) void FrameDriverMark() { asm volatile(""); }

// The measured frames; callgrind collects only inside this function.
extern "C" __attribute__((noinline, used)) void FrameDriverRun(AppLoop* loop, int frames) {
  for (int i = 0; i < frames; ++i) Frame(loop);
}

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5 || chdir(argv[1]) != 0) {
    fprintf(stderr, "usage: frame_driver RUN_DIR start|play|turn|glide FRAMES [SHOT.bmp]\n");
    return 2;
  }
  int frames = atoi(argv[3]);
  if (SDL_Init(APP_SDL_FLAGS) != 0) return 1;
  static const AppClock clock = {FakeTicks, FakeDelay};
  AppSetClock(&clock);
  TouchScriptReset();
  AppLoop loop = {};
  if (AppStart(&loop) != 0) return 1;
  if (!Prepare(&loop, argv[2], frames)) {
    fprintf(stderr, "unknown scene %s\n", argv[2]);
    return 2;
  }
  FrameDriverMark();
  counting = 1;
  FrameDriverRun(&loop, frames);
  counting = 0;
  FrameDriverMark();
  printf("allocations %ld in %d frames\n", allocations, frames);
  if (argc == 5) {
    ScreenSetPresentHook(SaveShot, argv[4]);
    Frame(&loop);
    ScreenSetPresentHook(nullptr, nullptr);
  }
  AppShutdown(&loop);
  return 0;
}
