// Touch records (pen, rawX, rawY), as a recorded session holds them, and the scripted touch
// panel for tests: its reads hand out a list of records, one per read. After the list runs
// out, the last record repeats.
#pragma once

#include <cstddef>
#include <cstdint>

const size_t TOUCH_SAMPLE_BYTES = 16;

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
int TouchScriptCloses();                   // closes made since the reset
int TouchScriptOpenFlags();                // the flags of the latest open
const char* TouchScriptOpenPath();         // the path of the latest open

// Appends the records of a recorded session: a text file of "pen rawX rawY" lines, blank
// lines and lines starting with '#' skipped. Gives the number of records appended, or -1
// (and appends nothing) when the file cannot be read or a line is not a record.
int TouchScriptLoad(const char* path);

// Raw coordinates that the pointer scaling turns into screen pixel (x, y) while the
// calibration offsets are zero; valid for x 0..319 and y 0..239 at least.
TouchRecord TouchRecordForPoint(int pen, int x, int y);

// Writes the record as the driver's 16-byte sample, in the machine's byte order, into the
// first `size` bytes of the buffer at most; gives the number of bytes written.
size_t TouchRecordCopy(const TouchRecord& record, void* buffer, size_t size);
