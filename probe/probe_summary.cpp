// The probe's figures summed up, held against the thresholds, and its lines.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/printable.h"
#include "probe/probe.h"

// Nearest rank: the smallest interval that at least `share` of them do not exceed.
static uint32_t ProbeRank(const std::vector<uint32_t>& sorted, double share) {
  size_t rank = static_cast<size_t>(std::ceil(share * sorted.size()));
  return sorted[rank > 0 ? rank - 1 : 0];
}

static void ProbeSumIntervals(ProbeStats* stats, ProbeSummary* summary) {
  std::vector<uint32_t>& intervals = stats->intervals;
  summary->intervals = static_cast<int>(intervals.size());
  if (intervals.empty()) return;
  std::sort(intervals.begin(), intervals.end());
  summary->minMs = intervals.front() / 1000.0;
  summary->medianMs = ProbeRank(intervals, 0.5) / 1000.0;
  summary->p99Ms = ProbeRank(intervals, 0.99) / 1000.0;
  summary->maxMs = intervals.back() / 1000.0;
  // two reports in the same microsecond: the rate the clock can tell at most
  summary->medianRate = 1e6 / std::max<uint32_t>(ProbeRank(intervals, 0.5), 1);
  summary->p99Rate = 1e6 / std::max<uint32_t>(ProbeRank(intervals, 0.99), 1);
}

static void ProbeSumTimes(const ProbeStats& stats, ProbeSummary* summary) {
  if (stats.reports.empty()) return;
  uint64_t first = stats.reports.front().micros, last = first;
  for (const ProbeReport& report : stats.reports) {
    first = std::min(first, report.micros);
    last = std::max(last, report.micros);
    summary->downReports += report.pen != 0;
  }
  summary->seconds = (last - first) / 1e6;
}

// Pen-down pressure: its range, and a histogram over the device's range where it states
// one (over what was seen otherwise).
static void ProbeSumPressure(const ProbeStats& stats, ProbeSummary* summary) {
  for (const ProbeReport& report : stats.reports) {
    int32_t pressure = report.values.pressure;
    if (!report.pen || pressure == TOUCH_NO_PRESSURE) continue;
    if (!summary->hasPressure) summary->pressureMin = summary->pressureMax = pressure;
    summary->hasPressure = 1;
    summary->pressureMin = std::min(summary->pressureMin, pressure);
    summary->pressureMax = std::max(summary->pressureMax, pressure);
  }
  if (!summary->hasPressure) return;
  const TouchAxis& axis = stats.device.pressure;
  bool stated = stats.device.hasPressure && axis.maximum > axis.minimum;
  summary->binFrom = stated ? axis.minimum : summary->pressureMin;
  summary->binTo = stated ? axis.maximum : summary->pressureMax;
  int64_t width = static_cast<int64_t>(summary->binTo) - summary->binFrom + 1;
  for (const ProbeReport& report : stats.reports) {
    int32_t pressure = report.values.pressure;
    if (!report.pen || pressure == TOUCH_NO_PRESSURE) continue;
    int64_t bin = (static_cast<int64_t>(pressure) - summary->binFrom) * PROBE_PRESSURE_BINS / width;
    summary->bins[std::clamp<int64_t>(bin, 0, PROBE_PRESSURE_BINS - 1)] += 1;
  }
}

static void ProbeSumHolds(const ProbeStats& stats, ProbeSummary* summary) {
  double squaresX = 0, squaresY = 0;
  for (const ProbeHold& hold : stats.holds) {
    summary->holds += 1;
    summary->holdReports += hold.count;
    squaresX += hold.squaresX;
    squaresY += hold.squaresY;
    summary->jitterPx = std::max(summary->jitterPx, hold.jitterPx);
    summary->jitterMm = std::max(summary->jitterMm, hold.jitterMm);
    if (!hold.hasTarget) continue;
    summary->targets += 1;
    summary->errorPx = std::max(summary->errorPx, hold.errorPx);
    summary->errorMm = std::max(summary->errorMm, hold.errorMm);
  }
  if (summary->holdReports > 0) {
    summary->spreadX = std::sqrt(squaresX / summary->holdReports);
    summary->spreadY = std::sqrt(squaresY / summary->holdReports);
  }
  for (const ProbeStroke& stroke : stats.strokes) {
    summary->strokes += 1;
    summary->deviationPx = std::max(summary->deviationPx, stroke.deviationPx);
    summary->deviationMm = std::max(summary->deviationMm, stroke.deviationMm);
  }
}

