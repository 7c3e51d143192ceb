#!/usr/bin/env python3
"""The handheld package's own checks, on the archive that `tools/handheld.sh package` makes.

- The archive holds one folder: the start script, the program, every data file of the
  desktop build's run folder, the owner's text and the licences; the start script starts
  the program from its own folder whatever folder it is started from.
- The program file is a static ARM program (ARMv5TE, soft-float EABI) with no program
  interpreter, no dynamic section, no symbol versions and no note asking for a kernel newer
  than 2.6.32, so that a later change cannot make it dynamic again unnoticed.
- Unpacked into a scratch folder and run there under `qemu-arm -cpu arm926 -r 2.6.32` with
  SDL's dummy drivers, `--replay SESSION --capture DIR` saves the same frames, pixel for
  pixel, as the desktop build's program does for the same session, and prints nothing
  that the desktop build does not print too.
- The system calls of that run (`qemu-arm -strace`) all exist in Linux 2.6.32, except
  those the C library tries first and replaces by an older call when the kernel answers
  ENOSYS: the table ALLOWED_NEWER names each with its fallback. qemu-arm passes calls to
  this machine's kernel, which knows them all, so the run itself cannot show a refusal;
  what it shows is which calls are made.

Usage: tests/package/package_test.py ARCHIVE DESKTOP_RUN_DIR SESSION
Prints one line per check and a closing "N passed, N failed"; exits 1 on a failure.
"""
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import zlib

# ARM numbers its system calls in the order they were added; in Linux 2.6.32 the last one
# was 364, perf_event_open (recvmmsg, 365, came with 2.6.33). The cross compiler's kernel
# headers give every later number.
LAST_CALL_OF_2_6_32 = 364
ARM_HEADER = "/usr/arm-linux-gnueabi/include/asm/unistd-eabi.h"

# Calls newer than 2.6.32 that the program may make: musl tries each first and, when the
# kernel answers ENOSYS, makes the older call named here instead.
ALLOWED_NEWER = {
    "clock_gettime64": ("5.1", "clock_gettime"),  # 64-bit time; musl's time32 fallback
    "statx": ("4.11", "fstatat64"),  # musl's stat family on 32-bit time64 systems
}

QEMU = ["qemu-arm", "-cpu", "arm926", "-r", "2.6.32"]
DUMMY = {"SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy"}

results = []


def check(name, ok, detail=""):
    results.append(ok)
    print(("ok    " if ok else "FAIL  ") + name + (": " + detail if detail and not ok else ""))


def readelf(flag, path):
    tool = shutil.which("arm-linux-gnueabi-readelf") or "readelf"
    return subprocess.run([tool, "-W", flag, path], capture_output=True, text=True,
                          check=True).stdout


# ---- the archive and the start script ----

def unpack(archive, scratch):
    with tarfile.open(archive) as tar:
        names = tar.getnames()
        tops = {name.split("/")[0] for name in names}
        check("the archive holds one folder", len(tops) == 1, str(sorted(tops)))
        tar.extractall(scratch)
    return os.path.join(scratch, sorted(tops)[0])


def check_layout(folder, desktop_run):
    data = sorted(f for f in os.listdir(desktop_run)
                  if os.path.isfile(os.path.join(desktop_run, f)) and f != "tapwise")
    missing = [f for f in data if not os.path.isfile(os.path.join(folder, f))]
    check("every data file of the desktop build beside the program", not missing, str(missing))
    for name in ("tapwise", "tapwise-arm"):
        path = os.path.join(folder, name)
        check(name + " is there and may be run", os.access(path, os.X_OK))
    licences = os.path.join(folder, "licenses")
    notice = open(os.path.join(licences, "NOTICE"), encoding="utf-8").read()
    for part in ("SDL", "SDL_mixer", "SDL_image", "alsa-lib", "libpng", "zlib", "libevdev",
                 "musl", "libstdc++"):
        has = os.path.isfile(os.path.join(licences, part, "copyright")) and \
            re.search(r"^  %s: .*\d" % re.escape(part), notice, re.M) is not None
        check("licence and source of " + part, has)
    check("the LGPL's text", os.path.isfile(os.path.join(licences, "common-licenses", "LGPL-2.1")))
    mit = open(os.path.join(licences, "Tapwise"), encoding="utf-8").read()
    check("Tapwise's own licence", "MIT License" in mit and "the Tapwise developers" in mit)


