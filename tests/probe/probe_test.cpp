// The probe's figures from report lists whose intervals, bounces, pressure and holds are
// known, its summary, the probe run over recorded sessions (of the frame loop, with odd
// clocks, without steps, without a device), and the report folder's picture and tables.
#include <SDL/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/modes.h"
#include "app/options.h"
#include "probe/probe.h"
#include "probe/probe_picture.h"
#include "screen/capture.h"
#include "tests/support/test_support.h"
#include "tests/support/touch_script.h"

namespace {

struct Rep {
  double ms;
  int pen, x, y;
  int pressure;
};

// X 0..3190 and Y 0..2390: ten device units a pixel.
TouchDeviceInfo FinePanel(int pressureMax = 255) {
  TouchDeviceInfo info = {};
  snprintf(info.name, sizeof info.name, "Fine Panel");
  info.hasAxes = 1;
  info.x = {0, 3190, 0};
  info.y = {0, 2390, 0};
  info.hasPressure = pressureMax > 0;
  info.pressure = {0, pressureMax, 0};
  return info;
}

// Each report a read of its own, as an event-driven probe of a quiet panel reads them.
void Feed(ProbeStats* stats, const std::vector<Rep>& reps) {
  for (const Rep& rep : reps) {
    TouchRead read = {};
    read.kind = TOUCH_READ_SAMPLE;
    TouchReport report = {static_cast<uint64_t>(std::llround(rep.ms * 1000)), rep.pen, {rep.x, rep.y, rep.pressure}};
    read.reportCount = 1;
    ProbeAddRead(stats, read, &report, 1);
  }
}

ProbeSummary Summarize(const std::vector<Rep>& reps, const ProbeThresholds& thresholds = PROBE_THRESHOLDS,
                       const TouchDeviceInfo& info = FinePanel()) {
  ProbeStats stats;
  ProbeReset(&stats, info, 0, 0, PROBE_KEPT_REPORTS, 0);
  Feed(&stats, reps);
  ProbeFinish(&stats);
  return ProbeSummarize(&stats, thresholds);
}

// Pen down at `from` ms, a report each `every` ms, `count` of them at one point; pen up
// `every` ms after the last.
void Touch(std::vector<Rep>* reps, double from, double every, int count, int x = 1000, int y = 1000) {
  for (int i = 0; i < count; ++i) reps->push_back({from + every * i, 1, x, y, 0});
  reps->push_back({from + every * count, 0, x, y, 0});
}

std::string Read(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string LineOf(const std::string& text, const std::string& start) {
  size_t at = text.find("\n" + start);
  if (at == std::string::npos) return "(no line \"" + start + "\")";
  size_t end = text.find('\n', at + 1);
  return text.substr(at + 1, end - at - 1);
}

}  // namespace

// ---- the figures

TEST(ProbeStatsTest, IntervalsByNearestRankWithinEachTouch) {
  const struct {
    const char* what;
    std::vector<double> gaps;  // between a touch's reports, ms
    double min, median, p99, max;
  } cases[] = {
      {"even", {5, 5, 5, 5}, 5, 5, 5, 5},
      {"one to a hundred", {}, 1, 50, 99, 100},
      {"a gap", {5, 5, 80, 5, 5, 5}, 5, 5, 80, 80},
      {"an even count takes the lower middle", {2, 4, 6, 8}, 2, 4, 8, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> gaps = c.gaps;
    if (gaps.empty()) {
      for (int i = 100; i >= 1; --i) gaps.push_back(i);
    }
    std::vector<Rep> reps;
    double t = 10;
    reps.push_back({t, 1, 1000, 1000, 0});
    for (double gap : gaps) reps.push_back({t += gap, 1, 1000, 1000, 0});
    reps.push_back({t + 1, 0, 1000, 1000, 0});
    Touch(&reps, t + 500, 3, 4);  // another touch: the 500 ms lift is no interval
    ProbeSummary s = Summarize(reps);
    EXPECT_EQ(static_cast<int>(gaps.size()) + 3, s.intervals);
    EXPECT_DOUBLE_EQ(std::min(c.min, 3.0), s.minMs);
    EXPECT_DOUBLE_EQ(c.max, s.maxMs);
    EXPECT_EQ(2, s.contacts);
    // the second touch's three intervals of 3 ms sit below the rest
    std::vector<Rep> alone(reps.begin(), reps.begin() + static_cast<long>(gaps.size()) + 2);
    ProbeSummary first = Summarize(alone);
    EXPECT_DOUBLE_EQ(c.median, first.medianMs);
    EXPECT_DOUBLE_EQ(c.p99, first.p99Ms);
    EXPECT_DOUBLE_EQ(1000 / c.median, first.medianRate);
    EXPECT_DOUBLE_EQ(1000 / c.p99, first.p99Rate);
  }
}

TEST(ProbeStatsTest, BouncesAtTheReportsOwnTimes) {
  const struct {
    const char* what;
    double lift;   // ms between the first touch's pen-up and the second's pen-down
    double touch;  // ms the second touch lasts
    double under;  // the threshold
    int up, down;
  } cases[] = {
      {"a 2 ms lift", 2, 100, 30, 1, 0},       {"a 29.999 ms lift", 29.999, 100, 30, 1, 0},
      {"a 30 ms lift", 30, 100, 30, 0, 0},     {"a 2 ms touch", 200, 2, 30, 0, 1},
      {"both, under 1 ms", 0.5, 0.5, 1, 1, 1}, {"both, under a lower threshold", 2, 2, 2, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Rep> reps;
    Touch(&reps, 10, 5, 10);
    double down = reps.back().ms + c.lift;
    reps.push_back({down, 1, 1000, 1000, 0});
    reps.push_back({down + c.touch, 0, 1000, 1000, 0});
    ProbeThresholds thresholds = PROBE_THRESHOLDS;
    thresholds.bounceUnderMs = c.under;
    ProbeSummary s = Summarize(reps, thresholds);
    EXPECT_EQ(c.up, s.upBounces);
    EXPECT_EQ(c.down, s.downBounces);
  }
}

// A clock that goes back gives no interval and no wrapped time.
TEST(ProbeStatsTest, ReportTimesThatGoBackAreCountedNotTaken) {
  std::vector<Rep> reps = {{10, 1, 1000, 1000, 0},
                           {20, 1, 1000, 1000, 0},
                           {15, 1, 1000, 1000, 0},
                           {25, 1, 1000, 1000, 0},
                           {26, 0, 1000, 1000, 0}};
  ProbeSummary s = Summarize(reps);
  EXPECT_EQ(1, s.backwards);
  EXPECT_EQ(2, s.intervals);
  EXPECT_DOUBLE_EQ(10, s.maxMs);
  EXPECT_DOUBLE_EQ(0.016, s.seconds);
}

TEST(ProbeStatsTest, PressureRangeAndHistogramOfThePenDownReports) {
  std::vector<Rep> reps;
  const int pressures[] = {0, 31, 32, 128, 255, 64};
  for (int i = 0; i < 6; ++i) reps.push_back({10.0 + i, 1, 1000, 1000, pressures[i]});
  reps.push_back({20, 0, 1000, 1000, 999});  // pen up: any value
  ProbeSummary s = Summarize(reps);
  ASSERT_EQ(1, s.hasPressure);
  EXPECT_EQ(0, s.pressureMin);
  EXPECT_EQ(255, s.pressureMax);
  EXPECT_EQ(0, s.binFrom);
  EXPECT_EQ(255, s.binTo);
  const int bins[PROBE_PRESSURE_BINS] = {2, 1, 1, 0, 1, 0, 0, 1};
  for (int i = 0; i < PROBE_PRESSURE_BINS; ++i) EXPECT_EQ(bins[i], s.bins[i]) << "bin " << i;
  // a device that states no range: the bins span what was seen
  ProbeSummary unstated = Summarize(reps, PROBE_THRESHOLDS, FinePanel(0));
  EXPECT_EQ(0, unstated.binFrom);
  EXPECT_EQ(255, unstated.binTo);
  std::vector<Rep> none = {{10, 1, 1000, 1000, TOUCH_NO_PRESSURE}, {11, 0, 1000, 1000, TOUCH_NO_PRESSURE}};
  EXPECT_EQ(0, Summarize(none).hasPressure);
}

TEST(ProbeStatsTest, MillimetresFromThePanelSizeElseTheDevicesResolution) {
  TouchDeviceInfo info = FinePanel();
  EXPECT_EQ(0.0, ProbeScaleFor(info, 0, 0).x.mmPerUnit);
  info.x.resolution = 20;
  info.y.resolution = 25;
  ProbeScale stated = ProbeScaleFor(info, 0, 0);
  EXPECT_DOUBLE_EQ(0.05, stated.x.mmPerUnit);
  EXPECT_DOUBLE_EQ(0.04, stated.y.mmPerUnit);
  ProbeScale sized = ProbeScaleFor(info, 63.8, 71.7);
  EXPECT_DOUBLE_EQ(63.8 / 3190, sized.x.mmPerUnit);
  EXPECT_DOUBLE_EQ(71.7 / 2390, sized.y.mmPerUnit);
  EXPECT_DOUBLE_EQ(0.1, sized.x.slope);
  // the raw driver's fixed scaling: raw 200 is pixel 0 across, raw 3950 the bottom's 0
  ProbeScale fixed = ProbeScaleFor(TouchDeviceInfo(), 70, 0);
  EXPECT_NEAR(0.0, fixed.x.base + fixed.x.slope * 200, 1e-12);
  EXPECT_NEAR(320.0, fixed.x.base + fixed.x.slope * 3950, 1e-12);
  EXPECT_NEAR(0.0, fixed.y.base + fixed.y.slope * 3950, 1e-12);
  EXPECT_DOUBLE_EQ(70.0 / 3750, fixed.x.mmPerUnit);
  EXPECT_EQ(0.0, fixed.y.mmPerUnit);
}

TEST(ProbeStatsTest, AFullListKeepsTheFirstReportsAndCountsTheRest) {
  ProbeStats stats;
  ProbeReset(&stats, FinePanel(), 0, 0, 10, 1);
  std::vector<Rep> reps;
  Touch(&reps, 0, 5, 19);
  Feed(&stats, reps);
  ProbeFinish(&stats);
  ProbeSummary s = ProbeSummarize(&stats, PROBE_THRESHOLDS);
  EXPECT_EQ(20, s.reports);
  EXPECT_EQ(10, s.kept);
  EXPECT_EQ(1, s.full);
  EXPECT_EQ(9, s.intervals);
  EXPECT_EQ(10u, stats.reports.capacity()) << "reserved once, never grown";
}

// A guided hold leaves out its landing and lifting; its mean, as the pointer's pixel, is
// held against the target.
TEST(ProbeStatsTest, GuidedHoldMeasuresJitterAndTheErrorFromItsTarget) {
  ProbeStats stats;
  ProbeReset(&stats, FinePanel(), 31.9, 23.9, PROBE_KEPT_REPORTS, 0);
  ProbeMarkNext(&stats, {PROBE_GUIDE_HOLD, 0, 100, 50});
  std::vector<Rep> reps;
  for (int i = 0; i < 100; ++i) {
    bool settling = i * 10 < 100 || i * 10 > 990 - 100;
    int noise = i % 2 ? 4 : -4;
    reps.push_back({10.0 * i, 1, settling ? 1500 : 1010 + noise, settling ? 1500 : 520, 0});
  }
  reps.push_back({1000, 0, 1500, 1500, 0});
  Feed(&stats, reps);
  ASSERT_EQ(1u, stats.holds.size());
  const ProbeHold& hold = stats.holds[0];
  EXPECT_EQ(1, hold.hasTarget);
  EXPECT_EQ(80, hold.count);              // 100 to 890 ms
  EXPECT_NEAR(101.0, hold.pixelX, 1e-9);  // the mean of as many 1006 as 1014
  EXPECT_NEAR(52.0, hold.pixelY, 1e-9);
  EXPECT_NEAR(std::hypot(hold.pixelX - 100, 2.0), hold.errorPx, 1e-9);
  EXPECT_NEAR(hold.errorPx * 0.1, hold.errorMm, 1e-9);  // 0.01 mm a unit, 10 units a pixel
  EXPECT_NEAR(0.4, hold.jitterPx, 0.01);
  ProbeSummary s = ProbeSummarize(&stats, PROBE_THRESHOLDS);
  EXPECT_EQ(1, s.targets);
  EXPECT_EQ(0, s.strokes) << "a hold is no stroke, though it landed 60 pixels off";
}

// The whole summary of a small run, as reviewed once.
TEST(ProbeSummaryTest, EachCheckALineWithTheFigureTheThresholdAndTheVerdict) {
  std::vector<Rep> reps;
  for (int i = 0; i < 50; ++i) reps.push_back({10.0 + 10 * i, 1, 500 + 40 * i, 1000, 100 + i});
  reps.push_back({510, 0, 2460, 1000, 0});
  reps.push_back({512, 1, 2460, 1000, 90});
  reps.push_back({600, 0, 2460, 1000, 0});
  ProbeStats stats;
  ProbeReset(&stats, FinePanel(), 0, 0, PROBE_KEPT_REPORTS, 0);
  Feed(&stats, reps);
  TouchRead failed = {};
  failed.kind = TOUCH_READ_FAILED;
  ProbeAddRead(&stats, failed, nullptr, 0);
  ProbeFinish(&stats);
  ProbeSummary s = ProbeSummarize(&stats, PROBE_THRESHOLDS);
  char text[4096];
  ASSERT_GT(ProbeFormatSummary(s, PROBE_THRESHOLDS, stats.device, text, sizeof text), 0);
  EXPECT_STREQ(
      "device \"Fine Panel\": X 0..3190, Y 0..2390, pressure 0..255\n"
      "a unit: 0.1000 px across, 0.1000 px down; millimetres unknown (--panel-size WxH)\n"
      "reports: 53 in 0.590 s, 51 with the pen down, in 2 touches; reads: 54\n"
      "report interval, pen down: min 10.000, median 10.000, 99th percentile 10.000, max 10.000 ms "
      "(49 intervals); 100.0 per second at the median\n"
      "pressure, pen down: 90..149; from 0 to 255 in 8 bins: 0 0 1 28 22 0 0 0\n"
      "report rate: 100.0 per second at the 99th-percentile interval; at least 60 per second: pass\n"
      "longest gap, pen down: 10.000 ms; at most 33 ms: pass\n"
      "jitter held still: none; at most 0.5 mm: not judged: the pen was never held still\n"
      "line deviation: 0.00 px from the best line, worst of 1 stroke; at most 1 mm: not judged: the "
      "panel's size is unknown (--panel-size WxH)\n"
      "touch error: none; at most 1 mm: not judged: no holds on targets (the test mode's panel page)\n"
      "bounces: 1 (1 pen-up, 0 pen-down, shorter than 30 ms); at most 0: FAIL\n"
      "lost reads: 1 (1 failed, 0 short, 0 dropped); at most 0: FAIL\n"
      "checks: 2 passed, 2 failed, 3 not judged\n",
      text);
  EXPECT_EQ(-1, ProbeFormatSummary(s, PROBE_THRESHOLDS, stats.device, text, 100));
}

// A device names itself, and a replayed session keeps what it said: its control characters
// must not reach the terminal, where an escape sequence would clear the screen.
TEST(ProbeSummaryTest, ADeviceNameIsShownWithItsControlCharactersAsQuestionMarks) {
  for (bool axes : {true, false}) {
    TouchDeviceInfo device = FinePanel();
    snprintf(device.name, sizeof device.name, "Evil\x1b]0;owned\x07 \xc2\x9bPanel");
    device.hasAxes = axes;
    ProbeStats stats;
    ProbeReset(&stats, device, 0, 0, PROBE_KEPT_REPORTS, 0);
    ProbeFinish(&stats);
    char text[4096];
    ASSERT_GT(
        ProbeFormatSummary(ProbeSummarize(&stats, PROBE_THRESHOLDS), PROBE_THRESHOLDS, stats.device, text, sizeof text),
        0);
    std::string first(text, strcspn(text, "\n"));
    EXPECT_EQ(axes ? "device \"Evil?]0;owned? ?Panel\": X 0..3190, Y 0..2390, pressure 0..255"
                   : "device \"Evil?]0;owned? ?Panel\": no axes stated, the pointer's fixed scaling",
              first);
  }
}

TEST(ProbeSummaryTest, ReportAndLostLines) {
  ProbeStats stats;
  ProbeReset(&stats, FinePanel(), 0, 0, 16, 1);
  char text[256];
  TouchReport report = {1234567, 1, {1000, 2390, 17}};
  ASSERT_GT(ProbeFormatHeader(0, text, sizeof text), 0);
  EXPECT_STREQ("          ms pen      x      y      p    px    py", text);
  ASSERT_GT(ProbeFormatReport(stats, report, 1000000, 0, text, sizeof text), 0);
  EXPECT_STREQ("     234.567   1   1000   2390     17   100   239", text);
  ASSERT_GT(ProbeFormatReport(stats, report, 1300000, 1, text, sizeof text), 0);
  EXPECT_STREQ("-65.433,1,1000,2390,17,100,239", text);
  report.values.pressure = TOUCH_NO_PRESSURE;
  ProbeFormatReport(stats, report, 1234567, 1, text, sizeof text);
  EXPECT_STREQ("0.000,1,1000,2390,,100,239", text);
  EXPECT_EQ(-1, ProbeFormatReport(stats, report, 0, 0, text, 10));
  TouchRead read = {};
  read.kind = TOUCH_READ_SHORT;
  ASSERT_GT(ProbeFormatLost(read, 0, text, sizeof text), 0);
  EXPECT_STREQ("           - short read", text);
  read.kind = TOUCH_READ_SAMPLE;
  read.dropped = 3;
  ASSERT_GT(ProbeFormatLost(read, 1, text, sizeof text), 0);
  EXPECT_STREQ(",dropped 3,,,,,", text);
  read.dropped = 0;
  EXPECT_EQ(0, ProbeFormatLost(read, 0, text, sizeof text));
}

// ---- the probe run

class ProbeRunTest : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    TouchScriptReset();
    out = tmpfile();
  }
  void TearDown() override {
    fclose(out);
    SdlTest::TearDown();
  }
  std::string Output() {
    std::string text;
    rewind(out);
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, got);
    return text;
  }
  static ProbeOptions Replay(const char* path) {
    AppOptions options = {};
    options.probe = 1;
    options.replay = path;
    return AppProbeOptions(options);
  }
  FILE* out;
};

