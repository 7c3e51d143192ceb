#include "app/options.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#ifndef TAPWISE_VERSION
#define TAPWISE_VERSION "unknown"
#endif

const char* const APP_VERSION = TAPWISE_VERSION;

namespace {

const int NUMBER_MAX = 1000000;

struct AppOption {
  const char* name;
  const char* argument;  // what the option takes, for the usage; null when nothing
  const char* help;
  bool (*apply)(AppOptions* options, const char* argument);  // false: a bad argument
};

}  // namespace

// A whole decimal number from 1 to NUMBER_MAX.
static bool AppCount(const char* text, int* value) {
  char* end = nullptr;
  long number = strtol(text, &end, 10);
  if (text[0] < '0' || text[0] > '9' || *end != '\0' || number < 1 || number > NUMBER_MAX) {
    return false;
  }
  *value = static_cast<int>(number);
  return true;
}

// One of 0, 90, 180 and 270 degrees, as quarter turns.
static bool AppRotation(const char* text, AppOptions* options) {
  const char* const DEGREES[] = {"0", "90", "180", "270"};
  for (int turns = 0; turns < 4; ++turns) {
    if (strcmp(text, DEGREES[turns]) == 0) {
      options->rotation = turns;
      options->rotationGiven = 1;
      return true;
    }
  }
  return false;
}

// "WxH" in millimetres, each above 0 and at most 10000.
static bool AppPanelSize(const char* text, AppOptions* options) {
  char* end = nullptr;
  double width = strtod(text, &end);
  if (end == text || (*end != 'x' && *end != 'X')) return false;
  const char* rest = end + 1;
  double height = strtod(rest, &end);
  if (end == rest || *end != '\0' || !(width > 0.0 && width <= 10000.0 && height > 0.0 && height <= 10000.0)) {
    return false;
  }
  options->panelWidthMm = width;
  options->panelHeightMm = height;
  return true;
}

// "XMIN..XMAX,YMIN..YMAX", each range rising.
static bool AppAxes(const char* text, AppOptions* options) {
  int* a = options->axes;
  int used = 0;
  if (sscanf(text, "%d..%d,%d..%d%n", &a[0], &a[1], &a[2], &a[3], &used) != 4 || text[used] != '\0') return false;
  options->axesGiven = a[0] < a[1] && a[2] < a[3];
  return options->axesGiven != 0;
}

// A decimal number from 0 to NUMBER_MAX, a fraction allowed.
static bool AppDecimal(const char* text, double* value) {
  char* end = nullptr;
  double number = strtod(text, &end);
  if (text[0] < '0' || text[0] > '9' || *end != '\0' || !(number <= NUMBER_MAX)) return false;
  *value = number;
  return true;
}

static bool AppPositive(const char* text, double* value) {
  double number = 0;
  if (!AppDecimal(text, &number) || number <= 0) return false;
  *value = number;
  return true;
}

// A whole number from 0 to NUMBER_MAX.
static bool AppWhole(const char* text, int* value) {
  if (strcmp(text, "0") == 0) {
    *value = 0;
    return true;
  }
  return AppCount(text, value);
}

