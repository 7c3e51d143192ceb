// The demo scenes' float results, bit for bit: the real scenes driven through the input
// module with the scripted panel. The same expectations hold on the desktop (x86-64) and on
// the handheld (armel, soft-float, under qemu-arm), where the arithmetic differs most.
// Each float operation rounds on its own (no fused multiply-add); sin, cos and atan2 run in
// double and their results are rounded to float. On processors with fused multiply-add,
// x86-64's libm runs variants of sin, cos and atan2 whose double results differ from
// armel's in the last bit for about one input in a thousand; the rounding to float hides
// that, so the same literals hold on both.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <tuple>
#include <utility>

#include "demo/demo_one.h"
#include "demo/demo_two.h"
#include "tests/demo/demo_drive.h"

namespace {

::testing::AssertionResult SameBits(const char*, const char* expression, uint32_t expected, float actual) {
  if (Bits(actual) == expected) return ::testing::AssertionSuccess();
  float wanted;
  memcpy(&wanted, &expected, sizeof wanted);
  char text[160];
  snprintf(text, sizeof text, "%s is %a (0x%08x), expected %a (0x%08x)", expression, static_cast<double>(actual),
           Bits(actual), static_cast<double>(wanted), expected);
  return ::testing::AssertionFailure() << text;
}
#define EXPECT_BITS(expected, actual) EXPECT_PRED_FORMAT2(SameBits, expected, actual)

class DemoFloats : public DemoTest {
 protected:
  void TearDown() override {
    one.reset();
    two.reset();
    DemoTest::TearDown();
  }

  // A new demo one in play, the square at rest in the middle turned by `rotation`.
  CPenDemo1& NewSquare(float rotation) {
    one.reset();
    one = std::make_unique<CPenDemo1>(screen);
    StartPlay(*one);
    one->rotation = rotation;
    return *one;
  }

  // A new demo two in play, the disc at rest in the middle.
  CPenDemo2& NewDisc() {
    two.reset();
    two = std::make_unique<CPenDemo2>(screen);
    StartPlay(*two);
    return *two;
  }

  // The disc picked up at its centre and dragged in one held step so that the pen's motion,
  // taken backwards as the scene takes it, is (mdx, mdy) and the disc ends centred at
  // (x, y). The pen stays down.
  CPenDemo2& Flung(int x, int y, int mdx, int mdy) {
    CPenDemo2& disc = NewDisc();
    disc.centerX = x + mdx;
    disc.centerY = y + mdy;
    Step(disc, DOWN, x + mdx, y + mdy);
    EXPECT_EQ(1, disc.holding);
    Step(disc, DOWN, x, y);
    return disc;
  }

  // One step with the pen up; whether the disc glided in it (a glide always slows it).
  bool GlideStep(CPenDemo2& disc) {
    uint32_t before = Bits(disc.speed);
    Step(disc, UP, 0, 239);
    return Bits(disc.speed) != before;
  }

