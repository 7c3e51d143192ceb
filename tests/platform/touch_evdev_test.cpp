// The handheld's touch sources over a stand-in of the kernel's input-event devices: which
// device is chosen and what is said about it, and how the panel's events become the
// pointer through the real libevdev and the real input module.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "input/input.h"
#include "platform/platform.h"
#include "platform/touch.h"
#include "platform/touch_device.h"
#include "tests/platform/evemu_text.h"
#include "tests/platform/fake_evdev.h"
#include "tests/support/test_support.h"

namespace {

const char* const RAW_PATH = "/dev/touchscreen/wm97xx";
const long long FRAME_US = 33000;

struct Pointer {
  int x;
  int y;
  int button;
};

bool operator==(const Pointer& a, const Pointer& b) { return a.x == b.x && a.y == b.y && a.button == b.button; }

std::ostream& operator<<(std::ostream& out, const Pointer& p) {
  return out << "(" << p.x << ", " << p.y << ", pen " << p.button << ")";
}

const Pointer REST = {0, TOUCH_SCREEN_HEIGHT - 1, 0};

}  // namespace

class TouchEvdevTest : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    unsetenv("TAPWISE_TOUCH");
    TouchDeviceSetPath(nullptr);
    FakeEvdevSetTime(0);
  }

  void TearDown() override {
    InputQuit();
    FakeEvdevConfigure("");
    TouchDeviceSetPath(nullptr);
    unsetenv("TAPWISE_TOUCH");
    SdlTest::TearDown();
  }

  // Each device: its path and the file behind it (evemu text, or raw samples).
  void Devices(const std::vector<std::pair<std::string, std::string>>& devices) {
    std::string config;
    int number = 0;
    for (const auto& [path, contents] : devices) {
      bool events = contents.rfind("# EVEMU", 0) == 0;
      std::string file = "device" + std::to_string(number++) + (events ? ".evemu" : ".raw");
      WriteFile(file, contents);
      config += (config.empty() ? "" : ";") + path + "=" + dir + "/" + file;
    }
    FakeEvdevConfigure(config.c_str());
    // the configuration starts each device's own clock; the test keeps time instead, so
    // that a slow start cannot let an event's time come before the test says so
    FakeEvdevSetTime(0);
  }

  // InputInit, and what it printed.
  std::string Start() {
    testing::internal::CaptureStdout();
    InputInit();
    return testing::internal::GetCapturedStdout();
  }

  // How often each device was opened: as `opens` says, and the others never.
  static void ExpectOpens(const std::vector<std::pair<std::string, std::string>>& devices,
                          const std::vector<std::pair<const char*, int>>& opens) {
    for (const auto& device : devices) {
      int expected = 0;
      for (const auto& [path, count] : opens) {
        if (device.first == path) expected = count;
      }
      EXPECT_EQ(expected, FakeEvdevOpens(device.first.c_str())) << device.first;
    }
  }

  Pointer StepAt(long long time) {
    FakeEvdevSetTime(time);
    InputUpdate();
    return {PointerX(), PointerY(), PointerButton()};
  }
};

