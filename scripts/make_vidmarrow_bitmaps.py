#!/usr/bin/env python3
"""Draws the export plug-in's pictures as 24-bit BMPs; pure magenta marks
transparent pixels:
  button.bmp   (301) the format's button: a strip of film
  wizard.bmp   (300) the export wizard's side picture: film frames over a
               dusk gradient
  finish.bmp   (302) the completion page's buttons, 48-pixel cells: play,
               folder and mail, each normal, pressed and disabled
Usage: scripts/make_vidmarrow_bitmaps.py [folder]  (default
resources/Vidmarrow/bitmaps)."""
import math
import os
import struct
import sys

CELL = 48
MAGENTA = (255, 0, 255)


def write_bmp(path, width, height, pixel):
    row_bytes = (width * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(height - 1, -1, -1):  # bottom-up rows
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += bytes(row_bytes - len(row))
        pixels += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + pixels)


def film_button(x, y):
    if 6 <= x < 42 and 8 <= y < 40:
        if (x < 11 or x >= 37) and (y - 8) % 6 < 3:
            return (240, 240, 240)  # sprocket holes
        if 13 <= x < 35 and 12 <= y < 36:
            return (40 + 4 * y, 90 + 2 * x, 200)  # the frame: a small sky
        return (30, 30, 40)
    return MAGENTA


SIDE_WIDTH, SIDE_HEIGHT = 120, 260


def side_picture(x, y):
    t = y / (SIDE_HEIGHT - 1)
    sky = (int(30 + 200 * t), int(40 + 90 * t), int(110 - 30 * t))
    # A film strip running down the picture, slightly tilted.
    left = 28 + int(10 * math.sin(y / 40.0))
    if left <= x < left + 64:
        inner = x - left
        if (inner < 8 or inner >= 56) and y % 12 < 6:
            return (235, 235, 225)  # sprocket holes
        if 12 <= inner < 52 and y % 48 >= 6:
            shade = (y // 48) * 18
            return (min(255, 70 + shade + inner), min(255, 120 + shade), min(255, 190 - shade // 2))
        return (25, 25, 32)
    return sky


def in_circle(x, y, cx, cy, radius):
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def play_shape(x, y):
    if not in_circle(x, y, 24, 24, 20):
        return None
    # A triangle pointing right inside the disc.
    if 18 <= x <= 34 and abs(y - 24) <= (34 - x) * 0.6:
        return "mark"
    return "body"


def folder_shape(x, y):
    if 6 <= x < 22 and 10 <= y < 15:
        return "body"  # the tab
    if 6 <= x < 42 and 14 <= y < 38:
        return "mark" if y < 18 else "body"
    return None


def mail_shape(x, y):
    if 5 <= x < 43 and 12 <= y < 36:
        # The flap: two lines meeting in the middle.
        if abs((y - 12) - abs(x - 24) * 0.6) < 1.5 or x in (5, 42) or y in (12, 35):
            return "mark"
        return "body"
    return None


SHAPES = [
    (play_shape, (40, 150, 60), (240, 250, 240)),
    (folder_shape, (230, 180, 60), (250, 225, 140)),
    (mail_shape, (245, 245, 235), (60, 80, 150)),
]


def finish_buttons(x, y):
    cell = x // CELL
    shape, body, mark = SHAPES[cell // 3]
    state = cell % 3  # normal, pressed, disabled
    cx, cy = x % CELL, y
    if state == 1:
        cx, cy = cx - 1, cy - 1  # pressed: one pixel down and right
    part = shape(cx, cy)
    if part is None:
        return MAGENTA
    colour = body if part == "body" else mark
    if state == 1:
        colour = tuple(int(c * 0.8) for c in colour)
    elif state == 2:
        grey = sum(colour) // 3
        colour = (128 + grey // 4,) * 3
    return colour


def main(folder):
    write_bmp(os.path.join(folder, "button.bmp"), CELL, CELL, film_button)
    write_bmp(os.path.join(folder, "wizard.bmp"), SIDE_WIDTH, SIDE_HEIGHT, side_picture)
    write_bmp(os.path.join(folder, "finish.bmp"), 9 * CELL, CELL, finish_buttons)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/Vidmarrow/bitmaps")
