// The whole program for a long run: the same start-up, frames and shutdown as main, on a
// clock that does not sleep, with seeded random pen strokes (aimed at the demo objects as
// well as anywhere), pad, joystick and key events, demo switches, volume changes, slow
// frames and failing touch reads. Every step is checked, and the resident memory at the
// end must not have grown beyond a small margin over what it was once the run had met
// every kind of event, and no earlier than step 1000. A run in which the pen never took the
// square or the disc, the demo never switched, the volume never changed or no frame was
// slow exercised too little and fails.
//
// Usage: soak [steps, default 100000] [seed, default 1] [RSS margin in KiB, default 512;
//        0 reports the growth without judging it, as under a sanitizer or valgrind]
#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>

#include "app/app.h"
#include "demo/demo_one.h"
#include "demo/demo_two.h"
#include "demo/sequencer.h"
#include "screen/screen.h"
#include "session/road.h"
#include "sound/sound.h"
#include "sound/sound_internal.h"
#include "tests/support/test_support.h"
#include "tests/support/touch_script.h"
#include "text/text.h"
#include "text/text_internal.h"

namespace {

const int RSS_BASE_STEP = 1000;
const int START = 8, SELECT = 9, L = 10, R = 11, VOLUME_UP = 16, VOLUME_DOWN = 17;
const int BUTTONS = 24;  // the pad's 19 and some it does not have
const SDLKey KEYS[] = {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_SPACE, SDLK_z,
                       SDLK_x,  SDLK_c,    SDLK_v,    SDLK_a,     SDLK_RETURN};

std::mt19937 rng;
unsigned fakeNow = 10000;
unsigned slowDrawMs = 0;

int Random(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
bool Chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng) < p; }

unsigned FakeTicks() { return fakeNow; }
void FakeDelay(unsigned milliseconds) { fakeNow += milliseconds; }
void SlowDraw(Screen*, void*) { fakeNow += slowDrawMs; }

