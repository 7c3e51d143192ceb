// Recorded sessions: the one reader and writer of the file that the story replay, the
// recording and the probe share. A bad file is an error naming its file and line, never a
// silent zero; a file cut while it was written reads up to its last whole step.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "input/input.h"
#include "session/session.h"
#include "tests/input/pointer_state.h"
#include "tests/support/test_support.h"
#include "tests/support/touch_script.h"

namespace {

const char* const HEADER = "tapwise-session 1\n";

class SessionTest : public SdlTest {};

// Reads every step of a file; gives the reader's result of the last read.
int ReadAll(const std::string& text, std::vector<SessionStep>* steps, std::string* message) {
  WriteFile("s.session", text);
  SessionReader reader;
  if (SessionOpen(&reader, "s.session") != 0) {
    *message = reader.message;
    return -2;
  }
  SessionStep step;
  int result;
  while ((result = SessionRead(&reader, &step)) == 1) steps->push_back(step);
  *message = reader.message;
  SessionClose(&reader);
  return result;
}

TEST_F(SessionTest, ReplaysARecordedSessionThroughThePointer) {
  EXPECT_NONFATAL_FAILURE(LoadSession("missing.session"), "missing.session: No such file or directory");
  WriteFile("s.session", std::string("# comment\n") + HEADER + "- 1/2075/2075\n\n- 0/200/200\n  -  1/3950/3950  \n");
  std::vector<SessionStep> steps = LoadSession("s.session");
  ASSERT_EQ(3u, steps.size());
  TouchScriptReset();
  for (const SessionStep& step : steps) TouchScriptAppend(step.touch.sample);
  InputInit();
  const Pointer expected[] = {{160, 120, 1}, {0, 240, 0}, {320, 0, 1}, {320, 0, 1}};
  for (const Pointer& pointer : expected) {  // the last sample repeats
    InputUpdate();
    EXPECT_EQ(pointer, CurrentPointer());
  }
  InputQuit();
}

TEST_F(SessionTest, EveryFieldReadsBackAsWritten) {
  const std::string lines[] = {
      "- 0/0/0 k+322 k-0",
      "0 65535/65535/65535",
      "1,2,3,4,5,6,7,4294967295 fail k+113 k-27 quit",
      "5000 short j0+11 j255-0 a1.0=-32768 a0.255=32767 =0123abcd",
      "17 off =ffffffff",
  };
  for (const std::string& line : lines) {
    SessionStep step = {};
    char message[SESSION_MESSAGE_SIZE] = "";
    ASSERT_EQ(0, SessionParseStep(line.c_str(), &step, message, sizeof message)) << line << ": " << message;
    char written[SESSION_LINE_MAX];
    ASSERT_LT(0, SessionFormatStep(step, written, sizeof written));
    EXPECT_EQ(line, written);
  }
  SessionStep step = StepFromLine("3,4 7/8/9 j1+18 a2.1=-5 k+13");
  EXPECT_EQ(2, step.tickCount);
  EXPECT_EQ(4u, step.ticks[1]);
  EXPECT_EQ(TOUCH_READ_SAMPLE, step.touch.kind);
  EXPECT_EQ(9, step.touch.sample.rawY);
  ASSERT_EQ(3, step.eventCount);
  EXPECT_EQ(SESSION_BUTTON_DOWN, step.events[0].kind);
  EXPECT_EQ(1, step.events[0].pad);
  EXPECT_EQ(18, step.events[0].code);
  EXPECT_EQ(-5, step.events[1].value);
  EXPECT_EQ(0, step.hasDigest);
}

TEST_F(SessionTest, EveryMalformedLineIsNamedWithItsFileAndLine) {
  struct Bad {
    std::string body;  // after the header
    int line;
    const char* says;
  };
  const Bad cases[] = {
      {"- 1/2075/2075\n- 1/2/x\n", 3, "bad touch read \"1/2/x\""},
      {"- 1/2\n", 2, "bad touch read"},
      {"- 1 2 3\n", 2, "bad touch read \"1\""},
      {"- 70000/1/1\n", 2, "bad touch read"},
      {"- 1/-1/3\n", 2, "bad touch read"},
      {"-\n", 2, "a step needs a clock and a touch read"},
      {"x 0/0/0\n", 2, "unknown header line"},
      {"- 0/0/0\nprogram late\n", 3, "bad clock \"program\""},
      {"4294967296 0/0/0\n", 2, "bad clock"},
      {"1,2,3,4,5,6,7,8,9 0/0/0\n", 2, "bad clock"},
      {"1,,2 0/0/0\n", 2, "bad clock"},
      {"- 0/0/0 j0+256\n", 2, "bad event \"j0+256\""},
      {"- 0/0/0 j+11\n", 2, "bad event"},
      {"- 0/0/0 k+99999999999999999999\n", 2, "bad event"},
      {"- 0/0/0 k+323\n", 2, "bad event \"k+323\""},  // beyond SDL's key values
      {"- 0/0/0 a0.0=32768\n", 2, "bad event"},
      {"- 0/0/0 a0.0=-32769\n", 2, "bad event"},
      {"- 0/0/0 quit =123\n", 2, "bad digest"},
      {"- 0/0/0 =0123456g\n", 2, "bad digest"},
      {"- 0/0/0 \x01\xff\n", 2, "bad event \"??\""},
      {std::string("- 0/0/0 j0+1\0\n", 14), 2, "NUL byte in the line"},
      {"- 0/0/0 " + std::string(5000, 'k') + "\n", 2, "line longer than 4096 characters"},
      {"program a\nprogram b\n", 3, "header line given twice"},
  };
  for (const Bad& bad : cases) {
    SCOPED_TRACE(bad.body.substr(0, 60));
    std::vector<SessionStep> steps;
    std::string message;
    EXPECT_GT(0, ReadAll(HEADER + bad.body, &steps, &message));  // at the open or a step
    std::string where = "s.session:" + std::to_string(bad.line) + ": ";
    EXPECT_EQ(0u, message.rfind(where, 0)) << message;
    EXPECT_NE(std::string::npos, message.find(bad.says)) << message;
  }
}

TEST_F(SessionTest, TooManyEventsInAStepIsAnError) {
  std::string line = "-  0/0/0";
  for (int i = 0; i <= SESSION_MAX_EVENTS; ++i) line += " k+1";
  std::vector<SessionStep> steps;
  std::string message;
  EXPECT_EQ(-1, ReadAll(HEADER + line + "\n", &steps, &message));
  EXPECT_NE(std::string::npos, message.find("more than 128 events")) << message;
}

TEST_F(SessionTest, FilesThatAreNoSessionAreRefusedAtTheOpen) {
  const char* const texts[] = {"",
                               "# only a comment\n",
                               "- 0/0/0\n",
                               "tapwise-session 3\n",
                               "tapwise-session\n",
                               "tapwise-session 1x\n",
                               "\x89PNG\r\n"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::vector<SessionStep> steps;
    std::string message;
    EXPECT_EQ(-2, ReadAll(text, &steps, &message));
    EXPECT_EQ(0u, message.rfind("s.session:", 0)) << message;
  }
}

// The message of SessionOpen for path, as a user without root's right to read any file
// sees it (in a child process that gives that right up).
std::string OpenMessage(const std::string& path) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "pipe failed";
  pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    if (geteuid() == 0 && setuid(65534) != 0) _exit(1);  // nobody
    SessionReader reader;
    std::string message = SessionOpen(&reader, path.c_str()) == 0 ? "opened" : reader.message;
    if (write(pipeFds[1], message.data(), message.size()) < 0) _exit(1);
    _exit(0);
  }
  close(pipeFds[1]);
  std::string message;
  char buffer[256];
  ssize_t got;
  while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) message.append(buffer, static_cast<size_t>(got));
  close(pipeFds[0]);
  waitpid(child, nullptr, 0);
  return message;
}

