// Feeds any bytes to the turning path as one sprite over one picture: the picture's size,
// depth, masks, colour key and alpha come from the input, then every sprite field (floats
// as raw bits, so NaN, infinities and negative zero come too), then the picture's pixels.
// The picture must come out untouched, and the display may change only inside the square
// that the sprite's size and scales allow, centred on the sprite; with a picture in the
// display's own format drawn opaque, only values of the picture's source rectangle or its
// colour key may appear.
#include <SDL/SDL.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "screen/rotozoom.h"
#include "screen/screen.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Targets between this side and the largest one SDL can create take the same code as
// smaller ones, only far longer; inputs that could reach them are left out.
const double SIDE_LIMIT = 400.0;
const double SDL_SIDE_LIMIT = 16384.0;

struct PictureFormat {
  int depth;
  Uint32 rmask, gmask, bmask, amask;
};

const PictureFormat FORMATS[] = {
    {16, 0xF800, 0x07E0, 0x001F, 0},  // the display's own
    {16, 0x7C00, 0x03E0, 0x001F, 0},
    {16, 0x001F, 0x07E0, 0xF800, 0},
    {16, 0x0F00, 0x00F0, 0x000F, 0xF000},
    {8, 0, 0, 0, 0},
    {15, 0x7C00, 0x03E0, 0x001F, 0},
    {24, 0xFF0000, 0x00FF00, 0x0000FF, 0},
    {32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
};

#pragma pack(push, 1)
struct Header {
  uint8_t pictureWidth, pictureHeight, format, flags;
  uint32_t colorKey;
  uint8_t pictureAlpha, spriteAlpha, visible;
  int32_t x, y, width, height, srcX, srcY;
  float scaleX, scaleY, angle;
};
#pragma pack(pop)

const uint8_t FLAG_KEYED = 1;
const uint8_t FLAG_PICTURE_ALPHA = 2;
const uint8_t FLAG_NO_IMAGE = 4;
// Where the target's corner may land beyond this, SDL's 16-bit rectangle wraps it around.
const double RECT_LIMIT = 32767.0;

Screen* screen;

uint16_t Pixel16(const SDL_Surface* surface, int x, int y) {
  uint16_t value;
  memcpy(&value, static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + 2 * x, 2);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) abort();
  screen = ScreenCreate(320, 240, 16);
  if (screen == nullptr) abort();
  return 0;
}

static SDL_Surface* MakePicture(const Header& header, const uint8_t* pixels, size_t size) {
  const PictureFormat& format = FORMATS[header.format % std::size(FORMATS)];
  SDL_Surface* picture = SDL_CreateRGBSurface(0, header.pictureWidth, header.pictureHeight, format.depth, format.rmask,
                                              format.gmask, format.bmask, format.amask);
  if (picture == nullptr) return nullptr;
  size_t total = picture->pixels != nullptr ? static_cast<size_t>(picture->pitch) * picture->h : 0;
  if (total > 0 && size > 0) {
    // the pixel bytes over and over, doubling what is already there
    Uint8* bytes = static_cast<Uint8*>(picture->pixels);
    size_t filled = size < total ? size : total;
    memcpy(bytes, pixels, filled);
    while (filled < total) {
      size_t more = filled < total - filled ? filled : total - filled;
      memcpy(bytes + filled, bytes, more);
      filled += more;
    }
  }
  if (header.flags & FLAG_KEYED) SDL_SetColorKey(picture, SDL_SRCCOLORKEY, header.colorKey);
  if (header.flags & FLAG_PICTURE_ALPHA) SDL_SetAlpha(picture, SDL_SRCALPHA, header.pictureAlpha);
  return picture;
}

// Half the largest side the sprite's size and scales allow, in double, plus a pixel of
// slack. Sizes keep their sign, as in the path, where a negative one gives no width.
static double HalfSideBound(const Sprite& sprite) {
  double scaleX = sprite.scaleX > 0.0f ? static_cast<double>(sprite.scaleX) : 0.0;
  double scaleY = sprite.scaleY > 0.0f ? static_cast<double>(sprite.scaleY) : 0.0;
  double wide = scaleX * 1448.0 * sprite.width;
  double high = scaleY * 1448.0 * sprite.height;
  double side = wide > high ? wide : high;
  return (side > 0.0 ? side : 0.0) / 1024.0 / 2.0 + 1.0;
}

// The side the path builds from scales in fixed point with this factor: each scale times
// the factor truncated (0 where the path refuses it), times the size, over 1024.
static double FixedSideFor(const Sprite& sprite, float factor) {
  auto fixed = [factor](float scale) {
    float product = scale * factor;
    return product >= 1.0f && product < 2147483648.0f ? std::trunc(static_cast<double>(product)) : 0.0;
  };
  double wide = fixed(sprite.scaleX) * sprite.width;
  double high = fixed(sprite.scaleY) * sprite.height;
  return (wide > high ? wide : high) / 1024.0;
}

