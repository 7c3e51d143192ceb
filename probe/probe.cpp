#include "probe/probe.h"

#include <cmath>
#include <cstdio>

static void ProbeStretchStart(ProbeStretch* stretch, int x, int y) {
  *stretch = ProbeStretch();
  stretch->anchorX = x;
  stretch->anchorY = y;
}

// Welford's running mean and squared deviations: no sample list is kept.
static void ProbeStretchAdd(ProbeStretch* stretch, int x, int y) {
  stretch->count += 1;
  double dx = x - stretch->meanX, dy = y - stretch->meanY;
  stretch->meanX += dx / stretch->count;
  stretch->meanY += dy / stretch->count;
  stretch->squaresX += dx * (x - stretch->meanX);
  stretch->squaresY += dy * (y - stretch->meanY);
}

static void ProbeStretchClose(ProbeStats* stats) {
  const ProbeStretch& stretch = stats->stretch;
  if (stretch.count >= PROBE_STILL_MIN_SAMPLES) {
    stats->stillSamples += stretch.count;
    stats->stillStretches += 1;
    stats->stillSquaresX += stretch.squaresX;
    stats->stillSquaresY += stretch.squaresY;
  }
  stats->stretch = ProbeStretch();
}

static void ProbeRange(ProbeStats* stats, int x, int y) {
  if (!stats->rangeSeen) {
    stats->minX = stats->maxX = x;
    stats->minY = stats->maxY = y;
    stats->rangeSeen = 1;
  }
  stats->minX = x < stats->minX ? x : stats->minX;
  stats->maxX = x > stats->maxX ? x : stats->maxX;
  stats->minY = y < stats->minY ? y : stats->minY;
  stats->maxY = y > stats->maxY ? y : stats->maxY;
}

static void ProbePenDown(ProbeStats* stats, unsigned ms, int x, int y) {
  if (!stats->penDown) {
    stats->penDowns += 1;
    if (stats->wasDown && ms - stats->upMs < PROBE_BOUNCE_MS) stats->bounces += 1;
    ProbeStretchStart(&stats->stretch, x, y);
  } else if (std::abs(x - stats->stretch.anchorX) > PROBE_STILL_RANGE ||
             std::abs(y - stats->stretch.anchorY) > PROBE_STILL_RANGE) {
    ProbeStretchClose(stats);
    ProbeStretchStart(&stats->stretch, x, y);
  }
  ProbeStretchAdd(&stats->stretch, x, y);
  ProbeRange(stats, x, y);
  stats->penDown = 1;
  stats->wasDown = 1;
}

void ProbeReset(ProbeStats* stats) { *stats = ProbeStats(); }

void ProbeAdd(ProbeStats* stats, unsigned ms, const TouchRead& read) {
  if (read.kind == TOUCH_READ_FAILED) {
    stats->failed += 1;
    return;
  }
  if (read.kind != TOUCH_READ_SAMPLE) {
    stats->shortReads += read.kind == TOUCH_READ_SHORT;
    return;
  }
  const TouchSample& sample = read.sample;
  if (stats->samples == 0) stats->firstMs = ms;
  stats->samples += 1;
  stats->lastMs = ms;
  if (sample.pen != 0) {
    ProbePenDown(stats, ms, sample.rawX, sample.rawY);
  } else if (stats->penDown) {
    ProbeStretchClose(stats);
    stats->penDown = 0;
    stats->upMs = ms;
  }
}

ProbeSummary ProbeSummarize(const ProbeStats& stats) {
  ProbeStats closed = stats;
  ProbeStretchClose(&closed);
  ProbeSummary summary = {};
  summary.samples = closed.samples;
  summary.failed = closed.failed;
  summary.shortReads = closed.shortReads;
  summary.penDowns = closed.penDowns;
  summary.bounces = closed.bounces;
  summary.seconds = (closed.lastMs - closed.firstMs) / 1000.0;
  // over the intervals between the first and the last sample
  if (closed.samples > 1 && summary.seconds > 0) summary.rate = (closed.samples - 1) / summary.seconds;
  summary.rangeSeen = closed.rangeSeen;
  summary.minX = closed.minX;
  summary.maxX = closed.maxX;
  summary.minY = closed.minY;
  summary.maxY = closed.maxY;
  summary.stillSamples = closed.stillSamples;
  summary.stillStretches = closed.stillStretches;
  if (closed.stillSamples > 0) {
    summary.spreadX = std::sqrt(closed.stillSquaresX / closed.stillSamples);
    summary.spreadY = std::sqrt(closed.stillSquaresY / closed.stillSamples);
  }
  return summary;
}

static int ProbeFitted(int written, size_t size) {
  return written >= 0 && static_cast<size_t>(written) < size ? written : -1;
}

int ProbeFormatHeader(int csv, char* text, size_t size) {
  return ProbeFitted(snprintf(text, size, csv ? "ms,pen,rawX,rawY,x,y"
                                              : "      ms pen  rawX  rawY     x     y"),
                     size);
}

int ProbeFormatSample(unsigned ms, const TouchRead& read, int x, int y, int csv, char* text,
                      size_t size) {
  bool failed = read.kind != TOUCH_READ_SHORT;
  if (read.kind != TOUCH_READ_SAMPLE) {
    return ProbeFitted(csv ? snprintf(text, size, "%u,%s,,,,", ms, failed ? "fail" : "short")
                           : snprintf(text, size, "%8u %s", ms, failed ? "failed read" : "short read"),
                       size);
  }
  const TouchSample& sample = read.sample;
  return ProbeFitted(csv ? snprintf(text, size, "%u,%u,%u,%u,%d,%d", ms, sample.pen, sample.rawX,
                                    sample.rawY, x, y)
                         : snprintf(text, size, "%8u %3u %5u %5u %5d %5d", ms, sample.pen,
                                    sample.rawX, sample.rawY, x, y),
                     size);
}

int ProbeFormatSummary(const ProbeSummary& s, char* text, size_t size) {
  char range[96] = "none";
  if (s.rangeSeen) snprintf(range, sizeof range, "x %d..%d, y %d..%d", s.minX, s.maxX, s.minY, s.maxY);
  char spread[160] = "none (the pen was never held still)";
  if (s.stillSamples > 0) {
    snprintf(spread, sizeof spread, "x %.2f, y %.2f (%d samples in %d stretches)", s.spreadX,
             s.spreadY, s.stillSamples, s.stillStretches);
  }
  return ProbeFitted(
      snprintf(text, size,
               "samples: %d in %.3f s, %.1f per second\n"
               "failed reads: %d, short reads: %d\n"
               "pen-downs: %d, bounces: %d (up for less than %u ms)\n"
               "raw range, pen down: %s\n"
               "spread while still (raw standard deviation): %s\n",
               s.samples, s.seconds, s.rate, s.failed, s.shortReads, s.penDowns, s.bounces,
               PROBE_BOUNCE_MS, range, spread),
      size);
}
