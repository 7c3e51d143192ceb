// The sound page: touch boxes that play each listed effect on the left channel, the right
// or both, start and stop the music entry, and what the mixer runs with.
#include <cstring>
#include <iterator>

#include "input/input.h"
#include "screen/canvas.h"
#include "sound/sound.h"
#include "testmode/test_pages.h"

namespace {

struct Side {
  const char* label;
  int left;
  int right;
};

const Side SIDES[SOUND_PAGE_COLUMNS] = {
    {"LEFT", SOUND_PAN_FULL, 0}, {"RIGHT", 0, SOUND_PAN_FULL}, {"BOTH", SOUND_PAN_FULL, SOUND_PAN_FULL}};
const char* const MUSIC_LABELS[] = {"PLAY", "STOP"};

const int MUSIC_ROW = SOUND_PAGE_ROWS;  // the row under the effects
const int BOX_X = 80;
const int BOX_WIDTH = 64;
const int BOX_HEIGHT = 16;
const int ROWS_Y = 64;
const int ROW_PITCH = 20;
const int INFO_Y = 208;

struct FormatName {
  Uint16 format;
  const char* name;
};

const FormatName FORMAT_NAMES[] = {
    {AUDIO_U8, "U8"},         {AUDIO_S8, "S8"},         {AUDIO_U16LSB, "U16LSB"},
    {AUDIO_S16LSB, "S16LSB"}, {AUDIO_U16MSB, "U16MSB"}, {AUDIO_S16MSB, "S16MSB"},
};

}  // namespace

SDL_Rect SoundPageBox(int row, int column) {
  SDL_Rect box = {static_cast<Sint16>(BOX_X + column * (BOX_WIDTH + 4)), static_cast<Sint16>(ROWS_Y + row * ROW_PITCH),
                  BOX_WIDTH, BOX_HEIGHT};
  return box;
}

void SoundPageReset(SoundPage* page) {
  int row = 0;
  for (int slot = 0; slot < SOUND_EFFECT_SLOTS && row < SOUND_PAGE_ROWS; ++slot) {
    if (SoundEffectLoaded(slot)) page->effectSlots[row++] = slot;
  }
  while (row < SOUND_PAGE_ROWS) page->effectSlots[row++] = -1;
  page->musicSlot = -1;
  for (int slot = 0; slot < SOUND_MUSIC_SLOTS && page->musicSlot < 0; ++slot) {
    if (SoundMusicListed(slot)) page->musicSlot = slot;
  }
  page->litRow = -1;
  page->litColumn = -1;
  page->plays = 0;
  page->penWasDown = 0;
}

void SoundPageLeave(SoundPage* page) {
  SoundStopEffects();
  SoundStopMusic();
  page->litRow = -1;
  page->litColumn = -1;
}

static int SoundPageBoxUsed(const SoundPage* page, int row, int column) {
  if (row == MUSIC_ROW) return page->musicSlot >= 0 && column < static_cast<int>(std::size(MUSIC_LABELS));
  return page->effectSlots[row] >= 0;
}

static void SoundPageFindBox(const SoundPage* page, int x, int y, int* row, int* column) {
  *row = -1;
  *column = -1;
  for (int r = 0; r <= MUSIC_ROW; ++r) {
    for (int c = 0; c < SOUND_PAGE_COLUMNS; ++c) {
      SDL_Rect box = SoundPageBox(r, c);
      bool inside = x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
      if (inside && SoundPageBoxUsed(page, r, c)) {
        *row = r;
        *column = c;
      }
    }
  }
}

static void SoundPagePress(SoundPage* page, int row, int column) {
  if (row == MUSIC_ROW) {
    if (column == 0) SoundPlayMusic(page->musicSlot);
    if (column == 1) SoundStopMusic();
  } else {
    const Side& side = SIDES[column];
    SoundPlayEffectPanned(page->effectSlots[row], side.left, side.right);
  }
  if (!(row == MUSIC_ROW && column == 1)) page->plays += 1;
}

// A box acts on the pen's touching down inside it and stays lit while the pen is held there.
void SoundPageStep(SoundPage* page) {
  int down = PointerButton();
  int row = -1, column = -1;
  if (down) SoundPageFindBox(page, PointerX(), PointerY(), &row, &column);
  if (down && !page->penWasDown && row >= 0) SoundPagePress(page, row, column);
  page->litRow = row;
  page->litColumn = column;
  page->penWasDown = down;
}

static const char* SoundFormatName(Uint16 format) {
  for (const FormatName& entry : FORMAT_NAMES) {
    if (entry.format == format) return entry.name;
  }
  return "?";
}

static void SoundPageDrawBox(const SoundPage* page, int row, int column, const char* label, SDL_Surface* canvas,
                             const TestPalette& colours) {
  SDL_Rect box = SoundPageBox(row, column);
  bool lit = page->litRow == row && page->litColumn == column;
  CanvasFill(canvas, box.x + 1, box.y + 1, box.w - 2, box.h - 2, lit ? colours.lit : colours.dim);
  CanvasFrame(canvas, box.x, box.y, box.w, box.h, colours.frame);
  CanvasText(canvas, box.x + 4, box.y + 4, "%s", label);
}

static void SoundPageDrawBoxes(const SoundPage* page, SDL_Surface* canvas, const TestPalette& colours) {
  for (int row = 0; row < SOUND_PAGE_ROWS; ++row) {
    if (page->effectSlots[row] < 0) continue;
    SDL_Rect box = SoundPageBox(row, 0);
    CanvasText(canvas, 4, box.y + 4, "FX %d", page->effectSlots[row]);
    for (int column = 0; column < SOUND_PAGE_COLUMNS; ++column) {
      SoundPageDrawBox(page, row, column, SIDES[column].label, canvas, colours);
    }
  }
  if (page->musicSlot < 0) return;
  SDL_Rect box = SoundPageBox(MUSIC_ROW, 0);
  CanvasText(canvas, 4, box.y + 4, "MUSIC %d", page->musicSlot);
  for (int column = 0; column < static_cast<int>(std::size(MUSIC_LABELS)); ++column) {
    SoundPageDrawBox(page, MUSIC_ROW, column, MUSIC_LABELS[column], canvas, colours);
  }
  if (SoundMusicPlaying()) CanvasText(canvas, SoundPageBox(MUSIC_ROW, 2).x + 4, box.y + 4, "PLAYING");
}

void SoundPageDraw(const SoundPage* page, SDL_Surface* canvas, const TestPalette& colours) {
  SoundDeviceInfo info;
  SoundQueryDevice(&info);
  if (!info.open) {
    CanvasText(canvas, 4, ROWS_Y, "%s",
               info.noDevice ? "NO AUDIO DEVICE: SOUND IS OFF" : "NO SOUND LIST: SOUND IS OFF");
    return;
  }
  SoundPageDrawBoxes(page, canvas, colours);
  CanvasText(canvas, 4, INFO_Y, "VOLUME %d  DRIVER %s", info.volume, info.driver);
  CanvasText(canvas, 4, INFO_Y + 8, "%s %d HZ %d CHANNELS", SoundFormatName(info.format), info.rate, info.outputs);
}
