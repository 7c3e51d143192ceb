// Drives a demo scene the way the program does: one touch sample through the real input
// module (scripted panel), then the scene's Update and Layout, on a real Screen.
#pragma once

#include <cstdint>
#include <cstring>

#include "input/input.h"
#include "platform/touch_script.h"
#include "screen/screen.h"
#include "tests/support/test_support.h"

const int UP = 0;
const int DOWN = 1;

// A Screen with both demo pictures in the working directory and the input module open.
class DemoTest : public SdlTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  Screen* screen = nullptr;
};

// Feeds one sample to the input module: pen state and screen pixel.
void FeedPen(int pen, int x, int y);

template <class Scene>
void Step(Scene& scene, int pen, int x, int y) {
  FeedPen(pen, x, y);
  scene.Update();
  scene.Layout();
}

// Steps a new scene into play: two steps, a touch at (x, y), two more steps. The first,
// pen-up sample sets calibration offsets of zero.
template <class Scene>
void StartPlay(Scene& scene, int x = 300, int y = 220) {
  Step(scene, UP, 0, 239);
  Step(scene, UP, 0, 239);
  Step(scene, DOWN, x, y);
  Step(scene, UP, 0, 239);
  Step(scene, UP, 0, 239);
}

inline uint32_t Bits(float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Float fields compared bit for bit, with the values shown on failure.
#define EXPECT_FLOAT_BITS(expected, actual) \
  EXPECT_EQ(Bits(expected), Bits(actual)) << (expected) << " vs " << (actual)
