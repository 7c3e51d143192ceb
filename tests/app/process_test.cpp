// Runs the real program as a child process: its exit statuses, its one message, and the
// hand-over to the menu program, which a private mount namespace provides.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string PROGRAM = std::string(TAPWISE_RUN_DIR) + "/tapwise";

struct Outcome {
  int status;  // exit status, -1 when killed by a signal, -3 when it hung
  std::string output;
};

// In the child: an overlay over /usr that only this mount namespace sees, holding a menu
// program that records how it was started: its path, folder, argument count and process
// in RECORD; where its descriptors 0 to 2 lead in RECORD.fds; its ignored and blocked
// signals in RECORD.signals.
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
  // The signals first and with builtins only: the shell blocks every signal while it forks.
  menu << "#!/bin/sh\n"
       << "while read -r line; do case $line in SigBlk:*|SigIgn:*) echo \"$line\";; esac; done"
       << " < /proc/$$/status > " << record << ".signals\n"
       << "echo \"$0|$(pwd)|$#|$$\" > " << record << "\n"
       << "f0=$(readlink /proc/$$/fd/0); f1=$(readlink /proc/$$/fd/1); f2=$(readlink /proc/$$/fd/2)\n"
       << "echo \"$f0|$f1|$f2\" > " << record << ".fds\n"
       << "exit 7\n";
  menu.close();
  return chmod("/usr/vorn/vornmenu", 0755) == 0;
}

// What stands in for the handheld's touch device in a private mount namespace: a FIFO at
// "/dev/touchscreen/wm97xx", in a /dev of its own that holds only that and "/dev/null".
enum class TouchFifo { NONE, STOPS_WRITING, NEVER_WRITTEN };

