// The kernel's side of input-event devices (see fake_evdev.h): just enough of evdev's
// character device for libevdev, served from evemu descriptions.
#define _GNU_SOURCE
#include "fake_evdev.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/input.h>
#include <poll.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#define FAKE_DEVICES 8
#define FAKE_EVENTS 4096
#define FAKE_MASK_BYTES (KEY_CNT / 8)
#define FAKE_ENTRIES 32

struct FakeEvent {
  struct input_event event;
  long long time;  // microseconds
  int lost;
};

struct FakeEntry;

struct FakeDevice {
  int fd;  // -1: a free slot
  struct FakeEntry* entry;
  char name[256];
  struct input_id id;
  unsigned char props[INPUT_PROP_CNT / 8];
  int propBytes;
  unsigned char bits[EV_CNT][FAKE_MASK_BYTES];
  int bitBytes[EV_CNT];
  struct input_absinfo abs[ABS_CNT];
  unsigned char keys[FAKE_MASK_BYTES];
  struct FakeEvent events[FAKE_EVENTS];
  int eventCount;
  int emitted;  // events that have happened: in the state, queued or lost
  struct input_event queue[FAKE_EVENTS];
  int queueHead;
  int queueTail;
  int dropping;      // 1 while the events that happen are lost
  int broken;        // every ioctl but EVIOCGVERSION fails
  long long vanish;  // -1: never
  long long opened;  // real microseconds at the open
};

struct FakeEntry {
  char path[PATH_MAX];
  char file[PATH_MAX];
  int opens;
  int grabs;     // EVIOCGRAB taking the device
  int releases;  // and giving it back
};

static struct {
  int configured;
  struct FakeEntry entries[FAKE_ENTRIES];
  int entryCount;
  int clockSet;
  long long clock;
  int dirNext;  // the listing's next entry
} fake;

static struct FakeDevice devices[FAKE_DEVICES];
static int devicesReady;
static int listing;  // what opendir of /dev/input hands out
static struct dirent listedEntry;

static const char* const OWNED_DIRS[] = {"/dev/input", "/dev/touchscreen"};

static void* Real(const char* name) { return dlsym(RTLD_NEXT, name); }

static int RealOpen(const char* path, int flags, mode_t mode) {
  static int (*real)(const char*, int, ...);
  if (real == NULL) real = (int (*)(const char*, int, ...))Real("open");
  return real(path, flags, mode);
}

static int RealClose(int fd) {
  static int (*real)(int);
  if (real == NULL) real = (int (*)(int))Real("close");
  return real(fd);
}

static long long RealMicroseconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

// ---- configuration ----

void FakeEvdevConfigure(const char* text) {
  memset(&fake, 0, sizeof fake);
  fake.configured = 1;
  if (text == NULL) text = getenv("FAKE_EVDEV");
  if (text == NULL) text = "";
  while (*text != '\0' && fake.entryCount < FAKE_ENTRIES) {
    const char* end = strchr(text, ';');
    size_t length = end != NULL ? (size_t)(end - text) : strlen(text);
    char entry[2 * PATH_MAX];
    snprintf(entry, sizeof entry, "%.*s", (int)length, text);
    char* equals = strchr(entry, '=');
    if (equals != NULL) {
      *equals = '\0';
      struct FakeEntry* slot = &fake.entries[fake.entryCount++];
      snprintf(slot->path, sizeof slot->path, "%.4095s", entry);
      snprintf(slot->file, sizeof slot->file, "%.4095s", equals + 1);
    }
    text += length + (end != NULL ? 1 : 0);
  }
}

void FakeEvdevSetTime(long long microseconds) {
  fake.clockSet = 1;
  fake.clock = microseconds;
}

static void FakeReady(void) {
  if (!fake.configured && getenv("FAKE_EVDEV") != NULL) FakeEvdevConfigure(NULL);
  if (!devicesReady) {
    for (int i = 0; i < FAKE_DEVICES; ++i) devices[i].fd = -1;
    devicesReady = 1;
  }
}

static struct FakeEntry* FakeEntryFor(const char* path) {
  for (int i = 0; i < fake.entryCount; ++i) {
    if (strcmp(fake.entries[i].path, path) == 0) return &fake.entries[i];
  }
  return NULL;
}

