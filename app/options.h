// Command-line options: one table of the options the program knows, read once at the
// start. Without options the program runs as it always has.
#pragma once

#include <cstdio>

struct AppOptions {
  int testMode;  // --test: start in the hardware test mode
};

const int APP_USAGE_STATUS = 2;  // the exit status after an unknown option

// Fills the options from argv[1..argc-1]; gives 0, or -1 at the first option it does not
// know (the options are then as far as they were read).
int AppParseOptions(int argc, char** argv, AppOptions* options);
void AppPrintUsage(FILE* stream, const char* program);  // one line per option
