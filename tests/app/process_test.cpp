// Runs the real program as a child process: its exit statuses, its one message, and the
// hand-over to the menu program, which a private mount namespace provides.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "demo/demo_one.h"
#include "session/session.h"
#include "tests/support/program_run.h"
#include "tests/support/test_support.h"

namespace {

// In the child: an overlay over /usr that only this mount namespace sees, holding a menu
// program that records how it was started: its path, folder, argument count and process
// in RECORD; where its descriptors 0 to 2 lead in RECORD.fds; its ignored and blocked
// signals in RECORD.signals; its open descriptors in RECORD.files.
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
       << "ls -l /proc/$$/fd > " << record << ".files\n"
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
  int writer = open("/dev/touchscreen/wm97xx", O_WRONLY);            // once the program opens it
  const unsigned char samples[16] = {0, 0, 0x1B, 0x08, 0x1B, 0x08};  // pen up at raw (2075, 2075)
  if (writer == -1 || write(writer, samples, sizeof samples) != static_cast<ssize_t>(sizeof samples)) _exit(1);
  for (;;) pause();
}

// In the child: what the stand-in menu program needs (see ChildProvideMenu); with
// `oddSignals` the program starts with SIGUSR1 ignored and SIGUSR2 blocked.
void WithMenu(ProgramRun* run, const std::string& scratch, const std::string& record, bool oddSignals = false) {
  run->inChild = [scratch, record, oddSignals] {
    if (!ChildProvideMenu(scratch, record)) _exit(90);
    if (!oddSignals) return;
    signal(SIGUSR1, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
  };
}

void WithTouchFifo(ProgramRun* run, const std::string& scratch, TouchFifo fifo) {
  run->inChild = [scratch, fifo] {
    if (!ChildProvideTouchFifo(scratch, fifo)) _exit(90);
  };
}

// SIGINT once start-up is done and the frame loop runs.
void InterruptInTheLoop(ProgramRun* run) {
  run->signal = SIGINT;
  run->signalWhen = WhenInTheLoop();
}

// The program with its drivers: interrupted as soon as SDL has taken SIGINT over (it turns
// it into a quit request) when `interrupt`; with the stand-in menu program when given a
// scratch folder for it.
Ran RunWithDrivers(const char* videoDriver, bool interrupt, const std::string& menuScratch = "",
                   const std::string& menuRecord = "", const char* audioDriver = "dummy",
                   const std::string& outputFile = "") {
  ProgramRun run;
  run.videoDriver = videoDriver;
  run.audioDriver = audioDriver;
  run.outputFile = outputFile;
  if (interrupt) {
    run.signal = SIGINT;
    run.signalWhen = WhenStarted();
  }
  if (!menuScratch.empty()) WithMenu(&run, menuScratch, menuRecord);
  return RunProgram(run);
}

TEST(ProcessTest, FailingSdlPrintsItsLineAndEndsWith255) {
  Ran outcome = RunWithDrivers("nosuchdriver", false);
  EXPECT_EQ(255, outcome.status);
  EXPECT_EQ("SDL initialize error.\n", outcome.out);
}

// Without an X display and with no video driver asked for by name, SDL would draw into the
// terminal; the desktop build ends as for any video failure.
TEST(ProcessTest, NoDisplayPrintsTheSdlLineAndEndsWith255) {
  ProgramRun run;
  run.videoDriver = nullptr;
  Ran outcome = RunProgram(run);
  EXPECT_EQ(255, outcome.status) << "-3: it ran on";
  // a run drawing into the terminal writes kilobytes a second; its start is enough to see
  EXPECT_EQ("SDL initialize error.\n", outcome.out.substr(0, 80));
}

// With an X display that refuses it and no video driver asked for by name, SDL would go on to
// its console and text-mode drivers and draw into the terminal; the desktop build tries its
// start again for a moment and then ends as for any video failure.
TEST(ProcessTest, ARefusingDisplayPrintsTheSdlLineAndEndsWith255) {
  ProgramRun run;
  run.videoDriver = nullptr;
  run.environment = {{"DISPLAY", ":65533"}};  // no server has it
  Ran outcome = RunProgram(run);
  EXPECT_EQ(255, outcome.status) << "-3: it ran on";
  EXPECT_EQ("SDL initialize error.\n", outcome.out.substr(0, 80));
}

// A driver named in SDL_VIDEODRIVER is taken without an X display (DISPLAY is unset here).
TEST(ProcessTest, InterruptWithoutMenuProgramEndsWithZero) {
  // /usr/vorn/vornmenu does not exist on a development machine
  ASSERT_NE(0, access("/usr/vorn/vornmenu", X_OK));
  Ran outcome = RunWithDrivers("dummy", true);
  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ("", outcome.out);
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
  Ran outcome = RunWithDrivers("dummy", false);
  unsetenv("LD_PRELOAD");
  unsetenv("TAPWISE_REFUSE_NEW_SIZE");
  EXPECT_EQ(0, outcome.status);
  EXPECT_EQ("", outcome.out);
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
  // The program with the stand-in menu, interrupted once its frame loop runs.
  ProgramRun MenuRun(bool oddSignals = false) const {
    ProgramRun run;
    InterruptInTheLoop(&run);
    WithMenu(&run, scratch, record, oddSignals);
    return run;
  }
  std::string scratch;
  std::string record;
};

TEST_F(HandOverTest, MenuProgramReplacesTheProcessInItsFolder) {
  Ran outcome = RunWithDrivers("dummy", true, scratch, record);
  ASSERT_NE(90, outcome.status) << "no private mount namespace here";
  EXPECT_EQ(7, outcome.status);  // the menu's own status: it ran in the program's place
  EXPECT_EQ("/usr/vorn/vornmenu|/usr/vorn|0|" + std::to_string(outcome.pid) + "\n", ReadBytes(record));
}

TEST_F(HandOverTest, FailingSdlStartsNoMenuProgram) {
  Ran outcome = RunWithDrivers("nosuchdriver", false, scratch, record);
  ASSERT_NE(90, outcome.status) << "no private mount namespace here";
  EXPECT_EQ(255, outcome.status);
  EXPECT_EQ("", ReadBytes(record));
}

// Where the menu program's descriptor fd leads, as it recorded it.
std::string MenuDescriptor(const std::string& record, int fd) {
  std::stringstream line(ReadBytes(record + ".fds"));
  std::string target;
  for (int i = 0; i <= fd; ++i) std::getline(line, target, i < 2 ? '|' : '\n');
  return target;
}

// Started without descriptor 0, 1 or 2, the program runs, hands over, and the menu program
// finds /dev/null there rather than a file the program happened to open.
TEST_F(HandOverTest, ClosedStandardDescriptorsLeadToDevNull) {
  for (int fd = 0; fd <= 2; ++fd) {
    SCOPED_TRACE("descriptor " + std::to_string(fd) + " closed");
    ProgramRun run = MenuRun();
    run.closedFd = fd;
    Ran outcome = RunProgram(run);
    ASSERT_NE(90, outcome.status) << "no private mount namespace here";
    EXPECT_EQ(7, outcome.status);
    EXPECT_EQ("/dev/null", MenuDescriptor(record, fd));
    std::system(("rm -rf " + scratch + "/*").c_str());
  }
}

// SDL leaves SIGALRM ignored; whatever the program was started with or SDL set, the menu
// program starts with every signal at its default and none blocked.
TEST_F(HandOverTest, MenuProgramStartsWithDefaultSignals) {
  Ran outcome = RunProgram(MenuRun(true));
  ASSERT_NE(90, outcome.status) << "no private mount namespace here";
  EXPECT_EQ(7, outcome.status);
  EXPECT_EQ("SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n", ReadBytes(record + ".signals"));
}

// On a real X server (tools/xvfb_run.sh gives one), with an audio device that fails
// and writes its complaint to standard error: a descriptor 0-2 missing at the start must not
// become the X connection, or that text corrupts it and the video set-up waits for ever.
TEST(ProcessX11Test, ClosedStandardDescriptorsDoNotHangTheStart) {
  if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X server";
  for (int fd = 0; fd <= 2; ++fd) {
    SCOPED_TRACE("descriptor " + std::to_string(fd) + " closed");
    ProgramRun run;
    run.videoDriver = "x11";
    run.keepDisplay = true;
    run.audioDriver = "alsa";
    run.environment = {{"AUDIODEV", "tapwise-no-such-device"}};
    InterruptInTheLoop(&run);
    run.closedFd = fd;
    Ran outcome = RunProgram(run);
    EXPECT_EQ(0, outcome.status) << "-3: it hung";
    EXPECT_EQ(fd == 1 ? "" : "SDL mixer open failed.\n", outcome.out);
  }
}

// The X server of tools/xvfb_run.sh resets whenever its last client leaves, and this
// program is its only client: SDL 1.2 opens the display to look at it, closes it and opens
// it again at once, and either connection can meet the reset and be refused (at the first,
// SDL left to choose its driver goes on to one that draws into the terminal). The program,
// started as a person starts it, must start on the X server every time all the same.
TEST(ProcessX11Test, StartsEveryTimeOnAServerThatResets) {
  if (getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X server";
  const int STARTS = 16;
  int failed = 0;
  for (int start = 1; start <= STARTS; ++start) {
    ProgramRun run;
    run.videoDriver = nullptr;  // SDL chooses, as for a person
    run.keepDisplay = true;
    InterruptInTheLoop(&run);
    Ran outcome = RunProgram(run);
    if (outcome.status != 0 || outcome.out != "") {
      failed += 1;
      ADD_FAILURE() << "start " << start << ": status " << outcome.status << ", " << outcome.out;
    }
  }
  EXPECT_EQ(0, failed) << "of " << STARTS << " starts";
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
  ProgramRun run;
  InterruptInTheLoop(&run);
  run.folder = folder.string();
  run.environment = {{"LD_PRELOAD", FAIL_ALLOC_LIBRARY}, {"TAPWISE_ALLOC_LIMIT", "67108864"}};
  Ran outcome = RunProgram(run);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(0, outcome.status) << "86: a buffer beyond 64 MB was taken";
}

// The handheld build with a touch device that goes quiet after one sample, or whose other
// end never opens: neither the open nor a read may hold the program, which reaches its loop
// and ends on SIGINT (status 0: no menu program here).
TEST_F(HandOverTest, HandheldBuildIsNotHeldByASilentTouchDevice) {
  for (TouchFifo fifo : {TouchFifo::STOPS_WRITING, TouchFifo::NEVER_WRITTEN}) {
    SCOPED_TRACE(fifo == TouchFifo::STOPS_WRITING ? "stops writing" : "never written");
    ProgramRun run;
    run.program = HANDHELD_PROGRAM;
    InterruptInTheLoop(&run);
    WithTouchFifo(&run, scratch, fifo);
    Ran outcome = RunProgram(run);
    ASSERT_NE(90, outcome.status) << "no private mount namespace here";
    EXPECT_EQ(0, outcome.status) << "-3: it hung";
    std::system(("rm -rf " + scratch + "/*").c_str());
  }
}

// Standard output into a file is block-buffered: the one message must be written out
// before the menu program takes the process over. The disk audio driver with a file it
// cannot create starts with SDL and fails at the mixer's open, on both SDL 1.2 libraries.
TEST_F(HandOverTest, MixerMessageReachesAFileBeforeTheMenuStarts) {
  std::string outputFile = scratch + "/output";
  setenv("SDL_DISKAUDIOFILE", (scratch + "/no-such-folder/audio.raw").c_str(), 1);
  Ran outcome = RunWithDrivers("dummy", true, scratch, record, "disk", outputFile);
  unsetenv("SDL_DISKAUDIOFILE");
  ASSERT_NE(90, outcome.status) << "no private mount namespace here";
  EXPECT_EQ(7, outcome.status);
  EXPECT_EQ("SDL mixer open failed.\n", outcome.out);
}

// The program's own shutdown runs before the hand-over: the audio device is closed, so the
// menu program does not inherit the file that SDL's disk audio driver writes.
TEST_F(HandOverTest, MenuProgramInheritsNoOpenAudioOutput) {
  std::string audioFile = scratch + "/audio.raw";
  setenv("SDL_DISKAUDIOFILE", audioFile.c_str(), 1);
  Ran outcome = RunWithDrivers("dummy", true, scratch, record, "disk");
  unsetenv("SDL_DISKAUDIOFILE");
  ASSERT_NE(90, outcome.status) << "no private mount namespace here";
  EXPECT_EQ(7, outcome.status);
  ASSERT_EQ(0, access(audioFile.c_str(), F_OK)) << "the disk audio driver was not used";
  std::string files = ReadBytes(record + ".files");
  ASSERT_NE(std::string::npos, files.find(record + ".files")) << files;
  EXPECT_EQ(std::string::npos, files.find(audioFile)) << files;
}

Ran RunArguments(const std::vector<std::string>& arguments) {
  ProgramRun run;
  run.arguments = arguments;
  return RunProgram(run);
}

std::string Usage() { return RunArguments({"--help"}).out; }

TEST(OptionsTest, HelpAndVersionPrintAndEndWithZero) {
  Ran help = RunArguments({"--help"});
  EXPECT_EQ(0, help.status);
  EXPECT_EQ(0u, help.out.find("usage: tapwise [OPTION]...\n"));
  for (const char* option : {"--record FILE",
                             "--replay FILE",
                             "--hold",
                             "--capture DIR",
                             "--capture-every N",
                             "--probe",
                             "--seconds N",
                             "--csv",
                             "--version",
                             "--list-devices",
                             "--grab",
                             "--probe-report DIR",
                             "--panel-size WxH",
                             "--min-report-rate HZ",
                             "--max-report-gap MS",
                             "--max-jitter MM",
                             "--max-line-deviation MM",
                             "--max-touch-error MM",
                             "--max-bounces COUNT",
                             "--bounce-under MS",
                             "--max-lost-reads COUNT"}) {
    EXPECT_NE(std::string::npos, help.out.find(std::string("  ") + option + " ")) << option;
  }
  EXPECT_EQ("", help.err);
  Ran version = RunArguments({"--version"});
  EXPECT_EQ(0, version.status);
  EXPECT_EQ("tapwise " TAPWISE_VERSION "\n", version.out);
}

TEST(OptionsTest, ListDevicesInTheDesktopBuildSaysThereAreNone) {
  Ran ran = RunArguments({"--list-devices"});
  EXPECT_EQ(2, ran.status);
  EXPECT_EQ("tapwise: --list-devices: this build has no input-event devices to list\n", ran.err);
  EXPECT_EQ("", ran.out);
}

struct BadCommandLine {
  std::vector<std::string> arguments;
  const char* fault;
};

TEST(OptionsTest, BadCommandLinePrintsUsageAndEndsWithTwoBeforeStarting) {
  const BadCommandLine cases[] = {
      {{"--frobnicate"}, "tapwise: --frobnicate is not an option\n"},
      {{"record"}, "tapwise: record is not an option\n"},
      {{"--record"}, "tapwise: --record needs an argument\n"},
      {{"--probe", "--seconds"}, "tapwise: --seconds needs an argument\n"},
      {{"--capture", "x", "--capture-every", "0"}, "tapwise: --capture-every needs a whole number from 1 to 1000000\n"},
      {{"--probe", "--seconds", "12s"}, "tapwise: --seconds needs a whole number from 1 to 1000000\n"},
      {{"--hold"}, "tapwise: --hold needs --replay\n"},
      {{"--csv"}, "tapwise: --csv needs --probe\n"},
      {{"--probe", "--capture", "x"}, "tapwise: --probe does not go with --capture\n"},
      {{"--grab"}, "tapwise: --grab needs --probe and a live device, not --replay\n"},
      {{"--probe", "--grab", "--replay", "x"}, "tapwise: --grab needs --probe and a live device, not --replay\n"},
      {{"--list-devices", "--probe"}, "tapwise: --list-devices goes alone\n"},
      {{"--probe-report", "x"}, "tapwise: --probe-report needs --probe or --test\n"},
      {{"--max-jitter", "0.3"}, "tapwise: --max-jitter needs --probe or --test\n"},
      {{"--test", "--max-jitter", "-1"}, "tapwise: --max-jitter needs a number of millimetres from 0\n"},
      {{"--probe", "--min-report-rate", "0"}, "tapwise: --min-report-rate needs a number above 0\n"},
      {{"--probe", "--max-bounces", "x"}, "tapwise: --max-bounces needs a whole number from 0 to 1000000\n"},
  };
  std::string usage = Usage();
  for (const BadCommandLine& bad : cases) {
    Ran ran = RunArguments(bad.arguments);
    EXPECT_EQ(2, ran.status) << bad.fault;
    EXPECT_EQ(std::string(bad.fault) + usage, ran.err);
    EXPECT_EQ("", ran.out) << bad.fault;  // SDL was never started: it would have said so
  }
  // nothing was written where the options named a file
  EXPECT_NE(0, access((std::string(TAPWISE_RUN_DIR) + "/x").c_str(), F_OK));
}

class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tapwise-process-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    scratch = pattern;
  }
  void TearDown() override { std::system(("rm -rf " + scratch).c_str()); }
  std::string scratch;
};

