#include "app/app.h"
#include "session/road.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/sequencer.h"
#include "input/input.h"
#include "screen/screen.h"
#include "tests/support/fail_new.h"
#include "tests/support/test_support.h"
#include "tests/support/touch_script.h"
#include "text/text.h"
#include "text/text_internal.h"

// The shutdown's four steps as the loop takes them: what each one ends leaves nothing to
// look at afterwards.
static std::vector<std::string> shutdownCalls;
static void NoteShutdown(const char* step) { shutdownCalls.push_back(step); }

namespace {

// A clock that only moves when told to: drawing takes `drawMs`, sleeping takes what it asks.
struct FakeClock {
  unsigned now = 1000;
  unsigned drawMs = 0;
  std::vector<unsigned> delays;
};

FakeClock fake;

unsigned FakeTicks() { return fake.now; }
void FakeDelay(unsigned milliseconds) {
  fake.delays.push_back(milliseconds);
  fake.now += milliseconds;
}

int framesPresented = 0;
void CountFrame(Screen*, void*) {
  framesPresented += 1;
  fake.now += fake.drawMs;
}

uint32_t Black(int, int) { return 0; }

class AppTest : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    WriteBmp("ascii.bmp", 128, 128, Black);
    fake = FakeClock();
    framesPresented = 0;
    static const RoadClock clock = {FakeTicks, FakeDelay};
    RoadSetClock(&clock);
    ScreenSetPresentHook(CountFrame, nullptr);
    TouchScriptReset();
    TouchScriptSetMissing(1);
    ASSERT_EQ(0, AppStart(&loop));
  }
  void TearDown() override {
    AppShutdown(&loop);
    ScreenSetPresentHook(nullptr, nullptr);
    RoadSetClock(nullptr);
    SdlTest::TearDown();
  }
  std::vector<std::string> QueuedLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < TextLineCount(); ++i) lines.push_back(TextLine(i));
    return lines;
  }
  AppLoop loop = {};
};

TEST_F(AppTest, FirstFrameShowsSequencerLinesThenTheLoopsFour) {
  AppFrameLogic(&loop);
  std::vector<std::string> expected = {
      "VOLUME : 96", "Pointing Device Disable. 0", "1", "Work Time : W00/D00/33", "Frame Skip : 0", "Key Input : 0"};
  EXPECT_EQ(expected, QueuedLines());
}

TEST_F(AppTest, KeyInputLineShowsHeldPadBitsInHex) {
  PushKey(true, SDLK_UP);
  PushKey(true, SDLK_v);
  AppFrameLogic(&loop);
  EXPECT_EQ("Key Input : 81", QueuedLines().back());
}

TEST_F(AppTest, SleepFillsTheFrameFromTheWorkTimeOnly) {
  struct Case {
    unsigned workMs;
    unsigned drawMs;
    std::vector<unsigned> delays;
  };
  const Case cases[] = {
      {0, 0, {33}}, {0, 20, {33}}, {1, 0, {32}}, {32, 0, {1}}, {33, 0, {}}, {50, 5, {}},
  };
  for (const Case& c : cases) {
    fake.delays.clear();
    fake.drawMs = c.drawMs;
    AppFrameLogic(&loop);
    fake.now += c.workMs;
    AppFrameDraw(&loop);
    EXPECT_EQ(c.delays, fake.delays) << "work " << c.workMs << " draw " << c.drawMs;
    EXPECT_EQ(static_cast<int>(c.workMs), loop.workTime);
    EXPECT_EQ(static_cast<int>(c.workMs + c.drawMs), loop.drawTime);
  }
}

TEST_F(AppTest, SlowDrawingRaisesFrameSkipButStillOneStep) {
  fake.drawMs = 70;
  AppFrameLogic(&loop);
  AppFrameDraw(&loop);
  EXPECT_EQ(2, loop.frameSkip);
  fake.drawMs = 0;
  AppFrameLogic(&loop);
  EXPECT_EQ(2, loop.stepCount);
  std::vector<std::string> lines = QueuedLines();
  ASSERT_EQ(6u, lines.size());
  EXPECT_EQ("2", lines[2]);
  EXPECT_EQ("Work Time : W00/D70/33", lines[3]);
  EXPECT_EQ("Frame Skip : 2", lines[4]);
}

