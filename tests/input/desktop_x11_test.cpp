#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "input/input.h"
#include "tests/input/pointer_state.h"
#include "tests/support/test_support.h"

// after the test framework, whose names Xlib's macros would clash with
#include <SDL/SDL_syswm.h>
#include <X11/Xlib.h>

// The desktop build's input module on a real X server, the mouse driven by xdotool.
class DesktopX11Test : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    ASSERT_NE(nullptr, SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE));
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_EQ(1, SDL_GetWMInfo(&info));
    ASSERT_EQ(SDL_SYSWM_X11, info.subsystem);
    x11 = info.info.x11;
    // nobody has the keyboard focus: the pen must not need it
    x11.lock_func();
    XSetInputFocus(x11.display, None, RevertToNone, CurrentTime);
    Window focus;
    int revert;
    XGetInputFocus(x11.display, &focus, &revert);
    x11.unlock_func();
    ASSERT_EQ(static_cast<Window>(None), focus);
    Xdo("mouseup 1");
    InputInit();
  }
  void TearDown() override {
    InputQuit();
    SdlTest::TearDown();
  }

  // Runs xdotool with the command, a W in it standing for our window.
  void Xdo(std::string command) {
    for (size_t w = command.find(" W "); w != std::string::npos; w = command.find(" W ")) {
      command.replace(w + 1, 1, std::to_string(x11.window));
    }
    std::string line = "xdotool " + command;
    ASSERT_EQ(0, system(line.c_str())) << line;
  }

  // xdotool moves relative to the window's top-left corner
  void MoveTo(int x, int y) { Xdo("mousemove --window W " + std::to_string(x) + " " + std::to_string(y)); }

  // Updates until the pointer shows what the server was told, for as long as X takes to
  // deliver the events on a busy machine; gives the pointer of the last update.
  Pointer UpdateUntil(const Pointer& expected) {
    const Uint32 DEADLINE_MS = 10000;
    const Uint32 start = SDL_GetTicks();
    for (;;) {
      x11.lock_func();
      XSync(x11.display, False);
      x11.unlock_func();
      InputUpdate();
      if (CurrentPointer() == expected) return expected;
      if (SDL_GetTicks() - start > DEADLINE_MS) break;
      SDL_Delay(5);
    }
    ADD_FAILURE() << "after " << DEADLINE_MS << " ms: " << Seen();
    return CurrentPointer();
  }

  // What SDL and the server make of the mouse, for a pointer that never came: SDL's state,
  // the server's pointer, which window is on top under it, and whether anyone holds the
  // pointer grabbed (asked on a connection of its own), that is whether a press reached a
  // window at all.
  std::string Seen() {
    int sdlX = 0, sdlY = 0, x = 0, y = 0, rootX = 0, rootY = 0;
    Uint8 buttons = SDL_GetMouseState(&sdlX, &sdlY);
    Window root, child, topChild = None;
    unsigned int mask = 0;
    x11.lock_func();
    XQueryPointer(x11.display, x11.window, &root, &child, &rootX, &rootY, &x, &y, &mask);
    XQueryPointer(x11.display, root, &root, &topChild, &rootX, &rootY, &rootX, &rootY, &mask);
    x11.unlock_func();
    return "SDL: mouse at " + std::to_string(sdlX) + ", " + std::to_string(sdlY) + ", buttons " +
           std::to_string(buttons) + ", app state " + std::to_string(SDL_GetAppState()) + "; the server: mouse at " +
           std::to_string(x) + ", " + std::to_string(y) + " of the window, mask " + std::to_string(mask) +
           ", on top there " + Id(topChild) + " (ours: window " + Id(x11.window) + ", its frame " + Id(x11.wmwindow) +
           ", full screen " + Id(x11.fswindow) + "), pointer grab probe " + std::to_string(GrabProbe()) +
           " (0 free, 1 grabbed, 4 frozen)";
  }

  static std::string Id(Window window) {
    char text[32];
    snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(window));
    return text;
  }

  // Whether another connection could grab the pointer now.
  static int GrabProbe() {
    Display* other = XOpenDisplay(nullptr);
    if (other == nullptr) return -1;
    int result =
        XGrabPointer(other, DefaultRootWindow(other), False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (result == GrabSuccess) XUngrabPointer(other, CurrentTime);
    XCloseDisplay(other);
    return result;
  }

  // An xdotool command (W for the window) and the pointer each library shows after it.
  struct Step {
    const char* command;
    Pointer classic;
    Pointer compat;
  };
  void Play(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.command);
      Xdo(step.command);
      const Pointer& expected = SdlIsCompat() ? step.compat : step.classic;
      EXPECT_EQ(expected, UpdateUntil(expected));
    }
  }

  decltype(SDL_SysWMinfo().info.x11) x11;
};

