#include "text/text.h"
#include "text/text_internal.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "pixels/pixel_copy.h"
#include "platform/data_folder.h"

namespace {

struct TextOverlay {
  int enabled;
  SDL_Surface* font;
  SDL_Surface* textSurface;
  char lines[TEXT_MAX_LINES][TEXT_LINE_SIZE];
  int lineCount;
};

TextOverlay overlay;
// Every status line is formatted here before it is queued.
char statusLine[TEXT_LINE_SIZE];
const char* const fontPath = "ascii.bmp";
const int FONT_COLUMNS = 16;

}  // namespace

static void TextDrawLine(const char* text, int x, int y) { TextDrawAt(overlay.textSurface, x, y, text); }

static bool TextSameFormat(const SDL_Surface* a, const SDL_Surface* b) {
  const SDL_PixelFormat* x = a->format;
  const SDL_PixelFormat* y = b->format;
  return x->BitsPerPixel == y->BitsPerPixel && x->Rmask == y->Rmask && x->Gmask == y->Gmask && x->Bmask == y->Bmask &&
         x->Amask == y->Amask;
}

// Keyed with 0, nothing else: such a blit copies exactly the pixels that are not 0.
static bool TextKeyedWithZero(const SDL_Surface* surface) {
  const Uint32 flags = SDL_SRCCOLORKEY | SDL_SRCALPHA | SDL_RLEACCEL;
  return (surface->flags & flags) == SDL_SRCCOLORKEY && surface->format->colorkey == 0 && surface->format->Amask == 0 &&
         !SDL_MUSTLOCK(surface) && surface->pixels != nullptr;
}

// Composing on the cleared text surface and blitting it with key 0 puts every glyph pixel
// that is not 0 onto the display, and nothing else: when the three surfaces share one
// 16-bit format and the display clips nowhere inside itself, the glyphs can go straight
// onto the display, with no surface to clear afterwards.
static bool TextDirect(const SDL_Surface* display) {
  const SDL_Rect& clip = display->clip_rect;
  return display->format->BitsPerPixel == 16 && !SDL_MUSTLOCK(display) && display->pixels != nullptr && clip.x == 0 &&
         clip.y == 0 && clip.w == display->w && clip.h == display->h && TextKeyedWithZero(overlay.font) &&
         TextKeyedWithZero(overlay.textSurface) && TextSameFormat(overlay.font, display) &&
         TextSameFormat(overlay.textSurface, display);
}

// One line onto the display, glyph rows copied where not 0, cut where the font, the text
// surface or the display ends.
static void TextDrawLineDirect(const char* text, int y, SDL_Surface* display) {
  const SDL_Surface* font = overlay.font;
  const int right = std::min(overlay.textSurface->w, display->w);
  const int bottom = std::min(overlay.textSurface->h, display->h);
  const int rows = std::min(TEXT_GLYPH_SIZE, bottom - y);
  for (int i = 0; text[i] != '\0' && TEXT_GLYPH_SIZE * i < right; ++i) {
    const int c = static_cast<unsigned char>(text[i]);
    const int sx = TEXT_GLYPH_SIZE * (c % FONT_COLUMNS);
    const int sy = TEXT_GLYPH_SIZE * (c / FONT_COLUMNS);
    const int x = TEXT_GLYPH_SIZE * i;
    const int columns = std::min({TEXT_GLYPH_SIZE, font->w - sx, right - x});
    const int height = std::min(rows, font->h - sy);
    if (columns <= 0 || height <= 0) continue;
    const Uint16* in = reinterpret_cast<const Uint16*>(static_cast<const Uint8*>(font->pixels) + sy * font->pitch) + sx;
    Uint16* out = reinterpret_cast<Uint16*>(static_cast<Uint8*>(display->pixels) + y * display->pitch) + x;
    PixelKeyedBlock(out, display->pitch, in, font->pitch, columns, height, 0);
  }
}

