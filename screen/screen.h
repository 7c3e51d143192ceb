// Sprite screen: the display surface, a bank of 16 loaded pictures and a fixed table of
// 1024 sprites whose fields the scenes write directly; ScreenPresent draws them each frame.
#pragma once

#include <SDL/SDL.h>

#include <cstdint>

const int SCREEN_SPRITES = 1024;
const int IMAGE_SLOTS = 16;

struct ImageBank {
  SDL_Surface* images[IMAGE_SLOTS];  // null marks an empty slot; the bank owns every surface
};

struct Sprite {
  int imageSlot;  // -1 for none; bookkeeping only, drawing reads `image`
  int visible;    // drawn only when exactly 1
  int x;
  int y;
  int width;
  int height;
  int srcX;
  int srcY;
  float scaleX;
  float scaleY;
  float angle;         // whole degrees count, counter-clockwise on the screen
  Uint8 alpha;         // 255 opaque
  SDL_Surface* image;  // not owned; null draws nothing
};

struct Screen {
  SDL_Surface* display;
  ImageBank* bank;
  Sprite* sprites[SCREEN_SPRITES];
  int width;
  int height;
  int depth;
  int nextSprite;
};

Screen* ScreenCreate(int width, int height, int depth);  // sets the video mode; null when out of memory
void ScreenDestroy(Screen* screen);                      // frees pictures, sprites and the text overlay
void ScreenSetCaption(Screen* screen, const char* caption);
void ScreenLoadImage(Screen* screen, int slot, const char* path);     // converted to the display format
void ScreenLoadImageRaw(Screen* screen, int slot, const char* path);  // kept as the file gives it
SDL_Surface* ScreenGetImage(Screen* screen, int slot);                // null for an empty or bad slot
Sprite* ScreenGetSprite(Screen* screen, int index);                   // null outside 0..1023
Sprite* ScreenAllocSprite(Screen* screen);                            // the next sprite; 1023 again once all are out
void ScreenResetSprites(Screen* screen);                              // hides all sprites, rewinds the allocation
void ScreenPresent(Screen* screen);  // sprites, then text, then the update; leaves the display black

// Lets a caller look at each finished frame, text included, before it is cleared.
typedef void (*ScreenPresentHook)(Screen* screen, void* context);
void ScreenSetPresentHook(ScreenPresentHook hook, void* context);

// The pieces of a frame, for callers that draw without presenting.
void ScreenDrawSprites(Screen* screen);                      // visible sprites in index order
void SpriteDrawPlain(Screen* screen, const Sprite* sprite);  // unscaled, unturned: one clipped blit

// Image bank and single sprites.
ImageBank* ImageBankCreate();
void ImageBankDestroy(ImageBank* bank);
// path is found in the data folder (platform/data_folder.h)
void ImageBankLoad(ImageBank* bank, int slot, const char* path, SDL_Surface* display, int convert);
SDL_Surface* ImageBankGet(ImageBank* bank, int slot);
Sprite* SpriteCreate();
void SpriteDestroy(Sprite* sprite);
void SpriteSetImage(Sprite* sprite, int slot, SDL_Surface* surface);
