// Preloaded into the program to make its plain operator new fail once, for the one size
// named by the environment variable TAPWISE_REFUSE_NEW_SIZE, and to ask the program to quit
// at that moment (SIGINT, which SDL turns into a quit request): the run must go on past the
// failure and end through its shutdown.
#include <csignal>
#include <cstdlib>
#include <new>

static long refuseSize = -2;  // not read yet

void* operator new(std::size_t size) {
  if (refuseSize == -2) {
    const char* text = std::getenv("TAPWISE_REFUSE_NEW_SIZE");
    refuseSize = text != nullptr ? std::atol(text) : -1;
  }
  if (static_cast<long>(size) == refuseSize) {
    refuseSize = -1;
    std::raise(SIGINT);
    throw std::bad_alloc();
  }
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}
