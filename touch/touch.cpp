#include "touch/touch.h"

#include <cstring>

static_assert(offsetof(TouchSample, pen) == 0 && offsetof(TouchSample, rawX) == 2 &&
                  offsetof(TouchSample, rawY) == 4,
              "the driver's field offsets");

// Every division truncates toward zero: (-3200) / 3750 is 0, so raw values a little below
// TOUCH_RAW_MIN still give the first pixel.
static int TouchScale(int raw, int scale) {
  return (raw * scale - TOUCH_RAW_MIN * scale) / TOUCH_RAW_SPAN;
}

int TouchScaleX(int rawX) { return TouchScale(rawX, TOUCH_SCREEN_WIDTH); }

int TouchScaleY(int rawY) { return TOUCH_SCREEN_HEIGHT - TouchScale(rawY, TOUCH_SCREEN_HEIGHT); }

int TouchOffsetX(int rawX) { return TouchScale(rawX, TOUCH_SCREEN_WIDTH / TOUCH_OFFSET_DIVISOR); }

int TouchOffsetY(int rawY) { return TouchScale(rawY, TOUCH_SCREEN_HEIGHT / TOUCH_OFFSET_DIVISOR); }

// The smallest raw value whose truncated quotient reaches the wanted one, for quotients of
// 0 and up.
static uint16_t TouchRawFor(int quotient, int scale) {
  int numerator = quotient * TOUCH_RAW_SPAN + TOUCH_RAW_MIN * scale;
  return static_cast<uint16_t>((numerator + scale - 1) / scale);
}

TouchSample TouchSampleForPoint(int pen, int x, int y) {
  TouchSample sample = {};
  sample.pen = static_cast<uint16_t>(pen);
  sample.rawX = TouchRawFor(x, TOUCH_SCREEN_WIDTH);
  sample.rawY = TouchRawFor(TOUCH_SCREEN_HEIGHT - y, TOUCH_SCREEN_HEIGHT);
  return sample;
}

TouchSample TouchRestSample() { return TouchSampleForPoint(0, 0, TOUCH_SCREEN_HEIGHT - 1); }

void TouchSampleToBytes(const TouchSample& sample, unsigned char bytes[TOUCH_SAMPLE_BYTES]) {
  memcpy(bytes, &sample, TOUCH_SAMPLE_BYTES);
}

TouchSample TouchSampleFromBytes(const unsigned char bytes[TOUCH_SAMPLE_BYTES]) {
  TouchSample sample;
  memcpy(&sample, bytes, TOUCH_SAMPLE_BYTES);
  return sample;
}
