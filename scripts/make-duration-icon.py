#!/usr/bin/env python3
"""Writes the duration field's drop-down icon (16 by 16, a dark triangle
pointing down on a clear background) as a PNG: the program's icon 210."""
import struct
import sys
import zlib

SIZE = 16
TOP, BOTTOM = 5, 10  # rows of the triangle
DARK = (40, 40, 40, 255)
CLEAR = (0, 0, 0, 0)


def pixel(x, y):
    if TOP <= y <= BOTTOM:
        half = BOTTOM - y + 1  # narrower towards the tip
        if abs(x - 7.5) < half:
            return DARK
    return CLEAR


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main(path):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(SIZE)) for y in range(SIZE))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/VistrelleRizurez/icons/duration.png")