// A session of the frame loop keeps no reports: each whole sample stands for one at its
// step's time. A step without a clock reading, or whose clock went back, comes a frame
// after the one before; time never goes back nor jumps.
TEST_F(ProbeRunTest, FrameLoopSessionWithOddClocks) {
  WriteFile("probe.session",
            "tapwise-session 1\n"
            "100,101,102,103,133 0/2075/2075\n"
            "150 1/2075/2075\n"
            "- 1/2075/2077 k+32\n"
            "183 1/2075/2075\n"
            "170 1/2075/2075\n"
            "203 fail\n"
            "236 0/2075/2075\n");
  ASSERT_EQ(0, ProbeRun(Replay("probe.session"), out));
  EXPECT_EQ(0, TouchScriptReads());
  std::string output = Output();
  EXPECT_EQ(0u, output.find("          ms pen      x      y      p    px    py\n"
                            "       0.000   0   2075   2075      -   120    90\n"
                            "      50.000   1   2075   2075      -   120    90\n"
                            "      83.000   1   2075   2077      -   120    90\n"
                            "     116.000   1   2075   2075      -   120    90\n"
                            "     149.000   1   2075   2075      -   120    90\n"
                            "           - failed read\n"
                            "     215.000   0   2075   2075      -   120    90\n"
                            "device \"\": no axes stated, the pointer's fixed scaling\n"))
      << output;
  EXPECT_EQ(
      "report interval, pen down: min 33.000, median 33.000, 99th percentile 33.000, max 33.000 ms "
      "(3 intervals); 30.3 per second at the median",
      LineOf(output, "report interval"));
  EXPECT_EQ("report rate: 30.3 per second at the 99th-percentile interval; at least 60 per second: FAIL",
            LineOf(output, "report rate"));
  EXPECT_EQ("lost reads: 1 (1 failed, 0 short, 0 dropped); at most 0: FAIL", LineOf(output, "lost reads"));
}

