#!/usr/bin/env python3
"""Drives the desktop build in a real X window under Xvfb, the way a person would.

Usage: window_story.py RUN_DIR SHOT_DIR [--docs DOCS_DIR]
The mouse is the pen and keys are the pad. Every step waits, with a deadline, until a
screenshot shows what it needs (the status column's lines or the pictures' pixels), so a
busy machine makes the story slower, not failed. The screenshots are kept in SHOT_DIR.
With --docs, the two play views are saved there as PNGs. Runs itself on a display of its
own through tools/xvfb_run.sh. Exits non-zero on the first check that fails, 77 when a
tool it needs is missing.
"""
import atexit
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screen_text  # noqa: E402

# How long one thing may take to show; only a program that is really stuck reaches it.
TIMEOUT = 120.0
TEXT_ROWS = 8 * 8  # the status column's rows; the scene shows below them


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


def until(what, probe):
    """Calls probe until it gives something other than None; fails at the deadline."""
    deadline = time.monotonic() + TIMEOUT
    while True:
        found = probe()
        if found is not None:
            return found
        if time.monotonic() > deadline:
            raise StoryFailed(f"{what}: not seen within {TIMEOUT:.0f} s")
        time.sleep(0.05)


# Every program a check starts, so that none outlives a check that failed on its way.
STARTED = []


@atexit.register
def kill_left_over():
    for process in STARTED:
        if process.poll() is None:
            process.kill()


