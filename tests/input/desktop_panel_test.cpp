#include <cstdlib>
#include <cstring>
#include <string>

#include "input/input.h"
#include "platform/display.h"
#include "platform/touch_device.h"
#include "platform/touch_panel.h"
#include "tests/input/pointer_state.h"
#include "tests/support/test_support.h"
#include "tests/support/touch_script.h"

namespace {

TouchPanelMouse fakeMouse;

TouchPanelMouse FakeMouse() { return fakeMouse; }

void SetMouse(int x, int y, int leftButton, int inWindow = 1) { fakeMouse = {x, y, leftButton, inWindow}; }

Pointer Update() {
  InputUpdate();
  return CurrentPointer();
}

const Pointer REST = {0, 239, 0};

}  // namespace

// The input module on the desktop panel, with a mouse the test moves.
class DesktopPanelTest : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    SetMouse(0, 0, 0);
    TouchPanelSetMouse(FakeMouse);
    InputInit();
  }
  void TearDown() override {
    InputQuit();
    TouchPanelSetMouse(nullptr);
    SdlTest::TearDown();
  }
};

TEST_F(DesktopPanelTest, EveryPixelOfTheWindowComesBackExactlyPenUpAndDown) {
  ASSERT_EQ(1, PointerEnabled());
  SetMouse(200, 100, 0);
  ASSERT_EQ(REST, Update());
  int mismatches = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      for (int pen = 0; pen <= 1; ++pen) {
        SetMouse(x, y, pen);
        Pointer got = Update();
        if (got == (Pointer{x, y, pen})) continue;
        if (++mismatches <= 5) ADD_FAILURE() << "mouse (" << x << ", " << y << ") pen " << pen << " gave " << got;
      }
    }
  }
  EXPECT_EQ(0, mismatches);
}

TEST_F(DesktopPanelTest, PenDownBeforeTheRestSampleIsExactAlready) {
  const Pointer POINTS[] = {{100, 50, 1}, {0, 0, 1}, {319, 239, 1}, {319, 0, 1}, {0, 239, 1}};
  for (const Pointer& point : POINTS) {
    SetMouse(point.x, point.y, 1);
    EXPECT_EQ(point, Update());
  }
  SetMouse(200, 100, 0);
  EXPECT_EQ(REST, Update());
  EXPECT_EQ((Pointer{200, 100, 0}), Update());
  SetMouse(0, 239, 0);
  EXPECT_EQ((Pointer{0, 239, 0}), Update());
}

TEST_F(DesktopPanelTest, OnlyTheFirstPenUpSampleAfterAnOpenIsTheRest) {
  SetMouse(10, 20, 0);
  EXPECT_EQ(REST, Update());
  EXPECT_EQ((Pointer{10, 20, 0}), Update());
  InputQuit();
  InputInit();
  EXPECT_EQ(REST, Update());
  EXPECT_EQ((Pointer{10, 20, 0}), Update());
}

// Off the window the pen is up; a button held there is no pen when the mouse comes back,
// until it is let go and pressed again.
TEST_F(DesktopPanelTest, PenIsUpWhileTheMouseIsOffTheWindowAndUntilPressedAgain) {
  SetMouse(5, 5, 0);
  Update();
  const struct {
    TouchPanelMouse mouse;  // x, y, left button, in the window
    Pointer expected;
  } STEPS[] = {
      {{150, 60, 1, 1}, {150, 60, 1}}, {{150, 60, 1, 0}, {150, 60, 0}}, {{150, 60, 1, 1}, {150, 60, 0}},
      {{160, 70, 1, 1}, {160, 70, 0}}, {{160, 70, 0, 1}, {160, 70, 0}}, {{160, 70, 1, 1}, {160, 70, 1}},
      {{160, 70, 1, 0}, {160, 70, 0}}, {{160, 70, 0, 0}, {160, 70, 0}}, {{170, 80, 1, 1}, {170, 80, 1}},
  };
  for (const auto& step : STEPS) {
    SetMouse(step.mouse.x, step.mouse.y, step.mouse.leftButton, step.mouse.inWindow);
    EXPECT_EQ(step.expected, Update()) << "mouse " << step.mouse.x << ", " << step.mouse.y << " button "
                                       << step.mouse.leftButton << " in window " << step.mouse.inWindow;
  }
}

TEST_F(DesktopPanelTest, PositionsBeyondTheWindowStayOnItsEdge) {
  const struct {
    int x, y;
    Pointer expected;
  } CASES[] = {{-5, 400, {0, 239, 1}}, {1000, -3, {319, 0, 1}}, {320, 240, {319, 239, 1}}};
  for (const auto& edge : CASES) {
    SetMouse(edge.x, edge.y, 1);
    EXPECT_EQ(edge.expected, Update());
  }
}

TEST_F(DesktopPanelTest, ReadsHandOutTheDriversSampleAndTheWindowPixel) {
  ASSERT_EQ(0, TouchDeviceOpen("/dev/touchscreen/wm97xx", 0));
  SetMouse(1, 2, 0);
  TouchRead read;
  TouchDeviceRead(&read);  // the rest sample
  ASSERT_EQ(TOUCH_READ_SAMPLE, read.kind);
  SetMouse(123, 45, 1);
  TouchDeviceRead(&read);
  ASSERT_EQ(TOUCH_READ_SAMPLE, read.kind);
  TouchSample expected = TouchSampleForPoint(1, 123, 45);
  EXPECT_EQ(expected.pen, read.sample.pen);
  EXPECT_EQ(expected.rawX, read.sample.rawX);
  EXPECT_EQ(expected.rawY, read.sample.rawY);
  for (uint8_t unused : read.sample.unused) EXPECT_EQ(0, unused);
  // the emulated panel's own units are the window's pixels
  ASSERT_EQ(1, read.hasValues);
  EXPECT_EQ(123, read.values.x);
  EXPECT_EQ(45, read.values.y);
  EXPECT_EQ(TOUCH_NO_PRESSURE, read.values.pressure);
  TouchDeviceClose();
  TouchDeviceRead(&read);
  EXPECT_EQ(TOUCH_READ_OFF, read.kind);
}

