#!/usr/bin/env python3
"""Draws the Image Editor's pictures: the tool buttons (321: 40-pixel
cells, six per button: normal, pressed and disabled unchecked, then the same
three checked) for Brightness / Contrast, Color Balance and Red Eye
Reduction; the red-eye tool's cursor (1004: a 32 x 32 cross hair round a
red ring, its hot spot in the middle); the zoom buttons (322: 32-pixel cells, three per button: normal,
pressed, disabled) for "+", "-", "Fit" and "1:1"; Undo and Redo (324:
32-pixel cells, three per button); and the reset icon (211: 16 x 16 with
alpha, a circling arrow).

Button cells are 24-bit BMPs whose pure magenta pixels are transparent,
drawn with the shapes of make_wizard_pictures.py; the output depends on
nothing but these scripts."""
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_wizard_pictures import (  # noqa: E402
    FACE, FACE_PRESSED, INK, Canvas, circle, darker, grey, keyed_strip, line, radial, ring, rounded_polygon,
    rounded_rect, save_bmp24, shade, vertical)

CHECKED_INK = (24, 62, 130)
SUN = (246, 184, 40)
PUPIL_RED = (214, 40, 36)


# ---------------------------------------------------------------- 40-px tools


def brightness(c):
    """A sun, half of it dark: brightness and contrast."""
    cx, cy = 20, 20
    for k in range(8):
        a = k * math.pi / 4
        c.fill(line(cx + 11 * math.cos(a), cy + 11 * math.sin(a), cx + 16 * math.cos(a), cy + 16 * math.sin(a), 2.4),
               shade(SUN, -0.25))
    c.fill(circle(cx, cy, 9), radial(shade(SUN, 0.35), SUN, cx - 3, cy - 3, 12))
    c.fill(rounded_polygon([(cx, cy - 9.5), (cx + 9.5, cy - 9.5), (cx + 9.5, cy + 9.5), (cx, cy + 9.5)], 0.1),
           (70, 70, 84), clip=circle(cx, cy, 9))
    c.stroke(circle(cx, cy, 9), 1.0, shade(SUN, -0.5))


def color_balance(c):
    """Three overlapping discs of red, green and blue."""
    for (x, y), color in (((15, 15), (220, 50, 50)), ((25, 15), (50, 170, 60)), ((20, 24), (50, 90, 220))):
        c.fill(circle(x, y, 9), color, 0.75)
    for x, y in ((15, 15), (25, 15), (20, 24)):
        c.stroke(circle(x, y, 9), 0.8, (60, 60, 70), 0.6)


def red_eye(c):
    """An eye with a red pupil."""
    lid = rounded_polygon([(4, 20), (12, 12), (28, 12), (36, 20), (28, 28), (12, 28)], 3.0)
    c.fill(lid, (250, 250, 252))
    c.stroke(lid, 1.4, (60, 60, 70))
    c.fill(circle(20, 20, 6.5), radial((240, 90, 80), PUPIL_RED, 18, 18, 7))
    c.fill(circle(20, 20, 2.8), (70, 10, 10))
    c.fill(circle(18, 18, 1.3), (255, 255, 255))


# ---------------------------------------------------------------- 32-px zoom


def zoom_glass(c, mark):
    c.fill(line(21, 21, 28, 28, 4.2), (90, 70, 50))
    c.fill(circle(14, 14, 10), (230, 240, 250), 0.9)
    c.stroke(circle(14, 14, 10), 2.2, INK)
    if mark in ("plus", "minus"):
        c.fill(line(9, 14, 19, 14, 2.4), INK)
    if mark == "plus":
        c.fill(line(14, 9, 14, 19, 2.4), INK)


def zoom_in(c):
    zoom_glass(c, "plus")


def zoom_out(c):
    zoom_glass(c, "minus")


def fit(c):
    """A picture inside four corner marks."""
    for sx, sy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
        x, y = 16 + sx * 11, 16 + sy * 9
        c.fill(line(x, y, x - sx * 6, y, 2.0), INK)
        c.fill(line(x, y, x, y - sy * 5, 2.0), INK)
    c.fill(rounded_rect(9, 10, 23, 22, 1.0), vertical((120, 180, 240), (70, 150, 80), 10, 22))


