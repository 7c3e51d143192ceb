// The panel page: every report the frames read goes into the probe's statistics; guides
// ask for three holds on a cross, three strokes along a line and ten taps, and the figures
// show against their thresholds as each touch ends. The frame reads the device once, but
// an input-event panel hands over every report since the read before with its own time.
#include <cstdio>
#include <cstring>

#include "probe/probe_report.h"
#include "screen/canvas.h"
#include "session/road.h"
#include "testmode/test_pages.h"
#include "text/text.h"

// Away from the status column (top left) and the page's title (top right).
const int PANEL_TARGET_X[PANEL_TARGETS] = {160, 264, 64};
const int PANEL_TARGET_Y[PANEL_TARGETS] = {120, 88, 176};
const PanelGuide PANEL_GUIDES[PANEL_LINES] = {{40, 104, 280, 104}, {224, 40, 224, 188}, {40, 188, 280, 72}};

namespace {

const int TARGET_ARM = 10;
const int TARGET_RING = 6;
const int CROSSHAIR_ARM = 4;
const int TEXT_X = 4;
const int TEXT_Y = 240 - 5 * 8;
const int DOTS_SHOWN = 512;  // the latest pen-down reports, drawn as dots

// The page's short names of the checks, in ProbeJudge's order.
const char* const CHECK_LABELS[PROBE_CHECKS] = {"RATE", "GAP", "JITTER", "LINE", "ERROR", "BOUNCES", "LOST"};

}  // namespace

void PanelPageReset(PanelPage* page) {
  const ProbeSettings& settings = page->settings;
  ProbeReset(&page->stats, RoadTouchInfo(), settings.panelWidthMm, settings.panelHeightMm, PANEL_REPORTS, 1);
  page->stage = PANEL_STAGE_HOLD;
  page->step = 0;
  page->judged = 0;
  page->summary = ProbeSummarize(&page->stats, settings.thresholds);
  ProbeJudge(page->summary, settings.thresholds, page->checks);
}

static ProbeMark PanelPageMark(const PanelPage* page) {
  ProbeMark mark = {};
  mark.index = page->step;
  if (page->stage == PANEL_STAGE_HOLD) {
    mark.kind = PROBE_GUIDE_HOLD;
    mark.targetX = PANEL_TARGET_X[page->step];
    mark.targetY = PANEL_TARGET_Y[page->step];
  } else if (page->stage == PANEL_STAGE_LINE) {
    mark.kind = PROBE_GUIDE_LINE;
  }
  return mark;
}

// A touch the guide asked for moves the page on: a hold long enough, a stroke long enough,
// any tap.
static void PanelPageAdvance(PanelPage* page, int contact) {
  const ProbeStats& stats = page->stats;
  bool done = page->stage == PANEL_STAGE_TAP;
  if (page->stage == PANEL_STAGE_HOLD) done = !stats.holds.empty() && stats.holds.back().contact == contact;
  if (page->stage == PANEL_STAGE_LINE) done = !stats.strokes.empty() && stats.strokes.back().contact == contact;
  if (!done || page->stage == PANEL_STAGE_DONE) return;
  const int steps[] = {PANEL_TARGETS, PANEL_LINES, PANEL_TAPS};
  if (++page->step < steps[page->stage]) return;
  page->stage += 1;
  page->step = 0;
}

static void PanelPageJudge(PanelPage* page) {
  const ProbeStats& stats = page->stats;
  int count = static_cast<int>(stats.contacts.size());
  bool ended = false;
  for (; page->judged < count && stats.contacts[page->judged].lifted; ++page->judged) {
    PanelPageAdvance(page, page->judged);
    ended = true;
  }
  if (!ended) return;
  page->summary = ProbeSummarize(&page->stats, page->settings.thresholds);
  ProbeJudge(page->summary, page->settings.thresholds, page->checks);
}

void PanelPageStep(PanelPage* page) {
  if (PadPressed(0) & KEY_B) PanelPageReset(page);
  if (!PointerEnabled()) return;
  const TouchReport* reports = nullptr;
  int count = RoadTouchReports(&reports);
  ProbeSetOffsets(&page->stats, PointerOffsetX(), PointerOffsetY());
  ProbeMarkNext(&page->stats, PanelPageMark(page));
  ProbeAddRead(&page->stats, PointerLastRead(), reports, count);
  PanelPageJudge(page);
}

