// Recording and replay through the whole program: a scripted run is recorded through the
// real loop, replayed from its file, and every frame and status line must come out the
// same. Cut recordings replay up to their last whole step; bad lines end the replay with the
// reader's message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/modes.h"
#include "app/options.h"
#include "input/input.h"
#include "screen/capture.h"
#include "screen/screen.h"
#include "session/road.h"
#include "tests/support/program_test.h"
#include "tests/support/test_support.h"
#include "tests/support/touch_script.h"
#include "text/text_internal.h"

namespace {

struct Frame {
  std::vector<uint16_t> pixels;
  std::vector<std::string> lines;
};

// A clock that moves when the loop sleeps and, while recording, by a drawing time that
// changes from frame to frame, so the status lines show work, draw times and frame skips.
struct TestClock {
  unsigned now = 7000;
  int frames = 0;
  bool slowDrawing = false;
};
TestClock testClock;

unsigned TestTicks() { return testClock.now; }
void TestDelay(unsigned milliseconds) { testClock.now += milliseconds; }

void GrabFrame(Screen* screen, void* context) {
  static_cast<Frame*>(context)->pixels = SurfacePixels(screen->display);
  testClock.frames += 1;
  if (testClock.slowDrawing) testClock.now += static_cast<unsigned>(testClock.frames * 13 % 45);
}

// A person's run in short: calibrate, take and turn the square, switch demos with R, drag
// and fling the disc, arrow key, axis, volume, a failed and a short touch read, then START
// with SELECT. A step's touch is "fail" or "short" where the read goes wrong.
struct Script {
  std::vector<SessionStep> steps;
  void Pen(int pen, int x, int y, const std::string& events = "") { steps.push_back(PenStep(pen, x, y, events)); }
  void Fault(const char* line) { steps.push_back(StepFromLine(line)); }
  Script() {
    for (int i = 0; i < 5; ++i) Pen(0, 0, 239);
    Pen(1, 100, 100);
    Pen(0, 100, 100);
    Pen(0, 100, 100, "k+273");
    Pen(1, 190, 120, "k-273");
    Pen(1, 205, 130);
    Fault("- fail");
    Pen(1, 190, 150, "a0.0=-30000");
    Fault("- short a0.0=0");
    Pen(0, 190, 150, "j0+11");
    Pen(0, 190, 150, "j0-11");
    Pen(0, 190, 150);
    Pen(0, 190, 150);
    Pen(1, 50, 50);
    Pen(0, 50, 50);
    Pen(0, 50, 50);
    Pen(1, 160, 120);
    Pen(1, 180, 120);
    Pen(1, 200, 120);
    for (int i = 0; i < 6; ++i) Pen(0, 200, 120);
    Pen(0, 200, 120, "j0+16");
    Pen(0, 200, 120, "j0-16 j0+8");
    Pen(0, 200, 120, "j0+9");
  }
};

class ReplayProgramTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    testClock = TestClock();
    static const RoadClock clock = {TestTicks, TestDelay};
    RoadSetClock(&clock);
  }

  // Runs the program with the options until it quits (at most `limit` frames); the script's
  // steps, when given, feed the touch panel and SDL's queue.
  // grab: each frame's pixels and lines go into the result through a hook of the test's,
  // in place of the program's own (which keeps and compares the frame digests).
  std::vector<Frame> Run(const AppOptions& options, const std::vector<SessionStep>& steps, size_t limit,
                         bool grab = true) {
    TouchScriptReset();
    for (const SessionStep& step : steps) {
      if (step.touch.kind == TOUCH_READ_SAMPLE) TouchScriptAppend(step.touch.sample);
    }
    EXPECT_EQ(0, AppModesBegin(options));
    AppLoop loop = {};
    EXPECT_EQ(0, AppStart(&loop));
    std::vector<Frame> frames;
    int quit = 0;
    while (!quit && frames.size() < limit) {
      size_t i = frames.size();
      if (i < steps.size()) {
        PushSessionEvents(steps[i]);
        if (steps[i].touch.kind == TOUCH_READ_FAILED) TouchScriptFailReads(1, -1);
        if (steps[i].touch.kind == TOUCH_READ_SHORT) TouchScriptFailReads(1, 9);
      }
      frames.emplace_back();
      quit = RunFrame(&loop, &frames.back(), grab);
    }
    AppShutdown(&loop);
    differing = AppModesEnd();
    return frames;
  }

  // One frame of the loop: its status lines and, with grab, the pixels it presented go into
  // *frame. Gives what AppFrameDraw gives: 1 to quit.
  static int RunFrame(AppLoop* loop, Frame* frame, bool grab = true) {
    AppFrameLogic(loop);
    for (int line = 0; line < TextLineCount(); ++line) frame->lines.push_back(TextLine(line));
    if (grab) ScreenSetPresentHook(GrabFrame, frame);
    return AppFrameDraw(loop);
  }

  int differing = 0;  // replayed frames that differed from the recording, in the last Run

  std::vector<Frame> Record(const std::vector<SessionStep>& steps, const char* path) {
    AppOptions options = {};
    options.record = path;
    testClock.slowDrawing = true;
    std::vector<Frame> frames = Run(options, steps, steps.size() + 5);
    testClock.slowDrawing = false;
    return frames;
  }

  std::vector<Frame> Replay(const char* path, size_t limit) {
    AppOptions options = {};
    options.replay = path;
    testClock.now = 1;  // far from the recorded clock: only the file's readings may count
    return Run(options, {}, limit);
  }

  static void ExpectSameFrames(const std::vector<Frame>& expected, const std::vector<Frame>& got, size_t count) {
    ASSERT_EQ(count, got.size());
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(expected[i].lines, got[i].lines) << "frame " << i;
      EXPECT_TRUE(expected[i].pixels == got[i].pixels) << "frame " << i << " differs";
    }
  }
};