// A lift between two touches, or a touch from its first pen-down report to its pen-up one,
// shorter than the threshold; times that went back make no bounce.
static void ProbeSumBounces(const ProbeStats& stats, double underMs, ProbeSummary* summary) {
  const uint64_t under = static_cast<uint64_t>(underMs * 1000.0);
  const ProbeContact* previous = nullptr;
  for (const ProbeContact& touch : stats.contacts) {
    if (previous != nullptr && previous->lifted && touch.downMicros >= previous->upMicros &&
        touch.downMicros - previous->upMicros < under) {
      summary->upBounces += 1;
    }
    if (touch.lifted && touch.upMicros >= touch.downMicros && touch.upMicros - touch.downMicros < under) {
      summary->downBounces += 1;
    }
    previous = &touch;
  }
}

ProbeSummary ProbeSummarize(ProbeStats* stats, const ProbeThresholds& thresholds) {
  ProbeSummary summary = {};
  summary.reads = stats->reads;
  summary.failed = stats->failed;
  summary.shortReads = stats->shortReads;
  summary.dropped = stats->dropped;
  summary.lost = stats->failed + stats->shortReads + stats->dropped;
  summary.reports = stats->reportsSeen;
  summary.kept = static_cast<int>(stats->reports.size());
  summary.full = stats->full;
  summary.contacts = static_cast<int>(stats->contacts.size());
  summary.backwards = stats->backwards;
  summary.mmKnown = stats->mmKnown;
  summary.scale = stats->scale;
  ProbeSumTimes(*stats, &summary);
  ProbeSumIntervals(stats, &summary);
  ProbeSumPressure(*stats, &summary);
  ProbeSumHolds(*stats, &summary);
  ProbeSumBounces(*stats, thresholds.bounceUnderMs, &summary);
  return summary;
}

// ---- the checks

namespace {

const char* const UNKNOWN_SIZE = "the panel's size is unknown (--panel-size WxH)";

}  // namespace

const char* ProbeVerdictName(int verdict) {
  return verdict == PROBE_PASS ? "pass" : (verdict == PROBE_FAIL ? "FAIL" : "not judged");
}

static void ProbeSet(ProbeCheck* check, bool measured, bool passes, const char* why) {
  check->verdict = !measured ? PROBE_NOT_JUDGED : (passes ? PROBE_PASS : PROBE_FAIL);
  snprintf(check->why, sizeof check->why, "%s", measured ? "" : why);
}

static void ProbeCheckRate(const ProbeSummary& s, const ProbeThresholds& t, ProbeCheck* check) {
  *check = {"report rate", "report_rate", s.p99Rate, "per second", t.minReportRate, "", "", 0, ""};
  snprintf(check->threshold, sizeof check->threshold, "at least %g per second", t.minReportRate);
  snprintf(check->measured, sizeof check->measured, "%.1f per second at the 99th-percentile interval", s.p99Rate);
  ProbeSet(check, s.intervals > 0, s.p99Rate >= t.minReportRate, "no pen-down intervals");
  if (s.intervals == 0) snprintf(check->measured, sizeof check->measured, "none");
}

static void ProbeCheckGap(const ProbeSummary& s, const ProbeThresholds& t, ProbeCheck* check) {
  *check = {"longest gap, pen down", "longest_gap", s.maxMs, "ms", t.maxReportGapMs, "", "", 0, ""};
  snprintf(check->threshold, sizeof check->threshold, "at most %g ms", t.maxReportGapMs);
  snprintf(check->measured, sizeof check->measured, s.intervals > 0 ? "%.3f ms" : "none", s.maxMs);
  ProbeSet(check, s.intervals > 0, s.maxMs <= t.maxReportGapMs, "no pen-down intervals");
}

