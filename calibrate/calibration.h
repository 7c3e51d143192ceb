// A touch calibration in tslib's "pointercal" form, the one contract that the program's own
// pointer, the written files and every other form are made from. On device values X and Y,
//   x = (a0 X + a1 Y + a2) / a6,   y = (a3 X + a4 Y + a5) / a6
// in 32-bit integers with a division that truncates toward zero, onto the unturned screen of
// xres x yres pixels; tslib then turns its result by `rotation` quarter turns for programs
// that see the screen turned. The file is the ten integers "a0 .. a6 xres yres rotation"
// (older tools write the first seven). The libinput and X server forms are the same mapping
// as a 3 x 3 matrix between device and screen coordinates normalised to 0..1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "calibrate/affine_fit.h"
#include "platform/touch.h"

const int CALIBRATION_SHORT_FIELDS = 7;   // a0 .. a6
const int CALIBRATION_FIELDS = 10;        // with xres, yres and the rotation
const int32_t CALIBRATION_SCALE = 65536;  // a6 of a made calibration, or a power of two above

struct Calibration {
  int32_t a[7];
  int32_t xres, yres;  // the unturned screen it maps onto; 0 when a short file does not say
  int32_t rotation;    // tslib's quarter turns: 0 none, 1 90 degrees, 2 180, 3 270
  int fields;          // 7 or 10, as read; a made one has 10
};

// Device values a calibration must take within 32 bits: every a0 X + a1 Y + a2 over this
// box, and so every partial sum of tslib's arithmetic, has to fit.
struct CalibrationRange {
  int64_t minX, maxX, minY, maxY;
};

// The integer form of a fit onto the program's 320 x 240 screen, turned by `rotation`
// quarter turns for tslib: a6 is 65536, or a larger power of two (up to 2^24) where the range
// leaves room, so that a panel of many levels loses nothing to rounding; a2 and a5 carry half
// of a6 so that tslib's truncation lands on the nearest pixel. 0, or -1 with the reason when
// no a6 keeps the arithmetic within 32 bits.
int CalibrationFromFit(const AffineFit& fit, const CalibrationRange& range, int rotation, Calibration* calibration,
                       char* why, size_t size);

// The pixel the program's pointer takes for a device reading: tslib's formula on the
// unturned screen, rescaled as tslib rescales onto 320 x 240 from a file made for another
// size. The rotation is for the system's other programs: the program draws unturned.
void CalibrationPixel(const Calibration& calibration, int32_t deviceX, int32_t deviceY, int* x, int* y);
// The point, in the same pixels, whose nearest pixel is the one CalibrationPixel gives:
// the error measured from it is what the calibration and tslib's truncation leave.
void CalibrationPoint(const Calibration& calibration, double deviceX, double deviceY, double* x, double* y);

// Reads the file's text: 7 or 10 whole numbers within 32 bits, separated by white space,
// a6 not 0, the sizes not negative and the rotation 0 to 3. 0, or -1 with the reason.
int CalibrationParse(const char* text, Calibration* calibration, char* why, size_t size);
// Its fields on one line with a line feed; gives the length as snprintf does.
int CalibrationFormat(const Calibration& calibration, char* buffer, size_t size);

// The 3 x 3 matrix's first two rows, m[0..2] and m[3..5], from device coordinates normalised
// over the axes as libinput and the X server normalise them ((v - min) / (max - min + 1)) to
// screen coordinates normalised over the turned screen, with the rotation folded in. Pixel
// k covers k .. k + 1 of the screen's width, so a target's centre is k + 0.5. libinput
// truncates the calibrated point to whole device units before it scales it onto the
// screen; its matrix carries (nearly) half a unit more, so that the truncation rounds.
enum CalibrationReader { CALIBRATION_FOR_LIBINPUT, CALIBRATION_FOR_X_SERVER };
struct CalibrationMatrix {
  double m[6];
};
CalibrationMatrix CalibrationNormalised(const Calibration& calibration, const TouchAxis& x, const TouchAxis& y,
                                        CalibrationReader reader);
// The screen the forms map onto, turned as the rotation turns it.
void CalibrationTurnedScreen(const Calibration& calibration, int* width, int* height);

// Every form as text, for a device of that name and those axes. The libinput and X server
// forms need the axes; without them (a raw device) only tslib's file is made. `emulated`:
// the desktop's mouse stands in for the panel, which the texts then say.
const int CALIBRATION_FORM_SIZE = 4096;
struct CalibrationForms {
  char pointercal[160];                  // the tslib file
  int hasMatrix;                         // 0 without the device's axes
  char matrix[160];                      // "a b c d e f", as LIBINPUT_CALIBRATION_MATRIX takes it
  char xMatrix[160];                     // the X server's, whose first two rows these are
  char udevRule[CALIBRATION_FORM_SIZE];  // a rules file setting LIBINPUT_CALIBRATION_MATRIX
  char xinput[CALIBRATION_FORM_SIZE];    // a shell script: xinput set-prop for a running X server
  char xorgConf[CALIBRATION_FORM_SIZE];  // an xorg.conf.d section: the server's own matrix
};
void CalibrationMakeForms(const Calibration& calibration, const TouchDeviceInfo& device, int emulated,
                          CalibrationForms* forms);
