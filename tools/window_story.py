#!/usr/bin/env python3
"""Drives the desktop build in a real X window under Xvfb, the way a person would.

Usage: window_story.py RUN_DIR SHOT_DIR [--docs DOCS_DIR]
The mouse is the pen and keys are the pad. Every step is checked on screenshots; the
screenshots are kept in SHOT_DIR. With --docs, the two play views are saved there as PNGs.
Exits non-zero on the first check that fails.
"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screen_text  # noqa: E402

TIMEOUT = 10.0


class StoryFailed(Exception):
    pass


def run(*args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kwargs).stdout


def picture_rgb(path, x, y):
    data = subprocess.run(["convert", path, "-crop", f"1x1+{x}+{y}", "-depth", "8", "rgb:-"],
                          check=True, capture_output=True).stdout
    return tuple(data[:3])


def close(a, b):
    # 5-6-5 bits lose the low bits of each channel
    return all(abs(p - q) <= 8 for p, q in zip(a, b))


class Program:
    def __init__(self, run_dir, shot_dir, display, options=()):
        self.run_dir = run_dir
        self.shot_dir = shot_dir
        self.env = dict(os.environ, DISPLAY=display)
        self.env.pop("SDL_VIDEODRIVER", None)
        self.env.setdefault("SDL_AUDIODRIVER", "dummy")
        self.process = subprocess.Popen(["./tapwise", *options], cwd=run_dir, env=self.env,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.window = run("xdotool", "search", "--sync", "--name", "VORN Tapwise",
                          env=self.env).split()[0]
        self.xdo("windowfocus", "--sync", self.window)
        self.shots = 0
        self.font = os.path.join(run_dir, "ascii.bmp")

    def xdo(self, *args):
        run("xdotool", *args, env=self.env)

    def tap(self, key):
        # held for a few frames as a finger would: a press and release within one frame
        # is no new press to the pad
        self.xdo("keydown", key)
        time.sleep(0.12)
        self.xdo("keyup", key)

    def pen(self, x, y):
        self.xdo("mousemove", "--window", self.window, str(x), str(y))

    def shot(self, name=None):
        self.shots += 1
        path = os.path.join(self.shot_dir, name or f"shot{self.shots:03d}.png")
        run("import", "-window", self.window, path, env=self.env)
        return path

    def look(self):
        """A screenshot's status lines and a pixel reader."""
        path = self.shot()
        ppm = subprocess.run(["convert", path, "ppm:-"], check=True, capture_output=True).stdout
        image = screen_text.parse_ppm(ppm)
        width, height, pixels = image

        def pixel(x, y):
            p = (y * width + x) * 3
            return tuple(pixels[p:p + 3])

        return screen_text.lines_of(image, self.font), pixel, path

    def wait_for(self, what, check):
        deadline = time.time() + TIMEOUT
        while True:
            lines, pixel, path = self.look()
            try:
                if check(lines, pixel):
                    return lines, pixel, path
            except IndexError:
                pass
            if time.time() > deadline:
                raise StoryFailed(f"{what}: not seen within {TIMEOUT} s (last: {path}, {lines})")
            time.sleep(0.1)

    def end(self):
        try:
            return self.process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise StoryFailed("the program did not end")