// A distance in pixels, in millimetres where they are known.
static void ProbeDistance(char* text, size_t size, double px, double mm, bool mmKnown, const char* what) {
  if (mmKnown) {
    snprintf(text, size, "%.2f px (%.3f mm) %s", px, mm, what);
  } else {
    snprintf(text, size, "%.2f px %s", px, what);
  }
}

static void ProbeCheckMm(ProbeCheck* check, const char* name, const char* key, double threshold, int count,
                         const char* none, double px, double mm, bool mmKnown, const char* what) {
  *check = {name, key, mmKnown ? mm : px, mmKnown ? "mm" : "px", threshold, "", "", 0, ""};
  snprintf(check->threshold, sizeof check->threshold, "at most %g mm", threshold);
  if (count == 0) {
    snprintf(check->measured, sizeof check->measured, "none");
  } else {
    ProbeDistance(check->measured, sizeof check->measured, px, mm, mmKnown, what);
  }
  ProbeSet(check, count > 0 && mmKnown, mm <= threshold, count == 0 ? none : UNKNOWN_SIZE);
}

static void ProbeCheckBounces(const ProbeSummary& s, const ProbeThresholds& t, ProbeCheck* check) {
  int bounces = s.upBounces + s.downBounces;
  *check = {"bounces", "bounces", static_cast<double>(bounces), "", static_cast<double>(t.maxBounces), "", "", 0, ""};
  snprintf(check->threshold, sizeof check->threshold, "at most %d", t.maxBounces);
  snprintf(check->measured, sizeof check->measured, "%d (%d pen-up, %d pen-down, shorter than %g ms)", bounces,
           s.upBounces, s.downBounces, t.bounceUnderMs);
  ProbeSet(check, true, bounces <= t.maxBounces, "");
}

static void ProbeCheckLost(const ProbeSummary& s, const ProbeThresholds& t, ProbeCheck* check) {
  *check = {
      "lost reads", "lost_reads", static_cast<double>(s.lost), "", static_cast<double>(t.maxLostReads), "", "", 0, ""};
  snprintf(check->threshold, sizeof check->threshold, "at most %d", t.maxLostReads);
  snprintf(check->measured, sizeof check->measured, "%d (%d failed, %d short, %d dropped)", s.lost, s.failed,
           s.shortReads, s.dropped);
  ProbeSet(check, true, s.lost <= t.maxLostReads, "");
}

void ProbeJudge(const ProbeSummary& s, const ProbeThresholds& t, ProbeCheck checks[PROBE_CHECKS]) {
  ProbeCheckRate(s, t, &checks[0]);
  ProbeCheckGap(s, t, &checks[1]);
  char what[64];
  snprintf(what, sizeof what, "from the mean, worst of %d hold%s", s.holds, s.holds == 1 ? "" : "s");
  ProbeCheckMm(&checks[2], "jitter held still", "jitter", t.maxJitterMm, s.holds, "the pen was never held still",
               s.jitterPx, s.jitterMm, s.mmKnown, what);
  snprintf(what, sizeof what, "from the best line, worst of %d stroke%s", s.strokes, s.strokes == 1 ? "" : "s");
  ProbeCheckMm(&checks[3], "line deviation", "line_deviation", t.maxLineDeviationMm, s.strokes, "no strokes",
               s.deviationPx, s.deviationMm, s.mmKnown, what);
  snprintf(what, sizeof what, "from the target, worst of %d", s.targets);
  ProbeCheckMm(&checks[4], "touch error", "touch_error", t.maxTouchErrorMm, s.targets,
               "no holds on targets (the test mode's panel page)", s.errorPx, s.errorMm, s.mmKnown, what);
  ProbeCheckBounces(s, t, &checks[5]);
  ProbeCheckLost(s, t, &checks[6]);
}

// ---- lines

