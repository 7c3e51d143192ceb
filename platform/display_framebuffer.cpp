#include "platform/display.h"

int DisplayAvailable() { return 1; }

const char* DisplayDriverWanted() { return nullptr; }

// A framebuffer has no server to keep.
void DisplayHoldServer() {}

void DisplayReleaseServer() {}
