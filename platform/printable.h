// Text from outside the program shown on one line, in the terminal or in a session file's
// header: a device's name, a file's name. Its control characters are shown as '?', so that
// none of them can move the cursor, clear the screen or end the line.
#pragma once

#include <cstddef>

// Copies text into out (size bytes, NUL included) with every control character, C0, DEL
// and C1 (as UTF-8, U+0080 to U+009F), replaced by '?'; other UTF-8 stays as it is. A text
// that does not fit is cut; gives 0, or -1 when it was cut.
int PrintableCopy(char* out, size_t size, const char* text);
