// Test support: SDL started once per test program, a scratch working directory per test,
// data files and small pictures written on the fly, pixel reads and pushed input events.
#pragma once

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Starts SDL (never shut down, as in the program) and gives each test its own empty
// working directory, removed afterwards.
class SdlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string dir;  // the scratch working directory

 private:
  std::string previousDir;
};

void WriteFile(const std::string& name, const std::string& bytes);
void CopyDataFile(const std::string& name);  // from the project's data folder into the working directory

// The bytes of one of the pictures made at build time in TAPWISE_TEST_PICTURES.
std::string ReadTestPicture(const std::string& name);

// Saves a BMP of the given size filled by fill(x, y) -> 0xRRGGBB, 24 bits per pixel.
void WriteBmp(const std::string& name, int width, int height, uint32_t (*fill)(int x, int y));

// A WAVE file: "RIFF", a "fmt " chunk of the given fields (MS ADPCM with its decoder's
// seven standard coefficient pairs, both ADPCM kinds with the samples of a 256-byte block a
// channel), then a "data" chunk of 2048 bytes of sound.
const int WAVE_PCM = 1;
const int WAVE_MS_ADPCM = 2;
const int WAVE_IMA_ADPCM = 0x11;
struct WaveFields {
  int tag;
  int channels;
  uint32_t rate;
  int bits;
  int blockAlign;
};
std::string WaveBytes(const WaveFields& fields);

uint16_t PixelAt(SDL_Surface* surface, int x, int y);  // 16-bit surfaces only
uint16_t Rgb565(int r, int g, int b);

void PushKey(bool down, SDLKey key);
void PushJoyButton(bool down, int pad, int button);
void PushJoyAxis(int pad, int axis, int value);
void PushQuit();
