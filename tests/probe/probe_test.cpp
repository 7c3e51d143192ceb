// The probe's numbers from scripted read lists whose rate, spread and bounces are known, its
// lines, and the probe run over a recorded session and without a touch device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/modes.h"
#include "app/options.h"
#include "probe/probe.h"
#include "tests/support/test_support.h"
#include "tests/support/touch_script.h"

namespace {

struct Read {
  unsigned ms;
  long result;
  int pen, rawX, rawY;
};

// A read of `result` bytes as a read(2) of the raw device would give it: whole, short, or
// failed (-1).
TouchRead ReadOf(long result, const TouchSample& sample) {
  TouchRead read = {};
  read.kind = result < 0 ? TOUCH_READ_FAILED : (result < 16 ? TOUCH_READ_SHORT : TOUCH_READ_SAMPLE);
  read.sample = sample;
  return read;
}

ProbeSummary Summarize(const std::vector<Read>& reads) {
  ProbeStats stats;
  ProbeReset(&stats);
  for (const Read& read : reads) {
    TouchSample sample = {};
    sample.pen = static_cast<uint16_t>(read.pen);
    sample.rawX = static_cast<uint16_t>(read.rawX);
    sample.rawY = static_cast<uint16_t>(read.rawY);
    ProbeAdd(&stats, read.ms, ReadOf(read.result, sample));
  }
  return ProbeSummarize(stats);
}

// `count` whole samples from `ms` on, `every` ms apart, pen down, x and y alternating
// between two values each.
void Still(std::vector<Read>* reads, unsigned ms, unsigned every, int count, int x0, int x1,
           int y0, int y1) {
  for (int i = 0; i < count; ++i) {
    reads->push_back({ms + every * i, 16, 1, i % 2 ? x1 : x0, i % 2 ? y1 : y0});
  }
}

TEST(ProbeStatsTest, RateIsWholeSamplesOverTheirTime) {
  std::vector<Read> reads;
  for (int i = 0; i <= 30; ++i) reads.push_back({1000u + 10 * i, 16, 0, 0, 0});
  reads.push_back({1400, -1, 0, 0, 0});  // failed and short reads are no samples
  reads.push_back({1410, 8, 0, 0, 0});
  ProbeSummary summary = Summarize(reads);
  EXPECT_EQ(31, summary.samples);
  EXPECT_DOUBLE_EQ(0.3, summary.seconds);
  EXPECT_DOUBLE_EQ(100.0, summary.rate);
  EXPECT_EQ(1, summary.failed);
  EXPECT_EQ(1, summary.shortReads);
  EXPECT_EQ(0, summary.penDowns);
  EXPECT_EQ(0, summary.rangeSeen);
}

TEST(ProbeStatsTest, SpreadIsPooledOverStillStretchesOnly) {
  std::vector<Read> reads;
  Still(&reads, 0, 10, 10, 1000, 1002, 2000, 2004);  // deviations 1 and 2
  Still(&reads, 100, 10, 4, 500, 520, 500, 520);      // moving: no stretch of 5 within 12
  Still(&reads, 140, 10, 10, 3000, 3006, 800, 800);   // deviations 3 and 0
  ProbeSummary summary = Summarize(reads);
  EXPECT_EQ(20, summary.stillSamples);
  EXPECT_EQ(2, summary.stillStretches);
  EXPECT_NEAR(std::sqrt((10 * 1.0 + 10 * 9.0) / 20), summary.spreadX, 1e-9);
  EXPECT_NEAR(std::sqrt((10 * 4.0 + 10 * 0.0) / 20), summary.spreadY, 1e-9);
  EXPECT_EQ(1, summary.penDowns);
  EXPECT_EQ(500, summary.minX);
  EXPECT_EQ(3006, summary.maxX);
  EXPECT_EQ(500, summary.minY);
  EXPECT_EQ(2004, summary.maxY);
}

TEST(ProbeStatsTest, ShortUpBetweenTwoDownsIsABounce) {
  const struct {
    const char* what;
    unsigned upFor;
    int bounces;
  } cases[] = {{"20 ms up", 20, 1}, {"29 ms up", 29, 1}, {"30 ms up", 30, 0}, {"a frame up", 33, 0}};
  for (const auto& c : cases) {
    std::vector<Read> reads;
    reads.push_back({0, 16, 0, 0, 0});  // up at the start: no bounce, no pen-down
    reads.push_back({10, 16, 1, 900, 900});
    reads.push_back({20, 16, 0, 0, 0});
    reads.push_back({20 + c.upFor / 2, -1, 0, 0, 0});  // a failed read changes nothing
    reads.push_back({20 + c.upFor, 16, 1, 905, 905});
    ProbeSummary summary = Summarize(reads);
    EXPECT_EQ(c.bounces, summary.bounces) << c.what;
    EXPECT_EQ(2, summary.penDowns) << c.what;
    // pen-up samples (here at raw 0) stay out of the range
    EXPECT_EQ(900, summary.minX) << c.what;
  }
}

TEST(ProbeStatsTest, LinesAndSummary) {
  char text[1024];
  TouchSample sample = {1, 2075, 1000, {}};
  ASSERT_GT(ProbeFormatHeader(0, text, sizeof text), 0);
  EXPECT_STREQ("      ms pen  rawX  rawY     x     y", text);
  ASSERT_GT(ProbeFormatSample(66, ReadOf(16, sample), 160, 189, 0, text, sizeof text), 0);
  EXPECT_STREQ("      66   1  2075  1000   160   189", text);
  ASSERT_GT(ProbeFormatSample(66, ReadOf(16, sample), 160, 189, 1, text, sizeof text), 0);
  EXPECT_STREQ("66,1,2075,1000,160,189", text);
  ProbeFormatSample(99, ReadOf(-1, sample), 160, 189, 0, text, sizeof text);
  EXPECT_STREQ("      99 failed read", text);
  ProbeFormatSample(99, ReadOf(3, sample), 160, 189, 1, text, sizeof text);
  EXPECT_STREQ("99,short,,,,", text);
  EXPECT_EQ(-1, ProbeFormatSample(99, ReadOf(16, sample), 160, 189, 0, text, 10));

  std::vector<Read> reads;
  Still(&reads, 0, 10, 10, 1000, 1002, 2000, 2004);
  reads.push_back({100, 16, 0, 0, 0});
  reads.push_back({110, 16, 1, 1001, 2002});
  reads.push_back({120, -1, 0, 0, 0});
  ASSERT_GT(ProbeFormatSummary(Summarize(reads), text, sizeof text), 0);
  EXPECT_STREQ("samples: 12 in 0.110 s, 100.0 per second\n"
               "failed reads: 1, short reads: 0\n"
               "pen-downs: 2, bounces: 1 (up for less than 30 ms)\n"
               "raw range, pen down: x 1000..1002, y 2000..2004\n"
               "spread while still (raw standard deviation): x 1.00, y 2.00 (10 samples in 1 stretches)\n",
               text);
  ASSERT_GT(ProbeFormatSummary(Summarize({}), text, sizeof text), 0);
  EXPECT_NE(nullptr, strstr(text, "raw range, pen down: none\n"));
  EXPECT_NE(nullptr, strstr(text, "none (the pen was never held still)"));
}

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
  FILE* out;
};

