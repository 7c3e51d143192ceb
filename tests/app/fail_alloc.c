// Preloaded into the program to refuse one allocation size, named by the environment
// variable TAPWISE_FAIL_ALLOC_SIZE, so that a set-up step deep inside SDL fails for real;
// and to end the program with status ALLOC_LIMIT_STATUS at the first allocation above
// TAPWISE_ALLOC_LIMIT bytes, a buffer the program must never take.
#include <stdlib.h>
#include <unistd.h>

#define ALLOC_LIMIT_STATUS 86

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);

static long failSize = -2;  // not read yet
static long limit = -1;

static void ReadSettings(void) {
  if (failSize != -2) return;
  const char* text = getenv("TAPWISE_FAIL_ALLOC_SIZE");
  failSize = text != NULL ? atol(text) : -1;
  text = getenv("TAPWISE_ALLOC_LIMIT");
  limit = text != NULL ? atol(text) : -1;
}

static void CheckLimit(size_t size) {
  if (limit >= 0 && size > (size_t)limit) _exit(ALLOC_LIMIT_STATUS);
}

void* malloc(size_t size) {
  ReadSettings();
  if ((long)size == failSize) return NULL;
  CheckLimit(size);
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  ReadSettings();
  if (size != 0 && count > (size_t)-1 / size) return NULL;
  CheckLimit(count * size);
  return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
  ReadSettings();
  CheckLimit(size);
  return __libc_realloc(block, size);
}
