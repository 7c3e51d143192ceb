// The whole road of a calibration, handheld build, on an input-event panel whose y axis
// runs against the screen's: the real libevdev over the stand-in kernel devices, the input
// module and the test mode's accuracy page; five touches fitted in the panel's own units,
// the files written and read back as tslib reads them, then the fit applied to the pointer
// and checked on nine targets out to the edges and corners, every one within a pixel.
#include <cmath>
#include <string>

#include "app/app.h"
#include "calibrate/calibrate.h"
#include "input/input.h"
#include "session/road.h"
#include "testmode/test_pages.h"
#include "tests/calibrate/consumers.h"
#include "tests/platform/evemu_text.h"
#include "tests/platform/fake_evdev.h"
#include "tests/support/test_support.h"

namespace {

const long long FRAME_US = 33000;
const int CLICK = 18, BUTTON_R = 11, BUTTON_A = 12, BUTTON_X = 14;
const int HELD_FRAMES = 7;    // a touch: this many frames of reports with the pen down
const int TOUCH_FRAMES = 12;  // from one touch's start to the next
const int FIT_START = 10;     // the first touch's first frame
const int CHECK_START = 80;   // the first check touch's
const int KEY_A_AT = 68, KEY_X_AT = 72;
unsigned fakeNow;

unsigned FakeTicks() { return fakeNow; }
void FakeDelay(unsigned milliseconds) { fakeNow += milliseconds; }

// The panel: device X grows with screen x, device Y falls as screen y grows, a little
// turned; 0..4095 on both axes.
double PanelX(double x, double y) { return 150 + 12.3 * x + 0.4 * y; }
double PanelY(double x, double y) { return 3950 - 15.8 * y + 0.2 * x; }

// One touch at screen (x, y): held with a unit of jitter, one report a frame, then lifted.
std::string TouchEvents(int start, double x, double y) {
  int deviceX = static_cast<int>(std::lround(PanelX(x, y))), deviceY = static_cast<int>(std::lround(PanelY(x, y)));
  const int jitter[HELD_FRAMES] = {0, 1, -1, 0, 1, 0, -1};
  std::string events;
  for (int frame = 0; frame < HELD_FRAMES; ++frame) {
    long long time = (start + frame) * FRAME_US - 10000;
    events += EvemuFrame(time, frame == 0 ? 1 : -1, deviceX + jitter[frame], deviceY - jitter[frame]);
  }
  events += EvemuFrame((start + HELD_FRAMES) * FRAME_US - 10000, 0, deviceX, deviceY);
  return events;
}

}  // namespace

class CalibrationProgramTest : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    for (const char* file : {"ascii.bmp", "demo1.png", "demo2.png", "sounddat.lst"}) CopyDataFile(file);
    fakeNow = 5000;
    static const RoadClock clock = {FakeTicks, FakeDelay};
    RoadSetClock(&clock);
    unsetenv("TSLIB_CALIBFILE");
    CalibrateConfigure({nullptr, -1, 0, 0});
  }
  void TearDown() override {
    FakeEvdevConfigure("");
    RoadSetClock(nullptr);
    CalibrateConfigure({nullptr, -1, 0, 0});
    SdlTest::TearDown();
  }
  // Runs the frames up to `update` (exclusive).
  void RunTo(AppLoop* loop, int update) {
    for (; next < update; ++next) {
      FakeEvdevSetTime(next * FRAME_US);
      AppFrameLogic(loop);
      AppFrameDraw(loop);
    }
  }
  // A pad button pressed in one frame and let go in the next.
  void Press(AppLoop* loop, int button) {
    PushJoyButton(true, 0, button);
    RunTo(loop, next + 1);
    PushJoyButton(false, 0, button);
    RunTo(loop, next + 1);
  }
  int next = 0;
};

TEST_F(CalibrationProgramTest, AFitOnAnInvertedPanelIsRightInEveryFormAndOnTheScreen) {
  std::string events;
  for (int i = 0; i < ACCURACY_TARGETS; ++i) {
    events += TouchEvents(FIT_START + i * TOUCH_FRAMES, ACCURACY_TARGET_X[i], ACCURACY_TARGET_Y[i]);
  }
  for (int i = 0; i < ACCURACY_CHECK_TARGETS; ++i) {
    events += TouchEvents(CHECK_START + i * TOUCH_FRAMES, ACCURACY_CHECK_X[i], ACCURACY_CHECK_Y[i]);
  }
  WriteFile("panel.evemu", EvemuTouchPanel("Inverted Panel", 0, 4095, 0, 4095) + events);
  FakeEvdevConfigure(("/dev/input/event0=" + dir + "/panel.evemu").c_str());
  FakeEvdevSetTime(0);
  AppLoop loop = {};
  testing::internal::CaptureStdout();
  ASSERT_EQ(0, AppStart(&loop));
  testing::internal::GetCapturedStdout();
  RunTo(&loop, 2);
  Press(&loop, CLICK);
  Press(&loop, BUTTON_R);
  const AccuracyPage& page = loop.testMode->accuracy;
  ASSERT_EQ(TEST_PAGE_ACCURACY, TestModePage(loop.testMode));

  RunTo(&loop, KEY_A_AT);
  ASSERT_EQ(ACCURACY_TARGETS, page.current) << page.message;
  ASSERT_EQ(ACCURACY_FITTED, page.fitState) << page.refusal;
  for (int i = 0; i < ACCURACY_TARGETS; ++i) {
    // the stretched pointer puts y upside down: the corners are far off
    if (i < 4) {
      EXPECT_GT(page.error[i], 50) << i;
    }
    EXPECT_LT(page.residual[i], 0.1) << i;
    EXPECT_LT(page.leaveOneOut[i], 0.2) << i;
  }
  Press(&loop, BUTTON_A);
  EXPECT_STREQ("WROTE pointercal AND 3 MORE", page.message);
  // tslib's formula on the file gives each check target back
  TslibLinear linear = TslibReadPointercal(ReadBytes("pointercal"));
  for (int i = 0; i < ACCURACY_CHECK_TARGETS; ++i) {
    int x, y, tx = ACCURACY_CHECK_X[i], ty = ACCURACY_CHECK_Y[i];
    TslibApply(linear, static_cast<int>(std::lround(PanelX(tx, ty))), static_cast<int>(std::lround(PanelY(tx, ty))),
               320, 240, &x, &y);
    EXPECT_EQ(tx, x) << i;
    EXPECT_EQ(ty, y) << i;
  }
  EXPECT_NE(std::string::npos, ReadBytes("pointercal-udev.rules").find("ATTRS{name}==\"Inverted Panel\""));

  RunTo(&loop, KEY_X_AT);
  Press(&loop, BUTTON_X);
  ASSERT_NE(nullptr, PointerCalibration());
  RunTo(&loop, CHECK_START + ACCURACY_CHECK_TARGETS * TOUCH_FRAMES);
  ASSERT_EQ(ACCURACY_CHECK_TARGETS, page.current) << page.message;
  for (int i = 0; i < ACCURACY_CHECK_TARGETS; ++i) {
    EXPECT_LT(page.error[i], 1.0) << "check target " << i;
  }
  EXPECT_LT(page.worst, 1.0);
  EXPECT_STREQ("GOOD", AccuracyVerdict(page.worst));
  // and the pointer, for the demos too, lands where the pen is
  EXPECT_NEAR(ACCURACY_CHECK_X[8], PointerX(), 1);
  EXPECT_NEAR(ACCURACY_CHECK_Y[8], PointerY(), 1);
  AppShutdown(&loop);
}
