// The booted test system's stand-in for the handheld's pad: a joystick named by its argument,
// made through the kernel's uinput, whose buttons the test presses with lines on the serial
// console, "pad BUTTON 1" and "pad BUTTON 0". qemu has no pad to offer; the program reads this one as
// it reads the handheld's own, through SDL's Linux joystick over the kernel's event device.
// SDL numbers a joystick's buttons in the order of their codes, so BTN_TRIGGER + n is the
// pad's button n (11 is R). Answers each line with one of its own, "pad: ...".
#include <fcntl.h>
#include <linux/uinput.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#define PAD_BUTTONS 19
#define PAD_AXIS_MAX 32767

static int PadEmit(int fd, unsigned short type, unsigned short code, int value) {
  struct input_event event;
  memset(&event, 0, sizeof event);
  event.type = type;
  event.code = code;
  event.value = value;
  return write(fd, &event, sizeof event) == (ssize_t)sizeof event ? 0 : -1;
}

// Buttons and the two axes SDL looks for before it takes an event device for a joystick.
static int PadCreate(const char* name) {
  int fd = open("/dev/uinput", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct uinput_user_dev device;
  memset(&device, 0, sizeof device);
  snprintf(device.name, sizeof device.name, "%s", name);
  device.id.bustype = BUS_VIRTUAL;
  int ok = ioctl(fd, UI_SET_EVBIT, EV_KEY) == 0 && ioctl(fd, UI_SET_EVBIT, EV_ABS) == 0;
  for (int button = 0; ok && button < PAD_BUTTONS; ++button) {
    ok = ioctl(fd, UI_SET_KEYBIT, BTN_TRIGGER + button) == 0;
  }
  const int axes[] = {ABS_X, ABS_Y};
  for (size_t i = 0; ok && i < sizeof axes / sizeof axes[0]; ++i) {
    ok = ioctl(fd, UI_SET_ABSBIT, axes[i]) == 0;
    device.absmin[axes[i]] = -PAD_AXIS_MAX;
    device.absmax[axes[i]] = PAD_AXIS_MAX;
  }
  if (!ok || write(fd, &device, sizeof device) != (ssize_t)sizeof device || ioctl(fd, UI_DEV_CREATE) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The console gives each line whole and does not echo it back into the log.
static void PadQuietInput(void) {
  struct termios settings;
  if (tcgetattr(STDIN_FILENO, &settings) != 0) return;
  settings.c_lflag &= ~(ECHO | ECHONL);
  tcsetattr(STDIN_FILENO, TCSANOW, &settings);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: pad-bridge NAME\n");
    return 2;
  }
  int fd = PadCreate(argv[1]);
  if (fd < 0) {
    perror("pad: uinput");
    return 1;
  }
  PadQuietInput();
  char line[128];
  while (fgets(line, sizeof line, stdin) != NULL) {
    int button, down;
    if (sscanf(line, "pad %d %d", &button, &down) != 2 || button < 0 || button >= PAD_BUTTONS) {
      continue;
    }
    int sent = PadEmit(fd, EV_KEY, BTN_TRIGGER + button, down != 0) == 0 && PadEmit(fd, EV_SYN, SYN_REPORT, 0) == 0;
    printf("pad: button %d %s%s\n", button, down ? "down" : "up", sent ? "" : " not sent");
    fflush(stdout);
  }
  return 0;
}
