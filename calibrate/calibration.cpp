#include "calibrate/calibration.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const int MOST_SCALE_SHIFT = 8;  // a6 up to 65536 * 2^8
// A larger a6 keeps half of the 32 bits free, for readings beyond the stated range.
const int64_t ROOMY_BOUND = INT32_MAX / 2;
// libinput truncates the calibrated point to a whole device unit; this much of a unit more
// makes that the unit nearest the point. Not quite a half: where a unit's left edge lies
// exactly between two pixel centres, as on a panel of one unit a pixel, the tie goes to the
// pixel it lies in.
const double LIBINPUT_ROUNDING = 0.4375;

// x' = ax X + bx Y + cx, y' = ay X + by Y + cy
struct Affine2 {
  double ax, bx, cx;
  double ay, by, cy;
};

}  // namespace

static int64_t CalibrationLargest(int64_t low, int64_t high) {
  return std::max(low < 0 ? -low : low, high < 0 ? -high : high);
}

// The largest |a X + b Y + c| over the box, which bounds every partial sum on the way.
static int64_t CalibrationBound(int64_t a, int64_t b, int64_t c, const CalibrationRange& range) {
  return std::llabs(a) * CalibrationLargest(range.minX, range.maxX) +
         std::llabs(b) * CalibrationLargest(range.minY, range.maxY) + std::llabs(c);
}

// Coefficients beyond 2^40 cannot fit whatever the range; the test keeps llround defined.
static bool CalibrationScaleFits(const AffineFit& fit, int64_t scale, const CalibrationRange& range, int64_t bound,
                                 int32_t out[7]) {
  const double coefficients[6] = {fit.a, fit.b, fit.c, fit.d, fit.e, fit.f};
  int64_t scaled[6];
  for (int i = 0; i < 6; ++i) {
    double value = coefficients[i] * static_cast<double>(scale);
    if (!(std::fabs(value) < 1e12)) return false;
    scaled[i] = std::llround(value);
  }
  scaled[2] += scale / 2;
  scaled[5] += scale / 2;
  if (CalibrationBound(scaled[0], scaled[1], scaled[2], range) > bound) return false;
  if (CalibrationBound(scaled[3], scaled[4], scaled[5], range) > bound) return false;
  for (int i = 0; i < 6; ++i) out[i] = static_cast<int32_t>(scaled[i]);
  out[6] = static_cast<int32_t>(scale);
  return true;
}

int CalibrationFromFit(const AffineFit& fit, const CalibrationRange& range, int rotation, Calibration* calibration,
                       char* why, size_t size) {
  Calibration made = {};
  made.xres = TOUCH_SCREEN_WIDTH;
  made.yres = TOUCH_SCREEN_HEIGHT;
  made.rotation = rotation;
  made.fields = CALIBRATION_FIELDS;
  for (int shift = MOST_SCALE_SHIFT; shift >= 0; --shift) {
    int64_t scale = static_cast<int64_t>(CALIBRATION_SCALE) << shift;
    int64_t bound = shift > 0 ? ROOMY_BOUND : INT32_MAX;
    if (CalibrationScaleFits(fit, scale, range, bound, made.a)) {
      *calibration = made;
      return 0;
    }
  }
  double steepest = std::max(std::hypot(fit.a, fit.b), std::hypot(fit.d, fit.e));
  snprintf(why, size, "it needs more than 32 bits (%.3g px a unit)", steepest);
  return -1;
}

static int64_t CalibrationNumerator(const int32_t a[3], int64_t deviceX, int64_t deviceY) {
  return a[0] * deviceX + a[1] * deviceY + a[2];
}

// tslib rescales only where the file names a size; onto the screen the program draws.
static int CalibrationRescale(int64_t value, int32_t from, int to) {
  if (from <= 0 || from == to) return static_cast<int>(value);
  return static_cast<int>(value * to / from);
}

