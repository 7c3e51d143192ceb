#include "probe/probe_report.h"

#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "probe/probe_picture.h"
#include "screen/capture.h"
#include "text/text.h"

namespace {

const int SUMMARY_SIZE = 4096;
const int PATH_SIZE = 1100;

}  // namespace

static int ProbeReportFailed(const char* path) {
  fprintf(stderr, "tapwise: probe report: %s: %s\n", path, errno != 0 ? strerror(errno) : "cannot be written");
  return -1;
}

static FILE* ProbeCreate(const char* dir, const char* name, char* path) {
  snprintf(path, PATH_SIZE, "%s/%s", dir, name);
  errno = 0;
  return fopen(path, "w");
}

static int ProbeClose(FILE* file, const char* path) {
  bool written = fflush(file) == 0 && !ferror(file);
  if (fclose(file) != 0) written = false;
  return written ? 0 : ProbeReportFailed(path);
}

static int ProbeWriteText(const char* dir, const char* text) {
  char path[PATH_SIZE];
  FILE* file = ProbeCreate(dir, "summary.txt", path);
  if (file == nullptr) return ProbeReportFailed(path);
  fputs(text, file);
  return ProbeClose(file, path);
}

static int ProbeWriteChecks(const char* dir, const ProbeSummary& summary, const ProbeThresholds& thresholds) {
  char path[PATH_SIZE];
  FILE* file = ProbeCreate(dir, "summary.csv", path);
  if (file == nullptr) return ProbeReportFailed(path);
  ProbeCheck checks[PROBE_CHECKS];
  ProbeJudge(summary, thresholds, checks);
  fprintf(file, "check,value,unit,threshold,verdict\n");
  for (const ProbeCheck& check : checks) {
    fprintf(file, "%s,%.6g,%s,%g,%s\n", check.key, check.value, check.unit, check.limit,
            check.verdict == PROBE_PASS ? "pass" : (check.verdict == PROBE_FAIL ? "fail" : "not judged"));
  }
  return ProbeClose(file, path);
}

// Microseconds as the device gave them, and milliseconds from the first report.
static int ProbeWriteReports(const char* dir, const ProbeStats& stats) {
  char path[PATH_SIZE];
  FILE* file = ProbeCreate(dir, "reports.csv", path);
  if (file == nullptr) return ProbeReportFailed(path);
  fprintf(file, "micros,ms,pen,x,y,pressure,px,py,touch\n");
  uint64_t origin = stats.reports.empty() ? 0 : stats.reports.front().micros;
  char line[256];
  for (const ProbeReport& kept : stats.reports) {
    TouchReport report = {kept.micros, kept.pen, kept.values};
    ProbeFormatReport(stats, report, origin, 1, line, sizeof line);
    fprintf(file, "%" PRIu64 ",%s,%d\n", kept.micros, line, kept.contact);
  }
  return ProbeClose(file, path);
}

static int ProbeWritePicture(const char* dir, const ProbeStats& stats, const ProbeSummary& summary,
                             const ProbeThresholds& thresholds, const char* text, int loadFont) {
  char path[PATH_SIZE];
  snprintf(path, sizeof path, "%s/report.png", dir);
  if (!CaptureAvailable()) {
    fprintf(stderr, "tapwise: probe report: %s left out: this build was made without libpng\n", path);
    return -1;
  }
  SDL_Surface* picture =
      SDL_CreateRGBSurface(SDL_SWSURFACE, PROBE_PICTURE_WIDTH, ProbePictureHeight(text), 16, 0xF800, 0x07E0, 0x001F, 0);
  errno = ENOMEM;
  if (picture == nullptr) return ProbeReportFailed(path);
  if (loadFont) TextInit(picture, picture->w, picture->h, 16);
  ProbeDrawPicture(stats, summary, thresholds, text, picture);
  if (loadFont) TextQuit();
  int result = CaptureWritePng(picture, path);
  SDL_FreeSurface(picture);
  return result == 0 ? 0 : ProbeReportFailed(path);
}

int ProbeWriteReport(const ProbeStats& stats, const ProbeSummary& summary, const ProbeThresholds& thresholds,
                     const char* dir, int loadFont) {
  errno = 0;
  if (mkdir(dir, 0777) != 0 && errno != EEXIST) return ProbeReportFailed(dir);
  char text[SUMMARY_SIZE];
  if (ProbeFormatSummary(summary, thresholds, stats.device, text, sizeof text) < 0) text[0] = '\0';
  int result = ProbeWriteText(dir, text);
  if (result == 0) result = ProbeWriteChecks(dir, summary, thresholds);
  if (result == 0) result = ProbeWriteReports(dir, stats);
  if (result == 0) result = ProbeWritePicture(dir, stats, summary, thresholds, text, loadFont);
  return result;
}
