// The whole program, frame by frame, driven by a scripted pen and pad: the same functions
// in the same order as main, with a clock that does not sleep. The story is also kept as
// a recorded session whose frames must replay to the same pixels.
#include <SDL/SDL_image.h>
#include <SDL/SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "demo/demo_one.h"
#include "demo/demo_two.h"
#include "demo/sequencer.h"
#include "screen/screen.h"
#include "tests/support/captured_frame.h"
#include "tests/support/program_test.h"
#include "tests/support/story.h"
#include "tests/support/test_support.h"
#include "tests/support/touch_script.h"
#include "text/text.h"
#include "text/text_internal.h"

namespace {

const char* const SESSION_FILE = TAPWISE_SOURCE_DIR "/tests/data/story.session";
const int TEXT_ROWS = 8 * 8;  // the status column never reaches below its eighth line

struct Frame : CapturedFrame {
  std::vector<std::string> lines;
};

// What a picture region looks like on the black display with the grey see-through.
std::vector<uint16_t> ExpectedView(const char* file, int srcY) {
  SDL_Surface* display = SDL_GetVideoSurface();
  SDL_Surface* loaded = IMG_Load(file);
  EXPECT_NE(nullptr, loaded);
  SDL_Surface* picture = SDL_ConvertSurface(loaded, display->format, 0);
  SDL_SetColorKey(picture, SDL_SRCCOLORKEY, SDL_MapRGB(picture->format, 128, 128, 128));
  SDL_Surface* view = SDL_CreateRGBSurface(0, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
  SDL_Rect source = {0, static_cast<Sint16>(srcY), 320, 240};
  SDL_BlitSurface(picture, &source, view, nullptr);
  std::vector<uint16_t> pixels(320 * 240);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) pixels[y * 320 + x] = PixelAt(view, x, y);
  }
  SDL_FreeSurface(view);
  SDL_FreeSurface(picture);
  SDL_FreeSurface(loaded);
  return pixels;
}

uint16_t PicturePixel(const char* file, int x, int y) {
  SDL_Surface* loaded = IMG_Load(file);
  SDL_Surface* picture = SDL_ConvertSurface(loaded, SDL_GetVideoSurface()->format, 0);
  uint16_t value = PixelAt(picture, x, y);
  SDL_FreeSurface(picture);
  SDL_FreeSurface(loaded);
  return value;
}

// Counts pixels below the status column that differ from the view, outside a box.
int Differences(const Frame& frame, const std::vector<uint16_t>& view, SDL_Rect box = {0, 0, 0, 0}) {
  int count = 0;
  for (int y = TEXT_ROWS; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      bool inBox = x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
      if (!inBox && frame.At(x, y) != view[y * 320 + x]) count += 1;
    }
  }
  return count;
}

// What the scenes hold after a step's logic, while the program still runs.
struct SceneState {
  int squareX = -1;  // demo one's square, while demo one exists
  float rotation = -1.0f;
  float spriteAngle = -1.0f;
  int discInPlay = 0;  // demo two in play
  float direction = -1.0f;
  float posX = -1.0f;
  float speed = -1.0f;
};

class StoryTest : public ProgramTest {
 protected:
  // Runs the steps through the program; gives a frame per step and the scenes' state
  // after each.
  std::vector<Frame> Play(const std::vector<SessionStep>& steps, std::vector<SceneState>* states = nullptr) {
    for (const SessionStep& step : steps) TouchScriptAppend(step.touch.sample);
    AppLoop loop = {};
    EXPECT_EQ(0, AppStart(&loop));
    std::vector<Frame> frames(steps.size());
    if (states != nullptr) states->assign(steps.size(), SceneState());
    for (size_t i = 0; i < steps.size(); ++i) {
      PushSessionEvents(steps[i]);
      AppFrameLogic(&loop);
      for (int line = 0; line < TextLineCount(); ++line) frames[i].lines.push_back(TextLine(line));
      ScreenSetPresentHook(CaptureFrame, static_cast<CapturedFrame*>(&frames[i]));
      int quit = AppFrameDraw(&loop);
      if (states != nullptr) Keep(*loop.sequencer, &(*states)[i]);
      EXPECT_EQ(i + 1 == steps.size(), quit != 0) << "quit at step " << i;
      if (quit) break;
    }
    AppShutdown(&loop);
    return frames;
  }

  static void Keep(const DemoSequencer& sequencer, SceneState* state) {
    if (const CPenDemo1* one = sequencer.demoOne) {
      state->squareX = one->centerX;
      state->rotation = one->rotation;
      state->spriteAngle = one->objectSprite->angle;
    }
    const CPenDemo2* two = sequencer.demoTwo;
    if (two != nullptr && two->state == 5) {
      state->discInPlay = 1;
      state->direction = two->direction;
      state->posX = two->posX;
      state->speed = two->speed;
    }
  }
};

