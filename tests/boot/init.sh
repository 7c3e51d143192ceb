#!/bin/sh
# The first process of the booted test system (tests/boot/boot_test.py puts it at /init).
# Mounts what a handheld's system has, loads the modules of the framebuffer, the input
# devices and the sound card, starts the stand-in pad, waits for every device, says what the
# framebuffer is, and then, as the handheld's start-up does, starts the program from its
# folder: the recorded story with --hold where the kernel's command line says
# "tapwise=replay", with no options (as a person choosing it) where it says
# "tapwise=person". When the program ends it hands over to the menu program
# (tests/boot/menu.sh). Lines of its own start with "boot:".
/bin/busybox --install -s /bin
export PATH=/bin
mount -t devtmpfs devtmpfs /dev
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t tmpfs tmpfs /tmp
. /etc/boot.conf

say() { echo "boot: $*"; }
stop() {
  say "$*"
  poweroff -f
}

# Polls (in steps of 0.1 s, at most 60 s of the system's time) until the check passes.
wait_for() {
  tries=0
  until "$@"; do
    tries=$((tries + 1))
    [ "$tries" -le 600 ] || return 1
    sleep 0.1
  done
}

# The event device whose name is $1.
has_input() {
  for name in /sys/class/input/event*/device/name; do
    [ "$(cat "$name" 2>/dev/null)" = "$1" ] && return 0
  done
  return 1
}

for module in $(cat /lib/modules/order); do
  insmod "/lib/modules/$module.ko" || stop "cannot load $module"
done
wait_for test -e /dev/fb0 || stop "no framebuffer"
wait_for test -e /dev/snd/pcmC0D0p || stop "no sound card"
for device in "QEMU Virtio Keyboard" "QEMU Virtio Tablet"; do
  wait_for has_input "$device" || stop "no $device"
done
# the pad's buttons come as lines on the console: tests/boot/pad_bridge.c
/bin/pad-bridge "$PAD_NAME" </dev/console >/dev/console 2>&1 &
wait_for has_input "$PAD_NAME" || stop "no $PAD_NAME"

fb=/sys/class/graphics/fb0
say "framebuffer $(cat $fb/name) $(cat $fb/virtual_size) $(cat $fb/bits_per_pixel) bits $(cat $fb/stride) bytes a line"
say "ready"

cd /
case " $(cat /proc/cmdline) " in
  *" tapwise=replay "*) "$PROGRAM" --replay "$SESSION" --hold </dev/null ;;
  *" tapwise=person "*) "$PROGRAM" </dev/null ;;
  *) stop "no tapwise=replay or tapwise=person on the command line" ;;
esac
stop "the program ended with status $? and handed over to nothing"
