// The command line: one table of options, parsed in one place. With no option the program
// runs as it always has; every addition is reached through an option here.
#pragma once

#include <cstdio>

extern const char* const APP_VERSION;  // the program's version, as the build names it

struct AppOptions {
  const char* record;      // --record FILE: write the session as it runs
  const char* replay;      // --replay FILE: run from a recorded session
  int hold;                // --hold: stay on the last frame after a replay
  int noCheck;             // --no-check: a replay does not compare its frames with the recording
  const char* capture;     // --capture DIR: save presented frames as PNG files
  int captureEvery;        // --capture-every N: every Nth logic step; 1 by default
  int probe;               // --probe: print the touch samples and a summary, no demo
  int probeSeconds;        // --seconds N: end the probe after N seconds; 0 runs until interrupted
  int csv;                 // --csv: the probe's samples as comma-separated values
  int testMode;            // --test: start in the hardware test mode
  const char* touchPath;   // --touch PATH: the touch device to read, raw or input-event
  const char* pointercal;  // --pointercal PATH: the calibration applied at start and written
  int rotation;            // --rotation 0|90|180|270, in quarter turns (with rotationGiven)
  int rotationGiven;
  double panelWidthMm;  // --panel-size WxH: the panel's size in millimetres; 0 unknown
  double panelHeightMm;
  const char* calibrationForms;  // --calibration-forms FILE: print every form of that file
  int axesGiven;                 // --axes XMIN..XMAX,YMIN..YMAX: the device's axes for those forms
  int axes[4];
  const char* deviceName;   // --device-name NAME: the device those forms name
  int grab;                 // --grab: the probe takes the input-event device for itself
  int listDevices;          // --list-devices: print the input-event devices and end
  const char* probeReport;  // --probe-report DIR: the probe's picture and tables
  // The probe's thresholds (--min-report-rate ... --max-lost-reads); negative: not given
  double minReportRate = -1;
  double maxReportGapMs = -1;
  double maxJitterMm = -1;
  double maxLineDeviationMm = -1;
  double maxTouchErrorMm = -1;
  int maxBounces = -1;
  double bounceUnderMs = -1;
  int maxLostReads = -1;
  int help;
  int version;
};

const int APP_OPTIONS_RUN = -1;
const int APP_USAGE_STATUS = 2;  // the exit status after a bad command line

// Fills options from argv. APP_OPTIONS_RUN when the program is to run; otherwise the exit
// status: 0 after --help or --version (printed on out), 2 after a bad command line (the
// fault and the usage printed on err).
int AppParseOptions(int argc, char** argv, AppOptions* options, FILE* out, FILE* err);
void AppPrintUsage(FILE* stream);

// The tables as the usage shows them, for the manual page's generator (app/man_page.cpp):
// every option in the usage's order, and every option that goes only beside another.
struct AppOptionText {
  const char* name;
  const char* argument;  // null when the option takes none
  const char* help;
};
struct AppOptionRule {
  const char* name;
  const char* fault;  // what the usage error says after the name, e.g. "needs --replay"
};
int AppOptionCount();
AppOptionText AppOptionAt(int index);  // 0 <= index < AppOptionCount()
int AppOptionRuleCount();
AppOptionRule AppOptionRuleAt(int index);  // 0 <= index < AppOptionRuleCount()