TEST_F(ScratchTest, FullDiskStopsTheRecordingWithOneMessageAndTheProgramRunsOn) {
  std::string session = scratch + "/full.session";
  ProgramRun run;
  run.arguments = {"--record", session};
  run.fileLimit = 1500;
  run.signalWhen = WhenPrinted("tapwise: recording stopped", true);
  Ran ran = RunProgram(run);
  EXPECT_EQ(0, ran.status) << "the program did not end through its own quit";
  EXPECT_EQ("tapwise: recording stopped: " + session + ": File too large\n", ran.err);
  std::string bytes = ReadBytes(session);
  EXPECT_LE(bytes.size(), 1500u);
  // what was written is a session whose steps all read back
  SessionReader reader;
  ASSERT_EQ(0, SessionOpen(&reader, session.c_str())) << reader.message;
  SessionStep step;
  int steps = 0, result;
  while ((result = SessionRead(&reader, &step)) == 1) steps += 1;
  EXPECT_EQ(0, result) << reader.message;
  EXPECT_GT(steps, 10);
  SessionClose(&reader);
}

// In a folder of a short path and of one longer than the buffers that once held them: the
// message names the path whole.
TEST_F(ScratchTest, RecordingIntoAFolderThatCannotBeWrittenRunsWithoutIt) {
  for (const std::string& folder : {scratch, MakeDeepFolder(scratch, 1200)}) {
    ProgramRun run;
    run.arguments = {"--record", folder + "/no/such/folder/s.session"};
    run.signalWhen = WhenPrinted("tapwise: recording stopped", true);
    Ran ran = RunProgram(run);
    EXPECT_EQ(0, ran.status);
    EXPECT_EQ("tapwise: recording stopped: " + folder + "/no/such/folder/s.session: No such file or directory\n",
              ran.err);
  }
}

