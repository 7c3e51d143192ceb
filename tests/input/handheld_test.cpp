#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "input/input.h"
#include "platform/display.h"
#include "tests/support/test_support.h"

// This program is linked with open, read and close wrapped, so that it sees every call the
// handheld build makes; an open of the touch device may be sent to a file of samples.
namespace {

const char* const TOUCH_PATH = "/dev/touchscreen/wm97xx";

struct TouchCalls {
  std::string redirect;  // the file an open of the touch device reaches; empty: the real path
  int opens;
  int openFlags;
  int touchFd;  // what the latest open of the touch device gave
  int reads;    // reads of that descriptor, -1 included
  int closes;
};

TouchCalls calls;

bool IsTouchFd(int fd) { return calls.opens > 0 && fd == calls.touchFd; }

}  // namespace

extern "C" {
int __real_open(const char* path, int flags, ...);
ssize_t __real_read(int fd, void* buffer, size_t size);
int __real_close(int fd);

int __wrap_open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if (strcmp(path, TOUCH_PATH) != 0) return __real_open(path, flags, mode);
  calls.opens += 1;
  calls.openFlags = flags;
  calls.touchFd = __real_open(calls.redirect.empty() ? path : calls.redirect.c_str(), flags, mode);
  return calls.touchFd;
}

ssize_t __wrap_read(int fd, void* buffer, size_t size) {
  if (IsTouchFd(fd)) calls.reads += 1;
  return __real_read(fd, buffer, size);
}

int __wrap_close(int fd) {
  if (IsTouchFd(fd)) calls.closes += 1;
  return __real_close(fd);
}
}

namespace {

// What four updates show after a calibrating pen-up sample at raw (2075, 2075) and a pen-down
// one at raw (200, 200): after those two, whatever the reads give, the last stays.
struct PointerSeen {
  int x, y, button;
};
const PointerSeen PEN_UP_THEN_DOWN[] = {{120, 90, 0}, {-40, 210, 1}, {-40, 210, 1}, {-40, 210, 1}};

void ExpectPenUpThenDownAndKept() {
  for (const PointerSeen& expected : PEN_UP_THEN_DOWN) {
    InputUpdate();
    EXPECT_EQ(expected.x, PointerX());
    EXPECT_EQ(expected.y, PointerY());
    EXPECT_EQ(expected.button, PointerButton());
  }
}

std::string SampleBytes(int pen, int rawX, int rawY) {
  TouchSample sample = {};
  sample.pen = static_cast<uint16_t>(pen);
  sample.rawX = static_cast<uint16_t>(rawX);
  sample.rawY = static_cast<uint16_t>(rawY);
  return std::string(reinterpret_cast<const char*>(&sample), sizeof sample);
}

}  // namespace

class HandheldTest : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    calls = TouchCalls();
  }
};

TEST_F(HandheldTest, WithoutTheDeviceThePointerIsDisabledAndNothingIsRead) {
  if (access(TOUCH_PATH, F_OK) == 0) GTEST_SKIP() << "this machine has the touch device";
  InputInit();
  EXPECT_EQ(1, calls.opens);
  // the open does not wait for the other end; the descriptor then reads in blocking mode
  EXPECT_EQ(O_RDONLY | O_NOCTTY | O_NONBLOCK, calls.openFlags);
  EXPECT_EQ(-1, calls.touchFd);
  EXPECT_EQ(0, PointerEnabled());
  for (int update = 0; update < 5; ++update) {
    InputUpdate();
    EXPECT_EQ(0, PointerX());
    EXPECT_EQ(0, PointerY());
    EXPECT_EQ(0, PointerButton());
  }
  EXPECT_EQ(0, calls.reads);
  InputQuit();
  EXPECT_EQ(0, calls.closes);
}

