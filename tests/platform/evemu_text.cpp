#include "tests/platform/evemu_text.h"

#include <linux/input.h>

#include <cstdio>
#include <initializer_list>

namespace {

struct Axis {
  unsigned code;
  int minimum;
  int maximum;
};

void AppendHexBytes(std::string* text, const char* tag, const unsigned char* bytes, int count) {
  for (int start = 0; start < count; start += 8) {
    *text += tag;
    for (int i = start; i < start + 8; ++i) {
      char hex[4];
      snprintf(hex, sizeof hex, " %02x", i < count ? bytes[i] : 0);
      *text += hex;
    }
    *text += "\n";
  }
}

void SetBit(unsigned char* bytes, unsigned bit) { bytes[bit / 8] |= static_cast<unsigned char>(1u << (bit % 8)); }

// As evemu-describe writes it, for a direct-input device (a panel over a screen).
std::string Describe(const char* name, std::initializer_list<unsigned> keyCodes, std::initializer_list<Axis> axes,
                     std::initializer_list<unsigned> relCodes = {}) {
  std::string text = "# EVEMU 1.3\n# Input device name: \"" + std::string(name) + "\"\n";
  text += "N: " + std::string(name) + "\nI: 0018 0000 0000 0000\n";
  unsigned char props[8] = {};
  SetBit(props, INPUT_PROP_DIRECT);
  AppendHexBytes(&text, "P:", props, sizeof props);
  unsigned char types[8] = {};
  unsigned char keys[KEY_CNT / 8] = {};
  unsigned char abs[ABS_CNT / 8] = {};
  unsigned char rel[REL_CNT / 8] = {};
  SetBit(types, EV_SYN);
  if (keyCodes.size() > 0) SetBit(types, EV_KEY);
  if (axes.size() > 0) SetBit(types, EV_ABS);
  if (relCodes.size() > 0) SetBit(types, EV_REL);
  for (unsigned key : keyCodes) SetBit(keys, key);
  for (const Axis& axis : axes) SetBit(abs, axis.code);
  for (unsigned code : relCodes) SetBit(rel, code);
  AppendHexBytes(&text, "B: 00", types, sizeof types);
  AppendHexBytes(&text, "B: 01", keys, sizeof keys);
  AppendHexBytes(&text, "B: 02", rel, sizeof rel);
  AppendHexBytes(&text, "B: 03", abs, sizeof abs);
  for (const Axis& axis : axes) {
    char line[64];
    snprintf(line, sizeof line, "A: %02x %d %d 0 0 0\n", axis.code, axis.minimum, axis.maximum);
    text += line;
  }
  return text;
}

std::string Event(long long time, unsigned type, unsigned code, int value) {
  char line[64];
  snprintf(line, sizeof line, "E: %lld.%06lld %04x %04x %04d\n", time / 1000000, time % 1000000, type, code, value);
  return line;
}

}  // namespace

std::string EvemuTouchPanel(const char* name, int xMin, int xMax, int yMin, int yMax) {
  return Describe(name, {BTN_TOUCH}, {{ABS_X, xMin, xMax}, {ABS_Y, yMin, yMax}, {ABS_PRESSURE, 0, 255}});
}

std::string EvemuPressurePanel(const char* name, int xMax, int yMax) {
  return Describe(name, {}, {{ABS_X, 0, xMax}, {ABS_Y, 0, yMax}, {ABS_PRESSURE, 0, 1023}});
}

std::string EvemuPanelWithoutY(const char* name) { return Describe(name, {BTN_TOUCH}, {{ABS_X, 0, 4095}}); }

std::string EvemuAxesOnly(const char* name) { return Describe(name, {}, {{ABS_X, 0, 4095}, {ABS_Y, 0, 4095}}); }

// As qemu's tablets report themselves: three buttons, a wheel and X and Y over 0..32767.
std::string EvemuTablet(const char* name) {
  return Describe(name, {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}, {{ABS_X, 0, 32767}, {ABS_Y, 0, 32767}}, {REL_WHEEL});
}

std::string EvemuPenPointer(const char* name) {
  return Describe(name, {BTN_TOOL_PEN, BTN_STYLUS}, {{ABS_X, 0, 32767}, {ABS_Y, 0, 32767}});
}

std::string EvemuMouse(const char* name) {
  return Describe(name, {BTN_LEFT, BTN_RIGHT}, {}, {REL_X, REL_Y, REL_WHEEL});
}

std::string EvemuAbsoluteMouse(const char* name) {
  return Describe(name, {BTN_LEFT, BTN_RIGHT}, {{ABS_X, 0, 32767}, {ABS_Y, 0, 32767}}, {REL_X, REL_Y});
}

std::string EvemuKeyboard(const char* name) { return Describe(name, {KEY_A, KEY_B, KEY_ENTER}, {}); }

std::string EvemuReport(long long time) { return Event(time, EV_SYN, SYN_REPORT, 0); }

std::string EvemuFrame(long long time, int touch, int x, int y) {
  std::string text;
  if (touch >= 0) text += Event(time, EV_KEY, BTN_TOUCH, touch);
  text += Event(time, EV_ABS, ABS_X, x) + Event(time, EV_ABS, ABS_Y, y);
  return text + EvemuReport(time);
}

namespace {

std::string ButtonFrame(long long time, unsigned button, int down, int x, int y) {
  std::string text;
  if (down >= 0) text += Event(time, EV_KEY, button, down);
  text += Event(time, EV_ABS, ABS_X, x) + Event(time, EV_ABS, ABS_Y, y);
  return text + EvemuReport(time);
}

}  // namespace

std::string EvemuTabletFrame(long long time, int down, int x, int y) { return ButtonFrame(time, BTN_LEFT, down, x, y); }

std::string EvemuPenFrame(long long time, int down, int x, int y) {
  return ButtonFrame(time, BTN_TOOL_PEN, down, x, y);
}

std::string EvemuPressureFrame(long long time, int pressure, int x, int y) {
  return Event(time, EV_ABS, ABS_PRESSURE, pressure) + Event(time, EV_ABS, ABS_X, x) + Event(time, EV_ABS, ABS_Y, y) +
         EvemuReport(time);
}

std::string EvemuKeyPress(long long time) { return Event(time, EV_KEY, KEY_A, 1) + EvemuReport(time); }

std::string EvemuLift(long long time) { return Event(time, EV_KEY, BTN_TOUCH, 0) + EvemuReport(time); }
