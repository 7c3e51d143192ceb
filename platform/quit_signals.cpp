#include <pthread.h>

#include "platform/display.h"

// Apart from SDL's start: the input module holds the signals too, and a program that links it
// without a platform flavour (a fuzz target) must not need what the start calls.
void DisplayHoldQuitSignals(sigset_t* previous) {
  sigset_t quitSignals;
  sigemptyset(&quitSignals);
  sigaddset(&quitSignals, SIGINT);
  sigaddset(&quitSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &quitSignals, previous);
}

void DisplayReleaseQuitSignals(const sigset_t& previous) { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
