// The optional modes around a run: replay, recording and capture start before SDL and the
// subsystems and end after the shutdown; the probe runs in the program's place.
#pragma once

#include <cstdio>

#include "probe/probe_run.h"

struct AppOptions;

int AppModesBegin(const AppOptions& options);  // 0, or -1 with the message printed
// Ends them; gives the number of replayed frames that differed from the recording.
int AppModesEnd();
ProbeOptions AppProbeOptions(const AppOptions& options);
// The probe in the program's place, refusing to record over the session it replays; the
// exit status.
int AppProbeRun(const AppOptions& options, FILE* out);
// --list-devices: the exit status; 2 where the build has no input-event devices.
int AppListDevices(FILE* out);
// The thresholds, the panel's size and the report folder, for the probe and the test mode.
ProbeSettings AppProbeSettings(const AppOptions& options);
