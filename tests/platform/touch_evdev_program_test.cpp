// The whole program, handheld build, on a system whose panel is an input-event device: the
// pointer follows the pen and both demos play with it.
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/modes.h"
#include "app/options.h"
#include "platform/touch_device.h"
#include "screen/screen.h"
#include "session/road.h"
#include "session/session.h"
#include "tests/platform/evemu_text.h"
#include "tests/platform/fake_evdev.h"
#include "tests/support/test_support.h"
#include "text/text_internal.h"

namespace {

const long long FRAME_US = 33000;
unsigned fakeNow;

unsigned FakeTicks() { return fakeNow; }
void FakeDelay(unsigned milliseconds) { fakeNow += milliseconds; }

// Pen events 10 ms before the update that first sees them; pixel = device value / 10.
std::string PenAt(int update, int touch, int x, int y) {
  return EvemuFrame(update * FRAME_US - 10000, touch, x * 10, y * 10);
}

}  // namespace

class EvdevProgramTest : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    for (const auto& file : std::filesystem::directory_iterator(TAPWISE_DATA_DIR)) {
      std::string name = file.path().filename().string();
      if (name != "CMakeLists.txt") CopyDataFile(name);
    }
    TouchDeviceSetPath(nullptr);
    fakeNow = 5000;
    static const RoadClock clock = {FakeTicks, FakeDelay};
    RoadSetClock(&clock);
    FakeEvdevSetTime(0);
  }

  void TearDown() override {
    FakeEvdevConfigure("");
    RoadSetClock(nullptr);
    SdlTest::TearDown();
  }

  // Runs the frames up to `update` (exclusive); gives the status lines of the last one.
  std::vector<std::string> RunTo(AppLoop* loop, int update) {
    std::vector<std::string> lines;
    for (; next < update; ++next) {
      FakeEvdevSetTime(next * FRAME_US);
      AppFrameLogic(loop);
      lines.clear();
      for (int i = 0; i < TextLineCount(); ++i) lines.push_back(TextLine(i));
      AppFrameDraw(loop);
    }
    return lines;
  }

  int next = 0;
};

static bool Has(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& item : lines) {
    if (item == line) return true;
  }
  return false;
}

TEST_F(EvdevProgramTest, ThePointerFollowsThePanelThroughBothDemos) {
  std::string events = PenAt(1, 1, 160, 120) + PenAt(13, -1, 200, 120) +   // demo one: pull
                       PenAt(18, -1, 160, 120) + PenAt(30, -1, 100, 150);  // demo two: drag
  WriteFile("panel.evemu", EvemuTouchPanel("Fine Panel", 0, 3190, 0, 2390) + events);
  FakeEvdevConfigure(("/dev/input/event0=" + dir + "/panel.evemu").c_str());
  FakeEvdevSetTime(0);  // the test keeps time from here, however slowly the start goes
  AppLoop loop = {};
  testing::internal::CaptureStdout();
  ASSERT_EQ(0, AppStart(&loop));
  EXPECT_EQ("Touch: /dev/input/event0 \"Fine Panel\" X 0..3190, Y 0..2390, pen from BTN_TOUCH\n",
            testing::internal::GetCapturedStdout());

  std::vector<std::string> lines = RunTo(&loop, 17);
  EXPECT_TRUE(Has(lines, "Pointer X: 200") && Has(lines, "Pointer Y: 120") && Has(lines, "Pointer Button: 1"))
      << testing::PrintToString(lines);
  Sprite* square = ScreenGetSprite(loop.screen, 1);
  EXPECT_EQ(80, square->width);
  EXPECT_EQ(200 - 40, square->x);  // pulled along from the middle
  EXPECT_EQ(120 - 40, square->y);

  PushJoyButton(true, 0, 11);  // KEY_R: the other demo
  lines = RunTo(&loop, 34);
  EXPECT_TRUE(Has(lines, "Pointer X: 100") && Has(lines, "Pointer Y: 150")) << testing::PrintToString(lines);
  Sprite* disc = ScreenGetSprite(loop.screen, 1);
  EXPECT_EQ(48, disc->width);
  EXPECT_EQ(100 - 24, disc->x);  // dragged from the middle
  EXPECT_EQ(150 - 24, disc->y);
  AppShutdown(&loop);
}

// A recording names the device the pointer reads in its header, here the panel a search
// found, not the raw device that was tried first.
TEST_F(EvdevProgramTest, ARecordingNamesTheDeviceItReads) {
  WriteFile("panel.evemu", EvemuTouchPanel("Fine Panel", 0, 3190, 0, 2390) + PenAt(1, 1, 160, 120));
  FakeEvdevConfigure(("/dev/input/event0=" + dir + "/panel.evemu").c_str());
  FakeEvdevSetTime(0);
  AppOptions options = {};
  options.record = "pen.session";
  ASSERT_EQ(0, AppModesBegin(options));
  AppLoop loop = {};
  testing::internal::CaptureStdout();
  ASSERT_EQ(0, AppStart(&loop));
  testing::internal::GetCapturedStdout();
  RunTo(&loop, 4);
  AppShutdown(&loop);
  AppModesEnd();
  SessionReader reader;
  ASSERT_EQ(0, SessionOpen(&reader, "pen.session")) << reader.message;
  EXPECT_STREQ("/dev/input/event0", reader.header.touch);
  EXPECT_STREQ("Fine Panel", reader.header.device.name);
  SessionClose(&reader);
}
