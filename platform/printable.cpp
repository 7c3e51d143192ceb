#include "platform/printable.h"

namespace {

const unsigned char UTF8_C1_LEAD = 0xC2;  // U+0080..U+00BF: C2 80..C2 BF

bool PrintableIsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A C1 control in UTF-8: the lead byte C2 followed by 80..9F.
bool PrintableIsC1(const unsigned char* p) { return p[0] == UTF8_C1_LEAD && p[1] >= 0x80 && p[1] <= 0x9F; }

}  // namespace

int PrintableCopy(char* out, size_t size, const char* text) {
  if (size == 0) return -1;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  size_t used = 0;
  while (*p != '\0' && used + 1 < size) {
    if (PrintableIsC1(p)) {
      out[used++] = '?';
      p += 2;
    } else {
      out[used++] = PrintableIsControl(*p) ? '?' : static_cast<char>(*p);
      p += 1;
    }
  }
  out[used] = '\0';
  return *p == '\0' ? 0 : -1;
}
