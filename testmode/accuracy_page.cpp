// The accuracy page: five targets touched in turn, each touch the median of its samples
// held still, in the device's own units; the affine correction those five give, with its
// miss at each and its miss at each when left out, written in every form a system that
// reads touch takes; then, applied to the pointer, nine targets out to the edges and
// corners that show how far off the calibration leaves a touch.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "calibrate/calibrate.h"
#include "input/input.h"
#include "platform/platform.h"
#include "session/road.h"
#include "testmode/test_pages.h"

const int ACCURACY_TARGET_X[ACCURACY_TARGETS] = {32, 288, 288, 32, 160};
const int ACCURACY_TARGET_Y[ACCURACY_TARGETS] = {32, 32, 208, 208, 120};
const int ACCURACY_CHECK_X[ACCURACY_CHECK_TARGETS] = {10, 160, 309, 10, 160, 309, 10, 160, 309};
const int ACCURACY_CHECK_Y[ACCURACY_CHECK_TARGETS] = {10, 10, 10, 120, 120, 120, 229, 229, 229};

namespace {

// The longest stretch of a touch's samples held still.
struct AccuracyStill {
  int start;
  int count;
  double spread;  // the larger standard deviation of the two axes, pixels
};

// Device values of a raw driver beyond any stated range: all that 16 bits hold.
const CalibrationRange RAW_RANGE = {0, 65535, 0, 65535};
const double GOOD_PX = 2.0;  // a verdict of GOOD: every miss within this

}  // namespace

int AccuracyRoundTargets(const AccuracyPage* page) {
  return page->checking ? ACCURACY_CHECK_TARGETS : ACCURACY_TARGETS;
}

void AccuracyTarget(const AccuracyPage* page, int i, int* x, int* y) {
  *x = page->checking ? ACCURACY_CHECK_X[i] : ACCURACY_TARGET_X[i];
  *y = page->checking ? ACCURACY_CHECK_Y[i] : ACCURACY_TARGET_Y[i];
}

const char* AccuracyVerdict(double worst) {
  if (worst <= GOOD_PX) return "GOOD";
  return worst <= ACCURACY_RADIUS ? "FAIR" : "POOR";
}

static void AccuracyStartRound(AccuracyPage* page, int checking) {
  page->checking = checking;
  page->current = 0;
  page->held = 0;
  page->stillNow = 0;
}

void AccuracyPageReset(AccuracyPage* page) {
  AccuracyStartRound(page, 0);
  page->fitState = ACCURACY_NO_FIT;
  page->refusal[0] = '\0';
  page->worstResidual = page->worstLeaveOneOut = 0.0;
  page->message[0] = '\0';
  page->detail[0] = '\0';
}

// Device units a screen pixel spans, nominally: the device's range over the screen, or the
// fixed scaling's for a raw driver that states none.
static void AccuracyUnitsPerPixel(double* x, double* y) {
  const TouchDeviceInfo& info = RoadTouchInfo();
  double spanX = TOUCH_RAW_SPAN, spanY = TOUCH_RAW_SPAN;
  if (info.hasAxes) {
    spanX = static_cast<double>(info.x.maximum) - info.x.minimum + 1.0;
    spanY = static_cast<double>(info.y.maximum) - info.y.minimum + 1.0;
  }
  *x = spanX / TOUCH_SCREEN_WIDTH;
  *y = spanY / TOUCH_SCREEN_HEIGHT;
}

static double AccuracyDeviation(const int32_t* values, int start, int count) {
  double mean = 0.0, squares = 0.0;
  for (int i = start; i < start + count; ++i) mean += values[i];
  mean /= count;
  for (int i = start; i < start + count; ++i) squares += (values[i] - mean) * (values[i] - mean);
  return std::sqrt(squares / count);
}

