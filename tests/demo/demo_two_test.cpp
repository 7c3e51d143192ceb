// Demo two: the pen picks the disc up within 24 px of its centre and drags it; let go, the
// disc glides on, slows by 0.1 px per step and bounces off the edges; every float compared
// bit for bit.
#include <algorithm>
#include <cmath>

#include "demo/demo_two.h"
#include "tests/demo/demo_drive.h"

static float MirrorX(float direction) {
  double d = direction;
  return static_cast<float>(std::atan2(std::sin(d), -std::cos(d)));
}

static float MirrorY(float direction) {
  double d = direction;
  return static_cast<float>(std::atan2(-std::sin(d), std::cos(d)));
}

static float DragDirection(int mdx, int mdy) {
  return static_cast<float>(std::atan2(static_cast<double>(mdy), static_cast<double>(mdx)) + 3.1415926535);
}

class DemoTwoTest : public DemoTest {
 protected:
  void SetUp() override {
    DemoTest::SetUp();
    scene = new CPenDemo2(screen);
  }
  void TearDown() override {
    delete scene;
    DemoTest::TearDown();
  }
  // Into play, picks the disc up at its centre and drags the pen through the points.
  void Drag(std::initializer_list<std::pair<int, int>> points) {
    StartPlay(*scene);
    Step(*scene, DOWN, 160, 120);
    ASSERT_EQ(1, scene->holding);
    for (const auto& point : points) Step(*scene, DOWN, point.first, point.second);
  }
  void ExpectCentre(int x, int y) {
    EXPECT_EQ(x, scene->centerX);
    EXPECT_EQ(y, scene->centerY);
    EXPECT_EQ(x - 24, scene->objectSprite->x);
    EXPECT_EQ(y - 24, scene->objectSprite->y);
  }
  CPenDemo2* scene = nullptr;
};

struct PickCase {
  int dx;
  int dy;
  int picks;
};

// Play starts with the disc at rest in the middle, whatever the fields held before.
TEST_F(DemoTwoTest, PlayStartsWithTheDiscAtRestInTheMiddle) {
  scene->centerX = 5;
  scene->centerY = 7;
  scene->holding = 1;
  scene->speed = 9.0f;
  scene->direction = 1.0f;
  StartPlay(*scene);
  ExpectCentre(160, 120);
  EXPECT_EQ(0, scene->holding);
  EXPECT_FLOAT_BITS(0.0f, scene->speed);
  Step(*scene, UP, 0, 239);
  ExpectCentre(160, 120);
}

TEST_F(DemoTwoTest, PenPicksTheDiscUpWithin24PixelsOfItsCentre) {
  const PickCase cases[] = {
      {23, 0, 1}, {16, 17, 1}, {-16, -17, 1}, {0, -23, 1}, {24, 0, 0}, {17, 17, 0}, {-17, 17, 0}, {0, 24, 0},
  };
  for (const PickCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    delete scene;
    scene = new CPenDemo2(screen);
    StartPlay(*scene);
    Step(*scene, DOWN, 160 + c.dx, 120 + c.dy);
    EXPECT_EQ(c.picks, scene->holding);
    EXPECT_EQ(160 + c.dx, scene->lastPenX);
    EXPECT_EQ(120 + c.dy, scene->lastPenY);
    ExpectCentre(160, 120);
  }
}

TEST_F(DemoTwoTest, DiscMovesWithThePen) {
  Drag({{170, 115}, {100, 200}});
  ExpectCentre(100, 200);
  EXPECT_FLOAT_BITS(100.0f, scene->posX);
  EXPECT_FLOAT_BITS(200.0f, scene->posY);
  EXPECT_FLOAT_BITS(DragDirection(70, -85), scene->direction);
  EXPECT_FLOAT_BITS(std::sqrt(70.0f * 70.0f + 85.0f * 85.0f), scene->speed);
}