int FakeEvdevOpens(const char* path) {
  struct FakeEntry* entry = FakeEntryFor(path);
  return entry != NULL ? entry->opens : 0;
}

int FakeEvdevGrabs(const char* path) {
  struct FakeEntry* entry = FakeEntryFor(path);
  return entry != NULL ? entry->grabs : 0;
}

int FakeEvdevReleases(const char* path) {
  struct FakeEntry* entry = FakeEntryFor(path);
  return entry != NULL ? entry->releases : 0;
}

static int FakeOwnsDir(const char* path) {
  if (!fake.configured) return 0;
  for (size_t i = 0; i < sizeof OWNED_DIRS / sizeof OWNED_DIRS[0]; ++i) {
    size_t length = strlen(OWNED_DIRS[i]);
    if (strncmp(path, OWNED_DIRS[i], length) == 0 && (path[length] == '/' || path[length] == '\0')) return 1;
  }
  return 0;
}

static int EndsWith(const char* text, const char* end) {
  size_t a = strlen(text), b = strlen(end);
  return a >= b && strcmp(text + a - b, end) == 0;
}

// ---- evemu descriptions ----

static void ParseBytes(const char* text, unsigned char* bytes, int* count, int capacity) {
  char* end;
  for (;;) {
    unsigned long value = strtoul(text, &end, 16);
    if (end == text) return;
    if (*count < capacity) bytes[(*count)++] = (unsigned char)value;
    text = end;
  }
}

static long long ParseTime(const char* text, char** end) {
  long long seconds = strtoll(text, end, 10);
  long long micro = 0;
  if (**end == '.') {
    const char* digits = *end + 1;
    micro = strtoll(digits, end, 10);
    for (long n = *end - digits; n < 6; ++n) micro *= 10;
  }
  return seconds * 1000000 + micro;
}

static void ParseEvent(struct FakeDevice* device, const char* text, int lost) {
  if (device->eventCount >= FAKE_EVENTS) return;
  char* end;
  struct FakeEvent* item = &device->events[device->eventCount++];
  item->time = ParseTime(text, &end);
  item->event.input_event_sec = item->time / 1000000;
  item->event.input_event_usec = item->time % 1000000;
  item->event.type = (unsigned short)strtoul(end, &end, 16);
  item->event.code = (unsigned short)strtoul(end, &end, 16);
  item->event.value = (int)strtol(end, &end, 10);
  item->lost = lost;
}

// Returns 0, or -1 with errno set as the open of that device would.
static int ParseDevice(struct FakeDevice* device, const char* file) {
  FILE* in = fopen(file, "r");
  if (in == NULL) return -1;
  char line[1024];
  int lost = 0;
  int denied = 0;
  while (fgets(line, sizeof line, in) != NULL) {
    line[strcspn(line, "\n")] = '\0';
    const char* rest = line + 3;
    if (strncmp(line, "N: ", 3) == 0) {
      snprintf(device->name, sizeof device->name, "%.255s", rest);
    } else if (strncmp(line, "I: ", 3) == 0) {
      unsigned bus, vendor, product, version;
      if (sscanf(rest, "%x %x %x %x", &bus, &vendor, &product, &version) == 4) {
        device->id = (struct input_id){bus, vendor, product, version};
      }
    } else if (strncmp(line, "P: ", 3) == 0) {
      ParseBytes(rest, device->props, &device->propBytes, sizeof device->props);
    } else if (strncmp(line, "B: ", 3) == 0) {
      char* end;
      unsigned long type = strtoul(rest, &end, 16);
      if (type < EV_CNT) ParseBytes(end, device->bits[type], &device->bitBytes[type], FAKE_MASK_BYTES);
    } else if (strncmp(line, "A: ", 3) == 0) {
      unsigned code;
      struct input_absinfo info = {0};
      if (sscanf(rest, "%x %d %d %d %d %d", &code, &info.minimum, &info.maximum, &info.fuzz, &info.flat,
                 &info.resolution) == 6 &&
          code < ABS_CNT) {
        device->abs[code] = info;
      }
    } else if (strncmp(line, "E: ", 3) == 0) {
      ParseEvent(device, rest, lost);
      struct FakeEvent* last = &device->events[device->eventCount - 1];
      if (last->event.type == EV_SYN && last->event.code == SYN_REPORT) lost = 0;
    } else if (strcmp(line, "# fake: denied") == 0) {
      denied = 1;
    } else if (strcmp(line, "# fake: broken") == 0) {
      device->broken = 1;
    } else if (strcmp(line, "# fake: lost") == 0) {
      lost = 1;
    } else if (strncmp(line, "# fake: vanish ", 15) == 0) {
      char* end;
      device->vanish = ParseTime(line + 15, &end);
    }
  }
  fclose(in);
  if (denied) {
    errno = EACCES;
    return -1;
  }
  return 0;
}