def full_size(c):
    """"1:1" in block figures."""
    for x0 in (6, 21):
        c.fill(rounded_rect(x0 + 2, 7, x0 + 5, 25, 0.4), INK)
        c.fill(rounded_polygon([(x0 + 2, 7), (x0 + 5, 7), (x0 - 1, 12), (x0 - 1, 10)], 0.3), INK)
    c.fill(circle(16, 12, 1.8), INK)
    c.fill(circle(16, 21, 1.8), INK)


# ---------------------------------------------------------------- 32-px undo


def redo(c):
    """An arrow bending over the top to the right."""
    ink = (40, 96, 170)
    c.fill(ring(15, 19, 9, 3.0, 180, 360), ink)
    c.fill(rounded_polygon([(19, 17), (29, 17), (24, 25)], 0.4), ink)


def undo(c):
    redo(c)
    mirror(c)


def mirror(c):
    for row in range(c.height):
        c.rgb[row] = list(reversed(c.rgb[row]))
        c.alpha[row] = list(reversed(c.alpha[row]))


# ---------------------------------------------------------------- strips


def three_cells(draw, size, face=FACE, face_pressed=FACE_PRESSED, ink_shift=0.0):
    normal = Canvas(size, size)
    draw(normal)
    if ink_shift:
        normal.map_colors(darker(ink_shift))
    pressed = Canvas(size, size)
    draw(pressed)
    pressed.map_colors(darker(0.10 + ink_shift))
    disabled = Canvas(size, size)
    draw(disabled)
    disabled.map_colors(lambda c: grey(c, 0.45))
    for row in disabled.alpha:
        row[:] = [a * 0.8 for a in row]
    return [normal, pressed, disabled], [face, face_pressed, face]


def strip(path, size, draws, checked=False):
    cells, faces = [], []
    for draw in draws:
        c, f = three_cells(draw, size)
        cells += c
        faces += f
        if checked:
            c, f = three_cells(draw, size, FACE_PRESSED, FACE_PRESSED, 0.05)
            cells += c
            faces += f
    save_bmp24(path, keyed_strip(cells, size, size, faces))


# ---------------------------------------------------------------- reset icon


def png_bytes(c):
    size = c.width
    rows = b""
    for y in range(size):
        rows += b"\0"
        for x in range(size):
            a = max(0.0, min(1.0, c.alpha[y][x]))
            r, g, b = (int(round(max(0, min(255, v)))) for v in c.rgb[y][x])
            rows += bytes((r, g, b, int(round(a * 255))))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def reset_icon(path):
    c = Canvas(16, 16)
    ink = (40, 96, 170)
    c.fill(ring(8, 8.5, 5.2, 2.0, 300, 600), ink)
    c.fill(rounded_polygon([(9.5, 0.8), (9.5, 7.2), (5.0, 4.0)], 0.3), ink)
    with open(path, "wb") as out:
        out.write(png_bytes(c))


def red_eye_cursor(path):
    """A cursor file holding one PNG picture, with its hot spot."""
    size, hot = 32, 16
    c = Canvas(size, size)
    for dx, dy in ((1, 0), (0, 1)):
        for sign in (-1, 1):
            a = (hot + 0.5 + sign * 4 * dx, hot + 0.5 + sign * 4 * dy)
            b = (hot + 0.5 + sign * 14 * dx, hot + 0.5 + sign * 14 * dy)
            c.fill(line(a[0], a[1], b[0], b[1], 3.0), (255, 255, 255))
            c.fill(line(a[0], a[1], b[0], b[1], 1.2), (0, 0, 0))
    c.fill(ring(hot + 0.5, hot + 0.5, 8, 3.0), (255, 255, 255))
    c.fill(ring(hot + 0.5, hot + 0.5, 8, 1.4), PUPIL_RED)
    image = png_bytes(c)
    header = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, hot, hot, len(image), 6 + 16)
    with open(path, "wb") as out:
        out.write(header + entry + image)


def main(root):
    base = os.path.join(root, "resources", "VistrelleRizurez")
    bitmaps = os.path.join(base, "bitmaps")
    strip(os.path.join(bitmaps, "editor_tools.bmp"), 40, [brightness, color_balance, red_eye], checked=True)
    strip(os.path.join(bitmaps, "editor_zoom.bmp"), 32, [zoom_in, zoom_out, fit, full_size])
    strip(os.path.join(bitmaps, "editor_undo.bmp"), 32, [undo, redo])
    reset_icon(os.path.join(base, "icons", "reset.png"))
    red_eye_cursor(os.path.join(base, "cursors", "red_eye.cur"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
