// Desktop touch panel: a panel emulated over the 320 x 240 window, the left mouse button
// being the pen. Tests may put another mouse under it.
#pragma once

// What the panel needs of the mouse: its position in window pixels, whether the left
// button is down, and whether the mouse is over the window.
struct TouchPanelMouse {
  int x;
  int y;
  int leftButton;
  int inWindow;
};

typedef TouchPanelMouse (*TouchPanelMouseQuery)();

void TouchPanelSetMouse(TouchPanelMouseQuery query);  // null puts SDL's mouse back
