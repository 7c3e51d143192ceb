#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sound/effect_loader.h"
#include "sound/sound.h"
#include "sound/sound_internal.h"
#include "tests/support/test_support.h"

// The mixer calls that leave no trace in its state once they are over, as the module makes
// them, through link-time wraps.
static std::vector<std::string> mixerCalls;

extern "C" {
Mix_Chunk* __real_Mix_LoadWAV_RW(SDL_RWops* source, int freeSource);
Mix_Chunk* __wrap_Mix_LoadWAV_RW(SDL_RWops* source, int freeSource) {
  mixerCalls.push_back("load effect");
  return __real_Mix_LoadWAV_RW(source, freeSource);
}
Mix_Music* __real_Mix_LoadMUS(const char* file);
Mix_Music* __wrap_Mix_LoadMUS(const char* file) {
  mixerCalls.push_back("load music");
  return __real_Mix_LoadMUS(file);
}
void __real_Mix_FreeMusic(Mix_Music* music);
void __wrap_Mix_FreeMusic(Mix_Music* music) {
  mixerCalls.push_back("free music");
  __real_Mix_FreeMusic(music);
}
int __real_Mix_HaltMusic();
int __wrap_Mix_HaltMusic() {
  mixerCalls.push_back("halt music");
  return __real_Mix_HaltMusic();
}
}

// Every test runs on the real mixer over SDL's dummy audio driver, in its own working
// directory, and ends the module's run afterwards.
class SoundTest : public SdlTest {
 protected:
  void TearDown() override {
    SoundQuit();
    SdlTest::TearDown();
  }
  static void StartWithList(const std::string& list) {
    WriteFile("sounddat.lst", list);
    SoundInit();
  }
};

// How many of the process's open files are the named file in the working directory.
static int OpenFilesNamed(const std::string& name) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target == std::filesystem::current_path() / name) ++count;
  }
  return count;
}

static void ExpectVolumes(int volume) {
  for (int channel = 0; channel < SOUND_CHANNELS; ++channel) {
    EXPECT_EQ(volume, Mix_Volume(channel, -1)) << "channel " << channel;
  }
  EXPECT_EQ(volume, Mix_VolumeMusic(-1)) << "music";
}

TEST_F(SoundTest, OpensTheDeviceAsTheHandheldWantsIt) {
  StartWithList("");
  int rate = 0;
  Uint16 format = 0;
  int outputs = 0;
  ASSERT_EQ(1, Mix_QuerySpec(&rate, &format, &outputs));
  EXPECT_EQ(44100, rate);
  EXPECT_EQ(AUDIO_S16LSB, format);
  EXPECT_EQ(2, outputs);
  EXPECT_EQ(SOUND_CHANNELS, Mix_AllocateChannels(-1));
  EXPECT_EQ(1, SoundEnabled());
  ExpectVolumes(SOUND_START_VOLUME);
}

TEST_F(SoundTest, MissingListTurnsSoundOffAndFreesTheDevice) {
  testing::internal::CaptureStdout();
  SoundInit();
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_EQ(0, SoundEnabled());
  EXPECT_EQ(0, Mix_QuerySpec(nullptr, nullptr, nullptr));
  SoundSetVolume(50);
  EXPECT_EQ(SOUND_START_VOLUME, Mix_VolumeMusic(-1));
}

struct ListCase {
  const char* title;
  std::string list;
  std::set<int> effects;             // slots that hold a decoded effect afterwards
  std::map<int, std::string> music;  // music names afterwards; every other slot empty
};

static void PrintTo(const ListCase& listCase, std::ostream* out) { *out << listCase.title; }

class SoundListTest : public SoundTest, public testing::WithParamInterface<ListCase> {};

TEST_P(SoundListTest, FillsExactlyTheNamedSlots) {
  CopyDataFile("tap.wav");
  WriteFile("bad.wav", "RIFF, but no sound in it");
  StartWithList(GetParam().list);
  EXPECT_EQ(1, SoundEnabled());
  for (int slot = 0; slot < SOUND_EFFECT_SLOTS; ++slot) {
    EXPECT_EQ(GetParam().effects.count(slot) == 1, SoundEffectChunk(slot) != nullptr) << "effect slot " << slot;
  }
  for (int slot = 0; slot < SOUND_MUSIC_SLOTS; ++slot) {
    auto named = GetParam().music.find(slot);
    EXPECT_EQ(named != GetParam().music.end() ? named->second : "", SoundMusicName(slot)) << "music slot " << slot;
  }
  // Writes past a table would land in the fields behind it.
  EXPECT_EQ(nullptr, SoundCurrentMusic());
  EXPECT_EQ(0, SoundNextChannel());
}