namespace {

// What a bad argument should have been, by the argument's name in the usage.
struct AppArgumentFault {
  const char* argument;
  const char* fault;
};

const AppArgumentFault ARGUMENT_FAULTS[] = {
    {"N", "needs a whole number from 1 to 1000000"},
    {"COUNT", "needs a whole number from 0 to 1000000"},
    {"HZ", "needs a number above 0"},
    {"MS", "needs a number above 0"},
    {"MM", "needs a number of millimetres from 0"},
    {"WxH", "needs WIDTHxHEIGHT in millimetres, for example 70.1x52.6"},
    {"DEGREES", "needs 0, 90, 180 or 270"},
    {"X0..X1,Y0..Y1", "needs XMIN..XMAX,YMIN..YMAX with each minimum below its maximum"},
};

const AppOption OPTION_TABLE[] = {
    {"--record", "FILE", "write the session to FILE while the program runs",
     [](AppOptions* o, const char* a) {
       o->record = a;
       return true;
     }},
    {"--replay", "FILE", "run from the session in FILE instead of the pen, pad and clock",
     [](AppOptions* o, const char* a) {
       o->replay = a;
       return true;
     }},
    {"--hold", nullptr, "stay on the last frame when the replay ends (with --replay)",
     [](AppOptions* o, const char*) {
       o->hold = 1;
       return true;
     }},
    {"--no-check", nullptr, "do not compare the replayed frames with the recording (with --replay)",
     [](AppOptions* o, const char*) {
       o->noCheck = 1;
       return true;
     }},
    {"--capture", "DIR", "save the frames as PNG files in DIR, named by logic step",
     [](AppOptions* o, const char* a) {
       o->capture = a;
       return true;
     }},
    {"--capture-every", "N", "save only every Nth frame (with --capture)",
     [](AppOptions* o, const char* a) { return AppCount(a, &o->captureEvery); }},
    {"--probe", nullptr, "print the touch panel's samples and a summary; no demo",
     [](AppOptions* o, const char*) {
       o->probe = 1;
       return true;
     }},
    {"--seconds", "N", "end the probe after N seconds (with --probe)",
     [](AppOptions* o, const char* a) { return AppCount(a, &o->probeSeconds); }},
    {"--csv", nullptr, "print the probe's samples as comma-separated values",
     [](AppOptions* o, const char*) {
       o->csv = 1;
       return true;
     }},
    {"--test", nullptr, "start in the hardware test mode (CLICK opens and closes it at any time)",
     [](AppOptions* o, const char*) {
       o->testMode = 1;
       return true;
     }},
    {"--touch", "PATH", "read the touch panel at PATH, a raw or an input-event device",
     [](AppOptions* o, const char* a) {
       o->touchPath = a;
       return true;
     }},
    {"--pointercal", "PATH", "apply the calibration in PATH at start; the accuracy page writes there",
     [](AppOptions* o, const char* a) {
       o->pointercal = a;
       return true;
     }},
    {"--rotation", "DEGREES", "the screen as other programs see it, turned 0, 90, 180 or 270",
     [](AppOptions* o, const char* a) { return AppRotation(a, o); }},
    {"--panel-size", "WxH", "the panel's width and height in millimetres, for errors and jitter in mm",
     [](AppOptions* o, const char* a) { return AppPanelSize(a, o); }},
    {"--calibration-forms", "FILE", "print the pointercal FILE for tslib, libinput and X; nothing opened",
     [](AppOptions* o, const char* a) {
       o->calibrationForms = a;
       return true;
     }},
    {"--axes", "X0..X1,Y0..Y1", "the device's axis ranges for those forms (with --calibration-forms)",
     [](AppOptions* o, const char* a) { return AppAxes(a, o); }},
    {"--device-name", "NAME", "the device's name for those forms (with --calibration-forms)",
     [](AppOptions* o, const char* a) {
       o->deviceName = a;
       return true;
     }},
    {"--list-devices", nullptr, "list the input-event devices and whether each is a pen, and end",
     [](AppOptions* o, const char*) {
       o->listDevices = 1;
       return true;
     }},
    {"--grab", nullptr, "take the input-event panel for the probe alone (with --probe)",
     [](AppOptions* o, const char*) {
       o->grab = 1;
       return true;
     }},
    {"--probe-report", "DIR", "write the probe's picture and tables into DIR (with --probe or --test)",
     [](AppOptions* o, const char* a) {
       o->probeReport = a;
       return true;
     }},
    {"--min-report-rate", "HZ", "the least report rate per second the probe passes",
     [](AppOptions* o, const char* a) { return AppPositive(a, &o->minReportRate); }},
    {"--max-report-gap", "MS", "the longest gap between reports, ms, the probe passes",
     [](AppOptions* o, const char* a) { return AppPositive(a, &o->maxReportGapMs); }},
    {"--max-jitter", "MM", "the largest jitter held still, mm, the probe passes",
     [](AppOptions* o, const char* a) { return AppDecimal(a, &o->maxJitterMm); }},
    {"--max-line-deviation", "MM", "the largest distance from a stroke's line, mm, it passes",
     [](AppOptions* o, const char* a) { return AppDecimal(a, &o->maxLineDeviationMm); }},
    {"--max-touch-error", "MM", "the largest miss of a target, mm, the probe passes",
     [](AppOptions* o, const char* a) { return AppDecimal(a, &o->maxTouchErrorMm); }},
    {"--max-bounces", "COUNT", "the most bounces the probe passes",
     [](AppOptions* o, const char* a) { return AppWhole(a, &o->maxBounces); }},
    {"--bounce-under", "MS", "a lift or touch shorter than this many ms is a bounce",
     [](AppOptions* o, const char* a) { return AppPositive(a, &o->bounceUnderMs); }},
    {"--max-lost-reads", "COUNT", "the most failed, short and dropped reads the probe passes",
     [](AppOptions* o, const char* a) { return AppWhole(a, &o->maxLostReads); }},
    {"--help", nullptr, "print this help and end",
     [](AppOptions* o, const char*) {
       o->help = 1;
       return true;
     }},
    {"--version", nullptr, "print the program's version and end",
     [](AppOptions* o, const char*) {
       o->version = 1;
       return true;
     }},
};

bool AppProbing(const AppOptions& o) { return o.probe != 0 || o.testMode != 0; }

// Options that only mean something beside another.
struct AppOptionNeed {
  const char* name;
  bool (*given)(const AppOptions& options);
  bool (*allowed)(const AppOptions& options);
  const char* fault;
};

const AppOptionNeed NEED_TABLE[] = {
    {"--hold", [](const AppOptions& o) { return o.hold != 0; }, [](const AppOptions& o) { return o.replay != nullptr; },
     "needs --replay"},
    {"--no-check", [](const AppOptions& o) { return o.noCheck != 0; },
     [](const AppOptions& o) { return o.replay != nullptr; }, "needs --replay"},
    {"--capture-every", [](const AppOptions& o) { return o.captureEvery != 0; },
     [](const AppOptions& o) { return o.capture != nullptr; }, "needs --capture"},
    {"--seconds", [](const AppOptions& o) { return o.probeSeconds != 0; },
     [](const AppOptions& o) { return o.probe != 0; }, "needs --probe"},
    {"--csv", [](const AppOptions& o) { return o.csv != 0; }, [](const AppOptions& o) { return o.probe != 0; },
     "needs --probe"},
    {"--probe", [](const AppOptions& o) { return o.probe != 0; },
     [](const AppOptions& o) { return o.capture == nullptr; }, "does not go with --capture"},
    {"--grab", [](const AppOptions& o) { return o.grab != 0; },
     [](const AppOptions& o) { return o.probe != 0 && o.replay == nullptr; },
     "needs --probe and a live device, not --replay"},
    {"--list-devices", [](const AppOptions& o) { return o.listDevices != 0; },
     [](const AppOptions& o) {
       return !o.probe && !o.testMode && o.replay == nullptr && o.record == nullptr && o.capture == nullptr;
     },
     "goes alone"},
    {"--probe-report", [](const AppOptions& o) { return o.probeReport != nullptr; }, AppProbing,
     "needs --probe or --test"},
    {"--min-report-rate", [](const AppOptions& o) { return o.minReportRate >= 0; }, AppProbing,
     "needs --probe or --test"},
    {"--max-report-gap", [](const AppOptions& o) { return o.maxReportGapMs >= 0; }, AppProbing,
     "needs --probe or --test"},
    {"--max-jitter", [](const AppOptions& o) { return o.maxJitterMm >= 0; }, AppProbing, "needs --probe or --test"},
    {"--max-line-deviation", [](const AppOptions& o) { return o.maxLineDeviationMm >= 0; }, AppProbing,
     "needs --probe or --test"},
    {"--max-touch-error", [](const AppOptions& o) { return o.maxTouchErrorMm >= 0; }, AppProbing,
     "needs --probe or --test"},
    {"--max-bounces", [](const AppOptions& o) { return o.maxBounces >= 0; }, AppProbing, "needs --probe or --test"},
    {"--bounce-under", [](const AppOptions& o) { return o.bounceUnderMs >= 0; }, AppProbing, "needs --probe or --test"},
    {"--max-lost-reads", [](const AppOptions& o) { return o.maxLostReads >= 0; }, AppProbing,
     "needs --probe or --test"},
    {"--test", [](const AppOptions& o) { return o.testMode != 0; }, [](const AppOptions& o) { return o.probe == 0; },
     "does not go with --probe"},
    {"--pointercal", [](const AppOptions& o) { return o.pointercal != nullptr; },
     [](const AppOptions& o) { return o.probe == 0; }, "does not go with --probe"},
    {"--axes", [](const AppOptions& o) { return o.axesGiven != 0; },
     [](const AppOptions& o) { return o.calibrationForms != nullptr; }, "needs --calibration-forms"},
    {"--device-name", [](const AppOptions& o) { return o.deviceName != nullptr; },
     [](const AppOptions& o) { return o.calibrationForms != nullptr; }, "needs --calibration-forms"},
    // it prints and ends: nothing that opens a device or a file of a run goes with it
    {"--calibration-forms", [](const AppOptions& o) { return o.calibrationForms != nullptr; },
     [](const AppOptions& o) {
       return o.record == nullptr && o.replay == nullptr && o.capture == nullptr && !o.probe && !o.testMode &&
              o.touchPath == nullptr && o.pointercal == nullptr;
     },
     "goes with nothing but --axes, --device-name and --rotation"},
};

}  // namespace

