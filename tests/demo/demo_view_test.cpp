// The scenes on a real Screen: the frames that ScreenPresent hands over show the start
// view, then after a touch the play background with the object in the middle.
#include <SDL/SDL_image.h>

#include <cstdio>
#include <vector>

#include "demo/demo_one.h"
#include "demo/demo_two.h"
#include "tests/demo/demo_drive.h"
#include "text/text.h"

namespace {

struct Frame {
  std::vector<uint16_t> pixels;
  uint16_t At(int x, int y) const { return pixels[static_cast<size_t>(y * 320 + x)]; }
};

void CaptureFrame(Screen* screen, void* context) {
  Frame* frame = static_cast<Frame*>(context);
  frame->pixels.assign(320 * 240, 0);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) frame->pixels[static_cast<size_t>(y * 320 + x)] = PixelAt(screen->display, x, y);
  }
}

uint32_t WhiteEverywhere(int, int) { return 0xFFFFFF; }

}  // namespace

class DemoViewTest : public DemoTest {
 protected:
  void SetUp() override {
    DemoTest::SetUp();
    ScreenSetPresentHook(CaptureFrame, &frame);
  }
  void TearDown() override {
    ScreenSetPresentHook(nullptr, nullptr);
    if (picture != nullptr) SDL_FreeSurface(picture);
    DemoTest::TearDown();
  }
  // The picture as the screen holds it, for the expected pixels.
  void LoadExpected(const char* file) {
    SDL_Surface* loaded = IMG_Load(file);
    ASSERT_NE(nullptr, loaded);
    picture = SDL_ConvertSurface(loaded, screen->display->format, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(nullptr, picture);
  }
  // Expects the frame to show the region at (srcX, srcY), skipping a box if given.
  void ExpectRegion(int srcX, int srcY, const SDL_Rect& skip = {0, 0, 0, 0}) {
    int wrong = 0;
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 320; ++x) {
        bool skipped = x >= skip.x && x < skip.x + skip.w && y >= skip.y && y < skip.y + skip.h;
        if (!skipped && frame.At(x, y) != PixelAt(picture, srcX + x, srcY + y)) wrong += 1;
      }
    }
    EXPECT_EQ(0, wrong) << "pixels off the region at " << srcX << ", " << srcY;
  }
  Frame frame;
  SDL_Surface* picture = nullptr;
};

TEST_F(DemoViewTest, DemoOneShowsItsStartViewThenThePlayBackground) {
  LoadExpected("demo1.png");
  CPenDemo1 scene(screen);
  Step(scene, UP, 0, 239);
  ScreenPresent(screen);
  ExpectRegion(0, 0);
  StartPlay(scene, 40, 200);
  ScreenPresent(screen);
  // the square itself goes through the turning path; around it the background shows
  ExpectRegion(0, 240, {118, 78, 84, 84});
  EXPECT_EQ(1, scene.objectSprite->visible);
  EXPECT_EQ(picture->w, scene.objectSprite->image->w);
}

TEST_F(DemoViewTest, DemoTwoShowsItsStartViewThenTheDiscInTheMiddle) {
  LoadExpected("demo2.png");
  CPenDemo2 scene(screen);
  Step(scene, UP, 0, 239);
  ScreenPresent(screen);
  ExpectRegion(0, 0);
  StartPlay(scene, 40, 200);
  ScreenPresent(screen);
  const SDL_Rect disc = {136, 96, 48, 48};
  ExpectRegion(0, 240, disc);
  const uint16_t key = Rgb565(128, 128, 128);
  int wrong = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      uint16_t own = PixelAt(picture, 320 + x, y);
      uint16_t shown = own != key ? own : PixelAt(picture, disc.x + x, 240 + disc.y + y);
      if (frame.At(disc.x + x, disc.y + y) != shown) wrong += 1;
    }
  }
  EXPECT_EQ(0, wrong) << "pixels off the disc over its background";
}

// Without its picture a scene leaves the frame black; the status text still shows.
template <class Scene>
static void RunWithoutPicture(Screen* screen, const Frame& frame) {
  Scene scene(screen);
  StartPlay(scene, 40, 200);
  Step(scene, DOWN, 160, 120);
  TextPrint("A");
  ScreenPresent(screen);
  int wrong = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      uint16_t expected = x < 8 && y < 8 ? 0xFFFF : 0;
      if (frame.At(x, y) != expected) wrong += 1;
    }
  }
  EXPECT_EQ(0, wrong);
}

TEST_F(DemoViewTest, MissingPicturesDrawNothingButTheStatusText) {
  ScreenDestroy(screen);
  WriteBmp("ascii.bmp", 128, 128, WhiteEverywhere);
  screen = ScreenCreate(320, 240, 16);
  ASSERT_NE(nullptr, screen);
  ASSERT_EQ(1, TextEnabled());
  std::remove("demo1.png");
  std::remove("demo2.png");
  RunWithoutPicture<CPenDemo1>(screen, frame);
  RunWithoutPicture<CPenDemo2>(screen, frame);
}