// Whether the path might build a target of SIDE_LIMIT or more that SDL can still create,
// turned (1448) or not (1024).
static bool FarTooSlow(const Sprite& sprite) {
  for (float factor : {1024.0f, 1448.0f}) {
    double side = FixedSideFor(sprite, factor);
    if (side + 2.0 > SIDE_LIMIT && side < SDL_SIDE_LIMIT + 4.0) return true;
  }
  return false;
}

// The values an opaque draw of a picture in the display's format may put on the display.
static void AllowValues(const Sprite& sprite, const SDL_Surface* picture, std::vector<bool>& allowed) {
  allowed[picture->format->colorkey & 0xFFFF] = true;
  for (int64_t y = sprite.srcY < 0 ? 0 : sprite.srcY; y < int64_t{sprite.srcY} + sprite.height && y < picture->h; ++y) {
    for (int64_t x = sprite.srcX < 0 ? 0 : sprite.srcX; x < int64_t{sprite.srcX} + sprite.width && x < picture->w;
         ++x) {
      allowed[Pixel16(picture, static_cast<int>(x), static_cast<int>(y))] = true;
    }
  }
}

static uint16_t Backdrop(const std::vector<bool>& allowed) {
  uint16_t value = 0x1234;
  while (allowed[value]) value += 1;
  return value;
}

static void CheckDisplay(const Sprite& sprite, const std::vector<bool>* allowed, uint16_t backdrop) {
  const SDL_Surface* display = screen->display;
  const double centreX = static_cast<double>(sprite.x) + sprite.width / 2;
  const double centreY = static_cast<double>(sprite.y) + sprite.height / 2;
  const double reach = HalfSideBound(sprite);
  const bool placed = std::fabs(centreX) + reach < RECT_LIMIT && std::fabs(centreY) + reach < RECT_LIMIT;
  static std::vector<uint16_t> backdropRow;
  backdropRow.assign(static_cast<size_t>(display->w), backdrop);
  for (int y = 0; y < display->h; ++y) {
    const Uint8* row = static_cast<const Uint8*>(display->pixels) + y * display->pitch;
    if (memcmp(row, backdropRow.data(), backdropRow.size() * 2) == 0) continue;
    for (int x = 0; x < display->w; ++x) {
      uint16_t value = Pixel16(display, x, y);
      if (value == backdrop) continue;
      FuzzCheck(sprite.visible != 0 && sprite.image != nullptr);
      if (placed) FuzzCheck(std::fabs(x - centreX) <= reach && std::fabs(y - centreY) <= reach);
      if (allowed != nullptr) FuzzCheck((*allowed)[value]);
    }
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Header header = {};
  size_t taken = size < sizeof header ? size : sizeof header;
  memcpy(&header, data, taken);
  Sprite sprite = {};
  sprite.visible = header.visible % 3;
  sprite.x = header.x;
  sprite.y = header.y;
  sprite.width = header.width;
  sprite.height = header.height;
  sprite.srcX = header.srcX;
  sprite.srcY = header.srcY;
  sprite.scaleX = header.scaleX;
  sprite.scaleY = header.scaleY;
  sprite.angle = header.angle;
  sprite.alpha = header.spriteAlpha;
  if (FarTooSlow(sprite)) return 0;

  SDL_Surface* picture = MakePicture(header, data + taken, size - taken);
  if (picture == nullptr) return 0;
  sprite.image = header.flags & FLAG_NO_IMAGE ? nullptr : picture;
  std::vector<Uint8> before;
  if (picture->pixels != nullptr) {
    const Uint8* pixels = static_cast<const Uint8*>(picture->pixels);
    before.assign(pixels, pixels + picture->pitch * picture->h);
  }
  const SDL_PixelFormat saved = *picture->format;

  const SDL_PixelFormat* display = screen->display->format;
  bool exact = picture->format->BitsPerPixel == 16 && picture->format->Rmask == display->Rmask &&
               picture->format->Gmask == display->Gmask && picture->format->Bmask == display->Bmask &&
               sprite.alpha == 255 && picture->pixels != nullptr;
  static std::vector<bool> allowed(65536);
  allowed.assign(65536, false);
  if (exact) AllowValues(sprite, picture, allowed);
  uint16_t backdrop = Backdrop(allowed);
  SDL_FillRect(screen->display, nullptr, backdrop);

  SpriteDrawRotoZoom(screen, &sprite);

  CheckDisplay(sprite, exact ? &allowed : nullptr, backdrop);
  FuzzCheck(before.empty() || memcmp(before.data(), picture->pixels, before.size()) == 0);
  FuzzCheck(picture->format->colorkey == saved.colorkey && picture->format->alpha == saved.alpha);
  SDL_FreeSurface(picture);
  return 0;
}
