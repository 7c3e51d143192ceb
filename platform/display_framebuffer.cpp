#include "platform/display.h"

int DisplayAvailable() { return 1; }
