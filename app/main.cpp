#include "app/app.h"
#include "app/options.h"
#include "platform/data_folder.h"

#include <cstdio>

int main(int argc, char** argv) {
  AppOptions options;
  int status = AppParseOptions(argc, argv, &options, stdout, stderr);
  if (status != APP_OPTIONS_RUN) return status;
  DataFolderChoose();
  return AppMain(options);
}