static AccuracyStill AccuracyFindStill(const AccuracyPage* page) {
  double unitsX, unitsY;
  AccuracyUnitsPerPixel(&unitsX, &unitsY);
  const double limitX = ACCURACY_STILL_PX * unitsX, limitY = ACCURACY_STILL_PX * unitsY;
  AccuracyStill best = {0, 0, 0.0};
  for (int start = 0; start + best.count < page->held; ++start) {
    int end = start + 1;
    while (end < page->held && std::fabs(static_cast<double>(page->heldX[end]) - page->heldX[start]) <= limitX &&
           std::fabs(static_cast<double>(page->heldY[end]) - page->heldY[start]) <= limitY) {
      ++end;
    }
    if (end - start > best.count) best = {start, end - start, 0.0};
  }
  if (best.count > 0) {
    best.spread = std::max(AccuracyDeviation(page->heldX, best.start, best.count) / unitsX,
                           AccuracyDeviation(page->heldY, best.start, best.count) / unitsY);
  }
  return best;
}

// The median of n values (the mean of the middle two for an even n).
static double AccuracyMedian(const int32_t* values, int n) {
  int32_t sorted[ACCURACY_SAMPLES];
  std::copy(values, values + n, sorted);
  std::sort(sorted, sorted + n);
  int middle = n / 2;
  if (n % 2 == 1) return sorted[middle];
  return (static_cast<double>(sorted[middle - 1]) + sorted[middle]) / 2.0;
}

static void AccuracyKeep(AccuracyPage* page, const TouchValues& values) {
  if (page->held >= ACCURACY_SAMPLES) return;
  page->heldX[page->held] = values.x;
  page->heldY[page->held] = values.y;
  page->heldPixelX[page->held] = PointerX();
  page->heldPixelY[page->held] = PointerY();
  page->held += 1;
}

// The device's own values of the step: every report made with the pen down, or the read's
// values where the device keeps no reports. A failed read adds nothing; a session of the
// first version, which kept no values, gives the sample's raw coordinates, as the raw
// driver's values are.
static void AccuracyPageSample(AccuracyPage* page) {
  const TouchRead& read = PointerLastRead();
  if (read.kind != TOUCH_READ_SAMPLE) return;
  TouchValues values = read.values;
  if (!read.hasValues) values = {read.sample.rawX, read.sample.rawY, TOUCH_NO_PRESSURE};
  const TouchReport* reports = nullptr;
  int count = RoadTouchReports(&reports);
  if (count == 0) AccuracyKeep(page, values);
  for (int i = 0; i < count; ++i) {
    if (reports[i].pen) AccuracyKeep(page, reports[i].values);
  }
  page->stillNow = AccuracyFindStill(page).count;
}

static void AccuracyMillimetres(AccuracyPage* page, int i, double dx, double dy) {
  double widthMm, heightMm;
  page->errorMm[i] = -1.0;
  if (CalibratePanelSize(&widthMm, &heightMm)) {
    page->errorMm[i] = std::hypot(dx * widthMm / TOUCH_SCREEN_WIDTH, dy * heightMm / TOUCH_SCREEN_HEIGHT);
  }
}

// Where the touch landed: the pointer as it was (fit round), or the calibration in use
// applied to the device's medians, to a fraction of a pixel (check round).
static void AccuracyLanded(AccuracyPage* page, int i, const AccuracyStill& still) {
  page->deviceX[i] = AccuracyMedian(page->heldX + still.start, still.count);
  page->deviceY[i] = AccuracyMedian(page->heldY + still.start, still.count);
  const Calibration* calibration = PointerCalibration();
  if (page->checking && calibration != nullptr) {
    CalibrationPoint(*calibration, page->deviceX[i], page->deviceY[i], &page->pixelX[i], &page->pixelY[i]);
  } else {
    page->pixelX[i] = AccuracyMedian(page->heldPixelX + still.start, still.count);
    page->pixelY[i] = AccuracyMedian(page->heldPixelY + still.start, still.count);
  }
  int targetX, targetY;
  AccuracyTarget(page, i, &targetX, &targetY);
  double dx = page->pixelX[i] - targetX, dy = page->pixelY[i] - targetY;
  page->error[i] = std::hypot(dx, dy);
  AccuracyMillimetres(page, i, dx, dy);
}

