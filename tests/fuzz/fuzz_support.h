// What the fuzz targets share: a scratch working directory and the check that stops a run.
#pragma once

#include <initializer_list>

// Made once, entered, filled with copies of the named shipped data files, and removed when
// the process ends.
void FuzzEnterScratchDir(std::initializer_list<const char*> dataFiles);

// Aborts, which libFuzzer reports as a finding, when a property does not hold.
void FuzzCheck(bool condition);
