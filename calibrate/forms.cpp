// The texts of a calibration for the systems that read touch: tslib's file, a udev rule
// for libinput, xinput commands and an xorg.conf.d section for a running or starting X
// server. Each names the device as the kernel does, which is also the name X shows.
#include <cstdio>
#include <cstring>

#include "calibrate/calibration.h"

namespace {

const char* const NO_NAME = "TOUCH PANEL NAME";  // for a device that gives none: edit it in
const char* const MADE_BY = "Made by tapwise's accuracy page";
const char* const EMULATED_NOTE = "# It describes the program's mouse emulation on a desktop, not a touch panel.\n";

}  // namespace

static const char* CalibrationName(const TouchDeviceInfo& device) {
  return device.name[0] != '\0' ? device.name : NO_NAME;
}

// For a comment line and a udev match: what could end the line, the string or the match
// becomes "?", which udev's match takes as any one character.
static void CalibrationPlainName(const char* name, char* out, size_t size) {
  size_t n = 0;
  for (; name[n] != '\0' && n + 1 < size; ++n) {
    unsigned char c = static_cast<unsigned char>(name[n]);
    bool special = c < 0x20 || c == 0x7f || c == '"' || c == '\\' || c == '[' || c == '|';
    out[n] = special ? '?' : name[n];
  }
  out[n] = '\0';
}

// For xorg.conf's MatchProduct, which matches a part of the name: the name up to the first
// character its strings cannot hold.
static void CalibrationXorgName(const char* name, char* out, size_t size) {
  size_t n = 0;
  for (; name[n] != '\0' && n + 1 < size; ++n) {
    unsigned char c = static_cast<unsigned char>(name[n]);
    if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') break;
    out[n] = name[n];
  }
  out[n] = '\0';
}

// In single quotes for the shell, a quote as '\''.
static void CalibrationShellName(const char* name, char* out, size_t size) {
  size_t n = 0;
  auto put = [&](char c) {
    if (n + 1 < size) out[n++] = c;
  };
  put('\'');
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c == '\'') {
      for (const char* q = "'\\''"; *q != '\0'; ++q) put(*q);
    } else {
      put(*c);
    }
  }
  put('\'');
  out[n] = '\0';
}

static void CalibrationMatrixText(const CalibrationMatrix& matrix, char* out, size_t size) {
  double m[6];
  for (int i = 0; i < 6; ++i) m[i] = matrix.m[i] == 0.0 ? 0.0 : matrix.m[i];  // no "-0"
  snprintf(out, size, "%.9g %.9g %.9g %.9g %.9g %.9g", m[0], m[1], m[2], m[3], m[4], m[5]);
}

static void CalibrationDescribe(const Calibration& calibration, const TouchDeviceInfo& device, const char* name,
                                char* out, size_t size) {
  int width, height;
  CalibrationTurnedScreen(calibration, &width, &height);
  snprintf(out, size, "the touch panel \"%s\" (X %d..%d, Y %d..%d) onto a %dx%d screen turned %d degrees", name,
           device.x.minimum, device.x.maximum, device.y.minimum, device.y.maximum, width, height,
           calibration.rotation * 90);
}

static void CalibrationUdevRule(const char* about, const char* name, const char* matrix, const char* note, char* out,
                                size_t size) {
  snprintf(out, size,
           "# libinput's calibration of %s.\n"
           "# %s. Copy it to /etc/udev/rules.d/99-touch-calibration.rules,\n"
           "# run \"udevadm control --reload\" and \"udevadm trigger\", then start the session again.\n"
           "%s"
           "ACTION==\"add|change\", SUBSYSTEM==\"input\", KERNEL==\"event[0-9]*\", ATTRS{name}==\"%s\", "
           "ENV{LIBINPUT_CALIBRATION_MATRIX}=\"%s\"\n",
           about, MADE_BY, note, name, matrix);
}

static void CalibrationXinput(const char* about, const char* quoted, const char* matrix, const char* xMatrix,
                              const char* note, char* out, size_t size) {
  snprintf(out, size,
           "#!/bin/sh\n"
           "# The calibration of %s, for the X server\n"
           "# running now. %s. Use one of the two, never both:\n"
           "%s"
           "# the X server's libinput driver:\n"
           "xinput set-prop %s 'libinput Calibration Matrix' %s 0 0 1\n"
           "# the X server's evdev driver, or any other, through the server's own matrix:\n"
           "# xinput set-prop %s 'Coordinate Transformation Matrix' %s 0 0 1\n",
           about, MADE_BY, note, quoted, matrix, quoted, xMatrix);
}

static void CalibrationXorg(const char* about, const char* product, const char* matrix, const char* note, char* out,
                            size_t size) {
  snprintf(out, size,
           "# The X server's calibration of %s:\n"
           "# its Coordinate Transformation Matrix, for the evdev driver or any other. %s.\n"
           "# Copy it to /etc/X11/xorg.conf.d/99-touch-calibration.conf and start X again.\n"
           "%s"
           "Section \"InputClass\"\n"
           "    Identifier \"touch panel calibration\"\n"
           "    MatchIsTouchscreen \"on\"\n"
           "    MatchProduct \"%s\"\n"
           "    Option \"TransformationMatrix\" \"%s 0 0 1\"\n"
           "EndSection\n",
           about, MADE_BY, note, product, matrix);
}

void CalibrationMakeForms(const Calibration& calibration, const TouchDeviceInfo& device, int emulated,
                          CalibrationForms* forms) {
  CalibrationFormat(calibration, forms->pointercal, sizeof forms->pointercal);
  forms->hasMatrix = device.hasAxes && device.x.maximum > device.x.minimum && device.y.maximum > device.y.minimum;
  forms->matrix[0] = forms->xMatrix[0] = forms->udevRule[0] = forms->xinput[0] = forms->xorgConf[0] = '\0';
  if (!forms->hasMatrix) return;
  CalibrationMatrixText(CalibrationNormalised(calibration, device.x, device.y, CALIBRATION_FOR_LIBINPUT), forms->matrix,
                        sizeof forms->matrix);
  CalibrationMatrixText(CalibrationNormalised(calibration, device.x, device.y, CALIBRATION_FOR_X_SERVER),
                        forms->xMatrix, sizeof forms->xMatrix);
  char plain[TOUCH_NAME_SIZE], product[TOUCH_NAME_SIZE], quoted[4 * TOUCH_NAME_SIZE + 2];
  CalibrationPlainName(CalibrationName(device), plain, sizeof plain);
  CalibrationXorgName(CalibrationName(device), product, sizeof product);
  CalibrationShellName(CalibrationName(device), quoted, sizeof quoted);
  char about[TOUCH_NAME_SIZE + 128];
  CalibrationDescribe(calibration, device, plain, about, sizeof about);
  const char* note = emulated ? EMULATED_NOTE : "";
  CalibrationUdevRule(about, plain, forms->matrix, note, forms->udevRule, sizeof forms->udevRule);
  CalibrationXinput(about, quoted, forms->matrix, forms->xMatrix, note, forms->xinput, sizeof forms->xinput);
  CalibrationXorg(about, product, forms->xMatrix, note, forms->xorgConf, sizeof forms->xorgConf);
}
