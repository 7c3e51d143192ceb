#include "text/text.h"
#include "text/text_internal.h"

#include <SDL/SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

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

void TextInit(SDL_Surface* display, int width, int height, int depth) {
  overlay.lineCount = 0;
  overlay.enabled = 1;
  SDL_Surface* image = SDL_LoadBMP_RW(SDL_RWFromFile(fontPath, "rb"), 1);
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
    overlay.textSurface = SDL_CreateRGBSurface(0, width, height, depth, format->Rmask,
                                               format->Gmask, format->Bmask, format->Amask);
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
  strncpy(slot, line, TEXT_LINE_SIZE - 1);
  slot[TEXT_LINE_SIZE - 1] = '\0';
  overlay.lineCount += 1;
}

void TextDraw(SDL_Surface* display) {
  if (!overlay.enabled || display == nullptr) return;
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
                       static_cast<Sint16>(TEXT_GLYPH_SIZE * (c / FONT_COLUMNS)), TEXT_GLYPH_SIZE,
                       TEXT_GLYPH_SIZE};
    SDL_Rect place = {static_cast<Sint16>(x + TEXT_GLYPH_SIZE * i), static_cast<Sint16>(y), 0, 0};
    SDL_UpperBlit(overlay.font, &source, target, &place);
  }
}
