#include <SDL/SDL_image.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "platform/data_folder.h"
#include "screen/key_free.h"
#include "screen/screen.h"

namespace {

// The biggest picture the program needs is 400 x 480; anything beyond this on a side is
// taken as unreadable. A PNG of 1 MB can unpack to 16383 x 16000 pixels, 1.5 GB and
// seconds of decoding, so a PNG is measured before it is decoded.
const uint32_t IMAGE_MOST_SIDE = 4096;

const unsigned char PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

static uint32_t ImageBigEndian32(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
}

// A PNG states its size in its first chunk, IHDR, which must follow the signature: width
// and height as 32-bit big-endian numbers at bytes 16 and 20 of the file. Gives 0 for a PNG
// beyond the limit or one without IHDR first (which libpng refuses anyway); 1 otherwise,
// files of other formats included, which are measured once decoded.
static int ImagePngSizeAllowed(const char* path) {
  SDL_RWops* file = SDL_RWFromFile(path, "rb");
  if (file == nullptr) return 1;
  unsigned char head[24];
  int whole = SDL_RWread(file, head, sizeof head, 1) == 1;
  SDL_RWclose(file);
  if (!whole || memcmp(head, PNG_SIGNATURE, sizeof PNG_SIGNATURE) != 0) return 1;
  if (memcmp(head + 12, "IHDR", 4) != 0) return 0;
  return ImageBigEndian32(head + 16) <= IMAGE_MOST_SIDE && ImageBigEndian32(head + 20) <= IMAGE_MOST_SIDE;
}

static SDL_Surface* ImageLoadWithinLimit(const char* path) {
  if (!ImagePngSizeAllowed(path)) return nullptr;
  SDL_Surface* loaded = IMG_Load(path);
  if (loaded == nullptr) return nullptr;
  if (static_cast<uint32_t>(loaded->w) <= IMAGE_MOST_SIDE && static_cast<uint32_t>(loaded->h) <= IMAGE_MOST_SIDE) {
    return loaded;
  }
  SDL_FreeSurface(loaded);
  return nullptr;
}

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

void ImageBankLoad(ImageBank* bank, int slot, const char* path, SDL_Surface* display, int convert) {
  if (bank == nullptr || slot < 0 || slot >= IMAGE_SLOTS) return;
  // emptied before reading, so a failed load leaves the slot empty rather than stale
  KeyFreeForget(bank->images[slot]);
  SDL_FreeSurface(bank->images[slot]);
  bank->images[slot] = nullptr;
  SDL_Surface* loaded = ImageLoadWithinLimit(DataLocate(path).text);
  if (loaded == nullptr) return;
  if (!convert) {
    bank->images[slot] = loaded;
    return;
  }
  SDL_Surface* converted = display != nullptr ? SDL_ConvertSurface(loaded, display->format, SDL_SRCALPHA) : nullptr;
  bank->images[slot] = converted;
  if (converted != loaded) SDL_FreeSurface(loaded);
}

SDL_Surface* ImageBankGet(ImageBank* bank, int slot) {
  if (bank == nullptr || slot < 0 || slot >= IMAGE_SLOTS) return nullptr;
  return bank->images[slot];
}
