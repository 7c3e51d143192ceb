// The probe on the handheld's touch sources, through the input road: an input-event panel
// over the evdev stand-in, each event with its kernel time, and the raw driver's device as
// a FIFO whose writes the test times. The figures must be those of the device's own times,
// whatever the program's loop did meanwhile.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/touch_device.h"
#include "probe/probe_run.h"
#include "session/road.h"
#include "tests/platform/evemu_text.h"
#include "tests/platform/fake_evdev.h"
#include "tests/support/test_support.h"

namespace {

const char* const PANEL = "/dev/input/event0";

// The test's clock: every reading the probe takes (one a step) moves it a millisecond on,
// and the stand-in's events come as their times are reached.
unsigned clockMs;
unsigned PanelTicks() {
  clockMs += 1;
  FakeEvdevSetTime(1000LL * clockMs);
  return clockMs;
}
void NoDelay(unsigned) {}

// The raw device's clock and its writes: each reading the probe takes lets the next write
// of the schedule happen, at its time, which is then also the time a read completes.
struct TimedWrite {
  long long micros;
  std::string bytes;
};
std::vector<TimedWrite> schedule;
size_t written;
int writer = -1;
long long rawMicros;

void WriteNext() {
  if (written >= schedule.size()) return;
  rawMicros = schedule[written].micros;
  const std::string& bytes = schedule[written++].bytes;
  if (write(writer, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) abort();
}

// Past the schedule's end the probe's time runs out.
unsigned RawTicks() {
  if (written >= schedule.size()) return 1000000;
  WriteNext();
  return static_cast<unsigned>(rawMicros / 1000);
}

}  // namespace

// The raw source stamps each completed read on the monotonic clock: here the test's.
extern "C" uint64_t __wrap__Z20TouchMonotonicMicrosv() { return static_cast<uint64_t>(rawMicros); }

namespace {

// Pixel = device value / 10 on both axes: 3190 and 2390 units span 319 and 239 pixels.
std::string FinePanel() { return EvemuTouchPanel("Fine Panel", 0, 3190, 0, 2390); }

std::string LineOf(const std::string& text, const std::string& start) {
  size_t at = text.find("\n" + start);
  if (at == std::string::npos) return "(no line \"" + start + "\")";
  size_t end = text.find('\n', at + 1);
  return text.substr(at + 1, end - at - 1);
}

// A touch from `ms` on, a report every `every` ms at the given device points.
std::string Touch(long long ms, int every, const std::vector<std::pair<int, int>>& points) {
  std::string events;
  for (size_t i = 0; i < points.size(); ++i) {
    events +=
        EvemuFrame(1000 * (ms + every * static_cast<long long>(i)), i == 0 ? 1 : -1, points[i].first, points[i].second);
  }
  return events;
}

std::vector<std::pair<int, int>> Along(int count, int x, int y, int dx, int dy) {
  std::vector<std::pair<int, int>> points;
  for (int i = 0; i < count; ++i) points.push_back({x + dx * i, y + dy * i});
  return points;
}

class ProbeDeviceTest : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    unsetenv("TAPWISE_TOUCH");
    clockMs = 0;
    FakeEvdevSetTime(0);
  }
  void TearDown() override {
    RoadSetClock(nullptr);
    FakeEvdevConfigure("");
    TouchDeviceSetPath(nullptr);
    if (writer != -1) close(writer);
    writer = -1;
    SdlTest::TearDown();
  }

  void Panel(const std::string& events) {
    WriteFile("panel.evemu", FinePanel() + events);
    FakeEvdevConfigure((std::string(PANEL) + "=" + dir + "/panel.evemu").c_str());
    FakeEvdevSetTime(0);
  }

  // The probe's whole output, live with the test's clock or from a session.
  std::string Probe(ProbeOptions options, const RoadClock& clock = {PanelTicks, NoDelay}) {
    if (options.replay == nullptr) RoadSetClock(&clock);
    FILE* out = tmpfile();
    testing::internal::CaptureStdout();  // what the touch source says when it opens
    status = ProbeRun(options, out);
    testing::internal::GetCapturedStdout();
    RoadSetClock(nullptr);
    std::string text;
    rewind(out);
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, got);
    fclose(out);
    return text;
  }

  static ProbeOptions Options(int seconds) {
    ProbeOptions options = {};
    options.seconds = seconds;
    options.settings = ProbeDefaultSettings();
    return options;
  }

  int status = -1;
};

}  // namespace

// ---- an input-event panel

struct PanelCase {
  const char* what;
  std::string events;
  double panelWidthMm, panelHeightMm;
  std::vector<std::string> lines;  // summary lines, exactly
};

