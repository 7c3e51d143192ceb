// Whether there is a display for SDL to open before it is started. The desktop build has
// none without an X display, unless a video driver is asked for by name; the handheld's
// framebuffer is always there.
#pragma once

int DisplayAvailable();  // 1, or 0 when SDL would fall back to drawing into the terminal
