// fake_evdev.c in a static program, where no next library answers dlsym(RTLD_NEXT): the
// program is linked with --wrap for each call the stand-in answers (see
// tests/CMakeLists.txt), so the calls arrive here as __wrap_NAME and the C library's own
// stay reachable as __real_NAME.
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/ioctl.h>  // _IOC_NR and friends, which musl's <sys/ioctl.h> leaves to the kernel's header
#include <poll.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

int __real_open(const char* path, int flags, ...);
int __real_close(int fd);
ssize_t __real_read(int fd, void* buffer, size_t size);
int __real_ioctl(int fd, unsigned long request, ...);
int __real_poll(struct pollfd* fds, nfds_t count, int timeout);
DIR* __real_opendir(const char* name);
struct dirent* __real_readdir(DIR* dir);
int __real_closedir(DIR* dir);

static void* FakeRealCall(const char* name) {
  static const struct {
    const char* name;
    void* call;
  } CALLS[] = {
      {"open", (void*)__real_open},       {"close", (void*)__real_close},       {"read", (void*)__real_read},
      {"ioctl", (void*)__real_ioctl},     {"poll", (void*)__real_poll},         {"opendir", (void*)__real_opendir},
      {"readdir", (void*)__real_readdir}, {"closedir", (void*)__real_closedir},
  };
  for (size_t i = 0; i < sizeof CALLS / sizeof CALLS[0]; ++i) {
    if (strcmp(CALLS[i].name, name) == 0) return CALLS[i].call;
  }
  return NULL;
}

// the stand-in's own calls, declared before its code calls them under their wrapped names
ssize_t __wrap_read(int fd, void* buffer, size_t size);
int __wrap_close(int fd);

#define dlsym(handle, name) FakeRealCall(name)
#undef open64
#define open __wrap_open
#define open64 __wrap_open64
#define close __wrap_close
#define read __wrap_read
#define ioctl __wrap_ioctl
#define poll __wrap_poll
#define opendir __wrap_opendir
#define readdir __wrap_readdir
#define closedir __wrap_closedir
#include "fake_evdev.c"
