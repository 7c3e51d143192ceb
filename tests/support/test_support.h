// Test support: SDL started once per test program, a scratch working directory per test,
// data files and small pictures written on the fly, pixel reads and pushed input events.
#pragma once

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "session/session.h"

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
std::string ReadBytes(const std::string& name);  // the whole file, "" when it cannot be read
void CopyDataFile(const std::string& name);      // from the project's data folder into the working directory

// The bytes of one of the pictures made at build time in TAPWISE_TEST_PICTURES.
std::string ReadTestPicture(const std::string& name);

// Saves a BMP of the given size filled by fill(x, y) -> 0xRRGGBB, 24 bits per pixel.
void WriteBmp(const std::string& name, int width, int height, uint32_t (*fill)(int x, int y));

// The SDL 1.2 loaded at run time is sdl12-compat, the SDL 1.2 interface over SDL2 (its
// versions count from 1.2.50), rather than the classic library (1.2.15 on Debian).
bool SdlIsCompat();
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

// A folder under `under` whose path is exactly `length` characters long, made with the
// folders above it (no name is longer than the system allows).
std::string MakeDeepFolder(const std::string& under, size_t length);

size_t HeapInUse();  // bytes the heap has handed out and not taken back
// Fills memory that malloc hands out with `byte` from now on (0: no more), as glibc's
// M_PERTURB does.
void HeapPerturb(int byte);

uint16_t PixelAt(SDL_Surface* surface, int x, int y);       // 16-bit surfaces only
std::vector<uint16_t> SurfacePixels(SDL_Surface* surface);  // row by row; 16-bit surfaces only
uint16_t Rgb565(int r, int g, int b);
uint32_t Bits(float value);  // the float's bit pattern, for comparisons to the last bit

void PushKey(bool down, SDLKey key);
void PushJoyButton(bool down, int pad, int button);
void PushJoyAxis(int pad, int axis, int value);
void PushQuit();

// Recorded sessions for tests: every step of a file, one step from a line of the file's
// form, a step of a pen sample at screen pixel (x, y) with events written as in a file
// ("j0+11 k-113"), and a step's events pushed onto SDL's queue in order. A malformed
// file or line fails the test.
std::vector<SessionStep> LoadSession(const std::string& path);
SessionStep StepFromLine(const std::string& line);
SessionStep PenStep(int pen, int x, int y, const std::string& events = "");
void PushSessionEvents(const SessionStep& step);
