#include "probe/probe_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "screen/canvas.h"
#include "text/text.h"

// Colours that a 16-bit surface keeps exactly.
const ProbeColour PROBE_COLOUR_REPORT = {248, 252, 0};
const ProbeColour PROBE_COLOUR_LINE = {0, 224, 248};
const ProbeColour PROBE_COLOUR_PASS = {0, 200, 64};
const ProbeColour PROBE_COLOUR_FAIL = {248, 40, 40};

namespace {

const ProbeColour BACKGROUND = {16, 24, 40};
const ProbeColour GRID = {40, 48, 64};
const ProbeColour FRAME = {120, 136, 160};
const ProbeColour PATH = {128, 128, 0};
const ProbeColour TARGET = {248, 252, 248};

const int GRID_STEP = 40;  // screen pixels between grid lines
const int TEXT_MARGIN = 8;
const int TEXT_LINE = 10;
const int TEXT_COLUMNS = (PROBE_PICTURE_WIDTH - 2 * TEXT_MARGIN) / TEXT_GLYPH_SIZE;
const int TARGET_ARM = 12;
const int ARROW_HEAD = 8;

const char* const LEGEND[] = {
    "yellow dots: pen-down reports; cyan: each stroke's best line; red: its worst deviation x10",
    "clouds: each hold's reports about its mean x10, ring: the jitter threshold (or the worst)",
    "arrows: from a target to its hold's mean x5, green within the threshold, red beyond",
};

struct Picture {
  SDL_Surface* surface;
  const ProbeStats& stats;
  const ProbeSummary& summary;
  const ProbeThresholds& thresholds;
};

}  // namespace

static Uint32 ProbeMap(SDL_Surface* surface, const ProbeColour& colour) {
  return SDL_MapRGB(surface->format, colour.r, colour.g, colour.b);
}

int ProbePictureX(double x) { return static_cast<int>(std::lround(x * PROBE_PICTURE_SCALE)) + 1; }
int ProbePictureY(double y) { return static_cast<int>(std::lround(y * PROBE_PICTURE_SCALE)) + 1; }

// Summary lines wrap at the picture's width, after a space where there is one.
static int ProbeWrap(const char* line, int length, int* taken) {
  if (length <= TEXT_COLUMNS) {
    *taken = length;
    return length;
  }
  int end = TEXT_COLUMNS;
  while (end > TEXT_COLUMNS / 2 && line[end] != ' ') --end;
  if (line[end] != ' ') end = TEXT_COLUMNS;
  *taken = line[end] == ' ' ? end + 1 : end;
  return end;
}

// Calls draw(text, length) for each picture line of the text.
template <typename Draw>
static int ProbeEachLine(const char* text, Draw draw) {
  int lines = 0;
  while (*text != '\0') {
    const char* newline = strchr(text, '\n');
    int length = newline != nullptr ? static_cast<int>(newline - text) : static_cast<int>(strlen(text));
    int rest = length;
    const char* part = text;
    do {
      int taken = 0;
      int shown = ProbeWrap(part, rest, &taken);
      draw(part, shown, lines++);
      part += taken;
      rest -= taken;
    } while (rest > 0);
    text += length + (newline != nullptr ? 1 : 0);
  }
  return lines;
}

int ProbePictureHeight(const char* summary) {
  int lines = static_cast<int>(std::size(LEGEND)) + 1;
  lines += ProbeEachLine(summary, [](const char*, int, int) {});
  return PROBE_PICTURE_FIELD + 2 * TEXT_MARGIN + TEXT_LINE * lines;
}

// A label inside the screen's field: moved left where it would run off its right edge;
// centred on x with `centred`.
static void ProbeLabel(SDL_Surface* surface, int x, int y, bool centred, const char* format, double value) {
  char text[32];
  snprintf(text, sizeof text, format, value);
  int width = TEXT_GLYPH_SIZE * static_cast<int>(strlen(text));
  if (centred) x -= width / 2;
  x = std::max(2, std::min(x, PROBE_PICTURE_WIDTH - 2 - width));
  y = std::max(2, std::min(y, PROBE_PICTURE_FIELD - 2 - TEXT_GLYPH_SIZE));
  TextDrawAt(surface, x, y, text);
}

