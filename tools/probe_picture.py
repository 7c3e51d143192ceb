#!/usr/bin/env python3
"""Makes the probe report picture of docs/probe.md from a simulated resistive panel.

Usage: probe_picture.py RUN_DIR OUT_DIR
Writes a recorded session (format 2) of a panel that reports about 200 times a second with
a little noise, a bow across its middle and an offset, as a person would use the test
mode's panel page on it: three holds on the crosses, three strokes along the lines, ten
taps (one of them bouncing). The program replays it in the test mode with --probe-report;
OUT_DIR receives the session, the report folder and probe-report.png. No real panel is
behind the picture; its figures are the simulation's.
"""
import math
import os
import random
import shutil
import subprocess
import sys

SCREEN_W, SCREEN_H = 320, 240
UNITS = 4095  # the simulated panel's axes: 0 .. 4095
FRAME_US = 33000
# The panel page's crosses and lines (testmode/panel_page.cpp), in pixels.
TARGETS = ((160, 120), (264, 88), (64, 176))
GUIDES = ((40, 104, 280, 104), (224, 40, 224, 188), (40, 188, 280, 72))
PAGE_TURNS = 4  # R from the pen trace page to the panel page


def raw_for(quotient, scale, raw_min=200, raw_span=3750):
    """The pointer's raw value for a pixel (platform/touch.cpp TouchSampleForPoint)."""
    numerator = quotient * raw_span + raw_min * scale
    return (numerator + scale - 1) // scale


def sample(pen, px, py):
    px = min(max(px, 0), SCREEN_W)
    py = min(max(py, 0), SCREEN_H)
    return pen, raw_for(px, SCREEN_W), raw_for(SCREEN_H - py, SCREEN_H)


def units(px, py):
    return px * UNITS / (SCREEN_W - 1), py * UNITS / (SCREEN_H - 1)


def pixel(value, cells):
    return (value * (cells - 1) * 2 + UNITS) // (UNITS * 2)


class Panel:
    """Where the panel says the pen is: an offset, a bow, and noise."""

    def __init__(self, seed):
        self.random = random.Random(seed)
        self.time = 1_000_000
        self.reports = []  # (micros, pen, x, y, pressure)

    def read(self, px, py):
        x, y = units(px, py)
        x += 22 + 30 * math.sin(math.pi * y / UNITS)  # a bow across the middle
        y += -14 + 18 * math.sin(math.pi * x / UNITS)
        x += self.random.gauss(0, 3.0)
        y += self.random.gauss(0, 3.0)
        return min(max(round(x), 0), UNITS), min(max(round(y), 0), UNITS)

    def report(self, pen, px, py, pressure):
        x, y = self.read(px, py)
        self.reports.append((self.time, pen, x, y, pressure if pen else 0))
        self.time += int(self.random.gauss(5000, 250))

    def touch(self, points, hold_reports=0):
        for px, py in points:
            self.report(1, px, py, self.random.randint(90, 200))
        for _ in range(hold_reports):
            self.report(1, points[-1][0], points[-1][1], self.random.randint(150, 200))
        self.report(0, points[-1][0], points[-1][1], 0)

    def pause(self, ms):
        self.time += ms * 1000


def gestures(panel):
    for x, y in TARGETS:
        panel.touch([(x, y)], hold_reports=160)
        panel.pause(400)
    for x0, y0, x1, y1 in GUIDES:
        steps = 90
        panel.touch([(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps) for i in range(steps + 1)])
        panel.pause(400)
    for tap in range(10):
        x, y = 120 + 12 * tap, 150 + 4 * (tap % 3)
        panel.touch([(x, y)] * 12)
        if tap == 6:  # the contact breaks for 3 ms and comes back
            panel.pause(-2)
            panel.touch([(x, y)] * 6)
        panel.pause(180)


def steps(panel):
    """One session step a frame: the reports of that frame, the pointer's sample after them."""
    lines = []
    pen, px, py = 0, 0, SCREEN_H - 1
    start = panel.reports[0][0] - FRAME_US * (2 * PAGE_TURNS + 2)
    last_values = (0, 0, 0)
    index = 0
    frame_end = start
    turn = 0
    while index < len(panel.reports) or turn < 2 * PAGE_TURNS:
        frame_end += FRAME_US
        frame = []
        while index < len(panel.reports) and panel.reports[index][0] <= frame_end:
            frame.append(panel.reports[index])
            index += 1
        for micros, pen, x, y, pressure in frame:
            px, py = pixel(x, SCREEN_W), pixel(y, SCREEN_H)
            last_values = (x, y, pressure)
        rest = not frame and not lines
        spen, rx, ry = sample(0, 0, SCREEN_H - 1) if rest else sample(pen, px, py)
        text = f"- {spen}/{rx}/{ry}:{last_values[0]}/{last_values[1]}/{last_values[2]}"
        text += "".join(f" @{m}:{p}/{x}/{y}/{q}" for m, p, x, y, q in frame)
        if turn < 2 * PAGE_TURNS:
            text += " j0+11" if turn % 2 == 0 else " j0-11"
            turn += 1
        lines.append(text)
    return lines


def write_session(path, panel):
    header = [
        "tapwise-session 2",
        "# a simulated resistive panel on the test mode's panel page (tools/probe_picture.py)",
        "program tapwise",
        "platform desktop",
        "touch simulated panel",
        "device Simulated Resistive Panel",
        f"axes 0 {UNITS} 0 {UNITS}",
        "pressure 0 255",
    ]
    with open(path, "w") as out:
        out.write("\n".join(header + steps(panel)) + "\n")


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    run_dir, out_dir = (os.path.abspath(a) for a in sys.argv[1:])
    os.makedirs(out_dir, exist_ok=True)
    panel = Panel(seed=25)
    gestures(panel)
    session = os.path.join(out_dir, "simulated-panel.session")
    write_session(session, panel)
    report = os.path.join(out_dir, "report")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    command = ["./tapwise", "--replay", session, "--no-check", "--test", "--probe-report", report,
               "--panel-size", "70x52.5"]
    result = subprocess.run(command, cwd=run_dir, env=env, capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        print(result.stdout + result.stderr, file=sys.stderr)
        return 1
    shutil.copy(os.path.join(report, "report.png"), os.path.join(out_dir, "probe-report.png"))
    with open(os.path.join(report, "summary.txt")) as summary:
        sys.stdout.write(summary.read())
    return 0


if __name__ == "__main__":
    sys.exit(main())
