#include <new>

#include "screen/screen.h"

Sprite* SpriteCreate() {
  Sprite* sprite = new (std::nothrow) Sprite();
  if (sprite == nullptr) return nullptr;
  // position, size, source and alpha start at zero; owners set them before showing a sprite
  sprite->imageSlot = -1;
  sprite->visible = 0;
  sprite->scaleX = 1.0f;
  sprite->scaleY = 1.0f;
  sprite->angle = 0.0f;
  sprite->image = nullptr;
  return sprite;
}

void SpriteDestroy(Sprite* sprite) { delete sprite; }

void SpriteSetImage(Sprite* sprite, int slot, SDL_Surface* surface) {
  if (sprite == nullptr) return;
  sprite->image = surface;
  sprite->imageSlot = slot;
}
