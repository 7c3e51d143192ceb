// What differs between the desktop (x86-64) and the handheld (armel, soft-float): the layout
// of the driver's touch sample, the signedness of char, and the float results of the demo
// scenes' arithmetic. The same expectations hold on both, under qemu-arm for the handheld.
#include <fcntl.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>

#include "input/input.h"
#include "platform/touch_device.h"
#include "screen/screen.h"
#include "tests/support/test_support.h"
#include "text/text.h"
#include "text/text_internal.h"
#include "touch/touch.h"

// ---- the touch sample ----

TEST(TouchSampleLayout, MatchesTheDriversRecord) {
  EXPECT_EQ(16u, sizeof(TouchSample));
  EXPECT_EQ(2u, alignof(TouchSample));  // an older ARM ABI would round it up to 4
  EXPECT_EQ(0u, offsetof(TouchSample, pen));
  EXPECT_EQ(2u, offsetof(TouchSample, rawX));
  EXPECT_EQ(4u, offsetof(TouchSample, rawY));
}

class TouchSampleRead : public SdlTest {};

// Two samples as the driver writes them, little-endian, read through the handheld's device
// calls from a file standing in for the character device.
TEST_F(TouchSampleRead, DecodesLittleEndianSamples) {
  const unsigned char bytes[32] = {
      0x01, 0x00, 0x1B, 0x08, 0x6E, 0x0F, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
      0xEE, 0x00, 0x00, 0xC8, 0x00, 0x34, 0xF2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  WriteFile("wm97xx", std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
  int fd = TouchDeviceOpen("wm97xx", O_RDONLY | O_NOCTTY);
  ASSERT_NE(-1, fd);
  TouchSample first;
  TouchSample second;
  ASSERT_EQ(16, TouchDeviceRead(fd, &first, sizeof first));
  ASSERT_EQ(16, TouchDeviceRead(fd, &second, sizeof second));
  TouchDeviceClose(fd);
  EXPECT_EQ(1, first.pen);
  EXPECT_EQ(2075, first.rawX);
  EXPECT_EQ(3950, first.rawY);
  EXPECT_EQ(0, second.pen);
  EXPECT_EQ(200, second.rawX);
  EXPECT_EQ(0xF234, second.rawY);  // unsigned: 62004, not a negative number
}

// ---- bytes of 128 and up in the status text ----

// Every font cell in a colour of its own: red from the column, green from the row.
static uint32_t CellColour(int x, int y) {
  uint32_t column = static_cast<uint32_t>(x / 8);
  uint32_t row = static_cast<uint32_t>(y / 8);
  return (column << 20 | 0x080000) | (row << 12 | 0x000800) | 0x80;
}

class HighBytes : public SdlTest {};

TEST_F(HighBytes, KeepTheirValueAndCell) {
  WriteBmp("ascii.bmp", 128, 128, CellColour);
  Screen* screen = ScreenCreate(320, 240, 16);
  ASSERT_NE(nullptr, screen);
  ASSERT_EQ(1, TextEnabled());
  const unsigned char line[] = {0x41, 0x7F, 0x80, 0xC8, 0xFF, 0};
  TextPrint(reinterpret_cast<const char*>(line));
  ASSERT_EQ(1, TextLineCount());
  EXPECT_EQ(200, static_cast<unsigned char>(TextLine(0)[3]));
  TextDraw(screen->display);
  for (int i = 0; i < 5; ++i) {
    int c = line[i];
    uint32_t rgb = CellColour(8 * (c % 16), 8 * (c / 16));
    uint16_t cell = Rgb565(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
    EXPECT_EQ(cell, PixelAt(screen->display, 8 * i + 4, 4)) << "byte " << c;
  }
  ScreenDestroy(screen);
}

// ---- the demo scenes' float arithmetic ----
// Each float operation rounds on its own (no fused multiply-add); sin, cos and atan2 run in
// double and their results are rounded to float. Inputs pass through a volatile so that the
// compiler cannot fold the library calls at build time with its own, exact, arithmetic.
// On processors with fused multiply-add, x86-64's libm runs variants of sin, cos and atan2
// whose double results differ from armel's in the last bit for about one input in a
// thousand; the rounding to float hides that, so the same literals hold on both.

static float Runtime(float value) {
  volatile float kept = value;
  return kept;
}

static uint32_t Bits(float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

static ::testing::AssertionResult SameBits(const char*, const char* expression, uint32_t expected,
                                           float actual) {
  if (Bits(actual) == expected) return ::testing::AssertionSuccess();
  float wanted;
  memcpy(&wanted, &expected, sizeof wanted);
  char text[160];
  snprintf(text, sizeof text, "%s is %a (0x%08x), expected %a (0x%08x)", expression,
           static_cast<double>(actual), Bits(actual), static_cast<double>(wanted), expected);
  return ::testing::AssertionFailure() << text;
}
#define EXPECT_BITS(expected, actual) EXPECT_PRED_FORMAT2(SameBits, expected, actual)

const double FULL_TURN = 6.283185307;

static float WrapTurn(float angle) {
  if (angle < 0.0f) angle = static_cast<float>(static_cast<double>(angle) + FULL_TURN);
  if (static_cast<double>(angle) > FULL_TURN) {
    angle = static_cast<float>(static_cast<double>(angle) - FULL_TURN);
  }
  return angle;
}

// Demo one: the square at rest or held, turned by `rotation`.
struct Square {
  int centerX;
  int centerY;
  float rotation;
  float grabAngle;
  float grabDistance;
};

// The pen's offset in the square's own frame, and the grab that it makes.
static bool SquareGrab(Square* square, int px, int py, float* lx, float* ly) {
  float dx = static_cast<float>(px - square->centerX);
  float dy = static_cast<float>(py - square->centerY);
  double a = static_cast<double>(-square->rotation);
  double c = cos(a);
  double s = sin(a);
  *lx = static_cast<float>(static_cast<double>(dx) * c - static_cast<double>(dy) * s);
  *ly = static_cast<float>(static_cast<double>(dx) * s + static_cast<double>(dy) * c);
  if (!(*lx < 40.0f && *lx > -40.0f && *ly < 40.0f && *ly > -40.0f)) return false;
  square->grabDistance = sqrtf(dx * dx + dy * dy);
  double angle = atan2(static_cast<double>(*ly), static_cast<double>(*lx));
  square->grabAngle = WrapTurn(static_cast<float>(angle));
  return true;
}

static void SquareTurnAndPull(Square* square, int px, int py) {
  float dx = static_cast<float>(px - square->centerX);
  float dy = static_cast<float>(py - square->centerY);
  float dist = sqrtf(dx * dx + dy * dy);
  float pa = static_cast<float>(atan2(static_cast<double>(dy), static_cast<double>(dx)));
  if (pa < 0.0f) pa = static_cast<float>(static_cast<double>(pa) + 6.2831852);
  float t = square->rotation + square->grabAngle;
  float u = pa - t;
  square->rotation = WrapTurn(square->rotation + u);
  if (square->grabDistance < dist) {
    float m = dist - square->grabDistance;
    float mx = static_cast<float>(cos(static_cast<double>(pa)) * static_cast<double>(m));
    float my = static_cast<float>(sin(static_cast<double>(pa)) * static_cast<double>(m));
    square->centerX += static_cast<int>(mx);
    square->centerY += static_cast<int>(my);
  }
}

static float SquareSpriteAngle(float rotation) {
  int n = static_cast<int>(static_cast<double>(rotation) * 360.0 / 6.2831852);
  return static_cast<float>(360 - n);
}

struct GrabCase {
  float rotation;
  int dx, dy;
  bool taken;
  uint32_t lx, ly, distance, angle;  // distance and angle only when taken
};

TEST(DemoFloats, SquareGrabTest) {
  const GrabCase cases[] = {
      {0.0f, 30, 0, true, 0x41f00000, 0x00000000, 0x41f00000, 0x00000000},   // 30, 0
      {0.0f, 39, 0, true, 0x421c0000, 0x00000000, 0x421c0000, 0x00000000},
      {0.0f, 40, 0, false, 0x42200000, 0x00000000, 0, 0},
      {0.0f, 0, -40, false, 0x00000000, 0xc2200000, 0, 0},
      {0.7853982f, 50, 0, true, 0x420d6bde, 0xc20d6bde, 0x42480000, 0x40afeddf},  // a corner
      {2.5f, -33, 17, true, 0x42127273, 0x40c42a1a, 0x42147c56, 0x3e29e104},
      {5.9f, 21, 38, false, 0x40a8a1b1, 0x422c61e2, 0, 0},
  };
  for (const GrabCase& item : cases) {
    SCOPED_TRACE(testing::Message() << "rotation " << item.rotation << ", pen " << item.dx << ","
                                    << item.dy);
    Square square = {160, 120, Runtime(item.rotation), 0.0f, 0.0f};
    float lx;
    float ly;
    EXPECT_EQ(item.taken, SquareGrab(&square, 160 + item.dx, 120 + item.dy, &lx, &ly));
    EXPECT_BITS(item.lx, lx);
    EXPECT_BITS(item.ly, ly);
    if (item.taken) {
      EXPECT_BITS(item.distance, square.grabDistance);
      EXPECT_BITS(item.angle, square.grabAngle);
    }
  }
}

TEST(DemoFloats, SquareTurnPullAndSpriteAngle) {
  Square square = {160, 120, Runtime(0.0f), 0.0f, 0.0f};
  float lx;
  float ly;
  ASSERT_TRUE(SquareGrab(&square, 190, 120, &lx, &ly));
  Square pulled = square;
  SquareTurnAndPull(&pulled, 220, 120);
  EXPECT_EQ(190, pulled.centerX);
  EXPECT_BITS(0x00000000, pulled.rotation);
  SquareTurnAndPull(&square, 160, 150);  // a quarter turn, no pull
  EXPECT_EQ(160, square.centerX);
  EXPECT_EQ(120, square.centerY);
  EXPECT_BITS(0x3fc90fdb, square.rotation);  // 1.5707964
  EXPECT_BITS(0x43870000, SquareSpriteAngle(square.rotation));  // 270
  for (auto [rotation, angle] : {std::pair<float, uint32_t>{0.0f, 0x43b40000},
                                 {3.1415927f, 0x43340000}, {6.283185f, 0x3f800000}}) {
    EXPECT_BITS(angle, SquareSpriteAngle(Runtime(rotation))) << "rotation " << rotation;
  }
}

// The pen walks a long bent path while it holds the square: every step's rounding feeds the
// next, so a single differing bit anywhere shows in the end state.
TEST(DemoFloats, SquareDraggedAlongAPath) {
  Square square = {160, 120, Runtime(0.0f), 0.0f, 0.0f};
  float lx;
  float ly;
  ASSERT_TRUE(SquareGrab(&square, 185, 131, &lx, &ly));
  for (int step = 0; step < 400; ++step) {
    int px = 160 + (step * 37) % 150 - 75 + step / 8;
    int py = 120 + (step * 23) % 110 - 55 - step / 11;
    SquareTurnAndPull(&square, px, py);
  }
  EXPECT_EQ(188, square.centerX);
  EXPECT_EQ(52, square.centerY);
  EXPECT_BITS(0x3f4c2a30, square.rotation);
  EXPECT_BITS(0x439d8000, SquareSpriteAngle(square.rotation));
}

// Demo two: the disc after it was flung.
struct Disc {
  float posX;
  float posY;
  float direction;
  float speed;
};

// The last held step's pen motion, taken backwards as the scene takes it.
static Disc DiscFling(int centerX, int centerY, int mdx, int mdy) {
  Disc disc;
  disc.direction = static_cast<float>(atan2(static_cast<double>(Runtime(static_cast<float>(mdy))),
                                            static_cast<double>(mdx)) +
                                      3.1415926535);
  float fx = static_cast<float>(mdx);
  float fy = static_cast<float>(mdy);
  disc.speed = sqrtf(fx * fx + fy * fy);
  disc.posX = static_cast<float>(centerX);
  disc.posY = static_cast<float>(centerY);
  return disc;
}

static float DiscMirrorX(float direction) {
  double d = direction;
  return static_cast<float>(atan2(sin(d), -cos(d)));
}

static float DiscMirrorY(float direction) {
  double d = direction;
  return static_cast<float>(atan2(-sin(d), cos(d)));
}

// At an edge line the motion is mirrored and the centre put back on the line.
static void DiscBounce(float* position, float low, float high, float* direction,
                       float (*mirror)(float)) {
  if (*position < low) {
    *direction = mirror(*direction);
    *position = low;
  }
  if (*position > high) {
    *direction = mirror(*direction);
    *position = high;
  }
}

// One glide step with the pen up; false once the disc rests.
static bool DiscGlide(Disc* disc) {
  double s = disc->speed;
  if (!(s > 0.1)) return false;
  double d = disc->direction;
  disc->posX = static_cast<float>(static_cast<double>(disc->posX) + cos(d) * s);
  disc->posY = static_cast<float>(static_cast<double>(disc->posY) + sin(d) * s);
  disc->speed = static_cast<float>(s - 0.1);
  DiscBounce(&disc->posX, 24.0f, 296.0f, &disc->direction, DiscMirrorX);
  DiscBounce(&disc->posY, 24.0f, 216.0f, &disc->direction, DiscMirrorY);
  return true;
}

struct FlingCase {
  int mdx, mdy;
  uint32_t direction, speed;
};

TEST(DemoFloats, DiscFlingDirectionAndSpeed) {
  const FlingCase cases[] = {
      {-3, 0, 0x40c90fdb, 0x40400000},     // dragged right: about 6.2831855
      {0, -1, 0x3fc90fdb, 0x3f800000},     // dragged down: about 1.5707964
      {0, 0, 0x40490fdb, 0x00000000},      // no motion
      {5, -12, 0x3ffb985f, 0x41500000},    // speed 13
      {-7, 3, 0x40bc1afb, 0x40f3b46a},
      {1, 1, 0x407b53d1, 0x3fb504f3},
      {-400, 399, 0x40aff820, 0x440d3ea4},
  };
  for (const FlingCase& item : cases) {
    SCOPED_TRACE(testing::Message() << "motion " << item.mdx << "," << item.mdy);
    Disc disc = DiscFling(160, 120, item.mdx, item.mdy);
    EXPECT_BITS(item.direction, disc.direction);
    EXPECT_BITS(item.speed, disc.speed);
  }
}

TEST(DemoFloats, DiscSlowsDownInNineSteps) {
  Disc disc = DiscFling(160, 120, -1, 0);
  // each the float nearest to the previous speed less the double 0.1
  const uint32_t speeds[] = {0x3f800000, 0x3f666666, 0x3f4ccccc, 0x3f333332, 0x3f199998,
                             0x3efffffd, 0x3eccccca, 0x3e999997, 0x3e4cccc8};
  for (uint32_t speed : speeds) {
    EXPECT_BITS(speed, disc.speed);
    ASSERT_TRUE(DiscGlide(&disc));
  }
  EXPECT_FALSE(DiscGlide(&disc));
  EXPECT_BITS(0x3dccccc3, disc.speed);  // just below 0.1
  EXPECT_BITS(0x43256666, disc.posX);   // about 165.4
  EXPECT_BITS(0x42f00000, disc.posY);
}

// A step whose product cos(d)*s, rounded on its own, tips the sum onto exactly 200.0; fused
// into one multiply-add, the same step gives 200.00002.
TEST(DemoFloats, DiscGlideRoundsProductAndSumApart) {
  Disc disc = {Runtime(0x1.b56d08p+7f), 120.0f, Runtime(0x1.0dp+2f), Runtime(0x1.330ff4p+5f)};
  ASSERT_TRUE(DiscGlide(&disc));
  EXPECT_BITS(0x43480000, disc.posX);
}

TEST(DemoFloats, DiscBouncesUntilItRests) {
  for (auto [mdx, mdy, x, y, direction, steps] :
       {std::tuple<int, int, uint32_t, uint32_t, uint32_t, int>{
            -29, -17, 0x42780f52, 0x434d3248, 0x402720cc, 336},
        {31, 8, 0x438676fc, 0x426553c0, 0x4038e601, 320},
        {-2, 40, 0x4227ac20, 0x43064330, 0x3fcf74e2, 400}}) {
    SCOPED_TRACE(testing::Message() << "motion " << mdx << "," << mdy);
    Disc disc = DiscFling(150, 110, mdx, mdy);
    int count = 0;
    while (DiscGlide(&disc)) ++count;
    EXPECT_EQ(steps, count);
    EXPECT_BITS(x, disc.posX);
    EXPECT_BITS(y, disc.posY);
    EXPECT_BITS(direction, disc.direction);
  }
}
