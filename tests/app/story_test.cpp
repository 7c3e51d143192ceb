// The whole program, frame by frame, driven by a scripted pen and pad: the same functions
// in the same order as main, with a clock that does not sleep. The story is also kept as
// a recorded session whose frames must replay to the same pixels.
#include <SDL/SDL_image.h>
#include <SDL/SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "demo/demo_one.h"
#include "demo/demo_two.h"
#include "demo/sequencer.h"
#include "tests/support/touch_script.h"
#include "screen/screen.h"
#include "tests/support/program_test.h"
#include "tests/support/test_support.h"
#include "text/text.h"
#include "text/text_internal.h"

namespace {

const char* const SESSION_FILE = TAPWISE_SOURCE_DIR "/tests/data/story.session";
const int TEXT_ROWS = 8 * 8;  // the status column never reaches below its eighth line

struct Frame {
  std::vector<uint16_t> pixels;
  std::vector<std::string> lines;
  uint32_t digest = 0;
  uint16_t At(int x, int y) const { return pixels[y * 320 + x]; }
};

void CaptureFrame(Screen* screen, void* context) {
  Frame* frame = static_cast<Frame*>(context);
  SDL_Surface* display = screen->display;
  frame->pixels.resize(320 * 240);
  for (int y = 0; y < 240; ++y) {
    memcpy(&frame->pixels[y * 320], static_cast<Uint8*>(display->pixels) + y * display->pitch,
           320 * 2);
  }
  frame->digest = SessionFrameDigest(display);
}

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

class StoryTest : public ProgramTest {
 protected:
  // Runs the steps through the program; gives a frame per step. Inspect, when given, is
  // called after every frame with the step's index, while the program still runs.
  template <typename Inspect>
  std::vector<Frame> Play(const std::vector<SessionStep>& steps, Inspect inspect) {
    for (const SessionStep& step : steps) TouchScriptAppend(step.touch);
    AppLoop loop = {};
    EXPECT_EQ(0, AppStart(&loop));
    std::vector<Frame> frames(steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
      PushSessionEvents(steps[i]);
      AppFrameLogic(&loop);
      for (int line = 0; line < TextLineCount(); ++line) frames[i].lines.push_back(TextLine(line));
      ScreenSetPresentHook(CaptureFrame, &frames[i]);
      int quit = AppFrameDraw(&loop);
      inspect(i, loop);
      EXPECT_EQ(i + 1 == steps.size(), quit != 0) << "quit at step " << i;
      if (quit) break;
    }
    AppShutdown(&loop);
    return frames;
  }
};

// The story a person would play: calibrate, start demo one, take, pull and turn the square,
// switch to demo two, fling the disc into the right edge, change the volume, quit.
struct Story {
  std::vector<SessionStep> steps;
  void Step(int pen, int x, int y, const std::string& events = "") {
    steps.push_back(PenStep(pen, x, y, events));
  }
  Story() {
    Step(0, 0, 239);  // 0: the first pen-up sample sets zero offsets
    Step(0, 0, 239);  // 1: demo one is created
    Step(0, 0, 239);  // 2: its start view
    Step(0, 0, 239);
    Step(0, 0, 239);  // 4: waits for the pen
    Step(1, 100, 100);  // 5: the pen touches
    Step(0, 100, 100);
    Step(0, 100, 100);  // 7: play, the square in the middle
    Step(0, 100, 100);
    Step(1, 190, 120);  // 9: taken 30 px right of the centre
    Step(1, 205, 120);  // 10: pulled 15 px
    Step(1, 220, 120);  // 11: and 15 more
    Step(1, 190, 150);  // 12: a quarter turn, no pull
    Step(0, 190, 150);  // 13: let go
    Step(0, 190, 150, "j0+11");  // 14: R deletes demo one
    Step(0, 190, 150, "j0-11");  // 15: demo two is created
    Step(0, 190, 150);  // 16: its start view
    Step(0, 190, 150);
    Step(1, 50, 50);  // 18: the pen touches
    Step(0, 50, 50);
    Step(0, 50, 50);  // 20: play, the disc in the middle
    Step(1, 160, 120);  // 21: picked up
    Step(1, 180, 120);  // 22: dragged 20 px right
    Step(1, 200, 120);  // 23: and 20 more
    for (int i = 0; i < 12; ++i) Step(0, 200, 120);  // 24..35: flung, glides, bounces
    Step(0, 200, 120, "j0+16");  // 36: volume 112
    Step(0, 200, 120, "j0-16");
    Step(0, 200, 120, "j0+16");  // 38: volume 128
    Step(0, 200, 120, "j0-16");
    Step(0, 200, 120, "j0+17");  // 40: volume 112
    Step(0, 200, 120, "j0-17 j0+8");
    Step(0, 200, 120, "j0+9");  // 42: START with SELECT
  }
};

TEST_F(StoryTest, APersonsSessionFromStartToHandOver) {
  Story story;
  std::vector<int> squareX, discX;
  std::vector<float> discPos, discSpeed;
  float rotation = -1.0f, angle = -1.0f, direction = -1.0f;
  std::vector<Frame> frames = Play(story.steps, [&](size_t i, const AppLoop& loop) {
    const DemoSequencer* sequencer = loop.sequencer;
    if (sequencer->demoOne != nullptr) {
      squareX.push_back(sequencer->demoOne->centerX);
      if (i == 12) {
        rotation = sequencer->demoOne->rotation;
        angle = sequencer->demoOne->objectSprite->angle;
      }
    }
    if (sequencer->demoTwo != nullptr && sequencer->demoTwo->state == 5) {
      discX.push_back(sequencer->demoTwo->centerX);
      if (i == 23) direction = sequencer->demoTwo->direction;
      if (i >= 24) {
        discPos.push_back(sequencer->demoTwo->posX);
        discSpeed.push_back(sequencer->demoTwo->speed);
      }
    }
  });
  ASSERT_EQ(story.steps.size(), frames.size());

  // the first two frames show no demo, only the status column
  for (int i : {0, 1}) EXPECT_EQ(0, Differences(frames[i], std::vector<uint16_t>(320 * 240, 0)));
  EXPECT_EQ(std::vector<std::string>({"VOLUME : 96", "Pointer X: 0", "Pointer Y: 239",
                                      "Pointer Button: 0", "1", "Work Time : W00/D00/33",
                                      "Frame Skip : 0", "Key Input : 0"}),
            frames[0].lines);

  std::vector<uint16_t> startOne = ExpectedView("demo1.png", 0);
  for (int i : {2, 4, 6}) EXPECT_EQ(0, Differences(frames[i], startOne)) << "frame " << i;
  EXPECT_EQ("Pointer Button: 1", frames[5].lines[3]);

  // play: the background, and the square's centre in the middle of the screen
  std::vector<uint16_t> playOne = ExpectedView("demo1.png", 240);
  SDL_Rect squareBox = {160 - 57, 120 - 57, 114, 114};
  EXPECT_EQ(0, Differences(frames[7], playOne, squareBox));
  uint16_t squareCentre = PicturePixel("demo1.png", 360, 40);
  EXPECT_EQ(squareCentre, frames[7].At(160, 120));

  // taken at +30 and pulled twice by 15: the square follows to x 190
  EXPECT_EQ(175, squareX[10 - 1]);
  EXPECT_EQ(190, squareX[11 - 1]);
  EXPECT_EQ(squareCentre, frames[11].At(190, 120));
  EXPECT_EQ(Bits(1.5707964f), Bits(rotation));
  EXPECT_EQ(270.0f, angle);
  EXPECT_NE(frames[11].pixels, frames[12].pixels);  // the turn shows

  // R: two frames without a demo, then demo two's start view and its play view
  for (int i : {14, 15}) EXPECT_EQ(0, Differences(frames[i], std::vector<uint16_t>(320 * 240, 0)));
  EXPECT_EQ(0, Differences(frames[16], ExpectedView("demo2.png", 0)));
  EXPECT_EQ(PicturePixel("demo2.png", 344, 24), frames[20].At(160, 120));

  // flung right at 20 px a step (the motion is taken backwards, hence -20): glides, is put
  // on the edge line, comes back
  EXPECT_EQ(Bits(static_cast<float>(std::atan2(0.0, -20.0) + 3.1415926535)), Bits(direction));
  ASSERT_GE(discPos.size(), 12u);
  size_t edge = 0;
  while (edge < discPos.size() && discPos[edge] != 296.0f) ++edge;
  ASSERT_LT(edge + 1, discPos.size()) << "the disc never reached the right edge";
  EXPECT_LT(discPos[edge + 1], 296.0f);
  for (size_t i = 1; i < discSpeed.size(); ++i) {
    EXPECT_EQ(Bits(static_cast<float>(static_cast<double>(discSpeed[i - 1]) - 0.1)),
              Bits(discSpeed[i]));
  }

  // volume buttons
  EXPECT_EQ("VOLUME : 112", frames[36].lines[0]);
  EXPECT_EQ("VOLUME : 128", frames[38].lines[0]);
  EXPECT_EQ("VOLUME : 112", frames[40].lines[0]);
  EXPECT_EQ("Key Input : c00", frames[42].lines.back());
}

TEST_F(StoryTest, RecordedSessionReplaysToTheSameFrames) {
  std::vector<SessionStep> steps = LoadSession(SESSION_FILE);
  const char* record = getenv("TAPWISE_RECORD_SESSION");
  if (record != nullptr) steps = Story().steps;
  ASSERT_FALSE(steps.empty()) << SESSION_FILE;
  std::vector<Frame> frames = Play(steps, [](size_t, const AppLoop&) {});
  ASSERT_EQ(steps.size(), frames.size());
  if (record != nullptr) {
    for (size_t i = 0; i < steps.size(); ++i) {
      steps[i].hasDigest = true;
      steps[i].digest = frames[i].digest;
    }
    FILE* file = fopen(record, "w");
    ASSERT_NE(nullptr, file) << record;
    fputs("# A recorded session: a step a line with its touch sample (pen/rawX/rawY), its pad\n"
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
