// Recorded sessions: the one reader and writer of the file that the story replay, the
// recording and the probe share. A bad file is an error naming its file and line, never a
// silent zero; a file cut while it was written reads up to its last whole step.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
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
  EXPECT_NONFATAL_FAILURE(LoadSession("missing.session"), "missing.session: cannot be read");
  WriteFile("s.session", std::string("# comment\n") + HEADER +
                             "- 1/2075/2075\n\n- 0/200/200\n  -  1/3950/3950  \n");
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
    ASSERT_EQ(0, SessionParseStep(line.c_str(), &step, message, sizeof message)) << line << ": "
                                                                                   << message;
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
  const char* const texts[] = {"", "# only a comment\n", "- 0/0/0\n", "tapwise-session 2\n",
                               "tapwise-session\n", "tapwise-session 1x\n", "\x89PNG\r\n"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::vector<SessionStep> steps;
    std::string message;
    EXPECT_EQ(-2, ReadAll(text, &steps, &message));
    EXPECT_EQ(0u, message.rfind("s.session:", 0)) << message;
  }
  SessionReader reader;
  EXPECT_EQ(-1, SessionOpen(&reader, "missing.session"));
  EXPECT_STREQ("missing.session: cannot be read", reader.message);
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
  SessionHeader header = {"tapwise", "desktop", "/dev/touchscreen/wm97xx", "now"};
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

}  // namespace
