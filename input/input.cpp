#include "input/input.h"

#include <SDL/SDL.h>
#include <fcntl.h>
#include <signal.h>

#include <cstring>
#include <iterator>

#include "calibrate/calibration.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "platform/touch.h"
#include "session/road.h"

namespace {

struct InputState {
  uint32_t held[INPUT_PADS];
  uint32_t axisBits[INPUT_PADS];
  uint32_t directionButtons[INPUT_PADS];
  uint32_t prevHeld[INPUT_PADS];
  uint32_t prevAxisBits[INPUT_PADS];
  SDL_Joystick* joysticks[INPUT_PADS];
  uint32_t buttons[INPUT_PADS];          // pad buttons 0..31 down, bit n for button n
  uint32_t buttonDowns[INPUT_PADS];      // buttons with a down event in the latest update
  int16_t axes[INPUT_PADS][INPUT_AXES];  // the latest value of each axis
  int quitRequested;
  int keysStandForPad;  // the platform's keyboard reaches every pad button
  int pointerEnabled;
  int calibrationPending;
  int offsetX;
  int offsetY;
  int pointerX;
  int pointerY;
  int pointerButton;
  TouchSample touchSample;
  TouchRead touchRead;  // the latest read as the device gave it
  int valuesSeen;       // 1 once a read has carried the device's own values
  TouchValues values;   // the latest of them
  int calibrated;       // 1: the pointer follows `calibration`, not the fixed scaling
  Calibration calibration;
};

InputState input;
SDL_Event event;

const char* const TOUCH_DEVICE_PATH = "/dev/touchscreen/wm97xx";
const int AXIS_THRESHOLD = 20000;
const uint32_t DIRECTION_BITS = KEY_UP | KEY_DOWN | KEY_LEFT | KEY_RIGHT;
const int INPUT_SDL_QUEUE = 128;  // SDL 1.2's event queue

const int NO_PAD_BUTTON = -1;

// The keyboard: keys that drive a pad bit of pad 0, keys that ask to quit, and keys for the
// pad buttons that no such key reaches. Those stand for a button of pad 0 only where the
// platform's keyboard stands in for the pad (the desktop); elsewhere they do nothing.
struct KeyBinding {
  SDLKey key;
  uint32_t bit;
  int quits;
  int padButton;
};

const KeyBinding KEY_TABLE[] = {
    {SDLK_UP, KEY_UP, 0, NO_PAD_BUTTON},
    {SDLK_DOWN, KEY_DOWN, 0, NO_PAD_BUTTON},
    {SDLK_LEFT, KEY_LEFT, 0, NO_PAD_BUTTON},
    {SDLK_RIGHT, KEY_RIGHT, 0, NO_PAD_BUTTON},
    {SDLK_SPACE, KEY_A, 0, NO_PAD_BUTTON},
    {SDLK_z, KEY_A, 0, NO_PAD_BUTTON},
    {SDLK_x, KEY_B, 0, NO_PAD_BUTTON},
    {SDLK_c, KEY_X, 0, NO_PAD_BUTTON},
    {SDLK_v, KEY_Y, 0, NO_PAD_BUTTON},
    {SDLK_ESCAPE, 0, 1, NO_PAD_BUTTON},
    {SDLK_q, 0, 1, NO_PAD_BUTTON},
    {SDLK_l, 0, 0, 10},
    {SDLK_r, 0, 0, 11},
    {SDLK_RETURN, 0, 0, 8},
    {SDLK_BACKSPACE, 0, 0, 9},
    {SDLK_PLUS, 0, 0, 16},
    {SDLK_EQUALS, 0, 0, 16},
    {SDLK_KP_PLUS, 0, 0, 16},
    {SDLK_MINUS, 0, 0, 17},
    {SDLK_KP_MINUS, 0, 0, 17},
    {SDLK_k, 0, 0, 18},
};

const int KEYBOARD_PAD = 0;

// Pad button n changes either a direction-button bit or a pad bit of `held`.
struct ButtonBinding {
  uint32_t directionBit;
  uint32_t heldBit;
};

const ButtonBinding BUTTON_TABLE[] = {
    {0x01, 0},  {0x10, 0},      {0x04, 0},       {0x40, 0},        {0x02, 0},      {0x80, 0},  {0x08, 0},
    {0x20, 0},  {0, KEY_START}, {0, KEY_SELECT}, {0, KEY_L},       {0, KEY_R},     {0, KEY_A}, {0, KEY_B},
    {0, KEY_X}, {0, KEY_Y},     {0, KEY_VOLUP},  {0, KEY_VOLDOWN}, {0, KEY_CLICK},
};

// What each bit of directionButtons, from 0x01 up, contributes to the pad bits.
const uint32_t DIRECTION_TABLE[] = {
    KEY_UP,
    KEY_DOWN,
    KEY_LEFT,
    KEY_RIGHT,
    KEY_UP | KEY_LEFT,
    KEY_UP | KEY_RIGHT,
    KEY_DOWN | KEY_LEFT,
    KEY_DOWN | KEY_RIGHT,
};

struct AxisBinding {
  uint32_t negative;
  uint32_t positive;
};

const AxisBinding AXIS_TABLE[] = {{KEY_LEFT, KEY_RIGHT}, {KEY_UP, KEY_DOWN}};

}  // namespace