static void AccuracyRefuseTouch(AccuracyPage* page, const AccuracyStill& still) {
  if (still.count < ACCURACY_STILL_SAMPLES) {
    snprintf(page->message, sizeof page->message, "REFUSED: %d STILL SAMPLES, HOLD LONGER", still.count);
  } else {
    snprintf(page->message, sizeof page->message, "REFUSED: SPREAD %.1f PX, HOLD STILL", still.spread);
  }
}

static void AccuracyPageFit(AccuracyPage* page);
static void AccuracyPageSummarize(AccuracyPage* page);

// A touch ends when the pen lifts; one not held still is refused and taken again.
static void AccuracyPageFinishTouch(AccuracyPage* page) {
  AccuracyStill still = AccuracyFindStill(page);
  page->held = 0;
  page->stillNow = 0;
  if (still.count < ACCURACY_STILL_SAMPLES || still.spread > ACCURACY_SPREAD_PX) {
    AccuracyRefuseTouch(page, still);
    return;
  }
  page->message[0] = '\0';
  AccuracyLanded(page, page->current, still);
  page->current += 1;
  if (page->current < AccuracyRoundTargets(page)) return;
  if (page->checking) {
    AccuracyPageSummarize(page);
  } else {
    AccuracyPageFit(page);
  }
}

// The device values the calibration must take within 32 bits: the stated range, or what
// a raw driver's 16 bits hold, and the touches whatever either says.
static CalibrationRange AccuracyRange(const AccuracyPage* page) {
  const TouchDeviceInfo& info = RoadTouchInfo();
  CalibrationRange range = RAW_RANGE;
  if (info.hasAxes) range = {info.x.minimum, info.x.maximum, info.y.minimum, info.y.maximum};
  for (int i = 0; i < ACCURACY_TARGETS; ++i) {
    range.minX = std::min(range.minX, static_cast<int64_t>(std::floor(page->deviceX[i])));
    range.maxX = std::max(range.maxX, static_cast<int64_t>(std::ceil(page->deviceX[i])));
    range.minY = std::min(range.minY, static_cast<int64_t>(std::floor(page->deviceY[i])));
    range.maxY = std::max(range.maxY, static_cast<int64_t>(std::ceil(page->deviceY[i])));
  }
  return range;
}

static int AccuracyRefuseFit(AccuracyPage* page, const char* why) {
  page->fitState = ACCURACY_REFUSED;
  snprintf(page->refusal, sizeof page->refusal, "%s", why);
  return -1;
}

static int AccuracySolve(AccuracyPage* page, const double* targetX, const double* targetY) {
  if (AffineFitSolve(page->deviceX, page->deviceY, targetX, targetY, ACCURACY_TARGETS, &page->fit) != 0) {
    return AccuracyRefuseFit(page, "THE TOUCHES LIE IN A LINE");
  }
  const AffineFit& fit = page->fit;
  double steepest = std::max(std::hypot(fit.a, fit.b), std::hypot(fit.d, fit.e));
  if (!(steepest * ACCURACY_UNITS_PER_PX <= 1.0)) {
    return AccuracyRefuseFit(page, "THE TOUCHES SPAN TOO LITTLE");
  }
  char why[96];
  if (CalibrationFromFit(fit, AccuracyRange(page), CalibrateRotation(), &page->calibration, why, sizeof why) != 0) {
    return AccuracyRefuseFit(page, "IT NEEDS MORE THAN 32 BITS");
  }
  return 0;
}

static void AccuracyPageFit(AccuracyPage* page) {
  double targetX[ACCURACY_TARGETS], targetY[ACCURACY_TARGETS];
  for (int i = 0; i < ACCURACY_TARGETS; ++i) {
    targetX[i] = ACCURACY_TARGET_X[i];
    targetY[i] = ACCURACY_TARGET_Y[i];
  }
  if (AccuracySolve(page, targetX, targetY) != 0) return;
  page->fitState = ACCURACY_FITTED;
  AffineFitResiduals(page->fit, page->deviceX, page->deviceY, targetX, targetY, ACCURACY_TARGETS, page->residual);
  // five corners and a centre in general position leave a fit without any one of them
  AffineFitLeaveOneOut(page->deviceX, page->deviceY, targetX, targetY, ACCURACY_TARGETS, page->leaveOneOut);
  page->worstResidual = *std::max_element(page->residual, page->residual + ACCURACY_TARGETS);
  page->worstLeaveOneOut = *std::max_element(page->leaveOneOut, page->leaveOneOut + ACCURACY_TARGETS);
}