TEST_F(ReplayProgramTest, ReplayDrawsTheRecordedFramesPixelForPixel) {
  Script script;
  std::vector<Frame> recorded = Record(script.steps, "run.session");
  ASSERT_EQ(script.steps.size(), recorded.size());

  std::string file = ReadBytes("run.session");
  EXPECT_EQ(0u, file.find("tapwise-session 2\nprogram tapwise " + std::string(APP_VERSION) +
                          "\nplatform scripted\ntouch touch script\nstarted 20"));
  std::vector<SessionStep> kept = LoadSession("run.session");
  ASSERT_EQ(script.steps.size(), kept.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(script.steps[i].touch.kind, kept[i].touch.kind) << "step " << i;
    EXPECT_EQ(script.steps[i].eventCount, kept[i].eventCount) << "step " << i;
    EXPECT_EQ(i == 0 ? 5 : 4, kept[i].tickCount) << "step " << i;
  }
  // the drawing times show: some frames took longer than a frame
  bool slowFrame = false;
  for (const Frame& frame : recorded) {
    slowFrame = slowFrame || std::find(frame.lines.begin(), frame.lines.end(), "Frame Skip : 1") != frame.lines.end();
  }
  EXPECT_TRUE(slowFrame);

  std::vector<Frame> replayed = Replay("run.session", script.steps.size() + 5);
  EXPECT_EQ(0, TouchScriptReads()) << "the replay read the touch device";
  ExpectSameFrames(recorded, replayed, recorded.size());
}