void AppPrintUsage(FILE* stream) {
  fprintf(stream,
          "usage: tapwise [OPTION]...\n"
          "With no option: the touch-pen test program, as on the handheld.\n");
  for (const AppOption& option : OPTION_TABLE) {
    char left[40];
    snprintf(left, sizeof left, "%s%s%s", option.name, option.argument != nullptr ? " " : "",
             option.argument != nullptr ? option.argument : "");
    fprintf(stream, "  %-20s %s\n", left, option.help);
  }
}

int AppOptionCount() { return static_cast<int>(std::size(OPTION_TABLE)); }

AppOptionText AppOptionAt(int index) {
  const AppOption& option = OPTION_TABLE[index];
  return {option.name, option.argument, option.help};
}

int AppOptionRuleCount() { return static_cast<int>(std::size(NEED_TABLE)); }

AppOptionRule AppOptionRuleAt(int index) { return {NEED_TABLE[index].name, NEED_TABLE[index].fault}; }

static int AppBadCommandLine(FILE* err, const char* what, const char* name) {
  fprintf(err, "tapwise: %s %s\n", name, what);
  AppPrintUsage(err);
  return APP_USAGE_STATUS;
}

static const AppOption* AppFindOption(const char* name) {
  for (const AppOption& option : OPTION_TABLE) {
    if (strcmp(option.name, name) == 0) return &option;
  }
  return nullptr;
}

