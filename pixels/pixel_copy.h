// Bulk pixel moves for the display's rows: copies, zero fills and keyed copies of blocks,
// sixteen bytes a step where the processor has SSE2 and in portable code elsewhere.
#pragma once

#include <SDL/SDL.h>

#include <cstddef>
#include <cstdint>

void PixelCopy(void* target, const void* source, size_t bytes);  // the blocks must not overlap
void PixelZero(void* target, size_t bytes);
// A block of rows, pitches in bytes, the pixels equal to key left out.
void PixelKeyedBlock(Uint16* out, int outPitch, const Uint16* in, int inPitch, int columns, int rows, Uint16 key);

// The one clipper: a blit of width x height from (fromX, fromY) of source to (x, y) on
// target, cut as SDL_UpperBlit cuts it (to the source, then to the target's clip rectangle)
// but over the whole int range, where SDL's own rectangles would wrap at 16 bits; gives the
// rectangles left, which fit SDL's fields, or false when nothing is left.
bool PixelClipRects(const SDL_Surface* source, int64_t fromX, int64_t fromY, int64_t width, int64_t height,
                    const SDL_Surface* target, int64_t x, int64_t y, SDL_Rect* from, SDL_Rect* to);

// Copies the part of `source` of `image` that SDL_UpperBlit would copy onto `display` at
// (target.x, target.y), clipped the same way against the image and the display's clip
// rectangle, as a plain copy: for two surfaces of one 16-bit format, opaque, no key in play.
void PixelBlitOpaque(SDL_Surface* image, const SDL_Rect& source, SDL_Surface* display, const SDL_Rect& target);

// The same, leaving out the pixels equal to key: SDL's opaque keyed blit between two
// surfaces of one 16-bit format without alpha.
void PixelBlitKeyed(SDL_Surface* image, const SDL_Rect& source, SDL_Surface* display, const SDL_Rect& target,
                    Uint16 key);

// Whether SDL's opaque blit from image onto display is one of the two above: one 16-bit
// format without alpha, no locking, no run-length encoding, a key a pixel can equal.
bool PixelBlitPlain(const SDL_Surface* image, const SDL_Surface* display);
