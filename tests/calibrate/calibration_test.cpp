// The fit in device units, its integer form and every written form, each applied as its
// reader applies it (tests/calibrate/consumers.h) to readings of panels with a known
// distortion: the targets come back within half a pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "calibrate/affine_fit.h"
#include "calibrate/calibrate.h"
#include "calibrate/calibration.h"
#include "tests/calibrate/consumers.h"
#include "tests/support/test_support.h"

namespace {

struct Affine {
  double a, b, c, d, e, f;
};

TEST(AffineFitTest, RecoversAnExactAffineMapFromItsPoints) {
  const Affine maps[] = {
      {0.0853, 0.0, -17.0, 0.0, -0.064, 252.8},  // the program's own scaling
      {1.0, 0.0, 0.0, 0.0, 1.0, 0.0},           {0.07, 0.012, -3.5, -0.009, -0.061, 250.0},  // turned and sheared
      {-0.08, 0.0, 330.0, 0.0, 0.065, -10.0},                                                // both axes mirrored
      {0.0016, 0.0, 16.0, 0.0, -0.0012, 60.0},  // a 16-bit panel, values above 32767
  };
  const double rawX[] = {300, 3800, 3700, 250, 2000, 1000};
  const double rawY[] = {280, 350, 3900, 3600, 2100, 3000};
  for (const Affine& m : maps) {
    double scale = m.a == 0.0016 ? 16.0 : 1.0;
    double deviceX[6], deviceY[6], x[6], y[6];
    for (int i = 0; i < 6; ++i) {
      deviceX[i] = rawX[i] * scale;
      deviceY[i] = rawY[i] * scale;
      x[i] = m.a * deviceX[i] + m.b * deviceY[i] + m.c;
      y[i] = m.d * deviceX[i] + m.e * deviceY[i] + m.f;
    }
    for (int n : {3, 5, 6}) {
      AffineFit fit = {};
      ASSERT_EQ(0, AffineFitSolve(deviceX, deviceY, x, y, n, &fit)) << n;
      const double got[] = {fit.a, fit.b, fit.c, fit.d, fit.e, fit.f};
      const double want[] = {m.a, m.b, m.c, m.d, m.e, m.f};
      for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(want[k], got[k], 1e-9 * std::max(1.0, std::fabs(want[k]))) << k << " of " << n;
    }
  }
}

TEST(AffineFitTest, LeastSquaresBalancesTheMissesAndLeavingOneOutShowsThem) {
  // Four corners of a square, one point off by 4 in x: what no plane can follow is the
  // saddle (1, -1, 1, -1) round the square, so the fit misses each point by 1 in turn;
  // fitted on the other three, each point is missed by all of the saddle, 4.
  const double deviceX[] = {0, 10, 10, 0};
  const double deviceY[] = {0, 0, 10, 10};
  const double x[] = {4, 10, 10, 0};
  const double y[] = {0, 0, 10, 10};
  AffineFit fit = {};
  ASSERT_EQ(0, AffineFitSolve(deviceX, deviceY, x, y, 4, &fit));
  double misses[4], leftOut[4];
  AffineFitResiduals(fit, deviceX, deviceY, x, y, 4, misses);
  ASSERT_EQ(0, AffineFitLeaveOneOut(deviceX, deviceY, x, y, 4, leftOut));
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(1.0, misses[i], 1e-12) << i;
    EXPECT_NEAR(4.0, leftOut[i], 1e-12) << i;
  }
  // an exact map is missed nowhere, left out or not
  const double exactX[] = {0, 10, 10, 0};
  ASSERT_EQ(0, AffineFitLeaveOneOut(deviceX, deviceY, exactX, y, 4, leftOut));
  for (double miss : leftOut) EXPECT_NEAR(0.0, miss, 1e-12);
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
  double misses[5];
  EXPECT_EQ(-1, AffineFitLeaveOneOut(lineX, lineY, lineX, lineY, 5, misses));
}