def check_start_script(folder):
    """The start script, with a stand-in for the program that reports where it runs."""
    with tempfile.TemporaryDirectory() as place:
        shutil.copy(os.path.join(folder, "tapwise"), place)
        with open(os.path.join(place, "tapwise-arm"), "w") as stand_in:
            stand_in.write('#!/bin/sh\necho "$PWD" "$@"\n')
        os.chmod(os.path.join(place, "tapwise-arm"), 0o755)
        real = os.path.realpath(place)
        for cwd, command in (("/", [os.path.join(place, "tapwise"), "--test"]),
                             (place, ["./tapwise", "--test"]),
                             (place, ["sh", "tapwise", "--test"])):
            out = subprocess.run(command, cwd=cwd, capture_output=True, text=True).stdout
            check("start script from %s as %s" % (cwd, " ".join(command).replace(place, "DIR")),
                  os.path.realpath(out.split()[0]) == real if out else False, out)


# ---- the program file ----

def check_program_file(program):
    header = readelf("-h", program)
    check("32-bit ARM executable", "ELF32" in header and "ARM" in header
          and re.search(r"Type:\s+EXEC", header) is not None, header)
    check("EABI version 5, soft-float", "Version5 EABI" in header and "soft-float ABI" in header,
          re.search(r"Flags:.*", header).group(0))
    attributes = readelf("-A", program)
    check("built for ARMv5TE", re.search(r"Tag_CPU_arch: v5TE\b", attributes) is not None,
          attributes)
    check("no floating-point unit asked for", "Tag_FP_arch" not in attributes
          and "Tag_ABI_VFP_args" not in attributes, attributes)
    segments = readelf("-l", program)
    check("no program interpreter", "INTERP" not in segments)
    check("no dynamic segment", "DYNAMIC" not in segments)
    check("no dynamic section", "no dynamic section" in readelf("-d", program))
    sections = readelf("-S", program)
    check("no symbol versions", ".gnu.version" not in sections and ".dynsym" not in sections)
    notes = readelf("-n", program)
    kernel = re.search(r"OS: Linux, ABI: (\d+)\.(\d+)\.(\d+)", notes)
    check("no note asking for a kernel after 2.6.32",
          kernel is None or tuple(map(int, kernel.groups())) <= (2, 6, 32), notes)


# ---- frames and messages ----

