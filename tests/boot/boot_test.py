#!/usr/bin/env python3
"""The handheld package on a booted ARM Linux system: a real kernel's framebuffer, input
devices, sound card and console under qemu-system-arm, the program started as the device
starts it, driven from outside as a person would, and looked at.

The system: qemu's "virt" machine (a Cortex-A15), Debian's armhf kernel and static busybox
(tools/boot-parts.sh), and an initramfs built here: the package unpacked onto /mnt/sd, the
recorded session beside it, ALSA's configuration files, the init script
(tests/boot/init.sh), a stand-in menu program at the path the program hands over to
(tests/boot/menu.sh) and a stand-in pad (tests/boot/pad_bridge.c). The display is
virtio-gpu through the kernel's framebuffer emulation (/dev/fb0), the pen qemu's virtio
tablet, the keys qemu's virtio keyboard on the console, the sound card the kernel's
loopback card. The machine's clock counts its instructions (-icount), so that a host busy
with other work makes the system slower, never late for its own sound or frames.

The system boots twice, the kernel's command line saying which start the init script makes:
1. "tapwise=replay": the program from its folder with "--replay SESSION --hold". The held
   last frame (status line 4 shows the session's last step, and two screendumps through
   qemu's monitor agree) equals the desktop build's last frame of the same session pixel
   for pixel, at the colour bits the framebuffer and the program's 16-bit display have in
   common. Escape (the console keyboard) ends the program; the menu program starts and
   powers the machine off.
2. "tapwise=person": the program from its folder with no options, as a person choosing it
   in the menu would. Through the monitor: demo one's start view (the picture, pixel for
   pixel), an arrow key on the keyboard in the status column, the tablet's pen where the
   pointer lines say, the square taken, pulled and turned, R on the pad and demo two's
   start view, then Escape and the menu program, which powers the machine off.
   The program hands over with SDL still holding the console (graphics mode, terminal
   switches locked), so a second SDL program in the same boot would wait for a switch that
   never comes: each run has a boot of its own.
3. The console logs hold no line of the program but the one naming the touch device.

Every wait polls for what it needs with a deadline; none sleeps a fixed time.

Usage: boot_test.py ARCHIVE PARTS DESKTOP_RUN SESSION PAD_BRIDGE WORK [--docs DIR]
Prints one line per check and a closing "N passed, N failed"; exits 1 on a failure. WORK
keeps the initramfs, each boot's console log and qemu's messages (console-RUN.log,
qemu-RUN.log) and the screendumps (shots/*.png); with --docs, the turned square's
screendump goes to DIR/handheld-booted.png.
"""
import gzip
import json
import os
import re
import resource
import socket
import stat
import struct
import subprocess
import sys
import tarfile
import threading
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "package"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from package_test import png_pixels  # noqa: E402
import screen_text  # noqa: E402

# How long one thing may take to show; only a system that is really stuck reaches it.
BOOT_DEADLINE = 300.0
DEADLINE = 120.0

WIDTH, HEIGHT = 320, 240
PROGRAM_BITS = (5, 6, 5)  # the program's 16-bit display
TEXT_ROWS = 8 * 8  # the status column's eight lines; the scene shows below them
TABLET_MAX = 32767  # qemu's absolute axes
PAD_NAME = "Tapwise Test Pad"
PAD_R = 11  # the pad's button R
MENU_MARK = "vornmenu: started in /usr/vorn"
TOUCH_LINE = re.compile(r'^Touch: /dev/input/event\d+ "QEMU Virtio Tablet" X 0\.\.32767, '
                        r'Y 0\.\.32767, pen from BTN_LEFT$')
# Lines that are not the program's: the kernel's (with its time), the init script's, the
# menu program's and the pad's.
OTHERS = re.compile(r"^(\[ *\d+\.\d+\] |boot: |vornmenu: |pad: )")

