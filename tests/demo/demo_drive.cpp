#include "tests/demo/demo_drive.h"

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