// A file that cannot be read at all is refused with the system's reason.
TEST_F(SessionTest, AFileThatCannotBeReadIsRefusedWithTheReason) {
  ASSERT_EQ(0, mkdir("folder", 0755));
  WriteFile("secret.session", HEADER);
  ASSERT_EQ(0, chmod("secret.session", 0));
  ASSERT_EQ(0, chmod(dir.c_str(), 0711));  // another user may pass through, not list
  const struct {
    std::string path;
    std::string message;
  } CASES[] = {
      {"missing.session", "missing.session: No such file or directory"},
      {dir + "/folder", dir + "/folder: Is a directory"},
      {dir + "/secret.session", dir + "/secret.session: Permission denied"},
  };
  for (const auto& item : CASES) EXPECT_EQ(item.message, OpenMessage(item.path));
}

// The steps and header of a session as read, or the reader's message where it stops.
std::vector<std::string> ReadAsText(const std::string& text, std::string* header) {
  WriteFile("s.session", text);
  SessionReader reader;
  if (SessionOpen(&reader, "s.session") != 0) return {reader.message};
  *header = std::string(reader.header.program) + "|" + reader.header.touch;
  std::vector<std::string> got;
  SessionStep step;
  static char line[SESSION_LINE_MAX + 1];
  int result;
  while ((result = SessionRead(&reader, &step)) == 1) {
    got.push_back(SessionFormatStep(step, line, sizeof line) >= 0 ? line : "?");
  }
  if (result != 0) got.push_back(reader.message);
  SessionClose(&reader);
  return got;
}

