#include "app/status_line.h"

#include <cstdarg>
#include <cstdio>

#include "text/text.h"

namespace {

char statusLine[STATUS_LINE_SIZE];

}  // namespace

void StatusPrint(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(statusLine, STATUS_LINE_LIMIT, format, arguments);
  va_end(arguments);
  TextPrint(statusLine);
}
