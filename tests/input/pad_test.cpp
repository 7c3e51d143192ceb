#include <climits>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "input/input.h"
#include "tests/support/test_support.h"
#include "tests/support/touch_script.h"

namespace {

enum class Kind { KEY_DOWN, KEY_UP, BUTTON_DOWN, BUTTON_UP, AXIS, QUIT };

struct PadEvent {
  Kind kind;
  int pad;
  int code;  // key, button or axis
  int value;
};

PadEvent KeyDown(SDLKey key) { return {Kind::KEY_DOWN, 0, key, 0}; }
PadEvent KeyUp(SDLKey key) { return {Kind::KEY_UP, 0, key, 0}; }
PadEvent Down(int button, int pad = 0) { return {Kind::BUTTON_DOWN, pad, button, 0}; }
PadEvent Up(int button, int pad = 0) { return {Kind::BUTTON_UP, pad, button, 0}; }
PadEvent Axis(int axis, int value, int pad = 0) { return {Kind::AXIS, pad, axis, value}; }
PadEvent Quit() { return {Kind::QUIT, 0, 0, 0}; }

void Push(const PadEvent& event) {
  switch (event.kind) {
    case Kind::KEY_DOWN: PushKey(true, static_cast<SDLKey>(event.code)); break;
    case Kind::KEY_UP: PushKey(false, static_cast<SDLKey>(event.code)); break;
    case Kind::BUTTON_DOWN: PushJoyButton(true, event.pad, event.code); break;
    case Kind::BUTTON_UP: PushJoyButton(false, event.pad, event.code); break;
    case Kind::AXIS: PushJoyAxis(event.pad, event.code, event.value); break;
    case Kind::QUIT: PushQuit(); break;
  }
}

// Pushes the events and runs one update over them.
void Update(const std::vector<PadEvent>& events) {
  for (const PadEvent& event : events) Push(event);
  InputUpdate();
}

// Each case is a run of updates, each with its own events; the expectations hold after
// the last update.
struct PadCase {
  const char* name;
  std::vector<std::vector<PadEvent>> updates;
  uint32_t held0;
  uint32_t pressed0;
  int quit;
  uint32_t held1;
};

void PrintTo(const PadCase& padCase, std::ostream* out) { *out << padCase.name; }

const uint32_t UP = KEY_UP, DOWN = KEY_DOWN, LEFT = KEY_LEFT, RIGHT = KEY_RIGHT;
const int START = 8, SELECT = 9, BUTTON_A = 12, BUTTON_B = 13;

const PadCase PAD_CASES[] = {
    {"UpLeftSetsUpAndLeft", {{Down(1)}}, UP | LEFT, UP | LEFT, 0, 0},
    {"ReleasingUpLeftKeepsUpOfHeldUp", {{Down(0), Down(1)}, {Up(1)}}, UP, 0, 0, 0},
    {"ReleasingUpKeepsUpOfHeldUpLeft", {{Down(0), Down(1)}, {Up(0)}}, UP | LEFT, 0, 0, 0},
    {"OppositeDirectionsTogether", {{Down(0), Down(4)}}, UP | DOWN, UP | DOWN, 0, 0},
    {"DiagonalsUnite", {{Down(3), Down(7)}}, UP | DOWN | LEFT | RIGHT, UP | DOWN | LEFT | RIGHT, 0, 0},
    {"KeyUpHeld", {{KeyDown(SDLK_UP)}}, UP, UP, 0, 0},
    {"ButtonDownClearsKeyUp", {{KeyDown(SDLK_UP)}, {Down(BUTTON_A)}}, KEY_A, KEY_A, 0, 0},
    {"ButtonUpClearsKeyUp", {{KeyDown(SDLK_UP)}, {Up(BUTTON_B)}}, 0, 0, 0, 0},
    {"ButtonOutsideTableClearsKeyUp", {{KeyDown(SDLK_UP)}, {Down(19)}}, 0, 0, 0, 0},
    {"KeyUpComesBackOnlyWithNextPress",
     {{KeyDown(SDLK_UP)}, {Down(BUTTON_A)}, {KeyDown(SDLK_UP)}},
     UP | KEY_A,
     UP,
     0,
     0},
    {"KeyAndButtonDirectionsShareHeld", {{Down(2)}, {KeyDown(SDLK_RIGHT)}}, LEFT | RIGHT, RIGHT, 0, 0},
    {"KeyReleaseClearsButtonDirection", {{Down(2)}, {KeyUp(SDLK_LEFT)}}, 0, 0, 0, 0},
    {"PadOneButtonLeavesKeyUp", {{KeyDown(SDLK_UP)}, {Down(BUTTON_A, 1)}}, UP, 0, 0, KEY_A},
    {"ReleasingZClearsAWhileSpaceHeld", {{KeyDown(SDLK_SPACE), KeyDown(SDLK_z)}, {KeyUp(SDLK_z)}}, 0, 0, 0, 0},
    {"ReleasingSpaceClearsAWhileZHeld", {{KeyDown(SDLK_z), KeyDown(SDLK_SPACE)}, {KeyUp(SDLK_SPACE)}}, 0, 0, 0, 0},
    {"HeldButtonIsNotPressedAgain", {{Down(BUTTON_A)}, {}}, KEY_A, 0, 0, 0},
    {"ButtonHeldThenAlsoAxisIsPressed", {{Down(0)}, {Axis(1, -20001)}}, UP, UP, 0, 0},
    {"AxisHeldThenAlsoButtonIsPressed", {{Axis(0, 20001)}, {Down(6)}}, RIGHT, RIGHT, 0, 0},
    {"AxisHeldIsNotPressedAgain", {{Axis(0, -32768)}, {Axis(0, -25000)}}, LEFT, 0, 0, 0},
    {"AxisBackToCentreClears", {{Axis(1, 32767)}, {Axis(1, 0)}}, 0, 0, 0, 0},
    {"AxisFlipsSides", {{Axis(0, -30000)}, {Axis(0, 30000)}}, RIGHT, RIGHT, 0, 0},
    {"AxesKeepEachOther", {{Axis(0, -30000), Axis(1, 30000)}}, LEFT | DOWN, LEFT | DOWN, 0, 0},
    {"AxisDoesNotTouchButtonBits", {{Down(4)}, {Axis(1, 0)}}, DOWN, 0, 0, 0},
    {"PadOneAxis", {{Axis(0, 30000, 1)}}, 0, 0, 0, RIGHT},
    {"StartWithSelectQuits", {{Down(START), Down(SELECT)}}, KEY_START | KEY_SELECT, KEY_START | KEY_SELECT, 1, 0},
    {"SelectWhileStartHeldQuits", {{Down(START)}, {Down(SELECT)}}, KEY_START | KEY_SELECT, KEY_SELECT, 1, 0},
    {"StartWhileSelectHeldQuits", {{Down(SELECT)}, {Down(START)}}, KEY_START | KEY_SELECT, KEY_START, 1, 0},
    {"StartAloneDoesNotQuit", {{Down(START)}}, KEY_START, KEY_START, 0, 0},
    {"HoldingBothWithoutEventsDoesNotQuit", {{Down(START), Down(SELECT)}, {}}, KEY_START | KEY_SELECT, 0, 0, 0},
    {"FurtherButtonDownQuitsAgain",
     {{Down(START), Down(SELECT)}, {Down(BUTTON_A)}},
     KEY_START | KEY_SELECT | KEY_A,
     KEY_A,
     1,
     0},
    {"ButtonOutsideTableQuitsAgain", {{Down(START), Down(SELECT)}, {Down(200)}}, KEY_START | KEY_SELECT, 0, 1, 0},
    {"ButtonUpDoesNotQuit",
     {{Down(START), Down(SELECT), Down(BUTTON_A)}, {Up(BUTTON_A)}},
     KEY_START | KEY_SELECT,
     0,
     0,
     0},
    {"AxisDoesNotQuit", {{Down(START), Down(SELECT)}, {Axis(0, 30000)}}, KEY_START | KEY_SELECT | RIGHT, RIGHT, 0, 0},
    {"KeyDoesNotQuit",
     {{Down(START), Down(SELECT)}, {KeyDown(SDLK_SPACE)}},
     KEY_START | KEY_SELECT | KEY_A,
     KEY_A,
     0,
     0},
    {"StartAndSelectOnDifferentPadsDoNotQuit", {{Down(START), Down(SELECT, 1)}}, KEY_START, KEY_START, 0, KEY_SELECT},
    {"StartWithSelectOnPadOneQuits", {{Down(START, 1), Down(SELECT, 1)}}, 0, 0, 1, KEY_START | KEY_SELECT},
    {"QuitLastsOneUpdate", {{Down(START), Down(SELECT)}, {Up(START)}}, KEY_SELECT, 0, 0, 0},
    {"EscapePressQuits", {{KeyDown(SDLK_ESCAPE)}}, 0, 0, 1, 0},
    {"QPressQuits", {{KeyDown(SDLK_q)}}, 0, 0, 1, 0},
    {"EscapeReleaseDoesNotQuit", {{KeyDown(SDLK_ESCAPE)}, {KeyUp(SDLK_ESCAPE)}}, 0, 0, 0, 0},
    {"QReleaseDoesNotQuit", {{KeyDown(SDLK_q)}, {KeyUp(SDLK_q)}}, 0, 0, 0, 0},
    {"SdlQuitQuits", {{Quit()}}, 0, 0, 1, 0},
    {"PollingGoesOnAfterSdlQuit", {{Quit(), Down(BUTTON_B)}}, KEY_B, KEY_B, 1, 0},
    {"OtherKeysIgnored", {{KeyDown(SDLK_a), KeyDown(SDLK_RETURN), KeyDown(SDLK_l)}}, 0, 0, 0, 0},
    {"JoystickTwoButtonIgnored", {{Down(BUTTON_A, 2), Down(START, 2), Down(SELECT, 2)}}, 0, 0, 0, 0},
    {"JoystickTwoButtonDoesNotRebuild", {{KeyDown(SDLK_UP)}, {Down(0, 2), Up(BUTTON_A, 255)}}, UP, 0, 0, 0},
    {"JoystickTwoAxisIgnored", {{Axis(0, 30000, 2), Axis(1, -30000, 255)}}, 0, 0, 0, 0},
    {"AxesTwoAndUpIgnored",
     {{Axis(2, 30000), Axis(3, -30000), Axis(4, 32767), Axis(255, -32768), Axis(2, 30000, 1)}},
     0,
     0,
     0,
     0},
};

}  // namespace

