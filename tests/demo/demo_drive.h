// Drives a demo scene the way the program does: one touch sample through the real input
// module (scripted panel), then the scene's Update and Layout, on a real Screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/input.h"
#include "screen/screen.h"
#include "tests/support/test_support.h"
#include "tests/support/touch_script.h"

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

// Runs a scene through a walk of the pen that follows the object; check(walk) looks at
// each step, and a fatal failure stops the session.
template <class Scene, class Check>
void RunSession(Scene& scene, PenWalk walk, int steps, Check check) {
  for (int i = 0; i < steps; ++i) {
    walk.Advance(scene.centerX, scene.centerY);
    SCOPED_TRACE(testing::Message() << "step " << i);
    Step(scene, walk.pen, walk.x, walk.y);
    check(walk);
    if (testing::Test::HasFatalFailure()) return;
  }
}

// A reviewed trace of a long session: one line a step of what the scene held, kept as
// tests/data/NAME.trace, a file a person has read through once. The session must give the
// same lines; with TAPWISE_RECORD_TRACES=DIR it writes them to DIR/NAME.trace instead, for
// review after a deliberate change.
class SceneTrace {
 public:
  explicit SceneTrace(const std::string& name) : name(name) {}
  void Add(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Finish();  // compares with the kept trace, or writes it

 private:
  std::string name;
  std::vector<std::string> lines;
};

std::string FloatHex(float value);  // the bit pattern, 8 hexadecimal digits

// Float fields compared bit for bit, with the values shown on failure.
#define EXPECT_FLOAT_BITS(expected, actual) EXPECT_EQ(Bits(expected), Bits(actual)) << (expected) << " vs " << (actual)
