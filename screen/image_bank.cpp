#include <SDL/SDL_image.h>

#include <new>

#include "screen/key_free.h"
#include "screen/screen.h"

ImageBank* ImageBankCreate() {
  ImageBank* bank = new (std::nothrow) ImageBank();
  return bank;
}

void ImageBankDestroy(ImageBank* bank) {
  if (bank == nullptr) return;
  for (SDL_Surface*& image : bank->images) {
    KeyFreeForget(image);
    SDL_FreeSurface(image);
    image = nullptr;
  }
  delete bank;
}

void ImageBankLoad(ImageBank* bank, int slot, const char* path, SDL_Surface* display,
                   int convert) {
  if (bank == nullptr || slot < 0 || slot >= IMAGE_SLOTS) return;
  // emptied before reading, so a failed load leaves the slot empty rather than stale
  KeyFreeForget(bank->images[slot]);
  SDL_FreeSurface(bank->images[slot]);
  bank->images[slot] = nullptr;
  SDL_Surface* loaded = IMG_Load(path);
  if (loaded == nullptr) return;
  if (!convert) {
    bank->images[slot] = loaded;
    return;
  }
  SDL_Surface* converted =
      display != nullptr ? SDL_ConvertSurface(loaded, display->format, SDL_SRCALPHA) : nullptr;
  bank->images[slot] = converted;
  if (converted != loaded) SDL_FreeSurface(loaded);
}

SDL_Surface* ImageBankGet(ImageBank* bank, int slot) {
  if (bank == nullptr || slot < 0 || slot >= IMAGE_SLOTS) return nullptr;
  return bank->images[slot];
}
