// A built program started the way a person or a device menu starts it: in a child of its
// own, from a folder, with SDL's drivers and further variables set, its two output streams
// read apart, a signal sent when the run has come far enough, and a deadline after which it
// counts as hung and is killed.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <csignal>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct Ran {
  int status;  // exit status, -1 when killed by a signal, -3 when it hung
  std::string out;
  std::string err;
  int killedBy;  // the signal that ended it, or 0
  pid_t pid;
};

struct ProgramRun {
  std::string program = std::string(TAPWISE_RUN_DIR) + "/tapwise";
  std::vector<std::string> arguments;
  std::string folder = TAPWISE_RUN_DIR;                          // the working directory
  const char* videoDriver = "dummy";                             // null leaves SDL_VIDEODRIVER unset
  const char* audioDriver = "dummy";                             // null leaves SDL_AUDIODRIVER unset
  bool keepDisplay = false;                                      // otherwise DISPLAY is unset
  std::vector<std::pair<std::string, std::string>> environment;  // further variables
  rlim_t fileLimit = RLIM_INFINITY;                              // caps the files it writes, as a full disk would
  int closedFd = -1;                                             // a standard descriptor it starts without
  std::string outputFile;                                        // standard output into this file rather than `out`
  int closeOutAfterLines = 0;  // the reader of standard output leaves after this many lines
  // Asked whenever output arrives and every few milliseconds until it holds; then the
  // program gets `signal` once it has a handler for it (or has ended).
  std::function<bool(pid_t pid, const Ran& sofar)> signalWhen;
  int signal = SIGTERM;
  // In the child just before the program replaces it (its folder and variables set): what
  // a test needs there, such as a mount namespace of its own. It may end the child with
  // _exit, which the caller then sees as the status.
  std::function<void()> inChild;
  int hangSeconds = 30;
};

Ran RunProgram(const ProgramRun& run);

// Conditions for `signalWhen`.
std::function<bool(pid_t, const Ran&)> WhenPrinted(const std::string& text, bool onErr = false);
std::function<bool(pid_t, const Ran&)> WhenLines(int lines, bool onErr = false);
std::function<bool(pid_t, const Ran&)> WhenStarted();  // at once: only the handler is waited for
// Once the main thread waits in the frame loop's pacing, start-up done.
std::function<bool(pid_t, const Ran&)> WhenInTheLoop();
