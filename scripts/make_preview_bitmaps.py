#!/usr/bin/env python3
"""Draws the preview's pictures as 8-bit BMP files: the corner mark that
marks frames drawn from a picture still loading (32 x 32), and the two
sample photographs of the style preview (800 x 600, a morning landscape and
an evening coast), dithered onto a 6 x 7 x 6 colour cube."""
import math
import os
import struct
import sys

LEVELS = (6, 7, 6)  # red, green, blue steps of the palette
BAYER = ((0, 8, 2, 10), (12, 4, 14, 6), (3, 11, 1, 9), (15, 7, 13, 5))


def palette():
    colours = []
    for r in range(LEVELS[0]):
        for g in range(LEVELS[1]):
            for b in range(LEVELS[2]):
                colours.append(tuple(round(v * 255 / (n - 1)) for v, n in zip((r, g, b), LEVELS)))
    while len(colours) < 256:
        colours.append((0, 0, 0))
    return colours


def index_of(x, y, rgb):
    threshold = (BAYER[y % 4][x % 4] + 0.5) / 16
    steps = []
    for value, n in zip(rgb, LEVELS):
        level = max(0.0, min(1.0, value / 255)) * (n - 1)
        base = int(level)
        steps.append(min(n - 1, base + (1 if level - base > threshold else 0)))
    r, g, b = steps
    return (r * LEVELS[1] + g) * LEVELS[2] + b


def write_bmp(path, width, height, pixel):
    row_bytes = (width + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):  # bottom-up rows
        row = bytearray(index_of(x, y, pixel(x, y)) for x in range(width))
        row += bytes(row_bytes - width)
        data += row
    colours = b"".join(bytes((b, g, r, 0)) for r, g, b in palette())
    offset = 14 + 40 + len(colours)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(data), 2835, 2835, 256, 0)
    with open(path, "wb") as out:
        out.write(header + info + colours + data)


def corner_mark(x, y):
    # A white hourglass on a dark disc: the picture is still on its way.
    d = math.hypot(x - 15.5, y - 15.5)
    if d > 15.5:
        return (0, 0, 0)
    if d > 13.5:
        return (230, 230, 230)
    half = abs(y - 15.5)
    if 6 <= y <= 25 and abs(x - 15.5) <= half * 0.7 + 0.6:
        return (250, 250, 250)
    return (40, 40, 60)


def morning(x, y):
    w, h = 800, 600
    horizon = 330 + 40 * math.sin(x / 130.0)
    sun = math.hypot(x - 600, y - 150)
    if sun < 55:
        return (255, 245, 200)
    if y < horizon:
        t = y / horizon
        glow = max(0.0, 1 - sun / 400) * 60
        return (90 + 90 * t + glow, 150 + 70 * t + glow * 0.6, 235 - 20 * t)
    t = (y - horizon) / (h - horizon)
    stripe = 12 * math.sin((x + 3 * y) / 25.0)
    return (40 + 50 * t + stripe, 120 + 60 * (1 - t) + stripe, 40 + 20 * t)


def evening(x, y):
    w, h = 800, 600
    horizon = 360
    sun = math.hypot(x - 250, y - horizon + 20)
    if y < horizon:
        if sun < 70:
            return (255, 200, 120)
        t = y / horizon
        return (120 + 130 * t, 60 + 90 * t, 110 - 60 * t)
    t = (y - horizon) / (h - horizon)
    wave = 20 * math.sin(x / 18.0 + y / 6.0)
    reflection = max(0.0, 1 - abs(x - 250) / 90) * (1 - t) * 120
    rock = y > 470 + 60 * math.sin(x / 90.0) and x > 520
    if rock:
        return (50 + 10 * t, 40, 35)
    return (30 + reflection + wave, 50 + reflection * 0.6 + wave, 90 + 60 * t)


def main(folder):
    write_bmp(os.path.join(folder, "preview_mark.bmp"), 32, 32, corner_mark)
    write_bmp(os.path.join(folder, "sample_morning.bmp"), 800, 600, morning)
    write_bmp(os.path.join(folder, "sample_evening.bmp"), 800, 600, evening)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/VistrelleRizurez/bitmaps")
