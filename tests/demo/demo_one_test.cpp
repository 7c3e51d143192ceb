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

struct GrabCase {
  int dx;
  int dy;
  float rotation;
  int takes;
};

// The outline is open: +-39 lies inside, +-40 outside; turned by an eighth, the square
// reaches 50 px out along the diagonal and no longer covers its old corners.
TEST_F(DemoOneTest, PenTakesTheSquareOnlyInsideItsTurnedOutline) {
  const GrabCase cases[] = {
      {39, 0, 0.0f, 1},        {-39, 0, 0.0f, 1},        {0, 39, 0.0f, 1},
      {0, -39, 0.0f, 1},       {39, -39, 0.0f, 1},       {40, 0, 0.0f, 0},
      {-40, 0, 0.0f, 0},       {0, 40, 0.0f, 0},         {0, -40, 0.0f, 0},
      {50, 0, 0.0f, 0},        {50, 0, 0.7853982f, 1},   {0, -50, 0.7853982f, 1},
      {39, 39, 0.7853982f, 0}, {-39, 39, 0.7853982f, 0},
  };
  for (const GrabCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy << " at " << c.rotation);
    delete scene;
    scene = new CPenDemo1(screen);
    StartPlay(*scene);
    scene->rotation = c.rotation;
    Step(*scene, DOWN, 160 + c.dx, 120 + c.dy);
    EXPECT_EQ(c.takes, scene->grabbing);
    if (!c.takes) {
      EXPECT_FLOAT_BITS(c.rotation, scene->rotation);
      EXPECT_EQ(160, scene->centerX);
      EXPECT_EQ(120, scene->centerY);
    }
  }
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

// The square as it should move, written out step by step.
struct SquareModel {
  int centerX = 160;
  int centerY = 120;
  float rotation = 0.0f;
  float grabAngle = 0.0f;
  float grabDistance = 0.0f;
  int grabbing = 0;

  static float Wrap(float value) {
    double wide = value;
    if (value < 0.0f) wide += 6.283185307;
    value = static_cast<float>(wide);
    if (static_cast<double>(value) > 6.283185307) value = static_cast<float>(value - 6.283185307);
    return value;
  }

  void Step(int pen, int x, int y) {
    if (pen == 0) {
      grabbing = 0;
      return;
    }
    float dx = x - centerX;
    float dy = y - centerY;
    if (!grabbing) {
      double c = std::cos(-static_cast<double>(rotation));
      double s = std::sin(-static_cast<double>(rotation));
      double wideX = dx;
      double wideY = dy;
      float lx = static_cast<float>(wideX * c - wideY * s);
      float ly = static_cast<float>(wideX * s + wideY * c);
      if (std::fabs(lx) < 40.0f && std::fabs(ly) < 40.0f) {
        grabbing = 1;
        float squared = dx * dx + dy * dy;
        grabDistance = std::sqrt(squared);
        grabAngle = Wrap(static_cast<float>(std::atan2(ly, static_cast<double>(lx))));
      }
    }
    if (!grabbing) return;
    float squared = dx * dx + dy * dy;
    float dist = std::sqrt(squared);
    float pa = static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
    if (pa < 0.0f) pa = static_cast<float>(pa + 6.2831852);
    float sum = rotation + grabAngle;
    float difference = pa - sum;
    rotation = Wrap(rotation + difference);
    if (dist > grabDistance) {
      float m = dist - grabDistance;
      centerX += static_cast<int>(static_cast<float>(std::cos(static_cast<double>(pa)) * m));
      centerY += static_cast<int>(static_cast<float>(std::sin(static_cast<double>(pa)) * m));
    }
  }

  float Angle() const {
    double degrees = static_cast<double>(rotation) * 360.0;
    return static_cast<float>(360 - static_cast<int>(degrees / 6.2831852));
  }
};

// A long scripted session of grabs, circles, pulls and lifts; the scene follows the
// written-out model bit for bit on every step.
TEST_F(DemoOneTest, LongSessionFollowsTheModelBitForBit) {
  StartPlay(*scene);
  SquareModel model;
  PenWalk walk{12, 12, 55, 12, 12345};
  int turnsSeen = 0;
  RunSession(*scene, model, walk, 3000, [&](const PenWalk&) {
    ASSERT_EQ(model.grabbing, scene->grabbing);
    ASSERT_EQ(model.centerX, scene->centerX);
    ASSERT_EQ(model.centerY, scene->centerY);
    ASSERT_EQ(Bits(model.rotation), Bits(scene->rotation));
    if (model.grabbing) {
      ASSERT_EQ(Bits(model.grabAngle), Bits(scene->grabAngle));
      ASSERT_EQ(Bits(model.grabDistance), Bits(scene->grabDistance));
    }
    ASSERT_EQ(Bits(model.Angle()), Bits(scene->objectSprite->angle));
    ASSERT_EQ(model.centerX - 40, scene->objectSprite->x);
    ASSERT_EQ(model.centerY - 40, scene->objectSprite->y);
    if (model.rotation > 0.5f && model.rotation < 5.5f) turnsSeen += 1;
  });
  EXPECT_GT(turnsSeen, 0) << "the session never turned the square";
}
