// The pad page and the pen trace page through the whole program: pushed pad events light
// the boxes and count presses; a scripted stroke leaves its lines on the screen.
#include <gtest/gtest.h>

#include "tests/support/touch_script.h"
#include "tests/testmode/mode_drive.h"

namespace {

class PadPageTest : public ModeTest {
 protected:
  void SetUp() override {
    ModeTest::SetUp();
    StartOnPage(TEST_PAGE_PAD);
  }
  // A pixel of the box's fill that no label reaches.
  uint16_t Fill(int pad, int button) const {
    SDL_Rect box = PadPageBox(pad, button);
    return At(box.x + box.w - 2, box.y + box.h - 2);
  }
  int Presses(int pad, int button) const { return Mode()->pad.presses[pad][button]; }
};

TEST_F(PadPageTest, EachButtonLightsItsOwnBoxWhileHeldAndCountsItsPresses) {
  const TestPalette& colours = Mode()->colours;
  // L, R and CLICK turn the pages and close the mode; they have a test of their own
  for (int button = 0; button < PAD_BUTTONS; ++button) {
    if (button == 10 || button == 11 || button == CLICK) continue;
    SCOPED_TRACE(testing::Message() << "button " << button);
    Frame(PEN_UP, 0, 239, {"j0+" + std::to_string(button)});
    for (int other = 0; other < PAD_BUTTONS; ++other) {
      EXPECT_EQ(other == button ? colours.lit : colours.dim, Fill(0, other)) << "box " << other;
    }
    EXPECT_EQ(1, Presses(0, button));
    Frame(PEN_UP, 0, 239, {"j0-" + std::to_string(button)});
    EXPECT_EQ(colours.dim, Fill(0, button));
    Press(button);
    EXPECT_EQ(2, Presses(0, button));
  }
}

TEST_F(PadPageTest, AGhostPressWithinOneStepCountsWithoutLighting) {
  Frame(PEN_UP, 0, 239, {"j0+13", "j0-13"});
  EXPECT_EQ(1, Presses(0, 13));
  EXPECT_EQ(Mode()->colours.dim, Fill(0, 13));
}

TEST_F(PadPageTest, PageTurnsAndTheSecondPadAreCountedToo) {
  Press(11);  // to the sound page
  Press(10);  // back
  EXPECT_EQ(TEST_PAGE_PAD, TestModePage(Mode()));
  EXPECT_EQ(1, Presses(0, 10));
  EXPECT_EQ(3, Presses(0, 11));  // two turns on the way here, one away
  PushJoyButton(true, 1, 5);
  Frame(PEN_UP, 0, 239);
  EXPECT_EQ(1, Presses(1, 5));
  EXPECT_EQ(0, Presses(0, 5));
}

TEST_F(PadPageTest, AxisValuesAreKeptWithoutChangingThePadBits) {
  PushJoyAxis(0, 2, 12345);
  PushJoyAxis(0, 0, -20000);
  Frame(PEN_UP, 0, 239);
  EXPECT_EQ(12345, PadAxis(0, 2));
  EXPECT_EQ(-20000, PadAxis(0, 0));
  EXPECT_EQ(0u, PadHeld(0));
}

TEST_F(PadPageTest, ReopeningStartsTheCountsAfresh) {
  Press(12);
  Press(CLICK);
  Press(CLICK);
  EXPECT_EQ(0, Presses(0, 12));
  EXPECT_EQ(TEST_PAGE_TRACE, TestModePage(Mode()));
}

class TracePageTest : public ModeTest {
 protected:
  void SetUp() override {
    ModeTest::SetUp();
    StartOnPage(TEST_PAGE_TRACE);
  }
  void Stroke(const std::vector<std::pair<int, int>>& points) {
    for (const auto& point : points) Frame(PEN_DOWN, point.first, point.second);
    Frame(PEN_UP, 300, 20);  // the crosshair goes where the stroke is not
  }
};

const std::vector<std::pair<int, int>> FIRST = {{60, 100}, {100, 110}, {140, 150}, {200, 150}};
const std::vector<std::pair<int, int>> SECOND = {{60, 180}, {260, 90}};

TEST_F(TracePageTest, AStrokeIsDrawnAsConnectedLinesAndOlderOnesFade) {
  const TestPalette& colours = Mode()->colours;
  Stroke(FIRST);
  // the corners, a point inside each segment, and beside the path
  const std::pair<int, int> onPath[] = {{60, 100},  {80, 105},  {100, 110}, {120, 130},
                                        {140, 150}, {170, 150}, {200, 150}};
  for (const auto& p : onPath) EXPECT_EQ(colours.strokes[0], At(p.first, p.second)) << p.first << "," << p.second;
  EXPECT_EQ(colours.background, At(80, 120));
  EXPECT_EQ(colours.background, At(201, 150));
  Stroke(SECOND);
  EXPECT_EQ(colours.strokes[0], At(160, 135));  // the middle of the new stroke
  for (const auto& p : onPath) {
    EXPECT_EQ(colours.strokes[1], At(p.first, p.second)) << p.first << "," << p.second;
  }
  EXPECT_EQ(2, Mode()->trace.strokeCount);
  Press(13);  // B clears
  EXPECT_EQ(colours.background, At(60, 100));
  EXPECT_EQ(colours.background, At(160, 135));
}

TEST_F(TracePageTest, OnlyTheLastFewStrokesAreKept) {
  for (int i = 0; i < TRACE_STROKES + 2; ++i) Stroke({{20 + 40 * i, 100}, {20 + 40 * i, 130}});
  const TestPalette& colours = Mode()->colours;
  EXPECT_EQ(colours.background, At(20, 115));  // the first two are gone
  EXPECT_EQ(colours.background, At(60, 115));
  EXPECT_EQ(colours.strokes[TRACE_STROKES - 1], At(100, 115));
  EXPECT_EQ(colours.strokes[0], At(20 + 40 * (TRACE_STROKES + 1), 115));
}

TEST_F(TracePageTest, CrosshairRawRangeAndRateFollowThePanel) {
  Stroke(FIRST);
  TouchSample low = TouchSampleForPoint(1, 60, 150);
  TouchSample high = TouchSampleForPoint(1, 200, 100);
  const TracePage& trace = Mode()->trace;
  EXPECT_EQ(low.rawX, trace.rawMinX);
  EXPECT_EQ(high.rawX, trace.rawMaxX);
  EXPECT_EQ(low.rawY, trace.rawMinY);  // raw y runs against screen y
  EXPECT_EQ(high.rawY, trace.rawMaxY);
  EXPECT_EQ(Mode()->colours.pointer, At(300 - 6, 20));
  EXPECT_EQ(Mode()->colours.pointer, At(300, 20 + 6));
  // the loop's clock moves 33 ms a frame here: 32 samples take 1023 ms
  for (int i = 0; i < 40; ++i) Frame(PEN_UP, 300, 20);
  EXPECT_EQ(32 * 1000 / (31 * 33), trace.samplesPerSecond);
}

}  // namespace