// In the child: the FIFO, and for STOPS_WRITING a writer that sends one sample, for the first
// step, and then keeps the FIFO open without a word until the program ends.
bool ChildProvideTouchFifo(const std::string& scratch, TouchFifo fifo) {
  if (unshare(CLONE_NEWNS) != 0) return false;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  std::string dev = scratch + "/dev";
  mkdir(dev.c_str(), 0755);
  if (mount("tmpfs", dev.c_str(), "tmpfs", 0, nullptr) != 0) return false;
  std::ofstream((dev + "/null").c_str()).close();
  if (mount("/dev/null", (dev + "/null").c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
  mkdir((dev + "/touchscreen").c_str(), 0755);
  if (mkfifo((dev + "/touchscreen/wm97xx").c_str(), 0600) != 0) return false;
  if (mount(dev.c_str(), "/dev", nullptr, MS_BIND | MS_REC, nullptr) != 0) return false;
  if (fifo != TouchFifo::STOPS_WRITING) return true;
  pid_t program = getpid();
  if (fork() != 0) return true;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != program) _exit(0);
  int writer = open("/dev/touchscreen/wm97xx", O_WRONLY);  // once the program opens it
  const unsigned char samples[16] = {0, 0, 0x1B, 0x08, 0x1B, 0x08};  // pen up at raw (2075, 2075)
  if (writer == -1 || write(writer, samples, sizeof samples) != static_cast<ssize_t>(sizeof samples)) _exit(1);
  for (;;) pause();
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

// The main thread waits in nanosleep only in the frame loop's pacing (SDL_Delay); it reads
// "running" while it runs. A program that has ended reads as asleep, so the caller goes on.
bool SleepsInTheLoop(pid_t pid) {
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  std::string first;
  if (!(syscall >> first)) return true;
  if (first == "running") return false;
  long number = std::strtol(first.c_str(), nullptr, 10);
  return number == SYS_nanosleep || number == SYS_clock_nanosleep;
}

// How the program is started. Without a menu scratch folder no menu program exists.
struct Launch {
  const char* videoDriver = "dummy";  // null leaves SDL_VIDEODRIVER unset
  bool interrupt = false;  // SIGINT once SDL has taken it over (SDL turns it into a quit request)
  bool interruptInLoop = false;  // SIGINT only once the frame loop sleeps, start-up done
  int closedFd = -1;       // a standard descriptor the program starts without
  bool keepDisplay = false;  // otherwise DISPLAY is unset
  const char* audioDriver = "dummy";
  std::string menuScratch;
  std::string menuRecord;
  const char* audioDevice = nullptr;  // AUDIODEV, where a real audio driver is asked for
  bool oddSignals = false;  // starts with SIGUSR1 ignored and SIGUSR2 blocked
  std::string folder = TAPWISE_RUN_DIR;  // the working directory, with the data files
  std::vector<std::pair<std::string, std::string>> environment;  // further variables
  std::string program = PROGRAM;
  TouchFifo touchFifo = TouchFifo::NONE;  // needs touchScratch, a folder for the overlay
  std::string touchScratch;
};

const int HANG_SECONDS = 30;  // a program still running after this has hung

void ChildStart(const Launch& launch, int pipeFds[2]) {
  dup2(pipeFds[1], STDOUT_FILENO);
  close(pipeFds[0]);
  close(pipeFds[1]);
  if (!launch.menuScratch.empty() && !ChildProvideMenu(launch.menuScratch, launch.menuRecord)) _exit(90);
  if (launch.touchFifo != TouchFifo::NONE && !ChildProvideTouchFifo(launch.touchScratch, launch.touchFifo)) _exit(90);
  if (launch.videoDriver != nullptr) {
    setenv("SDL_VIDEODRIVER", launch.videoDriver, 1);
  } else {
    unsetenv("SDL_VIDEODRIVER");
  }
  if (!launch.keepDisplay) unsetenv("DISPLAY");
  setenv("SDL_AUDIODRIVER", launch.audioDriver, 1);
  if (launch.audioDevice != nullptr) setenv("AUDIODEV", launch.audioDevice, 1);
  if (launch.oddSignals) {
    signal(SIGUSR1, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
  }
  for (const auto& variable : launch.environment) setenv(variable.first.c_str(), variable.second.c_str(), 1);
  if (chdir(launch.folder.c_str()) != 0) _exit(91);
  if (launch.closedFd >= 0) close(launch.closedFd);
  execl(launch.program.c_str(), launch.program.c_str(), static_cast<char*>(nullptr));
  _exit(92);
}

// Waits for the child with a deadline; a hung child is killed and reported as status -3.
int WaitWithDeadline(pid_t pid, time_t deadline) {
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (time(nullptr) > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -3;
    }
    usleep(10000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Outcome RunProgram(const Launch& launch, pid_t* childPid = nullptr) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {-2, "pipe failed"};
  pid_t pid = fork();
  if (pid == 0) ChildStart(launch, pipeFds);
  close(pipeFds[1]);
  if (childPid != nullptr) *childPid = pid;
  time_t deadline = time(nullptr) + HANG_SECONDS;
  if (launch.interrupt || launch.interruptInLoop) {
    while (time(nullptr) <= deadline && !HandlesSigint(pid)) usleep(10000);
    // A signal in the middle of start-up breaks reads there (SDL's handler does not ask
    // for them to restart), so a test of what start-up loads waits for the loop.
    while (launch.interruptInLoop && time(nullptr) <= deadline && !SleepsInTheLoop(pid)) usleep(1000);
    kill(pid, SIGINT);
  }
  std::string output;
  char buffer[256];
  pollfd readable = {pipeFds[0], POLLIN, 0};
  while (time(nullptr) <= deadline && poll(&readable, 1, 100) >= 0) {
    if (readable.revents == 0) continue;
    ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    output.append(buffer, got);
  }
  close(pipeFds[0]);
  return {WaitWithDeadline(pid, deadline), output};
}

Outcome RunProgram(const char* videoDriver, bool interrupt, const std::string& menuScratch = "",
                   const std::string& menuRecord = "", pid_t* childPid = nullptr) {
  Launch launch;
  launch.videoDriver = videoDriver;
  launch.interrupt = interrupt;
  launch.menuScratch = menuScratch;
  launch.menuRecord = menuRecord;
  return RunProgram(launch, childPid);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ProcessTest, FailingSdlPrintsItsLineAndEndsWith255) {
  Outcome outcome = RunProgram("nosuchdriver", false);
  EXPECT_EQ(255, outcome.status);
  EXPECT_EQ("SDL initialize error.\n", outcome.output);
}

// Without an X display and with no video driver asked for by name, SDL would draw into the
// terminal; the desktop build ends as for any video failure.
TEST(ProcessTest, NoDisplayPrintsTheSdlLineAndEndsWith255) {
  Launch launch;
  launch.videoDriver = nullptr;
  Outcome outcome = RunProgram(launch);
  EXPECT_EQ(255, outcome.status) << "-3: it ran on";
  // a run drawing into the terminal writes kilobytes a second; its start is enough to see
  EXPECT_EQ("SDL initialize error.\n", outcome.output.substr(0, 80));
}

// A driver named in SDL_VIDEODRIVER is taken without an X display (DISPLAY is unset here).
TEST(ProcessTest, InterruptWithoutMenuProgramEndsWithZero) {
  // /usr/vorn/vornmenu does not exist on a development machine
  ASSERT_NE(0, access("/usr/vorn/vornmenu", X_OK));
  Outcome outcome = RunProgram("dummy", true);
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

TEST_F(HandOverTest, FailingSdlStartsNoMenuProgram) {
  Outcome outcome = RunProgram("nosuchdriver", false, scratch, record);
  ASSERT_NE(90, outcome.status) << "no private mount namespace here";
  EXPECT_EQ(255, outcome.status);
  EXPECT_EQ("", ReadAll(record));
}

// Where the menu program's descriptor fd leads, as it recorded it.
std::string MenuDescriptor(const std::string& record, int fd) {
  std::stringstream line(ReadAll(record + ".fds"));
  std::string target;
  for (int i = 0; i <= fd; ++i) std::getline(line, target, i < 2 ? '|' : '\n');
  return target;
}

// Started without descriptor 0, 1 or 2, the program runs, hands over, and the menu program
// finds /dev/null there rather than a file the program happened to open.
TEST_F(HandOverTest, ClosedStandardDescriptorsLeadToDevNull) {
  for (int fd = 0; fd <= 2; ++fd) {
    SCOPED_TRACE("descriptor " + std::to_string(fd) + " closed");
    Launch launch;
    launch.interruptInLoop = true;
    launch.closedFd = fd;
    launch.menuScratch = scratch;
    launch.menuRecord = record;
    Outcome outcome = RunProgram(launch);
    ASSERT_NE(90, outcome.status) << "no private mount namespace here";
    EXPECT_EQ(7, outcome.status);
    EXPECT_EQ("/dev/null", MenuDescriptor(record, fd));
    std::system(("rm -rf " + scratch + "/*").c_str());
  }
}

// SDL leaves SIGALRM ignored; whatever the program was started with or SDL set, the menu
// program starts with every signal at its default and none blocked.
TEST_F(HandOverTest, MenuProgramStartsWithDefaultSignals) {
  Launch launch;
  launch.interruptInLoop = true;
  launch.oddSignals = true;
  launch.menuScratch = scratch;
  launch.menuRecord = record;
  Outcome outcome = RunProgram(launch);
  ASSERT_NE(90, outcome.status) << "no private mount namespace here";
  EXPECT_EQ(7, outcome.status);
  EXPECT_EQ("SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n", ReadAll(record + ".signals"));
}

// On a real X server (tests/input/xvfb_run.sh gives one), with an audio device that fails
// and writes its complaint to standard error: a descriptor 0-2 missing at the start must not
// become the X connection, or that text corrupts it and the video set-up waits for ever.
TEST(ProcessX11Test, ClosedStandardDescriptorsDoNotHangTheStart) {
  if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X server";
  for (int fd = 0; fd <= 2; ++fd) {
    SCOPED_TRACE("descriptor " + std::to_string(fd) + " closed");
    Launch launch;
    launch.videoDriver = "x11";
    launch.keepDisplay = true;
    launch.audioDriver = "alsa";
    launch.audioDevice = "tapwise-no-such-device";
    launch.interruptInLoop = true;
    launch.closedFd = fd;
    Outcome outcome = RunProgram(launch);
    EXPECT_EQ(0, outcome.status) << "-3: it hung";
    EXPECT_EQ(fd == 1 ? "" : "SDL mixer open failed.\n", outcome.output);
  }
}

// A PNG of 16383 x 16000 pixels as demo one's picture, loaded at the start, under an
// allocator (fail_alloc.c, preloaded) that ends the program with status 86 at the first
// buffer above 64 MB: the picture is refused without being decoded and the run goes on.
TEST(ProcessTest, HugePictureIsRefusedWithoutDecoding) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer's allocator cannot be preloaded over";
#endif
  char pattern[] = "/tmp/tapwise-huge-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(pattern));
  std::filesystem::path folder = pattern;
  for (const auto& entry : std::filesystem::directory_iterator(TAPWISE_RUN_DIR)) {
    std::filesystem::copy(entry.path(), folder / entry.path().filename());
  }
  std::filesystem::copy(std::string(TAPWISE_TEST_PICTURES) + "/huge.png", folder / "demo1.png",
                        std::filesystem::copy_options::overwrite_existing);
  Launch launch;
  launch.interruptInLoop = true;
  launch.folder = folder.string();
  launch.environment = {{"LD_PRELOAD", FAIL_ALLOC_LIBRARY}, {"TAPWISE_ALLOC_LIMIT", "67108864"}};
  Outcome outcome = RunProgram(launch);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(0, outcome.status) << "86: a buffer beyond 64 MB was taken";
}

// The handheld build with a touch device that goes quiet after one sample, or whose other
// end never opens: neither the open nor a read may hold the program, which reaches its loop
// and ends on SIGINT (status 0: no menu program here).
TEST_F(HandOverTest, HandheldBuildIsNotHeldByASilentTouchDevice) {
  for (TouchFifo fifo : {TouchFifo::STOPS_WRITING, TouchFifo::NEVER_WRITTEN}) {
    SCOPED_TRACE(fifo == TouchFifo::STOPS_WRITING ? "stops writing" : "never written");
    Launch launch;
    launch.program = HANDHELD_PROGRAM;
    launch.interruptInLoop = true;
    launch.touchFifo = fifo;
    launch.touchScratch = scratch;
    Outcome outcome = RunProgram(launch);
    ASSERT_NE(90, outcome.status) << "no private mount namespace here";
    EXPECT_EQ(0, outcome.status) << "-3: it hung";
    std::system(("rm -rf " + scratch + "/*").c_str());
  }
}

}  // namespace
