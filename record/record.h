// Recording: writes a session file while the program runs, one line per logic step with
// the clock readings of its frame, the touch read's outcome and the events SDL gave (see
// session/session.h). Each step is written and flushed once the next one begins, so a run
// cut short keeps every step but the one it was in. A write that fails ends the recording
// with one message on standard error; the program runs on.
#pragma once

#include "session/session.h"

// Starts recording into path: the header, then the input tap and the clock readings. -1
// (with the message printed) when the file cannot be written; nothing is recorded then.
int RecordStart(const char* path, const SessionHeader& header);
unsigned RecordTicks(unsigned ticks);  // notes a clock reading of the frame; gives it back
void RecordStop();  // writes the last step and closes the file
int RecordActive();  // 1 while recording