static int ProbeFitted(int written, size_t size) {
  return written >= 0 && static_cast<size_t>(written) < size ? written : -1;
}

int ProbeFormatHeader(int csv, char* text, size_t size) {
  return ProbeFitted(
      snprintf(text, size, csv ? "ms,pen,x,y,pressure,px,py" : "          ms pen      x      y      p    px    py"),
      size);
}

// Milliseconds since the origin with the microseconds, signed: a time that went back shows.
static void ProbeFormatMs(char* text, size_t size, uint64_t micros, uint64_t origin) {
  int64_t since = static_cast<int64_t>(micros - origin);
  uint64_t magnitude = since < 0 ? 0 - static_cast<uint64_t>(since) : static_cast<uint64_t>(since);
  snprintf(text, size, "%s%" PRIu64 ".%03" PRIu64, since < 0 ? "-" : "", magnitude / 1000, magnitude % 1000);
}

int ProbeFormatReport(const ProbeStats& stats, const TouchReport& report, uint64_t originMicros, int csv, char* text,
                      size_t size) {
  char ms[32], pressure[16] = "";
  ProbeFormatMs(ms, sizeof ms, report.micros, originMicros);
  if (report.values.pressure != TOUCH_NO_PRESSURE) snprintf(pressure, sizeof pressure, "%d", report.values.pressure);
  int x, y;
  ProbePixel(stats, report.values, &x, &y);
  const TouchValues& v = report.values;
  return ProbeFitted(csv ? snprintf(text, size, "%s,%d,%d,%d,%s,%d,%d", ms, report.pen, v.x, v.y, pressure, x, y)
                         : snprintf(text, size, "%12s %3d %6d %6d %6s %5d %5d", ms, report.pen, v.x, v.y,
                                    pressure[0] != '\0' ? pressure : "-", x, y),
                     size);
}

int ProbeFormatLost(const TouchRead& read, int csv, char* text, size_t size) {
  char what[48] = "";
  if (read.kind == TOUCH_READ_FAILED) snprintf(what, sizeof what, "failed read");
  if (read.kind == TOUCH_READ_SHORT) snprintf(what, sizeof what, "short read");
  if (read.dropped > 0) snprintf(what, sizeof what, "dropped %d", read.dropped);
  if (what[0] == '\0') {
    if (size > 0) text[0] = '\0';
    return 0;
  }
  return ProbeFitted(csv ? snprintf(text, size, ",%s,,,,,", what) : snprintf(text, size, "%12s %s", "-", what), size);
}

// The device's name is whatever it says it is (or a replayed session says it was): its
// control characters must not reach the terminal.
static void ProbeFormatDevice(const TouchDeviceInfo& device, char* text, size_t size) {
  char name[sizeof device.name];
  PrintableCopy(name, sizeof name, device.name);
  if (!device.hasAxes) {
    snprintf(text, size, "device \"%s\": no axes stated, the pointer's fixed scaling", name);
    return;
  }
  char pressure[48] = "";
  if (device.hasPressure) {
    snprintf(pressure, sizeof pressure, ", pressure %d..%d", device.pressure.minimum, device.pressure.maximum);
  }
  snprintf(text, size, "device \"%s\": X %d..%d, Y %d..%d%s", name, device.x.minimum, device.x.maximum,
           device.y.minimum, device.y.maximum, pressure);
}

static void ProbeFormatScale(const ProbeSummary& s, const ProbeScale& scale, char* text, size_t size) {
  if (s.mmKnown) {
    snprintf(text, size, "a unit: %.4f px and %.4f mm across, %.4f px and %.4f mm down", std::fabs(scale.x.slope),
             scale.x.mmPerUnit, std::fabs(scale.y.slope), scale.y.mmPerUnit);
  } else {
    snprintf(text, size, "a unit: %.4f px across, %.4f px down; millimetres unknown (--panel-size WxH)",
             std::fabs(scale.x.slope), std::fabs(scale.y.slope));
  }
}

// Appends a formatted line; the text stays whole up to the line that did not fit.
struct ProbeText {
  char* text;
  size_t size;
  size_t used;
  bool fits;
};