static const KeyBinding* InputKeyBinding(SDLKey key) {
  for (const KeyBinding& binding : KEY_TABLE) {
    if (binding.key == key) return &binding;
  }
  return nullptr;
}

static void InputJoyAxis(const SDL_Event& axisEvent) {
  int pad = axisEvent.jaxis.which;
  int axis = axisEvent.jaxis.axis;
  if (pad >= INPUT_PADS) return;
  if (axis < INPUT_AXES) input.axes[pad][axis] = axisEvent.jaxis.value;
  if (axis >= static_cast<int>(std::size(AXIS_TABLE))) return;
  const AxisBinding& binding = AXIS_TABLE[axis];
  int value = axisEvent.jaxis.value;
  input.axisBits[pad] &= ~(binding.negative | binding.positive);
  if (value < -AXIS_THRESHOLD) input.axisBits[pad] |= binding.negative;
  if (value > AXIS_THRESHOLD) input.axisBits[pad] |= binding.positive;
}

static void InputRebuildDirections(int pad) {
  input.held[pad] &= ~DIRECTION_BITS;
  for (size_t bit = 0; bit < std::size(DIRECTION_TABLE); ++bit) {
    if (input.directionButtons[pad] & (1u << bit)) input.held[pad] |= DIRECTION_TABLE[bit];
  }
}

// Kept beside the pad bits for the hardware test page, which shows buttons, not bits.
static void InputNoteButton(int pad, int button, bool down) {
  if (button >= 32) return;
  uint32_t bit = 1u << button;
  if (down) {
    input.buttons[pad] |= bit;
    input.buttonDowns[pad] |= bit;
  } else {
    input.buttons[pad] &= ~bit;
  }
}

static void InputJoyButton(const SDL_Event& buttonEvent, bool down) {
  int pad = buttonEvent.jbutton.which;
  if (pad >= INPUT_PADS) return;
  int button = buttonEvent.jbutton.button;
  InputNoteButton(pad, button, down);
  if (button < static_cast<int>(std::size(BUTTON_TABLE))) {
    const ButtonBinding& binding = BUTTON_TABLE[button];
    if (down) {
      input.directionButtons[pad] |= binding.directionBit;
      input.held[pad] |= binding.heldBit;
    } else {
      input.directionButtons[pad] &= ~binding.directionBit;
      input.held[pad] &= ~binding.heldBit;
    }
  }
  InputRebuildDirections(pad);
  const uint32_t quitPair = KEY_START | KEY_SELECT;
  if (down && (input.held[pad] & quitPair) == quitPair) input.quitRequested = 1;
}

static void InputJoyButtonDown(const SDL_Event& buttonEvent) { InputJoyButton(buttonEvent, true); }

static void InputJoyButtonUp(const SDL_Event& buttonEvent) { InputJoyButton(buttonEvent, false); }

// A key for a pad button acts as that button's event of pad 0 would.
static void InputKeyAsButton(const KeyBinding& binding, bool down) {
  if (!input.keysStandForPad) return;
  SDL_Event button = {};
  button.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  button.jbutton.which = KEYBOARD_PAD;
  button.jbutton.button = static_cast<Uint8>(binding.padButton);
  button.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  InputJoyButton(button, down);
}

static void InputKeyDown(const SDL_Event& keyEvent) {
  const KeyBinding* binding = InputKeyBinding(keyEvent.key.keysym.sym);
  if (binding == nullptr) return;
  if (binding->padButton != NO_PAD_BUTTON) return InputKeyAsButton(*binding, true);
  if (binding->quits) input.quitRequested = 1;
  input.held[KEYBOARD_PAD] |= binding->bit;
}

