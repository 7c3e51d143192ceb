#include "tests/demo/demo_drive.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>

void DemoTest::SetUp() {
  SdlTest::SetUp();
  CopyDataFile("demo1.png");
  CopyDataFile("demo2.png");
  screen = ScreenCreate(320, 240, 16);
  ASSERT_NE(nullptr, screen);
  TouchScriptReset();
  InputInit();
}

void DemoTest::TearDown() {
  InputQuit();
  ScreenDestroy(screen);
  SdlTest::TearDown();
}

void FeedPen(int pen, int x, int y) {
  TouchScriptReset();
  TouchScriptAppend(TouchSampleForPoint(pen, x, y));
  InputUpdate();
  EXPECT_EQ(x, PointerX());
  EXPECT_EQ(y, PointerY());
  EXPECT_EQ(pen, PointerButton());
}

int PenWalk::Next(int range) {
  seed = seed * 1103515245u + 12345u;
  return static_cast<int>((seed >> 16) % static_cast<unsigned>(range));
}

void PenWalk::Advance(int centerX, int centerY) {
  if (Next(pen ? upOdds : downOdds) == 0) {
    pen = !pen;
    if (pen) {
      x = centerX + Next(2 * landing + 1) - landing;
      y = centerY + Next(2 * landing + 1) - landing;
    }
  } else if (pen) {
    x += Next(2 * stride + 1) - stride;
    y += Next(2 * stride + 1) - stride;
  }
  x = x < 0 ? 0 : (x > 319 ? 319 : x);
  y = y < 0 ? 0 : (y > 239 ? 239 : y);
}

std::string FloatHex(float value) {
  char text[16];
  snprintf(text, sizeof text, "%08x", Bits(value));
  return text;
}

void SceneTrace::Add(const char* format, ...) {
  char line[256];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  lines.push_back(line);
}

void SceneTrace::Finish() {
  const char* recordDir = getenv("TAPWISE_RECORD_TRACES");
  if (recordDir != nullptr && recordDir[0] != '\0') {
    std::ofstream out(std::string(recordDir) + "/" + name + ".trace");
    for (const std::string& line : lines) out << line << "\n";
    ASSERT_TRUE(out.good()) << "the trace could not be written";
    return;
  }
  std::ifstream kept(std::string(TAPWISE_SOURCE_DIR "/tests/data/") + name + ".trace");
  ASSERT_TRUE(kept.good()) << name << ".trace cannot be read";
  std::string line;
  size_t step = 0;
  while (std::getline(kept, line)) {
    if (!line.empty() && line[0] == '#') continue;
    ASSERT_LT(step, lines.size()) << "the session ended before the trace";
    ASSERT_EQ(line, lines[step]) << "step " << step;
    step += 1;
  }
  EXPECT_EQ(lines.size(), step) << "the session went on after the trace";
}
