// The one road a run's input takes. Each logic step's SDL events, its touch read and the
// clock readings of its frame come from here: from the system (SDL's event queue, the
// touch device, SDL's clock) in a live run, or from a recorded session in a replay. When a
// recording is made, each step is written as the road handed it out, with the digest of
// the frame it drew; a replay compares the frames it draws with those digests. Nothing
// else in the program knows whether a run is live, recorded or replayed.
#pragma once

#include <SDL/SDL.h>

#include <cstddef>
#include <cstdint>

#include "platform/touch.h"
#include "session/session.h"

// The system's clock; tests put one in that moves only when the loop sleeps.
struct RoadClock {
  unsigned (*ticks)();
  void (*delay)(unsigned milliseconds);
};
void RoadSetClock(const RoadClock* clock);  // null puts SDL's clock back

// Replays the session at path from the next touch device open on: its first step is read
// now. -1 with the reader's message when it is not a session or its first step is bad;
// nothing changes then. With hold the last frame stays after the last step (unless a bad
// line ended the replay); without, the last step asks to quit.
int RoadReplay(const char* path, int hold, char* message, size_t size);
// 1 while a replay holds: a quit that its own steps ask for (every recording's last step
// has one) is played but not obeyed; only the person watching ends the run.
int RoadHolding();
// 1 once a holding replay has handed out its last step: no step runs any more, and the
// last frame stays on the display until a quit.
int RoadHeld();
// Writes every step into a new session at path, the header first (completed once the touch
// device is open: its touch line, when the header has none, names the device read or tried,
// and what the device says of itself); -1 with the message printed when the file cannot be
// made (the run goes on unrecorded).
int RoadRecord(const char* path, const SessionHeader& header);
void RoadCheckDigests(int check);  // 0: a replay does not compare its frames; 1 by default
// Writes the last step, closes both files and sums up a replay whose frames differed.
void RoadStop();

// The input module's side, once per logic step: a step begins, its events are taken, the
// touch device is read once.
void RoadBeginStep();
// The step's next event: ROAD_EVENT to act on, or 0 when there are no more. In a replay the
// window's own events come after the recorded ones as ROAD_EVENT_WATCHED: only a request
// to quit may be taken from them.
const int ROAD_EVENT = 1;
const int ROAD_EVENT_WATCHED = 2;
int RoadPollEvent(SDL_Event* event);
int RoadTouchOpen(const char* path, int flags);  // 1 when there is a touch device to read
void RoadTouchRead(TouchRead* read);
// Until the touch device has something new, at most timeoutMs: 1 when it has. A replay has
// its next step at once, so an event-driven loop takes the same steps as when recorded.
int RoadTouchWait(int timeoutMs);
void RoadTouchClose();
// The reports of the latest read, oldest first; gives their number.
int RoadTouchReports(const TouchReport** reports);
// What the touch device says of itself: the live one's name and axes, or as the replayed
// session's header gives them (its path is then the session's touch line).
const TouchDeviceInfo& RoadTouchInfo();

// The loop's side: clock readings and sleeps, and the frame each step drew.
unsigned RoadTicks();
void RoadDelay(unsigned milliseconds);
int RoadNeedsDigest();  // 1 when the frame's digest is written or compared
// The digest of the frame drawn in this step; 1 when a replay's recorded one differs.
int RoadFrameDrawn(uint32_t digest);

int RoadReplaying();            // 1 from RoadReplay to RoadStop
int RoadRecording();            // 1 while the recording is written
int RoadStepsReplayed();        // replayed steps handed out so far
int RoadStepClockKept();        // 1 when the replayed step kept clock readings
int RoadFramesDiffering();      // replayed frames whose digest differed from the recording
const char* RoadReplayFault();  // why the replay ended early, "FILE:LINE: what"; "" if not
