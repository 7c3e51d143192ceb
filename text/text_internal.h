// Read-only views of the text overlay's state, for tests.
#pragma once

int TextEnabled();                // 1 while the overlay draws
int TextLineCount();              // lines queued so far in this frame
const char* TextLine(int index);  // a queued line, or null outside 0..TextLineCount()-1
