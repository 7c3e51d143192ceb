// Status lines: formats one line into the shared 128-byte status buffer and queues it on
// the text overlay. The entry point and the demo sequencer both print through it.
#pragma once

const int STATUS_LINE_SIZE = 128;
const int STATUS_LINE_LIMIT = 127;  // the size given to every formatting call

void StatusPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
