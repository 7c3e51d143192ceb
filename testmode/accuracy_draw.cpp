// The accuracy page on the canvas: the round's targets (the one to touch lights up once the
// pen has been held still long enough), each touch's error, the fit with its misses and
// forms, the check's summary, the keys and what the latest key or touch did. The text keeps
// clear of the targets: lines from y 64 above the centre one, from y 136 below it.
#include <cmath>

#include "calibrate/calibrate.h"
#include "input/input.h"
#include "platform/platform.h"
#include "screen/canvas.h"
#include "session/road.h"
#include "testmode/test_pages.h"

namespace {

const int TARGET_ARM = 10;
const int TEXT_X = 48;
const int RESULTS_Y = 64;   // above the centre target
const int SUMMARY_Y = 136;  // below it
const int FIT_Y = 144;
const int KEYS_Y = 168;
const int MESSAGE_Y = 184;  // from the left edge, as wide as the screen
const int DETAIL_Y = 224;   // below the bottom targets of the fit round
const int NOTE_Y = 232;
const int LINE = 8;

const char* const ROW_NAMES[] = {"TOP   ", "MIDDLE", "BOTTOM"};

}  // namespace

static Uint32 AccuracyTargetColour(const AccuracyPage* page, int i, const TestPalette& colours) {
  if (i < page->current) return page->error[i] <= ACCURACY_RADIUS ? colours.pass : colours.fail;
  if (i > page->current) return colours.dim;
  return page->stillNow >= ACCURACY_STILL_SAMPLES ? colours.lit : colours.target;
}

static void AccuracyDrawTarget(const AccuracyPage* page, int i, SDL_Surface* canvas, const TestPalette& colours) {
  int x, y;
  AccuracyTarget(page, i, &x, &y);
  Uint32 colour = AccuracyTargetColour(page, i, colours);
  CanvasCross(canvas, x, y, TARGET_ARM, colour);
  CanvasCircle(canvas, x, y, ACCURACY_RADIUS, colour);
  if (i < page->current) {
    CanvasCross(canvas, static_cast<int>(std::lround(page->pixelX[i])), static_cast<int>(std::lround(page->pixelY[i])),
                2, colours.pointer);
  }
}

static void AccuracyDrawErrors(const AccuracyPage* page, SDL_Surface* canvas) {
  for (int i = 0; i < page->current; ++i) {
    CanvasText(canvas, TEXT_X, RESULTS_Y + LINE * i, "%d (%3d,%3d) ERROR %5.1f %s", i + 1, ACCURACY_TARGET_X[i],
               ACCURACY_TARGET_Y[i], page->error[i], page->error[i] <= ACCURACY_RADIUS ? "PASS" : "FAIL");
  }
}

static void AccuracyDrawCollecting(const AccuracyPage* page, SDL_Surface* canvas) {
  AccuracyDrawErrors(page, canvas);
  CanvasText(canvas, TEXT_X, FIT_Y, "TOUCH TARGET %d: HOLD, THEN LIFT", page->current + 1);
  CanvasText(canvas, TEXT_X, FIT_Y + LINE, "PASS WITHIN %d PX", ACCURACY_RADIUS);
  if (PointerCalibration() != nullptr) {
    CanvasText(canvas, TEXT_X, FIT_Y + 2 * LINE, "POINTER CALIBRATED, X: CHECK IT");
  } else {
    CanvasText(canvas, TEXT_X, FIT_Y + 2 * LINE, "POINTER: FIXED SCALING");
  }
}

// The libinput matrix, as the other forms are written from the same numbers.
static void AccuracyDrawForms(const AccuracyPage* page, SDL_Surface* canvas) {
  const TouchDeviceInfo& info = RoadTouchInfo();
  if (info.hasAxes) {
    CalibrationMatrix matrix = CalibrationNormalised(page->calibration, info.x, info.y, CALIBRATION_FOR_LIBINPUT);
    const double* m = matrix.m;
    CanvasText(canvas, TEXT_X, FIT_Y, "MATRIX %8.4f %8.4f %8.4f", m[0], m[1], m[2]);
    CanvasText(canvas, TEXT_X, FIT_Y + LINE, "       %8.4f %8.4f %8.4f", m[3], m[4], m[5]);
  } else {
    CanvasText(canvas, TEXT_X, FIT_Y, "NO AXES: NO MATRIX");
  }
  const Calibration& c = page->calibration;
  CanvasText(canvas, TEXT_X, FIT_Y + 2 * LINE, "TSLIB %dX%d ROT %d S %d", static_cast<int>(c.xres),
             static_cast<int>(c.yres), static_cast<int>(c.rotation) * 90, static_cast<int>(c.a[6]));
}

