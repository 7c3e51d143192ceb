#include "app/options.h"

#include <cstring>

namespace {

struct AppOption {
  const char* name;
  const char* help;
  void (*apply)(AppOptions* options);
};

void ApplyTest(AppOptions* options) { options->testMode = 1; }

const AppOption OPTION_TABLE[] = {
    {"--test", "start in the hardware test mode (CLICK opens and closes it at any time)", ApplyTest},
};

}  // namespace

static const AppOption* AppFindOption(const char* name) {
  for (const AppOption& option : OPTION_TABLE) {
    if (strcmp(option.name, name) == 0) return &option;
  }
  return nullptr;
}

int AppParseOptions(int argc, char** argv, AppOptions* options) {
  for (int i = 1; i < argc; ++i) {
    const AppOption* option = AppFindOption(argv[i]);
    if (option == nullptr) return -1;
    option->apply(options);
  }
  return 0;
}

void AppPrintUsage(FILE* stream, const char* program) {
  fprintf(stream, "usage: %s [option]...\n", program != nullptr ? program : "tapwise");
  for (const AppOption& option : OPTION_TABLE) fprintf(stream, "  %-10s %s\n", option.name, option.help);
}
