// The built program given an option it does not know: the usage on standard error, status
// 2, and nothing started.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/program_run.h"

namespace {

TEST(UsageTest, AnUnknownOptionPrintsTheUsageAndEndsWithTwo) {
  for (const char* option : {"--tset", "-test", "test"}) {
    ProgramRun run;
    run.arguments = {option};
    Ran ran = RunProgram(run);
    EXPECT_EQ(2, ran.status) << option;
    EXPECT_NE(std::string::npos, ran.err.find("usage: tapwise [OPTION]...\n")) << ran.err;
    EXPECT_NE(std::string::npos, ran.err.find("--test")) << ran.err;
    EXPECT_EQ("", ran.out) << option;
  }
}

}  // namespace
