#include "platform/display.h"

int DisplayAvailable() { return 1; }

const char* DisplayDriverWanted() { return nullptr; }
