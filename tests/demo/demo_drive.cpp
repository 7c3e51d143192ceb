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
  TouchScriptAppend(TouchRecordForPoint(pen, x, y));
  InputUpdate();
  EXPECT_EQ(x, PointerX());
  EXPECT_EQ(y, PointerY());
  EXPECT_EQ(pen, PointerButton());
}
