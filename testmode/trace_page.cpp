// The pen trace page: the last strokes as connected lines, a crosshair at the pointer and
// what the panel reports.
#include <algorithm>

#include "input/input.h"
#include "screen/canvas.h"
#include "testmode/test_pages.h"

namespace {

const unsigned RATE_WINDOW_MS = 1000;
const int CROSSHAIR_ARM = 6;
const int TEXT_X = 4;
const int TEXT_Y = 240 - 5 * 8;

}  // namespace

void TracePageReset(TracePage* page) {
  page->newest = 0;
  page->strokeCount = 0;
  page->strokes[0].count = 0;
  page->penWasDown = 0;
  page->rawSeen = 0;
  page->windowStart = 0;
  page->windowSamples = 0;
  page->samplesPerSecond = 0;
}

static void TracePageStartStroke(TracePage* page) {
  page->newest = (page->newest + 1) % TRACE_STROKES;
  page->strokes[page->newest].count = 0;
  if (page->strokeCount < TRACE_STROKES) page->strokeCount += 1;
}

static void TracePageAddPoint(TracePage* page, int x, int y) {
  TraceStroke& stroke = page->strokes[page->newest];
  if (stroke.count >= TRACE_POINTS) return;
  // A pen held still would fill the table with one point.
  if (stroke.count > 0 && stroke.x[stroke.count - 1] == x && stroke.y[stroke.count - 1] == y) return;
  stroke.x[stroke.count] = static_cast<int16_t>(std::clamp(x, -32768, 32767));
  stroke.y[stroke.count] = static_cast<int16_t>(std::clamp(y, -32768, 32767));
  stroke.count += 1;
}

static void TracePageNoteRaw(TracePage* page) {
  int rawX = PointerRawX();
  int rawY = PointerRawY();
  if (!page->rawSeen) {
    page->rawMinX = page->rawMaxX = rawX;
    page->rawMinY = page->rawMaxY = rawY;
    page->rawSeen = 1;
    return;
  }
  page->rawMinX = std::min(page->rawMinX, rawX);
  page->rawMaxX = std::max(page->rawMaxX, rawX);
  page->rawMinY = std::min(page->rawMinY, rawY);
  page->rawMaxY = std::max(page->rawMaxY, rawY);
}

// One sample is read per step; the rate is counted over whole seconds of the frame clock.
static void TracePageCountSample(TracePage* page, unsigned now) {
  if (page->windowSamples == 0 && page->windowStart == 0) page->windowStart = now;
  page->windowSamples += 1;
  unsigned elapsed = now - page->windowStart;
  if (elapsed < RATE_WINDOW_MS) return;
  page->samplesPerSecond = static_cast<int>(page->windowSamples * 1000u / elapsed);
  page->windowStart = now;
  page->windowSamples = 0;
}

void TracePageStep(TracePage* page, unsigned now) {
  if (PadPressed(0) & KEY_B) {
    page->strokeCount = 0;
    page->strokes[page->newest].count = 0;
  }
  TracePageCountSample(page, now);
  if (!PointerEnabled()) return;
  // Only the pen's readings count towards the range: a lifted pen may report anything.
  int down = PointerButton();
  if (down) TracePageNoteRaw(page);
  if (down && !page->penWasDown) TracePageStartStroke(page);
  if (down) TracePageAddPoint(page, PointerX(), PointerY());
  page->penWasDown = down;
}

static void TracePageDrawStroke(const TraceStroke& stroke, SDL_Surface* canvas, Uint32 colour) {
  if (stroke.count == 1) CanvasPixel(canvas, stroke.x[0], stroke.y[0], colour);
  for (int i = 1; i < stroke.count; ++i) {
    CanvasLine(canvas, stroke.x[i - 1], stroke.y[i - 1], stroke.x[i], stroke.y[i], colour);
  }
}

static void TracePageDrawText(const TracePage* page, SDL_Surface* canvas) {
  if (!PointerEnabled()) {
    CanvasText(canvas, TEXT_X, TEXT_Y, "NO TOUCH DEVICE");
    return;
  }
  CanvasText(canvas, TEXT_X, TEXT_Y, "RAW   X %4d  Y %4d   PEN %s", PointerRawX(), PointerRawY(),
             PointerButton() ? "DOWN" : "UP");
  CanvasText(canvas, TEXT_X, TEXT_Y + 8, "PIXEL X %4d  Y %4d   %d/S", PointerX(), PointerY(), page->samplesPerSecond);
  if (page->rawSeen) {
    CanvasText(canvas, TEXT_X, TEXT_Y + 16, "RANGE X %d-%d  Y %d-%d", page->rawMinX, page->rawMaxX, page->rawMinY,
               page->rawMaxY);
  } else {
    CanvasText(canvas, TEXT_X, TEXT_Y + 16, "RANGE -");
  }
  CanvasText(canvas, TEXT_X, TEXT_Y + 24, "OFFSETS X %d  Y %d", PointerOffsetX(), PointerOffsetY());
  CanvasText(canvas, TEXT_X, TEXT_Y + 32, "B: CLEAR");
}

void TracePageDraw(const TracePage* page, SDL_Surface* canvas, const TestPalette& colours) {
  // Oldest first, so the newest stroke lies on top.
  for (int age = page->strokeCount - 1; age >= 0; --age) {
    int index = (page->newest - age + TRACE_STROKES) % TRACE_STROKES;
    TracePageDrawStroke(page->strokes[index], canvas, colours.strokes[age]);
  }
  if (PointerEnabled()) CanvasCross(canvas, PointerX(), PointerY(), CROSSHAIR_ARM, colours.pointer);
  TracePageDrawText(page, canvas);
}
