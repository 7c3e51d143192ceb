#include "tests/support/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "tests/support/test_support.h"

static bool HandlesSignal(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) == 0) {
      unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      return (mask >> (signal - 1)) & 1;
    }
  }
  return false;
}

// Ended and waiting to be reaped, or gone.
static bool HasEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z';
}

static bool IsSleep(long number) {
#ifdef SYS_clock_nanosleep
  if (number == SYS_clock_nanosleep) return true;
#endif
#ifdef SYS_clock_nanosleep_time64
  if (number == SYS_clock_nanosleep_time64) return true;
#endif
  return number == SYS_nanosleep;
}

// The main thread waits in nanosleep only in the frame loop's pacing (SDL_Delay); it reads
// "running" while it runs. A program that has ended reads as asleep, so the caller goes on.
static bool SleepsInTheLoop(pid_t pid) {
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  std::string first;
  if (!(syscall >> first)) return true;
  if (first == "running") return false;
  long number = std::strtol(first.c_str(), nullptr, 10);
  return IsSleep(number);
}

static const std::string& Watched(const Ran& sofar, bool onErr) { return onErr ? sofar.err : sofar.out; }

std::function<bool(pid_t, const Ran&)> WhenPrinted(const std::string& text, bool onErr) {
  return [text, onErr](pid_t, const Ran& sofar) { return Watched(sofar, onErr).find(text) != std::string::npos; };
}

std::function<bool(pid_t, const Ran&)> WhenLines(int lines, bool onErr) {
  return [lines, onErr](pid_t, const Ran& sofar) {
    const std::string& text = Watched(sofar, onErr);
    return std::count(text.begin(), text.end(), '\n') >= lines;
  };
}

std::function<bool(pid_t, const Ran&)> WhenStarted() {
  return [](pid_t, const Ran&) { return true; };
}

std::function<bool(pid_t, const Ran&)> WhenInTheLoop() {
  // A signal in the middle of start-up breaks reads there (SDL's handler does not ask for
  // them to restart), so a test of what start-up loads waits for the loop.
  return [](pid_t pid, const Ran&) { return HasEnded(pid) || SleepsInTheLoop(pid); };
}

[[noreturn]] static void ChildStart(const ProgramRun& run, int outFds[2], int errFds[2]) {
  int output = run.outputFile.empty() ? outFds[1] : open(run.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (output < 0) _exit(93);
  dup2(output, STDOUT_FILENO);
  dup2(errFds[1], STDERR_FILENO);
  for (int fd : {outFds[0], outFds[1], errFds[0], errFds[1]}) close(fd);
  if (output != outFds[1]) close(output);
  struct rlimit limit = {run.fileLimit, run.fileLimit};
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(93);
  if (run.videoDriver != nullptr) {
    setenv("SDL_VIDEODRIVER", run.videoDriver, 1);
  } else {
    unsetenv("SDL_VIDEODRIVER");
  }
  if (run.audioDriver != nullptr) {
    setenv("SDL_AUDIODRIVER", run.audioDriver, 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }
  if (!run.keepDisplay) unsetenv("DISPLAY");
  for (const auto& variable : run.environment) setenv(variable.first.c_str(), variable.second.c_str(), 1);
  if (chdir(run.folder.c_str()) != 0) _exit(91);
  if (run.inChild) run.inChild();
  if (run.closedFd >= 0) close(run.closedFd);
  std::vector<char*> argv = {const_cast<char*>(run.program.c_str())};
  for (const std::string& argument : run.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(run.program.c_str(), argv.data());
  _exit(92);
}

// Waits for the child with a deadline; a hung child is killed and reported as status -3.
static int WaitWithDeadline(pid_t pid, time_t deadline, int* killedBy) {
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (time(nullptr) > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      *killedBy = SIGKILL;
      return -3;
    }
    usleep(10000);
  }
  *killedBy = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

static void SignalOnceHandled(pid_t pid, int signal, time_t deadline) {
  while (time(nullptr) <= deadline && !HandlesSignal(pid, signal) && !HasEnded(pid)) usleep(1000);
  kill(pid, signal);
}

Ran RunProgram(const ProgramRun& run) {
  int outFds[2], errFds[2];
  if (pipe(outFds) != 0) return {-2, "", "pipe failed", 0, -1};
  if (pipe(errFds) != 0) {
    close(outFds[0]);
    close(outFds[1]);
    return {-2, "", "pipe failed", 0, -1};
  }
  pid_t pid = fork();
  if (pid == 0) ChildStart(run, outFds, errFds);
  close(outFds[1]);
  close(errFds[1]);
  Ran ran = {0, "", "", 0, pid};
  bool signalled = !run.signalWhen;
  pollfd fds[2] = {{outFds[0], POLLIN, 0}, {errFds[0], POLLIN, 0}};
  std::string* streams[2] = {&ran.out, &ran.err};
  int open = 2;
  time_t deadline = time(nullptr) + run.hangSeconds;
  while (open > 0 && time(nullptr) <= deadline && poll(fds, 2, signalled ? 100 : 2) >= 0) {
    if (run.closeOutAfterLines > 0 && fds[0].fd >= 0 &&
        std::count(ran.out.begin(), ran.out.end(), '\n') >= run.closeOutAfterLines) {
      close(fds[0].fd);
      fds[0].fd = -1;
      open -= 1;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        open -= 1;
      } else {
        streams[i]->append(buffer, static_cast<size_t>(got));
      }
    }
    if (!signalled && run.signalWhen(pid, ran)) {
      SignalOnceHandled(pid, run.signal, deadline);
      signalled = true;
    }
  }
  for (pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  ran.status = WaitWithDeadline(pid, deadline, &ran.killedBy);
  if (!run.outputFile.empty()) ran.out = ReadBytes(run.outputFile);
  return ran;
}
