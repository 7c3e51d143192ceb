// How the systems that read touch apply a calibration, written out from their own sources
// for tests: tslib's linear module (its integer formula, truncating division, rescaling and
// turns, reading pointercal with fscanf), libinput's calibration matrix and the X server's
// Coordinate Transformation Matrix (each normalised over the device's axes, max - min + 1,
// then scaled onto the screen), each read from the text of a written file as they read it.
#pragma once

#include <string>

#include "platform/touch.h"

// tslib's linear module after reading pointercal: a[7], the screen it was made for, the
// rotation. The defaults are the module's own where the file stops short.
struct TslibLinear {
  int a[7];
  unsigned calResX, calResY;
  int rot;
};
TslibLinear TslibReadPointercal(const std::string& text);
// One sample through the module; devResX/Y: the screen's size as the application tells
// tslib, 0 when it does not.
void TslibApply(const TslibLinear& linear, int x, int y, unsigned devResX, unsigned devResY, int* outX, int* outY);

// Six numbers after `key` in the text, as libinput's udev property parser reads them
// (float, "%f %f %f %f %f %f"); false when the key is not there or a number is missing.
bool ReadMatrix(const std::string& text, const std::string& key, float matrix[6]);
// The X server's nine, as xinput or xorg.conf give them; false when not nine.
bool ReadMatrix9(const std::string& text, const std::string& key, float matrix[9]);

// libinput: the device coordinates through M = Un-Normalize * Calibration * Normalize, then
// libinput_event_touch_get_x_transformed(width) and y likewise.
void LibinputApply(const float matrix[6], const TouchAxis& xAxis, const TouchAxis& yAxis, int x, int y, int width,
                   int height, double* outX, double* outY);
// The X server: DeviceSetTransform's matrix on the valuators, then scaled onto the screen.
void XServerApply(const float matrix[9], const TouchAxis& xAxis, const TouchAxis& yAxis, int x, int y, int width,
                  int height, double* outX, double* outY);