static void InputKeyUp(const SDL_Event& keyEvent) {
  const KeyBinding* binding = InputKeyBinding(keyEvent.key.keysym.sym);
  if (binding == nullptr) return;
  if (binding->padButton != NO_PAD_BUTTON) return InputKeyAsButton(*binding, false);
  input.held[KEYBOARD_PAD] &= ~binding->bit;
}

static void InputQuitEvent(const SDL_Event&) { input.quitRequested = 1; }

namespace {

// The events the module reads; all others, mouse events included, never move the pointer.
struct EventBinding {
  Uint8 type;
  void (*handle)(const SDL_Event& polled);
};

const EventBinding EVENT_TABLE[] = {
    {SDL_KEYDOWN, InputKeyDown},         {SDL_KEYUP, InputKeyUp},
    {SDL_JOYAXISMOTION, InputJoyAxis},   {SDL_JOYBUTTONDOWN, InputJoyButtonDown},
    {SDL_JOYBUTTONUP, InputJoyButtonUp}, {SDL_QUIT, InputQuitEvent},
};

}  // namespace

static const EventBinding* InputEventBinding(Uint8 type) {
  for (const EventBinding& binding : EVENT_TABLE) {
    if (binding.type == type) return &binding;
  }
  return nullptr;
}

static void InputDispatch(const SDL_Event& polled) {
  const EventBinding* binding = InputEventBinding(polled.type);
  if (binding != nullptr) binding->handle(polled);
}

// SDL's queue holds 128 events, and a flood of ones we never read (400 mouse motions while
// a key is let go) would push the key's release out of it. Ignored events are not queued,
// while SDL still keeps its mouse and focus state, which the desktop panel reads.
// SDL_EventState discards every pending event, so what is queued (a quit request from a
// signal during start-up, say) is taken out first and put back after, with SIGINT and
// SIGTERM, whose handlers queue a quit request, held back meanwhile.
static void InputIgnoreUnreadEvents() {
  sigset_t previous;
  DisplayHoldQuitSignals(&previous);
  SDL_Event kept[INPUT_SDL_QUEUE];
  int count = SDL_PeepEvents(kept, INPUT_SDL_QUEUE, SDL_GETEVENT, SDL_ALLEVENTS);
  for (int type = 0; type < SDL_NUMEVENTS; ++type) {
    Uint8 event = static_cast<Uint8>(type);
    SDL_EventState(event, InputEventBinding(event) != nullptr ? SDL_ENABLE : SDL_IGNORE);
  }
  if (count > 0) SDL_PeepEvents(kept, count, SDL_ADDEVENT, 0);
  DisplayReleaseQuitSignals(previous);
}

static void TouchOpen() {
  input.calibrationPending = 1;
  input.offsetX = 0;
  input.offsetY = 0;
  input.touchSample = TouchSample();
  input.touchRead = TouchRead();
  input.valuesSeen = 0;
  input.calibrated = 0;
  input.pointerEnabled = RoadTouchOpen(TOUCH_DEVICE_PATH, O_RDONLY | O_NOCTTY);
}

static void TouchStep() {
  // A failed or short read leaves the previous sample as it was, never half-new.
  RoadTouchRead(&input.touchRead);
  if (!input.pointerEnabled) {
    input.pointerX = 0;
    input.pointerY = 0;
    input.pointerButton = 0;
    return;
  }
  if (input.touchRead.kind == TOUCH_READ_SAMPLE) input.touchSample = input.touchRead.sample;
  const int rawX = input.touchSample.rawX;
  const int rawY = input.touchSample.rawY;
  // The first pen-up sample fixes the offsets for the rest of the run.
  if (input.calibrationPending && input.touchSample.pen == 0) {
    input.offsetX = TouchOffsetX(rawX);
    input.offsetY = TouchOffsetY(rawY);
    input.calibrationPending = 0;
  }
  input.pointerButton = input.touchSample.pen != 0 ? 1 : 0;
  if (input.touchRead.kind == TOUCH_READ_SAMPLE && input.touchRead.hasValues) {
    input.values = input.touchRead.values;
    input.valuesSeen = 1;
  }
  if (!input.calibrated) {
    input.pointerX = TouchScaleX(rawX) - input.offsetX;
    input.pointerY = TouchScaleY(rawY) - input.offsetY;
  } else if (input.valuesSeen) {
    // until the device has given values of its own, a calibrated pointer stays where it was
    CalibrationPixel(input.calibration, input.values.x, input.values.y, &input.pointerX, &input.pointerY);
  }
}