TEST_F(ProbeRunTest, ASessionWithoutStepsGivesTheSummaryOfNothing) {
  WriteFile("empty.session", "tapwise-session 2\nprogram tapwise 1.1.0\n");
  ASSERT_EQ(0, ProbeRun(Replay("empty.session"), out));
  std::string output = Output();
  EXPECT_EQ("reports: 0 in 0.000 s, 0 with the pen down, in 0 touches; reads: 0", LineOf(output, "reports:"));
  EXPECT_EQ("report rate: none; at least 60 per second: not judged: no pen-down intervals",
            LineOf(output, "report rate"));
  EXPECT_EQ("lost reads: 0 (0 failed, 0 short, 0 dropped); at most 0: pass", LineOf(output, "lost reads"));
  EXPECT_EQ(std::string::npos, output.find("failed read"));
}

TEST_F(ProbeRunTest, WithoutTouchDeviceItSaysSoAndFails) {
  TouchScriptSetMissing(1);
  AppOptions options = {};
  options.probe = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(1, ProbeRun(AppProbeOptions(options), out));
  EXPECT_EQ("tapwise: no touch device: touch script\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ("", Output());
  WriteFile("off.session", "tapwise-session 1\n1 off\n2 off\n");
  TouchScriptSetMissing(0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(1, ProbeRun(Replay("off.session"), out));
  EXPECT_EQ("tapwise: no touch device: the session was recorded without one\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ("", Output());
}

// A stroke from (40, 30) to (240, 30) in pixels, with a bend at its middle, a hold at
// (200, 150) and a tap; every report of a session of the second format.
std::string ReportSession() {
  std::string text = "tapwise-session 2\ndevice Fine Panel\naxes 0 3190 0 2390\npressure 0 255\n";
  long long t = 1000000;
  auto step = [&](int pen, int x, int y) {
    char line[160];
    snprintf(line, sizeof line, "- %d/200/200:%d/%d/0 @%lld:%d/%d/%d/%d\n", pen, x, y, t, pen, x, y, 50 + pen);
    text += line;
    t += 10000;
  };
  step(0, 400, 300);
  for (int i = 0; i <= 20; ++i) step(1, 400 + 100 * i, i == 10 ? 330 : 300);
  step(0, 2400, 300);
  for (int i = 0; i < 40; ++i) step(1, 2000 + (i % 2) * 6, 1500 - (i % 3) * 4);
  step(0, 2000, 1500);
  step(1, 1000, 2000);
  step(0, 1000, 2000);
  return text;
}

TEST_F(ProbeRunTest, ReportFolderHoldsThePictureAndEveryReport) {
  WriteFile("report.session", ReportSession());
  ProbeOptions options = Replay("report.session");
  options.settings.reportDir = "report";
  options.settings.panelWidthMm = 70;
  options.settings.panelHeightMm = 52.5;
  testing::internal::CaptureStderr();
  ASSERT_EQ(0, ProbeRun(options, out));
  std::string said = testing::internal::GetCapturedStderr();

  // every report, in order, with the device's values and the pointer's pixel
  std::string reports = Read("report/reports.csv");
  EXPECT_EQ(0u, reports.find("micros,ms,pen,x,y,pressure,px,py,touch\n"
                             "1000000,0.000,0,400,300,50,40,30,-1\n"
                             "1010000,10.000,1,400,300,51,40,30,0\n"));
  EXPECT_EQ(67, std::count(reports.begin(), reports.end(), '\n'));
  EXPECT_NE(std::string::npos, reports.find("\n1650000,650.000,0,1000,2000,50,100,200,-1\n")) << reports;
  std::string checks = Read("report/summary.csv");
  EXPECT_EQ(0u, checks.find("check,value,unit,threshold,verdict\nreport_rate,100,per second,60,pass\n")) << checks;
  EXPECT_NE(std::string::npos, checks.find("\nline_deviation,0.627615,mm,1,pass\n")) << checks;
  EXPECT_NE(std::string::npos, Read("report/summary.txt").find("\nchecks: "));

  // the tables come first; a build without libpng leaves the picture out and says so
  if (!CaptureAvailable()) {
    EXPECT_EQ("tapwise: probe report: report/report.png left out: this build was made without libpng\n", said);
    return;
  }
  EXPECT_EQ("", said);
  SDL_Surface* picture = IMG_Load("report/report.png");
  ASSERT_NE(nullptr, picture);
  EXPECT_EQ(PROBE_PICTURE_WIDTH, picture->w);
  EXPECT_GT(picture->h, PROBE_PICTURE_FIELD);
  SDL_Surface* format = SDL_CreateRGBSurface(0, 1, 1, 16, 0xF800, 0x07E0, 0x001F, 0);
  auto at = [picture](double x, double y) {
    const Uint8* p = static_cast<const Uint8*>(picture->pixels) + ProbePictureY(y) * picture->pitch +
                     ProbePictureX(x) * picture->format->BytesPerPixel;
    Uint32 value = 0;
    memcpy(&value, p, picture->format->BytesPerPixel);
    Uint8 r, g, b;
    SDL_GetRGB(value, picture->format, &r, &g, &b);
    return std::vector<int>{r, g, b};
  };
  // as the 16-bit picture holds a colour and this SDL library widens it again
  auto colour = [format](const ProbeColour& c) {
    Uint8 r, g, b;
    SDL_GetRGB(SDL_MapRGB(format->format, c.r, c.g, c.b), format->format, &r, &g, &b);
    return std::vector<int>{r, g, b};
  };
  // the stroke's reports where they were, its best line between them, the bend off it
  EXPECT_EQ(colour(PROBE_COLOUR_REPORT), at(40, 30));
  EXPECT_EQ(colour(PROBE_COLOUR_REPORT), at(140, 33));
  EXPECT_EQ(colour(PROBE_COLOUR_REPORT), at(240, 30));
  EXPECT_EQ(colour(PROBE_COLOUR_LINE), at(45, 30.15));
  EXPECT_EQ(colour(PROBE_COLOUR_REPORT), at(200, 150));  // the hold
  EXPECT_EQ(colour(PROBE_COLOUR_REPORT), at(100, 200));  // the tap
  EXPECT_NE(colour(PROBE_COLOUR_REPORT), at(100, 100));  // nothing there
  SDL_FreeSurface(format);
  SDL_FreeSurface(picture);
}
