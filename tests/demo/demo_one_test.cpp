// Demo one: the pen takes the square inside its turned outline, turns it about its centre
// and pulls it along; every float compared bit for bit.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "demo/demo_one.h"
#include "tests/demo/demo_drive.h"

class DemoOneTest : public DemoTest {
 protected:
  void SetUp() override {
    DemoTest::SetUp();
    scene = new CPenDemo1(screen);
  }
  void TearDown() override {
    delete scene;
    DemoTest::TearDown();
  }
  // Into play, then the pen down at centre + (dx, dy).
  void TouchFromCentre(int dx, int dy) {
    StartPlay(*scene);
    Step(*scene, DOWN, 160 + dx, 120 + dy);
  }
  CPenDemo1* scene = nullptr;
};

// Play starts with the square unturned in the middle, whatever the fields held before.
TEST_F(DemoOneTest, PlayStartsWithTheSquareUnturnedInTheMiddle) {
  scene->centerX = 5;
  scene->centerY = 7;
  scene->rotation = 2.0f;
  scene->grabbing = 1;
  StartPlay(*scene);
  EXPECT_EQ(160, scene->centerX);
  EXPECT_EQ(120, scene->centerY);
  EXPECT_FLOAT_BITS(0.0f, scene->rotation);
  EXPECT_EQ(0, scene->grabbing);
  EXPECT_FLOAT_BITS(360.0f, scene->objectSprite->angle);
}

TEST_F(DemoOneTest, TakenThirtyToTheRight) {
  TouchFromCentre(30, 0);
  ASSERT_EQ(1, scene->grabbing);
  EXPECT_FLOAT_BITS(30.0f, scene->grabDistance);
  EXPECT_FLOAT_BITS(0.0f, scene->grabAngle);
  EXPECT_FLOAT_BITS(0.0f, scene->rotation);
  EXPECT_EQ(160, scene->centerX);
}

struct HeldMove {
  const char* what;
  int grabDx, grabDy;  // where the pen took the square, from its centre
  int penX, penY;      // where the held pen goes next
  int centerX, centerY;
  bool turnChecked;
  float rotation;
  float angle;
};

const float NO_TURN = 0.0f;
const float QUARTER = 1.5707964f;
// a turn below zero comes back by 6.283185307, not by the pen's 6.2831852
const float WRAPPED = static_cast<float>(static_cast<double>(-QUARTER) + 6.283185307);

// Farther than the grab the pen pulls, nearer it only turns; each axis of a pull is cut
// toward zero, not down, so (-0.03, -1.02) moves the centre by (0, -1).
TEST_F(DemoOneTest, HeldPenTurnsAndPullsTheSquare) {
  const HeldMove moves[] = {
      {"pulled 30 more", 30, 0, 220, 120, 190, 120, true, NO_TURN, 360.0f},
      {"swung a quarter round", 30, 0, 160, 150, 160, 120, true, QUARTER, 270.0f},
      {"nearer, only turned", 30, 0, 160, 130, 160, 120, true, QUARTER, 270.0f},
      {"turned below zero", 0, 30, 190, 120, 160, 120, true, WRAPPED, 90.0f},
      {"x part under a pixel", 30, 0, 161, 151, 160, 121, false, 0.0f, 0.0f},
      {"both parts negative", -30, 0, 159, 89, 160, 119, false, 0.0f, 0.0f},
  };
  for (const HeldMove& move : moves) {
    SCOPED_TRACE(move.what);
    delete scene;
    scene = new CPenDemo1(screen);
    TouchFromCentre(move.grabDx, move.grabDy);
    ASSERT_EQ(1, scene->grabbing);
    Step(*scene, DOWN, move.penX, move.penY);
    EXPECT_EQ(move.centerX, scene->centerX);
    EXPECT_EQ(move.centerY, scene->centerY);
    EXPECT_EQ(move.centerX - 40, scene->objectSprite->x);
    EXPECT_EQ(move.centerY - 40, scene->objectSprite->y);
    if (move.turnChecked) {
      EXPECT_FLOAT_BITS(move.rotation, scene->rotation);
      EXPECT_FLOAT_BITS(move.angle, scene->objectSprite->angle);
    }
  }
}

// Degrees go by 6.2831852 to the turn: these two rotations reach a whole degree that
// 6.283185307 would not.
TEST_F(DemoOneTest, LayoutGivesWholeDegreesCountingDown) {
  const float rotations[] = {0.0f, 1.5707964f, 3.1415927f, 6.283185f, 0.0174532924f, 1.5184364f};
  const float angles[] = {360.0f, 270.0f, 180.0f, 1.0f, 359.0f, 273.0f};
  StartPlay(*scene);
  for (size_t i = 0; i < std::size(rotations); ++i) {
    scene->rotation = rotations[i];
    scene->Layout();
    EXPECT_FLOAT_BITS(angles[i], scene->objectSprite->angle);
  }
}