// A one-pixel fling glides 9 steps at 1.0, 0.9, ..., 0.2, each speed the float result of
// the subtraction, about 5.4 px in all, and rests with the speed just below 0.1.
TEST_F(DemoTwoTest, OnePixelFlingGlidesNineStepsAndRests) {
  Drag({{161, 120}});
  EXPECT_FLOAT_BITS(1.0f, scene->speed);
  float speed = 1.0f;
  float posX = 161.0f;
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(testing::Message() << "glide step " << i);
    double d = scene->direction;
    posX = static_cast<float>(posX + std::cos(d) * static_cast<double>(speed));
    speed = static_cast<float>(static_cast<double>(speed) - 0.1);
    Step(*scene, UP, 0, 239);
    EXPECT_FLOAT_BITS(speed, scene->speed);
    EXPECT_FLOAT_BITS(posX, scene->posX);
    EXPECT_NEAR(0.9 - 0.1 * i, scene->speed, 1e-6);
    EXPECT_EQ(static_cast<int>(posX), scene->centerX);
  }
  EXPECT_LT(static_cast<double>(scene->speed), 0.1);
  EXPECT_GT(static_cast<double>(scene->speed), 0.0999);
  EXPECT_NEAR(5.4, scene->posX - 161.0f, 1e-4);
  Step(*scene, UP, 0, 239);
  EXPECT_FLOAT_BITS(speed, scene->speed);
  EXPECT_FLOAT_BITS(posX, scene->posX);
  ExpectCentre(166, 120);
}

// float(0.1) is 0.100000001, above the double 0.1, so it still makes a step.
TEST_F(DemoTwoTest, SpeedOfFloatPointOneMakesOneMoreStep) {
  StartPlay(*scene);
  scene->speed = 0.1f;
  scene->direction = 0.0f;
  scene->posX = 100.0f;
  scene->posY = 50.0f;
  Step(*scene, UP, 0, 239);
  EXPECT_FLOAT_BITS(static_cast<float>(100.0 + static_cast<double>(0.1f)), scene->posX);
  EXPECT_FLOAT_BITS(static_cast<float>(static_cast<double>(0.1f) - 0.1), scene->speed);
  ExpectCentre(100, 50);
  const float rested = scene->posX;
  Step(*scene, UP, 0, 239);
  EXPECT_FLOAT_BITS(rested, scene->posX);
}

struct FlingCase {
  int toX;
  int toY;
  float direction;
  int glideX;  // sign of the glide in x and y
  int glideY;
};

static int Sign(int value) { return (value > 0) - (value < 0); }

// The half turn added is 3.1415926535, not pi: the slanted fling rounds differently.
TEST_F(DemoTwoTest, DragDirectionIsThePensMotion) {
  const FlingCase cases[] = {
      {163, 120, 6.2831855f, 1, 0},
      {160, 123, 1.5707964f, 0, 1},
      {193, 121, 0.030293759f, 1, 1},
  };
  for (const FlingCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "drag to " << c.toX << ", " << c.toY);
    delete scene;
    scene = new CPenDemo2(screen);
    Drag({{c.toX, c.toY}});
    EXPECT_FLOAT_BITS(c.direction, scene->direction);
    EXPECT_FLOAT_BITS(DragDirection(160 - c.toX, 120 - c.toY), scene->direction);
    const float mx = static_cast<float>(c.toX - 160);
    const float my = static_cast<float>(c.toY - 120);
    EXPECT_FLOAT_BITS(std::sqrt(mx * mx + my * my), scene->speed);
    Step(*scene, UP, 0, 239);
    Step(*scene, UP, 0, 239);
    EXPECT_EQ(c.glideX, Sign(scene->centerX - c.toX));
    EXPECT_EQ(c.glideY, Sign(scene->centerY - c.toY));
  }
}

TEST_F(DemoTwoTest, DroppedWithoutMotionStaysEvenOutsideTheBand) {
  Drag({{100, 60}, {40, 20}, {10, 10}, {10, 10}});
  EXPECT_FLOAT_BITS(0.0f, scene->speed);
  for (int i = 0; i < 3; ++i) Step(*scene, UP, 0, 239);
  EXPECT_EQ(0, scene->holding);
  ExpectCentre(10, 10);
}

