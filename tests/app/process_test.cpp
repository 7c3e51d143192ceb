// Runs the real program as a child process: its exit statuses, its one message, and the
// hand-over to the menu program, which a private mount namespace provides.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "demo/demo_one.h"

namespace {

const std::string PROGRAM = std::string(TAPWISE_RUN_DIR) + "/tapwise";

struct Outcome {
  int status;  // exit status, or -1 when killed by a signal
  std::string output;
};

// In the child: an overlay over /usr that only this mount namespace sees, holding a menu
// program that records how it was started.
bool ChildProvideMenu(const std::string& scratch, const std::string& record) {
  if (unshare(CLONE_NEWNS) != 0) return false;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  std::string upper = scratch + "/upper", work = scratch + "/work";
  mkdir(upper.c_str(), 0755);
  mkdir(work.c_str(), 0755);
  std::string options = "lowerdir=/usr,upperdir=" + upper + ",workdir=" + work;
  if (mount("overlay", "/usr", "overlay", 0, options.c_str()) != 0) return false;
  mkdir("/usr/vorn", 0755);
  std::ofstream menu("/usr/vorn/vornmenu");
  menu << "#!/bin/sh\necho \"$0|$(pwd)|$#|$$\" > " << record << "\nls -l /proc/$$/fd > "
       << record << ".files\nexit 7\n";
  menu.close();
  return chmod("/usr/vorn/vornmenu", 0755) == 0;
}

bool HandlesSigint(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) == 0) {
      unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      return (mask >> (SIGINT - 1)) & 1;
    }
  }
  return false;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts the program with the given video driver; interrupts it once SDL has taken over
// SIGINT (which SDL turns into a quit request) when `interrupt` is set. Its standard output
// goes through a pipe, or into `outputFile` when one is named.
Outcome RunProgram(const char* videoDriver, bool interrupt, const std::string& menuScratch = "",
                   const std::string& menuRecord = "", pid_t* childPid = nullptr,
                   const char* audioDriver = "dummy", const std::string& outputFile = "") {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {-2, "pipe failed"};
  pid_t pid = fork();
  if (pid == 0) {
    int output = outputFile.empty() ? pipeFds[1]
                                    : open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (output < 0) _exit(93);
    dup2(output, STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    if (!menuScratch.empty() && !ChildProvideMenu(menuScratch, menuRecord)) _exit(90);
    setenv("SDL_VIDEODRIVER", videoDriver, 1);
    setenv("SDL_AUDIODRIVER", audioDriver, 1);
    if (chdir(TAPWISE_RUN_DIR) != 0) _exit(91);
    execl(PROGRAM.c_str(), PROGRAM.c_str(), static_cast<char*>(nullptr));
    _exit(92);
  }
  close(pipeFds[1]);
  if (childPid != nullptr) *childPid = pid;
  if (interrupt) {
    for (int i = 0; i < 1000 && !HandlesSigint(pid); ++i) usleep(10000);
    kill(pid, SIGINT);
  }
  std::string output;
  char buffer[256];
  ssize_t got;
  while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) output.append(buffer, got);
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!outputFile.empty()) output = ReadAll(outputFile);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(ProcessTest, FailingSdlPrintsItsLineAndEndsWith255) {
  Outcome outcome = RunProgram("nosuchdriver", false);
  EXPECT_EQ(255, outcome.status);
  EXPECT_EQ("SDL initialize error.\n", outcome.output);
}

TEST(ProcessTest, InterruptWithoutMenuProgramEndsWithZero) {
  // /usr/vorn/vornmenu does not exist on a development machine
  ASSERT_NE(0, access("/usr/vorn/vornmenu", X_OK));
  Outcome outcome = RunProgram("dummy", true);
  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ("", outcome.output);
}

// A demo that cannot be created (its memory refused, and a quit asked for at that moment)
// must not end the program with std::terminate: the frame goes on, the quit is heard, and
// the run ends through its shutdown with the failed hand-over's status 0.
TEST(ProcessTest, FailedDemoCreationEndsThroughTheShutdown) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer's runtime must come first, before any preload";
#endif
  ASSERT_NE(0, access("/usr/vorn/vornmenu", X_OK));
  setenv("TAPWISE_REFUSE_NEW_SIZE", std::to_string(sizeof(CPenDemo1)).c_str(), 1);
  setenv("LD_PRELOAD", REFUSE_NEW_LIBRARY, 1);
  Outcome outcome = RunProgram("dummy", false);
  unsetenv("LD_PRELOAD");
  unsetenv("TAPWISE_REFUSE_NEW_SIZE");
  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ("", outcome.output);
}

class HandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting an overlay on /usr needs root";
    char pattern[] = "/tmp/tapwise-menu-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    scratch = pattern;
    record = scratch + "/started";
  }
  void TearDown() override {
    if (!scratch.empty()) std::system(("rm -rf " + scratch).c_str());
  }
  std::string scratch;
  std::string record;
};

TEST_F(HandOverTest, MenuProgramReplacesTheProcessInItsFolder) {
  pid_t pid = 0;
  Outcome outcome = RunProgram("dummy", true, scratch, record, &pid);
  ASSERT_NE(90, outcome.status) << "no private mount namespace here";
  EXPECT_EQ(7, outcome.status);  // the menu's own status: it ran in the program's place
  EXPECT_EQ("/usr/vorn/vornmenu|/usr/vorn|0|" + std::to_string(pid) + "\n", ReadAll(record));
}

// Standard output into a file is block-buffered: the one message must be written out
// before the menu program takes the process over. The disk audio driver with a file it
// cannot create starts with SDL and fails at the mixer's open, on both SDL 1.2 libraries.
TEST_F(HandOverTest, MixerMessageReachesAFileBeforeTheMenuStarts) {
  std::string outputFile = scratch + "/output";
  setenv("SDL_DISKAUDIOFILE", (scratch + "/no-such-folder/audio.raw").c_str(), 1);
  Outcome outcome = RunProgram("dummy", true, scratch, record, nullptr, "disk", outputFile);
  unsetenv("SDL_DISKAUDIOFILE");
  ASSERT_NE(90, outcome.status) << "no private mount namespace here";
  EXPECT_EQ(7, outcome.status);
  EXPECT_EQ("SDL mixer open failed.\n", outcome.output);
}

// The program's own shutdown runs before the hand-over: the audio device is closed, so the
// menu program does not inherit the file that SDL's disk audio driver writes.
TEST_F(HandOverTest, MenuProgramInheritsNoOpenAudioOutput) {
  std::string audioFile = scratch + "/audio.raw";
  setenv("SDL_DISKAUDIOFILE", audioFile.c_str(), 1);
  Outcome outcome = RunProgram("dummy", true, scratch, record, nullptr, "disk");
  unsetenv("SDL_DISKAUDIOFILE");
  ASSERT_NE(90, outcome.status) << "no private mount namespace here";
  EXPECT_EQ(7, outcome.status);
  ASSERT_EQ(0, access(audioFile.c_str(), F_OK)) << "the disk audio driver was not used";
  std::string files = ReadAll(record + ".files");
  ASSERT_NE(std::string::npos, files.find(record + ".files")) << files;
  EXPECT_EQ(std::string::npos, files.find(audioFile)) << files;
}

TEST_F(HandOverTest, FailingSdlStartsNoMenuProgram) {
  Outcome outcome = RunProgram("nosuchdriver", false, scratch, record);
  ASSERT_NE(90, outcome.status) << "no private mount namespace here";
  EXPECT_EQ(255, outcome.status);
  EXPECT_EQ("", ReadAll(record));
}

}  // namespace
