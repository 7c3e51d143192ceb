// The accuracy page: five targets touched in turn, each touch's error (the median of its
// samples against the target), and the affine correction that the five touches give.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "input/input.h"
#include "testmode/canvas.h"
#include "testmode/test_pages.h"

const int ACCURACY_TARGET_X[ACCURACY_TARGETS] = {32, 288, 288, 32, 160};
const int ACCURACY_TARGET_Y[ACCURACY_TARGETS] = {32, 32, 208, 208, 120};
const char* const ACCURACY_FILE = "pointercal";

namespace {

const int TARGET_ARM = 10;
const int TEXT_X = 48;
const int RESULTS_Y = 64;  // above the centre target
const int FIT_Y = 144;     // below it

}  // namespace

void AccuracyPageReset(AccuracyPage* page) {
  page->current = 0;
  page->held = 0;
  page->fitted = 0;
  page->worstResidual = 0.0;
  page->message[0] = '\0';
}

// The median of n values (the mean of the middle two for an even n); sorts the scratch copy.
static double AccuracyMedian(const int16_t* values, int n) {
  int16_t sorted[ACCURACY_SAMPLES];
  std::copy(values, values + n, sorted);
  std::sort(sorted, sorted + n);
  if (n % 2 == 1) return sorted[n / 2];
  return (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
}

static void AccuracyPageFit(AccuracyPage* page) {
  double targetX[ACCURACY_TARGETS], targetY[ACCURACY_TARGETS];
  for (int i = 0; i < ACCURACY_TARGETS; ++i) {
    targetX[i] = ACCURACY_TARGET_X[i];
    targetY[i] = ACCURACY_TARGET_Y[i];
  }
  page->fitted = AffineFitSolve(page->rawX, page->rawY, targetX, targetY, ACCURACY_TARGETS, &page->fit) == 0;
  page->worstResidual = 0.0;
  if (!page->fitted) return;
  for (int i = 0; i < ACCURACY_TARGETS; ++i) {
    double x, y;
    AffineFitApply(page->fit, page->rawX[i], page->rawY[i], &x, &y);
    page->worstResidual = std::max(page->worstResidual, std::hypot(x - targetX[i], y - targetY[i]));
  }
}

// A touch ends when the pen lifts: its medians stand for where the pen was.
static void AccuracyPageFinishTouch(AccuracyPage* page) {
  int n = page->held;
  int i = page->current;
  page->rawX[i] = AccuracyMedian(page->heldRawX, n);
  page->rawY[i] = AccuracyMedian(page->heldRawY, n);
  page->pixelX[i] = AccuracyMedian(page->heldX, n);
  page->pixelY[i] = AccuracyMedian(page->heldY, n);
  page->error[i] = std::hypot(page->pixelX[i] - ACCURACY_TARGET_X[i], page->pixelY[i] - ACCURACY_TARGET_Y[i]);
  page->held = 0;
  page->current += 1;
  if (page->current == ACCURACY_TARGETS) AccuracyPageFit(page);
}

static int16_t AccuracyClamp(int value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); }

static void AccuracyPageSample(AccuracyPage* page) {
  if (page->held >= ACCURACY_SAMPLES) return;
  page->heldRawX[page->held] = AccuracyClamp(PointerRawX());
  page->heldRawY[page->held] = AccuracyClamp(PointerRawY());
  page->heldX[page->held] = AccuracyClamp(PointerX());
  page->heldY[page->held] = AccuracyClamp(PointerY());
  page->held += 1;
}

static void AccuracyPageWrite(AccuracyPage* page) {
  int failed = AffineFitWrite(page->fit, ACCURACY_FILE);
  if (failed == 0) {
    snprintf(page->message, sizeof page->message, "WROTE %s", ACCURACY_FILE);
  } else {
    snprintf(page->message, sizeof page->message, "%s NOT WRITTEN: %s", ACCURACY_FILE, strerror(failed));
  }
}

void AccuracyPageStep(AccuracyPage* page) {
  uint32_t pressed = PadPressed(0);
  if (pressed & KEY_B) AccuracyPageReset(page);
  if ((pressed & KEY_A) && page->fitted) AccuracyPageWrite(page);
  if (page->current >= ACCURACY_TARGETS) return;
  if (PointerButton()) {
    AccuracyPageSample(page);
  } else if (page->held > 0) {
    AccuracyPageFinishTouch(page);
  }
}

static void AccuracyPageDrawTarget(const AccuracyPage* page, int i, SDL_Surface* canvas, const TestPalette& colours) {
  int x = ACCURACY_TARGET_X[i];
  int y = ACCURACY_TARGET_Y[i];
  Uint32 colour = colours.dim;
  if (i == page->current) colour = colours.target;
  if (i < page->current) colour = page->error[i] <= ACCURACY_RADIUS ? colours.pass : colours.fail;
  CanvasCross(canvas, x, y, TARGET_ARM, colour);
  CanvasCircle(canvas, x, y, ACCURACY_RADIUS, colour);
  if (i < page->current) {
    CanvasCross(canvas, static_cast<int>(std::lround(page->pixelX[i])),
                static_cast<int>(std::lround(page->pixelY[i])), 2, colours.pointer);
  }
}

static void AccuracyPageDrawFit(const AccuracyPage* page, SDL_Surface* canvas) {
  if (!page->fitted) {
    CanvasText(canvas, TEXT_X, FIT_Y, "NO FIT: TOUCHES IN A LINE");
    return;
  }
  const AffineFit& fit = page->fit;
  CanvasText(canvas, TEXT_X, FIT_Y, "X'=%.5f X %+.5f Y %+.1f", fit.a, fit.b, fit.c);
  CanvasText(canvas, TEXT_X, FIT_Y + 8, "Y'=%.5f X %+.5f Y %+.1f", fit.d, fit.e, fit.f);
  CanvasText(canvas, TEXT_X, FIT_Y + 16, "WORST RESIDUAL %.2f PX", page->worstResidual);
  CanvasText(canvas, TEXT_X, FIT_Y + 24, "A: WRITE %s", ACCURACY_FILE);
}

void AccuracyPageDraw(const AccuracyPage* page, SDL_Surface* canvas, const TestPalette& colours) {
  for (int i = 0; i < ACCURACY_TARGETS; ++i) AccuracyPageDrawTarget(page, i, canvas, colours);
  for (int i = 0; i < page->current; ++i) {
    CanvasText(canvas, TEXT_X, RESULTS_Y + 8 * i, "%d (%3d,%3d) ERROR %5.1f %s", i + 1, ACCURACY_TARGET_X[i],
               ACCURACY_TARGET_Y[i], page->error[i], page->error[i] <= ACCURACY_RADIUS ? "PASS" : "FAIL");
  }
  if (page->current < ACCURACY_TARGETS) {
    CanvasText(canvas, TEXT_X, FIT_Y, "TOUCH TARGET %d, LIFT THE PEN", page->current + 1);
    CanvasText(canvas, TEXT_X, FIT_Y + 8, "PASS WITHIN %d PX", ACCURACY_RADIUS);
  } else {
    AccuracyPageDrawFit(page, canvas);
  }
  CanvasText(canvas, TEXT_X, FIT_Y + 32, "B: AGAIN");
  CanvasText(canvas, 0, FIT_Y + 40, "%s", page->message);
}
