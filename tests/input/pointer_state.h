// The pointer as the input module's getters show it, comparable and printable in tests.
#pragma once

#include <ostream>

#include "input/input.h"

struct Pointer {
  int x;
  int y;
  int button;
  bool operator==(const Pointer& other) const { return x == other.x && y == other.y && button == other.button; }
};

inline std::ostream& operator<<(std::ostream& out, const Pointer& pointer) {
  return out << "(" << pointer.x << ", " << pointer.y << ") pen " << pointer.button;
}

inline Pointer CurrentPointer() { return {PointerX(), PointerY(), PointerButton()}; }