static void ProbeLine(ProbeText* out, const char* format, ...) __attribute__((format(printf, 2, 3)));

static void ProbeLine(ProbeText* out, const char* format, ...) {
  if (!out->fits) return;
  va_list arguments;
  va_start(arguments, format);
  // va_start is just above: the analyser loses it on this path
  // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized)
  int written = vsnprintf(out->text + out->used, out->size - out->used, format, arguments);
  va_end(arguments);
  if (written < 0 || static_cast<size_t>(written) + 1 >= out->size - out->used) {
    out->fits = false;
    out->text[out->used] = '\0';
    return;
  }
  out->used += static_cast<size_t>(written);
  out->text[out->used++] = '\n';
  out->text[out->used] = '\0';
}

static void ProbeSummaryFigures(const ProbeSummary& s, ProbeText* out) {
  ProbeLine(out, "reports: %lld in %.3f s, %d with the pen down, in %d touches; reads: %d", s.reports, s.seconds,
            s.downReports, s.contacts, s.reads);
  if (s.intervals > 0) {
    ProbeLine(out,
              "report interval, pen down: min %.3f, median %.3f, 99th percentile %.3f, max %.3f ms "
              "(%d intervals); %.1f per second at the median",
              s.minMs, s.medianMs, s.p99Ms, s.maxMs, s.intervals, s.medianRate);
  } else {
    ProbeLine(out, "report interval, pen down: none");
  }
  if (s.holds > 0) {
    ProbeLine(out, "held still: %d reports in %d holds, standard deviation x %.2f, y %.2f units", s.holdReports,
              s.holds, s.spreadX, s.spreadY);
  }
  if (s.hasPressure) {
    char bins[96] = "";
    size_t used = 0;
    for (int count : s.bins) {
      int written = snprintf(bins + used, sizeof bins - used, " %d", count);
      if (written > 0 && used + written < sizeof bins) used += written;
    }
    ProbeLine(out, "pressure, pen down: %d..%d; from %d to %d in %d bins:%s", s.pressureMin, s.pressureMax, s.binFrom,
              s.binTo, PROBE_PRESSURE_BINS, bins);
  }
  if (s.backwards > 0) ProbeLine(out, "report times that went back: %d (no interval taken)", s.backwards);
  if (s.full) ProbeLine(out, "only the first %d reports went into the figures", s.kept);
}

static void ProbeSummaryChecks(const ProbeSummary& s, const ProbeThresholds& t, ProbeText* out) {
  ProbeCheck checks[PROBE_CHECKS];
  ProbeJudge(s, t, checks);
  int failed = 0, unjudged = 0;
  for (const ProbeCheck& check : checks) {
    char verdict[96];
    snprintf(verdict, sizeof verdict, "%s%s%s", ProbeVerdictName(check.verdict), check.why[0] != '\0' ? ": " : "",
             check.why);
    ProbeLine(out, "%s: %s; %s: %s", check.name, check.measured, check.threshold, verdict);
    failed += check.verdict == PROBE_FAIL;
    unjudged += check.verdict == PROBE_NOT_JUDGED;
  }
  ProbeLine(out, "checks: %d passed, %d failed, %d not judged", PROBE_CHECKS - failed - unjudged, failed, unjudged);
}

int ProbeFormatSummary(const ProbeSummary& summary, const ProbeThresholds& thresholds, const TouchDeviceInfo& device,
                       char* text, size_t size) {
  if (size == 0) return -1;
  ProbeText out = {text, size, 0, true};
  text[0] = '\0';
  char line[320];
  ProbeFormatDevice(device, line, sizeof line);
  ProbeLine(&out, "%s", line);
  ProbeFormatScale(summary, summary.scale, line, sizeof line);
  ProbeLine(&out, "%s", line);
  ProbeSummaryFigures(summary, &out);
  ProbeSummaryChecks(summary, thresholds, &out);
  return out.fits ? static_cast<int>(out.used) : -1;
}
