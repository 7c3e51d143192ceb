// The probe's statistics as reports come: touches, intervals, holds and strokes.
#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "probe/probe.h"

const ProbeThresholds PROBE_THRESHOLDS = {60.0, 33.0, 0.5, 1.0, 1.0, 0, 30.0, 0};

ProbeSettings ProbeDefaultSettings() { return {PROBE_THRESHOLDS, 0.0, 0.0, nullptr}; }

// The pointer's fixed scaling of the raw driver: (raw * 320 - 64000) / 3750 across, and
// 240 - (raw * 240 - 48000) / 3750 down.
static ProbeAxisScale ProbeFixedAxis(int cells, int inverted, double panelMm) {
  double slope = static_cast<double>(cells) / TOUCH_RAW_SPAN;
  double base = -TOUCH_RAW_MIN * slope;
  ProbeAxisScale scale = {inverted ? cells - base : base, inverted ? -slope : slope, 0.0};
  if (panelMm > 0) scale.mmPerUnit = panelMm / TOUCH_RAW_SPAN;
  return scale;
}

// The axis's range spans the pixels 0 .. cells - 1 (TouchAxisPixel); the panel's size, or
// else the device's resolution, gives millimetres.
static ProbeAxisScale ProbeStatedAxis(const TouchAxis& axis, int cells, double panelMm) {
  double span = static_cast<double>(axis.maximum) - axis.minimum;
  ProbeAxisScale scale = {0.0, 0.0, 0.0};
  if (span <= 0) return scale;
  scale.slope = (cells - 1) / span;
  scale.base = -axis.minimum * scale.slope;
  if (panelMm > 0) {
    scale.mmPerUnit = panelMm / span;
  } else if (axis.resolution > 0) {
    scale.mmPerUnit = 1.0 / axis.resolution;
  }
  return scale;
}

ProbeScale ProbeScaleFor(const TouchDeviceInfo& device, double panelWidthMm, double panelHeightMm) {
  ProbeScale scale;
  if (device.hasAxes) {
    scale.x = ProbeStatedAxis(device.x, TOUCH_SCREEN_WIDTH, panelWidthMm);
    scale.y = ProbeStatedAxis(device.y, TOUCH_SCREEN_HEIGHT, panelHeightMm);
  } else {
    scale.x = ProbeFixedAxis(TOUCH_SCREEN_WIDTH, 0, panelWidthMm);
    scale.y = ProbeFixedAxis(TOUCH_SCREEN_HEIGHT, 1, panelHeightMm);
  }
  return scale;
}

