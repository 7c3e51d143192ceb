// The whole program, from start to quit, with one of its data files missing, empty, cut
// short, garbage or a picture of the wrong size. Every frame must still be drawn, the quit
// must still be heard, and the rest of the program must work as if nothing had happened.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "demo/sequencer.h"
#include "screen/screen.h"
#include "sound/sound.h"
#include "sound/sound_internal.h"
#include "tests/support/program_test.h"
#include "tests/support/story.h"
#include "tests/support/test_support.h"
#include "tests/support/touch_script.h"
#include "text/text.h"
#include "text/text_internal.h"

namespace {

const int TEXT_ROWS = 8 * 8;  // the status column never reaches below its eighth line

// HUGE is a valid PNG of 16383 x 16000 pixels; the last five are well-formed WAVE files
// whose headers crash SDL's loader or converter.
enum Damage {
  MISSING,
  EMPTY,
  TRUNCATED,
  GARBAGE,
  SMALL,
  HUGE,
  NO_CHANNELS,
  RATE_0,
  RATE_1,
  MONO8_345HZ,
  ADPCM_ALIGN_0,
};
const char* const DAMAGE_NAMES[] = {
    "missing",     "empty",  "truncated", "garbage",     "small",         "huge",
    "no_channels", "rate_0", "rate_1",    "mono8_345hz", "adpcm_align_0",
};

struct FaultCase {
  const char* file;
  Damage damage;
  int overlay;       // the status text shows
  int demoOneShows;  // demo one's start view reaches below the status column
  int demoTwoShows;
  int sound;              // sound stays on
  std::set<int> effects;  // effect slots holding a decoded sound
};

const std::set<int> ALL_EFFECTS = {0, 1, 2, 3};

// clang-format off
const FaultCase CASES[] = {
    {"ascii.bmp",    MISSING,   0, 1, 1, 1, ALL_EFFECTS},
    {"ascii.bmp",    EMPTY,     0, 1, 1, 1, ALL_EFFECTS},
    {"ascii.bmp",    TRUNCATED, 0, 1, 1, 1, ALL_EFFECTS},
    {"ascii.bmp",    GARBAGE,   0, 1, 1, 1, ALL_EFFECTS},
    {"ascii.bmp",    SMALL,     1, 1, 1, 1, ALL_EFFECTS},
    {"demo1.png",    MISSING,   1, 0, 1, 1, ALL_EFFECTS},
    {"demo1.png",    EMPTY,     1, 0, 1, 1, ALL_EFFECTS},
    {"demo1.png",    TRUNCATED, 1, 0, 1, 1, ALL_EFFECTS},
    {"demo1.png",    GARBAGE,   1, 0, 1, 1, ALL_EFFECTS},
    {"demo1.png",    SMALL,     1, 1, 1, 1, ALL_EFFECTS},
    {"demo1.png",    HUGE,      1, 0, 1, 1, ALL_EFFECTS},
    {"demo2.png",    MISSING,   1, 1, 0, 1, ALL_EFFECTS},
    {"demo2.png",    EMPTY,     1, 1, 0, 1, ALL_EFFECTS},
    {"demo2.png",    TRUNCATED, 1, 1, 0, 1, ALL_EFFECTS},
    {"demo2.png",    GARBAGE,   1, 1, 0, 1, ALL_EFFECTS},
    {"demo2.png",    SMALL,     1, 1, 1, 1, ALL_EFFECTS},
    {"demo2.png",    HUGE,      1, 1, 0, 1, ALL_EFFECTS},
    {"sounddat.lst", MISSING,   1, 1, 1, 0, {}},
    {"sounddat.lst", EMPTY,     1, 1, 1, 1, {}},
    {"sounddat.lst", TRUNCATED, 1, 1, 1, 1, {0}},  // cut inside the line of slot 1
    {"sounddat.lst", GARBAGE,   1, 1, 1, 1, {}},
    {"tap.wav",      MISSING,   1, 1, 1, 1, {1, 2, 3}},
    {"tap.wav",      EMPTY,     1, 1, 1, 1, {1, 2, 3}},
    {"tap.wav",      TRUNCATED, 1, 1, 1, 1, {1, 2, 3}},
    {"tap.wav",      GARBAGE,   1, 1, 1, 1, {1, 2, 3}},
    {"tap.wav",      NO_CHANNELS,   1, 1, 1, 1, {1, 2, 3}},
    {"tap.wav",      RATE_0,        1, 1, 1, 1, {1, 2, 3}},
    {"tap.wav",      RATE_1,        1, 1, 1, 1, {1, 2, 3}},
    {"tap.wav",      MONO8_345HZ,   1, 1, 1, 1, {1, 2, 3}},
    {"tap.wav",      ADPCM_ALIGN_0, 1, 1, 1, 1, {1, 2, 3}},
};
// clang-format on

void PrintTo(const FaultCase& fault, std::ostream* out) { *out << fault.file << " " << DAMAGE_NAMES[fault.damage]; }

std::string CaseName(const testing::TestParamInfo<FaultCase>& info) {
  std::string name = std::string(info.param.file) + "_" + DAMAGE_NAMES[info.param.damage];
  for (char& c : name) {
    if (c == '.') c = '_';
  }
  return name;
}

// Bytes that start like no format the program reads, the same every run.
std::string Garbage(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 12345;
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 16);
  }
  bytes[0] = '~';
  return bytes;
}