class PadTest : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    TouchScriptReset();
    InputInit();
    InputUpdate();  // takes the start's copies
  }
  void TearDown() override {
    InputQuit();
    SdlTest::TearDown();
  }
};

class PadCaseTest : public PadTest, public ::testing::WithParamInterface<PadCase> {};

TEST_P(PadCaseTest, BitsAndQuitAfterTheLastUpdate) {
  const PadCase& padCase = GetParam();
  for (const std::vector<PadEvent>& events : padCase.updates) Update(events);
  EXPECT_EQ(padCase.held0, PadHeld(0));
  EXPECT_EQ(padCase.pressed0, PadPressed(0));
  EXPECT_EQ(padCase.quit, InputQuitRequested());
  EXPECT_EQ(padCase.held1, PadHeld(1));
}

INSTANTIATE_TEST_SUITE_P(Pad, PadCaseTest, ::testing::ValuesIn(PAD_CASES),
                         [](const ::testing::TestParamInfo<PadCase>& info) { return std::string(info.param.name); });

struct BitCase {
  int code;  // pad button or key
  uint32_t bits;
};

// Every pad button number the pad reports, and a few beyond.
const BitCase BUTTON_BITS[] = {
    {0, UP},         {1, UP | LEFT},  {2, LEFT},      {3, DOWN | LEFT}, {4, DOWN},       {5, DOWN | RIGHT},
    {6, RIGHT},      {7, UP | RIGHT}, {8, KEY_START}, {9, KEY_SELECT},  {10, KEY_L},     {11, KEY_R},
    {12, KEY_A},     {13, KEY_B},     {14, KEY_X},    {15, KEY_Y},      {16, KEY_VOLUP}, {17, KEY_VOLDOWN},
    {18, KEY_CLICK}, {19, 0},         {31, 0},        {255, 0},
};

