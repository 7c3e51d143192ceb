// The accuracy page through the whole program with a scripted panel whose readings carry a
// known affine distortion: touches held still and refused, the fit in the device's units
// and what refuses it, the written file applied as tslib applies it, the fit applied to
// the pointer and checked on nine targets, and the pointer given back its fixed scaling.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "calibrate/calibrate.h"
#include "tests/calibrate/consumers.h"
#include "tests/support/touch_script.h"
#include "tests/testmode/mode_drive.h"

namespace {

const int BUTTON_A = 12, BUTTON_B = 13, BUTTON_X = 14, BUTTON_Y = 15;

// Readings r = A s + t of screen point s, with A = [[12, 1/4], [1/8, -15]] and
// t = (200, 3900): whole numbers at every target of the fit.
double ReadingX(double x, double y) { return 200 + 12 * x + y / 4; }
double ReadingY(double x, double y) { return 3900 - 15 * y + x / 8; }

int ScaledX(int rawX) { return (rawX * 320 - 64000) / 3750; }
int ScaledY(int rawY) { return 240 - (rawY * 240 - 48000) / 3750; }

class AccuracyPageTest : public ModeTest {
 protected:
  void SetUp() override {
    ModeTest::SetUp();
    unsetenv("TSLIB_CALIBFILE");
    CalibrateConfigure({nullptr, -1, 0, 0});
    StartOnPage(TEST_PAGE_ACCURACY);
  }
  void TearDown() override {
    ModeTest::TearDown();
    CalibrateConfigure({nullptr, -1, 0, 0});
  }
  // One frame of a raw driver: its sample is the device's values.
  void Raw(int pen, int rawX, int rawY, const std::vector<std::string>& events = {}) {
    TouchSample sample = {};
    sample.pen = static_cast<uint16_t>(pen);
    sample.rawX = static_cast<uint16_t>(rawX);
    sample.rawY = static_cast<uint16_t>(rawY);
    for (const std::string& event : events) PushSessionEvents(StepFromLine("- off " + event));
    TouchScriptAppend(sample);
    AppFrameLogic(&loop);
    AppFrameDraw(&loop);
  }
  // One frame of a device whose own values are not the sample's: the pointer's fixed
  // scaling shows pixel (x, y), the device says (deviceX, deviceY).
  void Values(int pen, int x, int y, int32_t deviceX, int32_t deviceY, const std::vector<TouchReport>& reports = {}) {
    TouchRead read = {};
    read.kind = TOUCH_READ_SAMPLE;
    read.sample = TouchSampleForPoint(pen, x, y);
    read.hasValues = 1;
    read.values = {deviceX, deviceY, TOUCH_NO_PRESSURE};
    TouchScriptAppendRead(read, reports);
    AppFrameLogic(&loop);
    AppFrameDraw(&loop);
  }
  void Lift() { Raw(PEN_UP, 0, 0); }
  // A touch that lands wild, then is held still with a little jitter; then the pen lifts.
  void Touch(double x, double y) {
    int rawX = static_cast<int>(std::lround(ReadingX(x, y))), rawY = static_cast<int>(std::lround(ReadingY(x, y)));
    const int jitter[][2] = {{200, -300}, {-3, 2}, {0, 0}, {3, -2}, {0, 0}, {0, 0}, {0, 0}};
    for (const auto& j : jitter) Raw(PEN_DOWN, rawX + j[0], rawY + j[1]);
    Lift();
  }
  void TouchFitTargets() {
    for (int i = 0; i < ACCURACY_TARGETS; ++i) Touch(ACCURACY_TARGET_X[i], ACCURACY_TARGET_Y[i]);
  }
  int LitOnLine(int y) {
    int count = 0;
    for (int row = y; row < y + 8; ++row) {
      for (int x = 0; x < 320; ++x) count += At(x, row) == 0xFFFF;
    }
    return count;
  }
  const AccuracyPage& Page() const { return Mode()->accuracy; }
};

TEST_F(AccuracyPageTest, TheFitInDeviceUnitsRecoversTheDistortion) {
  TouchFitTargets();
  ASSERT_EQ(ACCURACY_TARGETS, Page().current);
  for (int i = 0; i < ACCURACY_TARGETS; ++i) {
    int rawX = static_cast<int>(ReadingX(ACCURACY_TARGET_X[i], ACCURACY_TARGET_Y[i]));
    int rawY = static_cast<int>(ReadingY(ACCURACY_TARGET_X[i], ACCURACY_TARGET_Y[i]));
    double error = std::hypot(ScaledX(rawX) - ACCURACY_TARGET_X[i], ScaledY(rawY) - ACCURACY_TARGET_Y[i]);
    EXPECT_DOUBLE_EQ(error, Page().error[i]) << "target " << i;
    EXPECT_EQ(rawX, Page().deviceX[i]);  // the median of the still samples, the wild one left out
    EXPECT_EQ(rawY, Page().deviceY[i]);
    EXPECT_LT(Page().residual[i], 1e-9);
    EXPECT_LT(Page().leaveOneOut[i], 1e-9);
  }
  ASSERT_EQ(ACCURACY_FITTED, Page().fitState);
  const double det = 12.0 * -15.0 - 0.25 * 0.125;  // the inverse of A
  const AffineFit& fit = Page().fit;
  EXPECT_NEAR(-15.0 / det, fit.a, 1e-12);
  EXPECT_NEAR(-0.25 / det, fit.b, 1e-12);
  EXPECT_NEAR(-0.125 / det, fit.d, 1e-12);
  EXPECT_NEAR(12.0 / det, fit.e, 1e-12);
  EXPECT_STREQ("GOOD", AccuracyVerdict(Page().worstLeaveOneOut));
  // a raw driver states no axes: only tslib's file, and the page says so
  EXPECT_GT(LitOnLine(232), 0);

  Press(BUTTON_A);
  EXPECT_STREQ("WROTE pointercal", Page().message);
  EXPECT_EQ("", ReadBytes("pointercal-udev.rules"));
  TslibLinear linear = TslibReadPointercal(ReadBytes("pointercal"));
  EXPECT_EQ(320u, linear.calResX);
  EXPECT_EQ(240u, linear.calResY);
  EXPECT_EQ(0, linear.rot);
  EXPECT_EQ(131072, linear.a[6]);  // a raw driver's 16 bits leave room for no more
  for (int i = 0; i < ACCURACY_CHECK_TARGETS; ++i) {
    int x, y, tx = ACCURACY_CHECK_X[i], ty = ACCURACY_CHECK_Y[i];
    TslibApply(linear, static_cast<int>(std::lround(ReadingX(tx, ty))), static_cast<int>(std::lround(ReadingY(tx, ty))),
               0, 0, &x, &y);
    EXPECT_EQ(tx, x);
    EXPECT_EQ(ty, y);
  }
}

TEST_F(AccuracyPageTest, PassWithinTheRadiusAndFailJustBeyond) {
  const TestPalette& colours = Mode()->colours;
  // target 1 (32, 32) missed by exactly the radius, target 2 (288, 32) by one pixel more
  for (int frame = 0; frame < 6; ++frame) Frame(PEN_DOWN, 32 + ACCURACY_RADIUS, 32);
  Lift();
  for (int frame = 0; frame < 6; ++frame) Frame(PEN_DOWN, 288, 32 + ACCURACY_RADIUS + 1);
  Lift();
  EXPECT_EQ(ACCURACY_RADIUS, Page().error[0]);
  EXPECT_EQ(ACCURACY_RADIUS + 1, Page().error[1]);
  // each target's radius circle shows its verdict; the next target waits in its own colour
  EXPECT_EQ(colours.pass, At(32 - ACCURACY_RADIUS, 32));
  EXPECT_EQ(colours.fail, At(288 - ACCURACY_RADIUS, 32));
  EXPECT_EQ(colours.target, At(288 - ACCURACY_RADIUS, 208));
  EXPECT_EQ(colours.dim, At(32 - ACCURACY_RADIUS, 208));
  Press(BUTTON_B);  // from the start again
  EXPECT_EQ(0, Page().current);
  EXPECT_EQ(colours.target, At(32 - ACCURACY_RADIUS, 32));
}

TEST_F(AccuracyPageTest, ATouchNotHeldStillIsRefusedAndTakenAgain) {
  const TestPalette& colours = Mode()->colours;
  int rawX = static_cast<int>(ReadingX(32, 32)), rawY = static_cast<int>(ReadingY(32, 32));
  for (int frame = 0; frame < ACCURACY_STILL_SAMPLES - 1; ++frame) Raw(PEN_DOWN, rawX, rawY);
  EXPECT_EQ(colours.target, At(32 - ACCURACY_RADIUS, 32));
  Lift();
  EXPECT_EQ(0, Page().current);
  EXPECT_STREQ("REFUSED: 4 STILL SAMPLES, HOLD LONGER", Page().message);
  EXPECT_GT(LitOnLine(184), 0);

  // within a few pixels of the first all along, but spread too widely: 16 units about
  // the mean, 1.4 pixels at 11.7 units a pixel
  const int wander[] = {0, 30, -5, 30, -5, 30};
  for (int dx : wander) Raw(PEN_DOWN, rawX + dx, rawY);
  Lift();
  EXPECT_EQ(0, Page().current);
  EXPECT_STREQ("REFUSED: SPREAD 1.4 PX, HOLD STILL", Page().message);

  // held still long enough, the target lights: the pen may lift
  for (int frame = 0; frame < ACCURACY_STILL_SAMPLES; ++frame) Raw(PEN_DOWN, rawX, rawY);
  EXPECT_EQ(colours.lit, At(32 - ACCURACY_RADIUS, 32));
  Lift();
  EXPECT_EQ(1, Page().current);
  EXPECT_STREQ("", Page().message);
}

TEST_F(AccuracyPageTest, TheReportsOfARead) {
  // three reports a read, each with the pen down but one; two reads make five samples
  auto report = [](int pen, int32_t x) { return TouchReport{0, pen, {x, 3000, TOUCH_NO_PRESSURE}}; };
  Values(PEN_DOWN, 32, 32, 1000, 3000, {report(1, 1000), report(1, 1002), report(0, 9000)});
  Values(PEN_DOWN, 32, 32, 1000, 3000, {report(1, 1004), report(1, 1006), report(1, 1008)});
  Lift();
  ASSERT_EQ(1, Page().current);
  EXPECT_EQ(1004, Page().deviceX[0]);
}

TEST_F(AccuracyPageTest, AReadWithoutTheDevicesValuesGivesTheRawCoordinates) {
  // as a session of the first version replays: the sample alone
  TouchRead read = {};
  read.kind = TOUCH_READ_SAMPLE;
  read.sample = TouchSampleForPoint(PEN_DOWN, 32, 32);
  for (int frame = 0; frame < 6; ++frame) {
    TouchScriptAppendRead(read);
    AppFrameLogic(&loop);
    AppFrameDraw(&loop);
  }
  Lift();
  ASSERT_EQ(1, Page().current);
  EXPECT_EQ(read.sample.rawX, Page().deviceX[0]);
  EXPECT_EQ(read.sample.rawY, Page().deviceY[0]);
}

TEST_F(AccuracyPageTest, TouchesThatCannotGiveAFitAreRefusedWithTheReason) {
  TouchDeviceInfo vast = {};
  vast.hasAxes = 1;
  vast.x = {0, 2000000000, 0};
  vast.y = {0, 2000000000, 0};
  const struct {
    const char* what;
    int32_t x0, xx, y0, yy, xy;  // device = (x0 + xx * x + xy * y, y0 + yy * y)
    int vastAxes;
    const char* refusal;
  } cases[] = {
      {"in a line", 1000, 10, 1000, 0, 10, 0, "THE TOUCHES LIE IN A LINE"},
      {"a few units apart", 2000, 0, 2000, 0, 0, 0, "THE TOUCHES SPAN TOO LITTLE"},
      {"a range beyond 32 bits", 1000000, 3000, 1000000, 3000, 0, 1, "IT NEEDS MORE THAN 32 BITS"},
  };
  for (const auto& c : cases) {
    TouchScriptSetInfo(c.vastAxes ? vast : TouchDeviceInfo());
    Press(BUTTON_B);
    for (int i = 0; i < ACCURACY_TARGETS; ++i) {
      int x = ACCURACY_TARGET_X[i], y = ACCURACY_TARGET_Y[i];
      // a few units apart: one unit for every hundred pixels
      int32_t deviceX = c.xx != 0 ? c.x0 + c.xx * x + c.xy * y : c.x0 + x / 100;
      int32_t deviceY = c.yy != 0 ? c.y0 + c.yy * y : (c.xy != 0 ? deviceX : c.y0 + y / 100);
      for (int frame = 0; frame < 6; ++frame) Values(PEN_DOWN, x, y, deviceX, deviceY);
      Lift();
    }
    ASSERT_EQ(ACCURACY_TARGETS, Page().current) << c.what;
    EXPECT_EQ(ACCURACY_REFUSED, Page().fitState) << c.what;
    EXPECT_STREQ(c.refusal, Page().refusal) << c.what;
    Press(BUTTON_A);
    EXPECT_EQ("", ReadBytes("pointercal")) << c.what;
    Press(BUTTON_X);
    EXPECT_STREQ("NOTHING TO APPLY: TOUCH THE FIVE FIRST", Page().message);
    EXPECT_EQ(0, Page().checking);
  }
}

TEST_F(AccuracyPageTest, AFolderThatCannotTakeTheFileSaysSoOnTheScreen) {
  // a folder in the file's place stops the write for any user, root included
  ASSERT_EQ(0, mkdir("pointercal", 0755));
  TouchFitTargets();
  EXPECT_EQ(0, LitOnLine(184));
  Press(BUTTON_A);
  EXPECT_STREQ("NOT WRITTEN: Is a directory", Page().message);
  EXPECT_STREQ("pointercal; OLD FILES KEPT", Page().detail);
  EXPECT_GT(LitOnLine(184), 0);
  EXPECT_GT(LitOnLine(224), 0);
}

TEST_F(AccuracyPageTest, NoWriteBeforeTheFit) {
  Touch(32, 32);
  Press(BUTTON_A);
  EXPECT_STREQ("", Page().message);
  EXPECT_EQ("", ReadBytes("pointercal"));
}

TEST_F(AccuracyPageTest, TheFitAppliedToThePointerIsCheckedOnNineTargets) {
  CalibrateConfigure({nullptr, 1, 64.0, 48.0});  // a quarter turn for other programs; 0.2 mm a pixel
  TouchFitTargets();
  Press(BUTTON_X);
  ASSERT_NE(nullptr, PointerCalibration());
  EXPECT_EQ(0, memcmp(&Page().calibration, PointerCalibration(), sizeof(Calibration)));
  EXPECT_EQ(1, PointerCalibration()->rotation);
  EXPECT_EQ(1, Page().checking);
  EXPECT_STREQ("APPLIED: TOUCH THE NINE TARGETS", Page().message);
  // the pointer itself lands on a target where the fixed scaling misses it
  Raw(PEN_DOWN, static_cast<int>(ReadingX(160, 120)), static_cast<int>(ReadingY(160, 120)));
  EXPECT_EQ(160, PointerX());
  EXPECT_EQ(120, PointerY());
  Lift();

  for (int i = 0; i < ACCURACY_CHECK_TARGETS; ++i) Touch(ACCURACY_CHECK_X[i], ACCURACY_CHECK_Y[i]);
  ASSERT_EQ(ACCURACY_CHECK_TARGETS, Page().current);
  double largest = 0.0;
  for (int i = 0; i < ACCURACY_CHECK_TARGETS; ++i) {
    // what rounding leaves: the readings' to whole units, the file's coefficients to 1/65536
    EXPECT_LT(Page().error[i], 0.2) << i;
    EXPECT_NEAR(Page().error[i] * 0.2, Page().errorMm[i], 1e-12);
    largest = std::max(largest, Page().error[i]);
    // below the status column, each circle shows its verdict
    if (ACCURACY_CHECK_Y[i] > 64) {
      EXPECT_EQ(Mode()->colours.pass, At(ACCURACY_CHECK_X[i] - ACCURACY_RADIUS, ACCURACY_CHECK_Y[i])) << i;
    }
  }
  EXPECT_EQ(largest, Page().worst);
  EXPECT_LE(Page().percentile95, Page().worst);
  EXPECT_LE(Page().mean, Page().percentile95);
  EXPECT_NEAR(largest * 0.2, Page().worstMm, 1e-12);
  EXPECT_STREQ("GOOD", AccuracyVerdict(Page().worst));

  // the file keeps the turn for tslib; the pointer and the check stay unturned
  Press(BUTTON_A);
  EXPECT_EQ(1, TslibReadPointercal(ReadBytes("pointercal")).rot);
}

TEST_F(AccuracyPageTest, YGivesThePointerItsFixedScalingBackWithoutATouch) {
  TouchFitTargets();
  Press(BUTTON_X);
  ASSERT_NE(nullptr, PointerCalibration());
  Press(BUTTON_Y);
  EXPECT_EQ(nullptr, PointerCalibration());
  EXPECT_EQ(0, Page().checking);
  EXPECT_STREQ("POINTER UNCALIBRATED: FIXED SCALING", Page().message);
  int rawX = static_cast<int>(ReadingX(160, 120)), rawY = static_cast<int>(ReadingY(160, 120));
  Raw(PEN_DOWN, rawX, rawY);
  EXPECT_EQ(ScaledX(rawX), PointerX());
  EXPECT_EQ(ScaledY(rawY), PointerY());
  // X again checks the fit, applying it once more
  Lift();
  Press(BUTTON_X);
  EXPECT_NE(nullptr, PointerCalibration());
  EXPECT_EQ(1, Page().checking);
}

TEST_F(AccuracyPageTest, ACalibrationInUseIsCheckedAsItIs) {
  Calibration identity = {{65536, 0, 32768, 0, 65536, 32768, 65536}, 320, 240, 0, 10};
  PointerSetCalibration(&identity);
  Press(BUTTON_X);
  EXPECT_STREQ("CHECKING THE CALIBRATION IN USE", Page().message);
  ASSERT_EQ(1, Page().checking);
  // a device whose values are the pixels, two off to the right
  for (int i = 0; i < ACCURACY_CHECK_TARGETS; ++i) {
    int x = ACCURACY_CHECK_X[i], y = ACCURACY_CHECK_Y[i];
    for (int frame = 0; frame < 6; ++frame) Values(PEN_DOWN, x, y, x + 2, y);
    Lift();
  }
  for (int i = 0; i < ACCURACY_CHECK_TARGETS; ++i) EXPECT_DOUBLE_EQ(2.0, Page().error[i]);
  EXPECT_DOUBLE_EQ(2.0, Page().worst);
  EXPECT_STREQ("GOOD", AccuracyVerdict(Page().worst));
}

}  // namespace
