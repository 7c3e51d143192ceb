// Inside the test mode: the record of the mode and of each page, the colours, and each
// page's reset, step and drawing. Tests read the page records directly.
#pragma once

#include <SDL/SDL.h>

#include <cstdint>

#include "calibrate/affine_fit.h"
#include "calibrate/calibration.h"
#include "input/input.h"
#include "probe/probe.h"
#include "testmode/test_mode.h"

struct Sprite;

struct TestPalette {
  Uint32 background, frame, dim, text, lit, pass, fail, target, pointer;
  Uint32 strokes[4];  // newest first, fading
};

const int TRACE_STROKES = 4;
const int TRACE_POINTS = 512;  // a longer stroke stops growing

struct TraceStroke {
  int count;
  int16_t x[TRACE_POINTS];
  int16_t y[TRACE_POINTS];
};

struct TracePage {
  TraceStroke strokes[TRACE_STROKES];  // a ring; `newest` is the stroke drawn last
  int newest;
  int strokeCount;  // strokes kept, 0..TRACE_STROKES
  int penWasDown;
  int rawSeen;  // 1 once the raw range holds a sample
  int rawMinX, rawMaxX, rawMinY, rawMaxY;
  unsigned windowStart;  // the second over which samples are counted
  int windowSamples;
  int samplesPerSecond;
};

const int ACCURACY_TARGETS = 5;        // touched for the fit
const int ACCURACY_CHECK_TARGETS = 9;  // touched to check the calibration in use
const int ACCURACY_SAMPLES = 256;      // samples of one touch kept
const int ACCURACY_RADIUS = 6;         // pixels: a touch within it passes
// A touch counts from this many samples held still: each within ACCURACY_STILL_PX of the
// first of their stretch on both axes, with a standard deviation of at most
// ACCURACY_SPREAD_PX on each; pixels of the device's nominal scale, its range over the screen.
const int ACCURACY_STILL_SAMPLES = 5;
const double ACCURACY_STILL_PX = 3.0;
const double ACCURACY_SPREAD_PX = 1.0;
// Touches whose device values change by less than this a pixel span too little to fit.
const double ACCURACY_UNITS_PER_PX = 0.5;

enum AccuracyFitState { ACCURACY_NO_FIT, ACCURACY_FITTED, ACCURACY_REFUSED };

struct AccuracyPage {
  int checking;  // 0: the five targets of the fit; 1: the nine of the check
  int current;   // the target to touch next; the round's count when all are done
  int held;      // samples of the touch in progress
  int32_t heldX[ACCURACY_SAMPLES], heldY[ACCURACY_SAMPLES];            // the device's own values
  int32_t heldPixelX[ACCURACY_SAMPLES], heldPixelY[ACCURACY_SAMPLES];  // the pointer then
  int stillNow;  // samples of the touch in progress held still so far
  double deviceX[ACCURACY_CHECK_TARGETS], deviceY[ACCURACY_CHECK_TARGETS];  // medians, held still
  // Where each touch landed: the pointer's median (fit round), the calibration's point
  // from the device medians (check round); and how far that is from the target.
  double pixelX[ACCURACY_CHECK_TARGETS], pixelY[ACCURACY_CHECK_TARGETS];
  double error[ACCURACY_CHECK_TARGETS];    // pixels
  double errorMm[ACCURACY_CHECK_TARGETS];  // millimetres, with the panel's size
  int fitState;                            // AccuracyFitState
  char refusal[48];                        // why the touches gave no fit
  AffineFit fit;
  Calibration calibration;  // the fit's integer form: what A writes and X applies
  double residual[ACCURACY_TARGETS], leaveOneOut[ACCURACY_TARGETS];  // pixels
  double worstResidual, worstLeaveOneOut;
  double worst, percentile95, mean;  // the check round's errors, pixels
  double worstMm, percentile95Mm;
  char message[64];  // what the latest key, refused touch or write did
  char detail[64];   // the file a failed write concerns
};

const int PAD_BUTTONS = 19;

struct PadPage {
  uint16_t presses[INPUT_PADS][PAD_BUTTONS];
};

const int SOUND_PAGE_ROWS = 6;     // effects shown, from the lowest slot
const int SOUND_PAGE_COLUMNS = 3;  // left, right, both

