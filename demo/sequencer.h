// Demo sequencer: runs demo one and demo two in turn (KEY_L or KEY_R switches), handles
// the volume buttons and queues the volume and pointer status lines every step.
#pragma once

struct Screen;
class CPenDemo1;
class CPenDemo2;

enum {
  SEQ_STATE_INIT = 0,
  SEQ_STATE_NEW_DEMO1 = 1,
  SEQ_STATE_RUN_DEMO1 = 2,
  SEQ_STATE_NEW_DEMO2 = 3,
  SEQ_STATE_RUN_DEMO2 = 4,
};

const int SEQ_START_VOLUME = 96;
const int SEQ_VOLUME_STEP = 16;

struct DemoSequencer {
  Screen* screen;  // not owned
  int state;
  int volume;          // 0..128
  CPenDemo1* demoOne;  // owned, while the state is SEQ_STATE_RUN_DEMO1
  CPenDemo2* demoTwo;  // owned, while the state is SEQ_STATE_RUN_DEMO2
};

DemoSequencer* DemoSequencerCreate(Screen* screen);   // no demo yet; null when out of memory
void DemoSequencerDestroy(DemoSequencer* sequencer);  // also deletes a demo still running
int DemoSequencerUpdate(DemoSequencer* sequencer);    // one logic step; always 0
// A step with the demo held still, while something else has the screen: the volume
// buttons and the status lines as in every step, but no state step and no demo step.
int DemoSequencerHold(DemoSequencer* sequencer);