// ---- the device at work ----

static long long FakeNow(const struct FakeDevice* device) {
  return fake.clockSet ? fake.clock : RealMicroseconds() - device->opened;
}

static int FakeGone(const struct FakeDevice* device) {
  return device->vanish >= 0 && FakeNow(device) >= device->vanish;
}

static void FakeQueue(struct FakeDevice* device, struct input_event event) {
  if (device->queueTail < FAKE_EVENTS) device->queue[device->queueTail++] = event;
}

static void FakeSetBit(unsigned char* bits, unsigned bit, int on) {
  if (bit / 8 >= FAKE_MASK_BYTES) return;
  if (on) {
    bits[bit / 8] |= (unsigned char)(1u << (bit % 8));
  } else {
    bits[bit / 8] &= (unsigned char)~(1u << (bit % 8));
  }
}

// Everything whose time has come happens: the state changes and, for a reader that was
// there, the queue fills.
static void FakeHappenFor(struct FakeDevice* device, int reader) {
  long long now = FakeNow(device);
  while (device->emitted < device->eventCount && device->events[device->emitted].time <= now) {
    const struct FakeEvent* item = &device->events[device->emitted++];
    const struct input_event* event = &item->event;
    if (event->type == EV_KEY) FakeSetBit(device->keys, event->code, event->value != 0);
    if (event->type == EV_ABS && event->code < ABS_CNT) device->abs[event->code].value = event->value;
    if (!reader) continue;
    if (item->lost) {
      if (!device->dropping) {
        // the kernel empties the reader's buffer and says so
        device->queueHead = device->queueTail = 0;
        struct input_event dropped = *event;
        dropped.type = EV_SYN;
        dropped.code = SYN_DROPPED;
        dropped.value = 0;
        FakeQueue(device, dropped);
      }
      device->dropping = 1;
    } else {
      device->dropping = 0;
      FakeQueue(device, *event);
    }
  }
}

static void FakeHappen(struct FakeDevice* device) { FakeHappenFor(device, 1); }

static struct FakeDevice* FakeDeviceFor(int fd) {
  if (fd < 0 || !devicesReady) return NULL;
  for (int i = 0; i < FAKE_DEVICES; ++i) {
    if (devices[i].fd == fd) return &devices[i];
  }
  return NULL;
}

static int FakeOpenDevice(struct FakeEntry* entry) {
  struct FakeDevice* device = NULL;
  for (int i = 0; i < FAKE_DEVICES && device == NULL; ++i) {
    if (devices[i].fd == -1) device = &devices[i];
  }
  if (device == NULL) {
    errno = EMFILE;
    return -1;
  }
  memset(device, 0, sizeof *device);
  device->fd = -1;
  device->vanish = -1;
  device->entry = entry;
  if (ParseDevice(device, entry->file) != 0) return -1;
  device->opened = RealMicroseconds();
  FakeHappenFor(device, 0);  // what happened before the open is in the state alone
  device->fd = RealOpen("/dev/null", O_RDONLY | O_CLOEXEC, 0);
  return device->fd;
}

// A raw device's bytes, written whole into a pipe whose read end stands for the device; the
// caller's status flags (O_NONBLOCK) go on the read end.
static int FakeOpenRaw(const struct FakeEntry* entry, int flags) {
  int source = RealOpen(entry->file, O_RDONLY | O_CLOEXEC, 0);
  if (source == -1) return -1;
  char bytes[4096];
  ssize_t count = read(source, bytes, sizeof bytes);
  RealClose(source);
  int ends[2];
  if (count < 0 || pipe2(ends, O_CLOEXEC) != 0) return -1;
  ssize_t written = write(ends[1], bytes, (size_t)count);
  RealClose(ends[1]);
  if (written != count || fcntl(ends[0], F_SETFL, flags & O_NONBLOCK) != 0) {
    RealClose(ends[0]);
    errno = EIO;
    return -1;
  }
  return ends[0];
}