TEST_F(ScratchTest, ReplayOfAFileThatIsNoSessionIsRefused) {
  for (const std::string& folder : {scratch, MakeDeepFolder(scratch, 1200)}) {
    std::string path = folder + "/notes.txt";
    std::ofstream(path) << "shopping list\n";
    Ran ran = RunArguments({"--replay", path});
    EXPECT_EQ(1, ran.status);
    EXPECT_EQ("tapwise: no replay: " + path + ":1: not a tapwise session\n", ran.err);
  }
}

TEST_F(ScratchTest, ReplayCapturesTheRecordedFramesWithoutADisplay) {
  std::string shots = scratch + "/shots";
  Ran ran = RunArguments({"--replay", TAPWISE_SOURCE_DIR "/tests/data/story.session", "--capture", shots});
  EXPECT_EQ(0, ran.status) << ran.err;
  EXPECT_EQ("", ran.err);
  SessionReader reader;
  ASSERT_EQ(0, SessionOpen(&reader, TAPWISE_SOURCE_DIR "/tests/data/story.session")) << reader.message;
  SessionStep step;
  int steps = 0;
  while (SessionRead(&reader, &step) == 1) {
    steps += 1;
    char name[64];
    snprintf(name, sizeof name, "/step-%06d.png", steps);
    SDL_Surface* png = IMG_Load((shots + name).c_str());
    ASSERT_NE(nullptr, png) << name;
    SDL_Surface* frame = SDL_CreateRGBSurface(0, png->w, png->h, 16, 0xF800, 0x07E0, 0x001F, 0);
    SDL_BlitSurface(png, nullptr, frame, nullptr);
    EXPECT_EQ(step.digest, SessionFrameDigest(frame)) << "frame " << steps << " differs";
    SDL_FreeSurface(frame);
    SDL_FreeSurface(png);
  }
  SessionClose(&reader);
  EXPECT_GT(steps, 40);
  char after[64];
  snprintf(after, sizeof after, "/step-%06d.png", steps + 1);
  EXPECT_NE(0, access((shots + after).c_str(), F_OK)) << "a frame after the last step";
}