static void ProbeDrawField(SDL_Surface* surface) {
  CanvasFill(surface, 0, 0, surface->w, surface->h, ProbeMap(surface, BACKGROUND));
  Uint32 grid = ProbeMap(surface, GRID);
  for (int x = GRID_STEP; x < TOUCH_SCREEN_WIDTH; x += GRID_STEP) {
    CanvasFill(surface, x * PROBE_PICTURE_SCALE, 0, 1, PROBE_PICTURE_FIELD, grid);
  }
  for (int y = GRID_STEP; y < TOUCH_SCREEN_HEIGHT; y += GRID_STEP) {
    CanvasFill(surface, 0, y * PROBE_PICTURE_SCALE, PROBE_PICTURE_WIDTH, 1, grid);
  }
  CanvasFrame(surface, 0, 0, PROBE_PICTURE_WIDTH, PROBE_PICTURE_FIELD, ProbeMap(surface, FRAME));
}

// Every touch as the path of its reports.
static void ProbeDrawPaths(const Picture& picture) {
  SDL_Surface* surface = picture.surface;
  const std::vector<ProbeReport>& reports = picture.stats.reports;
  Uint32 path = ProbeMap(surface, PATH);
  int lastX = 0, lastY = 0, lastContact = -1;
  for (const ProbeReport& report : reports) {
    if (!report.pen) {
      lastContact = -1;
      continue;
    }
    double x, y;
    ProbePoint(picture.stats, report.values, &x, &y);
    int px = ProbePictureX(x), py = ProbePictureY(y);
    if (report.contact == lastContact) CanvasLine(surface, lastX, lastY, px, py, path);
    lastX = px;
    lastY = py;
    lastContact = report.contact;
  }
}

// A dot on each pen-down report, over the paths and lines.
static void ProbeDrawDots(const Picture& picture) {
  SDL_Surface* surface = picture.surface;
  Uint32 dot = ProbeMap(surface, PROBE_COLOUR_REPORT);
  for (const ProbeReport& report : picture.stats.reports) {
    if (!report.pen) continue;
    double x, y;
    ProbePoint(picture.stats, report.values, &x, &y);
    CanvasFill(surface, ProbePictureX(x) - 1, ProbePictureY(y) - 1, 3, 3, dot);
  }
}

// The best line over the stroke's length.
static void ProbeDrawLine(const Picture& picture, const ProbeStroke& stroke) {
  SDL_Surface* surface = picture.surface;
  double ax = stroke.centreX + stroke.from * stroke.directionX;
  double ay = stroke.centreY + stroke.from * stroke.directionY;
  double bx = stroke.centreX + stroke.to * stroke.directionX;
  double by = stroke.centreY + stroke.to * stroke.directionY;
  CanvasLine(surface, ProbePictureX(ax), ProbePictureY(ay), ProbePictureX(bx), ProbePictureY(by),
             ProbeMap(surface, PROBE_COLOUR_LINE));
}

// The worst report's distance from the line, drawn ten times as long from the line.
static void ProbeDrawDeviation(const Picture& picture, const ProbeStroke& stroke) {
  SDL_Surface* surface = picture.surface;
  double wx, wy;
  ProbePoint(picture.stats, picture.stats.reports[stroke.worst].values, &wx, &wy);
  double along = (wx - stroke.centreX) * stroke.directionX + (wy - stroke.centreY) * stroke.directionY;
  double fx = stroke.centreX + along * stroke.directionX, fy = stroke.centreY + along * stroke.directionY;
  double ex = fx + PROBE_DEVIATION_ZOOM * (wx - fx), ey = fy + PROBE_DEVIATION_ZOOM * (wy - fy);
  CanvasLine(surface, ProbePictureX(fx), ProbePictureY(fy), ProbePictureX(ex), ProbePictureY(ey),
             ProbeMap(surface, PROBE_COLOUR_FAIL));
  ProbeLabel(surface, ProbePictureX(ex) + 4, ProbePictureY(ey) - 4, false, "line %.2f px", stroke.deviationPx);
}

// The ring: the jitter threshold where millimetres are known, else the hold's own worst.
static double ProbeRingPx(const Picture& picture, const ProbeHold& hold) {
  const ProbeScale& scale = picture.stats.scale;
  if (!picture.stats.mmKnown) return hold.jitterPx;
  double pxPerMm = 0.5 * (std::fabs(scale.x.slope) / scale.x.mmPerUnit + std::fabs(scale.y.slope) / scale.y.mmPerUnit);
  return picture.thresholds.maxJitterMm * pxPerMm;
}