// The 95th percentile between the nearest ranks, as most statistics tools take it.
static double AccuracyPercentile(const double* values, int n, double fraction) {
  double sorted[ACCURACY_CHECK_TARGETS];
  std::copy(values, values + n, sorted);
  std::sort(sorted, sorted + n);
  double rank = fraction * (n - 1);
  int below = static_cast<int>(rank);
  if (below + 1 >= n) return sorted[n - 1];
  return sorted[below] + (rank - below) * (sorted[below + 1] - sorted[below]);
}

static void AccuracyPageSummarize(AccuracyPage* page) {
  const int n = ACCURACY_CHECK_TARGETS;
  page->worst = *std::max_element(page->error, page->error + n);
  page->percentile95 = AccuracyPercentile(page->error, n, 0.95);
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += page->error[i];
  page->mean = sum / n;
  page->worstMm = *std::max_element(page->errorMm, page->errorMm + n);
  page->percentile95Mm = AccuracyPercentile(page->errorMm, n, 0.95);
}

static void AccuracyPageWrite(AccuracyPage* page) {
  if (page->fitState != ACCURACY_FITTED) return;
  CalibrateWriteResult result = CalibrateWrite(page->calibration, RoadTouchInfo(), PlatformDescribe().touchNeedsWindow);
  page->detail[0] = '\0';
  if (result.failed != 0) {
    snprintf(page->message, sizeof page->message, "NOT WRITTEN: %s", strerror(result.failed));
    snprintf(page->detail, sizeof page->detail, "%.40s; OLD FILES KEPT", result.file);
  } else if (result.written > 1) {
    snprintf(page->message, sizeof page->message, "WROTE %.24s AND %d MORE", CalibratePath(), result.written - 1);
  } else {
    snprintf(page->message, sizeof page->message, "WROTE %.48s", CalibratePath());
  }
}

// The fit goes to the pointer, or the calibration in use is checked as it is.
static void AccuracyPageApply(AccuracyPage* page) {
  if (page->fitState == ACCURACY_FITTED) {
    PointerSetCalibration(&page->calibration);
    snprintf(page->message, sizeof page->message, "APPLIED: TOUCH THE NINE TARGETS");
  } else if (PointerCalibration() != nullptr) {
    snprintf(page->message, sizeof page->message, "CHECKING THE CALIBRATION IN USE");
  } else {
    snprintf(page->message, sizeof page->message, "NOTHING TO APPLY: TOUCH THE FIVE FIRST");
    return;
  }
  AccuracyStartRound(page, 1);
}

// Needs no touch, so that a calibration that puts the pen out of reach can be undone.
static void AccuracyPageUncalibrate(AccuracyPage* page) {
  PointerSetCalibration(nullptr);
  snprintf(page->message, sizeof page->message, "POINTER UNCALIBRATED: FIXED SCALING");
  if (page->checking) AccuracyStartRound(page, 0);
}

void AccuracyPageStep(AccuracyPage* page) {
  uint32_t pressed = PadPressed(0);
  if (pressed & KEY_B) AccuracyPageReset(page);
  if (pressed & KEY_A) AccuracyPageWrite(page);
  if (pressed & KEY_X) AccuracyPageApply(page);
  if (pressed & KEY_Y) AccuracyPageUncalibrate(page);
  if (page->current >= AccuracyRoundTargets(page)) return;
  if (PointerButton()) {
    AccuracyPageSample(page);
  } else if (page->held > 0) {
    AccuracyPageFinishTouch(page);
  }
}
