// The command line's calibration: the forms of a pointercal file printed (nothing else is
// opened), and for a run the settings taken and --pointercal's file loaded before anything
// starts, then applied to the pointer once it is there.
#pragma once

struct AppOptions;

int AppCalibrationForms(const AppOptions& options);  // the exit status of --calibration-forms
// Takes the settings and loads the file; 0, or -1 when the file named is no calibration
// (said on standard error).
int AppCalibrationBegin(const AppOptions& options);
void AppCalibrationApply();  // after AppStart: the loaded calibration, if any, to the pointer
