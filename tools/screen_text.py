#!/usr/bin/env python3
"""Reads the status column off a screenshot of the program.

Usage: screen_text.py SCREENSHOT.ppm FONT.bmp [LINES]
Prints one status line per output line. Each 8 x 8 cell of the column is matched against
the font's glyphs by its bright pixels; a cell that matches no glyph reads as '?'.
"""
import functools
import struct
import sys

CELL = 8
BRIGHT = 240  # white glyphs come through a 16-bit display as 248..255 per channel


def read_ppm(path):
    with open(path, "rb") as f:
        return parse_ppm(f.read())


def parse_ppm(data):
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("expected a binary 8-bit PPM")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos:pos + width * height * 3]


def read_bmp(path):
    with open(path, "rb") as f:
        data = f.read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    if bits not in (24, 32):
        raise ValueError("expected a 24- or 32-bit BMP font")
    step = bits // 8
    pitch = (width * step + 3) & ~3
    rows = abs(height)

    def pixel(x, y):
        row = rows - 1 - y if height > 0 else y
        p = offset + row * pitch + x * step
        b, g, r = data[p], data[p + 1], data[p + 2]
        return r, g, b

    return width, pixel


def bright(rgb):
    return all(channel >= BRIGHT for channel in rgb)


@functools.lru_cache(maxsize=None)
def glyph_masks(font_path):
    width, pixel = read_bmp(font_path)
    masks = {}
    for code in range(32, 127):
        cx, cy = CELL * (code % 16), CELL * (code // 16)
        mask = tuple(bright(pixel(cx + i, cy + j)) for j in range(CELL) for i in range(CELL))
        masks.setdefault(mask, chr(code))
    return masks


def read_lines(shot_path, font_path, count=20):
    return lines_of(read_ppm(shot_path), font_path, count)


def lines_of(image, font_path, count=20):
    width, height, pixels = image
    masks = glyph_masks(font_path)

    def cell_mask(col, row):
        bits = []
        for j in range(CELL):
            for i in range(CELL):
                p = ((row * CELL + j) * width + col * CELL + i) * 3
                bits.append(bright(pixels[p:p + 3]))
        return tuple(bits)

    lines = []
    for row in range(min(count, height // CELL)):
        text = "".join(masks.get(cell_mask(col, row), "?") for col in range(width // CELL))
        # Status lines have no double blanks; past one, or past an unknown cell, the
        # picture under the column shows.
        for end in ("?", "  "):
            if end in text:
                text = text[:text.index(end)]
        lines.append(text.rstrip())
    while lines and not lines[-1]:
        lines.pop()
    return lines


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    count = int(argv[3]) if len(argv) > 3 else 20
    for line in read_lines(argv[1], argv[2], count):
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
