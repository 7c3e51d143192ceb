// Touch probe statistics: what a panel's reports say about it, each report with the
// device's own time and values. While the pen is down: the interval between reports,
// jitter while it is held still, how far strokes stray from their best straight line, the
// error of holds on a target; bounces, pressure, and reads that were lost. The figures are
// held against thresholds, and the probe's lines (reports, summary) are formatted here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/touch.h"

// What the summary holds the figures against; PROBE_THRESHOLDS are the defaults
// (docs/probe.md says where each comes from).
struct ProbeThresholds {
  double minReportRate;       // per second, at the 99th-percentile interval, pen down
  double maxReportGapMs;      // the longest interval while the pen is down
  double maxJitterMm;         // held still: a report's largest distance from the hold's mean
  double maxLineDeviationMm;  // a stroke: a report's largest distance from its best line
  double maxTouchErrorMm;     // a hold on a target: its mean's distance from the target
  int maxBounces;
  double bounceUnderMs;  // a lift between two touches, or a touch, shorter than this
  int maxLostReads;      // failed, short and dropped reads together
};
extern const ProbeThresholds PROBE_THRESHOLDS;

// The probe's settings beside the thresholds: the panel's size (0: unknown; then the
// device's own resolution, where it states one, gives millimetres) and where the report
// goes (null for nowhere).
struct ProbeSettings {
  ProbeThresholds thresholds;
  double panelWidthMm;
  double panelHeightMm;
  const char* reportDir;
};
ProbeSettings ProbeDefaultSettings();

// A device axis onto the screen: pixel = base + slope * value, and millimetres a unit (0
// when unknown). An axis the device states spans the screen edge to edge; a device that
// states none (the raw driver) has the pointer's fixed scaling.
struct ProbeAxisScale {
  double base;
  double slope;
  double mmPerUnit;
};
struct ProbeScale {
  ProbeAxisScale x, y;
};
ProbeScale ProbeScaleFor(const TouchDeviceInfo& device, double panelWidthMm, double panelHeightMm);

// What a guide asked of the next touches: nothing, a hold on a target (its pixel), or a
// stroke along a line. Figures of held and drawn touches come from unguided ones as well.
enum ProbeGuideKind { PROBE_GUIDE_NONE, PROBE_GUIDE_HOLD, PROBE_GUIDE_LINE };
struct ProbeMark {
  int kind;   // ProbeGuideKind
  int index;  // of the target or line
  int targetX, targetY;
};

// Held still: pen-down reports within this many pixels of the first of their stretch on
// both axes, over this long and this many reports. A guided hold leaves out its first and
// last PROBE_SETTLE_MS instead, where the pen lands and lifts.
const double PROBE_STILL_PX = 4.0;
const unsigned PROBE_HOLD_MIN_MS = 200;
const int PROBE_HOLD_MIN_REPORTS = 5;
const unsigned PROBE_SETTLE_MS = 100;
// A stroke: a touch of this many reports or more that spans this many pixels along its line.
const double PROBE_STROKE_MIN_PX = 40.0;
const int PROBE_STROKE_MIN_REPORTS = 5;
const int PROBE_PRESSURE_BINS = 8;
// Reports kept by the probe: over twenty minutes of a panel reporting 200 times a second.
const size_t PROBE_KEPT_REPORTS = 1u << 18;

struct ProbeReport {
  uint64_t micros;
  TouchValues values;
  int32_t pen;
  int32_t contact;  // the touch it belongs to; -1 with the pen up
};

struct ProbeContact {
  int first;  // its pen-down reports: reports[first] onwards
  int count;
  uint64_t downMicros;
  uint64_t upMicros;
  int lifted;      // 1 once a pen-up report ended it
  int stillFirst;  // the still stretch being followed (unguided)
  ProbeMark mark;
};

// A stroke's best line (total least squares, in pixels): through the centre along the
// unit direction, from `from` to `to` along it; its worst report and distances.
struct ProbeStroke {
  int contact;
  double centreX, centreY, directionX, directionY, from, to;
  int worst;  // the report farthest from the line
  double deviationPx;
  double deviationMm;  // 0 when millimetres are unknown
};

struct ProbeHold {
  int contact;
  int first, count;           // its reports
  double meanX, meanY;        // device units
  double pixelX, pixelY;      // the mean as the pointer's pixel, unrounded
  double jitterPx, jitterMm;  // the largest distance of a report from the mean
  double squaresX, squaresY;  // squared deviations from the mean, device units
  int hasTarget;
  int targetX, targetY;
  double errorPx, errorMm;
};