static const std::string LONG_NAME(249, 'x');

INSTANTIATE_TEST_SUITE_P(
    Lines, SoundListTest,
    testing::Values(
        ListCase{"EmptyFile", "", {}, {}},
        ListCase{"FiveCharactersAreTooShort", "M003 keep.ogg\nM003\nS000 tap.wav\nS000\n", {0}, {{3, "keep.ogg"}}},
        ListCase{"SixCharacterLastLineWithoutLineFeed", "M004 ab\nM005 c", {}, {{4, "ab"}, {5, "c"}}},
        ListCase{"CommentsAndOtherFirstCharacters",
                 "#000 tap.wav\n 001 tap.wav\ns002 tap.wav\nm003 song\n\t004 tap.wav\n"
                 "X005 tap.wav\n\n",
                 {},
                 {}},
        ListCase{"CarriageReturnAndLineFeedCut",
                 "M006 song.wav\r\nS007 tap.wav\r\nM008 end\r",
                 {7},
                 {{6, "song.wav"}, {8, "end"}}},
        ListCase{"OnlyTheLastTwoCharactersEndTheName", "M009 a\rbc\nM010 ab\r\r\n", {}, {{9, "a\rbc"}, {10, "ab\r"}}},
        ListCase{"SecondBlankIsPartOfTheName", "M011  two.wav\nS012  tap.wav\n", {}, {{11, " two.wav"}}},
        ListCase{"LongLineReadInPieces",
                 "M001 " + LONG_NAME + "M002 b.ogg\nM003 " + LONG_NAME + "\r\n",
                 {},
                 {{1, LONG_NAME}, {2, "b.ogg"}, {3, LONG_NAME}}},
        ListCase{"SameSlotTwiceLaterDecides",
                 "M013 first\nM013 second\nS003 tap.wav\nS003 missing.wav\n"
                 "S004 missing.wav\nS004 tap.wav\n",
                 {4},
                 {{13, "second"}}},
        ListCase{"UnreadableEffectsLeaveEmptySlots",
                 "S005 bad.wav\nS006 missing.wav\nM007 missing.ogg\n",
                 {},
                 {{7, "missing.ogg"}}},
        ListCase{"SlotsOutsideTheTables",
                 "S064 tap.wav\nS999 tap.wav\nM032 song\nM999 song\nS063 tap.wav\nM031 song\n",
                 {63},
                 {{31, "song"}}},
        ListCase{"SlotsThatAreNotDigits",
                 "S00: tap.wav\nS0a1 tap.wav\nS-01 tap.wav\nM01/ song\nM 01 song\nM0/9 song\n",
                 {},
                 {}},
        // a NUL byte is a character read like any other; a name ends at it
        ListCase{"NulBytesCountAsCharacters",
                 std::string("S001\0tap.wav\nM002\0song\nM003 \0x\nM004 ab\0\n", 40),
                 {1},
                 {{2, "song"}, {4, "ab"}}}),
    [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.title); });

// A reader that tests for the end of the file before reading handles the last line twice.
TEST_F(SoundTest, EveryLineIsHandledOnce) {
  CopyDataFile("tap.wav");
  struct Case {
    const char* list;
    int loads;
  };
  const Case cases[] = {
      {"S001 tap.wav\n", 1},   {"S001 tap.wav", 1}, {"S001 tap.wav\r\n", 1}, {"S001 tap.wav\nS002 tap.wav\n", 2},
      {"S001 tap.wav\n\n", 1},
  };
  for (const Case& c : cases) {
    mixerCalls.clear();
    StartWithList(c.list);
    EXPECT_EQ(std::vector<std::string>(c.loads, "load effect"), mixerCalls) << c.list;
    SoundQuit();
  }
}

