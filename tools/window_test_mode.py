#!/usr/bin/env python3
"""Opens the hardware test mode in a real X window under Xvfb and goes through its pages.

Usage: window_test_mode.py RUN_DIR SHOT_DIR [--docs DOCS_DIR]
k opens the mode; a stroke drawn with the mouse must show on the pen trace page; R turns
to the accuracy page (its five targets touched, each held until it lights), the pad page (a button held) and the sound
page; k closes it again onto the demo. Then --test must start the program in the mode.
Each page is checked on screenshots, waiting with a deadline; with --docs a screenshot of
each page is saved there. Exits non-zero on the first check that fails, 77 when the tools
are missing.
"""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_story import Program, StoryFailed, close, picture_rgb, run_checks  # noqa: E402

BACKGROUND = (16, 24, 40)
STROKE = (255, 255, 0)
LIT = (255, 160, 0)
PASS = (0, 200, 64)
FRAME = (120, 136, 160)
TARGETS = ((32, 32), (288, 32), (288, 208), (32, 208), (160, 120))
PAGES = ("trace", "accuracy", "pad", "sound")


def keep(path, docs, page):
    if docs:
        shutil.copy(path, os.path.join(docs, f"testmode-{page}.png"))


def drag(program, points):
    program.pen(*points[0])
    program.xdo("mousedown", "1")
    time.sleep(0.15)
    for point in points[1:]:
        program.pen(*point)
        time.sleep(0.1)
    program.xdo("mouseup", "1")
    time.sleep(0.1)


def hold_on_target(program, x, y):
    """The pen held on an accuracy target until the page lights it (held still long enough),
    then lifted until the page has taken the touch."""
    program.pen(x, y)
    program.xdo("mousedown", "1")
    program.wait_for(f"the target at ({x}, {y}) lit", lambda l, p: close(p(x + 10, y), LIT))
    program.xdo("mouseup", "1")
    program.wait_for(f"the touch at ({x}, {y}) taken", lambda l, p: close(p(x + 10, y), PASS))


def pages(program, run_dir, docs):
    program.wait_for("the status column", lambda l, p: l[0] == "VOLUME : 96")
    start_view = picture_rgb(os.path.join(run_dir, "demo1.png"), 300, 200)
    program.wait_for("demo one's start view", lambda l, p: close(p(300, 200), start_view))
    program.tap("k")
    program.wait_for("the test mode's canvas", lambda l, p: close(p(300, 120), BACKGROUND))

    drag(program, [(60, 100), (100, 110), (140, 150), (200, 150)])
    program.pen(300, 40)
    _, _, shot = program.wait_for("the stroke on the pen trace page",
                                  lambda l, p: all(close(p(x, y), STROKE)
                                                   for x, y in ((60, 100), (100, 110), (170, 150))))
    keep(shot, docs, "trace")

    program.tap("r")
    program.wait_for("the accuracy page's last target", lambda l, p: not close(p(150, 120), BACKGROUND))
    for x, y in TARGETS:
        hold_on_target(program, x, y)
    program.pen(250, 120)
    _, _, shot = program.wait_for("every target passed",
                                  lambda l, p: all(close(p(x - 6, y), PASS) for x, y in TARGETS[1:]))
    keep(shot, docs, "accuracy")

    program.tap("r")
    program.xdo("keydown", "plus")
    _, _, shot = program.wait_for("VOL+ lit on the pad page", lambda l, p: close(p(174, 130), LIT))
    program.xdo("keyup", "plus")
    keep(shot, docs, "pad")

    program.tap("r")
    _, _, shot = program.wait_for("the sound page's boxes", lambda l, p: close(p(80, 64), FRAME))
    keep(shot, docs, "sound")

    program.tap("k")
    program.wait_for("demo one again, as it was", lambda l, p: close(p(300, 200), start_view))
    program.tap("Escape")
    status = program.end()
    if status != 0:
        raise StoryFailed(f"Escape ended the program with status {status}")


def started_in_test_mode(run_dir, shot_dir):
    program = Program(run_dir, shot_dir, ["--test"])
    program.wait_for("the test mode from the start", lambda l, p: l[0] == "VOLUME : 96"
                     and close(p(300, 120), BACKGROUND))
    program.tap("q")
    status = program.end()
    if status != 0:
        raise StoryFailed(f"q ended the program with status {status}")


def all_of_the_mode(run_dir, shot_dir, docs):
    pages(Program(run_dir, shot_dir), run_dir, docs)
    started_in_test_mode(run_dir, shot_dir)


def main(argv):
    return run_checks(argv, __doc__, "test mode window check", all_of_the_mode)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
