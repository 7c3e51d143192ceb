// Scripted sessions of named steps for the whole-program tests: a check looks its step up
// by name, so a step put in between moves no check onto another frame. PersonsStory is
// the session a person plays from the start to the hand-over; the recorded story
// (tests/data/story.session) holds the same steps.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "session/session.h"

class NamedSteps {
 public:
  // A step of a pen sample at screen pixel (x, y) with events written as in a session file
  // ("j0+11 k-113"); the named form gives the step a name no other step has.
  void Add(int pen, int x, int y, const std::string& events = "");
  void Add(const std::string& name, int pen, int x, int y, const std::string& events = "");
  // The index of a named step; an unknown name fails the test and gives the last step.
  size_t At(const std::string& name) const;

  std::vector<SessionStep> steps;

 private:
  std::map<std::string, size_t> names;
};

// Calibrate, start demo one, take, pull and turn the square, switch to demo two, fling the
// disc into the right edge, change the volume, quit with START and SELECT.
NamedSteps PersonsStory();
