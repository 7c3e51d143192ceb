// Application shell: start-up in a fixed order, the frame loop paced on 33 ms with its
// four status lines, shutdown, and the hand-over to the device's menu program.
#pragma once

#include <SDL/SDL.h>

struct Screen;
struct DemoSequencer;
struct TestMode;
struct AppOptions;

const int FRAME_MS = 33;
// No timer: the program paces itself with SDL_GetTicks and SDL_Delay, which need none, and
// SDL's timer thread would wake hundreds of times a second for nothing.
const Uint32 APP_SDL_FLAGS = SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK;
const int APP_WIDTH = 320;
const int APP_HEIGHT = 240;
const int APP_DEPTH = 16;
extern const char* const APP_CAPTION;       // "VORN Tapwise"
extern const char* const APP_MENU_DIR;      // "/usr/vorn"
extern const char* const APP_MENU_PROGRAM;  // "/usr/vorn/vornmenu"

// Everything the loop keeps for the whole run; times are milliseconds of the road's clock
// (session/road.h), SDL's in a live run.
struct AppLoop {
  Screen* screen;
  DemoSequencer* sequencer;
  TestMode* testMode;  // CLICK opens and closes it; the demo is held still while it is open
  int stepCount;
  unsigned frameStart;  // the moment the frame's times are measured from
  int workTime;         // frameStart to the start of drawing, last finished frame
  int drawTime;         // frameStart to the end of drawing, last finished frame
  int frameSkip;        // drawTime / 33 of the last finished frame
};

int AppStart(AppLoop* loop);        // input, sound, screen, caption, sequencer; 0, or -1 without a Screen
void AppFrameLogic(AppLoop* loop);  // the frame's logic steps, then the four status lines
int AppFrameDraw(AppLoop* loop);    // draw, pace, take the times; gives 1 when quit was asked for
void AppShutdown(AppLoop* loop);    // test mode, sequencer, Screen, sound, input, in that order
// Tests: watch is told the name of each of the last four shutdown steps before it runs
// ("sequencer", "screen", "sound", "input"); null for none.
void AppWatchShutdown(void (*watch)(const char* step));
int AppHandOver();                       // runs the menu program in our place; gives 0 if it cannot
int AppMain(const AppOptions& options);  // the whole run, as main does it