void CalibrationPixel(const Calibration& calibration, int32_t deviceX, int32_t deviceY, int* x, int* y) {
  const int32_t* a = calibration.a;
  // the quotient truncates toward zero, as tslib's int division does
  int64_t linearX = CalibrationNumerator(a, deviceX, deviceY) / a[6];
  int64_t linearY = CalibrationNumerator(a + 3, deviceX, deviceY) / a[6];
  *x = CalibrationRescale(linearX, calibration.xres, TOUCH_SCREEN_WIDTH);
  *y = CalibrationRescale(linearY, calibration.yres, TOUCH_SCREEN_HEIGHT);
}

// Truncation gives pixel k for every quotient from k to k + 1, whose middle rounds to k:
// the point is half a pixel below the quotient.
static double CalibrationPointOn(const int32_t a[3], int32_t scale, double deviceX, double deviceY, int32_t from,
                                 int to) {
  double value = (a[0] * deviceX + a[1] * deviceY + a[2]) / scale - 0.5;
  return from > 0 ? value * to / from : value;
}

void CalibrationPoint(const Calibration& calibration, double deviceX, double deviceY, double* x, double* y) {
  const int32_t* a = calibration.a;
  *x = CalibrationPointOn(a, a[6], deviceX, deviceY, calibration.xres, TOUCH_SCREEN_WIDTH);
  *y = CalibrationPointOn(a + 3, a[6], deviceX, deviceY, calibration.yres, TOUCH_SCREEN_HEIGHT);
}

static bool CalibrationSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// One whole number within 32 bits at *text; moves past it.
static int CalibrationNumber(const char** text, int32_t* value, char* why, size_t size) {
  const char* start = *text;
  int length = 0;
  while (start[length] != '\0' && !CalibrationSpace(start[length])) ++length;
  const char* digits = start + (*start == '-' || *start == '+' ? 1 : 0);
  errno = 0;
  char* end = nullptr;
  long long number = *digits >= '0' && *digits <= '9' ? strtoll(start, &end, 10) : 0;
  if (end != start + length) {
    snprintf(why, size, "\"%.*s\" is not a whole number", std::min(length, 16), start);
    return -1;
  }
  if (errno == ERANGE || number < INT32_MIN || number > INT32_MAX) {
    snprintf(why, size, "%.*s is beyond 32 bits", std::min(length, 24), start);
    return -1;
  }
  *value = static_cast<int32_t>(number);
  *text = end;
  return 0;
}

static int CalibrationCheck(const Calibration& read, char* why, size_t size) {
  if (read.fields != CALIBRATION_SHORT_FIELDS && read.fields != CALIBRATION_FIELDS) {
    snprintf(why, size, "%d numbers, where pointercal has 7 or 10", read.fields);
  } else if (read.a[6] == 0) {
    snprintf(why, size, "its divisor (the 7th number) is 0");
  } else if (read.xres < 0 || read.yres < 0) {
    snprintf(why, size, "a negative screen size %" PRId32 "x%" PRId32, read.xres, read.yres);
  } else if (read.rotation < 0 || read.rotation > 3) {
    snprintf(why, size, "rotation %" PRId32 " is not 0 to 3", read.rotation);
  } else {
    return 0;
  }
  return -1;
}

int CalibrationParse(const char* text, Calibration* calibration, char* why, size_t size) {
  int32_t numbers[CALIBRATION_FIELDS];
  int count = 0;
  for (;;) {
    while (CalibrationSpace(*text)) ++text;
    if (*text == '\0') break;
    if (count == CALIBRATION_FIELDS) {
      snprintf(why, size, "more than %d numbers", CALIBRATION_FIELDS);
      return -1;
    }
    if (CalibrationNumber(&text, &numbers[count], why, size) != 0) return -1;
    count += 1;
  }
  Calibration read = {};
  read.fields = count;
  for (int i = 0; i < 7 && i < count; ++i) read.a[i] = numbers[i];
  if (count == CALIBRATION_FIELDS) {
    read.xres = numbers[7];
    read.yres = numbers[8];
    read.rotation = numbers[9];
  }
  if (CalibrationCheck(read, why, size) != 0) return -1;
  *calibration = read;
  return 0;
}

