// Input: pad and keyboard state as bit sets per pad (held and newly pressed), the quit
// request, and the touch pointer read from the touch device once per update.
#pragma once

#include <SDL/SDL.h>

#include <cstddef>
#include <cstdint>

#include "platform/touch.h"

struct Calibration;

const uint32_t KEY_UP = 0x0001;
const uint32_t KEY_DOWN = 0x0002;
const uint32_t KEY_LEFT = 0x0004;
const uint32_t KEY_RIGHT = 0x0008;
const uint32_t KEY_A = 0x0010;
const uint32_t KEY_B = 0x0020;
const uint32_t KEY_X = 0x0040;
const uint32_t KEY_Y = 0x0080;
const uint32_t KEY_L = 0x0100;
const uint32_t KEY_R = 0x0200;
const uint32_t KEY_START = 0x0400;
const uint32_t KEY_SELECT = 0x0800;
const uint32_t KEY_VOLUP = 0x1000;
const uint32_t KEY_VOLDOWN = 0x2000;
const uint32_t KEY_CLICK = 0x4000;

const int INPUT_PADS = 2;
const int INPUT_AXES = 4;  // axes whose values are kept for the test page

void InputInit();              // clears the pads, opens joysticks 0 and 1, opens the touch device
void InputUpdate();            // keeps last step's bits, drains SDL's events, reads one touch sample
void InputQuit();              // closes the joysticks and the touch device
int InputQuitRequested();      // 1 when quitting was asked for during the latest update
uint32_t PadHeld(int pad);     // bits held on pad 0 or 1; 0 for any other pad
uint32_t PadPressed(int pad);  // bits newly pressed in the latest update, per source

int PointerEnabled();  // 1 when the touch device opened
int PointerButton();   // 1 while the pen is down
int PointerX();        // screen pixels from the left edge, not clamped
int PointerY();        // screen pixels from the top edge, not clamped

// The pad as buttons rather than bits, for the hardware test page.
uint32_t PadButtons(int pad);         // bit n: pad button n (0..31) is down; 0 for other pads
uint32_t PadButtonsPressed(int pad);  // bit n: button n had a down event in the latest update
int PadAxis(int pad, int axis);       // the latest value of axis 0..3; 0 before any event
int PadConnected(int pad);            // 1 when that joystick is open

int PointerRawX();  // the latest sample's raw coordinates
int PointerRawY();
int PointerOffsetX();  // the calibration offsets in use, in screen pixels
int PointerOffsetY();

const TouchRead& PointerLastRead();  // the latest touch read, with the device's own values

// The pointer through a calibration from now on (calibrate/calibration.h): x and y from the
// device's own values, the pen as before. Null goes back to the fixed scaling; InputInit
// starts with that. The calibration is copied.
void PointerSetCalibration(const Calibration* calibration);
const Calibration* PointerCalibration();  // null while the fixed scaling is in use