struct BounceCase {
  const char* edge;
  int fromX, fromY, toX, toY;  // the last drag step
  float posX, posY;            // after the first glide step
  bool mirrorX, mirrorY;
};

// The first glide step puts the centre on the edge line and mirrors the motion, the
// second mirror starting from the first's result; the speed only loses its 0.1.
TEST_F(DemoTwoTest, BouncesOffEachEdgeAndBothAxesInACorner) {
  const BounceCase cases[] = {
      {"right", 240, 120, 290, 120, 296.0f, 120.0f, true, false},
      {"left", 80, 120, 30, 120, 24.0f, 120.0f, true, false},
      {"top", 160, 70, 160, 30, 160.0f, 24.0f, false, true},
      {"bottom", 160, 170, 160, 210, 160.0f, 216.0f, false, true},
      {"corner", 200, 160, 290, 210, 296.0f, 216.0f, true, true},
      {"thrown out of the band", 40, 120, 10, 120, 24.0f, 120.0f, true, false},
  };
  for (const BounceCase& c : cases) {
    SCOPED_TRACE(c.edge);
    delete scene;
    scene = new CPenDemo2(screen);
    Drag({{c.fromX, c.fromY}, {c.toX, c.toY}});
    const float flung = scene->direction;
    const float speed = scene->speed;
    float expected = flung;
    if (c.mirrorX) expected = MirrorX(expected);
    if (c.mirrorY) expected = MirrorY(expected);
    Step(*scene, UP, 0, 239);
    EXPECT_FLOAT_BITS(expected, scene->direction);
    EXPECT_FLOAT_BITS(static_cast<float>(static_cast<double>(speed) - 0.1), scene->speed);
    // the other axis keeps its own arithmetic: a glide to the left drifts down a hair
    if (c.mirrorX) {
      EXPECT_FLOAT_BITS(c.posX, scene->posX);
    }
    if (c.mirrorY) {
      EXPECT_FLOAT_BITS(c.posY, scene->posY);
    }
    EXPECT_EQ(static_cast<int>(scene->posX), scene->centerX);
    EXPECT_EQ(static_cast<int>(scene->posY), scene->centerY);
    // and it heads back into the screen
    Step(*scene, UP, 0, 239);
    EXPECT_EQ(c.mirrorX, std::abs(scene->centerX - 160) < std::abs(static_cast<int>(c.posX) - 160));
    EXPECT_EQ(c.mirrorY, std::abs(scene->centerY - 120) < std::abs(static_cast<int>(c.posY) - 120));
  }
  EXPECT_NE(Bits(MirrorY(DragDirection(-90, -50))), Bits(MirrorY(MirrorX(DragDirection(-90, -50)))));
}

TEST_F(DemoTwoTest, PenDownAwayFromTheGlidingDiscPausesIt) {
  Drag({{165, 120}});
  Step(*scene, UP, 0, 239);
  ExpectCentre(170, 120);
  const float posX = scene->posX;
  const float speed = scene->speed;
  Step(*scene, DOWN, 20, 200);
  Step(*scene, DOWN, 25, 205);
  EXPECT_EQ(0, scene->holding);
  EXPECT_FLOAT_BITS(posX, scene->posX);
  EXPECT_FLOAT_BITS(speed, scene->speed);
  ExpectCentre(170, 120);
  Step(*scene, UP, 0, 239);
  EXPECT_FLOAT_BITS(static_cast<float>(static_cast<double>(speed) - 0.1), scene->speed);
  ExpectCentre(174, 120);
}

namespace {

struct Disc {
  int centerX, centerY, holding;
  float speed, direction, posX, posY;

  bool Inside() const { return posX >= 24.0f && posX <= 296.0f && posY >= 24.0f && posY <= 216.0f; }
};

}  // namespace