static void ProbeDrawHold(const Picture& picture, const ProbeHold& hold) {
  SDL_Surface* surface = picture.surface;
  bool within = !picture.stats.mmKnown || hold.jitterMm <= picture.thresholds.maxJitterMm;
  Uint32 colour = ProbeMap(surface, within ? PROBE_COLOUR_PASS : PROBE_COLOUR_FAIL);
  int cx = ProbePictureX(hold.pixelX), cy = ProbePictureY(hold.pixelY);
  const ProbeScale& scale = picture.stats.scale;
  for (int i = hold.first; i < hold.first + hold.count; ++i) {
    const TouchValues& v = picture.stats.reports[i].values;
    double dx = scale.x.slope * (v.x - hold.meanX) * PROBE_DEVIATION_ZOOM * PROBE_PICTURE_SCALE;
    double dy = scale.y.slope * (v.y - hold.meanY) * PROBE_DEVIATION_ZOOM * PROBE_PICTURE_SCALE;
    CanvasPixel(surface, cx + static_cast<int>(std::lround(dx)), cy + static_cast<int>(std::lround(dy)), colour);
  }
  int ring = static_cast<int>(std::lround(ProbeRingPx(picture, hold) * PROBE_DEVIATION_ZOOM * PROBE_PICTURE_SCALE));
  CanvasCircle(surface, cx, cy, ring > 1 ? ring : 1, ProbeMap(surface, FRAME));
  ProbeLabel(surface, cx, cy + ring + 4, true, "jitter %.2f px", hold.jitterPx);
}

static void ProbeDrawArrow(SDL_Surface* surface, int x0, int y0, int x1, int y1, Uint32 colour) {
  CanvasLine(surface, x0, y0, x1, y1, colour);
  double length = std::hypot(x1 - x0, y1 - y0);
  if (length < 1) return;
  double ux = (x1 - x0) / length, uy = (y1 - y0) / length;
  for (int side : {-1, 1}) {
    double hx = x1 - ARROW_HEAD * (ux - side * 0.5 * uy), hy = y1 - ARROW_HEAD * (uy + side * 0.5 * ux);
    CanvasLine(surface, x1, y1, static_cast<int>(std::lround(hx)), static_cast<int>(std::lround(hy)), colour);
  }
}

static void ProbeDrawTarget(const Picture& picture, const ProbeHold& hold) {
  SDL_Surface* surface = picture.surface;
  int tx = ProbePictureX(hold.targetX), ty = ProbePictureY(hold.targetY);
  CanvasCross(surface, tx, ty, TARGET_ARM, ProbeMap(surface, TARGET));
  bool within = picture.stats.mmKnown && hold.errorMm <= picture.thresholds.maxTouchErrorMm;
  double ex = hold.targetX + PROBE_ERROR_ZOOM * (hold.pixelX - hold.targetX);
  double ey = hold.targetY + PROBE_ERROR_ZOOM * (hold.pixelY - hold.targetY);
  ProbeDrawArrow(surface, tx, ty, ProbePictureX(ex), ProbePictureY(ey),
                 ProbeMap(surface, within ? PROBE_COLOUR_PASS : PROBE_COLOUR_FAIL));
  ProbeLabel(surface, tx, ty - TARGET_ARM - 4 - TEXT_GLYPH_SIZE, true, "error %.2f px", hold.errorPx);
}

static void ProbeDrawText(SDL_Surface* surface, const char* summaryText) {
  int y = PROBE_PICTURE_FIELD + TEXT_MARGIN;
  for (const char* line : LEGEND) {
    TextDrawAt(surface, TEXT_MARGIN, y, line);
    y += TEXT_LINE;
  }
  y += TEXT_LINE;
  ProbeEachLine(summaryText, [surface, y](const char* text, int length, int index) {
    char line[TEXT_COLUMNS + 1];
    snprintf(line, sizeof line, "%.*s", length, text);
    TextDrawAt(surface, TEXT_MARGIN, y + TEXT_LINE * index, line);
  });
}

void ProbeDrawPicture(const ProbeStats& stats, const ProbeSummary& summary, const ProbeThresholds& thresholds,
                      const char* summaryText, SDL_Surface* surface) {
  const Picture picture = {surface, stats, summary, thresholds};
  ProbeDrawField(surface);
  ProbeDrawPaths(picture);
  for (const ProbeStroke& stroke : stats.strokes) ProbeDrawLine(picture, stroke);
  for (const ProbeStroke& stroke : stats.strokes) ProbeDrawDeviation(picture, stroke);
  ProbeDrawDots(picture);
  for (const ProbeHold& hold : stats.holds) ProbeDrawHold(picture, hold);
  for (const ProbeHold& hold : stats.holds) {
    if (hold.hasTarget) ProbeDrawTarget(picture, hold);
  }
  ProbeDrawText(surface, summaryText);
}
