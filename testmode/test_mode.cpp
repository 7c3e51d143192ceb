#include "testmode/test_mode.h"

#include <new>

#include "input/input.h"
#include "screen/canvas.h"
#include "screen/screen.h"
#include "testmode/test_pages.h"

namespace {

const char* const PAGE_TITLES[TEST_PAGES] = {"PEN TRACE", "ACCURACY", "PAD", "SOUND", "PANEL"};
const int TITLE_X = 184;  // right of the status column

}  // namespace

static Uint32 TestColour(SDL_Surface* canvas, int r, int g, int b) {
  return SDL_MapRGB(canvas->format, static_cast<Uint8>(r), static_cast<Uint8>(g), static_cast<Uint8>(b));
}

static void TestModeMapColours(TestMode* mode) {
  SDL_Surface* canvas = mode->canvas;
  TestPalette& colours = mode->colours;
  colours.background = TestColour(canvas, 16, 24, 40);
  colours.frame = TestColour(canvas, 120, 136, 160);
  colours.dim = TestColour(canvas, 56, 64, 80);
  colours.text = TestColour(canvas, 255, 255, 255);
  colours.lit = TestColour(canvas, 255, 160, 0);
  colours.pass = TestColour(canvas, 0, 200, 64);
  colours.fail = TestColour(canvas, 232, 32, 32);
  colours.target = TestColour(canvas, 255, 232, 0);
  colours.pointer = TestColour(canvas, 0, 224, 255);
  const int fade[4] = {255, 176, 112, 72};
  for (int age = 0; age < 4; ++age) colours.strokes[age] = TestColour(canvas, fade[age], fade[age], 0);
}

// The canvas takes the display's format so the sprite blits it without a conversion.
static int TestModeMakeCanvas(TestMode* mode) {
  if (mode->canvas != nullptr) return 0;
  SDL_Surface* display = mode->screen != nullptr ? mode->screen->display : nullptr;
  if (display == nullptr || display->format->BytesPerPixel != 2) return -1;
  const SDL_PixelFormat* format = display->format;
  mode->canvas = SDL_CreateRGBSurface(0, mode->screen->width, mode->screen->height, 16, format->Rmask, format->Gmask,
                                      format->Bmask, format->Amask);
  if (mode->canvas == nullptr) return -1;
  TestModeMapColours(mode);
  return 0;
}

TestMode* TestModeCreate(Screen* screen) {
  TestMode* mode = new (std::nothrow) TestMode();
  if (mode == nullptr) return nullptr;
  mode->screen = screen;
  mode->panel.settings = ProbeDefaultSettings();
  PanelPageReset(&mode->panel);
  mode->sprite = ScreenGetSprite(screen, TEST_MODE_SPRITE);
  return mode;
}

void TestModeDestroy(TestMode* mode) {
  if (mode == nullptr) return;
  TestModeClose(mode);
  SDL_FreeSurface(mode->canvas);
  delete mode;
}

static void TestModeShowCanvas(TestMode* mode, int visible) {
  Sprite* sprite = mode->sprite;
  if (sprite == nullptr) return;
  sprite->visible = visible;
  if (!visible) return;
  sprite->image = mode->canvas;
  sprite->imageSlot = -1;
  sprite->x = 0;
  sprite->y = 0;
  sprite->width = mode->canvas->w;
  sprite->height = mode->canvas->h;
  sprite->srcX = 0;
  sprite->srcY = 0;
  sprite->scaleX = 1.0f;
  sprite->scaleY = 1.0f;
  sprite->angle = 0.0f;
  sprite->alpha = 255;
}

int TestModeOpen(TestMode* mode) {
  if (mode == nullptr || TestModeMakeCanvas(mode) != 0) return -1;
  TracePageReset(&mode->trace);
  AccuracyPageReset(&mode->accuracy);
  PadPageReset(&mode->pad);
  SoundPageReset(&mode->sound);
  PanelPageReset(&mode->panel);
  mode->page = TEST_PAGE_TRACE;
  mode->open = 1;
  TestModeShowCanvas(mode, 1);
  return 0;
}

void TestModeClose(TestMode* mode) {
  if (mode == nullptr || !mode->open) return;
  SoundPageLeave(&mode->sound);
  mode->open = 0;
  TestModeShowCanvas(mode, 0);
}

int TestModeIsOpen(const TestMode* mode) { return mode != nullptr ? mode->open : 0; }

int TestModePage(const TestMode* mode) { return mode != nullptr ? mode->page : TEST_PAGE_TRACE; }

static void TestModeTurnPage(TestMode* mode) {
  uint32_t pressed = PadPressed(0);
  int turn = ((pressed & KEY_R) ? 1 : 0) - ((pressed & KEY_L) ? 1 : 0);
  if (turn == 0) return;
  if (mode->page == TEST_PAGE_SOUND) SoundPageLeave(&mode->sound);
  mode->page = (mode->page + turn + TEST_PAGES) % TEST_PAGES;
}

static void TestModeStepPage(TestMode* mode, unsigned now) {
  switch (mode->page) {
    case TEST_PAGE_TRACE: TracePageStep(&mode->trace, now); break;
    case TEST_PAGE_ACCURACY: AccuracyPageStep(&mode->accuracy); break;
    case TEST_PAGE_SOUND: SoundPageStep(&mode->sound); break;
    case TEST_PAGE_PANEL: PanelPageStep(&mode->panel); break;
    default: break;
  }
}

static void TestModeDraw(TestMode* mode) {
  SDL_Surface* canvas = mode->canvas;
  const TestPalette& colours = mode->colours;
  CanvasFill(canvas, 0, 0, canvas->w, canvas->h, colours.background);
  switch (mode->page) {
    case TEST_PAGE_TRACE: TracePageDraw(&mode->trace, canvas, colours); break;
    case TEST_PAGE_ACCURACY: AccuracyPageDraw(&mode->accuracy, canvas, colours); break;
    case TEST_PAGE_PAD: PadPageDraw(&mode->pad, canvas, colours); break;
    case TEST_PAGE_PANEL: PanelPageDraw(&mode->panel, canvas, colours); break;
    default: SoundPageDraw(&mode->sound, canvas, colours); break;
  }
  CanvasText(canvas, TITLE_X, 0, "%d/%d %s", mode->page + 1, TEST_PAGES, PAGE_TITLES[mode->page]);
  CanvasText(canvas, TITLE_X, 8, "L R: PAGE");
  CanvasText(canvas, TITLE_X, 16, "CLICK: EXIT");
}

void TestModeUpdate(TestMode* mode, unsigned now) {
  if (mode == nullptr || !mode->open) return;
  PadPageCount(&mode->pad);
  TestModeTurnPage(mode);
  TestModeStepPage(mode, now);
  TestModeDraw(mode);
}

void TestModeSetProbe(TestMode* mode, const ProbeSettings& settings) {
  if (mode != nullptr) mode->panel.settings = settings;
}

void TestModeWriteProbeReport(TestMode* mode) {
  if (mode != nullptr) PanelPageWriteReport(&mode->panel);
}
