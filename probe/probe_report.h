// The probe's report folder (--probe-report DIR): report.png, the picture of
// probe/probe_picture.h written through the frame capture's PNG writer; summary.txt, the
// summary as printed; summary.csv, each check with its figure, threshold and verdict; and
// reports.csv, every kept report with its time, the device's values and the pointer's pixel.
#pragma once

#include "probe/probe.h"

// Into dir (made when missing); 0, or -1 with the reason on standard error. The picture's
// labels need the status font: with loadFont it is loaded for the picture and let go again.
int ProbeWriteReport(const ProbeStats& stats, const ProbeSummary& summary, const ProbeThresholds& thresholds,
                     const char* dir, int loadFont);
