#include <SDL/SDL.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/touch.h"
#include "platform/touch_device.h"
#include "platform/touch_panel.h"

// Under sdl12-compat, SDL2 captures the mouse while a button is held and the window keeps
// the mouse focus as long as it does, so a drag out of the window would keep the pen down
// on its edge, where the classic SDL 1.2 lifts it. SDL2 reads the switch when it starts,
// so it is set before main runs; a value the user set is left alone.
static const int mouseCaptureOff = setenv("SDL_MOUSE_AUTO_CAPTURE", "0", 0);
// SDL2 also drops a press that comes within a moment of the window taking the keyboard
// focus, taking it for the click that gave the focus: the first tap on a window without the
// focus would be lost, as no pen on a panel ever is, and as the classic library never does.
static const int focusClickCounts = setenv("SDL_MOUSE_FOCUS_CLICKTHROUGH", "1", 0);

static TouchPanelMouse TouchPanelSdlMouse() {
  TouchPanelMouse mouse;
  Uint8 buttons = SDL_GetMouseState(&mouse.x, &mouse.y);
  mouse.leftButton = (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
  // mouse coverage, not input focus: the pen works on a window without the focus
  mouse.inWindow = (SDL_GetAppState() & SDL_APPMOUSEFOCUS) != 0;
  return mouse;
}

namespace {

struct TouchPanel {
  int open;
  int restGiven;    // 1 once a pen-up sample has gone out since the open
  int pressCounts;  // 0 from a button held off the window until it is let go
  TouchPanelMouseQuery mouse;
  TouchReports reports;  // the latest read's one report
};

TouchPanel panel = {0, 0, 1, TouchPanelSdlMouse, {}};

// The emulated panel's units are the window's pixels.
const TouchDeviceInfo PANEL_INFO = {
    "mouse",  "the mouse over the window", 1, {0, TOUCH_SCREEN_WIDTH - 1, 0}, {0, TOUCH_SCREEN_HEIGHT - 1, 0}, 0,
    {0, 0, 0}};
const TouchDeviceInfo NO_INFO = {};
const int MOUSE_LOOK_MS = 10;  // a hundred looks a second

}  // namespace

static int TouchPanelClamp(int value, int limit) { return value < 0 ? 0 : (value >= limit ? limit - 1 : value); }

// A button held while the mouse is off the window is no pen when the mouse comes back; it
// must be let go and pressed over the window again, as a pen that left a panel must touch it
// again. Both SDL 1.2 libraries then agree: SDL2 (under sdl12-compat) ungrabs the pointer
// when the mouse enters the window, which ends X's grab of a press that follows at once, so
// that it may never hear the button let go outside and go on reporting it held.
static int TouchPanelPen(const TouchPanelMouse& mouse) {
  if (!mouse.leftButton) {
    panel.pressCounts = 1;
  } else if (!mouse.inWindow) {
    panel.pressCounts = 0;
  }
  return mouse.leftButton && mouse.inWindow && panel.pressCounts ? 1 : 0;
}

// The input module takes its calibration offsets from the first pen-up sample, so that one
// is the rest sample whose offsets come out zero; every other sample maps back onto the
// mouse exactly. Off the window the pen is lifted. The device values are the window pixels.
static TouchSample TouchPanelSample(const TouchPanelMouse& mouse, int x, int y) {
  int pen = TouchPanelPen(mouse);
  if (!pen && !panel.restGiven) {
    panel.restGiven = 1;
    return TouchRestSample();
  }
  return TouchSampleForPoint(pen, x, y);
}

void TouchPanelSetMouse(TouchPanelMouseQuery query) { panel.mouse = query != nullptr ? query : TouchPanelSdlMouse; }

int TouchDeviceOpen(const char*, int) {
  panel.open = 1;
  panel.restGiven = 0;
  panel.pressCounts = 1;
  return 0;
}

void TouchDeviceRead(TouchRead* read) {
  *read = TouchRead();
  TouchReportsClear(&panel.reports);
  if (!panel.open) {
    read->kind = TOUCH_READ_OFF;
    return;
  }
  TouchPanelMouse mouse = panel.mouse();
  int x = TouchPanelClamp(mouse.x, TOUCH_SCREEN_WIDTH);
  int y = TouchPanelClamp(mouse.y, TOUCH_SCREEN_HEIGHT);
  read->kind = TOUCH_READ_SAMPLE;
  read->sample = TouchPanelSample(mouse, x, y);
  read->hasValues = 1;
  read->values = {x, y, TOUCH_NO_PRESSURE};
  TouchReportsAdd(&panel.reports, {TouchMonotonicMicros(), read->sample.pen != 0, read->values});
  read->reportCount = panel.reports.count;
}

void TouchDeviceClose() { panel.open = 0; }

int TouchDeviceReports(const TouchReport** reports) {
  *reports = panel.reports.list;
  return panel.reports.count;
}

const TouchDeviceInfo& TouchDeviceDescribe() { return panel.open ? PANEL_INFO : NO_INFO; }

// The mouse has no reports of its own: it is looked at as often as a panel would report.
int TouchDeviceWait(int timeoutMs) {
  SDL_Delay(static_cast<Uint32>(timeoutMs < MOUSE_LOOK_MS ? timeoutMs : MOUSE_LOOK_MS));
  return panel.open;
}

// The window's mouse is the program's own already; there are no event devices here.
int TouchDeviceGrab(int) {
  errno = ENOTTY;
  return -1;
}

int TouchDeviceList(FILE*) { return -1; }

// The mouse is the pen: there is no device to choose.
int TouchDeviceSetPath(const char*) { return -1; }
