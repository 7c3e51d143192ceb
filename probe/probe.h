// Touch probe statistics: what a stream of touch reads says about the panel (rate, pen-downs,
// raw range, spread while the pen is held still, bounces, failed and short reads), kept in
// fixed memory and fed one read at a time, with the sample and summary lines.
#pragma once

#include <cstddef>

#include "touch/touch.h"

const unsigned PROBE_BOUNCE_MS = 30;  // a pen-up shorter than this between downs is a bounce
// Held still: pen-down samples within this many raw units of the first of their stretch on
// both axes; a stretch counts from this many samples on.
const int PROBE_STILL_RANGE = 12;
const int PROBE_STILL_MIN_SAMPLES = 5;

struct ProbeStretch {
  int count;
  int anchorX;
  int anchorY;
  double meanX, meanY, squaresX, squaresY;  // running mean and sum of squared deviations
};

struct ProbeStats {
  int samples;  // whole samples
  int failed;
  int shortReads;
  unsigned firstMs;
  unsigned lastMs;
  int penDown;    // the pen state of the latest whole sample
  int wasDown;    // the pen has been down since the start
  unsigned upMs;  // when the pen went up, after having been down
  int penDowns;
  int bounces;
  int minX, maxX, minY, maxY;  // raw, pen down; valid once rangeSeen
  int rangeSeen;
  ProbeStretch stretch;  // the open still stretch
  int stillSamples;
  int stillStretches;
  double stillSquaresX, stillSquaresY;
};

struct ProbeSummary {
  int samples, failed, shortReads, penDowns, bounces;
  double seconds;  // first to last whole sample
  double rate;     // whole samples per second over that time
  int rangeSeen, minX, maxX, minY, maxY;
  int stillSamples, stillStretches;
  double spreadX, spreadY;  // standard deviation about each stretch's mean, pooled
};

void ProbeReset(ProbeStats* stats);
// One read of the touch device at ms.
void ProbeAdd(ProbeStats* stats, unsigned ms, const TouchRead& read);
ProbeSummary ProbeSummarize(const ProbeStats& stats);  // the open stretch counted too
// The lines of the output; each gives its length, or -1 when size is too small.
int ProbeFormatHeader(int csv, char* text, size_t size);
int ProbeFormatSample(unsigned ms, const TouchRead& read, int x, int y, int csv, char* text,
                      size_t size);
int ProbeFormatSummary(const ProbeSummary& summary, char* text, size_t size);