struct SoundPage {
  int effectSlots[SOUND_PAGE_ROWS];  // -1 for an unused row
  int musicSlot;                     // -1 without a music entry
  int litRow, litColumn;             // the box under the pen; -1 for none
  int plays;                         // plays started from this page
  int penWasDown;
};

// The panel page: the probe's figures from every report the frames read, while guides ask
// for holds on targets (jitter and error), strokes along lines (their deviation) and taps
// (bounces); each figure against its threshold as the touches end.
const int PANEL_TARGETS = 3;
const int PANEL_LINES = 3;
const int PANEL_TAPS = 10;
// The page's statistics take no more reports (a guided round takes under 2000 at 200 a
// second); B empties them. Their room is taken once, when the mode is made.
const size_t PANEL_REPORTS = 4096;

enum PanelStage { PANEL_STAGE_HOLD, PANEL_STAGE_LINE, PANEL_STAGE_TAP, PANEL_STAGE_DONE };

struct PanelPage {
  ProbeSettings settings;
  ProbeStats stats;
  int stage;             // PanelStage
  int step;              // the target, line or tap of the stage
  int judged;            // touches looked at so far
  ProbeSummary summary;  // as the latest touch left it
  ProbeCheck checks[PROBE_CHECKS];
};

extern const int PANEL_TARGET_X[PANEL_TARGETS];
extern const int PANEL_TARGET_Y[PANEL_TARGETS];
struct PanelGuide {
  int x0, y0, x1, y1;  // the line's two ends
};
extern const PanelGuide PANEL_GUIDES[PANEL_LINES];

struct TestMode {
  Screen* screen;
  SDL_Surface* canvas;  // owned, made at the first opening
  Sprite* sprite;
  int open;
  int page;
  TestPalette colours;
  TracePage trace;
  AccuracyPage accuracy;
  PadPage pad;
  SoundPage sound;
  PanelPage panel;
};

extern const int ACCURACY_TARGET_X[ACCURACY_TARGETS];
extern const int ACCURACY_TARGET_Y[ACCURACY_TARGETS];
extern const int ACCURACY_CHECK_X[ACCURACY_CHECK_TARGETS];  // edges and corners, row by row
extern const int ACCURACY_CHECK_Y[ACCURACY_CHECK_TARGETS];

void TracePageReset(TracePage* page);
void TracePageStep(TracePage* page, unsigned now);
void TracePageDraw(const TracePage* page, SDL_Surface* canvas, const TestPalette& colours);

// The page's pad keys: A writes the fit's files, B starts again, X applies the fit to the
// pointer and checks it (or checks the calibration in use), Y puts the fixed scaling back.
void AccuracyPageReset(AccuracyPage* page);  // the pointer keeps its calibration
void AccuracyPageStep(AccuracyPage* page);
void AccuracyPageDraw(const AccuracyPage* page, SDL_Surface* canvas, const TestPalette& colours);
int AccuracyRoundTargets(const AccuracyPage* page);                    // 5, or 9 in the check round
void AccuracyTarget(const AccuracyPage* page, int i, int* x, int* y);  // the round's target i
const char* AccuracyVerdict(double worst);                             // GOOD within 2 px, FAIR within the radius, POOR

void PadPageReset(PadPage* page);
void PadPageCount(PadPage* page);  // every step of the open mode, whatever the page
void PadPageDraw(const PadPage* page, SDL_Surface* canvas, const TestPalette& colours);
SDL_Rect PadPageBox(int pad, int button);  // where a button's box is drawn

void SoundPageReset(SoundPage* page);
void SoundPageStep(SoundPage* page);
void SoundPageLeave(SoundPage* page);  // stops what the page started
void SoundPageDraw(const SoundPage* page, SDL_Surface* canvas, const TestPalette& colours);
// The page's touch boxes, shared by the step and the drawing.
SDL_Rect SoundPageBox(int row, int column);

void PanelPageReset(PanelPage* page);  // the settings stay
void PanelPageStep(PanelPage* page);
void PanelPageDraw(const PanelPage* page, SDL_Surface* canvas, const TestPalette& colours);
void PanelPageWriteReport(PanelPage* page);
