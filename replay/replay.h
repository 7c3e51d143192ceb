// Replay: runs the program from a recorded session instead of the touch device, SDL's
// events and the clock, one step per input update, so the same steps draw the same frames.
// The file is read as it goes; a bad line ends the replay there, as a quit request does,
// with the reader's message on standard error. The window's own events are dropped while
// replaying, except a quit (closing the window, Ctrl-C, Escape or q), which ends the run.
#pragma once

#include "session/session.h"

// Opens the session and reads its first step. -1 with the reader's message when the file
// is not a session or its first step is bad; nothing is changed then. Otherwise the session
// is the input module's source from the next InputInit on. With hold, the last frame stays
// after the last step (unless a bad line ended it); without, the last step requests quit.
int ReplayStart(const char* path, int hold, char* message, size_t size);
// The clock of the session: each call gives the step's next reading; when they run out,
// the last one again. Delays do nothing; after the end with hold they sleep and move it.
unsigned ReplayTicks();
void ReplayDelay(unsigned milliseconds);
void ReplayStop();     // after InputQuit: closes the file and gives the input its own source
int ReplayStepsDone();     // steps handed to the program so far
int ReplayClockKept();     // 1 when the current step kept clock readings
const char* ReplayFault(); // why the replay ended early, "FILE:LINE: what"; "" when it did not
