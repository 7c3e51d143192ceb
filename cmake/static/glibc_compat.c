/* The few GNU C library entry points that prebuilt code in the handheld's static build asks
 * for and musl does not have. The cross compiler's libstdc++ was built against glibc, and
 * so were the Debian archives the build takes whole (libevdev and SDL_image, see
 * tools/handheld-libs.sh): their objects call glibc's checked printf family
 * (_FORTIFY_SOURCE) and libstdc++ tests __libc_single_threaded. Everything else they need (the ctype tables,
 * __newlocale and friends, __isoc99_sscanf, the 32-bit time calls) musl keeps for glibc's programs itself. Built into
 * the tree as libglibc_compat.a, linked after every library and before musl. */
#define _GNU_SOURCE
#include <setjmp.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

/* glibc sets this to 1 while the process has one thread, and libstdc++ then counts its
 * references without atomic operations. SDL starts threads (audio) that libstdc++ cannot
 * see, so the answer is always "maybe more than one". */
char __libc_single_threaded = 0;

/* The checked variants: glibc passes the object size the compiler knew; a write past it
 * ends the program, as glibc's own checks do. */

int __vsnprintf_chk(char* out, size_t size, int flag, size_t objectSize, const char* format, va_list args) {
  (void)flag;
  if (size > objectSize) abort();
  return vsnprintf(out, size, format, args);
}

int __snprintf_chk(char* out, size_t size, int flag, size_t objectSize, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int written = __vsnprintf_chk(out, size, flag, objectSize, format, args);
  va_end(args);
  return written;
}

int __vsprintf_chk(char* out, int flag, size_t objectSize, const char* format, va_list args) {
  (void)flag;
  if (objectSize == 0) abort();
  int written = vsnprintf(out, objectSize, format, args);
  if (written < 0 || (size_t)written >= objectSize) abort();
  return written;
}

int __sprintf_chk(char* out, int flag, size_t objectSize, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int written = __vsprintf_chk(out, flag, objectSize, format, args);
  va_end(args);
  return written;
}

int __vfprintf_chk(FILE* stream, int flag, const char* format, va_list args) {
  (void)flag;
  return vfprintf(stream, format, args);
}

int __fprintf_chk(FILE* stream, int flag, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int written = vfprintf(stream, format, args);
  va_end(args);
  (void)flag;
  return written;
}

int __vasprintf_chk(char** out, int flag, const char* format, va_list args) {
  (void)flag;
  return vasprintf(out, format, args);
}

int __asprintf_chk(char** out, int flag, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int written = vasprintf(out, format, args);
  va_end(args);
  (void)flag;
  return written;
}

/* glibc checks that the jump goes up the stack; musl's longjmp is the jump itself. */
_Noreturn void __longjmp_chk(jmp_buf target, int value) { longjmp(target, value); }