TEST_F(SoundTest, ReplacedEffectsAreReleased) {
  CopyDataFile("loop.wav");
  StartWithList("S000 loop.wav\n");
  ASSERT_NE(nullptr, SoundEffectChunk(0));
  size_t chunkBytes = SoundEffectChunk(0)->alen;
  SoundQuit();
  StartWithList("S000 missing.wav\n");
  size_t empty = HeapInUse();
  SoundQuit();
  StartWithList("S000 loop.wav\nS000 loop.wav\nS000 missing.wav\n");
  EXPECT_EQ(nullptr, SoundEffectChunk(0));
  EXPECT_LT(HeapInUse(), empty + chunkBytes / 2);
}

TEST_F(SoundTest, EffectsTakeTheChannelsInTurn) {
  CopyDataFile("tap.wav");
  std::string list;
  for (int slot = 0; slot < 9; ++slot) list += "S00" + std::to_string(slot) + " tap.wav\n";
  StartWithList(list);
  for (int slot = 0; slot < 9; ++slot) {
    ASSERT_NE(nullptr, SoundEffectChunk(slot));
    EXPECT_EQ(slot % SOUND_CHANNELS, SoundNextChannel());
    SoundPlayEffect(slot);
  }
  for (int channel = 1; channel < SOUND_CHANNELS; ++channel) {
    EXPECT_EQ(SoundEffectChunk(channel), Mix_GetChunk(channel)) << "channel " << channel;
  }
  // The ninth took channel 0 from the first.
  EXPECT_EQ(SoundEffectChunk(8), Mix_GetChunk(0));
  EXPECT_EQ(1, SoundNextChannel());
}

TEST_F(SoundTest, IgnoredEffectRequestsKeepTheTurn) {
  CopyDataFile("tap.wav");
  StartWithList("S000 tap.wav\nS005 missing.wav\n");
  SoundPlayEffect(0);
  for (int ignored : {-1, 5, 63, 64, 1000}) {
    SoundPlayEffect(ignored);
    EXPECT_EQ(1, SoundNextChannel()) << "effect " << ignored;
  }
  EXPECT_EQ(nullptr, Mix_GetChunk(1));
  SoundPlayEffect(0);
  EXPECT_EQ(SoundEffectChunk(0), Mix_GetChunk(1));
  EXPECT_EQ(2, SoundNextChannel());
}

TEST_F(SoundTest, StopEffectsHaltsEveryChannelAndKeepsTheChunks) {
  CopyDataFile("loop.wav");
  StartWithList("S000 loop.wav\n");
  for (int i = 0; i < SOUND_CHANNELS; ++i) SoundPlayEffect(0);
  EXPECT_EQ(SOUND_CHANNELS, Mix_Playing(-1));
  SoundStopEffects();
  EXPECT_EQ(0, Mix_Playing(-1));
  EXPECT_NE(nullptr, SoundEffectChunk(0));
}

TEST_F(SoundTest, VolumeIsCappedAndNegativeChangesNothing) {
  StartWithList("");
  SoundSetVolume(200);
  ExpectVolumes(SOUND_MAX_VOLUME);
  SoundSetVolume(40);
  ExpectVolumes(40);
  SoundSetVolume(-5);
  ExpectVolumes(40);
  SoundSetVolume(0);
  ExpectVolumes(0);
}

TEST_F(SoundTest, PlayingMusicReleasesTheCurrentMusicFirst) {
  CopyDataFile("loop.wav");
  StartWithList("M000 loop.wav\nM001 missing.wav\nM002 loop.wav\n");
  EXPECT_EQ(0, OpenFilesNamed("loop.wav"));
  SoundPlayMusic(0);
  ASSERT_NE(nullptr, SoundCurrentMusic());
  EXPECT_EQ(1, Mix_PlayingMusic());
  EXPECT_EQ(1, OpenFilesNamed("loop.wav"));
  SoundPlayMusic(0);
  EXPECT_EQ(1, Mix_PlayingMusic());
  EXPECT_EQ(1, OpenFilesNamed("loop.wav"));
  SoundStopMusic();
  EXPECT_EQ(0, Mix_PlayingMusic());
  EXPECT_NE(nullptr, SoundCurrentMusic());
  SoundPlayMusicOnce(2);
  EXPECT_EQ(1, Mix_PlayingMusic());
  EXPECT_EQ(1, OpenFilesNamed("loop.wav"));
  SoundPlayMusic(1);
  EXPECT_EQ(nullptr, SoundCurrentMusic());
  EXPECT_EQ(0, Mix_PlayingMusic());
  EXPECT_EQ(0, OpenFilesNamed("loop.wav"));
}

