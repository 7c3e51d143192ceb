// Touch panel contract: the driver's 16-byte sample with its byte layout, what one read of
// a touch device gives (the sample with the device's own values), and the pointer's
// scaling of raw panel coordinates to screen pixels, with the exact inverse that emulated
// and scripted panels use to hand out a wanted pixel.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

// One sample as the driver hands it over, fields in the machine's byte order.
struct TouchSample {
  uint16_t pen;  // non-zero while the pen touches the panel
  uint16_t rawX;
  uint16_t rawY;
  uint8_t unused[10];
};

const size_t TOUCH_SAMPLE_BYTES = 16;
static_assert(sizeof(TouchSample) == TOUCH_SAMPLE_BYTES, "the driver's sample is 16 bytes");

// What a read of the touch device came to.
enum TouchReadKind {
  TOUCH_READ_SAMPLE,  // a whole sample
  TOUCH_READ_FAILED,  // the read failed or found nothing in time
  TOUCH_READ_SHORT,   // fewer bytes than a sample
  TOUCH_READ_OFF,     // there is no touch device; nothing was read
};

// The device's own reading, in its own units: the raw driver's coordinates as they are, an
// input-event panel's ABS_X, ABS_Y and ABS_PRESSURE, the desktop mouse's window pixels.
const int32_t TOUCH_NO_PRESSURE = INT32_MIN;  // pressure of a device that reports none
struct TouchValues {
  int32_t x;
  int32_t y;
  int32_t pressure;
};

// One read: the sample the pointer takes (for TOUCH_READ_SAMPLE) and, where the device
// gives them, its own values at that moment. The reports that arrived since the read
// before are kept beside it (TouchDeviceReports); `dropped` counts reports lost on the way:
// the kernel's SYN_DROPPED, or more than TOUCH_REPORTS_MAX in one read.
struct TouchRead {
  int kind;  // TouchReadKind
  TouchSample sample;
  int hasValues;
  TouchValues values;
  int reportCount;
  int dropped;
};

// One complete report of the device, with its own time: an input-event panel's kernel
// timestamp, or the moment a raw read completed, on a clock that does not step.
struct TouchReport {
  uint64_t micros;
  int32_t pen;  // 0 or 1
  TouchValues values;
};
const int TOUCH_REPORTS_MAX = 256;

// The reports a device gathers for one read.
struct TouchReports {
  int count;
  int dropped;
  TouchReport list[TOUCH_REPORTS_MAX];
};
void TouchReportsClear(TouchReports* reports);
void TouchReportsAdd(TouchReports* reports, const TouchReport& report);  // a full list counts a drop
uint64_t TouchMonotonicMicros();                                         // now, on the clock that does not step

// What is known of the open device, in its own units. Axes the device does not state are
// left out (a raw driver states none); resolution is in units per millimetre, 0 unknown.
struct TouchAxis {
  int32_t minimum;
  int32_t maximum;
  int32_t resolution;
};
const int TOUCH_NAME_SIZE = 256;
struct TouchDeviceInfo {
  char path[PATH_MAX];         // what was opened, whole; "" when nothing
  char name[TOUCH_NAME_SIZE];  // what the device calls itself; "" when it does not say
  int hasAxes;                 // x and y below are known
  TouchAxis x;
  TouchAxis y;
  int hasPressure;
  TouchAxis pressure;
};

// Raw TOUCH_RAW_MIN .. TOUCH_RAW_MIN + TOUCH_RAW_SPAN spans each axis of the screen; raw y
// runs against screen y. Results are not clamped.
const int TOUCH_RAW_MIN = 200;
const int TOUCH_RAW_SPAN = 3750;
const int TOUCH_SCREEN_WIDTH = 320;
const int TOUCH_SCREEN_HEIGHT = 240;
// The calibration offsets are positions taken at a quarter of the screen scale.
const int TOUCH_OFFSET_DIVISOR = 4;

// A device value on an axis the device states onto screen pixels 0 .. cells - 1, the ends
// of its range onto the screen's edges, rounded to the nearest; values beyond the range
// hold at the edge. An input-event panel's pointer and the probe's pixels both take this.
int TouchAxisPixel(const TouchAxis& axis, int32_t value, int cells);

int TouchScaleX(int rawX);   // (rawX * 320 - 64000) / 3750, truncated toward zero
int TouchScaleY(int rawY);   // 240 - (rawY * 240 - 48000) / 3750
int TouchOffsetX(int rawX);  // (rawX * 80 - 16000) / 3750
int TouchOffsetY(int rawY);  // (rawY * 60 - 12000) / 3750

// A sample whose raw values scale back to screen pixel (x, y) exactly while the
// calibration offsets are zero: the smallest such raw value on each axis. Valid for x
// 0..320 and y 0..240.
TouchSample TouchSampleForPoint(int pen, int x, int y);
// The pen-up sample at the bottom-left pixel (0, 239), whose calibration offsets are zero.
TouchSample TouchRestSample();

// The sample as the driver's bytes, and back; the unused bytes travel as they are.
void TouchSampleToBytes(const TouchSample& sample, unsigned char bytes[TOUCH_SAMPLE_BYTES]);
TouchSample TouchSampleFromBytes(const unsigned char bytes[TOUCH_SAMPLE_BYTES]);