static void TouchClose() {
  RoadTouchClose();
  input.pointerEnabled = 0;
}

// In a replay the window's own events only watch for a request to quit.
static int InputWatchedQuits(const SDL_Event& watched) {
  if (watched.type == SDL_QUIT) return 1;
  if (watched.type != SDL_KEYDOWN) return 0;
  const KeyBinding* binding = InputKeyBinding(watched.key.keysym.sym);
  return binding != nullptr && binding->quits;
}

void InputInit() {
  for (int pad = 0; pad < INPUT_PADS; ++pad) {
    input.held[pad] = 0;
    input.axisBits[pad] = 0;
    input.directionButtons[pad] = 0;
    input.joysticks[pad] = nullptr;
    input.buttons[pad] = 0;
    input.buttonDowns[pad] = 0;
    for (int16_t& value : input.axes[pad]) value = 0;
  }
  int count = SDL_NumJoysticks();
  if (count > INPUT_PADS) count = INPUT_PADS;
  for (int i = 0; i < count; ++i) input.joysticks[i] = SDL_JoystickOpen(i);
  input.keysStandForPad = PlatformDescribe().keysStandForPad;
  InputIgnoreUnreadEvents();
  TouchOpen();
}

void InputUpdate() {
  input.quitRequested = 0;
  for (int pad = 0; pad < INPUT_PADS; ++pad) {
    input.prevHeld[pad] = input.held[pad];
    input.prevAxisBits[pad] = input.axisBits[pad];
    input.buttonDowns[pad] = 0;
  }
  RoadBeginStep();
  int watchedQuit = 0;
  while (int got = RoadPollEvent(&event)) {
    if (got == ROAD_EVENT_WATCHED) {
      watchedQuit |= InputWatchedQuits(event);
    } else {
      InputDispatch(event);
    }
  }
  // a holding replay plays the quits its own steps ask for without ending the run
  if (RoadHolding()) input.quitRequested = 0;
  if (watchedQuit) input.quitRequested = 1;
  TouchStep();
}

void InputQuit() {
  for (SDL_Joystick*& joystick : input.joysticks) {
    if (joystick != nullptr) SDL_JoystickClose(joystick);
    joystick = nullptr;
  }
  TouchClose();
}

int InputQuitRequested() { return input.quitRequested; }

uint32_t PadHeld(int pad) {
  if (pad < 0 || pad >= INPUT_PADS) return 0;
  return input.held[pad] | input.axisBits[pad];
}

uint32_t PadPressed(int pad) {
  if (pad < 0 || pad >= INPUT_PADS) return 0;
  return (input.held[pad] & ~input.prevHeld[pad]) | (input.axisBits[pad] & ~input.prevAxisBits[pad]);
}

int PointerEnabled() { return input.pointerEnabled; }
int PointerButton() { return input.pointerButton; }
int PointerX() { return input.pointerX; }
int PointerY() { return input.pointerY; }

uint32_t PadButtons(int pad) { return pad >= 0 && pad < INPUT_PADS ? input.buttons[pad] : 0; }

uint32_t PadButtonsPressed(int pad) { return pad >= 0 && pad < INPUT_PADS ? input.buttonDowns[pad] : 0; }

int PadAxis(int pad, int axis) {
  if (pad < 0 || pad >= INPUT_PADS || axis < 0 || axis >= INPUT_AXES) return 0;
  return input.axes[pad][axis];
}

int PadConnected(int pad) { return pad >= 0 && pad < INPUT_PADS && input.joysticks[pad] != nullptr ? 1 : 0; }

int PointerRawX() { return input.touchSample.rawX; }
int PointerRawY() { return input.touchSample.rawY; }
int PointerOffsetX() { return input.offsetX; }
int PointerOffsetY() { return input.offsetY; }
const TouchRead& PointerLastRead() { return input.touchRead; }

void PointerSetCalibration(const Calibration* calibration) {
  input.calibrated = calibration != nullptr;
  if (calibration != nullptr) input.calibration = *calibration;
}

const Calibration* PointerCalibration() { return input.calibrated ? &input.calibration : nullptr; }
