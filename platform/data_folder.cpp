#include "platform/data_folder.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#ifndef TAPWISE_INSTALLED_DATA
#define TAPWISE_INSTALLED_DATA ""
#endif

namespace {

// The files whose presence marks a folder as the program's data: any one of them will do,
// so that a working directory with a file missing or broken still behaves as it always
// has (that feature is off for the run) rather than sending the program elsewhere.
const char* const DATA_MARKERS[] = {"ascii.bmp", "demo1.png", "demo2.png", "sounddat.lst"};

struct DataState {
  char folder[DATA_PATH_SIZE];  // "" while the data is read from the working directory
};

DataState data = {""};

}  // namespace

static bool DataHeldIn(const char* folder) {
  for (const char* marker : DATA_MARKERS) {
    char path[DATA_PATH_SIZE];
    int length = snprintf(path, sizeof path, "%s/%s", folder, marker);
    if (length > 0 && length < DATA_PATH_SIZE && access(path, R_OK) == 0) return true;
  }
  return false;
}

static bool DataTake(const char* folder) {
  if (folder == nullptr || folder[0] == '\0' || strlen(folder) >= DATA_PATH_SIZE) return false;
  if (!DataHeldIn(folder)) return false;
  snprintf(data.folder, sizeof data.folder, "%s", folder);
  return true;
}

const char* DataFolderChooseFrom(const char* programFolder, const char* installedFolder) {
  data.folder[0] = '\0';
  if (DataHeldIn(".")) return data.folder;
  if (DataTake(programFolder)) return data.folder;
  DataTake(installedFolder);
  // neither holds the data either: the working directory, where every file is then missing
  return data.folder;
}

// The folder of the running program, or "" when the system does not say.
static void DataProgramFolder(char* folder, size_t size) {
  folder[0] = '\0';
  char path[DATA_PATH_SIZE];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return;
  path[length] = '\0';
  char* slash = strrchr(path, '/');
  if (slash == nullptr) return;
  *slash = '\0';
  snprintf(folder, size, "%s", path[0] != '\0' ? path : "/");
}

void DataFolderChoose() {
  char programFolder[DATA_PATH_SIZE];
  DataProgramFolder(programFolder, sizeof programFolder);
  DataFolderChooseFrom(programFolder, TAPWISE_INSTALLED_DATA);
}

const char* DataFolder() { return data.folder; }

DataPath DataLocate(const char* name) {
  DataPath located = {""};
  if (name == nullptr) return located;
  int length = data.folder[0] == '\0' || name[0] == '/'
                   ? snprintf(located.text, sizeof located.text, "%s", name)
                   : snprintf(located.text, sizeof located.text, "%s/%s", data.folder, name);
  if (length < 0 || length >= DATA_PATH_SIZE) located.text[0] = '\0';
  return located;
}