// A replay whose frames differ from the recorded ones says so and ends with status 1, so
// that a script comparing two builds can tell.
TEST_F(ScratchTest, ReplayThatDrawsOtherFramesEndsWithStatusOne) {
  std::ifstream story(TAPWISE_SOURCE_DIR "/tests/data/story.session");
  std::string text((std::istreambuf_iterator<char>(story)), std::istreambuf_iterator<char>());
  size_t last = text.rfind(" =");
  ASSERT_NE(std::string::npos, last);
  text[last + 2] = text[last + 2] == '0' ? '1' : '0';
  std::string path = scratch + "/changed.session";
  std::ofstream(path) << text;
  Ran ran = RunArguments({"--replay", path});
  EXPECT_EQ(1, ran.status);
  EXPECT_NE(std::string::npos, ran.err.find("changed.session:48: step 43 drew ")) << ran.err;
  EXPECT_NE(std::string::npos, ran.err.find("1 of 43 frames differ")) << ran.err;
  Ran unchecked = RunArguments({"--replay", path, "--no-check"});
  EXPECT_EQ(0, unchecked.status);
  EXPECT_EQ("", unchecked.err);
}

// A capture folder of a path longer than the buffer that once held it: the frames go into
// that folder, not into one of a cut path.
TEST_F(ScratchTest, ACaptureFolderOfALongPathIsUsedWhole) {
  std::string shots = MakeDeepFolder(scratch, 1200) + "/shots";
  Ran ran = RunArguments({"--replay", TAPWISE_SOURCE_DIR "/tests/data/story.session", "--capture", shots});
  EXPECT_EQ(0, ran.status);
  EXPECT_EQ("", ran.err);
  EXPECT_EQ(0, access((shots + "/step-000001.png").c_str(), F_OK));
}

