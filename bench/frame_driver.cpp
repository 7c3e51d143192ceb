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

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "bench/frame_scenes.h"
#include "screen/screen.h"

extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);
#ifdef __GLIBC__
extern "C" void* __libc_memalign(size_t alignment, size_t size);
#endif

namespace {

volatile int counting = 0;
volatile long allocations = 0;

void SaveShot(Screen* screen, void* path) { SDL_SaveBMP(screen->display, static_cast<const char*>(path)); }

void Count() {
  if (counting) allocations = allocations + 1;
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

// glibc's own aligned allocation; musl has no __libc_memalign, so there they go uncounted.
#ifdef __GLIBC__
extern "C" void* memalign(size_t alignment, size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}
#endif

// Where qemu's instruction log marks the measured frames; kept out of line and visible.
extern "C" __attribute__((noinline, used)) void FrameDriverMark() { asm volatile(""); }

// The measured frames; callgrind collects only inside this function.
extern "C" __attribute__((noinline, used)) void FrameDriverRun(AppLoop* loop, int frames) {
  for (int i = 0; i < frames; ++i) FrameSceneFrame(loop);
}

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5 || chdir(argv[1]) != 0) {
    fprintf(stderr, "usage: frame_driver RUN_DIR start|play|turn|glide FRAMES [SHOT.bmp]\n");
    return 2;
  }
  int frames = atoi(argv[3]);
  if (SDL_Init(APP_SDL_FLAGS) != 0) return 1;
  AppLoop loop = {};
  if (!FrameSceneStart(&loop, argv[2], frames)) {
    fprintf(stderr, "unknown scene %s, or the program did not start\n", argv[2]);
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
    FrameSceneFrame(&loop);
    ScreenSetPresentHook(nullptr, nullptr);
  }
  AppShutdown(&loop);
  return 0;
}
