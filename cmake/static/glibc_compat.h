/* Forced into every C++ file of the handheld's static build (musl). The cross compiler's
 * libstdc++ headers were configured for the GNU C library: they test its version and name
 * its locale type and character-class bits. musl keeps the same locale and ctype entry
 * points (__newlocale, __ctype_b_loc, ...) with the same tables, so naming them here is
 * all the headers need; the compiled libstdc++ finds its remaining few in glibc_compat.c. */
#ifndef TAPWISE_GLIBC_COMPAT_H
#define TAPWISE_GLIBC_COMPAT_H

/* no GNU C library version: libstdc++ takes its portable paths */
#define __GLIBC_PREREQ(major, minor) 0

#ifdef __cplusplus
#include <locale.h>
typedef locale_t __locale_t;
/* glibc's <ctype.h> bits on a little-endian machine, as libstdc++'s ctype<char> was built */
enum {
  _ISupper = 0x100,
  _ISlower = 0x200,
  _ISalpha = 0x400,
  _ISdigit = 0x800,
  _ISxdigit = 0x1000,
  _ISspace = 0x2000,
  _ISprint = 0x4000,
  _ISgraph = 0x8000,
  _ISblank = 0x1,
  _IScntrl = 0x2,
  _ISpunct = 0x4,
  _ISalnum = 0x8
};
#endif

#endif
