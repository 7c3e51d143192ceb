#include "calibrate/safe_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const TEMP_SUFFIX = ".new-XXXXXX";  // mkstemp's pattern, beside the file
const size_t READ_CHUNK = 4096;

}  // namespace

static int SafeFileError() { return errno != 0 ? errno : EIO; }

// A symbolic link (an /etc/pointercal pointing into a writable folder, say) stays a link:
// the file it names is the one replaced.
static int SafeFileTarget(const char* path, char* target) {
  struct stat link;
  char resolved[PATH_MAX];
  if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode) && realpath(path, resolved) != nullptr) path = resolved;
  if (strlen(path) + strlen(TEMP_SUFFIX) >= PATH_MAX) return ENAMETOOLONG;
  snprintf(target, PATH_MAX, "%s", path);
  struct stat old;
  return stat(target, &old) == 0 && S_ISDIR(old.st_mode) ? EISDIR : 0;
}

// The old file's permissions, or what a new file of the process gets.
static mode_t SafeFileMode(const char* path) {
  struct stat old;
  if (stat(path, &old) == 0) return old.st_mode & 07777;
  mode_t mask = umask(022);
  umask(mask);
  return 0666 & ~mask;
}

static int SafeFileWriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    ssize_t wrote = write(fd, bytes, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return wrote < 0 ? SafeFileError() : EIO;
    bytes += wrote;
    size -= static_cast<size_t>(wrote);
  }
  return 0;
}

// 0 when the file holds exactly these bytes, EIO when it holds others.
static int SafeFileSame(const char* path, const char* bytes, size_t size) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd == -1) return SafeFileError();
  size_t seen = 0;
  int failed = 0;
  for (;;) {
    char chunk[READ_CHUNK];
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failed = SafeFileError();
    if (got <= 0) break;
    size_t count = static_cast<size_t>(got);
    if (seen + count > size || memcmp(bytes + seen, chunk, count) != 0) failed = EIO;
    if (failed != 0) break;
    seen += count;
  }
  close(fd);
  if (failed == 0 && seen != size) failed = EIO;
  return failed;
}

// Writes, syncs and closes; the descriptor is closed whatever happens.
static int SafeFileFill(int fd, const char* bytes, size_t size) {
  struct sigaction ignore = {}, previous;
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &previous);
  int failed = SafeFileWriteAll(fd, bytes, size);
  // a full disk or a quota may only show when the data reaches it
  if (failed == 0 && fsync(fd) != 0) failed = SafeFileError();
  if (close(fd) != 0 && failed == 0) failed = SafeFileError();
  sigaction(SIGXFSZ, &previous, nullptr);
  return failed;
}

int SafeFileStage(const char* path, const char* bytes, size_t size, SafeFileStaged* staged) {
  staged->temp[0] = '\0';
  int failed = SafeFileTarget(path, staged->path);
  if (failed != 0) return failed;
  char temp[PATH_MAX];  // SafeFileTarget has left room for the ending
  size_t length = strlen(staged->path);
  memcpy(temp, staged->path, length);
  memcpy(temp + length, TEMP_SUFFIX, strlen(TEMP_SUFFIX) + 1);
  int fd = mkstemp(temp);
  if (fd == -1) return SafeFileError();
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (fchmod(fd, SafeFileMode(staged->path)) != 0) failed = SafeFileError();
  if (failed == 0) {
    failed = SafeFileFill(fd, bytes, size);
  } else {
    close(fd);
  }
  if (failed == 0) failed = SafeFileSame(temp, bytes, size);
  if (failed != 0) {
    unlink(temp);
    return failed;
  }
  snprintf(staged->temp, sizeof staged->temp, "%s", temp);
  return 0;
}

// The rename is only durable once the folder's entry is on the disk; some file systems
// cannot sync a folder, and the file is in place either way.
static void SafeFileSyncFolder(const char* path) {
  char folder[PATH_MAX];
  snprintf(folder, sizeof folder, "%s", path);
  char* slash = strrchr(folder, '/');
  if (slash == folder) {
    slash[1] = '\0';
  } else if (slash != nullptr) {
    *slash = '\0';
  } else {
    snprintf(folder, sizeof folder, ".");
  }
  int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd == -1) return;
  fsync(fd);
  close(fd);
}

int SafeFileCommit(SafeFileStaged* staged, const char* bytes, size_t size) {
  if (staged->temp[0] == '\0') return EINVAL;
  if (rename(staged->temp, staged->path) != 0) {
    int failed = SafeFileError();
    SafeFileDiscard(staged);
    return failed;
  }
  staged->temp[0] = '\0';
  SafeFileSyncFolder(staged->path);
  return SafeFileSame(staged->path, bytes, size);
}

void SafeFileDiscard(SafeFileStaged* staged) {
  if (staged->temp[0] != '\0') unlink(staged->temp);
  staged->temp[0] = '\0';
}

int SafeFileWrite(const char* path, const char* bytes, size_t size) {
  SafeFileStaged staged;
  int failed = SafeFileStage(path, bytes, size, &staged);
  return failed != 0 ? failed : SafeFileCommit(&staged, bytes, size);
}
