// The touch probe in the program's place: it waits on the touch device and takes each of
// its reads through the input road as it comes, prints every report with the device's own
// time and values beside the pointer's pixel, and at the end (a time limit, a quit request
// or Ctrl-C) the summary of probe/probe.h against its thresholds; with a report folder,
// the picture and tables of probe/probe_report.h as well.
#pragma once

#include <cstdio>

#include "probe/probe.h"
#include "session/session.h"

struct ProbeOptions {
  const char* replay;    // a recorded session to read instead of the device; null for none
  const char* record;    // a session to write the probe's steps into; null for none
  SessionHeader header;  // the recording's header
  int seconds;           // end after this many seconds; 0 runs until interrupted
  int csv;               // comma-separated lines, the summary as comments
  int grab;              // take the input-event device exclusively while probing
  ProbeSettings settings;
};

// How long a wait on the device lasts at most, so that Ctrl-C, the time limit and the
// pad's quit keys are seen while the pen rests.
const int PROBE_WAIT_MS = 100;

// Gives 0, or 1 when SDL, the window or the replay would not start or there is no touch
// device (said on standard error).
int ProbeRun(const ProbeOptions& options, FILE* out);
