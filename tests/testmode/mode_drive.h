// The whole program with its test mode, frame by frame: the app's own start, logic, draw
// and shutdown, a scripted pen and pushed pad events, and each drawn frame kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/app.h"
#include "testmode/test_pages.h"
#include "tests/support/program_test.h"

const int PEN_UP = 0;
const int PEN_DOWN = 1;
const int CLICK = 18;

class ModeTest : public ProgramTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  void Start();   // AppStart, as main does it
  void Finish();  // AppShutdown
  // One frame: the pen at screen pixel (x, y), after the events ("j0+N", "j0-N" as in a
  // recorded session) have been pushed.
  void Frame(int pen, int x, int y, const std::vector<std::string>& events = {});
  // A pad-0 button pressed in one frame and released in the next, the pen up at (x, y).
  void Press(int button, int x = 0, int y = 239);
  // Starts the program, opens the test mode with CLICK and turns to the page with R.
  void StartOnPage(int page);
  uint16_t At(int x, int y) const { return frame[y * 320 + x]; }
  TestMode* Mode() const { return loop.testMode; }

  AppLoop loop = {};
  bool started = false;
  std::vector<uint16_t> frame;  // the latest frame as drawn
};

uint16_t CanvasColour(TestMode* mode, int r, int g, int b);  // in the display's format
