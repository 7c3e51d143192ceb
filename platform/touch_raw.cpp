#include "platform/touch_script.h"

#include <cstring>

// Inverts pointerX = (rawX * 320 - 64000) / 3750 and
// pointerY = 240 - (rawY * 240 - 48000) / 3750 for quotients of 0 and up: the smallest
// raw value whose truncated quotient reaches the wanted one.
static uint16_t TouchRawFor(int quotient, int scale, int bias) {
  int numerator = quotient * 3750 + bias;
  return static_cast<uint16_t>((numerator + scale - 1) / scale);
}

TouchRecord TouchRecordForPoint(int pen, int x, int y) {
  TouchRecord record;
  record.pen = static_cast<uint16_t>(pen);
  record.rawX = TouchRawFor(x, 320, 64000);
  record.rawY = TouchRawFor(240 - y, 240, 48000);
  return record;
}

size_t TouchRecordCopy(const TouchRecord& record, void* buffer, size_t size) {
  unsigned char sample[TOUCH_SAMPLE_BYTES] = {};
  memcpy(sample + 0, &record.pen, 2);
  memcpy(sample + 2, &record.rawX, 2);
  memcpy(sample + 4, &record.rawY, 2);
  size_t count = size < sizeof sample ? size : sizeof sample;
  memcpy(buffer, sample, count);
  return count;
}
