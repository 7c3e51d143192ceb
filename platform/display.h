// Whether there is a display for SDL to open before it is started, and SDL's start itself,
// which a resetting X server can refuse for a moment. The desktop build has no display
// without an X display, unless a video driver is asked for by name; the handheld's
// framebuffer is always there.
#pragma once

#include <SDL/SDL.h>
#include <signal.h>

int DisplayAvailable();  // 1, or 0 when SDL would fall back to drawing into the terminal
// The video driver SDL must start on, or null to leave the choice to SDL. Left to itself,
// SDL goes on to its console and text-mode drivers when X refuses it, so the desktop takes
// X11 where there is an X display and no driver was asked for by name; the handheld takes
// the driver SDL finds.
const char* DisplayDriverWanted();
// SDL_Init(flags), on the driver wanted, tried again for about a second while the video
// start fails, as it does on an X server that is resetting; 0, or -1 as SDL_Init gives it.
// A SIGINT or SIGTERM that comes during the start is a quit request once SDL has started.
int DisplayStartSdl(Uint32 flags);
// SIGINT and SIGTERM, which SDL turns into quit requests, held back while SDL cannot queue
// them, then let through again with the mask as it was before.
void DisplayHoldQuitSignals(sigset_t* previous);
void DisplayReleaseQuitSignals(const sigset_t& previous);
// A connection of the program's own to the display server SDL is about to start on, held
// while SDL starts so that the server keeps a client (nothing where there is no such
// server or it refuses); and its release once SDL holds connections of its own.
void DisplayHoldServer();
void DisplayReleaseServer();
