#include <fcntl.h>

#include <cstring>
#include <ostream>
#include <string>

#include "input/input.h"
#include "tests/input/pointer_state.h"
#include "tests/support/test_support.h"
#include "tests/support/touch_script.h"

namespace {

// Hands the panel one sample and runs the update that reads it.
Pointer Feed(int pen, int rawX, int rawY) {
  TouchScriptAppend({static_cast<uint16_t>(pen), static_cast<uint16_t>(rawX), static_cast<uint16_t>(rawY), {}});
  InputUpdate();
  return CurrentPointer();
}

const int DOWN = 1;
const int UP = 0;

void PushMouse(Uint8 type, int x, int y) {
  SDL_Event event = {};
  event.type = type;
  if (type == SDL_MOUSEMOTION) {
    event.motion.x = static_cast<Uint16>(x);
    event.motion.y = static_cast<Uint16>(y);
    event.motion.state = SDL_BUTTON(1);
  } else {
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = static_cast<Uint16>(x);
    event.button.y = static_cast<Uint16>(y);
  }
  SDL_PushEvent(&event);
}

}  // namespace

// The touch device opened (scripted), calibration still pending.
class PointerTest : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    TouchScriptReset();
    InputInit();
  }
  void TearDown() override {
    InputQuit();
    SdlTest::TearDown();
  }
};

struct ScaleCase {
  int rawX;
  int rawY;
  Pointer expected;
};

// Pen down throughout, so the offsets stay 0.
const ScaleCase SCALE_CASES[] = {
    {2075, 2075, {160, 120, 1}}, {200, 200, {0, 240, 1}},  {3950, 3950, {320, 0, 1}},  {1000, 1000, {68, 189, 1}},
    {0, 0, {-17, 252, 1}},       {188, 184, {-1, 241, 1}}, {4000, 4000, {324, -3, 1}}, {65535, 65535, {5575, -3941, 1}},
};

TEST_F(PointerTest, ScalesRawToScreenPixelsWithoutClamping) {
  for (const ScaleCase& scale : SCALE_CASES) {
    SCOPED_TRACE("raw " + std::to_string(scale.rawX) + ", " + std::to_string(scale.rawY));
    EXPECT_EQ(scale.expected, Feed(DOWN, scale.rawX, scale.rawY));
  }
}

struct BandCase {
  int from;
  int to;
  int pixel;
};

const BandCase X_BANDS[] = {{188, 188, -1}, {189, 211, 0}, {212, 223, 1}, {224, 224, 2}};
const BandCase Y_BANDS[] = {{184, 184, 241}, {185, 215, 240}, {216, 216, 239}};

TEST_F(PointerTest, DivisionTruncatesTowardZero) {
  for (const BandCase& band : X_BANDS) {
    for (int raw = band.from; raw <= band.to; ++raw) {
      SCOPED_TRACE("raw x " + std::to_string(raw));
      EXPECT_EQ(band.pixel, Feed(DOWN, raw, 2075).x);
    }
  }
  for (const BandCase& band : Y_BANDS) {
    for (int raw = band.from; raw <= band.to; ++raw) {
      SCOPED_TRACE("raw y " + std::to_string(raw));
      EXPECT_EQ(band.pixel, Feed(DOWN, 2075, raw).y);
    }
  }
}

TEST_F(PointerTest, AnyNonZeroPenIsDown) {
  for (int pen : {1, 2, 0x8000, 0xFFFF}) {
    SCOPED_TRACE("pen " + std::to_string(pen));
    EXPECT_EQ((Pointer{160, 120, 1}), Feed(pen, 2075, 2075));
  }
}

struct CalibrationCase {
  const char* name;
  ScaleCase firstPenUp;  // the sample that calibrates, with the position it gives itself
  ScaleCase later;       // a pen-down sample afterwards
};

const CalibrationCase CALIBRATION_CASES[] = {
    {"RawZero", {0, 0, {-13, 255, 0}}, {2075, 2075, {164, 123, 1}}},    // offsets -4, -3
    {"Centre", {2075, 2075, {120, 90, 0}}, {200, 200, {-40, 210, 1}}},  // offsets 40, 30
    {"CentreThenCorner", {2075, 2075, {120, 90, 0}}, {3950, 3950, {280, -30, 1}}},
    {"LowEnd", {200, 200, {0, 240, 0}}, {2075, 2075, {160, 120, 1}}},  // offsets 0, 0
};

TEST_F(PointerTest, FirstPenUpSampleSetsOffsetsForItselfAndLaterSamples) {
  for (const CalibrationCase& calibration : CALIBRATION_CASES) {
    SCOPED_TRACE(calibration.name);
    InputQuit();
    TouchScriptReset();
    InputInit();
    const ScaleCase& first = calibration.firstPenUp;
    const ScaleCase& later = calibration.later;
    EXPECT_EQ(first.expected, Feed(UP, first.rawX, first.rawY));
    EXPECT_EQ(later.expected, Feed(DOWN, later.rawX, later.rawY));
  }
}

