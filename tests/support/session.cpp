#include "tests/support/session.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/support/test_support.h"

std::vector<SessionStep> SessionLoad(const std::string& path) {
  std::vector<SessionStep> steps;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    SessionStep step;
    unsigned pen = 0, rawX = 0, rawY = 0;
    fields >> pen >> rawX >> rawY;
    step.touch = {static_cast<uint16_t>(pen), static_cast<uint16_t>(rawX),
                  static_cast<uint16_t>(rawY)};
    std::string token;
    while (fields >> token) {
      if (token[0] == '=') {
        step.hasDigest = true;
        step.digest = static_cast<uint32_t>(std::stoul(token.substr(1), nullptr, 16));
      } else {
        step.events.push_back(token);
      }
    }
    steps.push_back(step);
  }
  return steps;
}

void SessionSave(const std::string& path, const std::vector<SessionStep>& steps,
                 const std::string& heading) {
  std::ofstream out(path);
  out << heading;
  for (const SessionStep& step : steps) {
    out << step.touch.pen << ' ' << step.touch.rawX << ' ' << step.touch.rawY;
    for (const std::string& event : step.events) out << ' ' << event;
    if (step.hasDigest) {
      char digest[16];
      snprintf(digest, sizeof digest, "=%08x", step.digest);
      out << ' ' << digest;
    }
    out << '\n';
  }
}

void SessionPushEvents(const SessionStep& step) {
  for (const std::string& event : step.events) {
    if (event == "quit") {
      PushQuit();
      continue;
    }
    bool down = event.size() > 2 && event[1] == '+';
    int number = std::stoi(event.substr(2));
    if (event[0] == 'j') PushJoyButton(down, 0, number);
    if (event[0] == 'k') PushKey(down, static_cast<SDLKey>(number));
  }
}

uint32_t SessionFrameDigest(SDL_Surface* display) {
  uint32_t hash = 2166136261u;
  for (int y = 0; y < display->h; ++y) {
    const Uint8* row = static_cast<const Uint8*>(display->pixels) + y * display->pitch;
    for (int i = 0; i < display->w * display->format->BytesPerPixel; ++i) {
      hash = (hash ^ row[i]) * 16777619u;
    }
  }
  return hash;
}
