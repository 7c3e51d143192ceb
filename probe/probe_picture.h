// The probe report's picture: the screen three times over with every pen-down report as a
// dot, each stroke's best line with its worst deviation, each hold's cloud of reports about
// its mean, each target's error as an arrow, and the summary as text below; drawn on a
// 16-bit surface with the test mode's canvas and the status font (labels are left out
// while the font is not loaded).
#pragma once

#include <SDL/SDL.h>

#include "probe/probe.h"

const int PROBE_PICTURE_SCALE = 3;  // picture pixels a screen pixel
const int PROBE_PICTURE_WIDTH = TOUCH_SCREEN_WIDTH * PROBE_PICTURE_SCALE;
const int PROBE_PICTURE_FIELD = TOUCH_SCREEN_HEIGHT * PROBE_PICTURE_SCALE;  // the screen's height
// Deviations and clouds are drawn this much larger than they are; targets' errors the other.
const int PROBE_DEVIATION_ZOOM = 10;
const int PROBE_ERROR_ZOOM = 5;

struct ProbeColour {
  Uint8 r, g, b;
};
extern const ProbeColour PROBE_COLOUR_REPORT;  // a pen-down report
extern const ProbeColour PROBE_COLOUR_LINE;    // a stroke's best line
extern const ProbeColour PROBE_COLOUR_PASS;    // a cloud or an error within its threshold
extern const ProbeColour PROBE_COLOUR_FAIL;    // a deviation, or one beyond its threshold

// The picture's height for the summary's text; its width is PROBE_PICTURE_WIDTH.
int ProbePictureHeight(const char* summary);
// Where a point of the screen (unrounded pixels) lands in the picture.
int ProbePictureX(double x);
int ProbePictureY(double y);
// Draws onto a 16-bit surface of PROBE_PICTURE_WIDTH x ProbePictureHeight(summary).
void ProbeDrawPicture(const ProbeStats& stats, const ProbeSummary& summary, const ProbeThresholds& thresholds,
                      const char* summaryText, SDL_Surface* picture);