// Two pieces of music are never loaded at once: the halted one goes before the next comes.
TEST_F(SoundTest, HaltedMusicIsReleasedBeforeTheNextIsLoaded) {
  CopyDataFile("loop.wav");
  StartWithList("M000 loop.wav\nM001 loop.wav\n");
  SoundPlayMusic(0);
  SoundStopMusic();
  mixerCalls.clear();
  SoundPlayMusic(1);
  EXPECT_EQ((std::vector<std::string>{"halt music", "free music", "load music"}), mixerCalls);
  EXPECT_EQ(1, Mix_PlayingMusic());
}

TEST_F(SoundTest, IgnoredMusicRequestsKeepTheCurrentMusic) {
  CopyDataFile("loop.wav");
  StartWithList("M000 loop.wav\n");
  SoundPlayMusic(0);
  Mix_Music* playing = SoundCurrentMusic();
  ASSERT_NE(nullptr, playing);
  for (int ignored : {-1, 1, 31, 32}) {
    SoundPlayMusic(ignored);
    SoundPlayMusicOnce(ignored);
    EXPECT_EQ(playing, SoundCurrentMusic()) << "music " << ignored;
    EXPECT_EQ(1, Mix_PlayingMusic()) << "music " << ignored;
  }
}

TEST_F(SoundTest, QuitReleasesEverythingAndKeepsTheNames) {
  CopyDataFile("loop.wav");
  CopyDataFile("tap.wav");
  StartWithList("S000 tap.wav\nM000 loop.wav\n");
  SoundPlayEffect(0);
  SoundPlayMusic(0);
  SoundQuit();
  EXPECT_EQ(0, Mix_QuerySpec(nullptr, nullptr, nullptr));
  EXPECT_EQ(0, OpenFilesNamed("loop.wav"));
  EXPECT_EQ(nullptr, SoundCurrentMusic());
  EXPECT_EQ(nullptr, SoundEffectChunk(0));
  EXPECT_STREQ("loop.wav", SoundMusicName(0));
  // Nothing after the end reaches the closed mixer.
  SoundPlayMusic(0);
  SoundSetVolume(10);
  SoundStopEffects();
  EXPECT_EQ(nullptr, SoundCurrentMusic());
  EXPECT_EQ(SOUND_START_VOLUME, Mix_VolumeMusic(-1));
}

TEST_F(SoundTest, ShippedListDecodesEveryEffectAndPlaysItsMusic) {
  for (const auto& entry : std::filesystem::directory_iterator(TAPWISE_DATA_DIR)) {
    std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".wav" || name == "sounddat.lst") CopyDataFile(name);
  }
  SoundInit();
  ASSERT_EQ(1, SoundEnabled());
  for (int slot = 0; slot < 4; ++slot) EXPECT_NE(nullptr, SoundEffectChunk(slot)) << slot;
  SoundPlayMusic(0);
  EXPECT_NE(nullptr, SoundCurrentMusic());
  EXPECT_EQ(1, Mix_PlayingMusic());
}

TEST(SoundBankViews, SlotsOutsideTheTablesGiveNull) {
  EXPECT_EQ(nullptr, SoundEffectChunk(-1));
  EXPECT_EQ(nullptr, SoundEffectChunk(SOUND_EFFECT_SLOTS));
  EXPECT_EQ(nullptr, SoundMusicName(-1));
  EXPECT_EQ(nullptr, SoundMusicName(SOUND_MUSIC_SLOTS));
}

// ---- the WAVE header check before SDL's loader ----