std::string RawSample(const TouchSample& sample) {
  unsigned char bytes[TOUCH_SAMPLE_BYTES];
  TouchSampleToBytes(sample, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// ---- the choice of device ----

struct ChoiceCase {
  const char* what;
  bool raw;                 // the raw character device is there
  const char* option;       // TouchDeviceSetPath, or null
  const char* environment;  // TAPWISE_TOUCH, or null
  std::string output;
  Pointer first;  // after the first update with the pen down; (0, 0) up when nothing opened
  std::vector<std::pair<const char*, int>> opens;  // of each path; the others stay unopened
  const char* source;                              // the device that messages and a recording name
};

TEST_F(TouchEvdevTest, ChoosesTheOptionTheEnvironmentTheRawDeviceOrTheFirstPanel) {
  const std::string CHOSEN_4 = "Touch: /dev/input/event4 \"Panel A\" X 0..4095, Y 0..4095, pen from BTN_TOUCH\n";
  const std::string CHOSEN_10 =
      "Touch: /dev/input/event10 \"Panel B\" X -1000..1000, Y 300..3800, pen from BTN_TOUCH\n";
  const std::string REFUSED_3 = "Touch: /dev/input/event3 \"Panel Without Y\" has no ABS_Y; not used\n";
  const char* const E1 = "/dev/input/event1";
  const char* const E2 = "/dev/input/event2";
  const char* const E3 = "/dev/input/event3";
  const char* const E4 = "/dev/input/event4";
  const char* const E10 = "/dev/input/event10";
  const ChoiceCase cases[] = {
      // the pressure-only panel and the keys are passed over without a word
      {"found", false, nullptr, nullptr, (REFUSED_3 + CHOSEN_4), {319, 0, 1}, {{E1, 1}, {E2, 1}, {E3, 1}, {E4, 1}}, E4},
      {"raw device first", true, nullptr, nullptr, "", {100, 50, 1}, {{RAW_PATH, 1}}, RAW_PATH},
      {"option over the raw device", true, E10, nullptr, CHOSEN_10, {0, 239, 1}, {{E10, 1}}, E10},
      {"environment over the raw device", true, nullptr, E10, CHOSEN_10, {0, 239, 1}, {{E10, 1}}, E10},
      {"option over the environment", false, E4, E10, CHOSEN_4, {319, 0, 1}, {{E4, 1}}, E4},
      // looked at as an event device first, then opened as the raw one
      {"option naming the raw device", true, RAW_PATH, nullptr, "", {100, 50, 1}, {{RAW_PATH, 2}}, RAW_PATH},
      {"option without ABS_Y", true, E3, nullptr, REFUSED_3, {0, 0, 0}, {{E3, 1}}, E3},
      {"option naming nothing",
       true,
       "/dev/input/event7",
       nullptr,
       "Touch: cannot open /dev/input/event7: No such file or directory\n",
       {0, 0, 0},
       {},
       "/dev/input/event7"},
  };
  // listed out of order, event10 before event2 as a plain sort of the names would put it
  const std::vector<std::pair<std::string, std::string>> panels = {
      {E10, EvemuTouchPanel("Panel B", -1000, 1000, 300, 3800) + EvemuFrame(1000, 1, -1000, 3800)},
      {E3, EvemuPanelWithoutY("Panel Without Y") + EvemuFrame(1000, 1, 10, 0)},
      {E2, EvemuKeyboard("Keys") + EvemuKeyPress(1000)},
      {E1, EvemuPressurePanel("Pressure Panel", 3190, 2390) + EvemuPressureFrame(1000, 9, 10, 20)},
      {E4, EvemuTouchPanel("Panel A", 0, 4095, 0, 4095) + EvemuFrame(1000, 1, 4095, 0)},
  };
  for (const ChoiceCase& item : cases) {
    SCOPED_TRACE(item.what);
    auto devices = panels;
    if (item.raw)
      devices.push_back({RAW_PATH, RawSample(TouchRestSample()) + RawSample(TouchSampleForPoint(1, 100, 50))});
    Devices(devices);
    if (item.option != nullptr) TouchDeviceSetPath(item.option);
    if (item.environment != nullptr) setenv("TAPWISE_TOUCH", item.environment, 1);
    EXPECT_EQ(item.output, Start());
    EXPECT_STREQ(item.source, PlatformDescribe().touchSource);
    EXPECT_EQ(item.first.button, PointerEnabled());
    EXPECT_EQ(REST.button, StepAt(0).button);
    EXPECT_EQ(item.first, StepAt(FRAME_US));
    ExpectOpens(devices, item.opens);
    InputQuit();
    TouchDeviceSetPath(nullptr);
    unsetenv("TAPWISE_TOUCH");
  }
}

// Where no panel is, a pointing device whose pen is a button: qemu's tablets, a pen tablet.
struct PointerChoiceCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> devices;
  const char* option;  // TouchDeviceSetPath, or null
  std::string output;
  std::vector<std::pair<const char*, int>> opens;  // of each path; the others stay unopened
};

TEST_F(TouchEvdevTest, APointingDeviceOnlyWhereNoPanelIsAndNeverAMouse) {
  const char* const E1 = "/dev/input/event1";
  const char* const E2 = "/dev/input/event2";
  const char* const E3 = "/dev/input/event3";
  const char* const E4 = "/dev/input/event4";
  const char* const E5 = "/dev/input/event5";
  const char* const E6 = "/dev/input/event6";
  const std::string keys = EvemuKeyboard("Keys");
  const std::string mouse = EvemuMouse("Mouse");
  const std::string absoluteMouse = EvemuAbsoluteMouse("Absolute Mouse");
  const std::string tablet = EvemuTablet("Tablet");
  const std::string pen = EvemuPenPointer("Pen");
  const std::string panel = EvemuTouchPanel("Panel", 0, 4095, 0, 4095);
  const std::string TABLET_4 = "Touch: /dev/input/event4 \"Tablet\" X 0..32767, Y 0..32767, pen from BTN_LEFT\n";
  const PointerChoiceCase cases[] = {
      // every device is looked at for a panel first, then those without a touch button for
      // a pointing device
      {"a tablet after keys and mice",
       {{E1, keys}, {E2, mouse}, {E3, absoluteMouse}, {E4, tablet}, {E5, pen}},
       nullptr,
       TABLET_4,
       {{E1, 2}, {E2, 2}, {E3, 2}, {E4, 2}, {E5, 1}}},
      {"a panel before a tablet with a lower number",
       {{E1, tablet}, {E6, panel}},
       nullptr,
       "Touch: /dev/input/event6 \"Panel\" X 0..4095, Y 0..4095, pen from BTN_TOUCH\n",
       {{E1, 1}, {E6, 1}}},
      {"a pen tool",
       {{E2, mouse}, {E5, pen}},
       nullptr,
       "Touch: /dev/input/event5 \"Pen\" X 0..32767, Y 0..32767, pen from BTN_TOOL_PEN\n",
       {{E2, 2}, {E5, 2}}},
      {"mice alone", {{E2, mouse}, {E3, absoluteMouse}}, nullptr, "", {{E2, 2}, {E3, 2}}},
      {"an unreadable device is named before the tablet is taken",
       {{E1, panel + "# fake: denied\n"}, {E4, tablet}},
       nullptr,
       "Touch: no read permission for /dev/input/event1; no touch panel found\n" + TABLET_4,
       {{E1, 1}, {E4, 2}}},
      {"a tablet chosen", {{E4, tablet}, {E6, panel}}, E4, TABLET_4, {{E4, 1}}},
      {"a mouse chosen", {{E2, mouse}}, E2, "Touch: /dev/input/event2 \"Mouse\" has no ABS_X; not used\n", {{E2, 1}}},
      {"a mouse with absolute axes chosen",
       {{E3, absoluteMouse}},
       E3,
       "Touch: /dev/input/event3 \"Absolute Mouse\" has neither BTN_TOUCH nor ABS_PRESSURE; not "
       "used\n",
       {{E3, 1}}},
  };
  for (const PointerChoiceCase& item : cases) {
    SCOPED_TRACE(item.what);
    Devices(item.devices);
    if (item.option != nullptr) TouchDeviceSetPath(item.option);
    EXPECT_EQ(item.output, Start());
    bool taken = item.output.find("pen from") != std::string::npos;
    EXPECT_EQ(taken ? 1 : 0, PointerEnabled());
    ExpectOpens(item.devices, item.opens);
    InputQuit();
    TouchDeviceSetPath(nullptr);
  }
}

// A chosen path is opened as it was given, however long; the environment's too.
TEST_F(TouchEvdevTest, ALongChosenPathIsOpenedWhole) {
  Devices({});
  std::string fifo = MakeDeepFolder(dir, 600) + "/touch";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  for (bool option : {true, false}) {
    SCOPED_TRACE(option ? "--touch" : "TAPWISE_TOUCH");
    if (option) TouchDeviceSetPath(fifo.c_str());
    if (!option) setenv("TAPWISE_TOUCH", fifo.c_str(), 1);
    EXPECT_EQ("", Start());
    EXPECT_EQ(1, PointerEnabled());
    InputQuit();
    TouchDeviceSetPath(nullptr);
    unsetenv("TAPWISE_TOUCH");
  }
}

// ---- reading the panel ----

const char* const PANEL = "/dev/input/event0";

// X 0..3190 and Y 0..2390 are ten device units a pixel: value / 10 is the pixel.
std::string FinePanel() { return EvemuTouchPanel("Fine Panel", 0, 3190, 0, 2390); }

// The kernel sends a frame about every 10 ms, three in each 33 ms frame of the program.
TEST_F(TouchEvdevTest, AStrokeGivesTheLatestPositionEachUpdate) {
  std::string events;
  for (int frame = 0; frame < 12; ++frame) {
    long long time = 10000 + frame * 11000;  // three in (0, 33 ms], three in (33, 66 ms], ...
    int touch = frame == 0 ? 1 : (frame == 11 ? 0 : -1);
    events += EvemuFrame(time, touch, 100 * frame + 50, 2000 - 150 * frame);
  }
  Devices({{PANEL, FinePanel() + events}});
  Start();
  EXPECT_EQ(REST, StepAt(0));  // nothing has happened yet
  const Pointer EXPECTED[] = {{25, 170, 1}, {55, 125, 1}, {85, 80, 1}, {115, 35, 0}, {115, 35, 0}};
  for (int step = 0; step < static_cast<int>(std::size(EXPECTED)); ++step) {
    EXPECT_EQ(EXPECTED[step], StepAt((step + 1) * FRAME_US)) << "update " << step + 1;
  }
}

// The pen was put down before the program started: the device state says so, but until an
// event arrives the pointer gets the rest sample, which its calibration takes.
TEST_F(TouchEvdevTest, BeforeTheFirstEventTheRestSample) {
  Devices({{PANEL, FinePanel() + EvemuFrame(10000, 1, 1000, 1000) + EvemuFrame(50000, -1, 1200, 900)}});
  FakeEvdevSetTime(20000);
  Start();
  EXPECT_EQ(REST, StepAt(20000));
  EXPECT_EQ(REST, StepAt(40000));
  EXPECT_EQ((Pointer{120, 90, 1}), StepAt(60000));
}

// A frame that moves one axis leaves the other where it was; a lifted pen stays where it
// left the panel.
TEST_F(TouchEvdevTest, PenFromTheTouchButtonOrFromPressureWhereThereIsNone) {
  struct PenCase {
    const char* what;
    std::string device;
    std::string events;
    std::string said;
    Pointer expected[4];  // after updates at 33, 66, 99 and 132 ms
  };
  const PenCase cases[] = {
      {"touch button (its ABS_PRESSURE stays 0)",
       FinePanel(),
       EvemuFrame(10000, 1, 300, 400) + EvemuFrame(40000, 0, 310, 400) + EvemuFrame(70000, 1, 500, 600) +
           EvemuFrame(100000, -1, 700, 600),
       "Touch: /dev/input/event0 \"Fine Panel\" X 0..3190, Y 0..2390, pen from BTN_TOUCH\n",
       {{30, 40, 1}, {31, 40, 0}, {50, 60, 1}, {70, 60, 1}}},
      {"pressure",
       EvemuPressurePanel("Pressure Panel", 3190, 2390),
       EvemuPressureFrame(10000, 200, 300, 400) + EvemuPressureFrame(40000, 0, 310, 400) +
           EvemuPressureFrame(70000, 1, 500, 600) + EvemuPressureFrame(100000, 0, 500, 600),
       "Touch: /dev/input/event0 \"Pressure Panel\" X 0..3190, Y 0..2390, pen from ABS_PRESSURE "
       "0..1023\n",
       {{30, 40, 1}, {31, 40, 0}, {50, 60, 1}, {50, 60, 0}}},
  };
  for (const PenCase& item : cases) {
    SCOPED_TRACE(item.what);
    Devices({{PANEL, item.device + item.events}});
    TouchDeviceSetPath(PANEL);  // a scan takes panels with a touch button only
    EXPECT_EQ(item.said, Start());
    ASSERT_EQ(1, PointerEnabled());
    EXPECT_EQ(REST, StepAt(0));
    for (int step = 0; step < 4; ++step) {
      EXPECT_EQ(item.expected[step], StepAt((step + 1) * FRAME_US)) << "update " << step + 1;
    }
    InputQuit();
  }
}

// The device value of X 0..32767 that the pointer reads as `pixel` of `cells`.
int PointerValue(int pixel, int cells) { return pixel * 32767 / (cells - 1); }

// A pointing device's pen is its button; the pointer follows X and Y whether it is down or
// not, as on a panel.
TEST_F(TouchEvdevTest, APointingDevicesPenIsItsButton) {
  struct ButtonCase {
    const char* what;
    std::string device;
    std::string (*frame)(long long time, int down, int x, int y);
  };
  const ButtonCase cases[] = {
      {"a tablet's left button", EvemuTablet("Tablet"), EvemuTabletFrame},
      {"a pen tool", EvemuPenPointer("Pen"), EvemuPenFrame},
  };
  const struct {
    long long time;
    int down;
    int x, y;
  } frames[] = {{10000, 1, 30, 40}, {40000, 0, 31, 40}, {70000, 1, 50, 60}, {100000, -1, 70, 60}};
  const Pointer expected[] = {{30, 40, 1}, {31, 40, 0}, {50, 60, 1}, {70, 60, 1}};
  for (const ButtonCase& item : cases) {
    SCOPED_TRACE(item.what);
    std::string events;
    for (const auto& frame : frames) {
      events += item.frame(frame.time, frame.down, PointerValue(frame.x, TOUCH_SCREEN_WIDTH),
                           PointerValue(frame.y, TOUCH_SCREEN_HEIGHT));
    }
    Devices({{PANEL, item.device + events}});
    Start();
    ASSERT_EQ(1, PointerEnabled());
    EXPECT_EQ(REST, StepAt(0));
    for (int step = 0; step < 4; ++step) {
      EXPECT_EQ(expected[step], StepAt((step + 1) * FRAME_US)) << "update " << step + 1;
    }
    EXPECT_EQ(TOUCH_NO_PRESSURE, PointerLastRead().values.pressure);  // neither has ABS_PRESSURE
    InputQuit();
  }
}

// The reported range covers the screen edge to edge, on both axes, whatever the range;
// values beyond it hold at the edge.
TEST_F(TouchEvdevTest, TheRangeEndsMeetTheScreenEdges) {
  struct Range {
    int xMin, xMax, yMin, yMax;
  };
  for (const Range& range : {Range{0, 4095, 0, 4095}, Range{-1000, 1000, 300, 3800}}) {
    SCOPED_TRACE(testing::Message() << "X " << range.xMin << ".." << range.xMax << ", Y " << range.yMin << ".."
                                    << range.yMax);
    const struct {
      int x, y;
      Pointer expected;
    } corners[] = {
        {range.xMin, range.yMin, {0, 0, 1}},
        {range.xMax, range.yMax, {319, 239, 1}},
        {range.xMin, range.yMax, {0, 239, 1}},
        {range.xMax, range.yMin, {319, 0, 1}},
        {range.xMin - 50, range.yMax + 7, {0, 239, 1}},
        {range.xMax + 100, range.yMin - 1, {319, 0, 1}},
    };
    std::string events;
    long long time = 10000;
    for (const auto& corner : corners) {
      events += EvemuFrame(time, time == 10000 ? 1 : -1, corner.x, corner.y);
      time += FRAME_US;
    }
    Devices({{PANEL, EvemuTouchPanel("Panel", range.xMin, range.xMax, range.yMin, range.yMax) + events}});
    Start();
    EXPECT_EQ(REST, StepAt(0));
    long long now = 0;
    for (const auto& corner : corners) {
      now += FRAME_US;
      EXPECT_EQ(corner.expected, StepAt(now)) << "device " << corner.x << ", " << corner.y;
    }
    InputQuit();
  }
}

// When the reader's buffer overflows, the kernel drops the unread events and says so;
// libevdev then asks the device for its state, which knows the lost frame and the one after.
TEST_F(TouchEvdevTest, DroppedEventsAreRecoveredFromTheDeviceState) {
  std::string events = EvemuFrame(10000, 1, 1000, 1000) + EvemuFrame(40000, -1, 1100, 1000) + "# fake: lost\n" +
                       EvemuFrame(50000, 0, 1500, 500) + EvemuFrame(60000, -1, 1600, 500) +
                       EvemuFrame(70000, 1, 2000, 2000);
  Devices({{PANEL, FinePanel() + events}});
  Start();
  EXPECT_EQ(REST, StepAt(0));
  EXPECT_EQ((Pointer{100, 100, 1}), StepAt(FRAME_US));
  EXPECT_EQ((Pointer{160, 50, 0}), StepAt(2 * FRAME_US));
  EXPECT_EQ((Pointer{200, 200, 1}), StepAt(3 * FRAME_US));
}

// Every report between two updates comes with its kernel time and the device's own values,
// and the lost frame is counted as a drop.
TEST_F(TouchEvdevTest, EachReportKeepsItsTimeAndTheDeviceValues) {
  std::string events = EvemuFrame(5000, 1, 1000, 1000) + EvemuFrame(15000, -1, 1010, 990) +
                       EvemuFrame(25000, -1, 1020, 980) + "# fake: lost\n" + EvemuFrame(40000, -1, 1500, 500) +
                       EvemuFrame(50000, 0, 1600, 400);
  Devices({{PANEL, FinePanel() + events}});
  Start();
  const TouchDeviceInfo& info = TouchDeviceDescribe();
  EXPECT_STREQ(PANEL, info.path);
  EXPECT_STREQ("Fine Panel", info.name);
  ASSERT_EQ(1, info.hasAxes);
  EXPECT_EQ(3190, info.x.maximum);
  EXPECT_EQ(2390, info.y.maximum);
  ASSERT_EQ(1, info.hasPressure);
  EXPECT_EQ(255, info.pressure.maximum);

  StepAt(FRAME_US);
  const TouchRead& read = PointerLastRead();
  EXPECT_EQ(1, read.hasValues);
  EXPECT_EQ(1020, read.values.x);
  EXPECT_EQ(980, read.values.y);
  EXPECT_EQ(0, read.values.pressure);  // the frames never press
  const TouchReport* reports = nullptr;
  ASSERT_EQ(3, TouchDeviceReports(&reports));
  const long long times[] = {5000, 15000, 25000};
  const int xs[] = {1000, 1010, 1020};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(static_cast<uint64_t>(times[i]), reports[i].micros) << i;
    EXPECT_EQ(1, reports[i].pen) << i;
    EXPECT_EQ(xs[i], reports[i].values.x) << i;
  }
  EXPECT_EQ(0, read.dropped);

  StepAt(2 * FRAME_US);
  EXPECT_EQ(1, PointerLastRead().dropped);
  int count = TouchDeviceReports(&reports);
  ASSERT_GE(count, 1);  // the state libevdev brought up to date, and the frame after it
  EXPECT_EQ(0, reports[count - 1].pen);
  EXPECT_EQ(1600, reports[count - 1].values.x);
}

