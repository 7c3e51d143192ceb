// Scripted touch panel for tests: reads hand out a list of samples, one per read, the
// way a recorded session would give them. After the list runs out, the last sample repeats.
#pragma once

#include <cstdint>

struct TouchRecord {
  uint16_t pen;
  uint16_t rawX;
  uint16_t rawY;
};

void TouchScriptReset();                   // device present, empty list, counters cleared
void TouchScriptSetMissing(int missing);   // 1: the device does not open
void TouchScriptAppend(const TouchRecord& record);
void TouchScriptFailReads(int count, long result);  // the next `count` reads give `result` bytes (-1 or short)
int TouchScriptReads();                    // reads made since the reset
int TouchScriptOpenFlags();                // the flags of the latest open
const char* TouchScriptOpenPath();         // the path of the latest open

// Raw coordinates that the pointer scaling turns into screen pixel (x, y) while the
// calibration offsets are zero; valid for x 0..319 and y 0..239 at least.
TouchRecord TouchRecordForPoint(int pen, int x, int y);
