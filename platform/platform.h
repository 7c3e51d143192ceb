// What the linked platform is, for a recorded session's header, the probe and the input
// module: its name, where its touch samples come from, whether reading them needs the
// window, and whether its keyboard stands in for the pad's buttons.
#pragma once

struct PlatformInfo {
  const char* name;
  const char* touchSource;
  int touchNeedsWindow;  // 1 when the panel is emulated over the program's window
  int keysStandForPad;   // 1 when keys reach the pad buttons no other key does (L, R, START...)
};

PlatformInfo PlatformDescribe();
