// A scratch working directory for a fuzz target: made once, entered, filled with copies of
// the named shipped data files, and removed when the process ends.
#pragma once

#include <initializer_list>

void FuzzEnterScratchDir(std::initializer_list<const char*> dataFiles);