class Program:
    def __init__(self, run_dir, shot_dir, options=()):
        self.run_dir = run_dir
        self.shot_dir = shot_dir
        self.env = dict(os.environ)
        self.env.pop("SDL_VIDEODRIVER", None)
        self.env.setdefault("SDL_AUDIODRIVER", "dummy")
        self.process = subprocess.Popen(["./tapwise", *options], cwd=run_dir, env=self.env,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        STARTED.append(self.process)
        self.window = until("the program's window", self.find_window)
        self.xdo("windowfocus", "--sync", self.window)
        self.shots = 0
        self.font = os.path.join(run_dir, "ascii.bmp")

    def find_window(self):
        if self.process.poll() is not None:
            raise StoryFailed(f"the program ended with status {self.process.returncode}")
        found = subprocess.run(["xdotool", "search", "--name", "VORN Tapwise"], env=self.env,
                               capture_output=True, text=True).stdout.split()
        return found[0] if found else None

    def xdo(self, *args):
        run("xdotool", *args, env=self.env)

    def release(self, *keys):
        """Lets go of keys held down as the program ended. It was the server's last client,
        and a server that resets as its last client leaves lets go of every key itself; a
        release that meets that reset has nothing left to do."""
        subprocess.run(["xdotool", "keyup", *keys], env=self.env, capture_output=True)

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

        pixel.scene = pixels[TEXT_ROWS * width * 3:]
        return screen_text.lines_of(image, self.font, 8), pixel, path

    def wait_for(self, what, check):
        last = []

        def probe():
            lines, pixel, path = self.look()
            last[:] = [path, lines]
            try:
                return (lines, pixel, path) if check(lines, pixel) else None
            except (IndexError, ValueError):
                return None

        try:
            return until(what, probe)
        except StoryFailed as failure:
            raise StoryFailed(f"{failure} (last: {last})") from None

    def wait_for_pointer(self, x, y, button):
        want = [f"Pointer X: {x}", f"Pointer Y: {y}", f"Pointer Button: {button}"]
        return self.wait_for(f"the pointer at ({x}, {y}), pen {'down' if button else 'up'}",
                             lambda l, p: l[1:4] == want)

    def tap(self, key):
        """A key held for a few frames, as a finger would, without waiting to see it. One
        xdotool does both, so that its connection outlives a program the press ends."""
        self.xdo("keydown", key, "sleep", "0.12", "keyup", key)

    def press(self, key):
        """A key pressed until the pad shows it held, then released until it shows none."""
        self.xdo("keydown", key)
        self.wait_for(f"{key} held", lambda l, p: l[7] != "Key Input : 0")
        self.xdo("keyup", key)
        self.wait_for(f"{key} let go", lambda l, p: l[7] == "Key Input : 0")

    def end(self):
        try:
            return self.process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise StoryFailed("the program did not end")


def step_of(lines):
    return int(lines[4])


def story(program, data, docs):
    demo1 = os.path.join(data, "demo1.png")
    demo2 = os.path.join(data, "demo2.png")

    lines, _, _ = program.wait_for("the status column", lambda l, p: l[0] == "VOLUME : 96")
    first = step_of(lines)
    program.wait_for("the step counter rising", lambda l, p: step_of(l) > first)
    program.wait_for("the frame lines", lambda l, p: l[5].startswith("Work Time : W")
                     and l[5].endswith("/33") and l[6] == "Frame Skip : 0"
                     and l[7] == "Key Input : 0")
    start_view = picture_rgb(demo1, 300, 200)
    program.wait_for("demo one's start view", lambda l, p: close(p(300, 200), start_view))

    program.xdo("keydown", "Up")
    program.wait_for("Up held", lambda l, p: l[7] == "Key Input : 1")
    program.xdo("keyup", "Up")
    program.wait_for("Up let go", lambda l, p: l[7] == "Key Input : 0")

    # the pen goes down anywhere: the pointer follows the mouse and play begins
    program.pen(100, 100)
    program.xdo("mousedown", "1")
    program.wait_for_pointer(100, 100, 1)
    program.xdo("mouseup", "1")
    square = picture_rgb(demo1, 360, 40)
    background = picture_rgb(demo1, 300, 440)
    program.wait_for("the square in the middle of the play view",
                     lambda l, p: close(p(160, 120), square) and close(p(300, 200), background))

    # take the square 30 px right of its centre and pull it 30 px further
    program.pen(190, 120)
    program.xdo("mousedown", "1")
    program.wait_for_pointer(190, 120, 1)
    for x in range(195, 225, 5):
        program.pen(x, 120)
        program.wait_for_pointer(x, 120, 1)
    program.wait_for("the square pulled to the right",
                     lambda l, p: close(p(190, 120), square) and not close(p(140, 120), square))
    # then turn it a quarter: the pen goes below the centre at the same distance
    for y in range(125, 155, 5):
        program.pen(190, y)
        program.wait_for_pointer(190, y, 1)
    program.xdo("mouseup", "1")
    _, _, turned = program.wait_for_pointer(190, 150, 0)
    if docs:
        shutil.copy(turned, os.path.join(docs, "demo1-play.png"))

    # R switches to demo two
    program.press("r")
    start_two = picture_rgb(demo2, 300, 200)
    program.wait_for("demo two's start view", lambda l, p: close(p(300, 200), start_two))
    program.pen(100, 100)
    program.xdo("mousedown", "1")
    program.wait_for_pointer(100, 100, 1)
    program.xdo("mouseup", "1")
    disc = picture_rgb(demo2, 344, 24)
    program.wait_for("the disc in the middle", lambda l, p: close(p(160, 120), disc))

    gliding = fling(program, disc)
    if docs:
        shutil.copy(gliding, os.path.join(docs, "demo2-play.png"))

    # volume: up, up, down
    for key, volume in (("plus", 112), ("plus", 128), ("minus", 112)):
        program.press(key)
        program.wait_for(f"VOLUME : {volume}", lambda l, p, v=volume: l[0] == f"VOLUME : {v}")

    # START with SELECT ends the program
    program.xdo("keydown", "Return")
    program.xdo("keydown", "BackSpace")
    status = program.end()
    program.release("Return", "BackSpace")
    if status != 0:
        raise StoryFailed(f"the program ended with status {status}")


def fling(program, disc, tries=5):
    """Picks the disc up in the middle and flings it sideways; gives a screenshot of it
    gliding. The disc glides only when the pen moved in the last step it was held, which a
    busy machine may miss: then the disc rests where the pen let go, and the fling is made
    again from there, the other way."""
    x = 160
    for _ in range(tries):
        program.pen(x, 120)
        program.xdo("mousedown", "1")
        program.wait_for("the disc under the pen", lambda l, p: l[1:4] == [
            f"Pointer X: {x}", "Pointer Y: 120", "Pointer Button: 1"] and close(p(x, 120), disc))
        # 60 px in 12 moves 10 ms apart and let go at once, in one xdotool run, as a hand
        # does: each frame (33 ms) sees the pen move, the last one held too
        way = 5 if x < 160 + 30 else -5
        stroke = []
        for _ in range(12):
            x += way
            stroke += ["mousemove", "--window", program.window, str(x), "120", "sleep", "0.01"]
        program.xdo(*stroke[:-2], "mouseup", "1")
        lines, pixel, let_go = program.wait_for("the pen lifted",
                                                lambda l, p: l[3] == "Pointer Button: 0")
        # a few steps later: moved on, or at rest where the pen let go
        later = step_of(lines) + 3
        _, moved, path = program.wait_for("three more steps", lambda l, p: step_of(l) >= later)
        if moved.scene != pixel.scene:
            return path
        if not close(moved(x, 120), disc):
            raise StoryFailed(f"the disc neither glides nor rests under the pen ({path})")
    raise StoryFailed(f"the disc did not glide after {tries} flings")


def quit_with(run_dir, shot_dir, key):
    program = Program(run_dir, shot_dir)
    program.wait_for("the status column", lambda l, p: l[0] == "VOLUME : 96")
    program.xdo("keydown", key)
    status = program.end()
    program.release(key)
    if status != 0:
        raise StoryFailed(f"{key} ended the program with status {status}")


def run_checks(argv, usage, name, checks):
    """The command line of a window check: SCRIPT RUN_DIR SHOT_DIR [--docs DOCS_DIR]. Runs
    itself again on a display of its own (tools/xvfb_run.sh), then
    checks(run_dir, shot_dir, docs); 77 when a tool is missing."""
    if len(argv) < 3:
        print(usage.strip(), file=sys.stderr)
        return 2
    missing = [tool for tool in ("import", "convert") if not shutil.which(tool)]
    if missing:
        print(f"{name} skipped: missing " + ", ".join(missing))
        return 77
    if not os.environ.get("DISPLAY") or \
            os.environ.get("TAPWISE_XVFB_DISPLAY") != os.environ.get("DISPLAY"):
        here = os.path.dirname(os.path.abspath(__file__))
        script = os.path.join(here, "xvfb_run.sh")
        os.execv(script, [script, sys.executable, os.path.abspath(argv[0])] + argv[1:])
    run_dir, shot_dir = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    docs = os.path.abspath(argv[argv.index("--docs") + 1]) if "--docs" in argv else None
    os.makedirs(shot_dir, exist_ok=True)
    try:
        checks(run_dir, shot_dir, docs)
    except StoryFailed as failure:
        print(f"{name} FAILED: {failure}")
        return 1
    print(f"{name} passed; screenshots in {shot_dir}")
    return 0


def all_of_the_story(run_dir, shot_dir, docs):
    story(Program(run_dir, shot_dir), run_dir, docs)
    quit_with(run_dir, shot_dir, "Escape")
    quit_with(run_dir, shot_dir, "q")


def main(argv):
    return run_checks(argv, __doc__, "window story", all_of_the_story)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
