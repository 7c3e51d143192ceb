#!/usr/bin/env python3
"""Draws the two demo pictures, data/demo1.png and data/demo2.png, and the launcher's icon
in two sizes, launcher/tapwise-48.png and launcher/tapwise-128.png.

Each picture holds three regions: the start view at (0, 0, 320, 240), the play
background at (0, 240, 320, 240) and the object at (320, 0): an 80 x 80 square in
demo1.png, a 48 x 48 disc in demo2.png. Mid-grey (128, 128, 128) is the colour key,
so it fills everything that must not show; no pixel meant to show may fall on the
grey's 16-bit value, or it would vanish on the screen.

Usage: tools/make_pictures.py [OUTPUT_DIR]   (default: the data and launcher folders)
"""

import math
import os
import struct
import sys
import zlib

KEY = (128, 128, 128)
WHITE = (255, 255, 255)
SHADOW = (0, 0, 0)

# Block letters, 5 x 7 cells each.
GLYPHS = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "C": [".####", "#....", "#....", "#....", "#....", "#....", ".####"],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "G": [".####", "#....", "#....", "#.###", "#...#", "#...#", ".###."],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "J": ["..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    ",": [".....", ".....", ".....", ".....", ".....", "..#..", ".#..."],
    ".": [".....", ".....", ".....", ".....", ".....", ".....", "..#.."],
    ":": [".....", "..#..", ".....", ".....", ".....", "..#..", "....."],
    "-": [".....", ".....", ".....", ".###.", ".....", ".....", "....."],
    " ": [".....", ".....", ".....", ".....", ".....", ".....", "....."],
}


class Canvas:
    def __init__(self, width, height, colour):
        self.width = width
        self.height = height
        self.pixels = bytearray(bytes(colour) * (width * height))

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            i = 3 * (y * self.width + x)
            self.pixels[i:i + 3] = bytes(colour)

    def get(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])

    def rect(self, x, y, w, h, colour):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.set(xx, yy, colour)

    def frame(self, x, y, w, h, thickness, colour):
        self.rect(x, y, w, thickness, colour)
        self.rect(x, y + h - thickness, w, thickness, colour)
        self.rect(x, y, thickness, h, colour)
        self.rect(x + w - thickness, y, thickness, h, colour)

    def shade(self, x, y, w, h, paint):
        """Fills a rectangle with paint(u, v), u and v running 0..1 across it."""
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.set(xx, yy, paint((xx - x) / max(1, w - 1), (yy - y) / max(1, h - 1)))

    def polygon(self, points, colour):
        """A convex polygon, corners in either order; pixel centres decide."""
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        for yy in range(int(min(ys)), int(max(ys)) + 1):
            for xx in range(int(min(xs)), int(max(xs)) + 1):
                if inside_convex(points, xx + 0.5, yy + 0.5):
                    self.set(xx, yy, colour)

    def save_png(self, path, clear=None):
        """RGB; with clear, RGBA where pixels of that colour are fully transparent."""
        raw = bytearray()
        row = 3 * self.width
        for y in range(self.height):
            raw.append(0)  # no filter
            line = self.pixels[y * row:(y + 1) * row]
            if clear is None:
                raw += line
                continue
            for x in range(0, row, 3):
                colour = tuple(line[x:x + 3])
                raw += bytes(colour) + (b"\x00" if colour == clear else b"\xff")

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2 if clear is None else 6,
                             0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n")
            out.write(chunk(b"IHDR", header))
            out.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
            out.write(chunk(b"IEND", b""))


def inside_convex(points, x, y):
    sign = 0
    for i, (ax, ay) in enumerate(points):
        bx, by = points[(i + 1) % len(points)]
        cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax)
        if cross != 0:
            if sign == 0:
                sign = 1 if cross > 0 else -1
            elif (cross > 0) != (sign > 0):
                return False
    return True


def mix(a, b, t):
    t = min(1.0, max(0.0, t))
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def text_width(text, scale):
    return len(text) * 6 * scale - scale


def text(canvas, x, y, line, scale, colour, shadow=True):
    """Block letters with a drop shadow one cell down and right."""
    passes = [(scale, SHADOW), (0, colour)] if shadow else [(0, colour)]
    for offset, paint in passes:
        for n, char in enumerate(line):
            for row, bits in enumerate(GLYPHS[char]):
                for col, bit in enumerate(bits):
                    if bit == "#":
                        canvas.rect(x + offset + (6 * n + col) * scale,
                                    y + offset + row * scale, scale, scale, paint)


