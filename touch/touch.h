// Touch panel contract: the driver's 16-byte sample with its byte layout, and the pointer's
// scaling of raw panel coordinates to screen pixels, with the exact inverse that emulated
// and scripted panels use to hand out a wanted pixel.
#pragma once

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

// Raw TOUCH_RAW_MIN .. TOUCH_RAW_MIN + TOUCH_RAW_SPAN spans each axis of the screen; raw y
// runs against screen y. Results are not clamped.
const int TOUCH_RAW_MIN = 200;
const int TOUCH_RAW_SPAN = 3750;
const int TOUCH_SCREEN_WIDTH = 320;
const int TOUCH_SCREEN_HEIGHT = 240;
// The calibration offsets are positions taken at a quarter of the screen scale.
const int TOUCH_OFFSET_DIVISOR = 4;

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