TEST_F(PadTest, EachButtonSetsItsBitsOnItsOwnPadAndReleaseClearsThem) {
  for (int pad = 0; pad < INPUT_PADS; ++pad) {
    for (const BitCase& button : BUTTON_BITS) {
      SCOPED_TRACE("pad " + std::to_string(pad) + " button " + std::to_string(button.code));
      Update({Down(button.code, pad)});
      EXPECT_EQ(button.bits, PadHeld(pad));
      EXPECT_EQ(button.bits, PadPressed(pad));
      EXPECT_EQ(0u, PadHeld(1 - pad));
      Update({Up(button.code, pad)});
      EXPECT_EQ(0u, PadHeld(pad));
      EXPECT_EQ(0u, PadPressed(pad));
    }
  }
}

const BitCase KEY_BITS[] = {
    {SDLK_UP, UP},   {SDLK_DOWN, DOWN}, {SDLK_LEFT, LEFT}, {SDLK_RIGHT, RIGHT}, {SDLK_SPACE, KEY_A},
    {SDLK_z, KEY_A}, {SDLK_x, KEY_B},   {SDLK_c, KEY_X},   {SDLK_v, KEY_Y},
};

TEST_F(PadTest, EachKeyDrivesItsBitOnPadZero) {
  for (const BitCase& key : KEY_BITS) {
    SCOPED_TRACE("key " + std::to_string(key.code));
    Update({KeyDown(static_cast<SDLKey>(key.code))});
    EXPECT_EQ(key.bits, PadHeld(0));
    EXPECT_EQ(key.bits, PadPressed(0));
    EXPECT_EQ(0u, PadHeld(1));
    EXPECT_EQ(0, InputQuitRequested());
    Update({KeyUp(static_cast<SDLKey>(key.code))});
    EXPECT_EQ(0u, PadHeld(0));
  }
}