namespace {

struct WaveCase {
  const char* name;
  std::string bytes;
  int usable;  // what the check says
  int loads;   // whether a chunk comes out of the module's loader
};

std::string WithWord(std::string bytes, size_t at, const char* word) { return bytes.replace(at, 4, word); }

std::string LittleEndian32(uint32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  return bytes;
}

// The 16-bit mono PCM file, a "LIST" chunk of 6 bytes before its "fmt " chunk.
std::string ListFirst() {
  std::string wave = WaveBytes({WAVE_PCM, 1, 22050, 16, 2});
  return wave.substr(0, 12) + "LIST" + LittleEndian32(6) + "abcdef" + wave.substr(12);
}

// An ADPCM file of 2048 bytes of sound with its samples per block and block size set and
// bytes of its sound changed (offsets from the sound's start).
std::string Adpcm(int tag, int channels, int samplesPerBlock, int blockAlign,
                  const std::vector<std::pair<size_t, uint8_t>>& sound) {
  std::string bytes = WaveBytes({tag, channels, 22050, 4, blockAlign});
  const size_t SAMPLES_PER_BLOCK_AT = 20 + 18;  // in the "fmt " chunk, after its 18 bytes
  bytes[SAMPLES_PER_BLOCK_AT] = static_cast<char>(samplesPerBlock & 0xFF);
  bytes[SAMPLES_PER_BLOCK_AT + 1] = static_cast<char>(samplesPerBlock >> 8);
  const size_t start = bytes.size() - 2048;
  for (const auto& [at, value] : sound) bytes[start + at] = static_cast<char>(value);
  return bytes;
}

// 256- (mono) or 512-byte (stereo) blocks.
std::string MsAdpcm(int channels, int samplesPerBlock, const std::vector<std::pair<size_t, uint8_t>>& sound) {
  return Adpcm(WAVE_MS_ADPCM, channels, samplesPerBlock, 256 * channels, sound);
}

std::string ImaAdpcm(int channels, int samplesPerBlock, int blockAlign) {
  return Adpcm(WAVE_IMA_ADPCM, channels, samplesPerBlock, blockAlign, {});
}

std::vector<WaveCase> WaveCases() {
  const std::string pcm = WaveBytes({WAVE_PCM, 1, 22050, 16, 2});
  const size_t dataLength = pcm.size() - 2048 - 4;
  return {
      {"pcm_16_mono", pcm, 1, 1},
      {"pcm_8_stereo", WaveBytes({WAVE_PCM, 2, 8000, 8, 2}), 1, 1},
      {"ms_adpcm", WaveBytes({WAVE_MS_ADPCM, 1, 22050, 4, 256}), 1, 1},
      {"ima_adpcm_stereo", WaveBytes({WAVE_IMA_ADPCM, 2, 44100, 4, 512}), 1, 1},
      {"lowest_rate", WaveBytes({WAVE_PCM, 1, 1000, 8, 1}), 1, 1},
      {"below_lowest_rate", WaveBytes({WAVE_PCM, 1, 999, 8, 1}), 0, 0},
      {"highest_rate", WaveBytes({WAVE_PCM, 2, 384000, 16, 4}), 1, 1},
      {"above_highest_rate", WaveBytes({WAVE_PCM, 2, 384001, 16, 4}), 0, 0},
      {"rate_0", WaveBytes({WAVE_PCM, 1, 0, 16, 2}), 0, 0},
      {"no_channels", WaveBytes({WAVE_PCM, 0, 22050, 16, 2}), 0, 0},
      {"three_channels", WaveBytes({WAVE_PCM, 3, 22050, 16, 6}), 0, 0},
      {"pcm_24_bits", WaveBytes({WAVE_PCM, 1, 22050, 24, 3}), 0, 0},
      {"pcm_align_0", WaveBytes({WAVE_PCM, 1, 22050, 16, 0}), 0, 0},
      {"ms_adpcm_align_0", WaveBytes({WAVE_MS_ADPCM, 1, 22050, 4, 0}), 0, 0},
      {"ima_adpcm_align_0", WaveBytes({WAVE_IMA_ADPCM, 1, 22050, 4, 0}), 0, 0},
      {"ms_adpcm_block_below_its_header", WaveBytes({WAVE_MS_ADPCM, 2, 22050, 4, 13}), 0, 0},
      {"ima_adpcm_8_bits", WaveBytes({WAVE_IMA_ADPCM, 1, 22050, 8, 256}), 0, 0},
      {"ima_adpcm_mono_one_sample_per_block", ImaAdpcm(1, 1, 4), 1, 1},
      {"unknown_encoding", WaveBytes({3, 1, 22050, 32, 4}), 0, 0},
      {"list_before_format", ListFirst(), 1, 1},
      // the classic loader reads the RIFF-less short form, SDL2's (under sdl12-compat) does not
      {"short_form", "WAVEWAVE" + pcm.substr(12), 1, SdlIsCompat() ? 0 : 1},
      {"short_form_rate_0", "WAVEWAVE" + WaveBytes({WAVE_PCM, 1, 0, 16, 2}).substr(12), 0, 0},
      {"riff_of_another_kind", WithWord(pcm, 8, "AVI "), 0, 0},
      {"format_chunk_of_14_bytes", pcm.substr(0, 16) + LittleEndian32(14) + pcm.substr(20, 14) + pcm.substr(36), 0, 0},
      {"data_past_the_end", pcm.substr(0, pcm.size() - 1), 0, 0},
      {"no_data_chunk", WithWord(pcm, dataLength - 4, "junk"), 0, 0},
      {"another_format", "OggS and then nothing a decoder takes", 1, 0},
  };
}

// What SDL 1.2's ADPCM decoders fail on once they have made their output buffer, which they
// then leave behind. MS ADPCM: a predictor of 7 or more in a block's header, blocks whose
// samples need more bytes than the block holds, an odd number of samples after a mono
// block's first two (it writes them in pairs), fewer than two samples a block. IMA ADPCM
// (eight samples to a word of each channel after the first): samples that are no whole
// number of words, words that run past the block.
std::vector<WaveCase> AdpcmCasesTheDecoderFailsOn() {
  return {
      {"ms_predictor_7", MsAdpcm(1, 500, {{0, 7}}), 0, 0},
      {"ms_predictor_200_in_the_fourth_block", MsAdpcm(1, 500, {{3 * 256, 200}}), 0, 0},
      {"ms_stereo_second_predictor_7", MsAdpcm(2, 500, {{512, 7}, {513, 7}}), 0, 0},
      {"ms_samples_beyond_the_block", MsAdpcm(1, 600, {}), 0, 0},
      {"ms_odd_samples_after_the_first_two", MsAdpcm(1, 499, {}), 0, 0},
      {"ms_one_sample_per_block", MsAdpcm(1, 1, {}), 0, 0},
      {"ms_no_samples_per_block", MsAdpcm(1, 0, {}), 0, 0},
      {"ima_stereo_samples_past_a_whole_word", ImaAdpcm(2, 130, 128), 0, 0},
      {"ima_samples_beyond_the_block", ImaAdpcm(1, 513, 256), 0, 0},
      {"ima_no_samples_per_block", ImaAdpcm(1, 0, 256), 0, 0},
  };
}

}  // namespace