void TextInit(SDL_Surface* display, int width, int height, int depth) {
  overlay.lineCount = 0;
  overlay.enabled = 1;
  SDL_Surface* image = SDL_LoadBMP_RW(SDL_RWFromFile(DataLocate(fontPath).text, "rb"), 1);
  if (image == nullptr || display == nullptr) {
    overlay.enabled = 0;
    if (image != nullptr) SDL_FreeSurface(image);
    return;
  }
  const SDL_PixelFormat* format = display->format;
  overlay.font = SDL_ConvertSurface(image, const_cast<SDL_PixelFormat*>(format), 0);
  if (overlay.font == nullptr) {
    overlay.enabled = 0;
  } else {
    SDL_SetColorKey(overlay.font, SDL_SRCCOLORKEY, 0);
    overlay.textSurface =
        SDL_CreateRGBSurface(0, width, height, depth, format->Rmask, format->Gmask, format->Bmask, format->Amask);
    if (overlay.textSurface == nullptr) {
      overlay.enabled = 0;
    } else {
      SDL_SetColorKey(overlay.textSurface, SDL_SRCCOLORKEY, 0);
    }
  }
  SDL_FreeSurface(image);
}

void TextQuit() {
  // SDL_FreeSurface ignores null, so a half-done set-up is released as well
  SDL_FreeSurface(overlay.textSurface);
  SDL_FreeSurface(overlay.font);
  overlay.textSurface = nullptr;
  overlay.font = nullptr;
  overlay.enabled = 0;
}

void TextPrint(const char* line) {
  if (overlay.lineCount >= TEXT_MAX_LINES || line == nullptr) return;
  char* slot = overlay.lines[overlay.lineCount];
  // cut at the line's size and padded with zeros, as strncpy would, then always ended
  size_t length = strnlen(line, TEXT_LINE_SIZE - 1);
  memcpy(slot, line, length);
  memset(slot + length, 0, TEXT_LINE_SIZE - length);
  overlay.lineCount += 1;
}

void TextDraw(SDL_Surface* display) {
  if (!overlay.enabled || display == nullptr) return;
  if (TextDirect(display)) {
    for (int i = 0; i < overlay.lineCount; ++i) {
      TextDrawLineDirect(overlay.lines[i], TEXT_GLYPH_SIZE * i, display);
    }
    overlay.lineCount = 0;
    return;
  }
  int widest = 0;
  int y = 0;
  for (int i = 0; i < overlay.lineCount; ++i) {
    TextDrawLine(overlay.lines[i], 0, y);
    int width = TEXT_GLYPH_SIZE * static_cast<int>(strlen(overlay.lines[i]));
    if (width > widest) widest = width;
    y += TEXT_GLYPH_SIZE;
  }
  if (widest > 0) {
    SDL_Rect region = {0, 0, static_cast<Uint16>(widest), static_cast<Uint16>(y)};
    SDL_Rect target = {0, 0, 0, 0};
    SDL_UpperBlit(overlay.textSurface, &region, display, &target);
    SDL_FillRect(overlay.textSurface, nullptr, 0);
  }
  overlay.lineCount = 0;
}

void TextPrintf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  // va_start is just above: the analyser loses it on this path
  // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized)
  vsnprintf(statusLine, TEXT_LINE_SIZE - 1, format, arguments);
  va_end(arguments);
  TextPrint(statusLine);
}

void TextFormatInt(int value, char* buffer) { snprintf(buffer, TEXT_LINE_SIZE - 1, "%d", value); }

void TextFormatHex(int value, char* buffer) { snprintf(buffer, TEXT_LINE_SIZE - 1, "%x", value); }
int TextEnabled() { return overlay.enabled; }

int TextLineCount() { return overlay.lineCount; }

const char* TextLine(int index) {
  if (index < 0 || index >= overlay.lineCount) return nullptr;
  return overlay.lines[index];
}

void TextDrawAt(SDL_Surface* target, int x, int y, const char* text) {
  if (!overlay.enabled || target == nullptr || text == nullptr) return;
  for (int i = 0; text[i] != '\0'; ++i) {
    // bytes of 128 and up have cells of their own, whatever the signedness of char
    int c = static_cast<unsigned char>(text[i]);
    SDL_Rect source = {static_cast<Sint16>(TEXT_GLYPH_SIZE * (c % FONT_COLUMNS)),
                       static_cast<Sint16>(TEXT_GLYPH_SIZE * (c / FONT_COLUMNS)), TEXT_GLYPH_SIZE, TEXT_GLYPH_SIZE};
    SDL_Rect place = {static_cast<Sint16>(x + TEXT_GLYPH_SIZE * i), static_cast<Sint16>(y), 0, 0};
    SDL_UpperBlit(overlay.font, &source, target, &place);
  }
}