TEST_F(ProbeRunTest, RecordedSessionGivesItsSamplesAndSummary) {
  // the first pen-up sample at raw (2075, 2075) sets the offsets to 40 and 30; a step
  // without clock readings comes a frame after the one before
  WriteFile("probe.session",
            "tapwise-session 1\n"
            "100,101,102,103,133 0/2075/2075\n"
            "150,150,150,166 1/2075/2075\n"
            "183,183,183,199 fail\n"
            "216,216,216,249 1/2075/2077 k+32\n"
            "250 0/2075/2075\n"
            "- 1/2075/2075\n");
  AppOptions options = {};
  options.probe = 1;
  options.replay = "probe.session";
  ASSERT_EQ(0, ProbeRun(AppProbeOptions(options), out));
  EXPECT_EQ(0, TouchScriptReads());
  EXPECT_EQ("      ms pen  rawX  rawY     x     y\n"
            "       0   0  2075  2075   120    90\n"
            "      50   1  2075  2075   120    90\n"
            "      83 failed read\n"
            "     116   1  2075  2077   120    90\n"
            "     150   0  2075  2075   120    90\n"
            "     183   1  2075  2075   120    90\n"
            "samples: 5 in 0.183 s, 21.9 per second\n"
            "failed reads: 1, short reads: 0\n"
            "pen-downs: 2, bounces: 0 (up for less than 30 ms)\n"
            "raw range, pen down: x 2075..2075, y 2075..2077\n"
            "spread while still (raw standard deviation): none (the pen was never held still)\n",
            Output());
}

TEST_F(ProbeRunTest, WithoutTouchDeviceItSaysSoAndFails) {
  TouchScriptSetMissing(1);
  AppOptions options = {};
  options.probe = 1;
  EXPECT_EQ(1, ProbeRun(AppProbeOptions(options), out));
  EXPECT_EQ("", Output());
  WriteFile("off.session", "tapwise-session 1\n1 off\n2 off\n");
  TouchScriptSetMissing(0);
  options.replay = "off.session";
  EXPECT_EQ(1, ProbeRun(AppProbeOptions(options), out));
  EXPECT_EQ("", Output());
}

}  // namespace
