// The pad page: every button of pad 0 (and pad 1 when a second joystick is there) as a
// labelled box, lit while held, with the number of presses seen since the mode opened.
#include "input/input.h"
#include "screen/canvas.h"
#include "testmode/test_pages.h"

namespace {

// Where each button's box sits in its pad's block: the directions as a cross on the left,
// the other buttons in rows of four on the right.
struct PadBox {
  int column;
  int row;
  const char* label;
};

const PadBox PAD_BOXES[PAD_BUTTONS] = {
    {1, 0, "U"},  {0, 0, "UL"}, {0, 1, "L"},  {0, 2, "DL"}, {1, 2, "D"},  {2, 2, "DR"}, {2, 1, "R"},
    {2, 0, "UR"}, {3, 0, "ST"}, {4, 0, "SE"}, {5, 0, "L"},  {6, 0, "R"},  {3, 1, "A"},  {4, 1, "B"},
    {5, 1, "X"},  {6, 1, "Y"},  {3, 2, "V+"}, {4, 2, "V-"}, {5, 2, "CL"},
};

const int BOX_WIDTH = 40;
const int BOX_HEIGHT = 20;
const int BLOCK_X = 4;
const int GAP_X = 12;  // between the cross and the other buttons
const int BLOCK_Y[INPUT_PADS] = {72, 152};
const int AXES_Y = 3 * BOX_HEIGHT + 2;

}  // namespace

void PadPageReset(PadPage* page) {
  for (auto& pad : page->presses) {
    for (uint16_t& count : pad) count = 0;
  }
}

void PadPageCount(PadPage* page) {
  for (int pad = 0; pad < INPUT_PADS; ++pad) {
    uint32_t pressed = PadButtonsPressed(pad);
    for (int button = 0; button < PAD_BUTTONS; ++button) {
      if ((pressed & (1u << button)) && page->presses[pad][button] < UINT16_MAX) page->presses[pad][button] += 1;
    }
  }
}

SDL_Rect PadPageBox(int pad, int button) {
  const PadBox& box = PAD_BOXES[button];
  SDL_Rect rect = {static_cast<Sint16>(BLOCK_X + box.column * BOX_WIDTH + (box.column >= 3 ? GAP_X : 0)),
                   static_cast<Sint16>(BLOCK_Y[pad] + box.row * BOX_HEIGHT), BOX_WIDTH, BOX_HEIGHT};
  return rect;
}

static void PadPageDrawPad(const PadPage* page, int pad, SDL_Surface* canvas, const TestPalette& colours) {
  uint32_t down = PadButtons(pad);
  for (int button = 0; button < PAD_BUTTONS; ++button) {
    SDL_Rect box = PadPageBox(pad, button);
    int x = box.x, y = box.y;
    bool lit = (down & (1u << button)) != 0;
    CanvasFill(canvas, x + 1, y + 1, BOX_WIDTH - 2, BOX_HEIGHT - 2, lit ? colours.lit : colours.dim);
    CanvasFrame(canvas, x, y, BOX_WIDTH, BOX_HEIGHT, colours.frame);
    CanvasText(canvas, x + 2, y + 2, "%d%s", button, PAD_BOXES[button].label);
    CanvasText(canvas, x + 2, y + 10, "%u", page->presses[pad][button]);
  }
  CanvasText(canvas, BLOCK_X, BLOCK_Y[pad] + AXES_Y, "PAD %d AXES %d %d %d %d", pad, PadAxis(pad, 0), PadAxis(pad, 1),
             PadAxis(pad, 2), PadAxis(pad, 3));
}

void PadPageDraw(const PadPage* page, SDL_Surface* canvas, const TestPalette& colours) {
  // The keyboard drives pad 0 even without a joystick; pad 1 is only ever a joystick.
  PadPageDrawPad(page, 0, canvas, colours);
  if (PadConnected(1)) {
    PadPageDrawPad(page, 1, canvas, colours);
  } else {
    CanvasText(canvas, BLOCK_X, BLOCK_Y[1], "PAD 1: NO JOYSTICK");
  }
}