struct AxisCase {
  int axis;
  int value;
  uint32_t bits;
};

const AxisCase AXIS_BITS[] = {
    {0, -20000, 0},    {0, 20000, 0},   {0, -20001, LEFT}, {0, 20001, RIGHT}, {0, -32768, LEFT},
    {0, 32767, RIGHT}, {0, 0, 0},       {1, -20000, 0},    {1, 20000, 0},     {1, -20001, UP},
    {1, 20001, DOWN},  {1, -32768, UP}, {1, 32767, DOWN},  {1, 19999, 0},
};

TEST_F(PadTest, AxisThresholdsAreStrictOnBothPads) {
  for (int pad = 0; pad < INPUT_PADS; ++pad) {
    for (const AxisCase& axis : AXIS_BITS) {
      SCOPED_TRACE("pad " + std::to_string(pad) + " axis " + std::to_string(axis.axis) + " value " +
                   std::to_string(axis.value));
      Update({Axis(axis.axis, axis.value, pad)});
      EXPECT_EQ(axis.bits, PadHeld(pad));
      EXPECT_EQ(axis.bits, PadPressed(pad));
      Update({Axis(axis.axis, 0, pad)});
      EXPECT_EQ(0u, PadHeld(pad));
    }
  }
}

TEST_F(PadTest, PadsOtherThanZeroAndOneGiveNothing) {
  Update({Down(BUTTON_A, 0), Down(BUTTON_B, 1), Axis(0, 30000, 0), Axis(1, 30000, 1)});
  ASSERT_NE(0u, PadPressed(0));
  ASSERT_NE(0u, PadPressed(1));
  for (int pad : {-1, 2, 3, INT_MIN, INT_MAX}) {
    SCOPED_TRACE("pad " + std::to_string(pad));
    EXPECT_EQ(0u, PadHeld(pad));
    EXPECT_EQ(0u, PadPressed(pad));
  }
}

TEST_F(PadTest, PressedStaysTheSameBetweenUpdates) {
  Update({Down(BUTTON_A), Axis(1, -30000)});
  for (int call = 0; call < 3; ++call) {
    EXPECT_EQ(KEY_A | UP, PadPressed(0));
    EXPECT_EQ(KEY_A | UP, PadHeld(0));
  }
}

TEST_F(PadTest, InitClearsWhatWasHeld) {
  Update({Down(0), Down(BUTTON_A, 1), KeyDown(SDLK_x), Axis(0, 30000)});
  ASSERT_NE(0u, PadHeld(0));
  InputQuit();
  InputInit();
  Update({});
  EXPECT_EQ(0u, PadHeld(0));
  EXPECT_EQ(0u, PadHeld(1));
  // the up button still down from before must not come back with the next rebuild
  Update({Down(BUTTON_B)});
  EXPECT_EQ(KEY_B, PadHeld(0));
}

// What was queued before the module started, a quit request from SIGINT during the
// program's start-up above all, is still there for the first update: telling SDL which
// events to leave out must not throw away the queue.
TEST_F(PadTest, EventsQueuedBeforeTheStartReachTheFirstUpdate) {
  InputQuit();
  PushKey(true, SDLK_x);
  PushJoyButton(true, 0, 8);
  raise(SIGINT);  // SDL's handler queues a quit request
  InputInit();
  InputUpdate();
  EXPECT_EQ(KEY_B | KEY_START, PadHeld(0));
  EXPECT_EQ(1, InputQuitRequested());
}
