// Feeds any bytes to the session reader as a recorded session file. The reader must end in
// a step count, the end or an error naming the file and line; every step it gives must
// write back to a line that reads again as the same step.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "session/session.h"
#include "tests/fuzz/fuzz_support.h"

static bool SameStep(const SessionStep& a, const SessionStep& b) {
  char first[SESSION_LINE_MAX + 1];
  char second[SESSION_LINE_MAX + 1];
  return SessionFormatStep(a, first, sizeof first) >= 0 &&
         SessionFormatStep(b, second, sizeof second) >= 0 && strcmp(first, second) == 0;
}

static void CheckStep(const SessionStep& step) {
  FuzzCheck(step.tickCount >= 0 && step.tickCount <= SESSION_MAX_TICKS);
  FuzzCheck(step.eventCount >= 0 && step.eventCount <= SESSION_MAX_EVENTS);
  char line[SESSION_LINE_MAX + 1];
  FuzzCheck(SessionFormatStep(step, line, sizeof line) > 0);
  SessionStep again = {};
  char message[SESSION_MESSAGE_SIZE];
  FuzzCheck(SessionParseStep(line, &again, message, sizeof message) == 0);
  FuzzCheck(SameStep(step, again));
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzEnterScratchDir({});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = fopen("fuzz.session", "wb");
  FuzzCheck(file != nullptr);
  if (size > 0) FuzzCheck(fwrite(data, 1, size, file) == size);
  fclose(file);
  SessionReader reader;
  if (SessionOpen(&reader, "fuzz.session") != 0) {
    FuzzCheck(strncmp(reader.message, "fuzz.session:", 13) == 0);
    return 0;
  }
  SessionStep step;
  int result;
  while ((result = SessionRead(&reader, &step)) == 1) CheckStep(step);
  FuzzCheck(result == 0 || strncmp(reader.message, "fuzz.session:", 13) == 0);
  SessionClose(&reader);
  return 0;
}
