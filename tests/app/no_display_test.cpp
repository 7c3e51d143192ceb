// The program started for real with its display's buffer refused: the dummy video driver
// grants any mode, so the one allocation the mode needs is made to fail instead.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "app/app.h"

namespace {

// The program must say so and end as when SDL itself fails.
TEST(NoDisplayTest, RefusedVideoModeEndsWithItsLineAnd255) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer's allocator cannot be preloaded over";
#endif
  const int displayBytes = APP_WIDTH * APP_HEIGHT * APP_DEPTH / 8;
  std::string command = std::string("cd '") + TAPWISE_RUN_DIR + "' && SDL_VIDEODRIVER=dummy " +
                        "SDL_AUDIODRIVER=dummy TAPWISE_FAIL_ALLOC_SIZE=" + std::to_string(displayBytes) +
                        " LD_PRELOAD='" + FAIL_ALLOC_LIBRARY + "' timeout 20 ./tapwise";
  FILE* program = popen(command.c_str(), "r");
  ASSERT_NE(nullptr, program);
  std::string output;
  char buffer[256];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, program)) > 0) output.append(buffer, got);
  int status = pclose(program);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(255, WEXITSTATUS(status));
  EXPECT_EQ("Display set-up failed.\n", output);
}

}  // namespace