// Appends within the capacity; a list that cannot grow keeps what it has.
template <typename T>
static bool ProbeKeep(std::vector<T>* list, const T& item, size_t capacity) {
  if (list->size() >= capacity) return false;
  try {
    list->push_back(item);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// A list that has room already keeps it, so that emptying the statistics again never
// allocates; false when the room cannot be had.
template <typename T>
static bool ProbeReserve(std::vector<T>* list, size_t count) {
  if (list->capacity() >= count) return true;
  try {
    list->reserve(count);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Room for touches, holds and strokes beside the reports: a touch a person makes takes
// a dozen reports and more, a hold or a stroke several dozen. A list that fills ends the
// figures as the reports' own list does.
static size_t ProbeContactCapacity(size_t reports) { return reports / 16 + 16; }
static size_t ProbeHoldCapacity(size_t reports) { return reports / 64 + 16; }
static size_t ProbeStrokeCapacity(size_t reports) { return reports / 64 + 16; }

void ProbeReset(ProbeStats* stats, const TouchDeviceInfo& device, double panelWidthMm, double panelHeightMm,
                size_t capacity, int reserve) {
  stats->device = device;
  stats->scale = ProbeScaleFor(device, panelWidthMm, panelHeightMm);
  stats->mmKnown = stats->scale.x.mmPerUnit > 0 && stats->scale.y.mmPerUnit > 0;
  stats->offsetX = stats->offsetY = 0;
  stats->capacity = capacity;
  stats->reports.clear();
  stats->intervals.clear();
  stats->contacts.clear();
  stats->strokes.clear();
  stats->holds.clear();
  // without all the room it asked for, it keeps nothing rather than allocate later
  if (reserve && !(ProbeReserve(&stats->reports, capacity) && ProbeReserve(&stats->intervals, capacity) &&
                   ProbeReserve(&stats->contacts, ProbeContactCapacity(capacity)) &&
                   ProbeReserve(&stats->holds, ProbeHoldCapacity(capacity)) &&
                   ProbeReserve(&stats->strokes, ProbeStrokeCapacity(capacity)))) {
    stats->capacity = 0;
  }
  stats->mark = ProbeMark();
  stats->reads = stats->failed = stats->shortReads = stats->dropped = 0;
  stats->reportsSeen = 0;
  stats->full = 0;
  stats->backwards = 0;
  stats->penDown = 0;
}

void ProbeSetOffsets(ProbeStats* stats, int offsetX, int offsetY) {
  stats->offsetX = offsetX;
  stats->offsetY = offsetY;
}

void ProbeMarkNext(ProbeStats* stats, const ProbeMark& mark) { stats->mark = mark; }

void ProbePoint(const ProbeStats& stats, const TouchValues& values, double* x, double* y) {
  const ProbeScale& scale = stats.scale;
  *x = scale.x.base + scale.x.slope * values.x;
  *y = scale.y.base + scale.y.slope * values.y;
  if (!stats.device.hasAxes) {
    *x -= stats.offsetX;
    *y -= stats.offsetY;
  }
}

void ProbePixel(const ProbeStats& stats, const TouchValues& values, int* x, int* y) {
  if (stats.device.hasAxes) {
    *x = TouchAxisPixel(stats.device.x, values.x, TOUCH_SCREEN_WIDTH);
    *y = TouchAxisPixel(stats.device.y, values.y, TOUCH_SCREEN_HEIGHT);
  } else {
    *x = TouchScaleX(values.x) - stats.offsetX;
    *y = TouchScaleY(values.y) - stats.offsetY;
  }
}

// ---- holds

// Mean, squared deviations and the largest distance from the mean, in pixels and in
// millimetres, of reports [first, first + count).
static ProbeHold ProbeMeasureHold(const ProbeStats& stats, int contact, int first, int count) {
  ProbeHold hold = {};
  hold.contact = contact;
  hold.first = first;
  hold.count = count;
  const ProbeReport* reports = stats.reports.data() + first;
  for (int i = 0; i < count; ++i) {
    hold.meanX += reports[i].values.x;
    hold.meanY += reports[i].values.y;
  }
  hold.meanX /= count;
  hold.meanY /= count;
  const ProbeScale& scale = stats.scale;
  for (int i = 0; i < count; ++i) {
    double dx = reports[i].values.x - hold.meanX, dy = reports[i].values.y - hold.meanY;
    hold.squaresX += dx * dx;
    hold.squaresY += dy * dy;
    hold.jitterPx = std::max(hold.jitterPx, std::hypot(scale.x.slope * dx, scale.y.slope * dy));
    hold.jitterMm = std::max(hold.jitterMm, std::hypot(scale.x.mmPerUnit * dx, scale.y.mmPerUnit * dy));
  }
  ProbePoint(stats, {static_cast<int32_t>(0), 0, 0}, &hold.pixelX, &hold.pixelY);
  hold.pixelX += scale.x.slope * hold.meanX;
  hold.pixelY += scale.y.slope * hold.meanY;
  return hold;
}

// The target's distance in millimetres goes through each axis's own scale.
static void ProbeHoldTarget(const ProbeStats& stats, ProbeHold* hold, const ProbeMark& mark) {
  hold->hasTarget = 1;
  hold->targetX = mark.targetX;
  hold->targetY = mark.targetY;
  double dx = hold->pixelX - mark.targetX, dy = hold->pixelY - mark.targetY;
  hold->errorPx = std::hypot(dx, dy);
  const ProbeScale& scale = stats.scale;
  if (stats.mmKnown) {
    hold->errorMm = std::hypot(dx / std::fabs(scale.x.slope) * scale.x.mmPerUnit,
                               dy / std::fabs(scale.y.slope) * scale.y.mmPerUnit);
  }
}

static void ProbeAddHold(ProbeStats* stats, int contact, int first, int count) {
  const ProbeReport* reports = stats->reports.data();
  uint64_t span = reports[first + count - 1].micros - reports[first].micros;
  if (count < PROBE_HOLD_MIN_REPORTS || reports[first + count - 1].micros < reports[first].micros ||
      span < PROBE_HOLD_MIN_MS * 1000u) {
    return;
  }
  ProbeHold hold = ProbeMeasureHold(*stats, contact, first, count);
  const ProbeMark& mark = stats->contacts[contact].mark;
  if (mark.kind == PROBE_GUIDE_HOLD) ProbeHoldTarget(*stats, &hold, mark);
  if (!ProbeKeep(&stats->holds, hold, ProbeHoldCapacity(stats->capacity))) stats->full = 1;
}

// A guided hold: the touch without its landing and lifting.
static void ProbeGuidedHold(ProbeStats* stats, int contact) {
  const ProbeContact& touch = stats->contacts[contact];
  const ProbeReport* reports = stats->reports.data() + touch.first;
  if (touch.count == 0) return;
  uint64_t from = touch.downMicros + PROBE_SETTLE_MS * 1000u;
  uint64_t lastMicros = reports[touch.count - 1].micros;
  uint64_t to = lastMicros >= PROBE_SETTLE_MS * 1000u ? lastMicros - PROBE_SETTLE_MS * 1000u : 0;
  int first = 0;
  while (first < touch.count && reports[first].micros < from) ++first;
  int end = first;
  while (end < touch.count && reports[end].micros <= to) ++end;
  if (end > first) ProbeAddHold(stats, contact, touch.first + first, end - first);
}

// Unguided: a report beyond the still range of its stretch's first closes the stretch.
static void ProbeFollowStill(ProbeStats* stats, int contact, int index) {
  ProbeContact& touch = stats->contacts[contact];
  const ProbeReport& anchor = stats->reports[touch.stillFirst];
  const ProbeReport& report = stats->reports[index];
  double dx = stats->scale.x.slope * (report.values.x - anchor.values.x);
  double dy = stats->scale.y.slope * (report.values.y - anchor.values.y);
  if (std::fabs(dx) <= PROBE_STILL_PX && std::fabs(dy) <= PROBE_STILL_PX) return;
  ProbeAddHold(stats, contact, touch.stillFirst, index - touch.stillFirst);
  stats->contacts[contact].stillFirst = index;
}

// ---- strokes

struct ProbeLineFit {
  double centreX, centreY, directionX, directionY, from, to, worst;
  int worstIndex;
};

// The total-least-squares line of the points (base + scale * value on each axis): through
// their centre along the principal direction of their scatter.
static ProbeLineFit ProbeFitLine(const ProbeReport* reports, int count, const ProbeAxisScale& x,
                                 const ProbeAxisScale& y, double scaleX, double scaleY) {
  ProbeLineFit fit = {};
  for (int i = 0; i < count; ++i) {
    fit.centreX += x.base + scaleX * reports[i].values.x;
    fit.centreY += y.base + scaleY * reports[i].values.y;
  }
  fit.centreX /= count;
  fit.centreY /= count;
  double xx = 0, yy = 0, xy = 0;
  for (int i = 0; i < count; ++i) {
    double dx = x.base + scaleX * reports[i].values.x - fit.centreX;
    double dy = y.base + scaleY * reports[i].values.y - fit.centreY;
    xx += dx * dx;
    yy += dy * dy;
    xy += dx * dy;
  }
  double angle = 0.5 * std::atan2(2 * xy, xx - yy);
  fit.directionX = std::cos(angle);
  fit.directionY = std::sin(angle);
  for (int i = 0; i < count; ++i) {
    double dx = x.base + scaleX * reports[i].values.x - fit.centreX;
    double dy = y.base + scaleY * reports[i].values.y - fit.centreY;
    double along = dx * fit.directionX + dy * fit.directionY;
    double across = std::fabs(dy * fit.directionX - dx * fit.directionY);
    if (i == 0 || along < fit.from) fit.from = along;
    if (i == 0 || along > fit.to) fit.to = along;
    if (i == 0 || across > fit.worst) {
      fit.worst = across;
      fit.worstIndex = i;
    }
  }
  return fit;
}

static void ProbeAddStroke(ProbeStats* stats, int contact) {
  const ProbeContact& touch = stats->contacts[contact];
  if (touch.count < PROBE_STROKE_MIN_REPORTS) return;
  const ProbeReport* reports = stats->reports.data() + touch.first;
  const ProbeScale& scale = stats->scale;
  ProbeLineFit pixels = ProbeFitLine(reports, touch.count, scale.x, scale.y, scale.x.slope, scale.y.slope);
  if (pixels.to - pixels.from < PROBE_STROKE_MIN_PX) return;
  ProbeStroke stroke = {contact,           pixels.centreX,
                        pixels.centreY,    pixels.directionX,
                        pixels.directionY, pixels.from,
                        pixels.to,         touch.first + pixels.worstIndex,
                        pixels.worst,      0.0};
  if (!stats->device.hasAxes) {
    stroke.centreX -= stats->offsetX;
    stroke.centreY -= stats->offsetY;
  }
  if (stats->mmKnown) {
    // fitted again where distances are millimetres: pixels need not be square
    const ProbeAxisScale none = {0.0, 0.0, 0.0};
    stroke.deviationMm = ProbeFitLine(reports, touch.count, none, none, scale.x.mmPerUnit, scale.y.mmPerUnit).worst;
  }
  if (!ProbeKeep(&stats->strokes, stroke, ProbeStrokeCapacity(stats->capacity))) stats->full = 1;
}

// ---- touches

static void ProbeLift(ProbeStats* stats, uint64_t micros, int lifted) {
  int contact = static_cast<int>(stats->contacts.size()) - 1;
  ProbeContact& touch = stats->contacts[contact];
  touch.lifted = lifted;
  touch.upMicros = micros;
  stats->penDown = 0;
  // a touch held on a target is no stroke, however far it landed from it
  if (touch.mark.kind == PROBE_GUIDE_HOLD) {
    ProbeGuidedHold(stats, contact);
    return;
  }
  ProbeAddHold(stats, contact, touch.stillFirst, touch.first + touch.count - touch.stillFirst);
  ProbeAddStroke(stats, contact);
}

static bool ProbeTouchDown(ProbeStats* stats, uint64_t micros, int index) {
  ProbeContact touch = {};
  touch.first = index;
  touch.downMicros = micros;
  touch.stillFirst = index;
  touch.mark = stats->mark;
  if (!ProbeKeep(&stats->contacts, touch, ProbeContactCapacity(stats->capacity))) return false;
  stats->penDown = 1;
  return true;
}

// The interval from the touch's previous report; a time that went back gives none.
static void ProbeInterval(ProbeStats* stats, const ProbeReport& previous, uint64_t micros) {
  if (micros < previous.micros) return;
  uint64_t interval = micros - previous.micros;
  uint32_t kept = interval > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(interval);
  ProbeKeep(&stats->intervals, kept, stats->capacity);
}

static void ProbeAddReport(ProbeStats* stats, const TouchReport& report) {
  stats->reportsSeen += 1;
  if (stats->full) return;
  if (stats->reports.size() >= stats->capacity) {
    stats->full = 1;
    return;
  }
  int index = static_cast<int>(stats->reports.size());
  if (!stats->reports.empty() && report.micros < stats->reports.back().micros) stats->backwards += 1;
  ProbeReport kept = {report.micros, report.values, report.pen != 0, -1};
  if (kept.pen && !stats->penDown && !ProbeTouchDown(stats, report.micros, index)) {
    stats->full = 1;
    return;
  }
  if (kept.pen) {
    kept.contact = static_cast<int>(stats->contacts.size()) - 1;
    if (stats->contacts.back().count > 0) ProbeInterval(stats, stats->reports.back(), report.micros);
  }
  if (!ProbeKeep(&stats->reports, kept, stats->capacity)) {
    stats->full = 1;
    return;
  }
  if (kept.pen) stats->contacts.back().count += 1;
  if (kept.pen && stats->contacts.back().mark.kind != PROBE_GUIDE_HOLD) {
    ProbeFollowStill(stats, kept.contact, index);
  }
  if (!kept.pen && stats->penDown) ProbeLift(stats, report.micros, 1);
}

void ProbeAddRead(ProbeStats* stats, const TouchRead& read, const TouchReport* reports, int count) {
  if (read.kind == TOUCH_READ_OFF) return;
  stats->reads += 1;
  stats->failed += read.kind == TOUCH_READ_FAILED;
  stats->shortReads += read.kind == TOUCH_READ_SHORT;
  stats->dropped += read.dropped;
  for (int i = 0; i < count; ++i) ProbeAddReport(stats, reports[i]);
}

void ProbeFinish(ProbeStats* stats) {
  if (stats->penDown) ProbeLift(stats, stats->reports.back().micros, 0);
}
