// Drives a demo scene the way the program does: one touch sample through the real input
// module (scripted panel), then the scene's Update and Layout, on a real Screen.
#pragma once

#include <cstdint>

#include "input/input.h"
#include "tests/support/touch_script.h"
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

// A scripted pen for long sessions: it comes down near the object, wanders and lifts,
// the same way on every run. Positions stay on the screen.
struct PenWalk {
  int upOdds;    // 1 in upOdds steps lifts a pen that is down
  int downOdds;  // 1 in downOdds steps puts a lifted pen down
  int landing;   // lands up to this far from the object's centre in each axis
  int stride;    // moves up to this far per step while down
  unsigned seed;
  int pen = 0;
  int x = 160;
  int y = 120;

  int Next(int range);
  void Advance(int centerX, int centerY);
};

// Runs a scene and its written-out model side by side through a walk of the pen; check
// compares them after each step and stops the session at the first fatal failure.
template <class Scene, class Model, class Check>
void RunSession(Scene& scene, Model& model, PenWalk walk, int steps, Check check) {
  for (int i = 0; i < steps; ++i) {
    walk.Advance(model.centerX, model.centerY);
    SCOPED_TRACE(testing::Message() << "step " << i);
    model.Step(walk.pen, walk.x, walk.y);
    Step(scene, walk.pen, walk.x, walk.y);
    check(walk);
    if (testing::Test::HasFatalFailure()) return;
  }
}

// Float fields compared bit for bit, with the values shown on failure.
#define EXPECT_FLOAT_BITS(expected, actual) \
  EXPECT_EQ(Bits(expected), Bits(actual)) << (expected) << " vs " << (actual)
