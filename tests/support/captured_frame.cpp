#include "tests/support/captured_frame.h"

#include "session/session.h"
#include "tests/support/test_support.h"

void CaptureFrame(Screen* screen, void* context) {
  CapturedFrame* frame = static_cast<CapturedFrame*>(context);
  SDL_Surface* display = screen->display;
  frame->width = display->w;
  frame->pixels.clear();
  for (int y = 0; y < display->h; ++y) {
    for (int x = 0; x < display->w; ++x) frame->pixels.push_back(PixelAt(display, x, y));
  }
  frame->digest = SessionFrameDigest(display);
}
