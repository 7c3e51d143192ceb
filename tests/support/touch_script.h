// The scripted touch panel that test programs link in place of a platform's touch device:
// its reads hand out a list of samples, one per read. After the list runs out, the last
// sample repeats.
#pragma once

#include <vector>

#include "platform/touch.h"

void TouchScriptReset();                  // device present (an open one stays open), empty list, counters cleared
void TouchScriptSetMissing(int missing);  // 1: the device does not open
void TouchScriptAppend(const TouchSample& sample);  // with the raw coordinates as device values
// A read as given, device values and reports and all.
void TouchScriptAppendRead(const TouchRead& read, const std::vector<TouchReport>& reports = {});
void TouchScriptSetInfo(const TouchDeviceInfo& info);  // what the device says of itself
void TouchScriptFailReads(int count, long result);     // the next `count` reads give `result` bytes (-1 or short)
int TouchScriptReads();                                // reads made since the reset
int TouchScriptCloses();                               // closes made since the reset
int TouchScriptOpenFlags();                            // the flags of the latest open
const char* TouchScriptOpenPath();                     // the path the latest open reached (a chosen one wins)
int TouchScriptWaits();                                // waits for the device since the reset
int TouchScriptGrabbed();                              // 1 while the device is taken exclusively
