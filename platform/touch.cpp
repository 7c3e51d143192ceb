#include "platform/touch.h"

#include <time.h>

#include <cstring>

static_assert(offsetof(TouchSample, pen) == 0 && offsetof(TouchSample, rawX) == 2 && offsetof(TouchSample, rawY) == 4,
              "the driver's field offsets");

// Every division truncates toward zero: (-3200) / 3750 is 0, so raw values a little below
// TOUCH_RAW_MIN still give the first pixel.
static int TouchScale(int raw, int scale) { return (raw * scale - TOUCH_RAW_MIN * scale) / TOUCH_RAW_SPAN; }

int TouchScaleX(int rawX) { return TouchScale(rawX, TOUCH_SCREEN_WIDTH); }

int TouchScaleY(int rawY) { return TOUCH_SCREEN_HEIGHT - TouchScale(rawY, TOUCH_SCREEN_HEIGHT); }

int TouchOffsetX(int rawX) { return TouchScale(rawX, TOUCH_SCREEN_WIDTH / TOUCH_OFFSET_DIVISOR); }

int TouchOffsetY(int rawY) { return TouchScale(rawY, TOUCH_SCREEN_HEIGHT / TOUCH_OFFSET_DIVISOR); }

int TouchAxisPixel(const TouchAxis& axis, int32_t value, int cells) {
  int64_t span = static_cast<int64_t>(axis.maximum) - axis.minimum;
  if (span <= 0) return 0;
  int64_t offset = static_cast<int64_t>(value) - axis.minimum;
  if (offset < 0) offset = 0;
  if (offset > span) offset = span;
  return static_cast<int>((offset * (cells - 1) * 2 + span) / (span * 2));
}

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

void TouchReportsClear(TouchReports* reports) {
  reports->count = 0;
  reports->dropped = 0;
}

void TouchReportsAdd(TouchReports* reports, const TouchReport& report) {
  if (reports->count == TOUCH_REPORTS_MAX) {
    reports->dropped += 1;
    return;
  }
  reports->list[reports->count++] = report;
}

uint64_t TouchMonotonicMicros() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}
