// The sound page when the mixer finds no audio device: it says so and offers no boxes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "sound/sound.h"
#include "tests/testmode/mode_drive.h"

namespace {

// Before SDL starts: SDL's disk audio driver with a file it cannot create, which starts
// with SDL and then fails the mixer's open, on both SDL 1.2 libraries (sdl12-compat
// refuses to start at all with a driver it does not know).
const int NO_DRIVER =
    setenv("SDL_AUDIODRIVER", "disk", 1) | setenv("SDL_DISKAUDIOFILE", "/tapwise-no-such-folder/audio.raw", 1);

class SoundPageNoDeviceTest : public ModeTest {};

TEST_F(SoundPageNoDeviceTest, SaysThereIsNoDeviceAndDrawsNoBoxes) {
  ASSERT_EQ(0, NO_DRIVER);
  testing::internal::CaptureStdout();
  StartOnPage(TEST_PAGE_SOUND);
  EXPECT_EQ("SDL mixer open failed.\n", testing::internal::GetCapturedStdout());
  SoundDeviceInfo info;
  SoundQueryDevice(&info);
  EXPECT_EQ(0, info.open);
  EXPECT_EQ(1, info.noDevice);
  for (int row : Mode()->sound.effectSlots) EXPECT_EQ(-1, row);
  EXPECT_EQ(-1, Mode()->sound.musicSlot);
  SDL_Rect box = SoundPageBox(1, 1);
  EXPECT_EQ(Mode()->colours.background, At(box.x, box.y));
  // the message's row, under the status column
  int white = 0;
  for (int y = 64; y < 72; ++y) {
    for (int x = 0; x < 320; ++x) white += At(x, y) == 0xFFFF;
  }
  EXPECT_GT(white, 0);
  Frame(PEN_DOWN, box.x + 4, box.y + 4);
  EXPECT_EQ(0, Mode()->sound.plays);
}

}  // namespace
