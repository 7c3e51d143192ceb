// The handheld's touch sources over a stand-in of the kernel's input-event devices: which
// device is chosen and what is said about it, and how the panel's events become the
// pointer through the real libevdev and the real input module.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "input/input.h"
#include "platform/touch_device.h"
#include "tests/platform/evemu_text.h"
#include "tests/platform/fake_evdev.h"
#include "tests/support/test_support.h"
#include "touch/touch.h"

namespace {

const char* const RAW_PATH = "/dev/touchscreen/wm97xx";
const long long FRAME_US = 33000;

struct Pointer {
  int x;
  int y;
  int button;
};

bool operator==(const Pointer& a, const Pointer& b) {
  return a.x == b.x && a.y == b.y && a.button == b.button;
}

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
  }

  // InputInit, and what it printed.
  std::string Start() {
    testing::internal::CaptureStdout();
    InputInit();
    return testing::internal::GetCapturedStdout();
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
};

TEST_F(TouchEvdevTest, ChoosesTheOptionTheEnvironmentTheRawDeviceOrTheFirstPanel) {
  const std::string CHOSEN_4 =
      "Touch: /dev/input/event4 \"Panel A\" X 0..4095, Y 0..4095, pen from BTN_TOUCH\n";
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
      {"found", false, nullptr, nullptr, (REFUSED_3 + CHOSEN_4), {319, 0, 1},
       {{E1, 1}, {E2, 1}, {E3, 1}, {E4, 1}}},
      {"raw device first", true, nullptr, nullptr, "", {100, 50, 1}, {{RAW_PATH, 1}}},
      {"option over the raw device", true, E10, nullptr, CHOSEN_10, {0, 239, 1}, {{E10, 1}}},
      {"environment over the raw device", true, nullptr, E10, CHOSEN_10, {0, 239, 1},
       {{E10, 1}}},
      {"option over the environment", false, E4, E10, CHOSEN_4, {319, 0, 1}, {{E4, 1}}},
      // looked at as an event device first, then opened as the raw one
      {"option naming the raw device", true, RAW_PATH, nullptr, "", {100, 50, 1}, {{RAW_PATH, 2}}},
      {"option without ABS_Y", true, E3, nullptr, REFUSED_3, {0, 0, 0}, {{E3, 1}}},
      {"option naming nothing", true, "/dev/input/event7", nullptr,
       "Touch: cannot open /dev/input/event7: No such file or directory\n", {0, 0, 0}, {}},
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
    if (item.raw) devices.push_back({RAW_PATH, RawSample(TouchRestSample()) + RawSample(TouchSampleForPoint(1, 100, 50))});
    Devices(devices);
    if (item.option != nullptr) TouchDeviceSetPath(item.option);
    if (item.environment != nullptr) setenv("TAPWISE_TOUCH", item.environment, 1);
    EXPECT_EQ(item.output, Start());
    EXPECT_EQ(item.first.button, PointerEnabled());
    EXPECT_EQ(REST.button, StepAt(0).button);
    EXPECT_EQ(item.first, StepAt(FRAME_US));
    for (const auto& device : devices) {
      int opens = 0;
      for (const auto& [path, count] : item.opens) {
        if (device.first == path) opens = count;
      }
      EXPECT_EQ(opens, FakeEvdevOpens(device.first.c_str())) << device.first;
    }
    InputQuit();
    TouchDeviceSetPath(nullptr);
    unsetenv("TAPWISE_TOUCH");
  }
}