static const char* AppFault(const AppOption* option) {
  for (const AppArgumentFault& fault : ARGUMENT_FAULTS) {
    if (strcmp(fault.argument, option->argument) == 0) return fault.fault;
  }
  return "needs another argument";
}

int AppParseOptions(int argc, char** argv, AppOptions* options, FILE* out, FILE* err) {
  *options = AppOptions();
  for (int i = 1; i < argc; ++i) {
    const AppOption* option = AppFindOption(argv[i]);
    if (option == nullptr) return AppBadCommandLine(err, "is not an option", argv[i]);
    const char* argument = nullptr;
    if (option->argument != nullptr) {
      if (i + 1 >= argc) return AppBadCommandLine(err, "needs an argument", argv[i]);
      argument = argv[++i];
    }
    if (!option->apply(options, argument)) return AppBadCommandLine(err, AppFault(option), option->name);
  }
  if (options->help) {
    AppPrintUsage(out);
    return 0;
  }
  if (options->version) {
    fprintf(out, "tapwise %s\n", APP_VERSION);
    return 0;
  }
  for (const AppOptionNeed& need : NEED_TABLE) {
    if (need.given(*options) && !need.allowed(*options)) {
      return AppBadCommandLine(err, need.fault, need.name);
    }
  }
  if (options->captureEvery == 0) options->captureEvery = 1;
  return APP_OPTIONS_RUN;
}