static int FakeOpen(const char* path, int flags, mode_t mode) {
  FakeReady();
  if (!FakeOwnsDir(path)) return RealOpen(path, flags, mode);
  struct FakeEntry* entry = FakeEntryFor(path);
  if (entry == NULL) {
    errno = ENOENT;
    return -1;
  }
  entry->opens += 1;
  if (!EndsWith(entry->file, ".evemu")) return FakeOpenRaw(entry, flags);
  return FakeOpenDevice(entry);
}

static mode_t ModeOf(int flags, va_list args) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeOf(flags, args);
  va_end(args);
  return FakeOpen(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = ModeOf(flags, args);
  va_end(args);
  return FakeOpen(path, flags | O_LARGEFILE, mode);
}

int close(int fd) {
  struct FakeDevice* device = FakeDeviceFor(fd);
  if (device != NULL) device->fd = -1;
  return RealClose(fd);
}

ssize_t read(int fd, void* buffer, size_t size) {
  struct FakeDevice* device = FakeDeviceFor(fd);
  if (device == NULL) {
    static ssize_t (*real)(int, void*, size_t);
    if (real == NULL) real = (ssize_t(*)(int, void*, size_t))Real("read");
    return real(fd, buffer, size);
  }
  if (FakeGone(device)) {
    errno = ENODEV;
    return -1;
  }
  if (size < sizeof(struct input_event)) {
    errno = EINVAL;
    return -1;
  }
  FakeHappen(device);
  if (device->queueHead == device->queueTail) {
    errno = EAGAIN;
    return -1;
  }
  size_t count = 0;
  struct input_event* out = buffer;
  while (device->queueHead < device->queueTail && (count + 1) * sizeof *out <= size) {
    out[count++] = device->queue[device->queueHead++];
  }
  if (device->queueHead == device->queueTail) device->queueHead = device->queueTail = 0;
  return (ssize_t)(count * sizeof *out);
}

// Copies what fits of `bytes` into the caller's buffer of `size`, zero-filling the rest.
static int FakeCopy(void* out, unsigned size, const void* bytes, unsigned count) {
  unsigned copied = count < size ? count : size;
  memset(out, 0, size);
  memcpy(out, bytes, copied);
  return (int)copied;
}

static int FakeIoctl(struct FakeDevice* device, unsigned long request, void* argument) {
  if (FakeGone(device)) {
    errno = ENODEV;
    return -1;
  }
  FakeHappen(device);
  unsigned nr = _IOC_NR(request), size = _IOC_SIZE(request);
  if (_IOC_TYPE(request) != 'E') {
    errno = ENOTTY;
    return -1;
  }
  if (request == EVIOCGVERSION) {
    *(int*)argument = EV_VERSION;
    return 0;
  }
  if (device->broken) {
    errno = EIO;
    return -1;
  }
  if (request == EVIOCGID) {
    *(struct input_id*)argument = device->id;
    return 0;
  }
  if (request == EVIOCGRAB) {
    // the argument is the value itself: non-zero takes the device, zero gives it back
    if (argument != NULL) device->entry->grabs += 1;
    if (argument == NULL) device->entry->releases += 1;
    return 0;
  }
  if (request == EVIOCSCLOCKID || request == EVIOCREVOKE) return 0;
  if (_IOC_DIR(request) == _IOC_READ) {
    if (nr == _IOC_NR(EVIOCGNAME(0))) return FakeCopy(argument, size, device->name, strlen(device->name) + 1);
    if (nr == _IOC_NR(EVIOCGPROP(0))) return FakeCopy(argument, size, device->props, sizeof device->props);
    if (nr == _IOC_NR(EVIOCGKEY(0))) return FakeCopy(argument, size, device->keys, sizeof device->keys);
    if (nr == _IOC_NR(EVIOCGLED(0)) || nr == _IOC_NR(EVIOCGSW(0)) || nr == _IOC_NR(EVIOCGSND(0))) {
      return FakeCopy(argument, size, "", 0);
    }
    if (nr >= _IOC_NR(EVIOCGBIT(0, 0)) && nr < _IOC_NR(EVIOCGBIT(EV_CNT, 0))) {
      unsigned type = nr - _IOC_NR(EVIOCGBIT(0, 0));
      return FakeCopy(argument, size, device->bits[type], FAKE_MASK_BYTES);
    }
    if (nr >= _IOC_NR(EVIOCGABS(0)) && nr < _IOC_NR(EVIOCGABS(ABS_CNT))) {
      *(struct input_absinfo*)argument = device->abs[nr - _IOC_NR(EVIOCGABS(0))];
      return 0;
    }
    if (nr == _IOC_NR(EVIOCGPHYS(0)) || nr == _IOC_NR(EVIOCGUNIQ(0))) {
      errno = ENOENT;
      return -1;
    }
  }
  fprintf(stderr, "fake_evdev: ioctl 0x%lx not answered\n", request);
  errno = EINVAL;
  return -1;
}

