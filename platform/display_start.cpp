#include "platform/display.h"

#include <cstdlib>

namespace {

const int SDL_START_TRIES = 8;
const Uint32 SDL_START_PAUSE_MS = 125;

}  // namespace

// SDL 1.2 takes the name of its video driver from the environment alone. It is set for the
// start and taken away again, so that the menu program the run hands over to does not
// inherit it.
// SDL takes SIGINT and SIGTERM over a moment before its event queue takes events, and a
// quit request it cannot queue is lost: the run would go on after a Ctrl-C at its start.
// Held back over the start, the signal reaches SDL's handler once the queue is there.
static int DisplayStartOn(const char* driver, Uint32 flags) {
  if (driver != nullptr) setenv("SDL_VIDEODRIVER", driver, 1);
  if ((flags & SDL_INIT_VIDEO) != 0) DisplayHoldServer();
  sigset_t previous;
  DisplayHoldQuitSignals(&previous);
  int result = SDL_Init(flags);
  DisplayReleaseQuitSignals(previous);
  DisplayReleaseServer();
  if (driver != nullptr) unsetenv("SDL_VIDEODRIVER");
  return result;
}

// An X server resets when its last client leaves and refuses connections meanwhile. SDL
// 1.2 opens the display to look at it, closes it and at once opens it again: when the
// program is the server's only client, either connection can meet that reset (at the first,
// SDL left to choose would go on to a driver that draws into the terminal, so X11 is named).
// The program holds a connection of its own over the start, so that SDL's are never the
// last; where even that one met a reset, the start is tried again a moment later. Any other
// failure is final.
// sdl12-compat answers a start after a failed one with success and no video, so the video
// is asked for itself.
int DisplayStartSdl(Uint32 flags) {
  const bool video = (flags & SDL_INIT_VIDEO) != 0;
  const char* driver = video ? DisplayDriverWanted() : nullptr;
  for (int attempt = 1;; ++attempt) {
    int started = DisplayStartOn(driver, flags) == 0;
    bool videoFailed = video && SDL_WasInit(SDL_INIT_VIDEO) == 0;
    if (started && !videoFailed) return 0;
    SDL_Quit();
    if (!videoFailed || attempt == SDL_START_TRIES) return -1;
    SDL_Delay(SDL_START_PAUSE_MS);
  }
}
