#include "tests/support/program_test.h"

#include "app/app.h"
#include "screen/screen.h"
#include "session/road.h"
#include "tests/support/touch_script.h"

namespace {

const char* const DATA_FILES[] = {"ascii.bmp", "demo1.png", "demo2.png",  "sounddat.lst", "tap.wav",
                                  "pick.wav",  "fling.wav", "bounce.wav", "loop.wav"};
unsigned fakeNow;

unsigned FakeTicks() { return fakeNow; }
void FakeDelay(unsigned milliseconds) { fakeNow += milliseconds; }

}  // namespace

void ProgramTest::SetUp() {
  SdlTest::SetUp();
  for (const char* file : DATA_FILES) CopyDataFile(file);
  fakeNow = 5000;
  static const RoadClock clock = {FakeTicks, FakeDelay};
  RoadSetClock(&clock);
  TouchScriptReset();
}

void ProgramTest::TearDown() {
  ScreenSetPresentHook(nullptr, nullptr);
  RoadSetClock(nullptr);
  SdlTest::TearDown();
}