TEST(CalibrationTextTest, ReadsSevenOrTenNumbersAndSaysWhyNot) {
  struct Case {
    const char* text;
    int fields;  // 0: refused
    const char* why;
  } cases[] = {
      {"5460 91 -1447002 46 -4368 17027302 65536\n", 7, ""},
      {"1 0 0 0 1 0 1 320 240 3", 10, ""},
      {"\t-5 +6 7\n8 9 10 11\r\n 320 240 0\n\n", 10, ""},
      {"2147483647 -2147483648 0 0 1 0 1", 7, ""},
      {"", 0, "0 numbers, where pointercal has 7 or 10"},
      {"1 2 3 4 5 6 7 8", 0, "8 numbers, where pointercal has 7 or 10"},
      {"1 2 3 4 5 6 7 8 9 0 1", 0, "more than 10 numbers"},
      {"1 2 3 4 5 6 0", 0, "its divisor (the 7th number) is 0"},
      {"1 2 3 4 5 6 7 320 240 4", 0, "rotation 4 is not 0 to 3"},
      {"1 2 3 4 5 6 7 -320 240 0", 0, "a negative screen size -320x240"},
      {"1 2 3 4 5 six 7", 0, "\"six\" is not a whole number"},
      {"1 2 3 4 5 6x 7", 0, "\"6x\" is not a whole number"},
      {"1 2 2147483648 4 5 6 7", 0, "2147483648 is beyond 32 bits"},
      {"1398101 0 -1916097877 0 961195 -2293235712 65536", 0, "-2293235712 is beyond 32 bits"},
  };
  for (const Case& c : cases) {
    Calibration read = {};
    char why[128] = "";
    int result = CalibrationParse(c.text, &read, why, sizeof why);
    EXPECT_EQ(c.fields != 0 ? 0 : -1, result) << c.text;
    EXPECT_STREQ(c.why, why) << c.text;
    if (c.fields == 0) continue;
    EXPECT_EQ(c.fields, read.fields);
    // what it writes reads back the same
    char text[160];
    CalibrationFormat(read, text, sizeof text);
    Calibration again = {};
    ASSERT_EQ(0, CalibrationParse(text, &again, why, sizeof why)) << text;
    EXPECT_EQ(0, memcmp(&read, &again, sizeof read)) << text;
  }
}

TEST(CalibrationFromFitTest, TheDivisorGrowsWhereTheRangeLeavesRoomAndRefusesBeyond32Bits) {
  const AffineFit twelveBits = {320.0 / 4096, 0, 0, 0, 240.0 / 4096, 0};
  Calibration made = {};
  char why[96] = "";
  ASSERT_EQ(0, CalibrationFromFit(twelveBits, {0, 4095, 0, 4095}, 0, &made, why, sizeof why));
  EXPECT_EQ(65536 << 5, made.a[6]);     // sums up to 320.4 * 2^21, the largest within 2^30
  EXPECT_EQ(made.a[6] / 2, made.a[2]);  // the half that makes truncation round
  EXPECT_EQ(10, made.fields);
  EXPECT_EQ(320, made.xres);
  EXPECT_EQ(240, made.yres);
  // a raw driver's whole 16 bits leave room for less
  ASSERT_EQ(0, CalibrationFromFit(twelveBits, {0, 65535, 0, 65535}, 2, &made, why, sizeof why));
  EXPECT_EQ(65536 << 1, made.a[6]);
  EXPECT_EQ(2, made.rotation);
  // five touches a few units apart: 21 pixels a unit, as the review found
  const AffineFit cramped = {21.33, 0, -29237.0, 0, 14.67, -34992.0};
  made.a[0] = 7;
  EXPECT_EQ(-1, CalibrationFromFit(cramped, {0, 4095, 0, 4095}, 0, &made, why, sizeof why));
  EXPECT_STREQ("it needs more than 32 bits (21.3 px a unit)", why);
  EXPECT_EQ(7, made.a[0]);
}

TEST(CalibrationPixelTest, TheNearestPixelAndThePointItRoundsFrom) {
  Calibration made = {};
  char why[96];
  const AffineFit fit = {0.1, 0, 0.26, 0, -0.1, 239.66};
  ASSERT_EQ(0, CalibrationFromFit(fit, {0, 4095, 0, 4095}, 0, &made, why, sizeof why));
  struct Case {
    int x, y;
    int pixelX, pixelY;
  } cases[] = {{0, 0, 0, 240}, {2, 2, 0, 239}, {3, 1, 1, 240}, {3191, 2391, 319, 1}};
  for (const Case& c : cases) {
    int x, y;
    CalibrationPixel(made, c.x, c.y, &x, &y);
    EXPECT_EQ(c.pixelX, x) << c.x;
    EXPECT_EQ(c.pixelY, y) << c.y;
    double px, py;
    CalibrationPoint(made, c.x, c.y, &px, &py);
    // the coefficients are whole numbers of 1/2^21
    EXPECT_NEAR(0.1 * c.x + 0.26, px, 2e-3);
    EXPECT_NEAR(-0.1 * c.y + 239.66, py, 2e-3);
  }
  // a file made for a screen twice the size is rescaled onto the program's, as tslib does
  Calibration big = {{2, 0, 0, 0, 2, 0, 1}, 640, 480, 0, 10};
  int x, y;
  CalibrationPixel(big, 100, 50, &x, &y);
  EXPECT_EQ(100, x);
  EXPECT_EQ(50, y);
}