struct ProbeStats {
  TouchDeviceInfo device;
  ProbeScale scale;
  int mmKnown;
  int offsetX, offsetY;  // the pointer's calibration offsets, for a device without axes
  size_t capacity;       // reports kept at most; the other lists follow from it
  std::vector<ProbeReport> reports;
  std::vector<uint32_t> intervals;  // microseconds between pen-down reports of one touch
  std::vector<ProbeContact> contacts;
  std::vector<ProbeStroke> strokes;
  std::vector<ProbeHold> holds;
  ProbeMark mark;  // for touches from the next pen-down on
  int reads, failed, shortReads, dropped;
  long long reportsSeen;  // kept or not
  int full;               // 1 once the capacity was reached: later reports are only counted
  int backwards;          // reports whose time came before the one before
  int penDown;            // the open touch, while the pen is down
};

// Empties the statistics for a device; with reserve the lists take their whole capacity
// now (or keep what they took before), so that adding never allocates (the test mode's
// page, drawn every frame); when that room cannot be had they keep no reports.
void ProbeReset(ProbeStats* stats, const TouchDeviceInfo& device, double panelWidthMm, double panelHeightMm,
                size_t capacity, int reserve);
void ProbeSetOffsets(ProbeStats* stats, int offsetX, int offsetY);
void ProbeMarkNext(ProbeStats* stats, const ProbeMark& mark);
// One read of the device with the reports it brought.
void ProbeAddRead(ProbeStats* stats, const TouchRead& read, const TouchReport* reports, int count);
// Ends the open touch as if lifted after its last report (no bounce counted), at the end.
void ProbeFinish(ProbeStats* stats);

// Where a report lies: on the screen in pixels (unrounded), and the pixel the pointer
// would show for it.
void ProbePoint(const ProbeStats& stats, const TouchValues& values, double* x, double* y);
void ProbePixel(const ProbeStats& stats, const TouchValues& values, int* x, int* y);

struct ProbeSummary {
  int reads, failed, shortReads, dropped, lost;
  long long reports;
  int kept, full, downReports, contacts;
  double seconds;  // first to last kept report
  int intervals;
  double minMs, medianMs, p99Ms, maxMs;
  double medianRate, p99Rate;  // per second
  int backwards;
  int hasPressure;
  int32_t pressureMin, pressureMax;  // pen down
  int32_t binFrom, binTo;            // the histogram's range: the device's, else what was seen
  int bins[PROBE_PRESSURE_BINS];
  int holds, holdReports;
  double jitterPx, jitterMm;  // the worst hold's
  double spreadX, spreadY;    // standard deviation about each hold's mean, pooled, units
  int strokes;
  double deviationPx, deviationMm;  // the worst stroke's
  int targets;
  double errorPx, errorMm;  // the worst hold on a target
  int upBounces, downBounces;
  int mmKnown;
  ProbeScale scale;
};
// Sorts the intervals in place (their order is of no use) and sums everything up.
ProbeSummary ProbeSummarize(ProbeStats* stats, const ProbeThresholds& thresholds);

enum ProbeVerdict { PROBE_PASS, PROBE_FAIL, PROBE_NOT_JUDGED };
const int PROBE_CHECKS = 7;
struct ProbeCheck {
  const char* name;
  const char* key;  // the name in the report's table
  double value;     // the figure in `unit`, and the threshold's
  const char* unit;
  double limit;
  char measured[112];
  char threshold[48];
  int verdict;   // ProbeVerdict
  char why[64];  // why it was not judged
};
void ProbeJudge(const ProbeSummary& summary, const ProbeThresholds& thresholds, ProbeCheck checks[PROBE_CHECKS]);
const char* ProbeVerdictName(int verdict);

// The lines of the output; each gives its length, or -1 when size is too small. A report's
// time is in milliseconds since `originMicros`.
int ProbeFormatHeader(int csv, char* text, size_t size);
int ProbeFormatReport(const ProbeStats& stats, const TouchReport& report, uint64_t originMicros, int csv, char* text,
                      size_t size);
// A read that lost something (failed, short, dropped reports); 0 and nothing for one that
// did not.
int ProbeFormatLost(const TouchRead& read, int csv, char* text, size_t size);
int ProbeFormatSummary(const ProbeSummary& summary, const ProbeThresholds& thresholds, const TouchDeviceInfo& device,
                       char* text, size_t size);
