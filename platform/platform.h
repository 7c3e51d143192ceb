// What the linked platform is, for a recorded session's header and for the probe: its
// name, where its touch samples come from, and whether reading them needs the window.
#pragma once

struct PlatformInfo {
  const char* name;
  const char* touchSource;
  int touchNeedsWindow;  // 1 when the panel is emulated over the program's window
};

PlatformInfo PlatformDescribe();
