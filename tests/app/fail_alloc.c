// Preloaded into the program to refuse one allocation size, named by the environment
// variable TAPWISE_FAIL_ALLOC_SIZE, so that a set-up step deep inside SDL fails for real.
#include <stdlib.h>

extern void* __libc_malloc(size_t size);

static long failSize = -2;  // not read yet

void* malloc(size_t size) {
  if (failSize == -2) {
    const char* text = getenv("TAPWISE_FAIL_ALLOC_SIZE");
    failSize = text != NULL ? atol(text) : -1;
  }
  if ((long)size == failSize) return NULL;
  return __libc_malloc(size);
}