// The same session with CRLF line ends, or with a UTF-8 byte-order mark before it, reads as
// the same steps and header; the line limit of each version counts the characters before
// the line end.
TEST_F(SessionTest, CrlfLineEndsAndAByteOrderMarkReadAsTheSameFile) {
  const struct {
    int version;
    int lineMax;
  } VERSIONS[] = {{1, SESSION_LINE_MAX_V1}, {2, SESSION_LINE_MAX}};
  for (const auto& format : VERSIONS) {
    SCOPED_TRACE("version " + std::to_string(format.version));
    const std::string magic = "tapwise-session " + std::to_string(format.version);
    const std::vector<std::string> lines = {"# written by hand",
                                            magic,
                                            "program tapwise 1.1.0",
                                            "",
                                            "  ",
                                            "# between header lines",
                                            "touch /dev/x",
                                            "- 0/0/0",
                                            "",
                                            "- 0/0/0" + std::string(format.lineMax - 7, ' '),  // exactly at the limit
                                            "1,2 1/2/3 k+5 j0-11 a1.2=-3 quit =0000abcd"};
    auto join = [&lines](const std::string& end, const std::string& start) {
      std::string text = start;
      for (const std::string& line : lines) text += line + end;
      return text;
    };
    std::string header;
    std::vector<std::string> expected = ReadAsText(join("\n", ""), &header);
    ASSERT_EQ(3u, expected.size()) << testing::PrintToString(expected);
    EXPECT_EQ("tapwise 1.1.0|/dev/x", header);
    const std::string BOM = "\xEF\xBB\xBF";
    for (const auto& [end, start] : {std::pair<std::string, std::string>{"\r\n", ""}, {"\n", BOM}, {"\r\n", BOM}}) {
      SCOPED_TRACE((start.empty() ? "" : "BOM, ") + std::string(end == "\n" ? "LF" : "CRLF"));
      std::string again;
      EXPECT_EQ(expected, ReadAsText(join(end, start), &again));
      EXPECT_EQ(header, again);
    }
    for (const std::string end : {"\n", "\r\n"}) {
      std::string ignored;
      std::vector<std::string> got =
          ReadAsText(magic + "\n- 0/0/0" + std::string(format.lineMax - 6, ' ') + end, &ignored);
      EXPECT_EQ("s.session:2: line longer than " + std::to_string(format.lineMax) + " characters", got.back());
    }
  }
}

TEST_F(SessionTest, HeaderLinesAreKept) {
  WriteFile("s.session", std::string(HEADER) +
                             "program tapwise 2\nplatform desktop\n# note\ntouch /dev/x y\n"
                             "started 2026-12-15T10:00:00Z\n- 0/0/0\n");
  SessionReader reader;
  ASSERT_EQ(0, SessionOpen(&reader, "s.session")) << reader.message;
  EXPECT_STREQ("tapwise 2", reader.header.program);
  EXPECT_STREQ("desktop", reader.header.platform);
  EXPECT_STREQ("/dev/x y", reader.header.touch);
  EXPECT_STREQ("2026-12-15T10:00:00Z", reader.header.started);
  SessionStep step;
  EXPECT_EQ(1, SessionRead(&reader, &step));
  EXPECT_EQ(0, SessionRead(&reader, &step));
  SessionClose(&reader);
}

