// The kernel's side of input-event devices for tests on a machine without any: a shared
// library that answers open, close, read, ioctl and poll for the paths it is given, and
// lists /dev/input, so that the real libevdev runs unchanged on top. Each fake device is a
// file in evemu's text format (N:, I:, P:, B:, A: lines, then E: events with their times);
// comment lines starting "# fake:" add what the format cannot say:
//   # fake: denied        the open fails with EACCES
//   # fake: vanish T      from time T (seconds) on, the device is gone (ENODEV)
//   # fake: lost          the next frame's events (up to its SYN_REPORT) overflow the
//                         reader's buffer: they change the device state, the reader gets one
//                         SYN_DROPPED in their place
//   # fake: broken        an input-event device (EVIOCGVERSION answers) whose every other
//                         ioctl fails with EIO, so that setting it up fails
// An event is delivered once its time has come; one whose time came before the open only
// shows in the device state. Time runs from the open, or is set by the test. While devices are configured, /dev/input
// and /dev/touchscreen hold those alone. Linked into a test program, or preloaded (LD_PRELOAD, qemu-arm -E LD_PRELOAD=)
// with the devices in the FAKE_EVDEV environment variable.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// "PATH=FILE;PATH=FILE...": FILE ending in ".evemu" is an input-event device; any other
// stands for a raw character device: its bytes come through a pipe whose writer has
// finished, so that reads give them and then the end. Null takes FAKE_EVDEV; "" configures no devices at all.
void FakeEvdevConfigure(const char* devices);
// The test's clock in microseconds, for every device from now on; before the first call,
// each device's time is the real time since its open.
void FakeEvdevSetTime(long long microseconds);
int FakeEvdevOpens(const char* path);     // opens of the path since it was configured
int FakeEvdevGrabs(const char* path);     // times the device was taken exclusively (EVIOCGRAB)
int FakeEvdevReleases(const char* path);  // and given back

#ifdef __cplusplus
}
#endif
