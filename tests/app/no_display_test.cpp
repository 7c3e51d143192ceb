// The program started for real with its display's buffer refused: the dummy video driver
// grants any mode, so the one allocation the mode needs is made to fail instead.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "tests/support/program_run.h"

namespace {

// The program must say so and end as when SDL itself fails.
TEST(NoDisplayTest, RefusedVideoModeEndsWithItsLineAnd255) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer's allocator cannot be preloaded over";
#endif
  const int displayBytes = APP_WIDTH * APP_HEIGHT * APP_DEPTH / 8;
  ProgramRun run;
  run.environment = {{"TAPWISE_FAIL_ALLOC_SIZE", std::to_string(displayBytes)}, {"LD_PRELOAD", FAIL_ALLOC_LIBRARY}};
  Ran ran = RunProgram(run);
  EXPECT_EQ(255, ran.status) << "-3: it hung";
  EXPECT_EQ("Display set-up failed.\n", ran.out);
}

}  // namespace