def centred_text(canvas, y, line, scale, colour, left=0, width=320):
    text(canvas, left + (width - text_width(line, scale)) // 2, y, line, scale, colour)


def status_panel(canvas, top):
    """The dark corner under the white status lines (24 columns by 9 lines of 8 x 8)."""
    canvas.rect(0, top, 196, 76, (4, 6, 14))
    canvas.rect(196, top, 2, 78, (40, 60, 110))
    canvas.rect(0, top + 76, 198, 2, (40, 60, 110))


def start_view(canvas, title, hint_lines, accent, icon):
    canvas.shade(0, 0, 320, 240, lambda u, v: mix((8, 12, 34), (26, 20, 64), v))
    status_panel(canvas, 0)
    icon(canvas)
    centred_text(canvas, 90, title, 4, accent)
    canvas.rect(12, 132, 296, 35, (250, 210, 60))
    canvas.rect(15, 135, 290, 29, (30, 22, 70))
    centred_text(canvas, 140, "TOUCH THE SCREEN", 3, WHITE)
    for n, line in enumerate(hint_lines):
        centred_text(canvas, 180 + 18 * n, line, 2, (190, 210, 255))
    text(canvas, 4, 228, "L OR R: OTHER DEMO", 1, (120, 150, 210), shadow=False)


def square_icon(canvas):
    cx, cy, r = 258, 38, 24
    corners = [(cx + r * math.cos(a), cy + r * math.sin(a))
               for a in (math.radians(15 + 90 * k) for k in range(4))]
    canvas.polygon(corners, (240, 120, 30))
    tip = (cx + 14 * math.sin(math.radians(15)), cy - 14 * math.cos(math.radians(15)))
    canvas.polygon([tip, (cx - 6, cy + 2), (cx + 8, cy + 5)], WHITE)


def disc_icon(canvas):
    for n, y in enumerate((28, 38, 48)):
        canvas.rect(206 + 6 * n, y, 30 - 6 * n, 3, (120, 160, 240))
    draw_disc(canvas, 266, 38, 18)


def play_view(canvas, line, lighter, border=None):
    canvas.rect(0, 0, 320, 240, (10, 16, 36))
    for x in range(0, 320, 20):
        canvas.rect(x, 0, 1, 240, line)
    for y in range(0, 240, 20):
        canvas.rect(0, y, 320, 1, line)
    canvas.rect(159, 0, 2, 240, lighter)
    canvas.rect(0, 119, 320, 2, lighter)
    if border:
        canvas.frame(0, 0, 320, 240, 3, border)
    status_panel(canvas, 0)
    text(canvas, 210, 228, "L OR R: OTHER", 1, (120, 150, 210), shadow=False)


def draw_square(canvas, left, top):
    """80 x 80, with an arrow and the word UP so that its turn shows at a glance."""
    canvas.rect(left, top, 80, 80, (90, 36, 8))
    canvas.shade(left + 3, top + 3, 74, 74,
                 lambda u, v: mix((255, 170, 60), (220, 90, 20), (u + v) / 2))
    canvas.rect(left + 3, top + 3, 74, 6, (255, 230, 90))
    canvas.polygon([(left + 40, top + 12), (left + 62, top + 36), (left + 18, top + 36)], WHITE)
    canvas.rect(left + 33, top + 36, 14, 16, WHITE)
    text(canvas, left + 29, top + 58, "UP", 2, WHITE, shadow=False)


def draw_disc(canvas, cx, cy, radius):
    """A shaded ball centred on (cx, cy), pixel centres within radius of it."""
    for y in range(int(cy - radius) - 1, int(cy + radius) + 1):
        for x in range(int(cx - radius) - 1, int(cx + radius) + 1):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            d = math.hypot(dx, dy)
            if d > radius:
                continue
            if d > radius - 2:
                canvas.set(x, y, (70, 6, 16))
                continue
            light = math.hypot(dx + radius * 0.35, dy + radius * 0.35) / (radius * 1.4)
            canvas.set(x, y, mix((255, 235, 235), (170, 16, 40), light * 1.6))


def picture(width, start, play, draw_object):
    """start and play draw the two 320 x 240 views; draw_object the object at (320, 0)."""
    canvas = Canvas(width, 480, KEY)
    for top, draw in ((0, start), (240, play)):
        view = Canvas(320, 240, KEY)
        draw(view)
        blit(canvas, view, 0, top)
    draw_object(canvas)
    return canvas


def demo1():
    return picture(
        400,
        lambda view: start_view(view, "PEN DEMO 1", ["TAKE THE SQUARE,", "TURN IT AND PULL IT"],
                                (255, 170, 60), square_icon),
        lambda view: play_view(view, (26, 40, 78), (44, 66, 120)),
        lambda canvas: draw_square(canvas, 320, 0))


def demo2():
    return picture(
        368,
        lambda view: start_view(view, "PEN DEMO 2", ["PICK UP THE DISC,", "DRAG IT AND LET GO"],
                                (255, 110, 130), disc_icon),
        lambda view: play_view(view, (18, 52, 44), (30, 84, 70), border=(60, 170, 120)),
        lambda canvas: draw_disc(canvas, 320 + 24, 24, 24))


def icon(size):
    """The launcher's icon: demo one's turned square with the pen at it and demo two's disc,
    on a rounded tile; the key colour around the tile is left transparent."""
    f = size / 48
    canvas = Canvas(size, size, KEY)
    radius = 9 * f
    for y in range(size):
        for x in range(size):
            dx = max(radius - (x + 0.5), 0, (x + 0.5) - (size - radius))
            dy = max(radius - (y + 0.5), 0, (y + 0.5) - (size - radius))
            if math.hypot(dx, dy) <= radius:
                canvas.set(x, y, mix((26, 20, 64), (8, 12, 34), y / size))
    cx, cy, r = 20 * f, 20 * f, 14 * f
    corners = [(cx + r * math.cos(a), cy + r * math.sin(a))
               for a in (math.radians(15 + 90 * k) for k in range(4))]
    canvas.polygon(corners, (240, 120, 30))
    tip = (cx + 8 * f * math.sin(math.radians(15)), cy - 8 * f * math.cos(math.radians(15)))
    canvas.polygon([tip, (cx - 4 * f, cy + 1 * f), (cx + 5 * f, cy + 3 * f)], WHITE)
    draw_disc(canvas, 35 * f, 35 * f, 8 * f)
    # the pen, from the top right corner down to the square's far edge
    pen = [(44 * f, 6 * f), (41 * f, 3 * f), (29 * f, 15 * f), (27 * f, 21 * f), (33 * f, 19 * f)]
    canvas.polygon(pen, (230, 236, 255))
    return canvas


def blit(target, source, left, top):
    for y in range(source.height):
        row = 3 * y * source.width
        start = 3 * ((top + y) * target.width + left)
        target.pixels[start:start + 3 * source.width] = source.pixels[row:row + 3 * source.width]


def rgb565(colour):
    r, g, b = colour
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)