TEST_F(ProbeDeviceTest, FiguresOfTheKernelsTimesAndTheDevicesUnits) {
  // the second half of one touch, 80 ms after the first: no pen-down event between
  std::string secondHalf;
  for (int i = 0; i < 10; ++i) secondHalf += EvemuFrame(1000LL * (135 + 5 * i), -1, 1000, 1000);
  // a stroke along y = 1200 whose middle bends 50 units off and whose ends 25 the other
  // way: the best line stays at y = 1200, and the bend is 50 units, 5 pixels, from it
  std::vector<std::pair<int, int>> bent = Along(21, 1000, 1200, 100, 0);
  bent[10].second = 1250;
  bent[0].second = bent[20].second = 1175;
  // held still: x between 1000 and 1010, y between 1000 and 1020
  std::vector<std::pair<int, int>> still;
  for (int i = 0; i < 80; ++i) still.push_back({i % 2 ? 1010 : 1000, i % 2 ? 1020 : 1000});
  const PanelCase cases[] = {
      {"a report every 5 ms",
       Touch(10, 5, Along(100, 500, 500, 10, 5)) + EvemuLift(1000 * 520),
       0,
       0,
       {"report interval, pen down: min 5.000, median 5.000, 99th percentile 5.000, max 5.000 ms "
        "(99 intervals); 200.0 per second at the median",
        "report rate: 200.0 per second at the 99th-percentile interval; at least 60 per second: pass",
        "longest gap, pen down: 5.000 ms; at most 33 ms: pass"}},
      {"an 80 ms gap in a stroke",
       Touch(10, 5, Along(10, 1000, 1000, 0, 0)) + secondHalf + EvemuLift(1000 * 200),
       0,
       0,
       {"report interval, pen down: min 5.000, median 5.000, 99th percentile 80.000, max 80.000 ms "
        "(19 intervals); 200.0 per second at the median",
        "longest gap, pen down: 80.000 ms; at most 33 ms: FAIL"}},
      {"a bent stroke",
       Touch(10, 10, bent) + EvemuLift(1000 * 230),
       95.7,
       71.7,
       {"line deviation: 5.00 px (1.500 mm) from the best line, worst of 1 stroke; at most 1 mm: FAIL"}},
      {"a 2 ms lift and a 2 ms touch",
       Touch(10, 5, Along(9, 1000, 1000, 0, 0)) + EvemuLift(1000 * 55) + Touch(57, 5, Along(9, 1000, 1000, 0, 0)) +
           EvemuLift(1000 * 110) + Touch(300, 5, Along(1, 2000, 2000, 0, 0)) + EvemuLift(1000 * 302),
       0,
       0,
       {"bounces: 2 (1 pen-up, 1 pen-down, shorter than 30 ms); at most 0: FAIL"}},
      {"held still",
       Touch(10, 5, still) + EvemuLift(1000 * 420),
       95.7,
       71.7,
       {"held still: 80 reports in 1 holds, standard deviation x 5.00, y 10.00 units",
        "jitter held still: 1.12 px (0.335 mm) from the mean, worst of 1 hold; at most 0.5 mm: pass"}},
  };
  for (const PanelCase& item : cases) {
    SCOPED_TRACE(item.what);
    Panel(item.events);
    TouchDeviceSetPath(PANEL);
    ProbeOptions options = Options(1);
    options.settings.panelWidthMm = item.panelWidthMm;
    options.settings.panelHeightMm = item.panelHeightMm;
    std::string output = Probe(options);
    EXPECT_EQ(0, status);
    for (const std::string& line : item.lines) {
      EXPECT_EQ(line, LineOf(output, line.substr(0, line.find(':') + 1))) << output;
    }
    EXPECT_EQ("lost reads: 0 (0 failed, 0 short, 0 dropped); at most 0: pass", LineOf(output, "lost reads:"));
    TouchDeviceSetPath(nullptr);
  }
}

// The kernel empties the reader's buffer and says so: the probe counts the drop, and the
// reports after it carry the state libevdev brought up to date.
TEST_F(ProbeDeviceTest, DroppedReportsAreCountedAndTheStateRecovered) {
  std::string events = Touch(10, 5, Along(4, 1000, 1000, 10, 0)) + "# fake: lost\n" +
                       EvemuFrame(1000 * 30, -1, 1500, 500) + EvemuFrame(1000 * 35, -1, 1600, 400) +
                       EvemuLift(1000 * 60);
  Panel(events);
  TouchDeviceSetPath(PANEL);
  std::string output = Probe(Options(1));
  EXPECT_EQ("lost reads: 1 (0 failed, 0 short, 1 dropped); at most 0: FAIL", LineOf(output, "lost reads:"));
  EXPECT_NE(std::string::npos, output.find("\n           - dropped 1\n")) << output;
  // after the drop: the lost frame's state, then the frame after it, and the lift there
  EXPECT_NE(std::string::npos, output.find("  1   1600    400      0   160    40\n")) << output;
  EXPECT_NE(std::string::npos, output.find("  0   1600    400      0   160    40\n")) << output;
}

