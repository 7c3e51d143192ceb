#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "sound/sound.h"
#include "sound/sound_internal.h"
#include "tests/support/test_support.h"

// SDL is started without audio and with an audio driver that does not exist, so the mixer
// cannot open a device. The working directory holds the shipped list, which must not be read.
class SoundNoDeviceTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_AUDIODRIVER", "tapwise-no-such-driver", 1);
    ASSERT_EQ(0, SDL_Init(SDL_INIT_TIMER)) << SDL_GetError();
  }
  void SetUp() override {
    char pattern[] = "/tmp/tapwise-nodevice-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir = pattern;
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
  }
  std::filesystem::path dir;
};

TEST_F(SoundNoDeviceTest, OneMessageThenEveryOperationDoesNothing) {
  CopyDataFile("sounddat.lst");
  CopyDataFile("tap.wav");
  CopyDataFile("loop.wav");
  testing::internal::CaptureStdout();
  SoundInit();
  fflush(stdout);
  EXPECT_EQ("SDL mixer open failed.\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ(0, SoundEnabled());
  EXPECT_EQ(0, Mix_QuerySpec(nullptr, nullptr, nullptr));
  EXPECT_EQ(nullptr, SoundEffectChunk(0));
  EXPECT_STREQ("", SoundMusicName(0));

  testing::internal::CaptureStdout();
  FILE* list = fopen("sounddat.lst", "r");
  ASSERT_NE(nullptr, list);
  SoundReadList(list);
  fclose(list);
  SoundSetVolume(50);
  SoundPlayEffect(0);
  SoundPlayMusic(0);
  SoundPlayMusicOnce(0);
  SoundStopMusic();
  SoundStopEffects();
  SoundQuit();
  fflush(stdout);
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_STREQ("", SoundMusicName(0));
  EXPECT_EQ(nullptr, SoundEffectChunk(0));
  EXPECT_EQ(nullptr, SoundCurrentMusic());
  EXPECT_EQ(0, SoundNextChannel());
  EXPECT_EQ(SOUND_MAX_VOLUME, Mix_VolumeMusic(-1));  // the mixer's own start value, untouched
}