TEST_F(ReplayProgramTest, RunWithoutTouchDeviceReplaysWithoutOne) {
  Script script;
  std::vector<SessionStep> steps(script.steps.end() - 6, script.steps.end());
  for (SessionStep& step : steps) step.touch.kind = TOUCH_READ_OFF;
  TouchScriptSetMissing(1);
  AppOptions options = {};
  options.record = "off.session";
  std::vector<Frame> recorded;
  {
    // Run() resets the script, which would bring the device back
    EXPECT_EQ(0, AppModesBegin(options));
    AppLoop loop = {};
    ASSERT_EQ(0, AppStart(&loop));
    for (const SessionStep& step : steps) {
      PushSessionEvents(step);
      recorded.emplace_back();
      AppFrameLogic(&loop);
      for (int line = 0; line < TextLineCount(); ++line) recorded.back().lines.push_back(TextLine(line));
      ScreenSetPresentHook(GrabFrame, &recorded.back());
      AppFrameDraw(&loop);
    }
    AppShutdown(&loop);
    AppModesEnd();
  }
  EXPECT_EQ("Pointing Device Disable. 0", recorded[0].lines[1]);
  for (const SessionStep& step : LoadSession("off.session")) EXPECT_EQ(TOUCH_READ_OFF, step.touch.kind);
  std::vector<Frame> replayed = Replay("off.session", steps.size() + 5);
  ExpectSameFrames(recorded, replayed, recorded.size());
}

TEST_F(ReplayProgramTest, RecordingOverTheReplayedSessionIsRefused) {
  const std::string session = "tapwise-session 1\n- 0/200/3950\n- 1/500/500\n";
  WriteFile("same.session", session);
  ASSERT_EQ(0, symlink("same.session", "link.session"));
  AppOptions options = {};
  options.replay = "same.session";
  options.record = "./link.session";
  EXPECT_EQ(-1, AppModesBegin(options));
  EXPECT_EQ(session, ReadBytes("same.session"));
}

TEST_F(ReplayProgramTest, ReplayRecordedAgainKeepsStepsAndNamesItsSourceOnOneLine) {
  Script script;
  std::vector<Frame> recorded = Record(script.steps, "run.session");
  ASSERT_EQ(0, rename("run.session", "odd\nname.session"));
  AppOptions options = {};
  options.replay = "odd\nname.session";
  options.record = "again.session";
  std::vector<Frame> replayed = Run(options, {}, script.steps.size() + 5);
  ExpectSameFrames(recorded, replayed, recorded.size());
  EXPECT_NE(std::string::npos, ReadBytes("again.session").find("\ntouch replay of odd?name.session\n"));
  std::vector<SessionStep> first = LoadSession("odd\nname.session");
  std::vector<SessionStep> again = LoadSession("again.session");
  ASSERT_EQ(first.size(), again.size());
  for (size_t i = 0; i < first.size(); ++i) {
    char a[SESSION_LINE_MAX + 1], b[SESSION_LINE_MAX + 1];
    SessionFormatStep(first[i], a, sizeof a);
    SessionFormatStep(again[i], b, sizeof b);
    // the replay hands out a quit request with its last step
    EXPECT_EQ(std::string(a) + (i + 1 == first.size() ? " quit" : ""), b) << "step " << i;
  }
}

TEST_F(ReplayProgramTest, CutRecordingReplaysItsWholeStepsThenQuits) {
  Script script;
  std::vector<Frame> recorded = Record(script.steps, "run.session");
  std::string file = ReadBytes("run.session");
  // cut inside the twentieth step's line
  size_t cut = 0;
  for (int lines = 0; lines < 5 + 20; ++lines) cut = file.find('\n', cut) + 1;
  WriteFile("cut.session", file.substr(0, cut + 7));
  std::vector<Frame> replayed = Replay("cut.session", script.steps.size() + 5);
  ExpectSameFrames(recorded, replayed, 20);
  EXPECT_STREQ("", RoadReplayFault());
}

// What the input module sees of a replay, step by step, until the replay requests quitting.
struct Seen {
  std::vector<std::vector<int>> steps;  // pointer x, y, pen and pad 0's bits
  bool refused = false;
  std::string fault;
};

Seen ReplayInput(const char* path, int hold = 0, int extra = 0) {
  Seen seen;
  char message[SESSION_MESSAGE_SIZE];
  if (RoadReplay(path, hold, message, sizeof message) != 0) {
    seen.refused = true;
    seen.fault = message;
    return seen;
  }
  InputInit();
  for (int i = 0; i < 1000; ++i) {
    InputUpdate();
    seen.steps.push_back({PointerX(), PointerY(), PointerButton(), static_cast<int>(PadHeld(0))});
    if (InputQuitRequested() || (hold && i >= RoadStepsReplayed() - 1 + extra)) break;
  }
  seen.fault = RoadReplayFault();
  InputQuit();
  RoadStop();
  return seen;
}