static void AccuracyDrawFit(const AccuracyPage* page, SDL_Surface* canvas) {
  if (page->fitState == ACCURACY_REFUSED) {
    AccuracyDrawErrors(page, canvas);
    CanvasText(canvas, TEXT_X, SUMMARY_Y, "NO FIT: %s", page->refusal);
    CanvasText(canvas, TEXT_X, FIT_Y, "B: TOUCH THE FIVE AGAIN");
    return;
  }
  for (int i = 0; i < ACCURACY_TARGETS; ++i) {
    CanvasText(canvas, TEXT_X, RESULTS_Y + LINE * i, "%d ERR %5.1f RES %4.2f LOO %4.2f", i + 1, page->error[i],
               page->residual[i], page->leaveOneOut[i]);
  }
  CanvasText(canvas, TEXT_X, SUMMARY_Y, "WORST RES %.2f LOO %.2f %s", page->worstResidual, page->worstLeaveOneOut,
             AccuracyVerdict(page->worstLeaveOneOut));
  AccuracyDrawForms(page, canvas);
  CanvasText(canvas, TEXT_X, KEYS_Y, "A WRITE  X APPLY AND CHECK");
}

// The nine errors as the targets stand: three rows of three.
static void AccuracyDrawGrid(const AccuracyPage* page, SDL_Surface* canvas) {
  for (int row = 0; row < 3; ++row) {
    char cells[3][8];
    for (int column = 0; column < 3; ++column) {
      int i = row * 3 + column;
      if (i < page->current) {
        snprintf(cells[column], sizeof cells[column], "%5.1f", page->error[i]);
      } else {
        snprintf(cells[column], sizeof cells[column], "    -");
      }
    }
    CanvasText(canvas, TEXT_X, RESULTS_Y + LINE * row, "%s %s %s %s PX", ROW_NAMES[row], cells[0], cells[1], cells[2]);
  }
}

static void AccuracyDrawCheck(const AccuracyPage* page, SDL_Surface* canvas) {
  AccuracyDrawGrid(page, canvas);
  if (page->current < ACCURACY_CHECK_TARGETS) {
    CanvasText(canvas, TEXT_X, SUMMARY_Y, "CHECK %d OF %d: HOLD, THEN LIFT", page->current + 1, ACCURACY_CHECK_TARGETS);
  } else {
    CanvasText(canvas, TEXT_X, SUMMARY_Y, "WORST %.2f 95%% %.2f MEAN %.2f PX", page->worst, page->percentile95,
               page->mean);
    double widthMm, heightMm;
    if (CalibratePanelSize(&widthMm, &heightMm)) {
      CanvasText(canvas, TEXT_X, FIT_Y, "WORST %.2f 95%% %.2f MM", page->worstMm, page->percentile95Mm);
    }
    CanvasText(canvas, TEXT_X, FIT_Y + LINE, "VERDICT %s", AccuracyVerdict(page->worst));
  }
  CanvasText(canvas, TEXT_X, FIT_Y + 2 * LINE, "X CHECK AGAIN  B NEW FIT");
  CanvasText(canvas, TEXT_X, KEYS_Y, page->fitState == ACCURACY_FITTED ? "A WRITE  Y UNCALIBRATED" : "Y UNCALIBRATED");
}

// What the files are of: a desktop's are of its mouse; a raw driver has no axes to
// normalise, so only tslib's file is made.
static void AccuracyDrawNote(SDL_Surface* canvas) {
  if (PlatformDescribe().touchNeedsWindow) {
    CanvasText(canvas, 0, NOTE_Y, "FILES DESCRIBE THE MOUSE, NOT A PANEL");
  } else if (!RoadTouchInfo().hasAxes) {
    CanvasText(canvas, 0, NOTE_Y, "RAW DEVICE: TSLIB FILE ONLY");
  }
}

void AccuracyPageDraw(const AccuracyPage* page, SDL_Surface* canvas, const TestPalette& colours) {
  for (int i = 0; i < AccuracyRoundTargets(page); ++i) AccuracyDrawTarget(page, i, canvas, colours);
  if (page->checking) {
    AccuracyDrawCheck(page, canvas);
  } else {
    if (page->current < ACCURACY_TARGETS) {
      AccuracyDrawCollecting(page, canvas);
    } else {
      AccuracyDrawFit(page, canvas);
    }
    CanvasText(canvas, TEXT_X, KEYS_Y + LINE, "B AGAIN  Y UNCALIBRATED");
    CanvasText(canvas, 0, DETAIL_Y, "%s", page->detail);
    AccuracyDrawNote(canvas);
  }
  CanvasText(canvas, 0, MESSAGE_Y, "%s", page->message);
}