// A panel's distortion: device X = x0 + xx * x + xy * y, Y likewise, of screen pixel (x, y).
struct Panel {
  const char* what;
  TouchAxis x, y;
  double x0, xx, xy, y0, yx, yy;
  int coarse;  // fewer device units than pixels turned a quarter: libinput cannot reach each
};

const Panel PANELS[] = {
    {"scale and offset", {0, 4095, 0}, {0, 4095, 0}, 250, 11.6, 0, 310, 0, 15.4, 0},
    {"y inverted", {0, 4095, 0}, {0, 4095, 0}, 200, 11.8, 0, 3900, 0, -15.5, 0},
    {"sheared", {0, 4095, 0}, {0, 4095, 0}, 180, 11.5, 0.9, 260, -0.6, 15.2, 0},
    {"axes swapped, one inverted", {0, 4095, 0}, {0, 4095, 0}, 150, 0, 16.0, 3950, -12.0, 0, 0},
    {"10 bits", {0, 1023, 0}, {0, 1023, 0}, 40, 2.95, 0.05, 1000, 0, -3.9, 0},
    {"16 bits about 0", {-32768, 32767, 0}, {-32768, 32767, 0}, -30000, 185, 0, 30000, 0, -250, 0},
    {"16 bits beyond 32767", {0, 65535, 0}, {0, 65535, 0}, 1000, 200, 0, 64000, 0, -260, 0},
    {"the mouse over the window", {0, 319, 0}, {0, 239, 0}, 0, 1, 0, 0, 0, 1, 1},
};

const int FIT_X[] = {32, 288, 288, 32, 160};
const int FIT_Y[] = {32, 32, 208, 208, 120};
// the page's check targets, the fit's, and some between
const int TARGETS[][2] = {{10, 10},  {160, 10},  {309, 10},  {10, 120}, {160, 120}, {309, 120},
                          {10, 229}, {160, 229}, {309, 229}, {32, 32},  {288, 32},  {288, 208},
                          {32, 208}, {100, 60},  {250, 200}, {0, 0},    {319, 239}, {1, 238}};

void Reading(const Panel& panel, int x, int y, int* deviceX, int* deviceY) {
  *deviceX = static_cast<int>(std::lround(panel.x0 + panel.xx * x + panel.xy * y));
  *deviceY = static_cast<int>(std::lround(panel.y0 + panel.yx * x + panel.yy * y));
}

// tslib's turn of a whole pixel on a 320 x 240 screen.
void Turned(int rotation, int x, int y, int* tx, int* ty) {
  const int turns[4][2] = {{x, y}, {y, 319 - x}, {319 - x, 239 - y}, {239 - y, x}};
  *tx = turns[rotation][0];
  *ty = turns[rotation][1];
}

class CalibrationFormsTest : public SdlTest {
 protected:
  void TearDown() override {
    CalibrateConfigure({nullptr, -1, 0, 0});
    SdlTest::TearDown();
  }

  // The page's way: the five touches fitted, made whole, written beside pointercal.
  Calibration Calibrate(const Panel& panel, int rotation, TouchDeviceInfo* device) {
    double deviceX[5], deviceY[5], x[5], y[5];
    for (int i = 0; i < 5; ++i) {
      int rx, ry;
      Reading(panel, FIT_X[i], FIT_Y[i], &rx, &ry);
      deviceX[i] = rx;
      deviceY[i] = ry;
      x[i] = FIT_X[i];
      y[i] = FIT_Y[i];
    }
    AffineFit fit;
    EXPECT_EQ(0, AffineFitSolve(deviceX, deviceY, x, y, 5, &fit));
    Calibration made = {};
    char why[96] = "";
    EXPECT_EQ(0, CalibrationFromFit(fit, {panel.x.minimum, panel.x.maximum, panel.y.minimum, panel.y.maximum}, rotation,
                                    &made, why, sizeof why))
        << why;
    *device = {};
    snprintf(device->name, sizeof device->name, "Test \"Panel\" it's");
    device->hasAxes = 1;
    device->x = panel.x;
    device->y = panel.y;
    CalibrateConfigure({"pointercal", rotation, 0, 0});
    CalibrateWriteResult result = CalibrateWrite(made, *device, 0);
    EXPECT_EQ(0, result.failed) << strerror(result.failed);
    EXPECT_EQ(4, result.written);
    return made;
  }
};

