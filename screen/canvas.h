// Drawing on the test mode's canvas, a software surface in the display's format: filled
// and framed boxes, lines, circles, crosses and text in the status font. Everything is
// clipped to the surface; nothing allocates.
#pragma once

#include <SDL/SDL.h>

void CanvasFill(SDL_Surface* canvas, int x, int y, int width, int height, Uint32 colour);
void CanvasFrame(SDL_Surface* canvas, int x, int y, int width, int height, Uint32 colour);
void CanvasPixel(SDL_Surface* canvas, int x, int y, Uint32 colour);
void CanvasLine(SDL_Surface* canvas, int x0, int y0, int x1, int y1, Uint32 colour);  // both ends drawn
void CanvasCircle(SDL_Surface* canvas, int centerX, int centerY, int radius, Uint32 colour);
void CanvasCross(SDL_Surface* canvas, int x, int y, int arm, Uint32 colour);  // arm pixels each way
// A line of text formatted into a 128-byte buffer, in the font's own colour, at (x, y).
void CanvasText(SDL_Surface* canvas, int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));
