#include <cstdlib>
#include <cstring>

#include "platform/display.h"

#ifdef TAPWISE_HAVE_X11
#include <X11/Xlib.h>
#endif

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

#ifdef TAPWISE_HAVE_X11
namespace {

struct DisplayServer {
  Display* held;
};

DisplayServer displayServer;

}  // namespace

void DisplayHoldServer() {
  const char* driver = getenv("SDL_VIDEODRIVER");
  if (!EnvironmentHas("DISPLAY") || (driver != nullptr && strcmp(driver, "x11") != 0)) return;
  if (displayServer.held == nullptr) displayServer.held = XOpenDisplay(nullptr);
}

void DisplayReleaseServer() {
  if (displayServer.held == nullptr) return;
  XCloseDisplay(displayServer.held);
  displayServer.held = nullptr;
}
#else
// Built without Xlib: SDL's start alone, tried again when it meets a reset.
void DisplayHoldServer() {}

void DisplayReleaseServer() {}
#endif
