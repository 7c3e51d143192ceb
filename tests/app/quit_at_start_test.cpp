// A SIGINT or SIGTERM that comes the moment SDL has taken the signal over during the
// program's start, before SDL's event queue takes events, as a Ctrl-C early in a run can:
// it must still reach the loop as a quit request. A program of its own, because it stands
// in for the C library's sigaction, to send the signal at exactly that moment.
#include <SDL/SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>

#include "app/app.h"
#include "input/input.h"
#include "platform/display.h"

namespace {

int raiseOnTakeOver = 0;  // the signal to send once a handler is set for it, or 0
int takenOver = 0;        // how often that happened

}  // namespace

// The C library's own, with the signal sent right after a handler for it is in place.
extern "C" int sigaction(int signum, const struct sigaction* action, struct sigaction* old) noexcept {
  using Sigaction = int (*)(int, const struct sigaction*, struct sigaction*);
  static const Sigaction real = reinterpret_cast<Sigaction>(dlsym(RTLD_NEXT, "sigaction"));
  int result = real(signum, action, old);
  if (result == 0 && signum == raiseOnTakeOver && action != nullptr && action->sa_handler != SIG_DFL &&
      action->sa_handler != SIG_IGN) {
    takenOver += 1;
    raise(signum);
  }
  return result;
}

namespace {

class QuitAtStart : public ::testing::TestWithParam<int> {};

TEST_P(QuitAtStart, SignalWhileSdlStartsIsAQuitRequest) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  raiseOnTakeOver = GetParam();
  takenOver = 0;
  int started = DisplayStartSdl(APP_SDL_FLAGS);
  raiseOnTakeOver = 0;
  ASSERT_EQ(0, started) << SDL_GetError();
  EXPECT_EQ(1, takenOver) << "SDL set no handler of its own for the signal";
  // heard as the loop hears it: by the input module's first update
  InputInit();
  InputUpdate();
  EXPECT_EQ(1, InputQuitRequested());
  InputQuit();
  SDL_Quit();
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitAtStart, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

}  // namespace