// Paths the system would refuse (PATH_MAX) are refused with the reason, never cut to
// another file: a capture folder whose frame names would not fit (the run goes on without
// capturing), a recording, a session to replay.
TEST_F(ScratchTest, PathsTooLongForTheSystemAreRefusedWithTheReason) {
  std::string deep = MakeDeepFolder(scratch, 4000);
  std::string shots = deep + "/" + std::string(4090 - deep.size() - 1, 's');
  std::string story = TAPWISE_SOURCE_DIR "/tests/data/story.session";
  Ran ran = RunArguments({"--replay", story, "--capture", shots});
  EXPECT_EQ(0, ran.status);
  EXPECT_EQ("tapwise: no capture: " + shots + ": File name too long\n", ran.err);

  std::string session = deep + "/" + std::string(200, 's');
  ran = RunArguments({"--replay", story, "--record", session});
  EXPECT_EQ(0, ran.status);
  EXPECT_EQ("tapwise: recording stopped: " + session + ": File name too long\n", ran.err);

  ran = RunArguments({"--replay", session});
  EXPECT_EQ(1, ran.status);
  EXPECT_EQ("tapwise: no replay: " + session.substr(0, PATH_MAX - 1) + "...: File name too long\n", ran.err);
}

// The probe over the recorded story, with its report folder: the picture, the summary and
// every report, written by the program as built.
TEST_F(ScratchTest, ProbeOfAReplayWritesItsReportFolder) {
  std::string report = scratch + "/report";
  Ran ran = RunArguments({"--probe", "--replay", TAPWISE_SOURCE_DIR "/tests/data/story.session", "--probe-report",
                          report, "--panel-size", "70x52.5"});
  EXPECT_EQ(0, ran.status) << ran.err;
  EXPECT_EQ("", ran.err);
  EXPECT_NE(std::string::npos, ran.out.find("\nchecks: ")) << ran.out;
  EXPECT_EQ(ReadBytes(report + "/summary.txt"), ran.out.substr(ran.out.find("\ndevice ") + 1));
  SDL_Surface* picture = IMG_Load((report + "/report.png").c_str());
  ASSERT_NE(nullptr, picture);
  EXPECT_EQ(960, picture->w);
  SDL_FreeSurface(picture);
  std::string reports = ReadBytes(report + "/reports.csv");
  // a report for each whole sample of the story's 43 steps, the heading line besides
  EXPECT_EQ(44, std::count(reports.begin(), reports.end(), '\n')) << reports;
}

