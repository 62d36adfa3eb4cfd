#!/usr/bin/env python3
"""Writes the pictures of the framework's bars as PNG files: the view bar's
end cursors (3001: the right end, an arrow pointing right beside a bar;
3002: its mirror for the left end), 32 by 32, and the preset strip's
scroll icons (1210 "<", 1211 ">"), 16 by 16 dark triangles."""
import os
import struct
import sys
import zlib

DARK = (0, 0, 0, 255)
LIGHT = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)
CURSOR_SIZE = 32
ICON_SIZE = 16


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, size, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(size)) for y in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def end_cursor(pointing_right):
    """A vertical bar at the centre and an arrow leaving it, outlined in white."""
    centre = CURSOR_SIZE // 2

    def inside(x, y):
        if not pointing_right:
            x = CURSOR_SIZE - 1 - x
        if centre - 3 <= x <= centre - 2 and 8 <= y <= 23:  # the bar
            return True
        if centre <= x <= centre + 5 and 14 <= y <= 17:  # the shaft
            return True
        tip = x - (centre + 6)
        return 0 <= tip <= 5 and abs(y - 15.5) <= 6 - tip  # the head

    def pixel(x, y):
        if inside(x, y):
            return DARK
        if any(inside(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
            return LIGHT
        return CLEAR

    return pixel


def scroll_icon(pointing_right):
    def pixel(x, y):
        column = x if pointing_right else ICON_SIZE - 1 - x
        if 4 <= column <= 10 and abs(y - 7.5) <= 10.5 - column:
            return DARK
        return CLEAR

    return pixel


def main(root):
    write_png(os.path.join(root, "cursors", "size_right.png"), CURSOR_SIZE, end_cursor(True))
    write_png(os.path.join(root, "cursors", "size_left.png"), CURSOR_SIZE, end_cursor(False))
    write_png(os.path.join(root, "icons", "scroll_left.png"), ICON_SIZE, scroll_icon(False))
    write_png(os.path.join(root, "icons", "scroll_right.png"), ICON_SIZE, scroll_icon(True))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/VistrelleRizurez")
