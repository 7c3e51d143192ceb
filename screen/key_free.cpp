#include "screen/key_free.h"

#include <algorithm>

#include "pixels/pixel_copy.h"
#include "screen/screen.h"

namespace {

const int KEY_FREE_ROWS = 1024;
const int KEY_FREE_COLUMNS = 32767;

// Per picture, the first and the last column of each row that holds the key (first > last
// for a row without one), taken once for a key and kept until the bank frees the picture.
// Only bank pictures are scanned: nothing draws on them after loading, and the bank says
// when it frees one, so what is kept stays true.
struct KeyFreeEntry {
  SDL_Surface* image;  // null for an unused entry
  Uint32 key;
  Sint16 first[KEY_FREE_ROWS];
  Sint16 last[KEY_FREE_ROWS];
};

struct KeyFreeState {
  KeyFreeEntry entries[IMAGE_SLOTS];
};

KeyFreeState keyFree;

}  // namespace

static bool KeyFreeEligible(const Screen* screen, const SDL_Surface* image) {
  return screen->display != nullptr && PixelBlitPlain(image, screen->display);
}

static bool KeyFreeInBank(const Screen* screen, const SDL_Surface* image) {
  if (screen->bank == nullptr) return false;
  const SDL_Surface* const* images = screen->bank->images;
  return std::find(images, images + IMAGE_SLOTS, image) != images + IMAGE_SLOTS;
}

static void KeyFreeScan(KeyFreeEntry* entry) {
  const SDL_Surface* image = entry->image;
  const Uint16 key = static_cast<Uint16>(entry->key);
  for (int y = 0; y < image->h; ++y) {
    const Uint16* row = reinterpret_cast<const Uint16*>(static_cast<const Uint8*>(image->pixels) + y * image->pitch);
    int first = image->w;
    int last = -1;
    for (int x = 0; x < image->w; ++x) {
      if (row[x] != key) continue;
      first = std::min(first, x);
      last = x;
    }
    entry->first[y] = static_cast<Sint16>(first);
    entry->last[y] = static_cast<Sint16>(last);
  }
}

static KeyFreeEntry* KeyFreeFind(SDL_Surface* image) {
  for (KeyFreeEntry& entry : keyFree.entries) {
    if (entry.image == image) return &entry;
  }
  return nullptr;
}

static KeyFreeEntry* KeyFreeEntryFor(Screen* screen, SDL_Surface* image) {
  KeyFreeEntry* entry = KeyFreeFind(image);
  if (entry == nullptr) {
    if (!KeyFreeInBank(screen, image)) return nullptr;
    if (image->h > KEY_FREE_ROWS || image->w > KEY_FREE_COLUMNS) return nullptr;
    entry = KeyFreeFind(nullptr);
    if (entry == nullptr) return nullptr;
    entry->image = image;
    entry->key = image->format->colorkey;
    KeyFreeScan(entry);
  } else if (entry->key != image->format->colorkey) {
    entry->key = image->format->colorkey;
    KeyFreeScan(entry);
  }
  return entry;
}

// Whether the part of the region inside the picture, which is all a blit reads, holds a key pixel.
static bool KeyFreeRegionHoldsKey(const KeyFreeEntry& entry, const SDL_Rect& source) {
  int left = std::max<int>(source.x, 0);
  int right = std::min<int>(source.x + source.w, entry.image->w);
  int top = std::max<int>(source.y, 0);
  int bottom = std::min<int>(source.y + source.h, entry.image->h);
  for (int y = top; y < bottom; ++y) {
    if (entry.first[y] < right && entry.last[y] >= left) return true;
  }
  return false;
}

bool KeyFreeRegion(Screen* screen, SDL_Surface* image, const SDL_Rect& source) {
  if (screen == nullptr || image == nullptr || !KeyFreeEligible(screen, image)) return false;
  if ((image->flags & SDL_SRCCOLORKEY) == 0) return true;
  const KeyFreeEntry* entry = KeyFreeEntryFor(screen, image);
  return entry != nullptr && !KeyFreeRegionHoldsKey(*entry, source);
}

void KeyFreeForget(SDL_Surface* image) {
  if (image == nullptr) return;
  KeyFreeEntry* entry = KeyFreeFind(image);
  if (entry != nullptr) entry->image = nullptr;
}