QEMU = ["qemu-system-arm", "-M", "virt,highmem=off", "-cpu", "cortex-a15", "-m", "256",
        "-nic", "none", "-icount", "shift=0,sleep=off", "-no-reboot",
        "-display", "none", "-monitor", "none", "-serial", "stdio",
        "-global", "virtio-mmio.force-legacy=false",
        "-device", "virtio-gpu-device,xres=%d,yres=%d" % (WIDTH, HEIGHT),
        "-device", "virtio-keyboard-device", "-device", "virtio-tablet-device"]

results = []


class Failed(Exception):
    pass


def check(name, ok, detail=""):
    results.append(ok)
    print(("ok    " if ok else "FAIL  ") + name + (": " + detail if detail and not ok else ""),
          flush=True)
    return ok


def until(what, probe, deadline=DEADLINE):
    """Calls probe until it gives something other than None; fails at the deadline."""
    end = time.monotonic() + deadline
    while True:
        found = probe()
        if found is not None:
            return found
        if time.monotonic() > end:
            raise Failed("%s: not seen within %.0f s" % (what, deadline))
        time.sleep(0.05)


# ---- the initramfs ----

class Cpio:
    """An archive in the kernel's initramfs format (cpio "newc")."""

    def __init__(self):
        self.data = bytearray()
        self.inode = 1

    def entry(self, name, mode, body=b"", device=(0, 0)):
        name = name.strip("/").encode() + b"\0"
        fields = (self.inode, mode, 0, 0, 2 if stat.S_ISDIR(mode) else 1, 0, len(body), 0, 0,
                  device[0], device[1], len(name), 0)
        self.inode += 1
        self.data += b"070701" + "".join("%08X" % field for field in fields).encode() + name
        self.data += b"\0" * (-len(self.data) % 4) + body
        self.data += b"\0" * (-len(self.data) % 4)

    def folder(self, name):
        self.entry(name, stat.S_IFDIR | 0o755)

    def file(self, name, body, mode=0o644):
        self.entry(name, stat.S_IFREG | mode, body)

    def link(self, name, target):
        self.entry(name, stat.S_IFLNK | 0o777, target.encode())

    def tree(self, source, name):
        for root, folders, files in os.walk(source):
            folders.sort()
            relative = os.path.relpath(root, source)
            here = name if relative == "." else name + "/" + relative
            self.folder(here)
            for file in sorted(files):
                path = os.path.join(root, file)
                self.file(here + "/" + file, open(path, "rb").read(), os.stat(path).st_mode & 0o777)

    def end(self):
        self.entry("TRAILER!!!", 0)
        return bytes(self.data)


def build_initramfs(archive, parts, session, pad_bridge, work):
    """Gives the initramfs's path and the package's folder name."""
    cpio = Cpio()
    for name in ("bin", "dev", "proc", "sys", "tmp", "etc", "lib", "lib/modules", "usr",
                 "usr/share", "usr/vorn", "mnt", "mnt/sd"):
        cpio.folder(name)
    # the kernel opens the console for /init before anything can mount /dev
    cpio.entry("dev/console", stat.S_IFCHR | 0o600, device=(5, 1))
    cpio.file("init", open(os.path.join(HERE, "init.sh"), "rb").read(), 0o755)
    cpio.file("bin/busybox", open(os.path.join(parts, "busybox"), "rb").read(), 0o755)
    cpio.link("bin/sh", "busybox")  # /init's interpreter; the script links the other tools
    cpio.file("bin/pad-bridge", open(pad_bridge, "rb").read(), 0o755)
    modules = os.path.join(parts, "modules")
    for name in open(os.path.join(modules, "order")).read().split():
        cpio.file("lib/modules/%s.ko" % name, open(os.path.join(modules, name + ".ko"), "rb").read())
    cpio.file("lib/modules/order", open(os.path.join(modules, "order"), "rb").read())
    cpio.tree(os.path.join(parts, "share", "alsa"), "usr/share/alsa")
    # ALSA's software mixer shares its memory with the group "audio"
    cpio.file("etc/passwd", b"root:x:0:0:root:/:/bin/sh\n")
    cpio.file("etc/group", b"root:x:0:\naudio:x:29:\n")
    cpio.file("usr/vorn/vornmenu", open(os.path.join(HERE, "menu.sh"), "rb").read(), 0o755)
    cpio.file("mnt/sd/story.session", open(session, "rb").read())
    with tarfile.open(archive) as tar:
        folder = None
        for member in tar.getmembers():
            folder = folder or member.name.split("/")[0]
            if member.isdir():
                cpio.folder("mnt/sd/" + member.name)
            elif member.isfile():
                cpio.file("mnt/sd/" + member.name, tar.extractfile(member).read(), member.mode)
        tar.extractall(os.path.join(work, "package"))
    cpio.file("etc/boot.conf", ("PROGRAM=/mnt/sd/%s/tapwise\nSESSION=/mnt/sd/story.session\n"
                                "PAD_NAME='%s'\n" % (folder, PAD_NAME)).encode())
    path = os.path.join(work, "initramfs.gz")
    with open(path, "wb") as out:
        out.write(gzip.compress(cpio.end(), 6))
    return path, folder