def png_pixels(path):
    """The rows of an 8-bit RGB or RGBA PNG without interlacing, unfiltered."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, chunks, header = 8, [], None
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            chunks.append(body)
        at += 12 + length
    width, height = int.from_bytes(header[0:4], "big"), int.from_bytes(header[4:8], "big")
    depth, colour, interlace = header[8], header[9], header[12]
    assert depth == 8 and colour in (2, 6) and interlace == 0, path
    size = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * size
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = row[x - size] if x >= size else 0
            up = previous[x]
            corner = previous[x - size] if x >= size else 0
            if kind == 1:
                row[x] = (row[x] + left) & 255
            elif kind == 2:
                row[x] = (row[x] + up) & 255
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[x] = (row[x] + (left if pa <= pb and pa <= pc else up if pb <= pc
                                    else corner)) & 255
        rows.append(bytes(row))
        previous = row
    return width, height, size, rows


def same_pixels(a, b):
    if open(a, "rb").read() == open(b, "rb").read():
        return True
    return png_pixels(a) == png_pixels(b)


def run_replays(folder, desktop_run, session, scratch):
    frames_desktop = os.path.join(scratch, "frames-desktop")
    frames_handheld = os.path.join(scratch, "frames-handheld")
    environment = dict(os.environ, **DUMMY)
    desktop = subprocess.run([os.path.join(os.path.realpath(desktop_run), "tapwise"),
                              "--replay", session, "--capture", frames_desktop],
                             cwd=desktop_run, env=environment, capture_output=True, text=True,
                             timeout=600)
    check("the desktop build replays the session", desktop.returncode == 0, desktop.stderr)
    settings = [arg for key, value in DUMMY.items() for arg in ("-E", key + "=" + value)]
    handheld = subprocess.run(QEMU + settings + ["./tapwise-arm", "--replay", session,
                                                 "--capture", frames_handheld],
                              cwd=folder, capture_output=True, text=True, timeout=600)
    check("the package's program replays the session under a 2.6.32 kernel release",
          handheld.returncode == 0, handheld.stderr)
    names = sorted(os.listdir(frames_desktop)) if os.path.isdir(frames_desktop) else []
    theirs = sorted(os.listdir(frames_handheld)) if os.path.isdir(frames_handheld) else []
    check("the same frames saved (%d)" % len(names), names == theirs and len(names) > 0,
          "%d against %d" % (len(names), len(theirs)))
    differing = [n for n in names if n in theirs and not same_pixels(
        os.path.join(frames_desktop, n), os.path.join(frames_handheld, n))]
    check("every frame the same, pixel for pixel", not differing, ", ".join(differing[:5]))
    desktop_lines = set((desktop.stdout + desktop.stderr).splitlines())
    extra = [line for line in (handheld.stdout + handheld.stderr).splitlines()
             if line not in desktop_lines]
    check("no message the desktop build does not print", not extra, repr(extra[:5]))


# ---- system calls ----

def arm_calls():
    """name -> number of every EABI system call the cross compiler's headers know."""
    calls = {}
    for line in open(ARM_HEADER, encoding="utf-8"):
        match = re.match(r"#define __NR_(\w+)\s+\(__NR_SYSCALL_BASE\s*\+\s*(\d+)\)", line)
        if match:
            calls[match.group(1)] = int(match.group(2))
    return calls


def check_system_calls(folder, session, scratch):
    calls = arm_calls()
    check("the kernel headers number the calls", calls.get("perf_event_open") == 364
          and calls.get("recvmmsg") == 365)
    for name, (since, fallback) in ALLOWED_NEWER.items():
        check("%s (Linux %s) is newer than 2.6.32 and falls back to %s" % (name, since, fallback),
              calls.get(name, 0) > LAST_CALL_OF_2_6_32
              and calls.get(fallback, 10 ** 6) <= LAST_CALL_OF_2_6_32)
    settings = [arg for key, value in DUMMY.items() for arg in ("-E", key + "=" + value)]
    trace = subprocess.run(QEMU + ["-strace"] + settings + [
        "./tapwise-arm", "--replay", session, "--capture", os.path.join(scratch, "traced")],
        cwd=folder, capture_output=True, text=True, timeout=900)
    check("the traced run ends well", trace.returncode == 0, trace.stderr[-2000:])
    made = {}
    for line in trace.stderr.splitlines():
        match = re.match(r"^\d+ (\w+)\(", line)
        unknown = re.search(r"Unknown syscall (\d+)", line)
        if unknown:
            made.setdefault("#" + unknown.group(1), 0)
        elif match:
            made[match.group(1)] = made.get(match.group(1), 0) + 1
    check("the trace shows the calls (%d kinds)" % len(made), len(made) > 10, str(made))
    for name in sorted(made):
        number = calls.get(name)
        if name in ALLOWED_NEWER:
            check("%s: newer than 2.6.32, falls back to %s" % (name, ALLOWED_NEWER[name][1]),
                  True)
        else:
            check("%s: in Linux 2.6.32" % name,
                  number is not None and number <= LAST_CALL_OF_2_6_32,
                  "call number %s" % number)


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    archive, desktop_run, session = (os.path.abspath(arg) for arg in sys.argv[1:])
    with tempfile.TemporaryDirectory() as scratch:
        folder = unpack(archive, scratch)
        check_layout(folder, desktop_run)
        check_start_script(folder)
        check_program_file(os.path.join(folder, "tapwise-arm"))
        run_replays(folder, desktop_run, session, scratch)
        check_system_calls(folder, session, scratch)
    failed = results.count(False)
    print("%d passed, %d failed" % (len(results) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
