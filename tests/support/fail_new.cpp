#include "tests/support/fail_new.h"

#include <cstdlib>
#include <new>

namespace {

bool failNextAllocation = false;

}  // namespace

void FailNextAllocation() { failNextAllocation = true; }

// Every form of the global allocation functions is replaced, so that each pair matches
// (the sanitizers check that), and the plain form can be made to fail on request.
// GCC cannot see that these replace the global pairs, so it takes free() for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static void* Allocate(std::size_t size) {
  if (failNextAllocation) {
    failNextAllocation = false;
    return nullptr;
  }
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size) {
  if (void* memory = Allocate(size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