long ResidentKiB() {
  FILE* statm = fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (statm == nullptr || fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = -1;
  if (statm != nullptr) fclose(statm);
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

[[noreturn]] void Fail(int step, const char* what) {
  fprintf(stderr, "soak: step %d: %s\n", step, what);
  exit(1);
}

// Buttons held on pads 0 and 1, so that START and SELECT are never down together there.
bool held[2][BUTTONS];

void Button(int pad, int button, bool down) {
  if (pad < 2) {
    if (down && held[pad][button]) return;
    if (down && button == START && held[pad][SELECT]) return;
    if (down && button == SELECT && held[pad][START]) return;
    held[pad][button] = down;
  }
  PushJoyButton(down, pad, button);
}

// Presses and releases that a person with a pad, a second joystick and a keyboard makes.
void RandomEvents() {
  if (Chance(0.01)) Button(0, Chance(0.5) ? L : R, true);
  if (Chance(0.03)) Button(0, Chance(0.5) ? VOLUME_UP : VOLUME_DOWN, true);
  if (Chance(0.05)) Button(Random(0, 1), Random(0, BUTTONS - 1), true);
  for (int pad = 0; pad < 2; ++pad) {
    for (int button = 0; button < BUTTONS; ++button) {
      if (held[pad][button] && Chance(0.2)) Button(pad, button, false);
    }
  }
  if (Chance(0.01)) PushJoyButton(Chance(0.5), Random(2, 255), Random(0, 255));
  if (Chance(0.02)) PushJoyAxis(Random(0, 3), Random(0, 4), Random(-32768, 32767));
  if (Chance(0.02)) PushKey(Chance(0.5), KEYS[Random(0, static_cast<int>(std::size(KEYS)) - 1)]);
}

// The pen: strokes aimed at the running demo's object or anywhere, lifted spells, and now
// and then samples of any raw value.
struct Pen {
  int down = 0;
  int x = 0, y = 239;
  int vx = 0, vy = 0;
  int left = 0;  // steps left in this stroke
  bool wild = false;
} pen;

void ObjectCentre(const AppLoop& loop, int* x, int* y) {
  const DemoSequencer* sequencer = loop.sequencer;
  *x = 160;
  *y = 120;
  if (sequencer->demoOne != nullptr) {
    *x = sequencer->demoOne->centerX;
    *y = sequencer->demoOne->centerY;
  } else if (sequencer->demoTwo != nullptr) {
    *x = sequencer->demoTwo->centerX;
    *y = sequencer->demoTwo->centerY;
  }
}

void NewStroke(const AppLoop& loop) {
  int kind = Random(0, 99);
  pen.wild = kind >= 95;
  pen.left = pen.wild ? Random(1, 5) : Random(1, 40);
  pen.down = kind >= 40 ? 1 : 0;
  pen.vx = Random(-25, 25);
  pen.vy = Random(-25, 25);
  if (kind >= 40 && kind < 80) {
    ObjectCentre(loop, &pen.x, &pen.y);
    pen.x += Random(-30, 30);
    pen.y += Random(-30, 30);
  } else if (kind >= 80) {
    pen.x = Random(0, 319);
    pen.y = Random(0, 239);
  }
}

TouchSample NextSample(const AppLoop& loop) {
  if (pen.left == 0) NewStroke(loop);
  pen.left -= 1;
  if (pen.wild) {
    return {static_cast<uint16_t>(Random(0, 65535)),
            static_cast<uint16_t>(Random(0, 65535)),
            static_cast<uint16_t>(Random(0, 65535)),
            {}};
  }
  pen.x = std::min(319, std::max(0, pen.x + (pen.down ? pen.vx : 0)));
  pen.y = std::min(239, std::max(0, pen.y + (pen.down ? pen.vy : 0)));
  return TouchSampleForPoint(pen.down, pen.x, pen.y);
}

// One sample for this step's read, or a read that fails or comes short.
void FeedTouch(const AppLoop& loop) {
  TouchScriptReset();
  TouchScriptAppend(NextSample(loop));
  if (Chance(0.01)) TouchScriptFailReads(1, Random(-1, 15));
}

struct Tally {
  int switches = 0;
  int volumeChanges = 0;
  int squareTakes = 0;
  int discTakes = 0;
  int slowFrames = 0;
};

void CheckStep(const AppLoop& loop, int step, int quit) {
  if (quit) Fail(step, "the program quit on its own");
  if (loop.stepCount != step + 1) Fail(step, "a frame ran other than one logic step");
  if (TextEnabled() != 1 || TextLineCount() != 0) Fail(step, "the status text was not drawn");
  int volume = loop.sequencer->volume;
  if (volume < 0 || volume > SOUND_MAX_VOLUME) Fail(step, "volume out of range");
  if (SoundEnabled() != 1 || Mix_VolumeMusic(-1) != volume) Fail(step, "the mixer lost the volume");
}

// 1 while the pen holds demo one's square, 2 while it holds demo two's disc.
int Hold(const AppLoop& loop) {
  const DemoSequencer* sequencer = loop.sequencer;
  if (sequencer->demoOne != nullptr) return sequencer->demoOne->grabbing ? 1 : 0;
  return sequencer->demoTwo != nullptr && sequencer->demoTwo->holding ? 2 : 0;
}

void Count(const AppLoop& loop, int previousState, int previousVolume, int previousHold, Tally* tally) {
  const DemoSequencer* sequencer = loop.sequencer;
  bool deleted = sequencer->state == SEQ_STATE_NEW_DEMO1 || sequencer->state == SEQ_STATE_NEW_DEMO2;
  if (deleted && previousState != sequencer->state && previousState != SEQ_STATE_INIT) tally->switches += 1;
  if (sequencer->volume != previousVolume) tally->volumeChanges += 1;
  int hold = Hold(loop);
  if (hold != previousHold && hold == 1) tally->squareTakes += 1;
  if (hold != previousHold && hold == 2) tally->discTakes += 1;
}

// The kinds of event the run must have met; prints the ones it never did when asked to.
bool TallyComplete(const Tally& tally, bool report) {
  const struct {
    int count;
    const char* what;
  } kinds[] = {{tally.switches, "switched the demo"},
               {tally.volumeChanges, "changed the volume"},
               {tally.squareTakes, "took the square"},
               {tally.discTakes, "picked the disc up"},
               {tally.slowFrames, "drew a slow frame"}};
  bool complete = true;
  for (const auto& kind : kinds) {
    if (kind.count > 0) continue;
    if (report) fprintf(stderr, "soak: the run never %s\n", kind.what);
    complete = false;
  }
  return complete;
}

// START with SELECT on pad 0: the program must quit after this frame.
void Quit(AppLoop* loop, int step) {
  for (int button = 0; button < BUTTONS; ++button) {
    if (held[0][button]) Button(0, button, false);
  }
  PushJoyButton(true, 0, START);
  PushJoyButton(true, 0, SELECT);
  AppFrameLogic(loop);
  if (!AppFrameDraw(loop)) Fail(step, "START with SELECT did not quit");
  AppShutdown(loop);
}

}  // namespace

int main(int argc, char** argv) {
  const int steps = argc > 1 ? atoi(argv[1]) : 100000;
  const unsigned seed = argc > 2 ? static_cast<unsigned>(atol(argv[2])) : 1;
  const long marginKiB = argc > 3 ? atol(argv[3]) : 512;
  rng.seed(seed);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (chdir(TAPWISE_RUN_DIR) != 0 || SDL_Init(APP_SDL_FLAGS) != 0) {
    fprintf(stderr, "soak: no ready-to-run folder or no SDL\n");
    return 1;
  }
  static const RoadClock clock = {FakeTicks, FakeDelay};
  RoadSetClock(&clock);
  ScreenSetPresentHook(SlowDraw, nullptr);
  TouchScriptReset();
  AppLoop loop = {};
  if (AppStart(&loop) != 0) Fail(0, "no Screen");
  auto started = std::chrono::steady_clock::now();
  Tally tally;
  long baseKiB = ResidentKiB();
  int baseStep = -1;
  for (int step = 0; step < steps; ++step) {
    RandomEvents();
    FeedTouch(loop);
    int state = loop.sequencer->state, volume = loop.sequencer->volume, hold = Hold(loop);
    AppFrameLogic(&loop);
    Count(loop, state, volume, hold, &tally);
    slowDrawMs = Chance(0.01) ? static_cast<unsigned>(Random(34, 150)) : 0;
    if (slowDrawMs > 0) tally.slowFrames += 1;
    CheckStep(loop, step, AppFrameDraw(&loop));
    // The memory every kind of event needs is in use once each has happened: the baseline
    // is taken then, so that a first use after it is not read as growth.
    if (baseStep < 0 && step + 1 >= RSS_BASE_STEP && TallyComplete(tally, false)) {
      baseKiB = ResidentKiB();
      baseStep = step + 1;
    }
  }
  long endKiB = ResidentKiB();
  Quit(&loop, steps);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  printf(
      "soak: %d steps, seed %u, %.1f s; %d demo switches, %d volume changes, %d + %d takes "
      "(square + disc), %d slow frames\n",
      steps, seed, seconds, tally.switches, tally.volumeChanges, tally.squareTakes, tally.discTakes, tally.slowFrames);
  printf("soak: resident memory %ld KiB at step %d, %ld KiB at the end (%+ld KiB)\n", baseKiB, baseStep, endKiB,
         endKiB - baseKiB);
  if (!TallyComplete(tally, true)) return 1;
  if (marginKiB > 0 && baseStep < 0) {
    fprintf(stderr, "soak: too few steps to judge the memory (at least %d)\n", RSS_BASE_STEP);
    return 1;
  }
  if (marginKiB > 0 && endKiB - baseKiB > marginKiB) {
    fprintf(stderr, "soak: resident memory grew by more than %ld KiB\n", marginKiB);
    return 1;
  }
  return 0;
}
