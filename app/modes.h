// The optional modes around a run: replay, recording and capture start before SDL and the
// subsystems and end after the shutdown; the probe runs in the program's place.
#pragma once

#include "probe/probe_run.h"

struct AppOptions;

int AppModesBegin(const AppOptions& options);  // 0, or -1 with the message printed
// Ends them; gives the number of replayed frames that differed from the recording.
int AppModesEnd();
ProbeOptions AppProbeOptions(const AppOptions& options);
