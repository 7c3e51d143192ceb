// Which plain-path blits are plain copies: an opaque blit of a picture in the display's
// 16-bit format copies every pixel of a region that holds no key pixel, so it can be done
// as a copy of rows. Keyed bank pictures are scanned once per colour key for that.
#pragma once

#include <SDL/SDL.h>

struct Screen;

// True when an opaque SDL blit of `source` of `image` onto the display is a plain copy: a
// blit that PixelBlitPlain accepts, of an unkeyed image or of a bank picture whose region
// holds no key pixel.
bool KeyFreeRegion(Screen* screen, SDL_Surface* image, const SDL_Rect& source);

// Drops what is known about a picture; the bank calls it before freeing one.
void KeyFreeForget(SDL_Surface* image);