static void PanelPageDrawGuide(const PanelPage* page, SDL_Surface* canvas, const TestPalette& colours) {
  if (page->stage == PANEL_STAGE_HOLD) {
    int x = PANEL_TARGET_X[page->step], y = PANEL_TARGET_Y[page->step];
    CanvasCross(canvas, x, y, TARGET_ARM, colours.target);
    CanvasCircle(canvas, x, y, TARGET_RING, colours.target);
  } else if (page->stage == PANEL_STAGE_LINE) {
    const PanelGuide& guide = PANEL_GUIDES[page->step];
    CanvasLine(canvas, guide.x0, guide.y0, guide.x1, guide.y1, colours.target);
  }
}

static void PanelPageDrawDots(const PanelPage* page, SDL_Surface* canvas, const TestPalette& colours) {
  const std::vector<ProbeReport>& reports = page->stats.reports;
  size_t from = reports.size() > DOTS_SHOWN ? reports.size() - DOTS_SHOWN : 0;
  for (size_t i = from; i < reports.size(); ++i) {
    if (!reports[i].pen) continue;
    int x, y;
    ProbePixel(page->stats, reports[i].values, &x, &y);
    CanvasPixel(canvas, x, y, colours.strokes[0]);
  }
}

// "JITTER 0.25MM OK": the figure in its unit and the verdict, "--" when not judged.
static void PanelPageFigure(const PanelPage* page, int check, char* text, size_t size) {
  const ProbeCheck& c = page->checks[check];
  const char* verdict = c.verdict == PROBE_PASS ? "OK" : (c.verdict == PROBE_FAIL ? "NO" : "--");
  const char* distance = page->summary.mmKnown ? "MM" : "PX";
  const char* const units[PROBE_CHECKS] = {"/S", "MS", distance, distance, distance, "", ""};
  const char* format = units[check][0] == '\0' ? "%s %.0f%s %s  " : "%s %.2f%s %s  ";
  snprintf(text, size, format, CHECK_LABELS[check], c.value, units[check], verdict);
}

// Three lines of figures under the instruction.
static void PanelPageDrawFigures(const PanelPage* page, SDL_Surface* canvas) {
  const int rows[3][3] = {{0, 1, -1}, {2, 3, -1}, {4, 5, 6}};
  for (int row = 0; row < 3; ++row) {
    char line[TEXT_LINE_SIZE] = "";
    size_t used = 0;
    for (int check : rows[row]) {
      if (check < 0 || used >= sizeof line) continue;
      PanelPageFigure(page, check, line + used, sizeof line - used);
      used = strlen(line);
    }
    CanvasText(canvas, TEXT_X, TEXT_Y + 8 + 8 * row, "%s", line);
  }
}

static void PanelPageDrawText(const PanelPage* page, SDL_Surface* canvas) {
  if (!PointerEnabled()) {
    CanvasText(canvas, TEXT_X, TEXT_Y, "NO TOUCH DEVICE");
    return;
  }
  switch (page->stage) {
    case PANEL_STAGE_HOLD:
      CanvasText(canvas, TEXT_X, TEXT_Y, "HOLD STILL ON THE CROSS, LIFT %d/%d", page->step + 1, PANEL_TARGETS);
      break;
    case PANEL_STAGE_LINE:
      CanvasText(canvas, TEXT_X, TEXT_Y, "DRAW ALONG THE LINE %d/%d", page->step + 1, PANEL_LINES);
      break;
    case PANEL_STAGE_TAP: CanvasText(canvas, TEXT_X, TEXT_Y, "TAP ANYWHERE %d/%d", page->step + 1, PANEL_TAPS); break;
    default: CanvasText(canvas, TEXT_X, TEXT_Y, "DONE"); break;
  }
  PanelPageDrawFigures(page, canvas);
  CanvasText(canvas, TEXT_X, TEXT_Y + 32, "B: START AGAIN%s", page->stats.full ? "  (FULL)" : "");
}

void PanelPageDraw(const PanelPage* page, SDL_Surface* canvas, const TestPalette& colours) {
  PanelPageDrawGuide(page, canvas, colours);
  PanelPageDrawDots(page, canvas, colours);
  if (PointerEnabled()) CanvasCross(canvas, PointerX(), PointerY(), CROSSHAIR_ARM, colours.pointer);
  PanelPageDrawText(page, canvas);
}

void PanelPageWriteReport(PanelPage* page) {
  if (page->settings.reportDir == nullptr) return;
  ProbeFinish(&page->stats);
  ProbeSummary summary = ProbeSummarize(&page->stats, page->settings.thresholds);
  ProbeWriteReport(page->stats, summary, page->settings.thresholds, page->settings.reportDir, 0);
}
