#include "screen/canvas.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "text/text.h"

// Rectangles go through SDL_FillRect, whose rectangle fields are 16-bit: clip here first.
static int CanvasClip(int* start, int* length, int limit) {
  if (*start < 0) {
    *length += *start;
    *start = 0;
  }
  if (*start + *length > limit) *length = limit - *start;
  return *length > 0;
}

void CanvasFill(SDL_Surface* canvas, int x, int y, int width, int height, Uint32 colour) {
  if (!CanvasClip(&x, &width, canvas->w) || !CanvasClip(&y, &height, canvas->h)) return;
  SDL_Rect box = {static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(width),
                  static_cast<Uint16>(height)};
  SDL_FillRect(canvas, &box, colour);
}

void CanvasFrame(SDL_Surface* canvas, int x, int y, int width, int height, Uint32 colour) {
  CanvasFill(canvas, x, y, width, 1, colour);
  CanvasFill(canvas, x, y + height - 1, width, 1, colour);
  CanvasFill(canvas, x, y, 1, height, colour);
  CanvasFill(canvas, x + width - 1, y, 1, height, colour);
}

void CanvasPixel(SDL_Surface* canvas, int x, int y, Uint32 colour) {
  if (x < 0 || y < 0 || x >= canvas->w || y >= canvas->h) return;
  // The canvas is a 16-bit software surface: no lock needed, one pixel is two bytes.
  Uint8* row = static_cast<Uint8*>(canvas->pixels) + y * canvas->pitch;
  reinterpret_cast<Uint16*>(row)[x] = static_cast<Uint16>(colour);
}

void CanvasLine(SDL_Surface* canvas, int x0, int y0, int x1, int y1, Uint32 colour) {
  // Bresenham over the whole span; pixels off the canvas are dropped one by one.
  int dx = abs(x1 - x0);
  int dy = -abs(y1 - y0);
  int stepX = x0 < x1 ? 1 : -1;
  int stepY = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    CanvasPixel(canvas, x0, y0, colour);
    if (x0 == x1 && y0 == y1) return;
    int doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      x0 += stepX;
    }
    if (doubled <= dx) {
      error += dx;
      y0 += stepY;
    }
  }
}

void CanvasCircle(SDL_Surface* canvas, int centerX, int centerY, int radius, Uint32 colour) {
  int x = radius;
  int y = 0;
  int error = 1 - radius;
  while (x >= y) {
    const int points[8][2] = {{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
    for (const auto& point : points) CanvasPixel(canvas, centerX + point[0], centerY + point[1], colour);
    ++y;
    if (error < 0) {
      error += 2 * y + 1;
    } else {
      --x;
      error += 2 * (y - x) + 1;
    }
  }
}

void CanvasCross(SDL_Surface* canvas, int x, int y, int arm, Uint32 colour) {
  CanvasFill(canvas, x - arm, y, 2 * arm + 1, 1, colour);
  CanvasFill(canvas, x, y - arm, 1, 2 * arm + 1, colour);
}

void CanvasText(SDL_Surface* canvas, int x, int y, const char* format, ...) {
  char line[TEXT_LINE_SIZE];
  va_list arguments;
  va_start(arguments, format);
  // va_start is just above: the analyser loses it on this path
  // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized)
  vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  TextDrawAt(canvas, x, y, line);
}