// Row by row, the mouse goes along the row once with the button up and once dragging.
TEST_F(DesktopX11Test, PenFollowsTheMouseAllOverTheWindow) {
  MoveTo(100, 100);
  InputUpdate();
  ASSERT_EQ((Pointer{0, 239, 0}), CurrentPointer());  // the rest sample the calibration takes
  const int XS[] = {0, 1, 33, 94, 159, 160, 227, 290, 318, 319};
  const int YS[] = {0, 1, 41, 119, 120, 177, 206, 238, 239};
  for (int y : YS) {
    for (int pen = 0; pen <= 1; ++pen) {
      for (int x : XS) {
        SCOPED_TRACE("mouse at " + std::to_string(x) + ", " + std::to_string(y));
        MoveTo(x, y);
        if (pen && x == XS[0]) Xdo("mousedown 1");
        EXPECT_EQ((Pointer{x, y, pen}), UpdateUntil({x, y, pen}));
      }
    }
    Xdo("mouseup 1");
    EXPECT_EQ((Pointer{XS[std::size(XS) - 1], y, 0}), UpdateUntil({XS[std::size(XS) - 1], y, 0}));
  }
}

// Off the window the pen is lifted, whatever the button does; the pointer stays where SDL
// last saw the mouse, on the window's edge when it was dragged out.
TEST_F(DesktopX11Test, PenIsUpOffTheWindow) {
  Window root = DefaultRootWindow(x11.display);
  int windowX = 0, windowY = 0;
  Window child;
  x11.lock_func();
  XTranslateCoordinates(x11.display, x11.window, root, 0, 0, &windowX, &windowY, &child);
  x11.unlock_func();
  // Without a window manager the library places the window: the classic SDL 1.2 at the
  // screen's corner, sdl12-compat (SDL2) in the middle of the 640 x 480 screen. Either way
  // the moves below stay on the screen.
  const int placedX = SdlIsCompat() ? (640 - 320) / 2 : 0;
  const int placedY = SdlIsCompat() ? (480 - 240) / 2 : 0;
  EXPECT_EQ(placedX, windowX);
  EXPECT_EQ(placedY, windowY);
  ASSERT_LT(windowX + 450, 640) << "room right of the window on the 640 x 480 screen";
  ASSERT_LT(windowY + 300, 480) << "room below the window";
  MoveTo(100, 100);
  InputUpdate();  // the rest sample
  // Off the window the pen is up on both libraries; where the pointer stays is the
  // library's motion report. The classic library follows a drag out along the window's
  // edge (X keeps sending its motion while the button is held) and reports nothing when
  // the mouse jumps out; SDL2 gives the point on the edge where the mouse left.
  Play({
      {"mousemove --window W 300 120 mousedown 1", {300, 120, 1}, {300, 120, 1}},
      {"mousemove --window W 400 150", {319, 150, 0}, {319, 150, 0}},
      {"mousemove --window W 150 300", {150, 239, 0}, {319, 150, 0}},
      {"mouseup 1", {150, 239, 0}, {150, 239, 0}},
      {"mousemove --window W 20 30", {20, 30, 0}, {20, 30, 0}},
      {"mousemove --window W 450 30", {20, 30, 0}, {319, 30, 0}},
      {"mousedown 1", {20, 30, 0}, {319, 30, 0}},
      {"mousemove --window W 50 60", {50, 60, 0}, {50, 60, 0}},
      {"mouseup 1 mousedown 1", {50, 60, 1}, {50, 60, 1}},
      {"mousemove --window W 60 70 mouseup 1", {60, 70, 0}, {60, 70, 0}},
  });
}

// With the keyboard focus, as a person's window has it: a drag out of the window lifts the
// pen on each side, at the point on the edge where it went out.
TEST_F(DesktopX11Test, DragOutOfTheFocusedWindowLiftsThePen) {
  Window root = DefaultRootWindow(x11.display);
  int windowX = 0, windowY = 0;
  Window child;
  x11.lock_func();
  XSetInputFocus(x11.display, x11.window, RevertToNone, CurrentTime);
  XTranslateCoordinates(x11.display, x11.window, root, 0, 0, &windowX, &windowY, &child);
  x11.unlock_func();
  MoveTo(100, 100);
  InputUpdate();  // the rest sample
  const struct {
    int x, y;  // off the window, relative to it
    Pointer expected;
  } DRAGS[] = {
      {400, 150, {319, 150, 0}},
      {150, 300, {150, 239, 0}},
      {-50, 150, {0, 150, 0}},
      {150, -50, {150, 0, 0}},
  };
  int dragged = 0;
  for (const auto& drag : DRAGS) {
    // a window at the screen's edge leaves no room on that side
    if (windowX + drag.x < 0 || windowY + drag.y < 0) continue;
    SCOPED_TRACE("dragged out to " + std::to_string(drag.x) + ", " + std::to_string(drag.y));
    // back over the window with the button up, as a hand comes back, before it presses
    Xdo("mousemove --window W 160 120");
    ASSERT_EQ((Pointer{160, 120, 0}), UpdateUntil({160, 120, 0}));
    Xdo("mousedown 1");
    ASSERT_EQ((Pointer{160, 120, 1}), UpdateUntil({160, 120, 1}));
    Xdo("mousemove --window W -- " + std::to_string(drag.x) + " " + std::to_string(drag.y));
    EXPECT_EQ(drag.expected, UpdateUntil(drag.expected));
    Xdo("mouseup 1");
    dragged += 1;
  }
  EXPECT_GE(dragged, 2);
}