// The tick count wraps past 2^31 after 24.8 days and past 2^32 after 49.7; the wall clock
// under it may be stepped back. Times stay the true differences, a backward step counts as
// no time, and the next frame still runs its one step.
TEST_F(AppTest, FrameTimesHoldAcrossTickWrapsAndClockSteps) {
  struct Case {
    const char* name;
    unsigned start;
    int workMs;  // the clock's move from the end of the step to the start of drawing
    int drawMs;  // and during the drawing
    int workTime, drawTime, frameSkip;
    std::vector<unsigned> delays;
  };
  const int HOUR = 3600000;
  const Case cases[] = {
      {"past 2^31", 0x7FFFFFF6u, 20, 5, 20, 25, 0, {13}},
      {"past 2^32", 0xFFFFFFF6u, 20, 50, 20, 70, 2, {13}},
      {"back before drawing", 1000, -HOUR, 0, 0, 0, 0, {33}},
      {"back while drawing", 5000000, 10, -HOUR, 10, 0, 0, {23}},
  };
  for (const Case& c : cases) {
    fake.now = c.start;
    fake.delays.clear();
    fake.drawMs = static_cast<unsigned>(c.drawMs);
    AppFrameLogic(&loop);
    fake.now += static_cast<unsigned>(c.workMs);
    AppFrameDraw(&loop);
    EXPECT_EQ(c.workTime, loop.workTime) << c.name;
    EXPECT_EQ(c.drawTime, loop.drawTime) << c.name;
    EXPECT_EQ(c.frameSkip, loop.frameSkip) << c.name;
    EXPECT_EQ(c.delays, fake.delays) << c.name;
    int steps = loop.stepCount;
    fake.drawMs = 0;
    AppFrameLogic(&loop);
    EXPECT_EQ(steps + 1, loop.stepCount) << c.name;
    std::vector<std::string> lines = QueuedLines();
    ASSERT_EQ(6u, lines.size()) << c.name;
    EXPECT_EQ("Frame Skip : " + std::to_string(c.frameSkip), lines[4]) << c.name;
    AppFrameDraw(&loop);
  }
}

TEST_F(AppTest, QuitFrameIsStillDrawnAndPaced) {
  AppFrameLogic(&loop);
  EXPECT_EQ(0, AppFrameDraw(&loop));
  PushQuit();
  AppFrameLogic(&loop);
  EXPECT_EQ(6, TextLineCount());
  fake.delays.clear();
  EXPECT_EQ(1, AppFrameDraw(&loop));
  EXPECT_EQ(2, framesPresented);
  EXPECT_EQ(std::vector<unsigned>{33}, fake.delays);
}

// A demo that cannot be created must not end the run: the frame goes on, and the next
// frame's step tries the creation again.
TEST_F(AppTest, FailedDemoCreationIsTriedAgainInTheNextFrame) {
  AppFrameLogic(&loop);
  EXPECT_EQ(0, AppFrameDraw(&loop));
  FailNextAllocation();
  AppFrameLogic(&loop);
  EXPECT_EQ(SEQ_STATE_NEW_DEMO1, loop.sequencer->state);
  EXPECT_EQ(6, TextLineCount()) << "the frame's status lines are all queued";
  EXPECT_EQ(0, AppFrameDraw(&loop));
  EXPECT_EQ(2, framesPresented);
  AppFrameLogic(&loop);
  EXPECT_EQ(SEQ_STATE_RUN_DEMO1, loop.sequencer->state);
  EXPECT_NE(nullptr, loop.sequencer->demoOne);
  PushQuit();
  AppFrameLogic(&loop);
  EXPECT_EQ(1, AppFrameDraw(&loop));
  EXPECT_EQ(4, loop.stepCount);
}

TEST_F(AppTest, ShutdownEndsSequencerScreenSoundInputInThatOrder) {
  AppFrameLogic(&loop);
  AppFrameDraw(&loop);
  shutdownCalls.clear();
  AppWatchShutdown(NoteShutdown);
  AppShutdown(&loop);
  AppWatchShutdown(nullptr);
  EXPECT_EQ((std::vector<std::string>{"sequencer", "screen", "sound", "input"}), shutdownCalls);
}

TEST_F(AppTest, StartAndSelectTogetherEndTheLoop) {
  PushJoyButton(true, 0, 9);
  AppFrameLogic(&loop);
  EXPECT_EQ(0, AppFrameDraw(&loop));
  PushJoyButton(true, 0, 8);
  AppFrameLogic(&loop);
  EXPECT_EQ(1, AppFrameDraw(&loop));
}

}  // namespace
