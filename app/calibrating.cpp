#include "app/calibrating.h"

#include <climits>
#include <cstdio>

#include "app/options.h"
#include "calibrate/calibrate.h"
#include "input/input.h"

static CalibrateSettings AppCalibrationSettings(const AppOptions& options) {
  CalibrateSettings settings = {};
  settings.path = options.pointercal;
  settings.rotation = options.rotationGiven ? options.rotation : -1;
  settings.panelWidthMm = options.panelWidthMm;
  settings.panelHeightMm = options.panelHeightMm;
  return settings;
}

int AppCalibrationForms(const AppOptions& options) {
  TouchAxis axes[2] = {{options.axes[0], options.axes[1], 0}, {options.axes[2], options.axes[3], 0}};
  return CalibratePrintForms(options.calibrationForms, options.axesGiven ? axes : nullptr, options.deviceName,
                             options.rotationGiven ? options.rotation : -1, stdout, stderr);
}

int AppCalibrationBegin(const AppOptions& options) {
  CalibrateConfigure(AppCalibrationSettings(options));
  if (options.pointercal == nullptr) return 0;
  char message[PATH_MAX + 160];
  int loaded = CalibrateLoad(message, sizeof message);
  if (loaded < 0) {
    fprintf(stderr, "tapwise: --pointercal %s\n", message);
    return -1;
  }
  printf("Calibration: %s\n", message);
  fflush(stdout);
  return 0;
}

void AppCalibrationApply() { PointerSetCalibration(CalibrateLoaded()); }