// A press that gives the window the keyboard focus touches like any other: a person's
// first tap on a window without the focus is no click to be dropped.
TEST_F(DesktopX11Test, APressAsTheWindowTakesTheFocusTouches) {
  MoveTo(100, 100);
  InputUpdate();  // the rest sample
  Xdo("mousemove --window W 50 60");
  ASSERT_EQ((Pointer{50, 60, 0}), UpdateUntil({50, 60, 0}));
  // one xdotool run: SDL takes the focus and the press together
  Xdo("windowfocus W mousedown 1");
  EXPECT_EQ((Pointer{50, 60, 1}), UpdateUntil({50, 60, 1}));
  Xdo("mouseup 1");
  EXPECT_EQ((Pointer{50, 60, 0}), UpdateUntil({50, 60, 0}));
}

// A button let go off the window after a drag out, and a drag that comes back with the
// button still held: the pen is up when the mouse is back, on both libraries, until the
// button is pressed over the window again. (SDL2, under sdl12-compat, ungrabs the pointer
// when the mouse enters the window, which ends X's grab of a press that follows at once: it
// never hears that button let go outside and reports it held.)
TEST_F(DesktopX11Test, AButtonHeldOffTheWindowIsNoPenWhenTheMouseComesBack) {
  MoveTo(100, 100);
  InputUpdate();  // the rest sample
  Play({
      {"mousemove --window W 450 30", {100, 100, 0}, {319, 30, 0}},
      {"mousemove --window W 160 120 mousedown 1", {160, 120, 1}, {160, 120, 1}},
      {"mousemove --window W 400 150", {319, 150, 0}, {319, 150, 0}},
      {"mouseup 1", {319, 150, 0}, {319, 150, 0}},
      {"mousemove --window W 50 60", {50, 60, 0}, {50, 60, 0}},
      {"mousedown 1 mouseup 1", {50, 60, 0}, {50, 60, 0}},
      {"mousedown 1", {50, 60, 1}, {50, 60, 1}},
      {"mousemove --window W 400 150", {319, 150, 0}, {319, 150, 0}},
      {"mousemove --window W 60 70", {60, 70, 0}, {60, 70, 0}},
      {"mouseup 1", {60, 70, 0}, {60, 70, 0}},
      {"mousedown 1", {60, 70, 1}, {60, 70, 1}},
      {"mouseup 1", {60, 70, 0}, {60, 70, 0}},
  });
}

// Far more motion than SDL's 128-event queue holds, in one burst around the release of
// START and B: the releases still arrive, and the pointer ends where the mouse did.
TEST_F(DesktopX11Test, FloodOfMotionLosesNoKeyRelease) {
  // SDL2 (sdl12-compat) may still count a button that an earlier test let go outside the
  // window as held, and the panel opens anew here, as at a program's start: a click inside
  // makes SDL2 hear the button let go
  Xdo("mousemove --window W 10 10 mousedown 1 mouseup 1");
  MoveTo(10, 10);
  InputUpdate();  // the rest sample
  x11.lock_func();
  // the classic library reads keys on its window manager window, sdl12-compat on its window
  XSetInputFocus(x11.display, SdlIsCompat() ? x11.window : x11.wmwindow, RevertToNone, CurrentTime);
  XSync(x11.display, False);
  x11.unlock_func();
  Xdo("keydown Return keydown x");
  for (int attempt = 0; attempt < 200 && PadHeld(0) != (KEY_START | KEY_B); ++attempt) {
    SDL_Delay(5);
    InputUpdate();
  }
  ASSERT_EQ(KEY_START | KEY_B, PadHeld(0));
  std::string flood;
  for (int motion = 0; motion < 400; ++motion) {
    flood += " mousemove --window W " + std::to_string(motion % 300) + " " + std::to_string(20 + motion % 200);
  }
  Xdo(flood.substr(1) + " keyup Return keyup x" + flood + " mousemove --window W 123 45");
  EXPECT_EQ((Pointer{123, 45, 0}), UpdateUntil({123, 45, 0}));
  for (int attempt = 0; attempt < 200 && PadHeld(0) != 0; ++attempt) {
    SDL_Delay(5);
    InputUpdate();
  }
  EXPECT_EQ(0u, PadHeld(0));
}