def check(canvas, shown, name):
    """Shown regions must never meet the key; everything else must be the key itself."""
    key = rgb565(KEY)
    for y in range(canvas.height):
        for x in range(canvas.width):
            colour = canvas.get(x, y)
            if any(shown_at(x, y) for shown_at in shown):
                if rgb565(colour) == key:
                    sys.exit(f"{name}: pixel ({x}, {y}) {colour} would vanish under the key")
            elif colour != KEY:
                sys.exit(f"{name}: pixel ({x}, {y}) outside the regions is not the key")


def in_rect(left, top, width, height):
    return lambda x, y: left <= x < left + width and top <= y < top + height


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data")
    icons = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "launcher")
    backgrounds = [in_rect(0, 0, 320, 240), in_rect(0, 240, 320, 240)]
    one = demo1()
    check(one, backgrounds + [in_rect(320, 0, 80, 80)], "demo1.png")
    one.save_png(os.path.join(out, "demo1.png"))
    two = demo2()
    disc = lambda x, y: math.hypot(x + 0.5 - 344, y + 0.5 - 24) <= 24
    check(two, backgrounds + [disc], "demo2.png")
    two.save_png(os.path.join(out, "demo2.png"))
    for size in (48, 128):
        icon(size).save_png(os.path.join(icons, f"tapwise-{size}.png"), clear=KEY)


if __name__ == "__main__":
    main()
