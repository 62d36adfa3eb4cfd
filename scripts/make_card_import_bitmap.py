#!/usr/bin/env python3
"""Draws the picture of the memory-card dialog's Import button as one 24-bit
BMP strip of three 64 x 64 cells (normal, pressed, disabled): a memory card
with its cut corner and contacts, and an arrow into it. Magenta is the
transparent colour."""
import os
import struct
import sys

CELL = 64
MAGENTA = (255, 0, 255)
CARD = [(48, 56, 72), (32, 60, 110), (140, 140, 140)]
CONTACT = [(220, 180, 60), (230, 200, 90), (190, 190, 190)]
ARROW = [(40, 150, 60), (60, 180, 80), (170, 170, 170)]


def card(x, y):
    # A card with its top-right corner cut off.
    if not (14 <= x < 50 and 6 <= y < 58):
        return False
    return (x - 38) <= (y - 6)


def contact(x, y):
    return 10 <= y < 20 and 18 <= x < 46 and (x - 18) % 6 < 4


def arrow(x, y):
    # Pointing down into the card's middle.
    shaft = 28 <= x < 36 and 24 <= y < 40
    head = 40 <= y < 52 and abs(x - 31.5) <= (52 - y)
    return shaft or head


def pixel(cell, x, y):
    if arrow(x, y):
        return ARROW[cell]
    if contact(x, y):
        return CONTACT[cell]
    if card(x, y):
        return CARD[cell]
    return MAGENTA


def main(path):
    width, height = CELL * 3, CELL
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x // CELL, x % CELL, y)
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        rows.append(bytes(row))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + data)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "resources", "VistrelleRizurez", "bitmaps", "card_import.bmp")
    main(sys.argv[1] if len(sys.argv) > 1 else default)