TEST_F(CalibrationFormsTest, TslibsFormulaOnTheWrittenFileGivesEachTarget) {
  for (const Panel& panel : PANELS) {
    for (int rotation = 0; rotation < 4; ++rotation) {
      TouchDeviceInfo device;
      Calibrate(panel, rotation, &device);
      TslibLinear linear = TslibReadPointercal(ReadBytes("pointercal"));
      EXPECT_EQ(320u, linear.calResX);
      EXPECT_EQ(240u, linear.calResY);
      EXPECT_EQ(rotation, linear.rot);
      for (const auto& target : TARGETS) {
        int rx, ry, x, y, wantX, wantY;
        Reading(panel, target[0], target[1], &rx, &ry);
        Turned(rotation, target[0], target[1], &wantX, &wantY);
        // with the application's screen size given to tslib, and without
        for (unsigned resolution : {0u, 1u}) {
          TslibApply(linear, rx, ry, resolution * 320, resolution * 240, &x, &y);
          EXPECT_EQ(wantX, x) << panel.what << " turned " << rotation << " at " << target[0] << "," << target[1];
          EXPECT_EQ(wantY, y) << panel.what << " turned " << rotation << " at " << target[0] << "," << target[1];
        }
      }
    }
  }
}

// Within half a pixel of the turned target's centre, and on the target pixel itself.
void ExpectOnTarget(const char* reader, const Panel& panel, int rotation, const int target[2], double x, double y) {
  int wantX, wantY;
  Turned(rotation, target[0], target[1], &wantX, &wantY);
  std::string where = std::string(reader) + ": " + panel.what + " turned " + std::to_string(rotation) + " at " +
                      std::to_string(target[0]) + "," + std::to_string(target[1]);
  EXPECT_LE(std::fabs(x - (wantX + 0.5)), 0.5) << where;
  EXPECT_LE(std::fabs(y - (wantY + 0.5)), 0.5) << where;
  EXPECT_EQ(wantX, static_cast<int>(std::floor(x))) << where;
  EXPECT_EQ(wantY, static_cast<int>(std::floor(y))) << where;
}

TEST_F(CalibrationFormsTest, LibinputsAndTheXServersMatricesFromTheWrittenFilesGiveEachTarget) {
  for (const Panel& panel : PANELS) {
    for (int rotation = 0; rotation < 4; ++rotation) {
      TouchDeviceInfo device;
      Calibrate(panel, rotation, &device);
      int width = rotation % 2 ? 240 : 320, height = rotation % 2 ? 320 : 240;
      std::string udev = ReadBytes("pointercal-udev.rules"), xinput = ReadBytes("pointercal-xinput.sh");
      std::string xorg = ReadBytes("pointercal-xorg.conf");
      float udevMatrix[6], xinputLibinput[9], xinputServer[9], xorgServer[9];
      ASSERT_TRUE(ReadMatrix(udev, "ENV{LIBINPUT_CALIBRATION_MATRIX}=\"", udevMatrix)) << udev;
      ASSERT_TRUE(ReadMatrix9(xinput, "'libinput Calibration Matrix' ", xinputLibinput)) << xinput;
      ASSERT_TRUE(ReadMatrix9(xinput, "'Coordinate Transformation Matrix' ", xinputServer)) << xinput;
      ASSERT_TRUE(ReadMatrix9(xorg, "Option \"TransformationMatrix\" \"", xorgServer)) << xorg;
      for (const auto& target : TARGETS) {
        int rx, ry;
        double x, y;
        Reading(panel, target[0], target[1], &rx, &ry);
        // libinput keeps whole device units: 240 of them over 320 pixels miss some
        if (!panel.coarse || rotation % 2 == 0) {
          LibinputApply(udevMatrix, panel.x, panel.y, rx, ry, width, height, &x, &y);
          ExpectOnTarget("udev rule", panel, rotation, target, x, y);
          LibinputApply(xinputLibinput, panel.x, panel.y, rx, ry, width, height, &x, &y);
          ExpectOnTarget("xinput, libinput", panel, rotation, target, x, y);
        }
        XServerApply(xinputServer, panel.x, panel.y, rx, ry, width, height, &x, &y);
        ExpectOnTarget("xinput, server matrix", panel, rotation, target, x, y);
        XServerApply(xorgServer, panel.x, panel.y, rx, ry, width, height, &x, &y);
        ExpectOnTarget("xorg.conf", panel, rotation, target, x, y);
      }
    }
  }
}