// A recording cut at any byte replays exactly its whole steps before the cut.
TEST_F(SessionTest, ACutFileReadsUpToItsLastWholeStep) {
  FILE* file = fopen("full.session", "w");
  ASSERT_NE(nullptr, file);
  SessionHeader header = {"tapwise", "desktop", "/dev/touchscreen/wm97xx", "now", {}};
  ASSERT_EQ(0, SessionWriteHeader(file, header));
  const char* const lines[] = {"10,11,12,45 0/200/216", "45,45,46,79 1/2075/2075 j0+11",
                               "79,80,80,113 fail j0-11 k+113", "113,113,114,147 short quit"};
  for (const char* line : lines) ASSERT_EQ(0, SessionWriteStep(file, StepFromLine(line)));
  fclose(file);
  std::string full = ReadBytes("full.session");
  size_t headerEnd = full.find("\n10,") + 1;
  for (size_t cut = headerEnd; cut <= full.size(); ++cut) {
    std::vector<SessionStep> steps;
    std::string message;
    ASSERT_EQ(0, ReadAll(full.substr(0, cut), &steps, &message)) << cut << ": " << message;
    size_t whole = 0;
    for (size_t at = headerEnd; at < cut; ++at) whole += full[at] == '\n';
    ASSERT_EQ(whole, steps.size()) << "cut at " << cut;
    for (size_t i = 0; i < steps.size(); ++i) {
      char written[SESSION_LINE_MAX];
      SessionFormatStep(steps[i], written, sizeof written);
      EXPECT_STREQ(lines[i], written);
    }
  }
}

TEST_F(SessionTest, EventsGoToSdlAndBackUnchanged) {
  SessionStep step = StepFromLine("- 0/0/0 k+27 k-275 j0+8 j1-18 a0.1=-20001 quit");
  for (int i = 0; i < step.eventCount; ++i) {
    SessionEvent back = {};
    ASSERT_EQ(1, SessionEventFromSdl(SessionEventToSdl(step.events[i]), &back));
    EXPECT_EQ(step.events[i].kind, back.kind);
    EXPECT_EQ(step.events[i].pad, back.pad);
    EXPECT_EQ(step.events[i].code, back.code);
    EXPECT_EQ(step.events[i].value, back.value);
  }
  SDL_Event motion = {};
  motion.type = SDL_MOUSEMOTION;
  SessionEvent ignored;
  EXPECT_EQ(0, SessionEventFromSdl(motion, &ignored));
}

// ---- version 2: the device's own values, every report with its time, the device header

const char* const HEADER_2 = "tapwise-session 2\n";

TEST_F(SessionTest, VersionTwoFieldsReadBackAsWritten) {
  const std::string lines[] = {
      "- 1/2075/2075:1520/2210 j0+11 =01234567",
      "5 1/0/0:-5/-2147483648/2147483647",
      "10,20 0/200/216:0/4095/0 @1734000000123456:1/1520/2210/87 @1734000000133456:0/1521/2211 "
      "drop=2 k+113",
      "7 fail @18446744073709551615:0/1/2",
      "8 short drop=1",
      "9 off",
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    SessionStep step = {};
    char message[SESSION_MESSAGE_SIZE] = "";
    ASSERT_EQ(0, SessionParseStep(line.c_str(), &step, message, sizeof message, 2)) << message;
    char written[SESSION_LINE_MAX];
    ASSERT_LT(0, SessionFormatStep(step, written, sizeof written));
    EXPECT_EQ(line, written);
  }
  SessionStep step = StepFromLine(lines[2]);
  EXPECT_EQ(1, step.touch.hasValues);
  EXPECT_EQ(4095, step.touch.values.y);
  EXPECT_EQ(0, step.touch.values.pressure);
  ASSERT_EQ(2, step.touch.reportCount);
  EXPECT_EQ(1734000000133456u, step.reports[1].micros);
  EXPECT_EQ(0, step.reports[1].pen);
  EXPECT_EQ(87, step.reports[0].values.pressure);
  EXPECT_EQ(TOUCH_NO_PRESSURE, step.reports[1].values.pressure);
  EXPECT_EQ(2, step.touch.dropped);
  ASSERT_EQ(1, step.eventCount);
}

