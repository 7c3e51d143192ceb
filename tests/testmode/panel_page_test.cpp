// The panel page through the whole program: a scripted input-event panel hands over several
// reports a frame, each with its own time; the guides move on as holds, strokes and taps
// end, the figures are judged as they come, and the page's report is the probe's.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/touch_script.h"
#include "tests/testmode/mode_drive.h"

namespace {

// Ten device units a pixel on both axes.
TouchDeviceInfo FinePanel() {
  TouchDeviceInfo info = {};
  snprintf(info.name, sizeof info.name, "Fine Panel");
  info.hasAxes = 1;
  info.x = {0, 3190, 0};
  info.y = {0, 2390, 0};
  return info;
}

class PanelPageTest : public ModeTest {
 protected:
  void SetUp() override {
    ModeTest::SetUp();
    TouchScriptSetInfo(FinePanel());
    Start();
    ProbeSettings settings = ProbeDefaultSettings();
    settings.panelWidthMm = 31.9;  // a hundredth of a millimetre a unit
    settings.panelHeightMm = 23.9;
    settings.reportDir = "report";
    TestModeSetProbe(Mode(), settings);
    Press(CLICK);
    while (TestModePage(Mode()) != TEST_PAGE_PANEL) Press(11);
  }

  // One frame whose read hands over the reports; the pointer's sample is the last one's.
  void Reports(const std::vector<TouchReport>& reports) {
    TouchRead read = {};
    read.kind = TOUCH_READ_SAMPLE;
    const TouchReport& last = reports.back();
    read.sample = TouchSampleForPoint(last.pen, last.values.x / 10, last.values.y / 10);
    read.hasValues = 1;
    read.values = last.values;
    TouchScriptAppendRead(read, reports);
    AppFrameLogic(&loop);
    AppFrameDraw(&loop);
  }

  // A touch at the points (device units), a report every 11 ms, three a frame, and the lift.
  void Touch(const std::vector<std::pair<int, int>>& points) {
    std::vector<TouchReport> frame;
    for (const auto& [x, y] : points) {
      frame.push_back({micros, 1, {x, y, TOUCH_NO_PRESSURE}});
      micros += 11000;
      if (frame.size() == 3) {
        Reports(frame);
        frame.clear();
      }
    }
    const auto& [x, y] = points.back();
    frame.push_back({micros, 0, {x, y, TOUCH_NO_PRESSURE}});
    Reports(frame);
    micros += 200000;
  }

  // Held still a pixel and a half right of (x, y), jittering a unit, for 660 ms.
  void Hold(int x, int y) {
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i < 60; ++i) points.push_back({10 * x + 15 + i % 2, 10 * y});
    Touch(points);
  }

  void Line(const PanelGuide& guide) {
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i <= 30; ++i) {
      points.push_back({10 * guide.x0 + (guide.x1 - guide.x0) * i / 3, 10 * guide.y0 + (guide.y1 - guide.y0) * i / 3});
    }
    Touch(points);
  }

  const PanelPage& Page() const { return Mode()->panel; }

  uint64_t micros = 1000000;
};

std::string Read(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

TEST_F(PanelPageTest, GuidesMoveOnAsTouchesEndAndTheFiguresComeWithThem) {
  const TestPalette& colours = Mode()->colours;
  ASSERT_EQ(PANEL_STAGE_HOLD, Page().stage);
  EXPECT_EQ(colours.target, At(PANEL_TARGET_X[0] - 8, PANEL_TARGET_Y[0]));
  // a touch too short to be a hold (55 ms) leaves the guide where it was
  Touch(std::vector<std::pair<int, int>>(5, {10 * PANEL_TARGET_X[0], 10 * PANEL_TARGET_Y[0]}));
  EXPECT_EQ(PANEL_STAGE_HOLD, Page().stage);
  EXPECT_EQ(0, Page().step);
  for (int target = 0; target < PANEL_TARGETS; ++target) {
    EXPECT_EQ(target, Page().step);
    Hold(PANEL_TARGET_X[target], PANEL_TARGET_Y[target]);
  }
  ASSERT_EQ(PANEL_STAGE_LINE, Page().stage);
  const ProbeCheck& error = Page().checks[4];
  EXPECT_EQ(PROBE_PASS, error.verdict);
  // 15 and 16 units right as often each, between the landing and the lifting
  EXPECT_NEAR(0.155, error.value, 1e-9);
  EXPECT_EQ(PROBE_PASS, Page().checks[2].verdict);
  const PanelGuide& first = PANEL_GUIDES[0];
  EXPECT_EQ(colours.target, At((first.x0 + first.x1) / 2, first.y0));
  for (const PanelGuide& guide : PANEL_GUIDES) Line(guide);
  ASSERT_EQ(PANEL_STAGE_TAP, Page().stage);
  EXPECT_EQ(PANEL_LINES, static_cast<int>(Page().stats.strokes.size()));
  EXPECT_EQ(PROBE_PASS, Page().checks[3].verdict);
  for (int tap = 0; tap < PANEL_TAPS; ++tap) Touch({{1000, 1000}, {1000, 1000}, {1000, 1000}, {1000, 1000}});
  EXPECT_EQ(PANEL_STAGE_DONE, Page().stage);
  // every report of a frame counts, at its own time: 11 ms apart, not the frame's 33
  EXPECT_EQ(PROBE_PASS, Page().checks[0].verdict);
  EXPECT_NEAR(1000.0 / 11, Page().checks[0].value, 1e-9);
  EXPECT_EQ(0, Page().summary.upBounces + Page().summary.downBounces);

  TestModeWriteProbeReport(Mode());
  std::string checks = Read("report/summary.csv");
  EXPECT_NE(std::string::npos, checks.find("\ntouch_error,0.155,mm,1,pass\n")) << checks;
  EXPECT_NE(std::string::npos, Read("report/summary.txt").find("touch error: ")) << "written";
  EXPECT_NE(std::string::npos, Read("report/reports.csv").find("\n1000000,0.000,1,"));

  Press(13);  // B: from the start
  EXPECT_EQ(PANEL_STAGE_HOLD, Page().stage);
  EXPECT_EQ(0u, Page().stats.reports.size());
}