TEST_F(CalibrationFormsTest, TheFilesNameTheDeviceAsEachReaderMatchesIt) {
  TouchDeviceInfo device;
  Calibrate(PANELS[0], 0, &device);
  std::string udev = ReadBytes("pointercal-udev.rules");
  EXPECT_NE(std::string::npos, udev.find("ATTRS{name}==\"Test ?Panel? it's\", ENV{LIBINPUT")) << udev;
  EXPECT_NE(std::string::npos, udev.find("SUBSYSTEM==\"input\", KERNEL==\"event[0-9]*\"")) << udev;
  std::string xinput = ReadBytes("pointercal-xinput.sh");
  EXPECT_NE(std::string::npos,
            xinput.find("\nxinput set-prop 'Test \"Panel\" it'\\''s' 'libinput Calibration Matrix' "))
      << xinput;
  std::string xorg = ReadBytes("pointercal-xorg.conf");
  EXPECT_NE(std::string::npos, xorg.find("    MatchProduct \"Test \"\n")) << xorg;
  EXPECT_EQ(std::string::npos, udev.find("mouse emulation"));
}

TEST_F(CalibrationFormsTest, ARawDriverWithoutAxesGetsTslibsFileAlone) {
  CalibrateConfigure({"pointercal", -1, 0, 0});
  Calibration made = {{5460, 91, -1447002, 46, -4368, 17027302, 65536}, 320, 240, 0, 10};
  TouchDeviceInfo raw = {};
  CalibrateWriteResult result = CalibrateWrite(made, raw, 0);
  EXPECT_EQ(0, result.failed);
  EXPECT_EQ(1, result.written);
  EXPECT_EQ("5460 91 -1447002 46 -4368 17027302 65536 320 240 0\n", ReadBytes("pointercal"));
  EXPECT_EQ("", ReadBytes("pointercal-udev.rules"));
}

TEST_F(CalibrationFormsTest, TheMouseEmulationsFilesSaySo) {
  CalibrateConfigure({"pointercal", -1, 0, 0});
  Calibration made = {{65536, 0, 32768, 0, 65536, 32768, 65536}, 320, 240, 0, 10};
  TouchDeviceInfo mouse = {"mouse", "the mouse over the window", 1, {0, 319, 0}, {0, 239, 0}, 0, {}};
  ASSERT_EQ(0, CalibrateWrite(made, mouse, 1).failed);
  for (const char* file : {"pointercal-udev.rules", "pointercal-xinput.sh", "pointercal-xorg.conf"}) {
    EXPECT_NE(std::string::npos, ReadBytes(file).find("mouse emulation on a desktop, not a touch panel")) << file;
  }
}

// A file from another tool: seven numbers, no size or rotation.
const char* const OTHER_TOOL = "5460 91 -1447002 46 -4368 17027302 65536\n";

