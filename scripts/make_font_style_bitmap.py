#!/usr/bin/env python3
"""Draws the pictures of the Font dialog's style buttons as one 24-bit BMP
strip of 32 x 32 cells: for Bold, Italic and Underline in turn six cells
(normal, pressed, disabled, then three spare copies of normal). Magenta is
the transparent colour. The letters are drawn from strokes, no font."""
import os
import struct
import sys

CELL = 32
CELLS_PER_BUTTON = 6
MAGENTA = (255, 0, 255)
INK = (32, 40, 64)
PRESSED_INK = (16, 72, 160)
DISABLED_INK = (150, 150, 150)
SCALE = 4  # supersampling per axis


def inside_stroke(px, py, x0, y0, x1, y1, width):
    # Distance from the point to the segment, against half the stroke width.
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length2))
    cx, cy = x0 + t * dx, y0 + t * dy
    return (px - cx) ** 2 + (py - cy) ** 2 <= (width / 2) ** 2


def bowl(px, py, left, top, bottom, right, width):
    # The right-hand half of a rounded bowl (the lobes of a B).
    cy = (top + bottom) / 2
    ry = (bottom - top) / 2
    rx = right - left
    if px < left:
        return False
    nx, ny = (px - left) / rx, (py - cy) / ry
    d = (nx * nx + ny * ny) ** 0.5
    return abs(d - 1) * min(rx, ry) <= width / 2


def letter_b(px, py):
    w = 4.2
    return (inside_stroke(px, py, 9, 6, 9, 26, w) or inside_stroke(px, py, 9, 6, 15, 6, w)
            or inside_stroke(px, py, 9, 16, 16, 16, w) or inside_stroke(px, py, 9, 26, 16, 26, w)
            or bowl(px, py, 15, 6, 16, 21, w) or bowl(px, py, 16, 16, 26, 23, w))


def letter_i(px, py):
    # A slanted stem with serifs.
    w = 2.6
    return (inside_stroke(px, py, 19, 7, 13, 25, w) or inside_stroke(px, py, 15, 7, 24, 7, w)
            or inside_stroke(px, py, 8, 25, 17, 25, w))


def letter_u(px, py):
    w = 2.6
    cx, cy, r = 16, 18, 6
    arc = py >= cy and abs(((px - cx) ** 2 + (py - cy) ** 2) ** 0.5 - r) <= w / 2
    return (inside_stroke(px, py, 10, 6, 10, 18, w) or inside_stroke(px, py, 22, 6, 22, 18, w) or arc
            or inside_stroke(px, py, 7, 28, 25, 28, 2.0))


LETTERS = (letter_b, letter_i, letter_u)
INKS = (INK, PRESSED_INK, DISABLED_INK, INK, INK, INK)


def cell_pixel(letter, ink, pressed, x, y):
    # Pressed pictures sit one pixel lower and to the right.
    offset = 1 if pressed else 0
    hits = 0
    for sy in range(SCALE):
        for sx in range(SCALE):
            px = x - offset + (sx + 0.5) / SCALE
            py = y - offset + (sy + 0.5) / SCALE
            hits += letter(px, py)
    # A mask colour cannot be blended: half covered or more is ink.
    return ink if hits * 2 >= SCALE * SCALE else MAGENTA


def draw():
    width = CELL * CELLS_PER_BUTTON * len(LETTERS)
    rows = [[MAGENTA] * width for _ in range(CELL)]
    for b, letter in enumerate(LETTERS):
        for c, ink in enumerate(INKS):
            left = (b * CELLS_PER_BUTTON + c) * CELL
            for y in range(CELL):
                for x in range(CELL):
                    rows[y][left + x] = cell_pixel(letter, ink, c == 1, x, y)
    return width, rows


def write_bmp(path, width, rows):
    height = len(rows)
    row_bytes = (width * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += bytes(row_bytes - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + data)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        root, "resources", "VistrelleRizurez", "bitmaps", "font_styles.bmp")
    width, rows = draw()
    write_bmp(target, width, rows)


if __name__ == "__main__":
    main()
