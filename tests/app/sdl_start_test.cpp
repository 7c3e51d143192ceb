// SDL as the program starts it, without the timer subsystem, whose thread woke hundreds of
// times a second for timers the program never sets: the frame loop's clock, SDL_GetTicks
// and SDL_Delay, works all the same. A program of its own, so that nothing else has
// started SDL before.
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include "app/app.h"

namespace {

TEST(SdlStart, TicksAndDelaysWorkWithoutTheTimerSubsystem) {
  EXPECT_EQ(static_cast<unsigned>(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK), APP_SDL_FLAGS);
  ASSERT_EQ(0, SDL_Init(APP_SDL_FLAGS)) << SDL_GetError();
  EXPECT_EQ(0u, SDL_WasInit(SDL_INIT_TIMER));
  EXPECT_EQ(APP_SDL_FLAGS, SDL_WasInit(APP_SDL_FLAGS));
  // the loop's pacing: ticks move on by at least what a delay slept, never back
  for (unsigned sleep : {1u, 5u, 33u}) {
    Uint32 before = SDL_GetTicks();
    SDL_Delay(sleep);
    Uint32 after = SDL_GetTicks();
    EXPECT_GE(after - before, sleep);
  }
  // starting the timer later keeps the same ticks: they count from SDL_Init either way
  Uint32 before = SDL_GetTicks();
  ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_TIMER));
  EXPECT_GE(SDL_GetTicks(), before);
}

}  // namespace
