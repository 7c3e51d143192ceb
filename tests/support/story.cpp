#include "tests/support/story.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

void NamedSteps::Add(int pen, int x, int y, const std::string& events) { steps.push_back(PenStep(pen, x, y, events)); }

void NamedSteps::Add(const std::string& name, int pen, int x, int y, const std::string& events) {
  if (!names.emplace(name, steps.size()).second) ADD_FAILURE() << "two steps named " << name;
  Add(pen, x, y, events);
}

size_t NamedSteps::At(const std::string& name) const {
  auto found = names.find(name);
  if (found != names.end()) return found->second;
  ADD_FAILURE() << "no step named " << name;
  return steps.empty() ? 0 : steps.size() - 1;
}

NamedSteps PersonsStory() {
  NamedSteps story;
  story.Add("calibrated", 0, 0, 239);  // the first pen-up sample sets zero offsets
  story.Add("demo one created", 0, 0, 239);
  story.Add("demo one start view", 0, 0, 239);
  story.Add(0, 0, 239);
  story.Add("demo one waits", 0, 0, 239);
  story.Add("demo one touched", 1, 100, 100);
  story.Add("demo one touch lifted", 0, 100, 100);
  story.Add("demo one play", 0, 100, 100);  // the square in the middle
  story.Add(0, 100, 100);
  story.Add("square taken", 1, 190, 120);         // 30 px right of the centre
  story.Add("square pulled", 1, 205, 120);        // by 15 px
  story.Add("square pulled again", 1, 220, 120);  // and 15 more
  story.Add("square turned", 1, 190, 150);        // a quarter turn, no pull
  story.Add("square let go", 0, 190, 150);
  story.Add("R down", 0, 190, 150, "j0+11");  // deletes demo one
  story.Add("R up", 0, 190, 150, "j0-11");    // demo two is created
  story.Add("demo two start view", 0, 190, 150);
  story.Add(0, 190, 150);
  story.Add("demo two touched", 1, 50, 50);
  story.Add(0, 50, 50);
  story.Add("demo two play", 0, 50, 50);  // the disc in the middle
  story.Add("disc picked up", 1, 160, 120);
  story.Add("disc dragged", 1, 180, 120);  // 20 px right
  story.Add("disc flung", 1, 200, 120);    // and 20 more, the last held step
  story.Add("disc glides", 0, 200, 120);   // let go: glides, bounces off the right edge
  for (int i = 0; i < 11; ++i) story.Add(0, 200, 120);
  story.Add("volume up", 0, 200, 120, "j0+16");  // 112
  story.Add(0, 200, 120, "j0-16");
  story.Add("volume up again", 0, 200, 120, "j0+16");  // 128
  story.Add(0, 200, 120, "j0-16");
  story.Add("volume down", 0, 200, 120, "j0+17");  // 112
  story.Add("START down", 0, 200, 120, "j0-17 j0+8");
  story.Add("START with SELECT", 0, 200, 120, "j0+9");  // the hand-over
  return story;
}