TEST_F(StoryTest, APersonsSessionFromStartToHandOver) {
  NamedSteps story = PersonsStory();
  std::vector<SceneState> states;
  std::vector<Frame> frames = Play(story.steps, &states);
  ASSERT_EQ(story.steps.size(), frames.size());
  auto frame = [&](const char* name) -> const Frame& { return frames[story.At(name)]; };
  auto state = [&](const char* name) -> const SceneState& { return states[story.At(name)]; };

  // the first two frames show no demo, only the status column
  for (const char* name : {"calibrated", "demo one created"}) {
    EXPECT_EQ(0, Differences(frame(name), std::vector<uint16_t>(320 * 240, 0))) << name;
  }
  EXPECT_EQ(std::vector<std::string>({"VOLUME : 96", "Pointer X: 0", "Pointer Y: 239", "Pointer Button: 0", "1",
                                      "Work Time : W00/D00/33", "Frame Skip : 0", "Key Input : 0"}),
            frame("calibrated").lines);

  std::vector<uint16_t> startOne = ExpectedView("demo1.png", 0);
  for (const char* name : {"demo one start view", "demo one waits", "demo one touch lifted"}) {
    EXPECT_EQ(0, Differences(frame(name), startOne)) << name;
  }
  EXPECT_EQ("Pointer Button: 1", frame("demo one touched").lines[3]);

  // play: the background, and the square's centre in the middle of the screen
  std::vector<uint16_t> playOne = ExpectedView("demo1.png", 240);
  SDL_Rect squareBox = {160 - 57, 120 - 57, 114, 114};
  EXPECT_EQ(0, Differences(frame("demo one play"), playOne, squareBox));
  uint16_t squareCentre = PicturePixel("demo1.png", 360, 40);
  EXPECT_EQ(squareCentre, frame("demo one play").At(160, 120));

  // taken at +30 and pulled twice by 15: the square follows to x 190
  EXPECT_EQ(175, state("square pulled").squareX);
  EXPECT_EQ(190, state("square pulled again").squareX);
  EXPECT_EQ(squareCentre, frame("square pulled again").At(190, 120));
  EXPECT_EQ(Bits(1.5707964f), Bits(state("square turned").rotation));
  EXPECT_EQ(270.0f, state("square turned").spriteAngle);
  EXPECT_NE(frame("square pulled again").pixels, frame("square turned").pixels);  // the turn shows

  // R: two frames without a demo, then demo two's start view and its play view
  for (const char* name : {"R down", "R up"}) {
    EXPECT_EQ(0, Differences(frame(name), std::vector<uint16_t>(320 * 240, 0))) << name;
  }
  EXPECT_EQ(0, Differences(frame("demo two start view"), ExpectedView("demo2.png", 0)));
  EXPECT_EQ(PicturePixel("demo2.png", 344, 24), frame("demo two play").At(160, 120));

  // flung right at 20 px a step (the motion is taken backwards, hence -20): glides, is put
  // on the edge line, comes back
  EXPECT_EQ(Bits(static_cast<float>(std::atan2(0.0, -20.0) + 3.1415926535)), Bits(state("disc flung").direction));
  std::vector<float> discPos, discSpeed;
  for (size_t i = story.At("disc glides"); i < states.size(); ++i) {
    if (!states[i].discInPlay) continue;
    discPos.push_back(states[i].posX);
    discSpeed.push_back(states[i].speed);
  }
  ASSERT_GE(discPos.size(), 12u);
  size_t edge = 0;
  while (edge < discPos.size() && discPos[edge] != 296.0f) ++edge;
  ASSERT_LT(edge + 1, discPos.size()) << "the disc never reached the right edge";
  EXPECT_LT(discPos[edge + 1], 296.0f);
  for (size_t i = 1; i < discSpeed.size(); ++i) {
    EXPECT_EQ(Bits(static_cast<float>(static_cast<double>(discSpeed[i - 1]) - 0.1)), Bits(discSpeed[i]));
  }

  // volume buttons
  EXPECT_EQ("VOLUME : 112", frame("volume up").lines[0]);
  EXPECT_EQ("VOLUME : 128", frame("volume up again").lines[0]);
  EXPECT_EQ("VOLUME : 112", frame("volume down").lines[0]);
  EXPECT_EQ("Key Input : c00", frame("START with SELECT").lines.back());
}

// The recorded story is the person's story: the same samples and events, step for step.
TEST_F(StoryTest, RecordedSessionHoldsThePersonsStory) {
  std::vector<SessionStep> recorded = LoadSession(SESSION_FILE);
  std::vector<SessionStep> story = PersonsStory().steps;
  ASSERT_EQ(story.size(), recorded.size());
  for (size_t i = 0; i < story.size(); ++i) {
    recorded[i].hasDigest = 0;
    char want[SESSION_LINE_MAX + 1];
    char got[SESSION_LINE_MAX + 1];
    ASSERT_LT(0, SessionFormatStep(story[i], want, sizeof want));
    ASSERT_LT(0, SessionFormatStep(recorded[i], got, sizeof got));
    EXPECT_STREQ(want, got) << "step " << i;
  }
}

TEST_F(StoryTest, RecordedSessionReplaysToTheSameFrames) {
  std::vector<SessionStep> steps = LoadSession(SESSION_FILE);
  const char* record = getenv("TAPWISE_RECORD_SESSION");
  if (record != nullptr) steps = PersonsStory().steps;
  ASSERT_FALSE(steps.empty()) << SESSION_FILE;
  std::vector<Frame> frames = Play(steps);
  ASSERT_EQ(steps.size(), frames.size());
  if (record != nullptr) {
    for (size_t i = 0; i < steps.size(); ++i) {
      steps[i].hasDigest = true;
      steps[i].digest = frames[i].digest;
    }
    FILE* file = fopen(record, "w");
    ASSERT_NE(nullptr, file) << record;
    fputs(
        "# A recorded session: a step a line with its touch sample (pen/rawX/rawY), its pad\n"
        "# events and the digest of the frame drawn.\n"
        "# Re-record after changing a picture or the font:\n"
        "#   TAPWISE_RECORD_SESSION=$PWD/tests/data/story.session build/tests/story_tests\n",
        file);
    EXPECT_EQ(0, SessionWriteHeader(file, SessionHeader{}));
    for (const SessionStep& step : steps) EXPECT_EQ(0, SessionWriteStep(file, step));
    fclose(file);
    return;
  }
  for (size_t i = 0; i < steps.size(); ++i) {
    ASSERT_TRUE(steps[i].hasDigest);
    EXPECT_EQ(steps[i].digest, frames[i].digest) << "frame " << i << " differs";
  }
}

}  // namespace
