// Input-event devices written as evemu text for the evdev stand-in: descriptions as
// evemu-describe prints them, and event lines with their times in microseconds. (Apart
// from the input module's header, whose pad bit names the kernel's header also uses.)
#pragma once

#include <string>

// A touch panel with BTN_TOUCH and the given X and Y ranges.
std::string EvemuTouchPanel(const char* name, int xMin, int xMax, int yMin, int yMax);
// A panel whose pen comes from ABS_PRESSURE 0..1023 alone: no touch button.
std::string EvemuPressurePanel(const char* name, int xMax, int yMax);
std::string EvemuPanelWithoutY(const char* name);  // BTN_TOUCH and ABS_X only
std::string EvemuKeyboard(const char* name);       // a few keys, no axes
std::string EvemuAxesOnly(const char* name);       // ABS_X and ABS_Y, no pen state at all
// Pointing devices without BTN_TOUCH: a tablet (BTN_LEFT, REL_WHEEL), a pen tablet
// (BTN_TOOL_PEN), a mouse (REL_X and REL_Y) and a mouse that also reports ABS_X and ABS_Y.
std::string EvemuTablet(const char* name);
std::string EvemuPenPointer(const char* name);
std::string EvemuMouse(const char* name);
std::string EvemuAbsoluteMouse(const char* name);

std::string EvemuReport(long long time);
// One frame: BTN_TOUCH (-1 leaves it out), X and Y, then the report.
std::string EvemuFrame(long long time, int touch, int x, int y);
// One frame of the tablet (BTN_LEFT) and of the pen tablet (BTN_TOOL_PEN): the pen button
// (-1 leaves it out), X and Y, then the report.
std::string EvemuTabletFrame(long long time, int down, int x, int y);
std::string EvemuPenFrame(long long time, int down, int x, int y);
// One frame of the pressure panel: pressure, X and Y, then the report.
std::string EvemuPressureFrame(long long time, int pressure, int x, int y);
std::string EvemuLift(long long time);      // BTN_TOUCH up, then the report
std::string EvemuKeyPress(long long time);  // KEY_A down, then the report
