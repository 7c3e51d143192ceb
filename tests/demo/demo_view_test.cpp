// The scenes on a real Screen: the frames that ScreenPresent hands over show the start
// view, then after a touch the play background with the object in the middle.
#include <SDL/SDL_image.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "demo/demo_one.h"
#include "demo/demo_two.h"
#include "tests/demo/demo_drive.h"
#include "tests/support/captured_frame.h"
#include "text/text.h"
#include "text/text_internal.h"

namespace {

uint32_t WhiteEverywhere(int, int) { return 0xFFFFFF; }

// Pixels of the frame that differ from expected(x, y); a negative expectation skips the pixel.
int PixelsOff(const CapturedFrame& frame, const std::function<int(int, int)>& expected) {
  int off = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      int want = expected(x, y);
      if (want >= 0 && frame.At(x, y) != want) off += 1;
    }
  }
  return off;
}

bool Inside(const SDL_Rect& box, int x, int y) {
  return x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
}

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
  int Source(int x, int y) const { return PixelAt(picture, x, y); }
  CapturedFrame frame;
  SDL_Surface* picture = nullptr;
};

TEST_F(DemoViewTest, DemoOneShowsItsStartViewThenThePlayBackground) {
  LoadExpected("demo1.png");
  CPenDemo1 scene(screen);
  Step(scene, UP, 0, 239);
  ScreenPresent(screen);
  EXPECT_EQ(0, PixelsOff(frame, [&](int x, int y) { return Source(x, y); }));
  StartPlay(scene, 40, 200);
  ScreenPresent(screen);
  // the square itself goes through the turning path; around it the background shows
  const SDL_Rect square = {118, 78, 84, 84};
  EXPECT_EQ(0, PixelsOff(frame, [&](int x, int y) { return Inside(square, x, y) ? -1 : Source(x, 240 + y); }));
  EXPECT_EQ(1, scene.objectSprite->visible);
  EXPECT_EQ(picture->w, scene.objectSprite->image->w);
}

TEST_F(DemoViewTest, DemoTwoShowsItsStartViewThenTheDiscInTheMiddle) {
  LoadExpected("demo2.png");
  CPenDemo2 scene(screen);
  Step(scene, UP, 0, 239);
  ScreenPresent(screen);
  EXPECT_EQ(0, PixelsOff(frame, [&](int x, int y) { return Source(x, y); }));
  StartPlay(scene, 40, 200);
  ScreenPresent(screen);
  const SDL_Rect disc = {136, 96, 48, 48};
  const int key = Rgb565(128, 128, 128);
  EXPECT_EQ(0, PixelsOff(frame, [&](int x, int y) {
              int own = Inside(disc, x, y) ? Source(320 + x - disc.x, y - disc.y) : key;
              return own != key ? own : Source(x, 240 + y);
            }));
}

// Without its picture a scene leaves the frame black; the status text still shows.
template <class Scene>
static void RunWithoutPicture(Screen* screen, const CapturedFrame& frame) {
  Scene scene(screen);
  StartPlay(scene, 40, 200);
  Step(scene, DOWN, 160, 120);
  TextPrint("A");
  ScreenPresent(screen);
  EXPECT_EQ(0, PixelsOff(frame, [](int x, int y) { return x < 8 && y < 8 ? 0xFFFF : 0; }));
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
