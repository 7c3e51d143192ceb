#include "demo/sequencer.h"

#include <SDL/SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "demo/demo_one.h"
#include "input/input.h"
#include "screen/screen.h"
#include "sound/sound.h"
#include "tests/support/fail_new.h"
#include "tests/support/test_support.h"
#include "tests/support/touch_script.h"
#include "text/text.h"
#include "text/text_internal.h"

namespace {

// The music volume of every call the program makes (the mixer's music volume is set once per
// volume change, after the channels').
std::vector<int> musicVolumeCalls;

}  // namespace

extern "C" int __real_Mix_VolumeMusic(int volume);
extern "C" int __wrap_Mix_VolumeMusic(int volume) {
  if (volume >= 0) musicVolumeCalls.push_back(volume);
  return __real_Mix_VolumeMusic(volume);
}

namespace {

uint32_t Black(int, int) { return 0; }

class SequencerTest : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    WriteBmp("ascii.bmp", 128, 128, Black);
    TouchScriptReset();
    InputInit();
    screen = ScreenCreate(320, 240, 16);
    ASSERT_NE(nullptr, screen);
    sequencer = DemoSequencerCreate(screen);
    ASSERT_NE(nullptr, sequencer);
  }
  void TearDown() override {
    DemoSequencerDestroy(sequencer);
    ScreenDestroy(screen);
    InputQuit();
    SdlTest::TearDown();
  }
  // One logic step as the main loop makes it; gives the lines the sequencer queued.
  std::vector<std::string> Step() {
    TextDraw(screen->display);
    InputUpdate();
    EXPECT_EQ(0, DemoSequencerUpdate(sequencer));
    std::vector<std::string> lines;
    for (int i = 0; i < TextLineCount(); ++i) lines.push_back(TextLine(i));
    return lines;
  }
  // Presses and releases a pad button over two steps; gives the lines of the press.
  std::vector<std::string> Press(int button) {
    PushJoyButton(true, 0, button);
    std::vector<std::string> lines = Step();
    PushJoyButton(false, 0, button);
    Step();
    return lines;
  }
  Screen* screen = nullptr;
  DemoSequencer* sequencer = nullptr;
};

const int BUTTON_L = 10, BUTTON_R = 11, BUTTON_VOLUP = 16, BUTTON_VOLDOWN = 17;

TEST_F(SequencerTest, StatesRunThroughBothDemosOnSwitches) {
  EXPECT_EQ(SEQ_STATE_INIT, sequencer->state);
  Step();
  EXPECT_EQ(SEQ_STATE_NEW_DEMO1, sequencer->state);
  EXPECT_EQ(nullptr, sequencer->demoOne);
  Step();
  EXPECT_EQ(SEQ_STATE_RUN_DEMO1, sequencer->state);
  EXPECT_NE(nullptr, sequencer->demoOne);
  Step();
  EXPECT_EQ(SEQ_STATE_RUN_DEMO1, sequencer->state);
  PushJoyButton(true, 0, BUTTON_R);
  Step();
  EXPECT_EQ(SEQ_STATE_NEW_DEMO2, sequencer->state);
  EXPECT_EQ(nullptr, sequencer->demoOne);
  PushJoyButton(false, 0, BUTTON_R);
  Step();
  EXPECT_EQ(SEQ_STATE_RUN_DEMO2, sequencer->state);
  EXPECT_NE(nullptr, sequencer->demoTwo);
  PushJoyButton(true, 0, BUTTON_L);
  Step();
  EXPECT_EQ(SEQ_STATE_NEW_DEMO1, sequencer->state);
  EXPECT_EQ(nullptr, sequencer->demoTwo);
}

TEST_F(SequencerTest, BothSwitchButtonsTogetherSwitchOnce) {
  Step();
  Step();
  PushJoyButton(true, 0, BUTTON_L);
  PushJoyButton(true, 0, BUTTON_R);
  Step();
  EXPECT_EQ(SEQ_STATE_NEW_DEMO2, sequencer->state);
  Step();
  EXPECT_EQ(SEQ_STATE_RUN_DEMO2, sequencer->state);
}

TEST_F(SequencerTest, SwitchBeforeADemoRunsIsNotRemembered) {
  PushJoyButton(true, 0, BUTTON_R);
  Step();  // from state 0
  PushJoyButton(true, 0, BUTTON_L);
  Step();  // from state 1
  EXPECT_EQ(SEQ_STATE_RUN_DEMO1, sequencer->state);
  Step();
  EXPECT_EQ(SEQ_STATE_RUN_DEMO1, sequencer->state);
  PushJoyButton(false, 0, BUTTON_R);
  PushJoyButton(false, 0, BUTTON_L);
  Step();
  PushJoyButton(true, 0, BUTTON_R);
  Step();
  ASSERT_EQ(SEQ_STATE_NEW_DEMO2, sequencer->state);
  PushJoyButton(true, 0, BUTTON_L);
  Step();  // from state 3
  EXPECT_EQ(SEQ_STATE_RUN_DEMO2, sequencer->state);
  Step();
  EXPECT_EQ(SEQ_STATE_RUN_DEMO2, sequencer->state);
}

TEST_F(SequencerTest, HeldSwitchButtonDoesNotRepeat) {
  Step();
  Step();
  PushJoyButton(true, 0, BUTTON_R);
  Step();
  Step();
  Step();
  EXPECT_EQ(SEQ_STATE_RUN_DEMO2, sequencer->state);
}

