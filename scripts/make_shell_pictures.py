#!/usr/bin/env python3
"""Draws the application shell's pictures: the splash (300), the wizard's
side picture (301), the about picture (302), the button icons (333), the
message icons (338) and the program icon. Plain 24-bit BMPs (magenta marks
the icons' transparent pixels) and one PNG, written without any imaging
library so that the output depends on nothing but this script."""
import math
import os
import struct
import sys
import zlib

MAGENTA = (255, 0, 255)

# A 5 x 7 block font for the titles.
GLYPHS = {
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    " ": ["00000"] * 7,
}


class Picture:
    def __init__(self, width, height, fill):
        self.width, self.height = width, height
        self.pixels = [[fill] * width for _ in range(height)]

    def put(self, x, y, color):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = color

    def rect(self, x0, y0, x1, y1, color):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.pixels[y][x] = color

    def text(self, x, y, words, scale, color):
        for ch in words:
            for row, bits in enumerate(GLYPHS[ch]):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        self.rect(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, color)
            x += 6 * scale

    def save_bmp(self, path):
        row_bytes = (self.width * 3 + 3) & ~3
        data = bytearray()
        for y in range(self.height - 1, -1, -1):
            row = bytearray()
            for r, g, b in self.pixels[y]:
                row += bytes((b, g, r))
            data += row + bytes(row_bytes - len(row))
        header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        with open(path, "wb") as out:
            out.write(header + info + data)

    def save_png(self, path, transparent):
        raw = bytearray()
        for row in self.pixels:
            raw.append(0)
            for color in row:
                raw += bytes(color) + bytes((0 if color == transparent else 255,))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as out:
            out.write(png)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def gradient(picture, top, bottom):
    for y in range(picture.height):
        color = mix(top, bottom, y / max(1, picture.height - 1))
        picture.pixels[y] = [color] * picture.width


def photo(picture, x, y, w, h, sky, ground):
    """A framed photograph: a white border, a sky, hills and a sun."""
    picture.rect(x - 4, y - 4, x + w + 4, y + h + 4, (245, 245, 240))
    for yy in range(h):
        for xx in range(w):
            horizon = h * 0.62 + math.sin(xx / w * 6.0) * h * 0.08
            if yy > horizon:
                color = mix(ground, (20, 40, 20), (yy - horizon) / (h - horizon + 1))
            else:
                color = mix(sky, (250, 240, 200), yy / h * 0.6)
            if (xx - w * 0.72) ** 2 + (yy - h * 0.3) ** 2 < (h * 0.12) ** 2:
                color = (255, 220, 120)
            picture.put(x + xx, y + yy, color)


def splash(path):
    # Dark throughout the status line's band (x 20 to 400, 50 to 20 px above
    # the bottom), so the status text is white.
    p = Picture(400, 250, (0, 0, 0))
    gradient(p, (38, 30, 78), (10, 10, 26))
    photo(p, 40, 40, 120, 86, (90, 140, 210), (70, 130, 60))
    photo(p, 150, 62, 120, 86, (230, 150, 90), (110, 90, 50))
    photo(p, 260, 40, 100, 86, (120, 180, 230), (60, 110, 90))
    p.text(38, 170, "VISTRELLE RIZUREZ", 3, (235, 235, 250))
    p.save_bmp(path)


def side(path):
    p = Picture(150, 330, (0, 0, 0))
    gradient(p, (60, 80, 150), (20, 24, 60))
    for i, (sky, ground) in enumerate([((90, 140, 210), (70, 130, 60)), ((230, 150, 90), (110, 90, 50)),
                                        ((120, 180, 230), (60, 110, 90))]):
        photo(p, 25, 30 + i * 95, 100, 70, sky, ground)
    p.save_bmp(path)


def about(path):
    # Light at the bottom right, where the title is drawn: black title.
    p = Picture(400, 300, (0, 0, 0))
    gradient(p, (70, 90, 170), (220, 226, 240))
    photo(p, 30, 30, 150, 110, (90, 140, 210), (70, 130, 60))
    photo(p, 200, 60, 150, 110, (230, 150, 90), (110, 90, 50))
    p.text(30, 190, "VISTRELLE RIZUREZ", 3, (30, 34, 70))
    p.save_bmp(path)


def strip(path, count, draw):
    p = Picture(16 * count, 16, MAGENTA)
    for i in range(count):
        draw(p, i * 16, i)
    p.save_bmp(path)


def button_icon(p, x0, index):
    dark = (40, 50, 90)
    if index == 0:  # Advanced: a gear
        for y in range(16):
            for x in range(16):
                d = math.hypot(x - 7.5, y - 7.5)
                a = math.atan2(y - 7.5, x - 7.5)
                if 2.5 < d < 5.5 or (5.5 <= d < 7.5 and math.cos(a * 8) > 0.3):
                    p.put(x0 + x, y, dark)
    elif index in (1, 2):  # Previous and Next: arrows
        for y in range(3, 13):
            reach = 6 - abs(y - 8) if y != 8 else 6
            for x in range(reach + 1):
                xx = 4 + x if index == 2 else 11 - x
                p.put(x0 + (xx if index == 2 else xx), y, dark)
        for y in range(6, 10):
            for x in range(2, 9) if index == 2 else range(7, 14):
                p.put(x0 + x, y, dark)
    else:  # Close: a cross
        for i in range(3, 13):
            for w in (0, 1):
                p.put(x0 + i + w, i, (150, 30, 30))
                p.put(x0 + 15 - i - w, i, (150, 30, 30))


def message_icon(p, x0, index):
    color = (40, 90, 200) if index == 0 else (210, 60, 30)
    for y in range(16):
        for x in range(16):
            if math.hypot(x - 7.5, y - 7.5) < 7.5:
                p.put(x0 + x, y, color)
    mark = [(7, 3), (8, 3), (7, 4), (8, 4)] if index == 0 else [(7, 11), (8, 11), (7, 12), (8, 12)]
    stem = range(6, 13) if index == 0 else range(3, 10)
    for x, y in mark:
        p.put(x0 + x, y, (255, 255, 255))
    for y in stem:
        p.put(x0 + 7, y, (255, 255, 255))
        p.put(x0 + 8, y, (255, 255, 255))


def program_icon(path):
    p = Picture(48, 48, MAGENTA)
    photo(p, 8, 10, 32, 26, (90, 140, 210), (70, 130, 60))
    p.save_png(path, MAGENTA)


def main(root):
    bitmaps = os.path.join(root, "resources", "VistrelleRizurez", "bitmaps")
    icons = os.path.join(root, "resources", "VistrelleRizurez", "icons")
    splash(os.path.join(bitmaps, "splash.bmp"))
    side(os.path.join(bitmaps, "wizard_side.bmp"))
    about(os.path.join(bitmaps, "about.bmp"))
    strip(os.path.join(bitmaps, "wizard_buttons.bmp"), 4, button_icon)
    strip(os.path.join(bitmaps, "message_icons.bmp"), 2, message_icon)
    program_icon(os.path.join(icons, "program.png"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