TEST_F(HandheldTest, ReadsOneSampleAnUpdateFromTheDeviceAndClosesIt) {
  // a calibrating pen-up sample, a pen-down one, then a torn one and the end of the data,
  // from a FIFO standing in for the driver, whose writer has left once they are written
  calls.redirect = dir + "/touch";
  ASSERT_EQ(0, mkfifo(calls.redirect.c_str(), 0600));
  InputInit();
  ASSERT_EQ(1, PointerEnabled());
  std::string samples =
      SampleBytes(0, 2075, 2075) + SampleBytes(1, 200, 200) + SampleBytes(1, 3950, 3950).substr(0, 10);
  int writer = open(calls.redirect.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_NE(-1, writer);
  ASSERT_EQ(static_cast<ssize_t>(samples.size()), write(writer, samples.data(), samples.size()));
  close(writer);
  EXPECT_EQ(0, fcntl(calls.touchFd, F_GETFL) & O_NONBLOCK) << "reads in blocking mode";
  ExpectPenUpThenDownAndKept();
  EXPECT_EQ(static_cast<int>(std::size(PEN_UP_THEN_DOWN)), calls.reads);
  int fd = calls.touchFd;
  InputQuit();
  EXPECT_EQ(1, calls.closes);
  EXPECT_EQ(-1, fcntl(fd, F_GETFD));
}

// A device that goes quiet, or whose other end never opens (here a FIFO standing in for the
// driver), must not hold the open or an update: a step without data in time counts as a
// failed read and keeps the previous sample. A hang ends the test program.
class SilentDeviceTest : public HandheldTest {
 protected:
  void SetUp() override {
    HandheldTest::SetUp();
    calls.redirect = dir + "/touch";
    ASSERT_EQ(0, mkfifo(calls.redirect.c_str(), 0600));
    struct sigaction hang = {};
    hang.sa_handler = Hung;
    sigaction(SIGALRM, &hang, &previous);
    alarm(HANG_SECONDS);
  }
  void TearDown() override {
    alarm(0);
    sigaction(SIGALRM, &previous, nullptr);
    HandheldTest::TearDown();
  }
  static void Hung(int) {
    const char message[] = "the touch device held the program\n";
    (void)!write(STDERR_FILENO, message, sizeof message - 1);
    _exit(3);
  }
  static const unsigned HANG_SECONDS = 20;
  struct sigaction previous = {};
};

TEST_F(SilentDeviceTest, DeviceThatStopsWritingKeepsTheLastSample) {
  int writer = open(calls.redirect.c_str(), O_RDWR);  // a writer there from the start
  ASSERT_NE(-1, writer);
  std::string samples = SampleBytes(0, 2075, 2075) + SampleBytes(1, 200, 200);
  ASSERT_EQ(static_cast<ssize_t>(samples.size()), write(writer, samples.data(), samples.size()));
  InputInit();
  ASSERT_EQ(1, PointerEnabled());
  ExpectPenUpThenDownAndKept();
  EXPECT_EQ(2, calls.reads) << "no read without data";
  InputQuit();
  close(writer);
}

TEST_F(SilentDeviceTest, DeviceWhoseWriterNeverOpensNeitherHoldsTheOpenNorTheUpdates) {
  InputInit();
  ASSERT_EQ(1, PointerEnabled());
  for (int update = 0; update < 4; ++update) {
    InputUpdate();
    EXPECT_EQ(0, PointerButton());
  }
  EXPECT_EQ(0, calls.reads);
  InputQuit();
  EXPECT_EQ(1, calls.closes);
}

TEST_F(HandheldTest, NoKeysStandInForPadButtons) {
  InputInit();
  InputUpdate();
  for (SDLKey key : {SDLK_l, SDLK_r, SDLK_RETURN, SDLK_BACKSPACE, SDLK_EQUALS, SDLK_MINUS, SDLK_k}) PushKey(true, key);
  InputUpdate();
  EXPECT_EQ(0u, PadHeld(0));
  EXPECT_EQ(0, InputQuitRequested());
  InputQuit();
}

// The handheld draws on its framebuffer: neither an X display nor a named driver is needed.
TEST(HandheldDisplay, IsThereWithoutAnXDisplay) {
  const char* driver = getenv("SDL_VIDEODRIVER");
  const char* display = getenv("DISPLAY");
  std::string savedDriver = driver != nullptr ? driver : "", savedDisplay = display != nullptr ? display : "";
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
  EXPECT_EQ(1, DisplayAvailable());
  EXPECT_EQ(nullptr, DisplayDriverWanted());  // whatever driver SDL finds
  setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
  if (display != nullptr) setenv("DISPLAY", savedDisplay.c_str(), 1);
}