// Past a file-size limit a write fails with EFBIG, as on a full disk, instead of the
// signal ending the program: a captured frame that was cut is removed.
TEST_F(ScratchTest, FileSizeLimitEndsTheCaptureWithOneMessageAndNoCutFrame) {
  std::string shots = scratch + "/shots";
  ProgramRun run;
  run.arguments = {"--replay", TAPWISE_SOURCE_DIR "/tests/data/story.session", "--capture", shots};
  run.fileLimit = 1000;  // a frame takes several kilobytes
  Ran ran = RunProgram(run);
  EXPECT_EQ(0, ran.killedBy) << strsignal(ran.killedBy);
  EXPECT_EQ(0, ran.status);
  EXPECT_EQ("tapwise: capture stopped: " + shots + "/step-000001.png: File too large\n", ran.err);
  EXPECT_TRUE(std::filesystem::is_empty(shots)) << "a cut frame was left";
}

// A recording into a FIFO whose reader reads the header and leaves: the next step's write
// fails with EPIPE, one message, and the program runs on until it is ended.
TEST_F(ScratchTest, RecordingIntoAPipeWhoseReaderLeavesStopsWithOneMessage) {
  std::string fifo = scratch + "/session.fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  // opened first, so that the program's open goes on; not for the program to inherit
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_NE(-1, reader);
  std::thread leaver([reader] {
    std::string header;
    char buffer[256];
    for (int wait = 0; wait < 3000 && header.find('\n') == std::string::npos; ++wait) {
      ssize_t got = read(reader, buffer, sizeof buffer);
      if (got > 0) header.append(buffer, static_cast<size_t>(got));
      if (got <= 0) usleep(10000);
    }
    close(reader);
  });
  ProgramRun run;
  run.arguments = {"--record", fifo};
  run.signalWhen = WhenPrinted("tapwise: recording stopped", true);
  Ran ran = RunProgram(run);
  leaver.join();
  EXPECT_EQ(0, ran.killedBy) << strsignal(ran.killedBy);
  EXPECT_EQ(0, ran.status);
  EXPECT_EQ("tapwise: recording stopped: " + fifo + ": Broken pipe\n", ran.err);
}

