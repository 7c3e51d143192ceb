// The sound page on the real mixer over SDL's dummy audio driver: each box starts its
// effect on its side (the mixed output is listened to after the mix), the music box starts
// and stops the music, and leaving the page silences it all.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "sound/sound.h"
#include "sound/sound_internal.h"
#include "tests/support/touch_script.h"
#include "tests/testmode/mode_drive.h"

namespace {

// Word-sized flags: the handheld's ARM has no lock-free 64-bit atomics.
std::atomic<int> leftHeard{0};
std::atomic<int> rightHeard{0};

// Runs on the audio thread with every mixed buffer: signed 16-bit, left and right in turn.
void Listen(void*, Uint8* stream, int length) {
  const Sint16* samples = reinterpret_cast<const Sint16*>(stream);
  for (int i = 0; i + 1 < length / 2; i += 2) {
    if (samples[i] != 0) leftHeard = 1;
    if (samples[i + 1] != 0) rightHeard = 1;
  }
}

class SoundPageTest : public ModeTest {
 protected:
  void SetUp() override {
    ModeTest::SetUp();
    StartOnPage(TEST_PAGE_SOUND);
  }
  void TearDown() override {
    Mix_SetPostMix(nullptr, nullptr);
    ModeTest::TearDown();
  }
  void Tap(int row, int column) {
    SDL_Rect box = SoundPageBox(row, column);
    Frame(PEN_DOWN, box.x + box.w / 2, box.y + box.h / 2);
  }
  void Lift() { Frame(PEN_UP, 0, 239); }
  // Waits, with a deadline, until nothing plays any more, listening all the while.
  static bool Quiet() {
    for (int waited = 0; waited < 5000; waited += 10) {
      if (Mix_Playing(-1) == 0) {
        SDL_Delay(100);  // the last buffers of the effect are mixed after it ends
        return true;
      }
      SDL_Delay(10);
    }
    return false;
  }
};

TEST_F(SoundPageTest, ListsTheEffectsAndTheMusicOfTheSoundList) {
  const SoundPage& page = Mode()->sound;
  const int shipped[SOUND_PAGE_ROWS] = {0, 1, 2, 3, -1, -1};
  for (int row = 0; row < SOUND_PAGE_ROWS; ++row) EXPECT_EQ(shipped[row], page.effectSlots[row]) << row;
  EXPECT_EQ(0, page.musicSlot);
  SoundDeviceInfo info;
  SoundQueryDevice(&info);
  EXPECT_EQ(1, info.open);
  EXPECT_EQ(44100, info.rate);
  EXPECT_EQ(AUDIO_S16LSB, info.format);
  EXPECT_EQ(2, info.outputs);
  EXPECT_EQ(96, info.volume);
  EXPECT_STREQ("dummy", info.driver);
  // the fourth row has its boxes, the fifth is empty
  EXPECT_EQ(Mode()->colours.frame, At(SoundPageBox(3, 0).x, SoundPageBox(3, 0).y));
  EXPECT_EQ(Mode()->colours.background, At(SoundPageBox(4, 0).x, SoundPageBox(4, 0).y));
}

TEST_F(SoundPageTest, EachBoxPlaysItsEffectOnItsSide) {
  const struct {
    int column;
    bool left, right;
  } sides[] = {{0, true, false}, {1, false, true}, {2, true, true}};
  Mix_SetPostMix(Listen, nullptr);
  for (const auto& side : sides) {
    SCOPED_TRACE(testing::Message() << "column " << side.column);
    ASSERT_TRUE(Quiet());
    leftHeard = 0;
    rightHeard = 0;
    int channel = SoundNextChannel();
    Tap(1, side.column);
    EXPECT_EQ(1, Mix_Playing(channel));
    EXPECT_EQ(SoundEffectChunk(1), Mix_GetChunk(channel));
    SDL_Rect box = SoundPageBox(1, side.column);
    EXPECT_EQ(Mode()->colours.lit, At(box.x + box.w - 2, box.y + box.h - 2));
    Lift();
    EXPECT_EQ(Mode()->colours.dim, At(box.x + box.w - 2, box.y + box.h - 2));
    ASSERT_TRUE(Quiet());
    EXPECT_EQ(side.left, leftHeard == 1);
    EXPECT_EQ(side.right, rightHeard == 1);
  }
  EXPECT_EQ(3, Mode()->sound.plays);
}

TEST_F(SoundPageTest, MusicStartsAndStopsAndLeavingThePageSilencesEverything) {
  Tap(SOUND_PAGE_ROWS, 0);
  Lift();
  EXPECT_EQ(1, SoundMusicPlaying());
  Tap(SOUND_PAGE_ROWS, 1);
  Lift();
  EXPECT_EQ(0, SoundMusicPlaying());
  Tap(SOUND_PAGE_ROWS, 0);
  Lift();
  Tap(0, 2);
  EXPECT_EQ(1, Mix_Playing(-1));
  Press(11);  // on to the pen trace page
  EXPECT_EQ(0, SoundMusicPlaying());
  EXPECT_EQ(0, Mix_Playing(-1));
  // the same touches elsewhere play nothing
  Tap(0, 2);
  Lift();
  Tap(SOUND_PAGE_ROWS, 0);
  EXPECT_EQ(0, Mix_Playing(-1));
  EXPECT_EQ(0, SoundMusicPlaying());
}

TEST_F(SoundPageTest, AHeldPenPlaysOnceAndATouchBesideTheBoxesNothing) {
  Tap(0, 0);
  Tap(0, 0);
  Tap(0, 0);
  EXPECT_EQ(1, Mode()->sound.plays);
  Lift();
  Frame(PEN_DOWN, SoundPageBox(0, 0).x - 2, SoundPageBox(0, 0).y + 4);
  EXPECT_EQ(1, Mode()->sound.plays);
}

}  // namespace
