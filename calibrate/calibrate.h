// Calibration's side of a run: where its files go (--pointercal PATH, else $TSLIB_CALIBFILE,
// else "pointercal" in the working directory), the screen's rotation and the panel's size,
// a calibration loaded at the start, every form of a calibration written beside pointercal
// at once, and the forms printed for a file made elsewhere. Without settings the run has
// none of it: nothing is loaded, and files go to the usual place.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdio>

#include "calibrate/calibration.h"

struct CalibrateSettings {
  const char* path;                    // --pointercal: null for the usual place
  int rotation;                        // quarter turns; -1: as a loaded file says, else none
  double panelWidthMm, panelHeightMm;  // the screen's size; 0 when not known
};

// Takes the settings and forgets what was loaded before.
void CalibrateConfigure(const CalibrateSettings& settings);
// Loads the file of --pointercal: 1 when loaded, 0 when there is no file there yet (or no
// --pointercal), -1 when it cannot be read or is no calibration. The message says which.
int CalibrateLoad(char* message, size_t size);
const Calibration* CalibrateLoaded();                       // null when nothing was loaded
const char* CalibratePath();                                // where pointercal is read and written
int CalibrateRotation();                                    // quarter turns, for a calibration made now
int CalibratePanelSize(double* widthMm, double* heightMm);  // 1 when the size is known

// The files beside pointercal, named by its path and these endings.
extern const char* const CALIBRATE_UDEV_SUFFIX;    // "-udev.rules"
extern const char* const CALIBRATE_XINPUT_SUFFIX;  // "-xinput.sh"
extern const char* const CALIBRATE_XORG_SUFFIX;    // "-xorg.conf"

struct CalibrateWriteResult {
  int failed;           // the errno of the first failure; 0 when all were written
  char file[PATH_MAX];  // the file that failed, or pointercal's path
  int written;          // files replaced
};
// Writes pointercal and, where the device has axes, the other forms beside it. Every file
// is staged and checked before any is replaced, so a failure there leaves all of them old.
CalibrateWriteResult CalibrateWrite(const Calibration& calibration, const TouchDeviceInfo& device, int emulated);

// Every form of the pointercal file at path, printed on out for a device of those axes
// (null: tslib's form only) and that name; rotation -1 keeps the file's. The exit status:
// 0, or 1 when the file cannot be read or is no calibration (said on err).
int CalibratePrintForms(const char* path, const TouchAxis* axes, const char* deviceName, int rotation, FILE* out,
                        FILE* err);