TEST_F(CalibrationFormsTest, ASevenNumberFileLoadsAndPrintsInEveryForm) {
  WriteFile("theirs", OTHER_TOOL);
  CalibrateConfigure({"theirs", -1, 0, 0});
  char message[256];
  ASSERT_EQ(1, CalibrateLoad(message, sizeof message));
  EXPECT_STREQ("theirs: applied (7 numbers)", message);
  const Calibration* loaded = CalibrateLoaded();
  ASSERT_NE(nullptr, loaded);
  EXPECT_EQ(7, loaded->fields);
  EXPECT_EQ(0, loaded->xres);
  int x, y;
  CalibrationPixel(*loaded, 1000, 2000, &x, &y);
  EXPECT_EQ((5460 * 1000 + 91 * 2000 - 1447002) / 65536, x);
  EXPECT_EQ((46 * 1000 - 4368 * 2000 + 17027302) / 65536, y);

  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  const TouchAxis axes[2] = {{0, 4095, 0}, {0, 4095, 0}};
  EXPECT_EQ(0, CalibratePrintForms("theirs", axes, "ADS7846 Touchscreen", -1, out, stderr));
  fclose(out);
  std::string printed(text, size);
  free(text);
  EXPECT_EQ(0u, printed.find("# theirs: 7 numbers, onto a 320x240 screen turned 0 degrees (no size in the file"))
      << printed;
  EXPECT_NE(std::string::npos,
            printed.find("\n# tslib: pointercal\n5460 91 -1447002 46 -4368 17027302 65536 320 240 0\n"));
  float matrix[6];
  ASSERT_TRUE(ReadMatrix(printed, "ATTRS{name}==\"ADS7846 Touchscreen\", ENV{LIBINPUT_CALIBRATION_MATRIX}=\"", matrix));
  // the file's own mapping, whose truncation the matrix places at pixel centres
  double sx, sy;
  LibinputApply(matrix, axes[0], axes[1], 1000, 2000, 320, 240, &sx, &sy);
  EXPECT_NEAR((5460 * 1000.0 + 91 * 2000 - 1447002) / 65536, sx, 0.1);
  EXPECT_NEAR((46 * 1000.0 - 4368 * 2000 + 17027302) / 65536, sy, 0.1);
}

TEST_F(CalibrationFormsTest, PrintingWithoutAxesGivesTslibsFormAndAFileThatIsNoneIsRefused) {
  WriteFile("theirs", OTHER_TOOL);
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  EXPECT_EQ(0, CalibratePrintForms("theirs", nullptr, nullptr, 1, out, stderr));
  fclose(out);
  std::string printed(text, size);
  free(text);
  EXPECT_NE(std::string::npos, printed.find("onto a 240x320 screen turned 90 degrees"));
  EXPECT_NE(std::string::npos, printed.find("\n5460 91 -1447002 46 -4368 17027302 65536 320 240 1\n")) << printed;
  EXPECT_NE(std::string::npos, printed.find("give the device's axes with --axes"));

  WriteFile("broken", "1 2 3\n");
  text = nullptr;
  FILE* err = open_memstream(&text, &size);
  EXPECT_EQ(1, CalibratePrintForms("broken", nullptr, nullptr, -1, stdout, err));
  EXPECT_EQ(1, CalibratePrintForms("missing", nullptr, nullptr, -1, stdout, err));
  fclose(err);
  EXPECT_STREQ(
      "tapwise: broken: not a calibration: 3 numbers, where pointercal has 7 or 10\n"
      "tapwise: missing: No such file or directory\n",
      text);
  free(text);
}

TEST_F(CalibrationFormsTest, ThePathIsTheOptionsThenTslibsVariableThenTheWorkingDirectory) {
  unsetenv("TSLIB_CALIBFILE");
  CalibrateConfigure({nullptr, -1, 0, 0});
  EXPECT_STREQ("pointercal", CalibratePath());
  setenv("TSLIB_CALIBFILE", "/etc/pointercal", 1);
  EXPECT_STREQ("/etc/pointercal", CalibratePath());
  CalibrateConfigure({"mine", -1, 0, 0});
  EXPECT_STREQ("mine", CalibratePath());
  unsetenv("TSLIB_CALIBFILE");
  char message[256];
  EXPECT_EQ(0, CalibrateLoad(message, sizeof message));
  EXPECT_STREQ("mine: none there yet; the accuracy page writes it", message);
  EXPECT_EQ(nullptr, CalibrateLoaded());
  WriteFile("mine", "1 2 3 4 5 6 7 320 240 9\n");
  EXPECT_EQ(-1, CalibrateLoad(message, sizeof message));
  EXPECT_STREQ("mine: not a calibration: rotation 9 is not 0 to 3", message);
  WriteFile("mine", std::string("1 2 3 4 5 6 7\0", 14));
  EXPECT_EQ(-1, CalibrateLoad(message, sizeof message));
  EXPECT_STREQ("mine: not a calibration: it holds a NUL byte", message);
  // a loaded file's rotation is the one a new calibration keeps, unless one is given
  WriteFile("mine", "1 0 0 0 1 0 1 320 240 3\n");
  EXPECT_EQ(1, CalibrateLoad(message, sizeof message));
  EXPECT_EQ(3, CalibrateRotation());
  CalibrateConfigure({"mine", 2, 0, 0});
  EXPECT_EQ(2, CalibrateRotation());
}

}  // namespace
