#include "app/app.h"
#include "app/options.h"

#include <cstdio>

int main(int argc, char** argv) {
  AppOptions options;
  int status = AppParseOptions(argc, argv, &options, stdout, stderr);
  if (status != APP_OPTIONS_RUN) return status;
  return AppMain(options);
}