TEST_F(ReplayProgramTest, RecordingCutAtEveryByteReplaysUpToItsLastWholeStep) {
  Script script;
  Record(script.steps, "run.session");
  std::string file = ReadBytes("run.session");
  Seen whole = ReplayInput("run.session");
  ASSERT_EQ(script.steps.size(), whole.steps.size());
  size_t headerEnd = 0;
  for (int lines = 0; lines < 5; ++lines) headerEnd = file.find('\n', headerEnd) + 1;
  for (size_t length = 0; length <= file.size(); ++length) {
    WriteFile("cut.session", file.substr(0, length));
    Seen cut = ReplayInput("cut.session");
    size_t magicEnd = file.find('\n') + 1;
    if (length < magicEnd) {
      EXPECT_TRUE(cut.refused) << length;
      EXPECT_NE(std::string::npos, cut.fault.find("cut.session:")) << cut.fault;
      continue;
    }
    size_t wholeSteps = 0;
    for (size_t i = headerEnd; i < length; ++i) wholeSteps += file[i] == '\n';
    ASSERT_FALSE(cut.refused) << length << ": " << cut.fault;
    EXPECT_EQ("", cut.fault) << length;
    // with no whole step the program still runs one update, which asks to quit
    ASSERT_EQ(wholeSteps > 0 ? wholeSteps : 1, cut.steps.size()) << "cut at byte " << length;
    for (size_t i = 0; i < wholeSteps; ++i) EXPECT_EQ(whole.steps[i], cut.steps[i]) << length;
  }
}

TEST_F(ReplayProgramTest, HoldKeepsTheLastStepWithoutQuitting) {
  WriteFile("hold.session", "tapwise-session 1\n10 1/1000/1000\n20 1/2000/3000 j0+12\n");
  Seen held = ReplayInput("hold.session", 1, 5);
  ASSERT_EQ(7u, held.steps.size());
  for (size_t i = 2; i < held.steps.size(); ++i) EXPECT_EQ(held.steps[1], held.steps[i]);
  Seen ended = ReplayInput("hold.session");
  EXPECT_EQ(2u, ended.steps.size());
}

// A recording's last step holds the quit that ended it (here START with SELECT). With hold
// that step is played, its frame presented, and then the frame stays: no step runs and
// nothing is drawn, only time passes, until a quit from outside the replay.
TEST_F(ReplayProgramTest, HoldStaysOnTheLastFrameUntilAQuitFromOutside) {
  Script script;
  std::vector<Frame> recorded = Record(script.steps, "run.session");
  const struct {
    const char* what;
    void (*push)();
  } outside[] = {
      {"closing the window", PushQuit},
      {"Escape", [] { PushKey(true, SDLK_ESCAPE); }},
  };
  for (const auto& item : outside) {
    SCOPED_TRACE(item.what);
    AppOptions options = {};
    options.replay = "run.session";
    options.hold = 1;
    testClock.now = 1;
    ASSERT_EQ(0, AppModesBegin(options));
    AppLoop loop = {};
    ASSERT_EQ(0, AppStart(&loop));
    std::vector<Frame> frames(recorded.size() + 10);
    for (Frame& frame : frames) ASSERT_EQ(0, RunFrame(&loop, &frame));
    EXPECT_EQ(static_cast<int>(recorded.size()), loop.stepCount);
    for (size_t i = 0; i < recorded.size(); ++i) {
      EXPECT_EQ(recorded[i].lines, frames[i].lines) << "frame " << i;
      EXPECT_TRUE(recorded[i].pixels == frames[i].pixels) << "frame " << i << " differs";
    }
    for (size_t i = recorded.size(); i < frames.size(); ++i) {
      EXPECT_TRUE(frames[i].pixels.empty()) << "frame " << i << " was presented";
    }
    unsigned before = testClock.now;
    Frame held;
    EXPECT_EQ(0, RunFrame(&loop, &held));
    EXPECT_EQ(before + FRAME_MS, testClock.now);
    item.push();
    EXPECT_EQ(1, RunFrame(&loop, &held));
    EXPECT_EQ(static_cast<int>(recorded.size()), loop.stepCount);
    AppShutdown(&loop);
    EXPECT_EQ(0, AppModesEnd());
  }
}