TEST(ProbeProcessTest, ProbePrintsSamplesAndTheSummaryOnInterrupt) {
  ProgramRun run;
  run.arguments = {"--probe", "--csv"};
  run.signalWhen = WhenLines(4);  // the heading and a few samples
  run.signal = SIGINT;
  Ran ran = RunProgram(run);
  EXPECT_EQ(0, ran.status) << ran.err;
  // the mouse over the window, looked at as often as a panel would report
  EXPECT_EQ(0u, ran.out.find("ms,pen,x,y,pressure,px,py\n0.000,0,")) << ran.out;
  EXPECT_NE(std::string::npos, ran.out.find("\n# device \"the mouse over the window\": X 0..319, Y 0..239\n"))
      << ran.out;
  EXPECT_NE(std::string::npos, ran.out.find("\n# lost reads: 0 (0 failed, 0 short, 0 dropped); at most 0: pass\n"));
}

// The handheld build's probe names the device it was told to read when that is refused, not
// the raw device it was not told to read.
TEST(ProbeProcessTest, WithoutItsTouchDeviceTheProbeNamesTheOneChosen) {
  ProgramRun run;
  run.program = HANDHELD_PROGRAM;
  run.arguments = {"--probe", "--touch", "/dev/input/tapwise-no-such-device"};
  Ran ran = RunProgram(run);
  EXPECT_EQ(1, ran.status);
  EXPECT_EQ("Touch: cannot open /dev/input/tapwise-no-such-device: No such file or directory\n", ran.out);
  EXPECT_EQ("tapwise: no touch device: /dev/input/tapwise-no-such-device\n", ran.err);
}

// Like any program in a pipeline: when the reader of its output leaves (head), it ends.
TEST(ProbeProcessTest, ProbeEndsWhenTheReaderOfItsOutputLeaves) {
  ProgramRun run;
  run.arguments = {"--probe", "--csv"};
  run.closeOutAfterLines = 3;
  Ran ran = RunProgram(run);
  EXPECT_NE(-3, ran.status) << "it went on reading";
  EXPECT_EQ(0, ran.status) << strsignal(ran.killedBy);
  EXPECT_EQ("", ran.err);
}

}  // namespace