TEST_F(SessionTest, MalformedVersionTwoFieldsAreNamed) {
  struct Bad {
    const char* header;
    std::string body;
    const char* says;
  };
  std::string reports;
  for (int i = 0; i <= SESSION_MAX_REPORTS; ++i) reports += " @1:0/0/0";
  const Bad cases[] = {
      {HEADER_2, "- 1/2/3:4\n", "bad touch read \"1/2/3:4\""},
      {HEADER_2, "- 1/2/3:4/5/6/7\n", "bad touch read"},
      {HEADER_2, "- 1/2/3:4/2147483648\n", "bad touch read"},
      {HEADER_2, "- 1/2/3 @x\n", "bad report \"@x\""},
      {HEADER_2, "- 1/2/3 @1:2/3/4\n", "bad report"},  // a pen is 0 or 1
      {HEADER_2, "- 1/2/3 @1:1/3\n", "bad report"},
      {HEADER_2, "- 1/2/3 @18446744073709551616:1/3/4\n", "bad report"},
      {HEADER_2, "- 1/2/3 drop=\n", "bad drop count"},
      {HEADER_2, "- 1/2/3 drop=-1\n", "bad drop count"},
      {HEADER_2, "- 1/2/3 k+1 @1:1/2/3\n", "bad event \"@1:1/2/3\""},  // reports come first
      {HEADER_2, "- 0/0/0" + reports + "\n", "more than 256 reports in one step"},
      {HEADER_2, "axes 0 1 2\n", "bad header numbers"},
      {HEADER_2, "pressure 0 x\n", "bad header numbers"},
      {HEADER_2, "axes 0 1 2 3\naxes 0 1 2 3\n", "header line given twice"},
      // version 1 has none of it
      {HEADER, "- 1/2/3:4/5\n", "bad touch read"},
      {HEADER, "- 1/2/3 @1:1/2/3\n", "bad event"},
      {HEADER, "axes 0 1 2 3\n", "unknown header line"},
      {HEADER, "device Pen\n", "unknown header line"},
  };
  for (const Bad& bad : cases) {
    SCOPED_TRACE(bad.body.substr(0, 60));
    std::vector<SessionStep> steps;
    std::string message;
    EXPECT_GT(0, ReadAll(bad.header + bad.body, &steps, &message));
    EXPECT_NE(std::string::npos, message.find(bad.says)) << message;
  }
}

// A version 2 line has room for every report a step can hold; a version 1 line keeps its
// old limit.
TEST_F(SessionTest, EachVersionKeepsItsLineLimit) {
  std::string reports;
  for (int i = 0; i < SESSION_MAX_REPORTS; ++i)
    reports += " @18446744073709551615:1/-2147483648/-2147483648/-2147483647";
  std::string line =
      "4294967295,4294967295,4294967295,4294967295,4294967295,4294967295,4294967295,"
      "4294967295 65535/65535/65535:-2147483648/-2147483648/-2147483647" +
      reports;
  for (int i = 0; i < SESSION_MAX_EVENTS; ++i) line += " a255.255=-32768";
  line += " =ffffffff";
  ASSERT_GT(line.size(), 4096u);
  std::vector<SessionStep> steps;
  std::string message;
  EXPECT_EQ(0, ReadAll(HEADER_2 + line + "\n", &steps, &message)) << message;
  ASSERT_EQ(1u, steps.size());
  EXPECT_EQ(SESSION_MAX_REPORTS, steps[0].touch.reportCount);
  char written[SESSION_LINE_MAX + 1];
  EXPECT_EQ(static_cast<int>(line.size()), SessionFormatStep(steps[0], written, sizeof written));
  steps.clear();
  EXPECT_GT(0, ReadAll(HEADER + line + "\n", &steps, &message));
  EXPECT_NE(std::string::npos, message.find("line longer than 4096 characters")) << message;
}

TEST_F(SessionTest, TheDeviceHeaderIsWrittenAndReadBack) {
  SessionHeader header = {};
  snprintf(header.program, sizeof header.program, "tapwise 9");
  snprintf(header.touch, sizeof header.touch, "/dev/input/event3");
  TouchDeviceInfo& device = header.device;
  snprintf(device.name, sizeof device.name, "ADS7846 Touchscreen");
  device.hasAxes = 1;
  device.x = {-10, 4095, 12};
  device.y = {4095, 0, 15};
  device.hasPressure = 1;
  device.pressure = {0, 255, 0};
  FILE* file = fopen("d.session", "w");
  ASSERT_NE(nullptr, file);
  ASSERT_EQ(0, SessionWriteHeader(file, header));
  fclose(file);
  EXPECT_EQ(
      "tapwise-session 2\nprogram tapwise 9\ntouch /dev/input/event3\n"
      "device ADS7846 Touchscreen\naxes -10 4095 4095 0\npressure 0 255\nresolution 12 15\n",
      ReadBytes("d.session"));
  SessionReader reader;
  ASSERT_EQ(0, SessionOpen(&reader, "d.session")) << reader.message;
  const TouchDeviceInfo& read = reader.header.device;
  EXPECT_EQ(2, reader.version);
  EXPECT_STREQ("ADS7846 Touchscreen", read.name);
  EXPECT_EQ(1, read.hasAxes);
  EXPECT_EQ(-10, read.x.minimum);
  EXPECT_EQ(0, read.y.maximum);
  EXPECT_EQ(15, read.y.resolution);
  EXPECT_EQ(1, read.hasPressure);
  EXPECT_EQ(255, read.pressure.maximum);
  SessionClose(&reader);
}

}  // namespace