uint32_t White(int, int) { return 0xFFFFFF; }

std::string HostileWave(Damage damage) {
  switch (damage) {
    case NO_CHANNELS: return WaveBytes({WAVE_PCM, 0, 22050, 16, 2});
    case RATE_0: return WaveBytes({WAVE_PCM, 1, 0, 16, 2});
    case RATE_1: return WaveBytes({WAVE_PCM, 2, 1, 16, 4});
    case MONO8_345HZ: return WaveBytes({WAVE_PCM, 1, 345, 8, 1});
    default: return WaveBytes({WAVE_MS_ADPCM, 1, 22050, 4, 0});
  }
}

// The sound list is cut inside the line of effect slot 1; any other file at half its length.
void Spoil(const char* file, Damage damage) {
  std::string bytes = ReadBytes(file);
  std::remove(file);
  switch (damage) {
    case MISSING: break;
    case EMPTY: WriteFile(file, ""); break;
    case TRUNCATED: {
      size_t cut = std::string(file) == "sounddat.lst" ? bytes.find("S001 pi") + 7 : bytes.size() / 2;
      WriteFile(file, bytes.substr(0, cut));
      break;
    }
    case GARBAGE: WriteFile(file, Garbage(bytes.size())); break;
    // a sound picture, far smaller than the regions the program cuts from it
    case SMALL: WriteBmp(file, 64, 100, White); break;
    case HUGE: WriteFile(file, ReadTestPicture("huge.png")); break;
    default: WriteFile(file, HostileWave(damage)); break;
  }
}

struct FrameLook {
  int textPixels = 0;   // lit pixels within the status column's rows
  int belowPixels = 0;  // lit pixels below them
};

void LookAtFrame(Screen* screen, void* context) {
  std::vector<FrameLook>* looks = static_cast<std::vector<FrameLook>*>(context);
  FrameLook look;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (PixelAt(screen->display, x, y) == 0) continue;
      (y < TEXT_ROWS ? look.textPixels : look.belowPixels) += 1;
    }
  }
  looks->push_back(look);
}

class FaultTest : public ProgramTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, WholeProgramRunsToTheQuitWithTheFaultsOutcome) {
  const FaultCase& fault = GetParam();
  Spoil(fault.file, fault.damage);
  NamedSteps story = PersonsStory();
  const std::vector<SessionStep>& steps = story.steps;
  for (const SessionStep& step : steps) TouchScriptAppend(step.touch.sample);

  AppLoop loop = {};
  ASSERT_EQ(0, AppStart(&loop));
  EXPECT_EQ(fault.overlay, TextEnabled());
  EXPECT_EQ(fault.sound, SoundEnabled());
  std::set<int> effects;
  for (int slot = 0; slot < SOUND_EFFECT_SLOTS; ++slot) {
    if (SoundEffectChunk(slot) != nullptr) effects.insert(slot);
  }
  EXPECT_EQ(fault.effects, effects);

  std::vector<FrameLook> looks;
  ScreenSetPresentHook(LookAtFrame, &looks);
  int volume = -1;
  int quitAt = -1;
  for (size_t i = 0; i < steps.size() && quitAt < 0; ++i) {
    PushSessionEvents(steps[i]);
    AppFrameLogic(&loop);
    if (i == story.At("volume up")) volume = loop.sequencer->volume;
    if (AppFrameDraw(&loop)) quitAt = static_cast<int>(i);
  }
  AppShutdown(&loop);

  EXPECT_EQ(static_cast<int>(steps.size()) - 1, quitAt);
  ASSERT_EQ(steps.size(), looks.size()) << "every frame is drawn";
  const FrameLook& first = looks[story.At("calibrated")];
  EXPECT_EQ(fault.overlay, first.textPixels > 0) << "status text in the first frame";
  EXPECT_EQ(0, first.belowPixels) << "no demo in the first frame";
  EXPECT_EQ(fault.demoOneShows, looks[story.At("demo one start view")].belowPixels > 0) << "demo one's start view";
  EXPECT_EQ(fault.demoTwoShows, looks[story.At("demo two start view")].belowPixels > 0) << "demo two's start view";
  EXPECT_EQ(112, volume) << "volume buttons act with or without sound";
}

INSTANTIATE_TEST_SUITE_P(DataFiles, FaultTest, testing::ValuesIn(CASES), CaseName);

}  // namespace
