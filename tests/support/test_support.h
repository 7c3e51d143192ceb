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

// Saves a BMP of the given size filled by fill(x, y) -> 0xRRGGBB, 24 bits per pixel.
void WriteBmp(const std::string& name, int width, int height, uint32_t (*fill)(int x, int y));

// The SDL 1.2 loaded at run time is sdl12-compat, the SDL 1.2 interface over SDL2 (its
// versions count from 1.2.50), rather than the classic library (1.2.15 on Debian).
bool SdlIsCompat();

uint16_t PixelAt(SDL_Surface* surface, int x, int y);  // 16-bit surfaces only
uint16_t Rgb565(int r, int g, int b);

void PushKey(bool down, SDLKey key);
void PushJoyButton(bool down, int pad, int button);
void PushJoyAxis(int pad, int axis, int value);
void PushQuit();
