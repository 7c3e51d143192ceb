// The heap in use where the C library cannot say it (musl has no mallinfo): the static test
// programs are linked with --wrap for the malloc family (see tests/CMakeLists.txt), and
// these wrappers count what each block holds, as malloc_usable_size reports it, and fill new
// blocks with a pattern while a test asks them to (glibc's M_PERTURB).
#include <malloc.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void __real_free(void* block);

static size_t inUse;  // sums only grow and shrink under the callers' own order

static int perturb;  // 0: off
// calloc and realloc may call malloc and free themselves: what they do inside counts once,
// as theirs
static __thread int inside;

static size_t Held(void* block) { return block != NULL ? malloc_usable_size(block) : 0; }

void* __wrap_malloc(size_t size) {
  void* block = __real_malloc(size);
  if (inside) return block;
  __atomic_add_fetch(&inUse, Held(block), __ATOMIC_RELAXED);
  if (block != NULL && perturb != 0) memset(block, perturb, size);
  return block;
}

void* __wrap_calloc(size_t count, size_t size) {
  inside += 1;
  void* block = __real_calloc(count, size);
  inside -= 1;
  __atomic_add_fetch(&inUse, Held(block), __ATOMIC_RELAXED);
  return block;
}

void* __wrap_realloc(void* block, size_t size) {
  size_t before = Held(block);
  inside += 1;
  void* moved = __real_realloc(block, size);
  inside -= 1;
  if (moved == NULL && size != 0) return NULL;  // the old block stays as it was
  __atomic_sub_fetch(&inUse, before, __ATOMIC_RELAXED);
  __atomic_add_fetch(&inUse, Held(moved), __ATOMIC_RELAXED);
  return moved;
}

void __wrap_free(void* block) {
  if (!inside) __atomic_sub_fetch(&inUse, Held(block), __ATOMIC_RELAXED);
  __real_free(block);
}

size_t HeapCountInUse(void) { return __atomic_load_n(&inUse, __ATOMIC_RELAXED); }

void HeapCountPerturb(int byte) { perturb = byte & 0xFF; }