def story(program, data, docs):
    demo1 = os.path.join(data, "demo1.png")
    demo2 = os.path.join(data, "demo2.png")
    step = lambda lines: int(lines[4])  # noqa: E731

    lines, _, _ = program.wait_for("the status column", lambda l, p: l[0] == "VOLUME : 96")
    first = step(lines)
    program.wait_for("the step counter rising", lambda l, p: step(l) > first)
    program.wait_for("the frame lines", lambda l, p: l[5].startswith("Work Time : W")
                     and l[5].endswith("/33") and l[6] == "Frame Skip : 0"
                     and l[7] == "Key Input : 0")
    start_view = picture_rgb(demo1, 300, 200)
    program.wait_for("demo one's start view", lambda l, p: close(p(300, 200), start_view))

    program.xdo("keydown", "Up")
    program.wait_for("Up held", lambda l, p: l[7] == "Key Input : 1")
    program.xdo("keyup", "Up")

    # the pen goes down anywhere: the pointer follows the mouse and play begins
    program.pen(100, 100)
    program.xdo("mousedown", "1")
    program.wait_for("the pointer at (100, 100), pen down",
                     lambda l, p: l[1:4] == ["Pointer X: 100", "Pointer Y: 100",
                                             "Pointer Button: 1"])
    program.xdo("mouseup", "1")
    square = picture_rgb(demo1, 360, 40)
    background = picture_rgb(demo1, 300, 440)
    program.wait_for("the square in the middle of the play view",
                     lambda l, p: close(p(160, 120), square) and close(p(300, 200), background))

    # take the square 30 px right of its centre and pull it 30 px further
    program.pen(190, 120)
    program.xdo("mousedown", "1")
    time.sleep(0.2)
    for x in range(195, 225, 5):
        program.pen(x, 120)
        time.sleep(0.1)
    program.wait_for("the pointer at (220, 120)", lambda l, p: l[1] == "Pointer X: 220")
    program.wait_for("the square pulled to the right",
                     lambda l, p: close(p(190, 120), square) and not close(p(140, 120), square))
    # then turn it a quarter: the pen goes below the centre at the same distance
    for y in range(125, 155, 5):
        program.pen(190, y)
        time.sleep(0.1)
    program.xdo("mouseup", "1")
    time.sleep(0.3)
    _, _, turned = program.look()
    if docs:
        shutil.copy(turned, os.path.join(docs, "demo1-play.png"))

    # R switches to demo two
    program.tap("r")
    start_two = picture_rgb(demo2, 300, 200)
    program.wait_for("demo two's start view", lambda l, p: close(p(300, 200), start_two))
    program.pen(100, 100)
    program.xdo("mousedown", "1")
    time.sleep(0.12)
    program.xdo("mouseup", "1")
    disc = picture_rgb(demo2, 344, 24)
    program.wait_for("the disc in the middle", lambda l, p: close(p(160, 120), disc))

    # pick the disc up and fling it to the right
    program.pen(160, 120)
    program.xdo("mousedown", "1")
    time.sleep(0.2)
    for x in range(175, 235, 15):
        program.pen(x, 120)
        time.sleep(0.04)
    program.xdo("mouseup", "1")
    _, _, a = program.look()
    time.sleep(0.15)
    _, _, b = program.look()
    if open(a, "rb").read() == open(b, "rb").read():
        raise StoryFailed(f"the disc does not glide ({a}, {b})")
    if docs:
        shutil.copy(b, os.path.join(docs, "demo2-play.png"))

    # volume: up, up, down
    for key, volume in (("plus", 112), ("plus", 128), ("minus", 112)):
        program.tap(key)
        program.wait_for(f"VOLUME : {volume}", lambda l, p, v=volume: l[0] == f"VOLUME : {v}")

    # START with SELECT ends the program
    program.xdo("keydown", "Return")
    program.xdo("keydown", "BackSpace")
    status = program.end()
    program.xdo("keyup", "Return", "BackSpace")
    if status != 0:
        raise StoryFailed(f"the program ended with status {status}")


def quit_with(run_dir, shot_dir, display, key):
    program = Program(run_dir, shot_dir, display)
    program.wait_for("the status column", lambda l, p: l[0] == "VOLUME : 96")
    program.tap(key)
    status = program.end()
    if status != 0:
        raise StoryFailed(f"{key} ended the program with status {status}")


def start_xvfb():
    """A private X server on the first free display; waits until it takes clients."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        display = ":" + numbers.readline().strip()
    env = dict(os.environ, DISPLAY=display)
    for _ in range(200):
        if subprocess.run(["xdotool", "getmouselocation"], env=env,
                          capture_output=True).returncode == 0:
            break
        time.sleep(0.05)
    return xvfb, display


def run_checks(argv, usage, name, checks):
    """The command line of a window check: RUN_DIR SHOT_DIR [--docs DOCS_DIR]. Runs
    checks(run_dir, shot_dir, display, docs) against a private Xvfb; 77 without the tools."""
    if len(argv) < 3:
        print(usage.strip(), file=sys.stderr)
        return 2
    run_dir, shot_dir = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    docs = os.path.abspath(argv[argv.index("--docs") + 1]) if "--docs" in argv else None
    os.makedirs(shot_dir, exist_ok=True)
    missing = [tool for tool in ("Xvfb", "xdotool", "import", "convert") if not shutil.which(tool)]
    if missing:
        print(f"{name} skipped: missing " + ", ".join(missing))
        return 77
    xvfb, display = start_xvfb()
    try:
        checks(run_dir, shot_dir, display, docs)
    except StoryFailed as failure:
        print(f"{name} FAILED: {failure}")
        return 1
    finally:
        xvfb.terminate()
    print(f"{name} passed; screenshots in {shot_dir}")
    return 0


def all_of_the_story(run_dir, shot_dir, display, docs):
    story(Program(run_dir, shot_dir, display), run_dir, docs)
    quit_with(run_dir, shot_dir, display, "Escape")
    quit_with(run_dir, shot_dir, display, "q")


def main(argv):
    return run_checks(argv, __doc__, "window story", all_of_the_story)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
