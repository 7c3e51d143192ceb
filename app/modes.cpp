#include "app/modes.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>

#include "app/options.h"
#include "platform/platform.h"
#include "platform/printable.h"
#include "platform/touch_device.h"
#include "screen/capture.h"
#include "screen/screen.h"
#include "session/road.h"

namespace {

struct AppModes {
  int capturing;
};

AppModes modes;

}  // namespace

static SessionHeader AppSessionHeader(const AppOptions& options) {
  SessionHeader header = {};
  PlatformInfo platform = PlatformDescribe();
  snprintf(header.program, sizeof header.program, "tapwise %s", APP_VERSION);
  snprintf(header.platform, sizeof header.platform, "%s", platform.name);
  // A live run's touch source is the device it reads, known once that is open: the road
  // completes the header then. A header value is one line: a file name with a line feed in
  // it must not break the file.
  if (options.replay != nullptr) {
    char touch[sizeof header.touch];
    snprintf(touch, sizeof touch, "replay of %s", options.replay);
    PrintableCopy(header.touch, sizeof header.touch, touch);
  }
  time_t now = time(nullptr);
  struct tm utc;
  if (gmtime_r(&now, &utc) != nullptr) {
    strftime(header.started, sizeof header.started, "%Y-%m-%dT%H:%M:%SZ", &utc);
  }
  return header;
}

// Recording over the session being replayed would empty it before it is read.
static bool AppSameFile(const char* first, const char* second) {
  struct stat a, b;
  return first != nullptr && second != nullptr && stat(first, &a) == 0 && stat(second, &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Every presented frame: its digest for the road when a recording keeps it or a replay
// compares it, then the capture, which also keeps a replayed frame that differed.
static void AppModesPresented(Screen* screen, void*) {
  int differs = 0;
  if (RoadNeedsDigest()) differs = RoadFrameDrawn(SessionFrameDigest(screen->display));
  if (modes.capturing) CapturePresented(screen, differs);
}

static int AppRecordsOverReplay(const AppOptions& options) {
  if (!AppSameFile(options.record, options.replay)) return 0;
  fprintf(stderr, "tapwise: --record %s would overwrite the session it replays\n", options.record);
  return 1;
}

int AppModesBegin(const AppOptions& options) {
  modes = AppModes();
  if (AppRecordsOverReplay(options)) return -1;
  if (options.replay != nullptr) {
    char message[SESSION_MESSAGE_SIZE];
    if (RoadReplay(options.replay, options.hold, message, sizeof message) != 0) {
      fprintf(stderr, "tapwise: no replay: %s\n", message);
      return -1;
    }
    RoadCheckDigests(!options.noCheck);
  }
  if (options.capture != nullptr) modes.capturing = CaptureStart(options.capture, options.captureEvery) == 0;
  // A recording that cannot start leaves the program running as it would without it.
  if (options.record != nullptr) RoadRecord(options.record, AppSessionHeader(options));
  if (RoadReplaying() || RoadRecording() || modes.capturing) ScreenSetPresentHook(AppModesPresented, nullptr);
  return 0;
}

int AppModesEnd() {
  int differing = RoadReplaying() ? RoadFramesDiffering() : 0;
  RoadStop();
  if (modes.capturing) CaptureStop();
  ScreenSetPresentHook(nullptr, nullptr);
  modes = AppModes();
  return differing;
}

ProbeSettings AppProbeSettings(const AppOptions& options) {
  ProbeSettings settings = ProbeDefaultSettings();
  ProbeThresholds& t = settings.thresholds;
  if (options.minReportRate >= 0) t.minReportRate = options.minReportRate;
  if (options.maxReportGapMs >= 0) t.maxReportGapMs = options.maxReportGapMs;
  if (options.maxJitterMm >= 0) t.maxJitterMm = options.maxJitterMm;
  if (options.maxLineDeviationMm >= 0) t.maxLineDeviationMm = options.maxLineDeviationMm;
  if (options.maxTouchErrorMm >= 0) t.maxTouchErrorMm = options.maxTouchErrorMm;
  if (options.maxBounces >= 0) t.maxBounces = options.maxBounces;
  if (options.bounceUnderMs >= 0) t.bounceUnderMs = options.bounceUnderMs;
  if (options.maxLostReads >= 0) t.maxLostReads = options.maxLostReads;
  settings.panelWidthMm = options.panelWidthMm;
  settings.panelHeightMm = options.panelHeightMm;
  settings.reportDir = options.probeReport;
  return settings;
}

ProbeOptions AppProbeOptions(const AppOptions& options) {
  ProbeOptions probe = {};
  probe.replay = options.replay;
  probe.record = options.record;
  if (options.record != nullptr) probe.header = AppSessionHeader(options);
  probe.seconds = options.probeSeconds;
  probe.csv = options.csv;
  probe.grab = options.grab;
  probe.settings = AppProbeSettings(options);
  return probe;
}

int AppProbeRun(const AppOptions& options, FILE* out) {
  if (AppRecordsOverReplay(options)) return 1;
  return ProbeRun(AppProbeOptions(options), out);
}

int AppListDevices(FILE* out) {
  if (TouchDeviceList(out) == 0) return 0;
  fprintf(stderr, "tapwise: --list-devices: this build has no input-event devices to list\n");
  return APP_USAGE_STATUS;
}
