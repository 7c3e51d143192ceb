#include "tests/fuzz/fuzz_support.h"

#include <cstdlib>
#include <filesystem>

static std::filesystem::path fuzzDir;

static void FuzzRemoveScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(fuzzDir, ignored);
}

void FuzzEnterScratchDir(std::initializer_list<const char*> dataFiles) {
  char pattern[] = "/tmp/tapwise-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) abort();
  fuzzDir = pattern;
  atexit(FuzzRemoveScratchDir);
  for (const char* file : dataFiles) {
    std::filesystem::copy_file(std::filesystem::path(TAPWISE_DATA_DIR) / file, fuzzDir / file);
  }
  std::filesystem::current_path(fuzzDir);
}

void FuzzCheck(bool condition) {
  if (!condition) abort();
}
