// Feeds any bytes to the status text overlay as a run of operations: lines of any bytes and
// length, the program's own status lines with any numbers, and frames drawn at any count of
// queued lines. The queue is held against what was printed, and every drawn frame against
// the glyphs of the shipped font, pixel by pixel.
#include <SDL/SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "screen/screen.h"
#include "tests/fuzz/fuzz_support.h"
#include "text/text.h"
#include "text/text_internal.h"

namespace {

// The display's colour before each frame; no glyph of the font has it.
const Uint16 BACKDROP = 0x0821;
// Frames checked pixel by pixel per input; later ones only empty the queue, which keeps
// long inputs fast.
const int CHECKED_FRAMES = 16;

// The program's own status lines, each given three numbers; the extra ones go unused.
const char* const FORMATS[] = {
    "%d",
    "Work Time : W%02d/D%02d/%d",
    "Frame Skip : %d",
    "Key Input : %x",
    "VOLUME : %d",
    "Pointer X: %d",
    "Pointer Y: %d",
    "Pointer Button: %d",
    "Pointing Device Disable. %d",
};

enum Operation { PRINT, STATUS, DRAW, OPERATIONS };

Screen* screen;
SDL_Surface* font;  // the font in the display's format, as the overlay holds it
std::vector<std::string> queued;
int framesChecked;

Uint16 Pixel(SDL_Surface* surface, int x, int y) {
  Uint16 value;
  memcpy(&value, static_cast<Uint8*>(surface->pixels) + y * surface->pitch + 2 * x, 2);
  return value;
}

// Takes up to `count` bytes from the input; gives how many it took.
size_t Take(const uint8_t** data, size_t* size, void* out, size_t count) {
  size_t taken = *size < count ? *size : count;
  memcpy(out, *data, taken);
  *data += taken;
  *size -= taken;
  return taken;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzEnterScratchDir({"ascii.bmp"});
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) abort();
  screen = ScreenCreate(320, 240, 16);
  if (screen == nullptr || !TextEnabled()) abort();
  SDL_Surface* image = SDL_LoadBMP("ascii.bmp");
  font = SDL_ConvertSurface(image, screen->display->format, 0);
  SDL_FreeSurface(image);
  if (font == nullptr) abort();
  for (int y = 0; y < font->h; ++y) {
    for (int x = 0; x < font->w; ++x) FuzzCheck(Pixel(font, x, y) != BACKDROP);
  }
  return 0;
}

// What the overlay must keep of a line: up to its first NUL, at most 127 characters.
static void Queue(const char* line) {
  if (queued.size() < TEXT_MAX_LINES) queued.push_back(std::string(line).substr(0, TEXT_LINE_SIZE - 1));
  FuzzCheck(TextLineCount() == static_cast<int>(queued.size()));
  for (size_t i = 0; i < queued.size(); ++i) FuzzCheck(queued[i] == TextLine(static_cast<int>(i)));
}

static void Print(const uint8_t** data, size_t* size) {
  uint8_t length = 0;
  Take(data, size, &length, 1);
  char line[256] = {};
  Take(data, size, line, length);
  TextPrint(line);
  Queue(line);
}

static void Status(const uint8_t** data, size_t* size) {
  uint8_t which = 0;
  int values[3] = {};
  Take(data, size, &which, 1);
  Take(data, size, values, sizeof values);
  const char* format = FORMATS[which % std::size(FORMATS)];
  TextPrintf(format, values[0], values[1], values[2]);
  char expected[TEXT_LINE_SIZE];
  snprintf(expected, TEXT_LINE_SIZE - 1, format, values[0], values[1], values[2]);  // at most 126 characters
  Queue(expected);
}

// The glyph pixel that the queued lines put at (x, y), or the backdrop where none does.
static Uint16 Expected(int x, int y) {
  size_t row = static_cast<size_t>(y / TEXT_GLYPH_SIZE);
  size_t column = static_cast<size_t>(x / TEXT_GLYPH_SIZE);
  if (row >= queued.size() || column >= queued[row].size()) return BACKDROP;
  int c = static_cast<unsigned char>(queued[row][column]);
  Uint16 glyph =
      Pixel(font, TEXT_GLYPH_SIZE * (c % 16) + x % TEXT_GLYPH_SIZE, TEXT_GLYPH_SIZE * (c / 16) + y % TEXT_GLYPH_SIZE);
  return glyph != 0 ? glyph : BACKDROP;
}

static void Draw() {
  SDL_Surface* display = screen->display;
  SDL_FillRect(display, nullptr, BACKDROP);
  TextDraw(screen->display);
  if (framesChecked < CHECKED_FRAMES) {
    static const std::vector<Uint16> backdropRow(static_cast<size_t>(display->w), BACKDROP);
    const int textRows = TEXT_GLYPH_SIZE * static_cast<int>(queued.size());
    for (int y = 0; y < display->h; ++y) {
      const Uint8* row = static_cast<const Uint8*>(display->pixels) + y * display->pitch;
      if (y >= textRows) {
        FuzzCheck(memcmp(row, backdropRow.data(), backdropRow.size() * 2) == 0);
        continue;
      }
      for (int x = 0; x < display->w; ++x) FuzzCheck(Pixel(display, x, y) == Expected(x, y));
    }
    framesChecked += 1;
  }
  queued.clear();
  FuzzCheck(TextLineCount() == 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  framesChecked = 0;
  while (size > 0) {
    uint8_t operation = 0;
    Take(&data, &size, &operation, 1);
    switch (operation % OPERATIONS) {
      case PRINT: Print(&data, &size); break;
      case STATUS: Status(&data, &size); break;
      default: Draw(); break;
    }
  }
  Draw();
  return 0;
}
