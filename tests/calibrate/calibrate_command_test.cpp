// The command line's calibration: its options, the built program printing the forms of a
// file without opening anything, a --pointercal file that is no calibration refused before
// anything starts, and one that is applied to the pointer once the program has started.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/calibrating.h"
#include "app/options.h"
#include "calibrate/calibrate.h"
#include "input/input.h"
#include "tests/support/program_run.h"
#include "tests/support/program_test.h"
#include "tests/support/touch_script.h"

namespace {

struct Parsed {
  int result;
  AppOptions options;
};

Parsed Parse(const std::vector<const char*>& args, std::string* errors = nullptr) {
  std::vector<char*> argv = {const_cast<char*>("tapwise")};
  for (const char* arg : args) argv.push_back(const_cast<char*>(arg));
  Parsed parsed = {};
  char* text = nullptr;
  size_t size = 0;
  FILE* err = open_memstream(&text, &size);
  parsed.result = AppParseOptions(static_cast<int>(argv.size()), argv.data(), &parsed.options, stdout, err);
  fclose(err);
  if (errors != nullptr) *errors = std::string(text, size);
  free(text);
  return parsed;
}

TEST(CalibrateOptionsTest, RotationPanelSizeAndAxesTakeTheirFormsOnly) {
  for (const auto& [text, turns] :
       std::vector<std::pair<const char*, int>>{{"0", 0}, {"90", 1}, {"180", 2}, {"270", 3}}) {
    Parsed parsed = Parse({"--rotation", text});
    EXPECT_EQ(APP_OPTIONS_RUN, parsed.result);
    EXPECT_EQ(turns, parsed.options.rotation);
    EXPECT_EQ(1, parsed.options.rotationGiven);
  }
  Parsed size = Parse({"--panel-size", "70.1x52.6"});
  EXPECT_EQ(APP_OPTIONS_RUN, size.result);
  EXPECT_DOUBLE_EQ(70.1, size.options.panelWidthMm);
  EXPECT_DOUBLE_EQ(52.6, size.options.panelHeightMm);
  Parsed axes = Parse({"--calibration-forms", "f", "--axes", "-5..4095,100..3900"});
  EXPECT_EQ(APP_OPTIONS_RUN, axes.result);
  const int want[] = {-5, 4095, 100, 3900};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(want[i], axes.options.axes[i]);

  const struct {
    std::vector<const char*> args;
    const char* fault;
  } bad[] = {
      {{"--rotation", "45"}, "tapwise: --rotation needs 0, 90, 180 or 270\n"},
      {{"--rotation", "90x"}, "tapwise: --rotation needs 0, 90, 180 or 270\n"},
      {{"--panel-size", "70"}, "tapwise: --panel-size needs WIDTHxHEIGHT in millimetres, for example 70.1x52.6\n"},
      {{"--panel-size", "0x50"}, "tapwise: --panel-size needs WIDTHxHEIGHT in millimetres, for example 70.1x52.6\n"},
      {{"--panel-size", "70x50mm"}, "tapwise: --panel-size needs WIDTHxHEIGHT in millimetres, for example 70.1x52.6\n"},
      {{"--calibration-forms", "f", "--axes", "4095..0,0..4095"},
       "tapwise: --axes needs XMIN..XMAX,YMIN..YMAX with each minimum below its maximum\n"},
      {{"--axes", "0..4095,0..4095"}, "tapwise: --axes needs --calibration-forms\n"},
      {{"--device-name", "Panel"}, "tapwise: --device-name needs --calibration-forms\n"},
      {{"--calibration-forms", "f", "--touch", "/dev/input/event0"},
       "tapwise: --calibration-forms goes with nothing but --axes, --device-name and --rotation\n"},
      {{"--calibration-forms", "f", "--pointercal", "g"},
       "tapwise: --calibration-forms goes with nothing but --axes, --device-name and --rotation\n"},
      {{"--calibration-forms", "f", "--test"},
       "tapwise: --calibration-forms goes with nothing but --axes, --device-name and --rotation\n"},
      {{"--pointercal", "g", "--probe"}, "tapwise: --pointercal does not go with --probe\n"},
  };
  for (const auto& c : bad) {
    std::string errors;
    EXPECT_EQ(APP_USAGE_STATUS, Parse(c.args, &errors).result) << c.args[0];
    EXPECT_EQ(0u, errors.find(c.fault)) << errors;
  }
}

// The built program from `folder`, its two streams apart.
Ran RunIn(const std::string& folder, const std::vector<std::string>& arguments) {
  ProgramRun run;
  run.folder = folder;
  run.arguments = arguments;
  return RunProgram(run);
}

class CalibrateProgramTest : public ProgramTest {
 protected:
  void TearDown() override {
    CalibrateConfigure({nullptr, -1, 0, 0});
    ProgramTest::TearDown();
  }
};

TEST_F(CalibrateProgramTest, TheProgramPrintsEveryFormOfAFileAndOpensNothing) {
  WriteFile("theirs", "5460 91 -1447002 46 -4368 17027302 65536\n");
  // no display, no touch device, and none needed
  Ran run = RunIn(dir, {"--calibration-forms", "theirs", "--axes", "0..4095,0..4095", "--device-name",
                        "ADS7846 Touchscreen", "--rotation", "90"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.err);
  EXPECT_EQ(0u, run.out.find("# theirs: 7 numbers, onto a 240x320 screen turned 90 degrees")) << run.out;
  EXPECT_NE(std::string::npos,
            run.out.find("ATTRS{name}==\"ADS7846 Touchscreen\", ENV{LIBINPUT_CALIBRATION_MATRIX}=\""));
  EXPECT_NE(std::string::npos, run.out.find("xinput set-prop 'ADS7846 Touchscreen' 'libinput Calibration Matrix' "));
  EXPECT_NE(std::string::npos, run.out.find("Option \"TransformationMatrix\" \""));
  EXPECT_EQ(std::string::npos, run.out.find("Touch:"));  // no device was looked for

  Ran broken = RunIn(dir, {"--calibration-forms", "missing"});
  EXPECT_EQ(1, broken.status);
  EXPECT_EQ("tapwise: missing: No such file or directory\n", broken.err);
}

TEST_F(CalibrateProgramTest, AFileThatIsNoCalibrationStopsTheStartBeforeAnythingOpens) {
  WriteFile("pointercal", "1 2 3 4 5 6\n");
  Ran run = RunIn(dir, {"--pointercal", "pointercal", "--record", "s.session"});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("tapwise: --pointercal pointercal: not a calibration: 6 numbers, where pointercal has 7 or 10\n", run.err);
  EXPECT_EQ("", ReadBytes("s.session"));  // the recording never started
}

TEST_F(CalibrateProgramTest, AFileLoadedAtTheStartDrivesThePointer) {
  WriteFile("pointercal", "65536 0 32768 0 65536 32768 65536 320 240 1\n");
  AppOptions options = {};
  options.pointercal = "pointercal";
  testing::internal::CaptureStdout();
  ASSERT_EQ(0, AppCalibrationBegin(options));
  EXPECT_EQ("Calibration: pointercal: applied (10 numbers)\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ(1, CalibrateRotation());  // the file's, as no --rotation was given
  AppLoop loop = {};
  TouchRead read = {};
  read.kind = TOUCH_READ_SAMPLE;
  read.sample = TouchSampleForPoint(1, 0, 0);
  read.hasValues = 1;
  read.values = {123, 45, TOUCH_NO_PRESSURE};
  TouchScriptAppendRead(read);
  ASSERT_EQ(0, AppStart(&loop));
  EXPECT_EQ(nullptr, PointerCalibration());  // a fresh start has the fixed scaling
  AppCalibrationApply();
  ASSERT_NE(nullptr, PointerCalibration());
  AppFrameLogic(&loop);
  // the program draws unturned: the rotation is for the system's other programs
  EXPECT_EQ(123, PointerX());
  EXPECT_EQ(45, PointerY());
  AppShutdown(&loop);
}

}  // namespace