TEST_F(PointerTest, CalibratesOnceOnly) {
  Feed(UP, 2075, 2075);
  EXPECT_EQ((Pointer{-57, 222, 0}), Feed(UP, 0, 0));
  EXPECT_EQ((Pointer{120, 90, 0}), Feed(UP, 2075, 2075));
  EXPECT_EQ((Pointer{120, 90, 1}), Feed(DOWN, 2075, 2075));
}

TEST_F(PointerTest, NoCalibrationWhileThePenStaysDown) {
  for (int raw : {0, 2075, 3950, 500, 65535}) Feed(DOWN, raw, raw);
  EXPECT_EQ((Pointer{160, 120, 1}), Feed(DOWN, 2075, 2075));
  // the first pen-up sample, however late, still calibrates
  EXPECT_EQ((Pointer{120, 90, 0}), Feed(UP, 2075, 2075));
  EXPECT_EQ((Pointer{-40, 210, 1}), Feed(DOWN, 200, 200));
}

TEST_F(PointerTest, InitStartsCalibrationAfresh) {
  Feed(UP, 2075, 2075);
  InputQuit();
  TouchScriptReset();
  InputInit();
  EXPECT_EQ((Pointer{160, 120, 1}), Feed(DOWN, 2075, 2075));
}

TEST_F(PointerTest, OpensTheDeviceReadOnlyAndBlocking) {
  EXPECT_STREQ("/dev/touchscreen/wm97xx", TouchScriptOpenPath());
  EXPECT_EQ(O_RDONLY | O_NOCTTY, TouchScriptOpenFlags());
  EXPECT_EQ(1, PointerEnabled());
}

TEST_F(PointerTest, ReadsOneSamplePerUpdateAndClosesAtShutdown) {
  EXPECT_EQ(0, TouchScriptReads());
  for (int update = 1; update <= 5; ++update) {
    InputUpdate();
    EXPECT_EQ(update, TouchScriptReads());
  }
  EXPECT_EQ(0, TouchScriptCloses());
  InputQuit();
  EXPECT_EQ(1, TouchScriptCloses());
  InputInit();  // for the fixture's own shutdown
}

TEST_F(PointerTest, MissingDeviceLeavesPointerAtOriginPenUpAndIsNeverReadOrClosed) {
  InputQuit();
  TouchScriptReset();
  TouchScriptSetMissing(1);
  InputInit();
  EXPECT_EQ(0, PointerEnabled());
  EXPECT_STREQ("/dev/touchscreen/wm97xx", TouchScriptOpenPath());
  EXPECT_EQ((Pointer{0, 0, 0}), Feed(DOWN, 2075, 2075));
  EXPECT_EQ((Pointer{0, 0, 0}), Feed(UP, 1000, 3000));
  EXPECT_EQ(0, TouchScriptReads());
  InputQuit();
  EXPECT_EQ(0, TouchScriptCloses());
  EXPECT_EQ(0, PointerEnabled());
  TouchScriptSetMissing(0);
  InputInit();
}

TEST_F(PointerTest, FailedOrShortReadKeepsTheWholePreviousSample) {
  Feed(UP, 200, 200);  // offsets 0
  ASSERT_EQ((Pointer{68, 189, 1}), Feed(DOWN, 1000, 1000));
  // a short read fills its part of the buffer with 0xAB, which must not leak in
  for (long result : {-1L, 0L, 1L, 2L, 4L, 6L, 15L}) {
    SCOPED_TRACE("read result " + std::to_string(result));
    TouchScriptFailReads(1, result);
    InputUpdate();
    EXPECT_EQ((Pointer{68, 189, 1}), CurrentPointer());
  }
  EXPECT_EQ((Pointer{160, 120, 0}), Feed(UP, 2075, 2075));
}

TEST_F(PointerTest, FailedFirstReadUsesAnAllZeroSample) {
  TouchScriptFailReads(1, -1);
  InputUpdate();
  EXPECT_EQ((Pointer{-13, 255, 0}), CurrentPointer());  // a pen-up sample at raw (0, 0) calibrated
  EXPECT_EQ((Pointer{164, 123, 1}), Feed(DOWN, 2075, 2075));
}

TEST_F(PointerTest, SdlMouseEventsDoNotMoveThePointer) {
  ASSERT_EQ((Pointer{120, 90, 0}), Feed(UP, 2075, 2075));
  PushMouse(SDL_MOUSEMOTION, 300, 10);
  PushMouse(SDL_MOUSEBUTTONDOWN, 300, 10);
  InputUpdate();
  EXPECT_EQ((Pointer{120, 90, 0}), CurrentPointer());
  ASSERT_EQ((Pointer{38, 138, 1}), Feed(DOWN, 1125, 1325));
  PushMouse(SDL_MOUSEBUTTONUP, 20, 200);
  PushMouse(SDL_MOUSEMOTION, 20, 200);
  InputUpdate();
  EXPECT_EQ((Pointer{38, 138, 1}), CurrentPointer());
}

TEST_F(PointerTest, GettersGiveTheLatestUpdateEveryTime) {
  Feed(DOWN, 1000, 1000);
  for (int call = 0; call < 3; ++call) {
    EXPECT_EQ((Pointer{68, 189, 1}), CurrentPointer());
    EXPECT_EQ(1, PointerEnabled());
  }
}
