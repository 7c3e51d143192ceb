#include "screen/screen.h"

#include <algorithm>
#include <new>

#include "pixels/pixel_copy.h"
#include "screen/key_free.h"
#include "screen/rotozoom.h"
#include "text/text.h"

namespace {

ScreenPresentHook presentHook = nullptr;
void* presentContext = nullptr;

}  // namespace

static bool ScreenCreateSprites(Screen* screen) {
  for (Sprite*& sprite : screen->sprites) {
    sprite = SpriteCreate();
    if (sprite == nullptr) return false;
  }
  return true;
}

Screen* ScreenCreate(int width, int height, int depth) {
  Screen* screen = new (std::nothrow) Screen();
  if (screen == nullptr) return nullptr;
  screen->display = SDL_SetVideoMode(width, height, depth, 0);
  screen->bank = ImageBankCreate();
  screen->width = width;
  screen->height = height;
  screen->depth = depth;
  screen->nextSprite = 0;
  SDL_ShowCursor(0);
  bool spritesMade = ScreenCreateSprites(screen);
  // Everything after creation counts on a display, a bank and all 1024 sprites, so a
  // Screen missing any of them is not handed out at all.
  if (screen->display == nullptr || screen->bank == nullptr || !spritesMade) {
    ImageBankDestroy(screen->bank);
    for (Sprite* sprite : screen->sprites) SpriteDestroy(sprite);
    delete screen;
    return nullptr;
  }
  // The first frame is drawn over what the new display holds: the classic SDL 1.2 clears a
  // new video surface, sdl12-compat hands out its memory as it finds it.
  SDL_FillRect(screen->display, nullptr, 0);
  TextInit(screen->display, width, height, depth);
  return screen;
}

void ScreenDestroy(Screen* screen) {
  if (screen == nullptr) return;
  ImageBankDestroy(screen->bank);
  screen->bank = nullptr;
  SDL_FreeSurface(screen->display);  // SDL ignores this for the video surface itself
  for (Sprite*& sprite : screen->sprites) {
    SpriteDestroy(sprite);
    sprite = nullptr;
  }
  TextQuit();
  RotoZoomRelease();
  delete screen;
}

void ScreenSetCaption(Screen*, const char* caption) { SDL_WM_SetCaption(caption, caption); }

void ScreenLoadImage(Screen* screen, int slot, const char* path) {
  if (screen == nullptr) return;
  ImageBankLoad(screen->bank, slot, path, screen->display, 1);
}

void ScreenLoadImageRaw(Screen* screen, int slot, const char* path) {
  if (screen == nullptr) return;
  ImageBankLoad(screen->bank, slot, path, screen->display, 0);
}

SDL_Surface* ScreenGetImage(Screen* screen, int slot) {
  if (screen == nullptr) return nullptr;
  return ImageBankGet(screen->bank, slot);
}

Sprite* ScreenGetSprite(Screen* screen, int index) {
  if (screen == nullptr || index < 0 || index >= SCREEN_SPRITES) return nullptr;
  return screen->sprites[index];
}

Sprite* ScreenAllocSprite(Screen* screen) {
  if (screen == nullptr) return nullptr;
  if (screen->nextSprite >= SCREEN_SPRITES) return screen->sprites[SCREEN_SPRITES - 1];
  Sprite* sprite = screen->sprites[screen->nextSprite];
  screen->nextSprite += 1;
  return sprite;
}

void ScreenResetSprites(Screen* screen) {
  if (screen == nullptr) return;
  for (Sprite* sprite : screen->sprites) sprite->visible = 0;
  screen->nextSprite = 0;
}

void ScreenDrawSprites(Screen* screen) {
  for (const Sprite* sprite : screen->sprites) {
    if (sprite->visible != 1 || sprite->image == nullptr) continue;
    // compared as floats: -0.0 counts as 0.0 and NaN takes the turning path
    if (sprite->scaleX == 1.0f && sprite->scaleY == 1.0f && sprite->angle == 0.0f) {
      SpriteDrawPlain(screen, sprite);
    } else {
      SpriteDrawRotoZoom(screen, sprite);
    }
  }
}

void SpriteDrawPlain(Screen* screen, const Sprite* sprite) {
  if (sprite->visible == 0 || sprite->image == nullptr) return;
  SDL_Surface* image = sprite->image;
  Uint8 previous = image->format->alpha;
  bool changed = sprite->alpha != previous;
  if (changed) {
    if (sprite->alpha == 255) {
      SDL_SetAlpha(image, 0, 0);
    } else {
      SDL_SetAlpha(image, SDL_SRCALPHA, sprite->alpha);
    }
  }
  SDL_Rect source, target;
  if (PixelClipRects(image, sprite->srcX, sprite->srcY, sprite->width, sprite->height, screen->display, sprite->x,
                     sprite->y, &source, &target)) {
    // opaque, a region without key pixels is a copy of rows, several times cheaper than
    // SDL's per-pixel keyed blit
    if (sprite->alpha == 255 && KeyFreeRegion(screen, image, source)) {
      PixelBlitOpaque(image, source, screen->display, target);
    } else {
      SDL_BlitSurface(image, &source, screen->display, &target);
    }
  }
  if (changed) SDL_SetAlpha(image, SDL_SRCALPHA, previous);
}

void ScreenSetPresentHook(ScreenPresentHook hook, void* context) {
  presentHook = hook;
  presentContext = context;
}

// The fill of the whole display with 0. A display of contiguous rows, with the clip
// rectangle on all of it, is one block of memory.
static void ScreenClear(SDL_Surface* display) {
  const SDL_Rect& clip = display->clip_rect;
  bool whole = clip.x == 0 && clip.y == 0 && clip.w == display->w && clip.h == display->h;
  if (whole && !SDL_MUSTLOCK(display) && display->pixels != nullptr &&
      display->pitch == display->w * display->format->BytesPerPixel) {
    PixelZero(display->pixels, static_cast<size_t>(display->pitch) * display->h);
  } else {
    SDL_FillRect(display, nullptr, 0);
  }
}

void ScreenPresent(Screen* screen) {
  if (screen == nullptr) return;
  ScreenDrawSprites(screen);
  TextDraw(screen->display);
  if (presentHook != nullptr) presentHook(screen, presentContext);
  SDL_UpdateRect(screen->display, 0, 0, screen->width, screen->height);
  ScreenClear(screen->display);
}