// The recording keeps each frame's digest; its replay compares them and names the first
// step whose frame differs, and with a capture keeps that frame.
TEST_F(ReplayProgramTest, RecordedDigestsAreCheckedOnReplay) {
  Script script;
  AppOptions record = {};
  record.record = "run.session";
  Run(record, script.steps, script.steps.size() + 5, false);
  std::vector<SessionStep> kept = LoadSession("run.session");
  ASSERT_EQ(script.steps.size(), kept.size());
  for (const SessionStep& step : kept) ASSERT_EQ(1, step.hasDigest);
  EXPECT_NE(kept[0].digest, kept[6].digest);  // the square moved

  AppOptions replay = {};
  replay.replay = "run.session";
  testing::internal::CaptureStderr();
  Run(replay, {}, kept.size() + 5, false);
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  EXPECT_EQ(0, differing);

  // step 12 is line 17 of the file, after the five header lines
  std::string file = ReadBytes("run.session");
  char wrong[16], right[16];
  snprintf(right, sizeof right, "=%08x", kept[11].digest);
  snprintf(wrong, sizeof wrong, "=%08x", kept[11].digest ^ 1u);
  size_t at = file.find(right);
  ASSERT_NE(std::string::npos, at);
  WriteFile("odd.session", file.replace(at, 9, wrong));
  replay.replay = "odd.session";
  if (CaptureAvailable()) {
    replay.capture = "shots";
    replay.captureEvery = 1000;
  }
  testing::internal::CaptureStderr();
  Run(replay, {}, kept.size() + 5, false);
  char expected[160];
  snprintf(expected, sizeof expected,
           "tapwise: replay: odd.session:17: step 12 drew %08x, the session has %08x\n"
           "tapwise: replay: 1 of %zu frames differ from the session\n",
           kept[11].digest, kept[11].digest ^ 1u, kept.size());
  EXPECT_EQ(expected, testing::internal::GetCapturedStderr());
  EXPECT_EQ(1, differing);
  if (CaptureAvailable()) {
    EXPECT_FALSE(ReadBytes("shots/step-000012.png").empty()) << "the differing frame is kept";
    EXPECT_TRUE(ReadBytes("shots/step-000011.png").empty());
  }

  replay.noCheck = 1;
  replay.capture = nullptr;
  testing::internal::CaptureStderr();
  Run(replay, {}, kept.size() + 5, false);
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  EXPECT_EQ(0, differing);
}