// Refused before SDL's loader sees them, on both SDL 1.2 libraries; SDL 1.2's decoders would
// take the heap for good.
TEST_F(SoundTest, AdpcmFilesTheDecoderFailsOnAreRefusedAndLeaveNothingBehind) {
  StartWithList("");
  ASSERT_EQ(1, SoundEnabled());
  for (const WaveCase& wave : AdpcmCasesTheDecoderFailsOn()) {
    SCOPED_TRACE(wave.name);
    SDL_RWops* file = SDL_RWFromConstMem(wave.bytes.data(), static_cast<int>(wave.bytes.size()));
    EXPECT_EQ(wave.usable, SoundWaveUsable(file));
    SDL_RWclose(file);
    size_t before = HeapInUse();  // the stream the loader closes is made after this
    Mix_Chunk* chunk = SoundLoadEffect(SDL_RWFromConstMem(wave.bytes.data(), static_cast<int>(wave.bytes.size())));
    bool loaded = chunk != nullptr;
    if (chunk != nullptr) Mix_FreeChunk(chunk);
    size_t after = HeapInUse();
    EXPECT_EQ(wave.loads, loaded);
    EXPECT_EQ(before, after);
  }
}

TEST_F(SoundTest, WaveHeadersThatSdlCannotHandleAreRefusedBeforeLoading) {
  StartWithList("");
  ASSERT_EQ(1, SoundEnabled());
  for (const WaveCase& wave : WaveCases()) {
    SCOPED_TRACE(wave.name);
    SDL_RWops* file = SDL_RWFromConstMem(wave.bytes.data(), static_cast<int>(wave.bytes.size()));
    SDL_RWseek(file, 0, RW_SEEK_SET);
    EXPECT_EQ(wave.usable, SoundWaveUsable(file));
    EXPECT_EQ(0, SDL_RWtell(file)) << "the stream is left where it was";
    Mix_Chunk* chunk = SoundLoadEffect(file);
    EXPECT_EQ(wave.loads, chunk != nullptr);
    if (chunk != nullptr) Mix_FreeChunk(chunk);
  }
}
