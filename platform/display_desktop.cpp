#include <cstdlib>

#include "platform/display.h"

static int EnvironmentHas(const char* name) {
  const char* value = getenv(name);
  return value != nullptr && value[0] != '\0';
}

// Left to itself without an X display, SDL picks its text-mode driver and draws the frames
// as coloured characters into the terminal.
int DisplayAvailable() { return EnvironmentHas("SDL_VIDEODRIVER") || EnvironmentHas("DISPLAY"); }

const char* DisplayDriverWanted() {
  return !EnvironmentHas("SDL_VIDEODRIVER") && EnvironmentHas("DISPLAY") ? "x11" : nullptr;
}