// What a probe or a calibration needs of a replay: the device's own values and every
// report with its time, as the live device gave them, and what the device said of itself.
TEST_F(ReplayProgramTest, ReplayHandsOutTheRecordedDeviceValuesAndReports) {
  TouchScriptReset();
  TouchDeviceInfo info = {};
  snprintf(info.name, sizeof info.name, "Panel\x1b[2J");  // an escape must not break the header
  info.hasAxes = 1;
  info.x = {0, 4095, 0};
  info.y = {4095, 0, 0};
  info.hasPressure = 1;
  info.pressure = {0, 255, 0};
  TouchScriptSetInfo(info);
  struct Live {
    TouchRead read;
    std::vector<TouchReport> reports;
  };
  std::vector<Live> live;
  for (int i = 0; i < 4; ++i) {
    TouchRead read = {};
    read.kind = TOUCH_READ_SAMPLE;
    read.sample = TouchSampleForPoint(i > 0, 10 * i, 20 * i);
    read.hasValues = 1;
    read.values = {100 * i, 4000 - 100 * i, 30 * i};
    read.dropped = i == 2;
    std::vector<TouchReport> reports;
    for (int r = 0; r < i; ++r) reports.push_back({1000000u * i + 5000u * r, 1, {100 * i + r, 7, r}});
    live.push_back({read, reports});
    TouchScriptAppendRead(read, reports);
  }
  SessionHeader header = {};
  ASSERT_EQ(0, RoadRecord("device.session", header));
  InputInit();
  for (size_t i = 0; i < live.size(); ++i) InputUpdate();
  InputQuit();
  RoadStop();
  EXPECT_NE(std::string::npos, ReadBytes("device.session").find("\ndevice Panel?[2J\naxes 0 4095 4095 0\n"));

  char message[SESSION_MESSAGE_SIZE];
  ASSERT_EQ(0, RoadReplay("device.session", 0, message, sizeof message)) << message;
  InputInit();
  EXPECT_STREQ("Panel?[2J", RoadTouchInfo().name);
  EXPECT_EQ(4095, RoadTouchInfo().y.minimum);
  EXPECT_EQ(255, RoadTouchInfo().pressure.maximum);
  for (const Live& step : live) {
    InputUpdate();
    const TouchRead& read = PointerLastRead();
    EXPECT_EQ(step.read.values.x, read.values.x);
    EXPECT_EQ(step.read.values.y, read.values.y);
    EXPECT_EQ(step.read.values.pressure, read.values.pressure);
    EXPECT_EQ(step.read.dropped, read.dropped);
    const TouchReport* reports = nullptr;
    ASSERT_EQ(static_cast<int>(step.reports.size()), RoadTouchReports(&reports));
    for (size_t r = 0; r < step.reports.size(); ++r) {
      EXPECT_EQ(step.reports[r].micros, reports[r].micros);
      EXPECT_EQ(step.reports[r].values.x, reports[r].values.x);
      EXPECT_EQ(step.reports[r].values.pressure, reports[r].values.pressure);
    }
  }
  InputQuit();
  RoadStop();
  EXPECT_EQ(0, TouchScriptReads() - static_cast<int>(live.size())) << "the replay read the device";
}

struct BadLine {
  const char* what;
  std::string line;
  const char* message;
};

// The reader's own refusals are tabled with the reader; here what the replay makes of them:
// a bad line, or a step that says the touch device came or went (which only the replay can
// tell), ends the replay after the step before it, with the message.
TEST_F(ReplayProgramTest, BadLineEndsTheReplayThereWithItsMessage) {
  const BadLine cases[] = {
      {"bad clock", "99999999999 1/2/3", "bad clock \"99999999999\""},
      {"device gone", "- off", "touch read \"off\" in a session with a touch device"},
  };
  for (const BadLine& bad : cases) {
    WriteFile("bad.session",
              "tapwise-session 1\n# two good steps\n- 0/200/3950\n- 1/500/500\n" + bad.line + "\n- 1/600/600\n");
    Seen seen = ReplayInput("bad.session");
    ASSERT_FALSE(seen.refused) << bad.what;
    EXPECT_EQ(2u, seen.steps.size()) << bad.what;
    EXPECT_EQ(0u, seen.fault.find("bad.session:5: ")) << bad.what << ": " << seen.fault;
    EXPECT_NE(std::string::npos, seen.fault.find(bad.message)) << bad.what << ": " << seen.fault;
  }
  WriteFile("off.session", "tapwise-session 1\n- off\n- 1/500/500\n");
  Seen appeared = ReplayInput("off.session");
  EXPECT_EQ(1u, appeared.steps.size());
  EXPECT_NE(std::string::npos, appeared.fault.find("off.session:3: a touch read in a session without"));
}

// A file the reader refuses at the open is no replay, and the program is told why.
TEST_F(ReplayProgramTest, FileThatIsNoSessionIsRefused) {
  WriteFile("refused.session", "hello\n");
  Seen seen = ReplayInput("refused.session");
  EXPECT_TRUE(seen.refused);
  EXPECT_EQ("refused.session:1: not a tapwise session", seen.fault);
}

}  // namespace