TEST_F(SequencerTest, VolumeStepsOfSixteenBetweenZeroAndFull) {
  struct Case {
    std::vector<int> buttons;  // pressed one per step
    int volume;
  };
  const Case cases[] = {
      {{BUTTON_VOLUP}, 112}, {{BUTTON_VOLUP}, 128}, {{BUTTON_VOLUP}, 128}, {std::vector<int>(7, BUTTON_VOLDOWN), 16},
      {{BUTTON_VOLDOWN}, 0}, {{BUTTON_VOLDOWN}, 0}, {{BUTTON_VOLUP}, 16},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    for (int button : c.buttons) lines = Press(button);
    EXPECT_EQ(c.volume, sequencer->volume);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("VOLUME : " + std::to_string(c.volume), lines[0]);
  }
}

// Every change reaches the mixer on its own; a button that changes nothing makes no call.
TEST_F(SequencerTest, VolumeUpAndDownInOneStepApplyUpFirst) {
  struct Case {
    int start;
    bool up, down;
    int after;
    std::vector<int> mixerCalls;
  };
  const Case cases[] = {
      {96, true, true, 96, {112, 96}},    {128, true, true, 112, {112}}, {0, true, true, 0, {16, 0}},
      {120, true, true, 112, {128, 112}}, {128, true, false, 128, {}},   {0, false, true, 0, {}},
  };
  WriteFile("sounddat.lst", "");
  SoundInit();
  for (const Case& c : cases) {
    sequencer->volume = c.start;
    if (c.up) PushJoyButton(true, 0, BUTTON_VOLUP);
    if (c.down) PushJoyButton(true, 0, BUTTON_VOLDOWN);
    musicVolumeCalls.clear();
    std::vector<std::string> lines = Step();
    EXPECT_EQ(c.mixerCalls, musicVolumeCalls) << "from " << c.start;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("VOLUME : " + std::to_string(c.after), lines[0]) << "from " << c.start;
    EXPECT_EQ(0, std::count_if(lines.begin() + 1, lines.end(),
                               [](const std::string& line) { return line.rfind("VOLUME", 0) == 0; }))
        << "from " << c.start;
    PushJoyButton(false, 0, BUTTON_VOLUP);
    PushJoyButton(false, 0, BUTTON_VOLDOWN);
    Step();
    EXPECT_EQ(c.after, sequencer->volume) << "from " << c.start;
  }
  SoundQuit();
}

TEST_F(SequencerTest, HeldVolumeButtonRaisesOnce) {
  PushJoyButton(true, 0, BUTTON_VOLUP);
  Step();
  Step();
  Step();
  EXPECT_EQ(112, sequencer->volume);
}

TEST_F(SequencerTest, PointerLinesFollowThePen) {
  TouchScriptAppend({0, 200, 200, {}});  // pen up, calibrates to zero offsets
  TouchScriptAppend(TouchSampleForPoint(1, 37, 201));
  std::vector<std::string> first = Step();
  EXPECT_EQ((std::vector<std::string>{"VOLUME : 96", "Pointer X: 0", "Pointer Y: 240", "Pointer Button: 0"}), first);
  std::vector<std::string> second = Step();
  EXPECT_EQ((std::vector<std::string>{"VOLUME : 96", "Pointer X: 37", "Pointer Y: 201", "Pointer Button: 1"}), second);
}

TEST_F(SequencerTest, MissingTouchDeviceGivesOneLine) {
  InputQuit();
  TouchScriptSetMissing(1);
  InputInit();
  EXPECT_EQ((std::vector<std::string>{"VOLUME : 96", "Pointing Device Disable. 0"}), Step());
}

TEST_F(SequencerTest, FailedDemoCreationLeavesTheStateAsItWas) {
  Step();
  FailNextAllocation();
  InputUpdate();
  EXPECT_THROW(DemoSequencerUpdate(sequencer), std::bad_alloc);
  EXPECT_EQ(SEQ_STATE_NEW_DEMO1, sequencer->state);
  EXPECT_EQ(nullptr, sequencer->demoOne);
  Step();
  EXPECT_EQ(SEQ_STATE_RUN_DEMO1, sequencer->state);
}

TEST_F(SequencerTest, VolumeReachesTheMixer) {
  WriteFile("sounddat.lst", "");
  SoundInit();
  Press(BUTTON_VOLUP);
  EXPECT_EQ(112, Mix_Volume(0, -1));
  EXPECT_EQ(112, Mix_VolumeMusic(-1));
  Press(BUTTON_VOLDOWN);
  Press(BUTTON_VOLDOWN);
  EXPECT_EQ(80, Mix_Volume(7, -1));
  EXPECT_EQ(80, Mix_VolumeMusic(-1));
  SoundQuit();
}

TEST_F(SequencerTest, DestroyDeletesTheRunningDemoAndHidesItsSprites) {
  CopyDataFile("demo1.png");
  TouchScriptAppend({0, 200, 200, {}});
  Step();
  Step();
  Step();
  ASSERT_NE(nullptr, sequencer->demoOne);
  EXPECT_EQ(1, ScreenGetSprite(screen, 0)->visible);
  DemoSequencerDestroy(sequencer);
  sequencer = nullptr;
  EXPECT_EQ(0, ScreenGetSprite(screen, 0)->visible);
  EXPECT_EQ(0, ScreenGetSprite(screen, 1)->visible);
}

TEST(SequencerNullTest, NullSequencerIsHarmless) {
  EXPECT_EQ(0, DemoSequencerUpdate(nullptr));
  DemoSequencerDestroy(nullptr);
}

}  // namespace
