#include "demo/sequencer.h"

#include <new>

#include "demo/demo_one.h"
#include "demo/demo_two.h"
#include "input/input.h"
#include "sound/sound.h"
#include "text/text.h"

static void DemoSequencerVolume(DemoSequencer* sequencer, uint32_t pressed) {
  if ((pressed & KEY_VOLUP) && sequencer->volume <= SOUND_MAX_VOLUME - 1) {
    sequencer->volume += SEQ_VOLUME_STEP;
    if (sequencer->volume > SOUND_MAX_VOLUME) sequencer->volume = SOUND_MAX_VOLUME;
    SoundSetVolume(sequencer->volume);
  }
  if ((pressed & KEY_VOLDOWN) && sequencer->volume > 0) {
    sequencer->volume -= SEQ_VOLUME_STEP;
    if (sequencer->volume < 0) sequencer->volume = 0;
    SoundSetVolume(sequencer->volume);
  }
}

static void DemoSequencerStatus(const DemoSequencer* sequencer) {
  TextPrintf("VOLUME : %d", sequencer->volume);
  if (PointerEnabled()) {
    TextPrintf("Pointer X: %d", PointerX());
    TextPrintf("Pointer Y: %d", PointerY());
    TextPrintf("Pointer Button: %d", PointerButton());
  } else {
    TextPrintf("Pointing Device Disable. %d", PointerEnabled());
  }
}

static bool DemoSequencerSwitchPressed() { return (PadPressed(0) & (KEY_L | KEY_R)) != 0; }

// A demo is created in one step and first updated in the next. A constructor that throws
// leaves the state as it was, and `new` releases the memory it took.
static void DemoSequencerStep(DemoSequencer* sequencer) {
  switch (sequencer->state) {
    case SEQ_STATE_INIT: sequencer->state = SEQ_STATE_NEW_DEMO1; break;
    case SEQ_STATE_NEW_DEMO1:
      sequencer->demoOne = new CPenDemo1(sequencer->screen);
      sequencer->state = SEQ_STATE_RUN_DEMO1;
      break;
    case SEQ_STATE_RUN_DEMO1:
      sequencer->demoOne->Update();
      sequencer->demoOne->Layout();
      if (DemoSequencerSwitchPressed()) {
        delete sequencer->demoOne;
        sequencer->demoOne = nullptr;
        sequencer->state = SEQ_STATE_NEW_DEMO2;
      }
      break;
    case SEQ_STATE_NEW_DEMO2:
      sequencer->demoTwo = new CPenDemo2(sequencer->screen);
      sequencer->state = SEQ_STATE_RUN_DEMO2;
      break;
    case SEQ_STATE_RUN_DEMO2:
      sequencer->demoTwo->Update();
      sequencer->demoTwo->Layout();
      if (DemoSequencerSwitchPressed()) {
        delete sequencer->demoTwo;
        sequencer->demoTwo = nullptr;
        sequencer->state = SEQ_STATE_NEW_DEMO1;
      }
      break;
    default: break;
  }
}

DemoSequencer* DemoSequencerCreate(Screen* screen) {
  DemoSequencer* sequencer = new (std::nothrow) DemoSequencer();
  if (sequencer == nullptr) return nullptr;
  sequencer->screen = screen;
  sequencer->state = SEQ_STATE_INIT;
  sequencer->volume = SEQ_START_VOLUME;
  return sequencer;
}

void DemoSequencerDestroy(DemoSequencer* sequencer) {
  if (sequencer == nullptr) return;
  // The Screen still exists here, so a running demo can hide its sprites on the way out.
  delete sequencer->demoOne;
  delete sequencer->demoTwo;
  delete sequencer;
}

int DemoSequencerUpdate(DemoSequencer* sequencer) {
  if (sequencer == nullptr) return 0;
  DemoSequencerHold(sequencer);
  DemoSequencerStep(sequencer);
  return 0;
}

int DemoSequencerHold(DemoSequencer* sequencer) {
  if (sequencer == nullptr) return 0;
  DemoSequencerVolume(sequencer, PadPressed(0));
  DemoSequencerStatus(sequencer);
  return 0;
}