# ---- pictures ----

def write_png(path, width, height, rgb):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    rows = b"".join(b"\0" + rgb[y * width * 3:(y + 1) * width * 3] for y in range(height))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def picture_rgb(path):
    """An 8-bit PNG as (width, height, RGB bytes)."""
    width, height, size, rows = png_pixels(path)
    rgb = bytearray()
    for row in rows:
        for x in range(width):
            rgb += row[x * size:x * size + 3]
    return width, height, bytes(rgb)


def reduced(rgb, bits):
    """Each pixel's channels cut to their top bits."""
    shifts = [8 - b for b in bits]
    return [tuple(rgb[p + c] >> shifts[c] for c in range(3)) for p in range(0, len(rgb), 3)]


def differences(a, b, width, rows=range(HEIGHT)):
    """Where two reduced pictures differ: the count and the first few (x, y)."""
    found = [(i % width, i // width) for i in range(rows.start * width, rows.stop * width)
             if a[i] != b[i]]
    return len(found), found[:4]


class Scene:
    """What a demo's picture puts on the screen: its start view (rows 0-239 of the picture)
    or its play background (rows 240-479), at the program's 16 bits, mid-grey keyed out to
    the black the display is cleared to; and the colours of its object."""

    def __init__(self, path):
        self.width, self.height, self.rgb = picture_rgb(path)
        self.pixels = reduced(self.rgb, PROGRAM_BITS)
        self.key = tuple(128 >> (8 - b) for b in PROGRAM_BITS)

    def view(self, top):
        view = []
        for y in range(top, top + HEIGHT):
            for x in range(WIDTH):
                pixel = self.pixels[y * self.width + x]
                view.append((0, 0, 0) if pixel == self.key else pixel)
        return view

    def colour(self, x, y):
        p = (y * self.width + x) * 3
        return tuple(self.rgb[p:p + 3])


def close(a, b):
    # 16-bit colour loses the low bits of each channel
    return all(abs(p - q) <= 8 for p, q in zip(a, b))


# ---- the machine ----

class Machine:
    """qemu-system-arm with the system; its console's lines, screendumps and input."""

    def __init__(self, parts, initramfs, work, run):
        self.work = work
        self.run = run
        self.lines = []  # (seconds since the start, line) of the console
        self.started = time.monotonic()
        self.socket_path = os.path.join(work, "qmp.sock")
        if os.path.exists(self.socket_path):
            os.unlink(self.socket_path)
        self.log = open(os.path.join(work, "console-%s.log" % run), "w")
        self.qemu_log_path = os.path.join(work, "qemu-%s.log" % run)
        self.qemu_log = open(self.qemu_log_path, "w")
        command = QEMU + ["-kernel", os.path.join(parts, "vmlinuz"), "-initrd", initramfs,
                          "-append", "console=ttyAMA0 quiet panic=-1 tapwise=" + run,
                          "-qmp", "unix:%s,server=on,wait=off" % self.socket_path]
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self.qemu_log)
        threading.Thread(target=self.read_console, daemon=True).start()
        self.qmp = None
        self.qmp = until("qemu's monitor", self.connect, 30.0)
        self.qmp_file = self.qmp.makefile("rwb")
        self.qmp_file.readline()  # the greeting
        self.command("qmp_capabilities")
        self.shots = 0

    def read_console(self):
        for raw in self.process.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            self.lines.append((time.monotonic() - self.started, line))
            self.log.write(line + "\n")
            self.log.flush()

    def connect(self):
        if self.process.poll() is not None:
            raise Failed("qemu ended with status %d (%s)" % (
                self.process.returncode, self.qemu_log_path))
        try:
            connection = socket.socket(socket.AF_UNIX)
            connection.connect(self.socket_path)
            return connection
        except OSError:
            return None

    def command(self, name, **arguments):
        self.qmp_file.write(json.dumps({"execute": name, "arguments": arguments}).encode() + b"\n")
        self.qmp_file.flush()
        while True:
            line = self.qmp_file.readline()
            if not line:
                raise Failed("qemu's monitor closed during %s (%s)" % (name, self.qemu_log_path))
            answer = json.loads(line)
            if "error" in answer:
                raise Failed("qemu's monitor: %s: %s" % (name, answer["error"]))
            if "return" in answer:
                return answer["return"]

    # -- the console

    def line(self, what, pattern, after=0, deadline=DEADLINE):
        """The first console line from index `after` on that matches; gives its index."""
        compiled = re.compile(pattern)

        def probe():
            for index in range(after, len(self.lines)):
                if compiled.search(self.lines[index][1]):
                    return index
            if self.process.poll() is not None:
                raise Failed("%s: the machine stopped first" % what)
            return None
        return until(what, probe, deadline)

    def console(self, text):
        self.process.stdin.write(text.encode())
        self.process.stdin.flush()

    # -- the screen

    def screendump(self):
        """(width, height, RGB bytes) of the display."""
        path = os.path.join(self.work, "screen.ppm")
        self.command("screendump", filename=path)
        return screen_text.read_ppm(path)

    def keep(self, image, name):
        self.shots += 1
        path = os.path.join(self.work, "shots", "%s-%02d-%s.png" % (self.run, self.shots, name))
        write_png(path, *image)
        return path

    # -- input

    def key(self, qcode, down):
        self.command("input-send-event", events=[
            {"type": "key", "data": {"down": down, "key": {"type": "qcode", "data": qcode}}}])

    def pen_to(self, x, y):
        # the program stretches the range end to end over pixels 0..319 and 0..239, rounding
        self.command("input-send-event", events=[
            {"type": "abs", "data": {"axis": "x", "value": x * TABLET_MAX // (WIDTH - 1)}},
            {"type": "abs", "data": {"axis": "y", "value": y * TABLET_MAX // (HEIGHT - 1)}}])

    def pen(self, down):
        self.command("input-send-event", events=[
            {"type": "btn", "data": {"down": down, "button": "left"}}])

    def end(self, deadline=DEADLINE):
        try:
            return self.process.wait(timeout=deadline)
        except subprocess.TimeoutExpired:
            raise Failed("the machine did not power off within %.0f s" % deadline)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.qmp is not None:
            self.qmp.close()


class Screen:
    """Screendumps read as the status column's lines and pixels."""

    def __init__(self, machine, font, bits):
        self.machine = machine
        self.font = font
        # the colour bits the framebuffer and the program's display have in common
        self.common = [min(a, b) for a, b in zip(bits, PROGRAM_BITS)]

    def look(self):
        image = self.machine.screendump()
        width, height, rgb = image
        if (width, height) != (WIDTH, HEIGHT):
            raise Failed("the display is %dx%d" % (width, height))
        return image, screen_text.lines_of(image, self.font, 8)

    def wait_for(self, what, test, deadline=DEADLINE):
        """Screendumps until test(lines, image) holds; gives (image, lines)."""
        last = []

        def probe():
            image, lines = self.look()
            last[:] = [lines]
            try:
                return (image, lines) if test(lines, image) else None
            except (IndexError, ValueError):
                return None
        try:
            return until(what, probe, deadline)
        except Failed as failure:
            raise Failed("%s (last status lines: %s)" % (failure, last)) from None

    def wait_for_pointer(self, x, y, button):
        want = ["Pointer X: %d" % x, "Pointer Y: %d" % y, "Pointer Button: %d" % button]
        return self.wait_for("the pointer at (%d, %d), pen %s" % (x, y, "down" if button else "up"),
                             lambda lines, image: lines[1:4] == want)

    def reduced(self, image):
        return reduced(image[2], self.common)


def pixel(image, x, y):
    p = (y * image[0] + x) * 3
    return tuple(image[2][p:p + 3])


def square_arrow(screen, image, background):
    """Demo one's square on the play view: its centre, and which way the white arrow on its
    face points from there (the white pixels' centre less the square's)."""
    shown = screen.reduced(image)
    square = [(i % WIDTH, i // WIDTH) for i in range(TEXT_ROWS * WIDTH, HEIGHT * WIDTH)
              if shown[i] != background[i]]
    white = [(x, y) for x, y in square if close(pixel(image, x, y), (255, 255, 255))]
    if not square or not white:
        return None, None

    def centre(points):
        return (sum(x for x, _ in points) / len(points), sum(y for _, y in points) / len(points))
    (cx, cy), (wx, wy) = centre(square), centre(white)
    return (cx, cy), (wx - cx, wy - cy)


def points(arrow, way):
    """Whether an arrow's offset points clearly that way (dx, dy as unit steps)."""
    along = arrow[0] * way[0] + arrow[1] * way[1]
    across = abs(arrow[0] * way[1] - arrow[1] * way[0])
    return along > 1.5 and across < along / 2


# ---- the runs ----

def desktop_last_frame(desktop_run, session, work):
    """The desktop build's frames of the session; gives the last one's step and its path."""
    frames = os.path.join(work, "desktop-frames")
    if os.path.isdir(frames):
        for old in os.listdir(frames):
            os.unlink(os.path.join(frames, old))
    environment = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    run = subprocess.run([os.path.join(os.path.realpath(desktop_run), "tapwise"), "--replay",
                          session, "--capture", frames], cwd=desktop_run, env=environment,
                         capture_output=True, text=True, timeout=600)
    names = sorted(os.listdir(frames)) if os.path.isdir(frames) else []
    if not check("the desktop build replays the session", run.returncode == 0 and len(names) > 0,
                 run.stderr):
        raise Failed("no frame of the desktop build to compare with")
    return int(re.match(r"step-(\d+)\.png$", names[-1]).group(1)), os.path.join(frames, names[-1])


def framebuffer_bits(machine, ready):
    line = next(text for _, text in machine.lines[:ready + 1] if text.startswith("boot: framebuffer "))
    found = re.match(r"boot: framebuffer (\S+) (\d+),(\d+) (\d+) bits", line)
    size, depth = (int(found.group(2)), int(found.group(3))), int(found.group(4))
    check("the framebuffer is 320 x 240 (%s, %d bits a pixel)" % (found.group(1), depth),
          size == (WIDTH, HEIGHT), line)
    bits = {16: (5, 6, 5), 24: (8, 8, 8), 32: (8, 8, 8)}.get(depth)
    if not check("a framebuffer format of 16, 24 or 32 bits", bits is not None, line):
        raise Failed("cannot compare pictures on this framebuffer")
    return bits


def menu_started(machine, after, what):
    """Waits for the menu program's marker on the serial console, then for the power-off
    that the menu program makes."""
    machine.line("the menu program's marker " + what, "^" + re.escape(MENU_MARK) + "$", after)
    check("the menu program started " + what, True)
    check("then the machine powered off", machine.end() == 0,
          "qemu's status %s" % machine.process.returncode)


def replay_run(machine, screen, last_step, desktop_frame, after):
    image, _ = screen.wait_for("the last step's frame (step %d)" % last_step,
                               lambda lines, image: lines[4] == str(last_step))
    # the framebuffer emulation copies what is drawn to the display a moment later: the held
    # frame is the one that two screendumps in a row agree on
    previous = [image]

    def stable():
        now = screen.look()[0]
        if now == previous[0]:
            return now
        previous[0] = now
        return None
    image = until("the held frame to stand still", stable)
    machine.keep(image, "replay-held")
    width, height, rgb = picture_rgb(desktop_frame)
    count, where = differences(screen.reduced(image), reduced(rgb, screen.common), WIDTH)
    check("the held frame equals the desktop build's last frame, pixel for pixel",
          (width, height) == (WIDTH, HEIGHT) and count == 0,
          "%d pixels differ, first at %s" % (count, where))
    machine.key("esc", True)
    machine.key("esc", False)
    menu_started(machine, after, "after the replay")


def person_run(machine, screen, package, docs, after):
    one = Scene(os.path.join(package, "demo1.png"))
    two = Scene(os.path.join(package, "demo2.png"))
    touch = machine.line("the touch device's line", r"^Touch: ", after)
    check("the program names the tablet as its touch device",
          TOUCH_LINE.match(machine.lines[touch][1]) is not None, machine.lines[touch][1])

    def shows(view):
        return lambda lines, image: differences(screen.reduced(image), view, WIDTH,
                                                range(TEXT_ROWS, HEIGHT))[0] == 0
    start_one = shows(one.view(0))
    image, lines = screen.wait_for("demo one's start view",
                                   lambda l, i: l[0] == "VOLUME : 96" and start_one(l, i))
    machine.keep(image, "start-view")
    check("demo one's start view below the status column, pixel for pixel", True)

    # the console keyboard: an arrow key is a pad bit on the handheld too
    machine.key("up", True)
    screen.wait_for("Up held", lambda l, i: l[7] == "Key Input : 1")
    machine.key("up", False)
    screen.wait_for("Up let go", lambda l, i: l[7] == "Key Input : 0")
    check("a key of the console keyboard reaches the program (Up: Key Input : 1, then 0)", True)

    # the pen anywhere starts play; the pointer lines say where it is
    machine.pen_to(100, 100)
    screen.wait_for_pointer(100, 100, 0)
    machine.pen(True)
    screen.wait_for_pointer(100, 100, 1)
    machine.pen(False)
    square, background = one.colour(360, 40), one.colour(300, 440)
    screen.wait_for("the square in the middle of the play view",
                    lambda l, i: close(pixel(i, 160, 120), square) and
                    close(pixel(i, 300, 200), background))
    check("the pointer lines follow the tablet's pen, down and up, at (100, 100)", True)

    # take the square 30 px right of its centre and pull it 30 px further
    machine.pen_to(190, 120)
    machine.pen(True)
    screen.wait_for_pointer(190, 120, 1)
    for x in range(195, 225, 5):
        machine.pen_to(x, 120)
        screen.wait_for_pointer(x, 120, 1)
    pulled, _ = screen.wait_for("the square pulled to the right",
                                lambda l, i: close(pixel(i, 190, 120), square) and
                                not close(pixel(i, 140, 120), square))
    machine.keep(pulled, "square-pulled")
    play = one.view(HEIGHT)
    before, up = square_arrow(screen, pulled, play)
    check("the square taken and pulled after the pen, its arrow up",
          up is not None and points(up, (0, -1)), "the arrow's offset %s" % (up,))
    # then turn it a quarter: the pen goes below the centre, and the square turns with it
    for y in range(125, 155, 5):
        machine.pen_to(190, y)
        screen.wait_for_pointer(190, y, 1)
    machine.pen(False)
    turned, _ = screen.wait_for_pointer(190, 150, 0)
    machine.keep(turned, "square-turned")
    after, right = square_arrow(screen, turned, play)
    check("the square turned a quarter about its centre, its arrow to the right",
          None not in (before, right) and points(right, (1, 0)) and
          max(abs(a - b) for a, b in zip(before, after)) < 3,
          "centre %s, then %s; the arrow's offset %s" % (before, after, right))
    if docs:
        os.makedirs(docs, exist_ok=True)
        write_png(os.path.join(docs, "handheld-booted.png"), *turned)

    # R on the pad: demo two
    machine.console("pad %d 1\n" % PAD_R)
    screen.wait_for("R held", lambda l, i: l[7] != "Key Input : 0")
    machine.console("pad %d 0\n" % PAD_R)
    screen.wait_for("R let go", lambda l, i: l[7] == "Key Input : 0")
    image, _ = screen.wait_for("demo two's start view", shows(two.view(0)))
    machine.keep(image, "demo-two")
    check("R on the pad switches to demo two's start view, pixel for pixel", True)

    machine.key("esc", True)
    machine.key("esc", False)
    menu_started(machine, touch, "after Escape")


def boot(parts, initramfs, work, run, package):
    """Boots the system for one run; gives the machine, its screen and the "boot: ready"
    line's index."""
    machine = Machine(parts, initramfs, work, run)
    # "boot: ready", or the init script's word on what is missing
    ready = machine.line("the system ready", r"^boot: (?!framebuffer )", 0, BOOT_DEADLINE)
    if machine.lines[ready][1] != "boot: ready":
        raise Failed("the system did not start: " + machine.lines[ready][1])
    check("the system booted (tapwise=%s): framebuffer, keyboard, tablet, pad and sound card" % run,
          True)
    screen = Screen(machine, os.path.join(package, "ascii.bmp"), framebuffer_bits(machine, ready))
    return machine, screen, ready


def main(argv):
    arguments = [a for a in argv[1:] if a != "--docs"]
    docs = argv[argv.index("--docs") + 1] if "--docs" in argv else None
    if docs:
        arguments.remove(docs)
    if len(arguments) != 6:
        print(__doc__.strip().splitlines()[-5], file=sys.stderr)
        return 2
    archive, parts, desktop_run, session, pad_bridge, work = (os.path.abspath(a) for a in arguments)
    os.makedirs(os.path.join(work, "shots"), exist_ok=True)
    for old in os.listdir(os.path.join(work, "shots")):
        os.unlink(os.path.join(work, "shots", old))
    started = time.monotonic()
    initramfs, folder = build_initramfs(archive, parts, session, pad_bridge, work)
    package = os.path.join(work, "package", folder)
    last_step, desktop_frame = desktop_last_frame(desktop_run, session, work)
    cpu = resource.getrusage(resource.RUSAGE_CHILDREN)
    times = []
    machines = []
    try:
        mark = time.monotonic()
        machine, screen, ready = boot(parts, initramfs, work, "replay", package)
        machines.append(machine)
        replay_run(machine, screen, last_step, desktop_frame, ready)
        times.append(("replay boot", time.monotonic() - mark))
        mark = time.monotonic()
        machine, screen, ready = boot(parts, initramfs, work, "person", package)
        machines.append(machine)
        person_run(machine, screen, package, docs, ready)
        times.append(("person boot", time.monotonic() - mark))
    except Failed as failure:
        check(str(failure), False)
    finally:
        for machine in machines:
            machine.stop()
    program = [text for machine in machines for _, text in machine.lines
               if text and not OTHERS.match(text)]
    check("the console logs hold no line of the program but the touch device's",
          len(machines) == 2 and len(program) == 1 and TOUCH_LINE.match(program[0]) is not None,
          repr(program[:6]))
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    times.append(("whole test", time.monotonic() - started))
    times.append(("the emulator's processor time",
                  used.ru_utime + used.ru_stime - cpu.ru_utime - cpu.ru_stime))
    print("times: " + ", ".join("%s %.1f s" % entry for entry in times))
    failed = results.count(False)
    print("%d passed, %d failed (console logs, qemu's messages and screendumps in %s)" % (
        len(results) - failed, failed, work))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
