// The built program given an option it does not know: the usage on standard error, status
// 2, and nothing started.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

TEST(UsageTest, AnUnknownOptionPrintsTheUsageAndEndsWithTwo) {
  for (const char* option : {"--tset", "-test", "test"}) {
    std::string command = std::string("cd '") + TAPWISE_RUN_DIR + "' && SDL_VIDEODRIVER=dummy " +
                          "SDL_AUDIODRIVER=dummy timeout 20 ./tapwise " + option + " 2>&1 >/dev/null";
    FILE* program = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, program);
    std::string errors;
    char buffer[256];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, program)) > 0) errors.append(buffer, got);
    int status = pclose(program);
    ASSERT_TRUE(WIFEXITED(status)) << option;
    EXPECT_EQ(2, WEXITSTATUS(status)) << option;
    EXPECT_NE(std::string::npos, errors.find("usage: tapwise [OPTION]...\n")) << errors;
    EXPECT_NE(std::string::npos, errors.find("--test")) << errors;
  }
}

}  // namespace