  std::unique_ptr<CPenDemo1> one;
  std::unique_ptr<CPenDemo2> two;
};

// ---- demo one: the square ----

struct GrabCase {
  float rotation;
  int dx, dy;  // the pen from the square's centre
  int taken;
  uint32_t distance, angle;  // only when taken
};

// The outline is open: +-39 lies inside, +-40 outside; turned by an eighth, the square
// reaches 50 px out along the diagonal and no longer covers its old corners. A pen that
// does not take the square leaves it as it was.
TEST_F(DemoFloats, SquareGrabTest) {
  // in the comments: the pen in the square's own frame, which decides the take
  const GrabCase cases[] = {
      {0.0f, 30, 0, 1, 0x41f00000, 0x00000000},         // 0x41f00000, 0: 30, 0
      {0.0f, 39, 0, 1, 0x421c0000, 0x00000000},         // 0x421c0000, 0: 39, 0
      {0.0f, -39, 0, 1, 0x421c0000, 0x40490fdb},        // -39, 0: half a turn
      {0.0f, 0, 39, 1, 0x421c0000, 0x3fc90fdb},         // 0, 39: a quarter
      {0.0f, 0, -39, 1, 0x421c0000, 0x4096cbe4},        // 0, -39: three quarters
      {0.0f, 39, -39, 1, 0x425c9e08, 0x40afeddf},       // a corner, just inside
      {0.0f, 40, 0, 0, 0, 0},                           // 0x42200000, 0: on the edge
      {0.0f, -40, 0, 0, 0, 0},                          // on the edge
      {0.0f, 0, 40, 0, 0, 0},                           // on the edge
      {0.0f, 0, -40, 0, 0, 0},                          // 0, 0xc2200000: on the edge
      {0.0f, 50, 0, 0, 0, 0},                           // beyond it
      {0.7853982f, 50, 0, 1, 0x42480000, 0x40afeddf},   // 0x420d6bde, 0xc20d6bde: a corner
      {0.7853982f, 0, -50, 1, 0x42480000, 0x407b53d1},  // the corner a quarter round
      {0.7853982f, 39, 39, 0, 0, 0},                    // an old corner, now outside
      {0.7853982f, -39, 39, 0, 0, 0},                   // another
      {2.5f, -33, 17, 1, 0x42147c56, 0x3e29e104},       // 0x42127273, 0x40c42a1a
      {5.9f, 21, 38, 0, 0, 0},                          // 0x40a8a1b1, 0x422c61e2
  };
  for (const GrabCase& item : cases) {
    SCOPED_TRACE(testing::Message() << "rotation " << item.rotation << ", pen " << item.dx << "," << item.dy);
    CPenDemo1& square = NewSquare(item.rotation);
    Step(square, DOWN, 160 + item.dx, 120 + item.dy);
    EXPECT_EQ(item.taken, square.grabbing);
    if (item.taken) {
      EXPECT_BITS(item.distance, square.grabDistance);
      EXPECT_BITS(item.angle, square.grabAngle);
    } else {
      EXPECT_BITS(Bits(item.rotation), square.rotation);
      EXPECT_EQ(160, square.centerX);
      EXPECT_EQ(120, square.centerY);
    }
  }
}

TEST_F(DemoFloats, SquareTurnPullAndSpriteAngle) {
  CPenDemo1& pulled = NewSquare(0.0f);
  Step(pulled, DOWN, 190, 120);
  ASSERT_EQ(1, pulled.grabbing);
  Step(pulled, DOWN, 220, 120);
  EXPECT_EQ(190, pulled.centerX);
  EXPECT_BITS(0x00000000, pulled.rotation);

  CPenDemo1& square = NewSquare(0.0f);
  Step(square, DOWN, 190, 120);
  ASSERT_EQ(1, square.grabbing);
  Step(square, DOWN, 160, 150);  // a quarter turn, no pull
  EXPECT_EQ(160, square.centerX);
  EXPECT_EQ(120, square.centerY);
  EXPECT_BITS(0x3fc90fdb, square.rotation);             // 1.5707964
  EXPECT_BITS(0x43870000, square.objectSprite->angle);  // 270
  // 1.5184364 gives 273 only with the pen's full turn, 6.2831852, not with the other
  for (auto [rotation, angle] : {std::pair<float, uint32_t>{0.0f, 0x43b40000},
                                 {3.1415927f, 0x43340000},
                                 {6.283185f, 0x3f800000},
                                 {0x1.84b84p+0f, 0x43888000}}) {
    square.rotation = rotation;
    square.Layout();
    EXPECT_BITS(angle, square.objectSprite->angle) << "rotation " << rotation;
  }
}

// Up and left of the centre the pen's direction comes out of atan2 below zero and is
// brought back by the pen's full turn, 6.2831852; the other full turn gives another bit.
TEST_F(DemoFloats, SquareTurnedTowardAPenAboveLeft) {
  CPenDemo1& square = NewSquare(0.0f);
  Step(square, DOWN, 190, 120);
  ASSERT_EQ(1, square.grabbing);
  Step(square, DOWN, 59, 2);
  EXPECT_BITS(0x4080248b, square.rotation);  // 4.0044608, not 4.0044613
  EXPECT_EQ(79, square.centerX);             // and pulled after the pen
  EXPECT_EQ(25, square.centerY);
}

// The pen walks a long bent path while it holds the square: every step's rounding feeds the
// next, so a single differing bit anywhere shows in the end state.
TEST_F(DemoFloats, SquareDraggedAlongAPath) {
  CPenDemo1& square = NewSquare(0.0f);
  Step(square, DOWN, 185, 131);
  ASSERT_EQ(1, square.grabbing);
  for (int step = 0; step < 400; ++step) {
    int px = 160 + (step * 37) % 150 - 75 + step / 8;
    int py = 120 + (step * 23) % 110 - 55 - step / 11;
    Step(square, DOWN, px, py);
    ASSERT_FALSE(HasFailure()) << "step " << step;
  }
  EXPECT_EQ(188, square.centerX);
  EXPECT_EQ(52, square.centerY);
  EXPECT_BITS(0x3f4c2a30, square.rotation);
  EXPECT_BITS(0x439d8000, square.objectSprite->angle);
}

// ---- demo two: the disc ----

struct FlingCase {
  int mdx, mdy;  // the last held step's pen motion, taken backwards
  uint32_t direction, speed;
};

TEST_F(DemoFloats, DiscFlingDirectionAndSpeed) {
  const FlingCase cases[] = {
      {-3, 0, 0x40c90fdb, 0x40400000},   // dragged right: about 6.2831855
      {0, -1, 0x3fc90fdb, 0x3f800000},   // dragged down: about 1.5707964
      {0, 0, 0x40490fdb, 0x00000000},    // no motion
      {5, -12, 0x3ffb985f, 0x41500000},  // speed 13
      {-7, 3, 0x40bc1afb, 0x40f3b46a},     {1, 1, 0x407b53d1, 0x3fb504f3},
      {-400, 399, 0x40aff820, 0x440d3ea4},  // the pen leaves the screen
  };
  for (const FlingCase& item : cases) {
    SCOPED_TRACE(testing::Message() << "motion " << item.mdx << "," << item.mdy);
    // where the motion fits, from the middle; the pen never goes left of x 0 nor below y 240
    int x = std::max(160, -item.mdx);
    int y = std::min(120, 240 - item.mdy);
    CPenDemo2& disc = Flung(x, y, item.mdx, item.mdy);
    EXPECT_BITS(item.direction, disc.direction);
    EXPECT_BITS(item.speed, disc.speed);
  }
}

TEST_F(DemoFloats, DiscSlowsDownInNineSteps) {
  CPenDemo2& disc = Flung(160, 120, -1, 0);
  // each the float nearest to the previous speed less the double 0.1
  const uint32_t speeds[] = {0x3f800000, 0x3f666666, 0x3f4ccccc, 0x3f333332, 0x3f199998,
                             0x3efffffd, 0x3eccccca, 0x3e999997, 0x3e4cccc8};
  for (uint32_t speed : speeds) {
    EXPECT_BITS(speed, disc.speed);
    ASSERT_TRUE(GlideStep(disc));
  }
  uint32_t restX = Bits(disc.posX);
  EXPECT_FALSE(GlideStep(disc));
  EXPECT_EQ(restX, Bits(disc.posX)) << "the disc rests";
  EXPECT_BITS(0x3dccccc3, disc.speed);  // just below 0.1
  EXPECT_BITS(0x43256666, disc.posX);   // about 165.4
  EXPECT_BITS(0x42f00000, disc.posY);
}

// A step whose product cos(d)*s, rounded on its own, tips the sum onto exactly 200.0; fused
// into one multiply-add, the same step gives 200.00002.
TEST_F(DemoFloats, DiscGlideRoundsProductAndSumApart) {
  CPenDemo2& disc = NewDisc();
  disc.posX = 0x1.b56d08p+7f;
  disc.posY = 120.0f;
  disc.direction = 0x1.0dp+2f;
  disc.speed = 0x1.330ff4p+5f;
  ASSERT_TRUE(GlideStep(disc));
  EXPECT_BITS(0x43480000, disc.posX);
}

TEST_F(DemoFloats, DiscBouncesUntilItRests) {
  for (auto [mdx, mdy, x, y, direction, steps] :
       {std::tuple<int, int, uint32_t, uint32_t, uint32_t, int>{-29, -17, 0x42780f52, 0x434d3248, 0x402720cc, 336},
        {31, 8, 0x438676fc, 0x426553c0, 0x4038e601, 320},
        {-2, 40, 0x4227ac20, 0x43064330, 0x3fcf74e2, 400}}) {
    SCOPED_TRACE(testing::Message() << "motion " << mdx << "," << mdy);
    CPenDemo2& disc = Flung(150, 110, mdx, mdy);
    int count = 0;
    while (count < 1000 && GlideStep(disc)) ++count;
    EXPECT_EQ(steps, count);
    EXPECT_BITS(x, disc.posX);
    EXPECT_BITS(y, disc.posY);
    EXPECT_BITS(direction, disc.direction);
  }
}

}  // namespace
