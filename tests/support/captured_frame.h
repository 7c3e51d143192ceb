// A frame as ScreenPresent hands it over, kept by the present hook CaptureFrame:
// ScreenSetPresentHook(CaptureFrame, &frame). Apart from the other test support, whose
// users include X11, which has a Screen of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "screen/screen.h"

struct CapturedFrame {
  int width = 0;
  std::vector<uint16_t> pixels;  // row by row
  uint32_t digest = 0;           // SessionFrameDigest of the display
  uint16_t At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

void CaptureFrame(Screen* screen, void* frame);  // frame: a CapturedFrame