// SDL's own mouse under the panel; the dummy video driver can only move it, not press it.
class DesktopPanelSdlMouseTest : public SdlTest {};

TEST_F(DesktopPanelSdlMouseTest, FollowsSdlMouseStateThoughInputIgnoresMouseEvents) {
  ASSERT_NE(nullptr, SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE));
  InputInit();
  SDL_WarpMouse(0, 0);
  EXPECT_EQ(REST, Update());
  const Pointer POINTS[] = {{17, 33, 0}, {319, 239, 0}, {160, 120, 0}, {0, 0, 0}, {300, 5, 0}};
  for (const Pointer& point : POINTS) {
    SDL_WarpMouse(static_cast<Uint16>(point.x), static_cast<Uint16>(point.y));
    EXPECT_EQ(point, Update());
  }
  InputQuit();
}

// The desktop build has a display only with an X display or a video driver named.
TEST(DesktopDisplay, NeedsAnXDisplayOrANamedDriver) {
  struct Case {
    const char* videoDriver;  // null: unset
    const char* display;
    int available;
  };
  const Case CASES[] = {
      {nullptr, nullptr, 0}, {"", "", 0}, {nullptr, ":0", 1}, {"dummy", nullptr, 1}, {"x11", ":5", 1}, {"", nullptr, 0},
  };
  const char* driver = getenv("SDL_VIDEODRIVER");
  const char* display = getenv("DISPLAY");
  std::string savedDriver = driver != nullptr ? driver : "", savedDisplay = display != nullptr ? display : "";
  for (const Case& c : CASES) {
    SCOPED_TRACE(std::string(c.videoDriver ? c.videoDriver : "(unset)") + " / " + (c.display ? c.display : "(unset)"));
    c.videoDriver != nullptr ? setenv("SDL_VIDEODRIVER", c.videoDriver, 1) : unsetenv("SDL_VIDEODRIVER");
    c.display != nullptr ? setenv("DISPLAY", c.display, 1) : unsetenv("DISPLAY");
    EXPECT_EQ(c.available, DisplayAvailable());
  }
  setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
  if (display != nullptr) setenv("DISPLAY", savedDisplay.c_str(), 1);
}

// Left to itself, SDL goes on to its console and text-mode drivers when X refuses it: with
// an X display the desktop build names X11, unless a driver was asked for by name.
TEST(DesktopDisplay, NamesX11WhereThereIsAnXDisplayAndNoDriverAskedFor) {
  struct Case {
    const char* videoDriver;  // null: unset
    const char* display;
    const char* wanted;  // null: SDL chooses
  };
  const Case CASES[] = {
      {nullptr, ":0", "x11"},  {"", ":5", "x11"},           {"dummy", ":0", nullptr},
      {"caca", ":0", nullptr}, {"dummy", nullptr, nullptr}, {nullptr, nullptr, nullptr},
  };
  const char* driver = getenv("SDL_VIDEODRIVER");
  const char* display = getenv("DISPLAY");
  std::string savedDriver = driver != nullptr ? driver : "", savedDisplay = display != nullptr ? display : "";
  for (const Case& c : CASES) {
    SCOPED_TRACE(std::string(c.videoDriver ? c.videoDriver : "(unset)") + " / " + (c.display ? c.display : "(unset)"));
    c.videoDriver != nullptr ? setenv("SDL_VIDEODRIVER", c.videoDriver, 1) : unsetenv("SDL_VIDEODRIVER");
    c.display != nullptr ? setenv("DISPLAY", c.display, 1) : unsetenv("DISPLAY");
    const char* wanted = DisplayDriverWanted();
    EXPECT_EQ(std::string(c.wanted ? c.wanted : "(none)"), std::string(wanted ? wanted : "(none)"));
  }
  setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
  if (display != nullptr) setenv("DISPLAY", savedDisplay.c_str(), 1);
}

// SDL queues 128 events. A flood of mouse motion around a key release, far more than that,
// must neither lose the release nor leave the mouse state behind: a START release lost this
// way would turn a later lone SELECT into a quit.
TEST_F(DesktopPanelSdlMouseTest, FloodOfMouseMotionLosesNoKeyRelease) {
  ASSERT_NE(nullptr, SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE));
  InputInit();
  SDL_WarpMouse(0, 0);
  EXPECT_EQ(REST, Update());
  PushKey(true, SDLK_RETURN);
  PushKey(true, SDLK_x);
  Update();
  ASSERT_EQ(KEY_START | KEY_B, PadHeld(0));
  for (int motion = 0; motion < 400; ++motion) SDL_WarpMouse(static_cast<Uint16>(motion % 320), 7);
  PushKey(false, SDLK_RETURN);
  PushKey(false, SDLK_x);
  for (int motion = 0; motion < 400; ++motion) SDL_WarpMouse(static_cast<Uint16>(motion % 320), 9);
  EXPECT_EQ((Pointer{79, 9, 0}), Update());
  EXPECT_EQ(0u, PadHeld(0));
  PushKey(true, SDLK_BACKSPACE);
  Update();
  EXPECT_EQ(KEY_SELECT, PadHeld(0));
  EXPECT_EQ(0, InputQuitRequested());
  InputQuit();
}