// A long walk of pick-ups, drags, flings, pauses and bounces. At every step: a held disc
// moves with the pen; a free one glides on and loses exactly the slowdown of 0.1 a step
// until it rests, stays inside the screen, and bounces off an edge back into the screen
// (one let go beyond an edge, where the drag may take it, is put on the edge first).
TEST_F(DemoTwoTest, LongSessionGlidesSlowsAndStaysInside) {
  StartPlay(*scene);
  PenWalk walk{6, 40, 30, 20, 777};
  int edges = 0, glides = 0;
  Disc before = {scene->centerX, scene->centerY, 0, scene->speed, scene->direction, 160.0f, 120.0f};
  int lastX = 0, lastY = 0;
  RunSession(*scene, walk, 2000, [&](const PenWalk& pen) {
    if (pen.pen && before.holding) {
      ASSERT_EQ(1, scene->holding);
      ASSERT_EQ(before.centerX + pen.x - lastX, scene->centerX);
      ASSERT_EQ(before.centerY + pen.y - lastY, scene->centerY);
    } else if (!pen.pen) {
      ASSERT_EQ(0, scene->holding);
      if (before.speed > 0.1f) {
        glides += 1;
        ASSERT_EQ(Bits(static_cast<float>(static_cast<double>(before.speed) - 0.1)), Bits(scene->speed));
        ASSERT_GE(scene->posX, 24.0f);
        ASSERT_LE(scene->posX, 296.0f);
        ASSERT_GE(scene->posY, 24.0f);
        ASSERT_LE(scene->posY, 216.0f);
        // from inside, an edge reached turns the way on back into the screen (a disc
        // sliding along an edge it is on may point a hair either way)
        double cosine = std::cos(double(scene->direction)), sine = std::sin(double(scene->direction));
        if (before.Inside()) {
          ASSERT_TRUE(scene->posX != 24.0f || before.posX == 24.0f || cosine >= 0.0);
          ASSERT_TRUE(scene->posX != 296.0f || before.posX == 296.0f || cosine <= 0.0);
          ASSERT_TRUE(scene->posY != 24.0f || before.posY == 24.0f || sine >= 0.0);
          ASSERT_TRUE(scene->posY != 216.0f || before.posY == 216.0f || sine <= 0.0);
        }
        edges |= (scene->posX == 24.0f) | (scene->posX == 296.0f) << 1 | (scene->posY == 24.0f) << 2 |
                 (scene->posY == 216.0f) << 3;
      } else {
        ASSERT_EQ(Bits(before.speed), Bits(scene->speed)) << "a disc at rest stays at rest";
        ASSERT_EQ(before.centerX, scene->centerX);
        ASSERT_EQ(before.centerY, scene->centerY);
      }
    }
    ASSERT_EQ(scene->centerX - 24, scene->objectSprite->x);
    ASSERT_EQ(scene->centerY - 24, scene->objectSprite->y);
    before = {scene->centerX, scene->centerY, scene->holding, scene->speed, scene->direction, scene->posX, scene->posY};
    lastX = pen.x;
    lastY = pen.y;
  });
  EXPECT_EQ(15, edges) << "the session missed an edge";
  EXPECT_GT(glides, 200);
}

// The same kind of walk, every value to the last bit, against the reviewed trace.
TEST_F(DemoTwoTest, LongSessionMatchesItsReviewedTrace) {
  StartPlay(*scene);
  SceneTrace trace("demo_two");
  RunSession(*scene, PenWalk{6, 40, 30, 20, 777}, 800, [&](const PenWalk& pen) {
    trace.Add("%d %3d %3d | %d %4d %4d %s %s %s %s", pen.pen, pen.x, pen.y, scene->holding, scene->centerX,
              scene->centerY, FloatHex(scene->speed).c_str(), FloatHex(scene->direction).c_str(),
              FloatHex(scene->posX).c_str(), FloatHex(scene->posY).c_str());
  });
  trace.Finish();
}
