// Opening and closing the test mode: CLICK from every state of the demos, the demo held
// still meanwhile and going on afterwards exactly as in a run without the visit.
#include <SDL/SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "app/options.h"
#include "demo/demo_one.h"
#include "demo/demo_two.h"
#include "demo/sequencer.h"
#include "screen/screen.h"
#include "sound/sound.h"
#include "sound/sound_internal.h"
#include "tests/support/touch_script.h"
#include "tests/testmode/mode_drive.h"

namespace {

struct ScriptStep {
  int pen, x, y;
  std::vector<std::string> events;
};

// Through both demos: start views, the square taken, turned and pulled, the switch, the
// disc dragged and flung, its glide, and the switch back.
const std::vector<ScriptStep> SCRIPT = {
    {0, 0, 239, {}},   {0, 0, 239, {}},   {0, 0, 239, {}},        {0, 0, 239, {}},        {1, 100, 100, {}},
    {0, 0, 239, {}},   {0, 0, 239, {}},   {0, 0, 239, {}},        {1, 170, 130, {}},      {1, 190, 140, {}},
    {1, 230, 160, {}}, {0, 230, 160, {}}, {0, 0, 239, {"j0+11"}}, {0, 0, 239, {"j0-11"}}, {0, 0, 239, {}},
    {0, 0, 239, {}},   {1, 50, 50, {}},   {0, 0, 239, {}},        {0, 0, 239, {}},        {0, 0, 239, {}},
    {1, 160, 120, {}}, {1, 175, 122, {}}, {1, 195, 126, {}},      {0, 215, 130, {}},      {0, 215, 130, {}},
    {0, 215, 130, {}}, {0, 215, 130, {}}, {0, 0, 239, {"j0+10"}}, {0, 0, 239, {"j0-10"}}, {0, 0, 239, {}},
    {0, 0, 239, {}},
};

// A visit that turns every page and draws with the pen; the first sample is the rest
// sample, so a visit before the first step calibrates as the script would. CLICK is let go
// with the script's next step.
const std::vector<ScriptStep> VISIT = {
    {0, 0, 239, {"j0+18"}},          {1, 100, 100, {"j0-18"}}, {1, 140, 150, {}},      {0, 140, 150, {"j0+11"}},
    {1, 32, 32, {"j0-11"}},          {0, 32, 32, {}},          {0, 0, 239, {"j0+11"}}, {0, 0, 239, {"j0-11", "j0+12"}},
    {0, 0, 239, {"j0-12", "j0+10"}}, {1, 300, 10, {"j0-10"}},  {0, 0, 239, {"j0+18"}},
};

// The picture by its slot: pointers differ from run to run.
std::string Describe(Screen* screen, const Sprite* s) {
  std::ostringstream text;
  text << s->imageSlot << ' ' << s->visible << ' ' << s->x << ' ' << s->y << ' ' << s->width << ' ' << s->height << ' '
       << s->srcX << ' ' << s->srcY << ' ' << s->scaleX << ' ' << s->scaleY << ' ' << s->angle << ' ' << int(s->alpha)
       << ' ' << (s->image == ScreenGetImage(screen, 0));
  return text.str();
}

// Everything of the sequencer and its demo that a later step could depend on.
std::string DemoFields(const AppLoop& loop) {
  std::ostringstream text;
  const DemoSequencer* sequencer = loop.sequencer;
  text.precision(9);
  text << sequencer->state << ' ' << sequencer->volume << " |";
  if (const CPenDemo1* one = sequencer->demoOne) {
    text << one->running << ' ' << one->state << ' ' << one->centerX << ' ' << one->centerY << ' ' << one->rotation
         << ' ' << one->grabAngle << ' ' << one->grabDistance << ' ' << one->grabbing;
  }
  text << " |";
  if (const CPenDemo2* two = sequencer->demoTwo) {
    text << two->running << ' ' << two->state << ' ' << two->centerX << ' ' << two->centerY << ' ' << two->lastPenX
         << ' ' << two->lastPenY << ' ' << two->holding << ' ' << two->speed << ' ' << two->direction << ' '
         << two->posX << ' ' << two->posY;
  }
  for (int index = 0; index < 2; ++index) text << " | " << Describe(loop.screen, ScreenGetSprite(loop.screen, index));
  return text.str();
}

// The step counter's line is the one line a visit changes for good.
const int COUNTER_TOP = 4 * 8;
const int COUNTER_BOTTOM = 5 * 8;

std::vector<uint16_t> WithoutCounter(std::vector<uint16_t> pixels) {
  for (int y = COUNTER_TOP; y < COUNTER_BOTTOM; ++y) {
    for (int x = 0; x < 320; ++x) pixels[y * 320 + x] = 0;
  }
  return pixels;
}

class ModeSwitchTest : public ModeTest {
 protected:
  struct Run {
    std::vector<std::vector<uint16_t>> frames;  // after the visit, one per script step
    std::vector<std::string> fields;
  };
  void Play(const ScriptStep& step) { Frame(step.pen, step.x, step.y, step.events); }
  // Runs the script with the visit before step `visitAt` (none for -1).
  Run RunScript(int visitAt) {
    Run run;
    TouchScriptReset();
    Start();
    for (int i = 0; i < static_cast<int>(SCRIPT.size()); ++i) {
      ScriptStep step = SCRIPT[i];
      if (i == visitAt) {
        Visit();
        step.events.insert(step.events.begin(), "j0-18");
      }
      Play(step);
      run.frames.push_back(WithoutCounter(frame));
      run.fields.push_back(DemoFields(loop));
    }
    Finish();
    return run;
  }
  void Visit() {
    std::string before = DemoFields(loop);
    for (size_t k = 0; k < VISIT.size(); ++k) {
      Play(VISIT[k]);
      EXPECT_EQ(k + 1 < VISIT.size(), TestModeIsOpen(Mode()) != 0) << "visit step " << k;
      EXPECT_EQ(before, DemoFields(loop)) << "visit step " << k;
    }
  }
};

TEST_F(ModeSwitchTest, AVisitFromEveryDemoStateLeavesTheDemoAsItWas) {
  Run plain = RunScript(-1);
  // sequencer states 0, 1, 2 (demo one waiting, in play, holding the square), 3 and 4
  // (demo two waiting, dragging, gliding), and back in demo one
  for (int visitAt : {0, 1, 2, 5, 8, 10, 13, 14, 17, 21, 24, 26, 29}) {
    SCOPED_TRACE(testing::Message() << "visit before step " << visitAt);
    Run visited = RunScript(visitAt);
    for (size_t i = 0; i < SCRIPT.size(); ++i) {
      EXPECT_EQ(plain.fields[i], visited.fields[i]) << "step " << i;
      EXPECT_TRUE(plain.frames[i] == visited.frames[i]) << "frame of step " << i;
    }
  }
}

TEST_F(ModeSwitchTest, TheCanvasCoversTheDemoAndTheStatusColumnStaysOverIt) {
  Start();
  for (int i = 0; i < 8; ++i) Play(SCRIPT[i]);
  std::vector<uint16_t> demoFrame = frame;
  Frame(PEN_UP, 0, 239, {"j0+18"});
  ASSERT_TRUE(TestModeIsOpen(Mode()));
  EXPECT_EQ(TEST_PAGE_TRACE, TestModePage(Mode()));
  // below the status column and away from the page's text: the canvas's background
  EXPECT_EQ(Mode()->colours.background, At(300, 120));
  EXPECT_NE(demoFrame[120 * 320 + 300], At(300, 120));
  // the status column is drawn over the canvas: its first glyph row holds white
  int white = 0;
  for (int x = 0; x < 8 * 9; ++x) white += At(x, 3) == 0xFFFF;
  EXPECT_GT(white, 0);
  Frame(PEN_UP, 0, 239, {"j0-18"});
  Frame(PEN_UP, 0, 239, {"j0+18"});
  EXPECT_FALSE(TestModeIsOpen(Mode()));
  EXPECT_EQ(0, ScreenGetSprite(loop.screen, TEST_MODE_SPRITE)->visible);
}

TEST_F(ModeSwitchTest, LAndRTurnThePagesBothWays) {
  Start();
  Frame(PEN_UP, 0, 239, {"j0+18"});
  const struct {
    int button;
    int page;
  } turns[] = {{11, TEST_PAGE_ACCURACY}, {11, TEST_PAGE_PAD},   {11, TEST_PAGE_SOUND}, {11, TEST_PAGE_PANEL},
               {11, TEST_PAGE_TRACE},    {10, TEST_PAGE_PANEL}, {10, TEST_PAGE_SOUND}};
  for (const auto& turn : turns) {
    Press(turn.button);
    EXPECT_EQ(turn.page, TestModePage(Mode())) << "button " << turn.button;
  }
  // the demo was never stepped: the sequencer is still where the first step left it
  EXPECT_EQ(SEQ_STATE_INIT, loop.sequencer->state);
}

TEST_F(ModeSwitchTest, VolumeButtonsStillActInsideTheMode) {
  Start();
  Frame(PEN_UP, 0, 239, {"j0+18"});
  Press(16);
  EXPECT_EQ(112, loop.sequencer->volume);
  EXPECT_EQ(112, Mix_Volume(0, -1));
}

TEST_F(ModeSwitchTest, EveryPageDrawsItsFramesWithoutTakingMemory) {
  Start();
  Press(CLICK);
  for (int page = 0; page < TEST_PAGES; ++page) {
    SCOPED_TRACE(testing::Message() << "page " << page);
    // the pen wanders over the page; the samples are queued before the count is taken
    const int frames = 40;
    for (int i = 0; i < frames; ++i) TouchScriptAppend(TouchSampleForPoint(i % 7 < 4, 40 + 6 * i, 60 + 3 * i));
    AppFrameLogic(&loop);
    AppFrameDraw(&loop);
    size_t before = HeapInUse();
    for (int i = 1; i < frames; ++i) {
      AppFrameLogic(&loop);
      AppFrameDraw(&loop);
    }
    EXPECT_EQ(before, HeapInUse());
    Mix_HaltChannel(-1);
    Press(11);
  }
}

TEST(OptionsTest, KnownOptionsSetTheirFieldAndAnUnknownOneStops) {
  const struct {
    std::vector<const char*> args;
    int result;
    int testMode;
  } cases[] = {
      {{"tapwise"}, APP_OPTIONS_RUN, 0},
      {{"tapwise", "--test"}, APP_OPTIONS_RUN, 1},
      {{"tapwise", "--test", "--test"}, APP_OPTIONS_RUN, 1},
      {{"tapwise", "--tests"}, APP_USAGE_STATUS, 0},
      {{"tapwise", "-t"}, APP_USAGE_STATUS, 0},
      {{"tapwise", ""}, APP_USAGE_STATUS, 0},
      {{"tapwise", "--test", "--probe"}, APP_USAGE_STATUS, 1},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv;
    for (const char* arg : c.args) argv.push_back(const_cast<char*>(arg));
    AppOptions options = {};
    FILE* quiet = fopen("/dev/null", "w");
    EXPECT_EQ(c.result, AppParseOptions(static_cast<int>(argv.size()), argv.data(), &options, quiet, quiet))
        << c.args.back();
    fclose(quiet);
    EXPECT_EQ(c.testMode, options.testMode) << c.args.back();
  }
}

TEST(OptionsTest, UsageNamesEveryOption) {
  char buffer[2048] = {};
  FILE* stream = fmemopen(buffer, sizeof buffer - 1, "w");
  AppPrintUsage(stream);
  fclose(stream);
  EXPECT_EQ(0, strncmp(buffer, "usage: tapwise [OPTION]...\n", 27)) << buffer;
  for (const char* option : {"  --test ", "  --touch PATH ", "  --record FILE ", "  --probe "}) {
    EXPECT_NE(nullptr, strstr(buffer, option)) << buffer;
  }
}

}  // namespace
