#include "bench/frame_scenes.h"

#include <SDL/SDL.h>

#include <cmath>
#include <cstring>

#include "platform/touch.h"
#include "session/road.h"
#include "tests/support/touch_script.h"

const char* const FRAME_SCENES[FRAME_SCENE_COUNT] = {"start", "play", "turn", "glide"};

namespace {

const int WARM_FRAMES = 12;  // frames before the measured ones, in the scene itself
const int BUTTON_R = 11;
const int CENTER_X = 160;
const int CENTER_Y = 120;

unsigned fakeNow = 5000;

unsigned FakeTicks() { return fakeNow; }
void FakeDelay(unsigned milliseconds) { fakeNow += milliseconds; }

void Pen(int down, int x, int y) { TouchScriptAppend(TouchSampleForPoint(down, x, y)); }
void PenUp() { Pen(0, 0, 239); }

void PushButton(bool down, int button) {
  SDL_Event event = {};
  event.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  event.jbutton.which = 0;
  event.jbutton.button = static_cast<Uint8>(button);
  event.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&event);
}

// One frame with the pen where it is given.
void Step(AppLoop* loop, int down, int x, int y) {
  Pen(down, x, y);
  FrameSceneFrame(loop);
}

void IdleSteps(AppLoop* loop, int count) {
  for (int i = 0; i < count; ++i) Step(loop, 0, 0, 239);
}

// Touches the start view once and waits for the play view.
void EnterPlay(AppLoop* loop) {
  IdleSteps(loop, 4);
  Step(loop, 1, 10, 10);
  IdleSteps(loop, 4);
}

}  // namespace

void FrameSceneFrame(AppLoop* loop) {
  AppFrameLogic(loop);
  AppFrameDraw(loop);
}

// Runs the frames that lead up to the scene and queues the pen records of the measured ones.
static bool FrameScenePrepare(AppLoop* loop, const char* scene, int frames) {
  if (strcmp(scene, "start") == 0) {
    IdleSteps(loop, WARM_FRAMES);
    for (int i = 0; i < frames; ++i) PenUp();
  } else if (strcmp(scene, "play") == 0) {
    EnterPlay(loop);
    IdleSteps(loop, WARM_FRAMES);
    for (int i = 0; i < frames; ++i) PenUp();
  } else if (strcmp(scene, "turn") == 0) {
    EnterPlay(loop);
    // round the centre at the distance the square is taken at, so that it turns in place
    for (int i = 0; i < WARM_FRAMES + frames; ++i) {
      double a = i * 0.13;
      Pen(1, CENTER_X + static_cast<int>(lround(30.0 * cos(a))), CENTER_Y + static_cast<int>(lround(30.0 * sin(a))));
      if (i < WARM_FRAMES) FrameSceneFrame(loop);
    }
  } else if (strcmp(scene, "glide") == 0) {
    IdleSteps(loop, 2);
    PushButton(true, BUTTON_R);
    IdleSteps(loop, 1);
    PushButton(false, BUTTON_R);
    IdleSteps(loop, 1);
    EnterPlay(loop);
    // takes the disc and lets it go at 30 pixels a step: it glides for about 300 steps
    Step(loop, 1, CENTER_X, CENTER_Y);
    Step(loop, 1, CENTER_X + 30, CENTER_Y);
    IdleSteps(loop, WARM_FRAMES);
    for (int i = 0; i < frames; ++i) PenUp();
  } else {
    return false;
  }
  return true;
}

bool FrameSceneStart(AppLoop* loop, const char* scene, int frames) {
  static const RoadClock clock = {FakeTicks, FakeDelay};
  RoadSetClock(&clock);
  TouchScriptReset();
  if (AppStart(loop) != 0) return false;
  return FrameScenePrepare(loop, scene, frames);
}