// What the live probe read and recorded, the replay of the recording reads again: the same
// lines, figures and verdicts.
TEST_F(ProbeDeviceTest, ReplayOfAProbeRecordingGivesTheSameOutput) {
  std::vector<std::pair<int, int>> still;
  for (int i = 0; i < 60; ++i) still.push_back({2000 + (i % 3), 1500 - (i % 2) * 4});
  std::string events = Touch(10, 5, Along(60, 300, 300, 40, 20)) + EvemuLift(1000 * 320) + Touch(322, 5, still) +
                       EvemuLift(1000 * 640) + Touch(700, 7, Along(30, 3000, 100, -90, 70)) + "# fake: lost\n" +
                       EvemuFrame(1000 * 920, -1, 500, 2000) + EvemuLift(1000 * 940);
  Panel(events);
  TouchDeviceSetPath(PANEL);
  ProbeOptions live = Options(2);
  live.record = "probe.session";
  live.settings.panelWidthMm = 70;
  live.settings.panelHeightMm = 52.5;
  std::string recorded = Probe(live);
  ASSERT_EQ(0, status);
  EXPECT_NE(std::string::npos, recorded.find("\ndevice \"Fine Panel\": X 0..3190, Y 0..2390, pressure 0..255\n"));
  EXPECT_NE(std::string::npos, recorded.find("dropped 1"));
  ProbeOptions replay = Options(0);
  replay.replay = "probe.session";
  replay.settings = live.settings;
  EXPECT_EQ(recorded, Probe(replay));
  EXPECT_EQ(0, status);
}

TEST_F(ProbeDeviceTest, GrabTakesThePanelWhileProbingAndGivesItBack) {
  Panel(Touch(10, 5, Along(5, 1000, 1000, 0, 0)) + EvemuLift(1000 * 40));
  TouchDeviceSetPath(PANEL);
  ProbeOptions options = Options(1);
  options.grab = 1;
  Probe(options);
  EXPECT_EQ(1, FakeEvdevGrabs(PANEL));
  EXPECT_EQ(1, FakeEvdevReleases(PANEL));
  options.grab = 0;
  Panel("");
  Probe(options);
  EXPECT_EQ(0, FakeEvdevGrabs(PANEL));
}

// What the list says of each device must be what the touch choice does: a pointing device
// is the pen only where there is no panel, and a mouse never.
TEST_F(ProbeDeviceTest, ListDevicesSaysWhatEachIsAndWhyItIsNoPen) {
  const std::string TABLET_TAKEN =
      "/dev/input/event6 \"Tablet\": X 0..32767, Y 0..32767; the pen: no panel, the first pointing "
      "device, pen from BTN_LEFT\n";
  const std::string MOUSE = "/dev/input/event7 \"Mouse\": no X, Y or pressure axis; not a pen: has no ABS_X\n";
  const struct {
    const char* what;
    std::vector<std::pair<const char*, std::string>> devices;
    std::string listed;
  } cases[] = {
      {"panels first",
       {{"/dev/input/event3", EvemuPanelWithoutY("Half Panel")},
        {"/dev/input/event1", EvemuKeyboard("Keys\x1b[2J")},  // its name clears no screen
        {"/dev/input/event10", EvemuTouchPanel("Second Panel", 0, 4095, 0, 4095)},
        {"/dev/input/event2", FinePanel()},
        {"/dev/input/event4", EvemuPressurePanel("Pressure Panel", 3190, 2390)},
        {"/dev/input/event5", FinePanel() + "# fake: denied\n"},
        {"/dev/input/event6", EvemuTablet("Tablet")}},
       "/dev/input/event1 \"Keys?[2J\": no X, Y or pressure axis; not a pen: has no ABS_X\n"
       "/dev/input/event2 \"Fine Panel\": X 0..3190, Y 0..2390, pressure 0..255, BTN_TOUCH; the pen: "
       "the first panel a search finds\n"
       "/dev/input/event3 \"Half Panel\": X 0..4095, BTN_TOUCH; not a pen: has no ABS_Y\n"
       "/dev/input/event4 \"Pressure Panel\": X 0..3190, Y 0..2390, pressure 0..1023; a pen only when "
       "chosen with --touch: no BTN_TOUCH, the pen from ABS_PRESSURE\n"
       "/dev/input/event5: no read permission\n"
       "/dev/input/event6 \"Tablet\": X 0..32767, Y 0..32767; a pen when chosen with --touch, pen from "
       "BTN_LEFT (a search takes another first)\n"
       "/dev/input/event10 \"Second Panel\": X 0..4095, Y 0..4095, pressure 0..255, BTN_TOUCH; a pen "
       "when chosen with --touch (a search takes another first)\n"},
      {"a panel after the pointing device",
       {{"/dev/input/event6", EvemuTablet("Tablet")},
        {"/dev/input/event10", EvemuTouchPanel("Second Panel", 0, 4095, 0, 4095)}},
       "/dev/input/event6 \"Tablet\": X 0..32767, Y 0..32767; a pen when chosen with --touch, pen from "
       "BTN_LEFT (a search takes another first)\n"
       "/dev/input/event10 \"Second Panel\": X 0..4095, Y 0..4095, pressure 0..255, BTN_TOUCH; the pen: "
       "the first panel a search finds\n"},
      {"no panel",
       {{"/dev/input/event6", EvemuTablet("Tablet")}, {"/dev/input/event7", EvemuMouse("Mouse")}},
       TABLET_TAKEN + MOUSE},
      {"no panel and a pen tablet after",
       {{"/dev/input/event6", EvemuTablet("Tablet")},
        {"/dev/input/event7", EvemuMouse("Mouse")},
        {"/dev/input/event8", EvemuPenPointer("Pen")},
        {"/dev/input/event9", EvemuAbsoluteMouse("Absolute Mouse")}},
       TABLET_TAKEN + MOUSE +
           "/dev/input/event8 \"Pen\": X 0..32767, Y 0..32767; a pen when chosen with --touch, pen "
           "from BTN_TOOL_PEN (a search takes another first)\n"
           "/dev/input/event9 \"Absolute Mouse\": X 0..32767, Y 0..32767; not a pen: has neither "
           "BTN_TOUCH nor ABS_PRESSURE\n"},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.what);
    std::string config;
    int number = 0;
    for (const auto& [path, text] : item.devices) {
      std::string file = "device" + std::to_string(number++) + ".evemu";
      WriteFile(file, text);
      config += (config.empty() ? "" : ";") + std::string(path) + "=" + dir + "/" + file;
    }
    FakeEvdevConfigure(config.c_str());
    FILE* out = tmpfile();
    ASSERT_EQ(0, TouchDeviceList(out));
    rewind(out);
    std::string listed;
    char line[512];
    while (fgets(line, sizeof line, out) != nullptr) listed += line;
    fclose(out);
    EXPECT_EQ(item.listed, listed);
  }
}

