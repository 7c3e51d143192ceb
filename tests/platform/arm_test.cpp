// What differs between the desktop (x86-64) and the handheld (armel, soft-float): the layout
// of the driver's touch sample and the signedness of char. The same expectations hold on
// both, under qemu-arm for the handheld; the demo scenes' float results are held to their
// bits in tests/demo/demo_float_test.cpp, which runs there too.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "input/input.h"
#include "platform/touch.h"
#include "platform/touch_device.h"
#include "screen/screen.h"
#include "tests/support/test_support.h"
#include "text/text.h"
#include "text/text_internal.h"

// ---- the touch sample ----

TEST(TouchSampleLayout, MatchesTheDriversRecord) {
  EXPECT_EQ(16u, sizeof(TouchSample));
  EXPECT_EQ(2u, alignof(TouchSample));  // an older ARM ABI would round it up to 4
  EXPECT_EQ(0u, offsetof(TouchSample, pen));
  EXPECT_EQ(2u, offsetof(TouchSample, rawX));
  EXPECT_EQ(4u, offsetof(TouchSample, rawY));
}

class TouchSampleRead : public SdlTest {};

// Two samples as the driver writes them, little-endian, read through the handheld's device
// calls from a FIFO standing in for the character device.
TEST_F(TouchSampleRead, DecodesLittleEndianSamples) {
  const unsigned char bytes[32] = {0x01, 0x00, 0x1B, 0x08, 0x6E, 0x0F, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                   0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0x00, 0x00, 0xC8, 0x00, 0x34, 0xF2,
                                   0,    0,    0,    0,    0,    0,    0,    0,    0,    0};
  ASSERT_EQ(0, mkfifo("wm97xx", 0600));
  int writer = open("wm97xx", O_RDWR);  // a writer there from the start
  ASSERT_NE(-1, writer);
  ASSERT_EQ(static_cast<ssize_t>(sizeof bytes), write(writer, bytes, sizeof bytes));
  ASSERT_EQ(0, TouchDeviceOpen("wm97xx", O_RDONLY | O_NOCTTY));
  TouchRead firstRead, secondRead;
  TouchDeviceRead(&firstRead);
  TouchDeviceRead(&secondRead);
  TouchDeviceClose();
  close(writer);
  ASSERT_EQ(TOUCH_READ_SAMPLE, firstRead.kind);
  ASSERT_EQ(TOUCH_READ_SAMPLE, secondRead.kind);
  const TouchSample& first = firstRead.sample;
  const TouchSample& second = secondRead.sample;
  // the raw driver's own values are its coordinates, with no pressure
  EXPECT_EQ(2075, firstRead.values.x);
  EXPECT_EQ(0xF234, secondRead.values.y);
  EXPECT_EQ(TOUCH_NO_PRESSURE, secondRead.values.pressure);
  EXPECT_EQ(1, first.pen);
  EXPECT_EQ(2075, first.rawX);
  EXPECT_EQ(3950, first.rawY);
  EXPECT_EQ(0, second.pen);
  EXPECT_EQ(200, second.rawX);
  EXPECT_EQ(0xF234, second.rawY);  // unsigned: 62004, not a negative number
}

// ---- bytes of 128 and up in the status text ----

// Every font cell in a colour of its own: red from the column, green from the row.
static uint32_t CellColour(int x, int y) {
  uint32_t column = static_cast<uint32_t>(x / 8);
  uint32_t row = static_cast<uint32_t>(y / 8);
  return (column << 20 | 0x080000) | (row << 12 | 0x000800) | 0x80;
}

class HighBytes : public SdlTest {};

TEST_F(HighBytes, KeepTheirValueAndCell) {
  WriteBmp("ascii.bmp", 128, 128, CellColour);
  Screen* screen = ScreenCreate(320, 240, 16);
  ASSERT_NE(nullptr, screen);
  ASSERT_EQ(1, TextEnabled());
  const unsigned char line[] = {0x41, 0x7F, 0x80, 0xC8, 0xFF, 0};
  TextPrint(reinterpret_cast<const char*>(line));
  ASSERT_EQ(1, TextLineCount());
  EXPECT_EQ(200, static_cast<unsigned char>(TextLine(0)[3]));
  TextDraw(screen->display);
  for (int i = 0; i < 5; ++i) {
    int c = line[i];
    uint32_t rgb = CellColour(8 * (c % 16), 8 * (c / 16));
    uint16_t cell = Rgb565(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
    EXPECT_EQ(cell, PixelAt(screen->display, 8 * i + 4, 4)) << "byte " << c;
  }
  ScreenDestroy(screen);
}