TEST_F(DemoOneTest, LiftingLetsGoAndTheSquareMustBeTouchedInsideAgain) {
  TouchFromCentre(30, 0);
  Step(*scene, DOWN, 220, 120);
  Step(*scene, UP, 0, 239);
  EXPECT_EQ(0, scene->grabbing);
  EXPECT_EQ(190, scene->centerX);
  scene->rotation = 0.7853982f;
  Step(*scene, DOWN, 190 + 39, 120 + 39);
  EXPECT_EQ(0, scene->grabbing);
  Step(*scene, DOWN, 0, 239);
  EXPECT_EQ(190, scene->centerX);
  EXPECT_EQ(120, scene->centerY);
  EXPECT_FLOAT_BITS(0.7853982f, scene->rotation);
  Step(*scene, DOWN, 190 + 50, 120);
  EXPECT_EQ(1, scene->grabbing);
}

TEST_F(DemoOneTest, PenSlidingOntoTheSquareTakesIt) {
  TouchFromCentre(50, 0);
  EXPECT_EQ(0, scene->grabbing);
  Step(*scene, DOWN, 160 + 39, 120);
  EXPECT_EQ(1, scene->grabbing);
}

namespace {

const double TURN = 6.283185307179586;

// The direction from (x0, y0) to (x1, y1), 0 .. one turn, clockwise on the screen.
double Heading(double x0, double y0, double x1, double y1) {
  double heading = std::atan2(y1 - y0, x1 - x0);
  return heading < 0.0 ? heading + TURN : heading;
}

// How far apart two directions are, the short way round.
double AngleApart(double a, double b) {
  double apart = std::fmod(std::fabs(a - b), TURN);
  return std::min(apart, TURN - apart);
}

struct Square {
  int centerX, centerY;
  float rotation;
};

}  // namespace

// A long walk of grabs, circles, pulls and lifts. At every step: a lifted pen lets go and
// the square stays; a held pen keeps the point it took under itself, turning the square
// about its centre while it is no farther out than that point, and pulling the centre
// after it when it is; the sprite shows the turn in whole degrees.
TEST_F(DemoOneTest, LongSessionKeepsTheTakenPointUnderThePen) {
  StartPlay(*scene);
  PenWalk walk{12, 12, 55, 12, 12345};
  int turned = 0, pulled = 0;
  Square before = {scene->centerX, scene->centerY, scene->rotation};
  RunSession(*scene, walk, 1500, [&](const PenWalk& pen) {
    if (!pen.pen || !scene->grabbing) {
      ASSERT_EQ(pen.pen ? scene->grabbing : 0, scene->grabbing);
      ASSERT_EQ(before.centerX, scene->centerX);
      ASSERT_EQ(before.centerY, scene->centerY);
      ASSERT_EQ(Bits(before.rotation), Bits(scene->rotation));
    } else {
      // the taken point's direction follows the pen, seen from where the centre was
      double pen0 = Heading(before.centerX, before.centerY, pen.x, pen.y);
      ASSERT_LT(AngleApart(pen0, double(scene->rotation) + scene->grabAngle), 1e-5);
      double reach = std::hypot(pen.x - before.centerX, pen.y - before.centerY);
      if (reach <= scene->grabDistance) {
        ASSERT_EQ(before.centerX, scene->centerX);
        ASSERT_EQ(before.centerY, scene->centerY);
      } else {
        // pulled along the pen's direction until the point is as far out as when taken,
        // short of it by the truncation of each axis
        double left = std::hypot(pen.x - scene->centerX, pen.y - scene->centerY);
        ASSERT_GE(left + 1e-6, scene->grabDistance);
        ASSERT_LT(left, scene->grabDistance + 2.0);
        pulled += scene->centerX != before.centerX || scene->centerY != before.centerY;
      }
      turned += AngleApart(before.rotation, scene->rotation) > 1e-3;
    }
    // a hair below zero is the wrap's own arithmetic, harmless (see docs/reliability.md)
    ASSERT_GE(scene->rotation, -1e-5f);
    ASSERT_LE(scene->rotation, float(TURN));
    double degrees = 360.0 - double(scene->rotation) * 360.0 / TURN;
    ASSERT_LE(std::fabs(degrees - scene->objectSprite->angle), 1.0);
    ASSERT_EQ(scene->centerX - 40, scene->objectSprite->x);
    ASSERT_EQ(scene->centerY - 40, scene->objectSprite->y);
    before = {scene->centerX, scene->centerY, scene->rotation};
  });
  EXPECT_GT(turned, 50) << "the session hardly turned the square";
  EXPECT_GT(pulled, 20) << "the session hardly pulled the square";
}

// The same kind of walk, every value to the last bit, against the reviewed trace.
TEST_F(DemoOneTest, LongSessionMatchesItsReviewedTrace) {
  StartPlay(*scene);
  SceneTrace trace("demo_one");
  RunSession(*scene, PenWalk{12, 12, 55, 12, 12345}, 600, [&](const PenWalk& pen) {
    trace.Add("%d %3d %3d | %d %4d %4d %s %s %s | %s %4d %4d", pen.pen, pen.x, pen.y, scene->grabbing, scene->centerX,
              scene->centerY, FloatHex(scene->rotation).c_str(), FloatHex(scene->grabAngle).c_str(),
              FloatHex(scene->grabDistance).c_str(), FloatHex(scene->objectSprite->angle).c_str(),
              scene->objectSprite->x, scene->objectSprite->y);
  });
  trace.Finish();
}
