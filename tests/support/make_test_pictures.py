#!/usr/bin/env python3
"""Writes the PNG pictures the tests need around the image bank's size limit.

huge.png is 16383 x 16000 white pixels (1-bit grey) in about 54 KB: decoded, it would
take hundreds of megabytes. The others are one row or column of white pixels, at the
limit of 4096 and one beyond it.

Usage: make_test_pictures.py OUTPUT_DIR
"""

import os
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def save_png(path, width, height, bit_depth, colour_type, row):
    packer = zlib.compressobj(9)
    pixels = b"".join(packer.compress(b"\x00" + row) for _ in range(height)) + packer.flush()
    header = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", header))
        out.write(chunk(b"IDAT", pixels))
        out.write(chunk(b"IEND", b""))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    save_png(os.path.join(out, "huge.png"), 16383, 16000, 1, 0, b"\xff" * 2048)
    for name, width, height in (("wide_4096.png", 4096, 1), ("wide_4097.png", 4097, 1),
                                ("tall_4096.png", 1, 4096), ("tall_4097.png", 1, 4097)):
        save_png(os.path.join(out, name), width, height, 8, 2, b"\xff" * (3 * width))


if __name__ == "__main__":
    main()
