#include "platform/display.h"

namespace {

const int SDL_START_TRIES = 8;
const Uint32 SDL_START_PAUSE_MS = 125;

}  // namespace

// An X server resets when its last client leaves and refuses connections meanwhile. SDL
// 1.2 opens the display to look at it, closes it and at once opens it again: when the
// program is the server's only client, the second connection can meet that reset. The
// reset is over in a moment, so the start is tried again; any other failure is final.
// sdl12-compat answers a start after a failed one with success and no video, so the video
// is asked for itself.
int DisplayStartSdl(Uint32 flags) {
  const bool video = (flags & SDL_INIT_VIDEO) != 0;
  for (int attempt = 1;; ++attempt) {
    int started = SDL_Init(flags) == 0;
    bool videoFailed = video && SDL_WasInit(SDL_INIT_VIDEO) == 0;
    if (started && !videoFailed) return 0;
    SDL_Quit();
    if (!videoFailed || attempt == SDL_START_TRIES) return -1;
    SDL_Delay(SDL_START_PAUSE_MS);
  }
}
