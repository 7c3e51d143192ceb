// Frame capture through the whole program: the PNG files decode (with SDL_image) to exactly
// the frames presented, only every Nth step is kept, and a folder that goes away ends the
// capture with the program running on.
#include <SDL/SDL_image.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "screen/capture.h"
#include "screen/screen.h"
#include "tests/support/program_test.h"
#include "tests/support/test_support.h"
#include "tests/support/touch_script.h"

namespace {

std::vector<std::vector<uint16_t>> frames;

void CaptureAndGrab(Screen* screen, void*) {
  CapturePresented(screen, 0);
  frames.push_back(SurfacePixels(screen->display));
}

std::string StepFile(int step) {
  char name[64];
  snprintf(name, sizeof name, "shots/step-%06d.png", step);
  return name;
}

class CaptureTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (!CaptureAvailable()) GTEST_SKIP() << "built without libpng";
    frames.clear();
  }

  // Runs `count` frames of the first demo with the pen moving; between frames, `between`.
  template <typename Between>
  void RunFrames(int count, Between between) {
    TouchScriptAppend(TouchSampleForPoint(0, 0, 239));
    for (int i = 0; i < count; ++i) TouchScriptAppend(TouchSampleForPoint(i % 3 == 0, 20 * i, 10 * i));
    AppLoop loop = {};
    ASSERT_EQ(0, AppStart(&loop));
    ScreenSetPresentHook(CaptureAndGrab, nullptr);
    for (int i = 0; i < count; ++i) {
      AppFrameLogic(&loop);
      AppFrameDraw(&loop);
      between(i + 1);
    }
    AppShutdown(&loop);
    CaptureStop();
  }
};

// The decoded picture in the display's pixel format, pixel by pixel.
std::vector<uint16_t> DecodedFrame(const std::string& path) {
  SDL_Surface* png = IMG_Load(path.c_str());
  EXPECT_NE(nullptr, png) << path;
  if (png == nullptr) return {};
  EXPECT_EQ(320, png->w);
  EXPECT_EQ(240, png->h);
  SDL_Surface* display = SDL_GetVideoSurface();
  std::vector<uint16_t> pixels(320 * 240);
  SDL_LockSurface(png);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      const Uint8* p = static_cast<const Uint8*>(png->pixels) + y * png->pitch + x * png->format->BytesPerPixel;
      Uint32 value = 0;
      memcpy(&value, p, png->format->BytesPerPixel);
      Uint8 r, g, b;
      SDL_GetRGB(value, png->format, &r, &g, &b);
      pixels[y * 320 + x] = static_cast<uint16_t>(SDL_MapRGB(display->format, r, g, b));
    }
  }
  SDL_UnlockSurface(png);
  SDL_FreeSurface(png);
  return pixels;
}

TEST_F(CaptureTest, EveryThirdFrameDecodesToThePresentedPixels) {
  ASSERT_EQ(0, CaptureStart("shots", 3));
  RunFrames(10, [](int) {});
  ASSERT_EQ(10u, frames.size());
  for (int step = 1; step <= 10; ++step) {
    bool kept = step % 3 == 0;
    EXPECT_EQ(kept, access(StepFile(step).c_str(), F_OK) == 0) << step;
    if (kept) {
      EXPECT_TRUE(DecodedFrame(StepFile(step)) == frames[step - 1]) << "step " << step;
    }
  }
  // the frames differ, so a file of the wrong frame would show
  EXPECT_NE(frames[2], frames[5]);
}

TEST_F(CaptureTest, FolderThatGoesAwayEndsTheCaptureAndTheRunGoesOn) {
  ASSERT_EQ(0, CaptureStart("shots", 1));
  RunFrames(6, [](int step) {
    if (step == 2) system("rm -r shots");
    if (step == 3) mkdir("shots", 0777);
  });
  EXPECT_EQ(6u, frames.size());
  EXPECT_NE(0, access(StepFile(3).c_str(), F_OK));
  EXPECT_NE(0, access(StepFile(4).c_str(), F_OK)) << "the capture went on after its failure";
}

// A run of any length: the file names sort in the order of the steps, past step 999999 too.
TEST_F(CaptureTest, FrameNamesSortInStepOrderPastAMillionSteps) {
  const int EVERY = 400000;
  ASSERT_EQ(0, CaptureStart("shots", EVERY));
  AppLoop loop = {};
  ASSERT_EQ(0, AppStart(&loop));
  for (int step = 1; step <= 5 * EVERY; ++step) CapturePresented(loop.screen, 0);
  AppShutdown(&loop);
  CaptureStop();
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("shots")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  const std::vector<std::string> STEP_ORDER = {"step-400000.png", "step-800000.png", "step-a1200000.png",
                                               "step-a1600000.png", "step-a2000000.png"};
  EXPECT_EQ(STEP_ORDER, names);
}

TEST_F(CaptureTest, FolderThatCannotBeMadeRefusesTheCapture) {
  WriteFile("plain", "a file, not a folder");
  EXPECT_EQ(-1, CaptureStart("plain/shots", 1));
  SDL_Surface* surface = SDL_CreateRGBSurface(0, 4, 4, 16, 0xF800, 0x07E0, 0x001F, 0);
  EXPECT_EQ(-1, CaptureWritePng(surface, "plain/one.png"));
  EXPECT_EQ(0, CaptureWritePng(surface, "one.png"));
  SDL_FreeSurface(surface);
}

}  // namespace
