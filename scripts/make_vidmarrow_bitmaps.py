#!/usr/bin/env python3
"""Draws the export plug-in's button picture (a strip of film on magenta,
the colour that marks transparent pixels) as a 24-bit BMP."""
import struct
import sys

SIZE = 48
MAGENTA = (255, 0, 255)


def pixel(x, y):
    if 6 <= x < 42 and 8 <= y < 40:
        if (x < 11 or x >= 37) and (y - 8) % 6 < 3:
            return (240, 240, 240)  # sprocket holes
        if 13 <= x < 35 and 12 <= y < 36:
            return (40 + 4 * y, 90 + 2 * x, 200)  # the frame: a small sky
        return (30, 30, 40)
    return MAGENTA


def main(path):
    row_bytes = (SIZE * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(SIZE - 1, -1, -1):  # bottom-up rows
        row = bytearray()
        for x in range(SIZE):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += bytes(row_bytes - len(row))
        pixels += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + pixels)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/Vidmarrow/bitmaps/button.bmp")