int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* argument = va_arg(args, void*);
  va_end(args);
  struct FakeDevice* device = FakeDeviceFor(fd);
  if (device != NULL) return FakeIoctl(device, request, argument);
  static int (*real)(int, unsigned long, ...);
  if (real == NULL) real = (int (*)(int, unsigned long, ...))Real("ioctl");
  return real(fd, request, argument);
}

int poll(struct pollfd* fds, nfds_t count, int timeout) {
  static int (*real)(struct pollfd*, nfds_t, int);
  if (real == NULL) real = (int (*)(struct pollfd*, nfds_t, int))Real("poll");
  int ready = 0;
  int ours = 0;
  for (nfds_t i = 0; i < count; ++i) {
    struct FakeDevice* device = FakeDeviceFor(fds[i].fd);
    if (device == NULL) continue;
    ours = 1;
    fds[i].revents = 0;
    if (FakeGone(device)) {
      fds[i].revents = POLLERR | POLLHUP;
    } else {
      FakeHappen(device);
      if (device->queueHead != device->queueTail) fds[i].revents = fds[i].events & POLLIN;
    }
    if (fds[i].revents != 0) ready += 1;
  }
  if (!ours) return real(fds, count, timeout);
  // a fake device never wakes later on its own: the others are only asked what they have now
  for (nfds_t i = 0; i < count; ++i) {
    if (FakeDeviceFor(fds[i].fd) != NULL) continue;
    int result = real(&fds[i], 1, 0);
    if (result > 0) ready += 1;
  }
  return ready;
}

// ---- the listing of /dev/input ----

static DIR* const FAKE_DIR = (DIR*)&listing;

DIR* opendir(const char* name) {
  FakeReady();
  if (!FakeOwnsDir(name)) {
    static DIR* (*real)(const char*);
    if (real == NULL) real = (DIR * (*)(const char*)) Real("opendir");
    return real(name);
  }
  fake.dirNext = 0;
  listing = 1;
  return FAKE_DIR;
}

// The base name of the next configured path in the input directory, in configuration order.
static const char* FakeNextListed(void) {
  while (fake.dirNext < fake.entryCount) {
    const char* path = fake.entries[fake.dirNext++].path;
    const char* prefix = "/dev/input/";
    if (strncmp(path, prefix, strlen(prefix)) == 0) return path + strlen(prefix);
  }
  return NULL;
}

// readdir alone: the program is built with the C library's default file offsets, for which
// readdir64 is another function only on 32-bit systems.
struct dirent* readdir(DIR* dir) {
  if (dir != FAKE_DIR) {
    static struct dirent* (*real)(DIR*);
    if (real == NULL) real = (struct dirent * (*)(DIR*)) Real("readdir");
    return real(dir);
  }
  const char* name = FakeNextListed();
  if (name == NULL) return NULL;
  memset(&listedEntry, 0, sizeof listedEntry);
  listedEntry.d_type = DT_CHR;
  snprintf(listedEntry.d_name, sizeof listedEntry.d_name, "%s", name);
  return &listedEntry;
}

int closedir(DIR* dir) {
  if (dir == FAKE_DIR) {
    listing = 0;
    return 0;
  }
  static int (*real)(DIR*);
  if (real == NULL) real = (int (*)(DIR*))Real("closedir");
  return real(dir);
}