// ---- the raw driver's device

TEST_F(ProbeDeviceTest, RawDeviceReportsAtTheTimesItsReadsComplete) {
  std::string fifo = dir + "/touch";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  writer = open(fifo.c_str(), O_RDWR);  // there from the start, as the driver is
  ASSERT_NE(-1, writer);
  auto sample = [](int pen, int x, int y) {
    TouchSample s = {};
    s.pen = static_cast<uint16_t>(pen);
    s.rawX = static_cast<uint16_t>(x);
    s.rawY = static_cast<uint16_t>(y);
    unsigned char bytes[TOUCH_SAMPLE_BYTES];
    TouchSampleToBytes(s, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
  };
  // the first pen-up sample calibrates; then a touch every 8 ms, a write cut short, and a
  // pause of 40 ms in the touch
  schedule = {{1000, sample(0, 2075, 2075)}};
  long long t = 2000;
  for (int i = 0; i < 6; ++i, t += 8000) schedule.push_back({t, sample(1, 1000 + 40 * i, 2000)});
  schedule.push_back({t, sample(1, 1240, 2000).substr(0, 10)});
  t += 8000;
  schedule.push_back({t, sample(1, 1240, 2000)});
  t += 40000;
  for (int i = 0; i < 4; ++i, t += 8000) schedule.push_back({t, sample(1, 1280 + 40 * i, 2000)});
  schedule.push_back({t, sample(0, 1400, 2000)});
  written = 0;
  WriteNext();
  TouchDeviceSetPath(fifo.c_str());
  std::string output = Probe(Options(100), {RawTicks, NoDelay});
  EXPECT_EQ(0, status);
  EXPECT_EQ(schedule.size(), written) << "a write never read";
  // pen-down intervals: five of 8 ms, one of 16 over the short read, one of 40, three of 8
  EXPECT_EQ(
      "report interval, pen down: min 8.000, median 8.000, 99th percentile 40.000, max 40.000 ms "
      "(10 intervals); 125.0 per second at the median",
      LineOf(output, "report interval, pen down:"))
      << output;
  EXPECT_EQ("lost reads: 1 (0 failed, 1 short, 0 dropped); at most 0: FAIL", LineOf(output, "lost reads:"));
  EXPECT_EQ("device \"\": no axes stated, the pointer's fixed scaling", LineOf(output, "device "));
  // the device's values beside the pointer's pixels, the offsets taken from the first sample
  EXPECT_NE(std::string::npos, output.find("\n       1.000   1   1000   2000      -    28    95\n")) << output;
}