TEST_F(TouchEvdevTest, AVanishedDeviceLeavesThePenUpWhereItWasWithOneMessage) {
  std::string events = EvemuFrame(10000, 1, 1000, 1000) + EvemuFrame(40000, -1, 1200, 1100) +
                       "# fake: vanish 0.080000\n" + EvemuFrame(75000, -1, 3000, 2000);
  Devices({{PANEL, FinePanel() + events}});
  Start();
  EXPECT_EQ(REST, StepAt(0));
  EXPECT_EQ((Pointer{100, 100, 1}), StepAt(FRAME_US));
  testing::internal::CaptureStdout();
  EXPECT_EQ((Pointer{120, 110, 1}), StepAt(2 * FRAME_US));
  for (int step = 3; step < 6; ++step) EXPECT_EQ((Pointer{120, 110, 0}), StepAt(step * FRAME_US));
  EXPECT_EQ("Touch: /dev/input/event0 has gone; the pen stays up\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ(1, PointerEnabled());
}

// Refused at the choice with a word, and never read.
TEST_F(TouchEvdevTest, IncompleteTouchDevicesAreRefused) {
  struct RefusedCase {
    const char* what;
    const char* option;
    std::string device;
    std::string said;
  };
  const RefusedCase cases[] = {
      {"no ABS_Y, found", nullptr, EvemuPanelWithoutY("Half Panel"),
       "Touch: /dev/input/event0 \"Half Panel\" has no ABS_Y; not used\n"},
      {"no ABS_Y, chosen", PANEL, EvemuPanelWithoutY("Half Panel"),
       "Touch: /dev/input/event0 \"Half Panel\" has no ABS_Y; not used\n"},
      {"an empty X range", nullptr, EvemuTouchPanel("Flat Panel", 7, 7, 0, 100),
       "Touch: /dev/input/event0 \"Flat Panel\" has an empty ABS_X range 7..7; not used\n"},
      {"no pen state, chosen", PANEL, EvemuAxesOnly("Stick"),
       "Touch: /dev/input/event0 \"Stick\" has neither BTN_TOUCH nor ABS_PRESSURE; not used\n"},
  };
  for (const RefusedCase& item : cases) {
    SCOPED_TRACE(item.what);
    Devices({{PANEL, item.device + EvemuFrame(10000, 1, 1000, 0)}});
    if (item.option != nullptr) TouchDeviceSetPath(item.option);
    EXPECT_EQ(item.said, Start());
    EXPECT_EQ(0, PointerEnabled());
    EXPECT_EQ(1, FakeEvdevOpens(PANEL));
    EXPECT_EQ((Pointer{0, 0, 0}), StepAt(FRAME_US));
    InputQuit();
    TouchDeviceSetPath(nullptr);
  }
}

// A device names itself: its control characters must not reach the terminal, where an
// escape sequence would clear the screen or set the window's title.
TEST_F(TouchEvdevTest, ControlCharactersOfADeviceNameAreShownAsQuestionMarks) {
  const struct {
    const char* name;
    const char* shown;
  } NAMES[] = {
      {"Evil\x1b]0;owned\x07 Panel", "Evil?]0;owned? Panel"},
      {"\x1b[2J\x1b[H\x7fPanel", "?[2J?[H?Panel"},
      {"Panel \xc2\x9b"
       "31m",
       "Panel ?31m"},                      // CSI as a C1 character in UTF-8
      {"Écran tactile", "Écran tactile"},  // other UTF-8 stays
  };
  for (const auto& item : NAMES) {
    SCOPED_TRACE(item.shown);
    Devices({{PANEL, EvemuTouchPanel(item.name, 0, 3190, 0, 2390)}});
    EXPECT_EQ(std::string("Touch: /dev/input/event0 \"") + item.shown + "\" X 0..3190, Y 0..2390, pen from BTN_TOUCH\n",
              Start());
    InputQuit();
  }
}

// What is not a character device (or a FIFO standing in for one) is no touch device: it is
// refused with the reason and never read.
TEST_F(TouchEvdevTest, WhatIsNoDeviceIsRefusedWithTheReason) {
  Devices({});
  WriteFile("notes", "0123456789abcdef0123456789abcdef");
  const struct {
    std::string path;
    std::string said;
  } CASES[] = {
      {dir, "Touch: " + dir + " is a directory, not a character device; not used\n"},
      {dir + "/notes", "Touch: " + dir + "/notes is a regular file, not a character device; not used\n"},
  };
  for (const auto& item : CASES) {
    SCOPED_TRACE(item.path);
    TouchDeviceSetPath(item.path.c_str());
    EXPECT_EQ(item.said, Start());
    EXPECT_EQ(0, PointerEnabled());
    InputQuit();
    TouchDeviceSetPath(nullptr);
  }
}

// An input-event device that libevdev cannot set up is refused, never read as the raw device:
// on armel an input event is 16 bytes, the size of a raw sample, and the reads would pass.
TEST_F(TouchEvdevTest, AnEventDeviceThatCannotBeSetUpIsRefused) {
  for (bool chosen : {true, false}) {
    SCOPED_TRACE(chosen ? "chosen" : "found");
    Devices({{PANEL, FinePanel() + "# fake: broken\n" + EvemuFrame(10000, 1, 1000, 1000)}});
    if (chosen) TouchDeviceSetPath(PANEL);
    // the C library's own words for EIO: glibc's and musl's differ
    EXPECT_EQ(std::string("Touch: /dev/input/event0 is an input-event device that libevdev cannot set up: ") +
                  strerror(EIO) + "; not used\n",
              Start());
    EXPECT_EQ(0, PointerEnabled());
    EXPECT_EQ(1, FakeEvdevOpens(PANEL));
    InputQuit();
    TouchDeviceSetPath(nullptr);
  }
}

TEST_F(TouchEvdevTest, APermissionErrorNamesTheDeviceAndTheRight) {
  const std::string denied = FinePanel() + "# fake: denied\n";
  const std::string allowed = FinePanel();
  struct PermissionCase {
    const char* what;
    const char* option;
    std::vector<std::pair<std::string, std::string>> devices;
    std::string said;
  };
  const PermissionCase cases[] = {
      {"chosen", PANEL, {{PANEL, denied}}, "Touch: no read permission for /dev/input/event0\n"},
      {"found", nullptr, {{PANEL, denied}}, "Touch: no read permission for /dev/input/event0; no touch panel found\n"},
      {"three found",
       nullptr,
       {{"/dev/input/event5", denied}, {PANEL, denied}, {"/dev/input/event1", denied}},
       "Touch: no read permission for /dev/input/event0 and 2 more input devices; no touch "
       "panel found\n"},
      {"another one readable",
       nullptr,
       {{PANEL, denied}, {"/dev/input/event1", allowed}},
       "Touch: /dev/input/event1 \"Fine Panel\" X 0..3190, Y 0..2390, pen from BTN_TOUCH\n"},
  };
  for (const PermissionCase& item : cases) {
    SCOPED_TRACE(item.what);
    Devices(item.devices);
    if (item.option != nullptr) TouchDeviceSetPath(item.option);
    EXPECT_EQ(item.said, Start());
    EXPECT_EQ(item.devices.size() == 2 ? 1 : 0, PointerEnabled());
    InputQuit();
    TouchDeviceSetPath(nullptr);
  }
}