int CalibrationFormat(const Calibration& calibration, char* buffer, size_t size) {
  const int32_t* a = calibration.a;
  if (calibration.fields == CALIBRATION_SHORT_FIELDS) {
    return snprintf(buffer, size,
                    "%" PRId32 " %" PRId32 " %" PRId32 " %" PRId32 " %" PRId32 " %" PRId32 " %" PRId32 "\n", a[0], a[1],
                    a[2], a[3], a[4], a[5], a[6]);
  }
  return snprintf(buffer, size,
                  "%" PRId32 " %" PRId32 " %" PRId32 " %" PRId32 " %" PRId32 " %" PRId32 " %" PRId32 " %" PRId32
                  " %" PRId32 " %" PRId32 "\n",
                  a[0], a[1], a[2], a[3], a[4], a[5], a[6], calibration.xres, calibration.yres, calibration.rotation);
}

// The unturned screen: as the file says, else the program's own.
static void CalibrationScreen(const Calibration& calibration, int* width, int* height) {
  *width = calibration.xres > 0 ? calibration.xres : TOUCH_SCREEN_WIDTH;
  *height = calibration.yres > 0 ? calibration.yres : TOUCH_SCREEN_HEIGHT;
}

void CalibrationTurnedScreen(const Calibration& calibration, int* width, int* height) {
  int w, h;
  CalibrationScreen(calibration, &w, &h);
  bool across = calibration.rotation % 2 == 1;
  *width = across ? h : w;
  *height = across ? w : h;
}

// tslib's turns of whole pixels, x = y, y = W - 1 - x for a quarter and so on, on the
// centres of pixels (k + 0.5) that the matrices map onto.
static Affine2 CalibrationTurn(const Affine2& p, int rotation, int width, int height) {
  switch (rotation) {
    case 1: return {p.ay, p.by, p.cy, -p.ax, -p.bx, width - p.cx};
    case 2: return {-p.ax, -p.bx, width - p.cx, -p.ay, -p.by, height - p.cy};
    case 3: return {-p.ay, -p.by, height - p.cy, p.ax, p.bx, p.cx};
    default: return p;
  }
}

CalibrationMatrix CalibrationNormalised(const Calibration& calibration, const TouchAxis& x, const TouchAxis& y,
                                        CalibrationReader reader) {
  const int32_t* a = calibration.a;
  const double s = a[6];
  const double rangeX = static_cast<double>(x.maximum) - x.minimum + 1.0;
  const double rangeY = static_cast<double>(y.maximum) - y.minimum + 1.0;
  // The quotient (a0 X + a1 Y + a2) / a6 is the centre of the pixel tslib truncates it to;
  // on normalised u, v: X = min + u * range.
  const double minX = x.minimum, minY = y.minimum;
  Affine2 centre = {a[0] * rangeX / s, a[1] * rangeY / s, (a[0] * minX + a[1] * minY + a[2]) / s,
                    a[3] * rangeX / s, a[4] * rangeY / s, (a[3] * minX + a[4] * minY + a[5]) / s};
  int width, height;
  CalibrationScreen(calibration, &width, &height);
  Affine2 turned = CalibrationTurn(centre, calibration.rotation, width, height);
  int turnedWidth, turnedHeight;
  CalibrationTurnedScreen(calibration, &turnedWidth, &turnedHeight);
  CalibrationMatrix matrix;
  matrix.m[0] = turned.ax / turnedWidth;
  matrix.m[1] = turned.bx / turnedWidth;
  matrix.m[2] = turned.cx / turnedWidth;
  matrix.m[3] = turned.ay / turnedHeight;
  matrix.m[4] = turned.by / turnedHeight;
  matrix.m[5] = turned.cy / turnedHeight;
  if (reader == CALIBRATION_FOR_LIBINPUT) {
    // each output row comes back to device units over its own axis's range
    matrix.m[2] += LIBINPUT_ROUNDING / rangeX;
    matrix.m[5] += LIBINPUT_ROUNDING / rangeY;
  }
  return matrix;
}
