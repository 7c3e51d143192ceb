// The touch probe in the program's place: it reads the touch device once a frame through
// the input road and prints each read and, at the end (a time limit, a quit request or
// Ctrl-C), the summary of probe/probe.h.
#pragma once

#include <cstdio>

struct ProbeOptions {
  const char* replay;  // a recorded session to read instead of the device; null for none
  int seconds;         // end after this many seconds; 0 runs until interrupted
  int csv;             // comma-separated lines, the summary as comments
};

// Gives 0, or 1 when SDL, the window or the replay would not start or there is no touch
// device (said on standard error).
int ProbeRun(const ProbeOptions& options, FILE* out);
