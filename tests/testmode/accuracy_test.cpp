// The accuracy page: the least-squares fit on its own, then the page through the whole
// program with a panel whose readings carry a known affine distortion.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "tests/support/touch_script.h"
#include "tests/testmode/mode_drive.h"
#include "testmode/affine_fit.h"

namespace {

struct Affine {
  double a, b, c, d, e, f;
};

TEST(AffineFitTest, RecoversAnExactAffineMapFromItsPoints) {
  const Affine maps[] = {
      {0.0853, 0.0, -17.0, 0.0, -0.064, 252.8},  // the program's own scaling
      {1.0, 0.0, 0.0, 0.0, 1.0, 0.0},
      {0.07, 0.012, -3.5, -0.009, -0.061, 250.0},  // turned and sheared
      {-0.08, 0.0, 330.0, 0.0, 0.065, -10.0},      // both axes mirrored
  };
  const double rawX[] = {300, 3800, 3700, 250, 2000, 1000};
  const double rawY[] = {280, 350, 3900, 3600, 2100, 3000};
  for (const Affine& m : maps) {
    double x[6], y[6];
    for (int i = 0; i < 6; ++i) {
      x[i] = m.a * rawX[i] + m.b * rawY[i] + m.c;
      y[i] = m.d * rawX[i] + m.e * rawY[i] + m.f;
    }
    for (int n : {3, 5, 6}) {
      AffineFit fit = {};
      ASSERT_EQ(0, AffineFitSolve(rawX, rawY, x, y, n, &fit)) << n;
      const double got[] = {fit.a, fit.b, fit.c, fit.d, fit.e, fit.f};
      const double want[] = {m.a, m.b, m.c, m.d, m.e, m.f};
      for (int k = 0; k < 6; ++k) EXPECT_NEAR(want[k], got[k], 1e-9) << "coefficient " << k << " of " << n;
    }
  }
}

TEST(AffineFitTest, LeastSquaresBalancesTheMisses) {
  // Four corners of a square, one point off by 4 in x: what no plane can follow is the
  // saddle (1, -1, 1, -1) round the square, so the fit misses each point by 1 in turn.
  const double rawX[] = {0, 10, 10, 0};
  const double rawY[] = {0, 0, 10, 10};
  const double x[] = {4, 10, 10, 0};
  const double y[] = {0, 0, 10, 10};
  AffineFit fit = {};
  ASSERT_EQ(0, AffineFitSolve(rawX, rawY, x, y, 4, &fit));
  const double misses[] = {1, -1, 1, -1};
  for (int i = 0; i < 4; ++i) {
    double fx, fy;
    AffineFitApply(fit, rawX[i], rawY[i], &fx, &fy);
    EXPECT_NEAR(x[i] - misses[i], fx, 1e-12) << i;
    EXPECT_NEAR(y[i], fy, 1e-12) << i;
  }
}

TEST(AffineFitTest, ReadingsInALineOrTooFewGiveNoFit) {
  const double lineX[] = {100, 200, 300, 400, 500};
  const double lineY[] = {150, 250, 350, 450, 550};
  const double same[] = {7, 7, 7, 7, 7};
  AffineFit fit = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(-1, AffineFitSolve(lineX, lineY, lineX, lineY, 5, &fit));
  EXPECT_EQ(-1, AffineFitSolve(same, same, lineX, lineY, 5, &fit));
  EXPECT_EQ(-1, AffineFitSolve(lineX, same, lineX, lineY, 2, &fit));
  EXPECT_EQ(1.0, fit.a);
  EXPECT_EQ(6.0, fit.f);
}

TEST(AffineFitTest, PointercalTextIsTheSevenIntegers) {
  AffineFit fit = {0.5, 0.0, -17.25, 0.0, -0.064, 256.0};
  char text[160];
  AffineFitFormat(fit, text, sizeof text);
  EXPECT_STREQ("32768 0 -1130496 0 -4194 16777216 65536\n", text);
}

// Readings r = A s + t of screen point s, with
// A = [[12, 1/4], [1/8, -15]] and t = (200, 3900): whole numbers at every target.
TouchSample Distorted(int pen, int x, int y) {
  TouchSample record;
  record.pen = static_cast<uint16_t>(pen);
  record.rawX = static_cast<uint16_t>(200 + 12 * x + y / 4);
  record.rawY = static_cast<uint16_t>(3900 - 15 * y + x / 8);
  return record;
}

int ScaledX(int rawX) { return (rawX * 320 - 64000) / 3750; }
int ScaledY(int rawY) { return 240 - (rawY * 240 - 48000) / 3750; }

class AccuracyPageTest : public ModeTest {
 protected:
  void SetUp() override {
    ModeTest::SetUp();
    StartOnPage(TEST_PAGE_ACCURACY);
  }
  // One frame with a raw reading of the panel.
  void Sample(const TouchSample& record, const std::vector<std::string>& events = {}) {
    for (const std::string& event : events) PushSessionEvents(StepFromLine("- off " + event));
    TouchScriptAppend(record);
    AppFrameLogic(&loop);
    AppFrameDraw(&loop);
  }
  // A touch whose readings wander about the target's reading, with one wild sample that
  // the median leaves out; then the pen lifts.
  void TouchTarget(int i) {
    TouchSample centre = Distorted(1, ACCURACY_TARGET_X[i], ACCURACY_TARGET_Y[i]);
    const int jitter[][2] = {{-3, 2}, {0, 0}, {200, -300}, {3, -2}, {0, 0}};
    for (const auto& j : jitter) {
      TouchSample record = centre;
      record.rawX = static_cast<uint16_t>(centre.rawX + j[0]);
      record.rawY = static_cast<uint16_t>(centre.rawY + j[1]);
      Sample(record);
    }
    Sample(TouchSampleForPoint(PEN_UP, 0, 239));
  }
  const AccuracyPage& Page() const { return Mode()->accuracy; }
};

TEST_F(AccuracyPageTest, ErrorsAndFitRecoverTheDistortion) {
  for (int i = 0; i < ACCURACY_TARGETS; ++i) TouchTarget(i);
  ASSERT_EQ(ACCURACY_TARGETS, Page().current);
  for (int i = 0; i < ACCURACY_TARGETS; ++i) {
    TouchSample reading = Distorted(1, ACCURACY_TARGET_X[i], ACCURACY_TARGET_Y[i]);
    double error = std::hypot(ScaledX(reading.rawX) - ACCURACY_TARGET_X[i], ScaledY(reading.rawY) - ACCURACY_TARGET_Y[i]);
    EXPECT_DOUBLE_EQ(error, Page().error[i]) << "target " << i;
    EXPECT_EQ(reading.rawX, Page().rawX[i]);
    EXPECT_EQ(reading.rawY, Page().rawY[i]);
  }
  ASSERT_TRUE(Page().fitted);
  // the inverse of A; c and f show in the readings mapped back onto the targets below
  const double det = 12.0 * -15.0 - 0.25 * 0.125;
  const AffineFit& fit = Page().fit;
  EXPECT_NEAR(-15.0 / det, fit.a, 1e-12);
  EXPECT_NEAR(-0.25 / det, fit.b, 1e-12);
  EXPECT_NEAR(-0.125 / det, fit.d, 1e-12);
  EXPECT_NEAR(12.0 / det, fit.e, 1e-12);
  for (int i = 0; i < ACCURACY_TARGETS; ++i) {
    TouchSample reading = Distorted(1, ACCURACY_TARGET_X[i], ACCURACY_TARGET_Y[i]);
    double x, y;
    AffineFitApply(fit, reading.rawX, reading.rawY, &x, &y);
    EXPECT_NEAR(ACCURACY_TARGET_X[i], x, 1e-9);
    EXPECT_NEAR(ACCURACY_TARGET_Y[i], y, 1e-9);
  }
  EXPECT_LT(Page().worstResidual, 1e-9);

  Sample(TouchSampleForPoint(PEN_UP, 0, 239), {"j0+12"});
  Sample(TouchSampleForPoint(PEN_UP, 0, 239), {"j0-12"});
  std::ifstream file("pointercal");
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ("5460 91 -1447002 46 -4368 17027302 65536\n", text.str());
  EXPECT_STREQ("WROTE pointercal", Page().message);
}

TEST_F(AccuracyPageTest, PassWithinTheRadiusAndFailJustBeyond) {
  const TestPalette& colours = Mode()->colours;
  // target 1 (32, 32) missed by exactly the radius, target 2 (288, 32) by one pixel more
  Sample(TouchSampleForPoint(PEN_DOWN, 32 + ACCURACY_RADIUS, 32));
  Sample(TouchSampleForPoint(PEN_UP, 0, 239));
  Sample(TouchSampleForPoint(PEN_DOWN, 288, 32 + ACCURACY_RADIUS + 1));
  Sample(TouchSampleForPoint(PEN_UP, 0, 239));
  EXPECT_EQ(ACCURACY_RADIUS, Page().error[0]);
  EXPECT_EQ(ACCURACY_RADIUS + 1, Page().error[1]);
  // each target's radius circle shows its verdict; the next target waits in its own colour
  EXPECT_EQ(colours.pass, At(32 - ACCURACY_RADIUS, 32 + 0));
  EXPECT_EQ(colours.fail, At(288 - ACCURACY_RADIUS, 32));
  EXPECT_EQ(colours.target, At(288 - ACCURACY_RADIUS, 208));
  EXPECT_EQ(colours.dim, At(32 - ACCURACY_RADIUS, 208));
  Press(13);  // B: from the start again
  EXPECT_EQ(0, Page().current);
  EXPECT_EQ(colours.target, At(32 - ACCURACY_RADIUS, 32));
}

TEST_F(AccuracyPageTest, AFolderThatCannotTakeTheFileSaysSoOnTheScreen) {
  // a folder in the file's place stops the write for any user, root included
  ASSERT_EQ(0, mkdir("pointercal", 0755));
  for (int i = 0; i < ACCURACY_TARGETS; ++i) TouchTarget(i);
  const int messageY = 144 + 40;
  auto lit = [this, messageY]() {
    int count = 0;
    for (int y = messageY; y < messageY + 8; ++y) {
      for (int x = 0; x < 320; ++x) count += At(x, y) == 0xFFFF;
    }
    return count;
  };
  EXPECT_EQ(0, lit());
  Press(12);
  EXPECT_STREQ("pointercal NOT WRITTEN: Is a directory", Page().message);
  EXPECT_GT(lit(), 0);
}

TEST_F(AccuracyPageTest, NoWriteBeforeTheFit) {
  TouchTarget(0);
  Press(12);
  EXPECT_STREQ("", Page().message);
  std::ifstream file("pointercal");
  EXPECT_FALSE(file.good());
}

}  // namespace
