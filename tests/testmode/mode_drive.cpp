#include "tests/testmode/mode_drive.h"

#include <cstring>

#include "screen/screen.h"
#include "tests/support/test_support.h"
#include "tests/support/touch_script.h"

static void KeepFrame(Screen* screen, void* context) {
  auto* pixels = static_cast<std::vector<uint16_t>*>(context);
  SDL_Surface* display = screen->display;
  pixels->resize(320 * 240);
  for (int y = 0; y < 240; ++y) {
    memcpy(&(*pixels)[y * 320], static_cast<Uint8*>(display->pixels) + y * display->pitch, 320 * 2);
  }
}

void ModeTest::SetUp() {
  ProgramTest::SetUp();
  ScreenSetPresentHook(KeepFrame, &frame);
}

void ModeTest::TearDown() {
  if (started) Finish();
  ProgramTest::TearDown();
}

void ModeTest::Start() {
  loop = AppLoop();
  ASSERT_EQ(0, AppStart(&loop));
  started = true;
}

void ModeTest::Finish() {
  AppShutdown(&loop);
  started = false;
}

void ModeTest::Frame(int pen, int x, int y, const std::vector<std::string>& events) {
  for (const std::string& event : events) PushSessionEvents(StepFromLine("- off " + event));
  TouchScriptAppend(TouchSampleForPoint(pen, x, y));
  AppFrameLogic(&loop);
  AppFrameDraw(&loop);
}

void ModeTest::Press(int button, int x, int y) {
  Frame(PEN_UP, x, y, {"j0+" + std::to_string(button)});
  Frame(PEN_UP, x, y, {"j0-" + std::to_string(button)});
}

void ModeTest::StartOnPage(int page) {
  Start();
  Press(CLICK);
  for (int turns = 0; turns < TEST_PAGES && TestModePage(Mode()) != page; ++turns) Press(11);
  ASSERT_EQ(page, TestModePage(Mode()));
}

uint16_t CanvasColour(TestMode* mode, int r, int g, int b) {
  return static_cast<uint16_t>(SDL_MapRGB(mode->canvas->format, r, g, b));
}
