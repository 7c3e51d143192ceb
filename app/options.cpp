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

namespace {

const AppOption OPTION_TABLE[] = {
    {"--record", "FILE", "write the session to FILE while the program runs",
     [](AppOptions* o, const char* a) { o->record = a; return true; }},
    {"--replay", "FILE", "run from the session in FILE instead of the pen, pad and clock",
     [](AppOptions* o, const char* a) { o->replay = a; return true; }},
    {"--hold", nullptr, "stay on the last frame when the replay ends (with --replay)",
     [](AppOptions* o, const char*) { o->hold = 1; return true; }},
    {"--no-check", nullptr, "do not compare the replayed frames with the recording (with --replay)",
     [](AppOptions* o, const char*) { o->noCheck = 1; return true; }},
    {"--capture", "DIR", "save the frames as PNG files in DIR, named by logic step",
     [](AppOptions* o, const char* a) { o->capture = a; return true; }},
    {"--capture-every", "N", "save only every Nth frame (with --capture)",
     [](AppOptions* o, const char* a) { return AppCount(a, &o->captureEvery); }},
    {"--probe", nullptr, "print the touch panel's samples and a summary; no demo",
     [](AppOptions* o, const char*) { o->probe = 1; return true; }},
    {"--seconds", "N", "end the probe after N seconds (with --probe)",
     [](AppOptions* o, const char* a) { return AppCount(a, &o->probeSeconds); }},
    {"--csv", nullptr, "print the probe's samples as comma-separated values",
     [](AppOptions* o, const char*) { o->csv = 1; return true; }},
    {"--test", nullptr, "start in the hardware test mode (CLICK opens and closes it at any time)",
     [](AppOptions* o, const char*) { o->testMode = 1; return true; }},
    {"--touch", "PATH", "read the touch panel at PATH, a raw or an input-event device",
     [](AppOptions* o, const char* a) { o->touchPath = a; return true; }},
    {"--help", nullptr, "print this help and end",
     [](AppOptions* o, const char*) { o->help = 1; return true; }},
    {"--version", nullptr, "print the program's version and end",
     [](AppOptions* o, const char*) { o->version = 1; return true; }},
};

// Options that only mean something beside another.
struct AppOptionNeed {
  const char* name;
  bool (*given)(const AppOptions& options);
  bool (*allowed)(const AppOptions& options);
  const char* fault;
};

const AppOptionNeed NEED_TABLE[] = {
    {"--hold", [](const AppOptions& o) { return o.hold != 0; },
     [](const AppOptions& o) { return o.replay != nullptr; }, "needs --replay"},
    {"--no-check", [](const AppOptions& o) { return o.noCheck != 0; },
     [](const AppOptions& o) { return o.replay != nullptr; }, "needs --replay"},
    {"--capture-every", [](const AppOptions& o) { return o.captureEvery != 0; },
     [](const AppOptions& o) { return o.capture != nullptr; }, "needs --capture"},
    {"--seconds", [](const AppOptions& o) { return o.probeSeconds != 0; },
     [](const AppOptions& o) { return o.probe != 0; }, "needs --probe"},
    {"--csv", [](const AppOptions& o) { return o.csv != 0; },
     [](const AppOptions& o) { return o.probe != 0; }, "needs --probe"},
    {"--probe", [](const AppOptions& o) { return o.probe != 0; },
     [](const AppOptions& o) { return o.record == nullptr && o.capture == nullptr; },
     "does not go with --record or --capture"},
    {"--test", [](const AppOptions& o) { return o.testMode != 0; },
     [](const AppOptions& o) { return o.probe == 0; }, "does not go with --probe"},
};

}  // namespace

void AppPrintUsage(FILE* stream) {
  fprintf(stream, "usage: tapwise [OPTION]...\n"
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
    if (!option->apply(options, argument)) {
      char what[64];
      snprintf(what, sizeof what, "needs a whole number from 1 to %d", NUMBER_MAX);
      return AppBadCommandLine(err, what, option->name);
    }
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
