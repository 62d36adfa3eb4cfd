#!/usr/bin/env python3
"""Draws the pictures of the Audio Trimming dialog with the wizard's drawing
kit (make_wizard_pictures.py):

- 339, its playback buttons as 16-pixel icons: Play, Play kept part (a play
  triangle between the two trim brackets) and Stop, each normal, pressed
  and disabled;
- cursor 1003, the strip's drag cursor: a vertical bar with arrows to both
  sides, black outlined in white, its hot spot on the bar (a .cur file
  holding one PNG).

The output depends on nothing but these scripts."""
import io
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_wizard_pictures import (FACE, FACE_PRESSED, INK_DISABLED, PLAY_GREEN, STOP_RED, Canvas, keyed_strip,
                                  rounded_polygon, rounded_rect, save_bmp24, shade)  # noqa: E402

CURSOR_SIZE = 32
HOT_SPOT = (15, 15)


def play(c, ink):
    c.fill(rounded_polygon([(4.5, 3), (4.5, 13), (12.8, 8)], 0.7), ink)


def play_kept(c, ink):
    c.fill(rounded_rect(1.5, 3, 3, 13, 0.3), ink)
    c.fill(rounded_rect(1.5, 3, 4.2, 4.3, 0.3), ink)
    c.fill(rounded_rect(1.5, 11.7, 4.2, 13, 0.3), ink)
    c.fill(rounded_rect(13, 3, 14.5, 13, 0.3), ink)
    c.fill(rounded_rect(11.8, 3, 14.5, 4.3, 0.3), ink)
    c.fill(rounded_rect(11.8, 11.7, 14.5, 13, 0.3), ink)
    c.fill(rounded_polygon([(5.5, 4.5), (5.5, 11.5), (11.2, 8)], 0.5), ink)


def stop(c, ink):
    c.fill(rounded_rect(4, 4, 12, 12, 1.2), ink)


def icon(draw, ink):
    c = Canvas(16, 16)
    draw(c, ink)
    return c


def playback_buttons(path):
    cells, faces = [], []
    for draw, ink in ((play, PLAY_GREEN), (play_kept, PLAY_GREEN), (stop, STOP_RED)):
        cells += [icon(draw, ink), icon(draw, shade(ink, -0.3)), icon(draw, INK_DISABLED)]
        faces += [FACE, FACE_PRESSED, FACE]
    save_bmp24(path, keyed_strip(cells, 16, 16, faces))


def png(size, pixel):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(size)) for y in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def drag_cursor_pixel(x, y):
    cx, cy = HOT_SPOT

    def inside(px, py):
        if abs(px - cx) <= 0 and abs(py - cy) <= 8:  # the bar
            return True
        d = abs(px - cx)
        if 2 <= d <= 7 and abs(py - cy) <= 0:  # the shafts
            return True
        return 5 <= d <= 9 and abs(py - cy) <= 9 - d  # the heads

    if inside(x, y):
        return (0, 0, 0, 255)
    if any(inside(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
        return (255, 255, 255, 255)
    return (0, 0, 0, 0)


def drag_cursor(path):
    image = png(CURSOR_SIZE, drag_cursor_pixel)
    out = io.BytesIO()
    out.write(struct.pack("<HHH", 0, 2, 1))
    out.write(struct.pack("<BBBBHHII", CURSOR_SIZE, CURSOR_SIZE, 0, 0, HOT_SPOT[0], HOT_SPOT[1], len(image), 22))
    out.write(image)
    with open(path, "wb") as f:
        f.write(out.getvalue())


def main(root):
    folder = os.path.join(root, "resources", "VistrelleRizurez")
    playback_buttons(os.path.join(folder, "bitmaps", "trim_playback_buttons.bmp"))
    drag_cursor(os.path.join(folder, "cursors", "trim_drag.cur"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
