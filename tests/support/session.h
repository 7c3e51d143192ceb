// Recorded sessions: one line per logic step with the touch sample the panel gives in that
// step, the pad and key events that arrive before it, and a digest of the frame drawn.
// Line format: "<pen> <rawX> <rawY> [j+N|j-N|k+N|k-N|quit]... [=digest]"
//   j+N / j-N: pad 0 button N down / up; k+N / k-N: key with SDL key value N down / up.
#pragma once

#include <SDL/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/touch_script.h"

struct SessionStep {
  TouchRecord touch;
  std::vector<std::string> events;
  bool hasDigest = false;
  uint32_t digest = 0;
};

std::vector<SessionStep> SessionLoad(const std::string& path);  // '#' lines are comments
void SessionSave(const std::string& path, const std::vector<SessionStep>& steps,
                 const std::string& heading);
void SessionPushEvents(const SessionStep& step);  // onto SDL's queue, in order
uint32_t SessionFrameDigest(SDL_Surface* display);  // FNV-1a over the visible pixels
