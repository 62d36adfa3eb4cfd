#!/usr/bin/env python3
"""Draws the Image Configuration page's pictures with the wizard's drawing
kit (make_wizard_pictures.py):

- 326, the page's 48-pixel buttons: Hotspot's six (three unchecked, three
  checked), then Enhance, Voiceover, Font and Effect (normal, pressed,
  disabled each);
- 327, the 32-pixel rotate buttons over the picture: counter-clockwise,
  then clockwise (normal, pressed, disabled each);
- 328, the 40 x 16 pictures of Previous and Next;
- icon 201, the 32 x 32 hot-spot marker, as a PNG with alpha.

The output depends on nothing but these scripts."""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_wizard_pictures import (ACCENT, FACE, FACE_PRESSED, INK, Canvas, badge, circle, darker,  # noqa: E402
                                  grey, keyed_strip, line, photo, ring, rounded_polygon, rounded_rect, save_bmp24,
                                  shade, translated, vertical)


def cells_of(draw, size):
    """Normal, pressed and disabled cells of one button."""
    normal = Canvas(*size)
    draw(normal)
    pressed = Canvas(*size)
    draw(pressed)
    pressed.map_colors(darker(0.10))
    disabled = Canvas(*size)
    draw(disabled)
    disabled.map_colors(lambda c: grey(c, 0.45))
    for row in disabled.alpha:
        row[:] = [a * 0.8 for a in row]
    return [normal, pressed, disabled], [FACE, FACE_PRESSED, FACE]


def strip(path, size, draws, toggles=()):
    cells, faces = [], []
    for draw in toggles:
        for on in (False, True):
            c, f = cells_of(lambda canvas: draw(canvas, on), size)
            cells += c
            faces += [FACE_PRESSED, FACE_PRESSED, FACE] if on else f
    for draw in draws:
        c, f = cells_of(draw, size)
        cells += c
        faces += f
    save_bmp24(path, keyed_strip(cells, size[0], size[1], faces))


# ---------------------------------------------------------------- 48-px buttons


def target(canvas, cx, cy, r, color):
    """The hot-spot mark: a ring with a dot and four ticks."""
    canvas.fill(ring(cx, cy, r, r * 0.28), color)
    canvas.fill(circle(cx, cy, r * 0.28), color)
    for ax, ay, bx, by in ((cx - r * 1.6, cy, cx - r * 0.9, cy), (cx + r * 0.9, cy, cx + r * 1.6, cy),
                           (cx, cy - r * 1.6, cx, cy - r * 0.9), (cx, cy + r * 0.9, cx, cy + r * 1.6)):
        canvas.fill(line(ax, ay, bx, by, r * 0.24), color)


def hotspot(canvas, on):
    photo(canvas, 24, 24, 40, 32, -4, "meadow", border=2.4)
    target(canvas, 30, 22, 6.5, (214, 48, 40) if on else (255, 255, 255))


def enhance(canvas):
    photo(canvas, 22, 26, 36, 28, -5, "lake", border=2.2)
    # A magic wand with a spark.
    canvas.fill(translated(line(26, 40, 42, 14, 3.4), 0.6, 1.2), (10, 20, 40), 0.3, soft=1.2)
    canvas.fill(line(26, 40, 42, 14, 3.4), (60, 50, 70))
    canvas.fill(line(39, 19, 42, 14, 3.4), (250, 250, 250))
    for ax, ay, bx, by in ((42, 5, 42, 10), (42, 18, 42, 23), (33, 14, 38, 14), (46, 14, 47, 14)):
        canvas.fill(line(ax, ay, bx, by, 1.6), (255, 206, 60))


def voiceover(canvas):
    # A microphone on its stand.
    head = rounded_rect(17, 6, 31, 30, 7)
    canvas.fill(translated(head, 1.0, 1.8), (20, 30, 50), 0.25, soft=1.8)
    canvas.fill(head, vertical((110, 120, 140), (48, 54, 70), 6, 30))
    for y in (12, 17, 22):
        canvas.fill(line(19, y, 29, y, 1.0), (190, 196, 208), 0.7)
    canvas.fill(ring(24, 22, 11, 2.4, 0, 180), INK)
    canvas.fill(line(24, 33, 24, 40, 2.4), INK)
    canvas.fill(rounded_rect(16, 39, 32, 43, 1.5), INK)
    for i, r in enumerate((5, 9)):
        canvas.fill(ring(36, 18, r, 1.8, -50, 50), ACCENT, 0.9 - i * 0.25)


def font(canvas):
    # A large letter A over a small one, with a colour stroke below.
    big = rounded_polygon([(8, 34), (17, 8), (23, 8), (32, 34), (27, 34), (20, 14), (13, 34)], 0.6)
    canvas.fill(translated(big, 0.8, 1.4), (20, 30, 50), 0.25, soft=1.4)
    canvas.fill(big, vertical((70, 84, 120), (30, 36, 60), 8, 34))
    canvas.fill(rounded_rect(13, 24, 27, 27, 0.6), (30, 36, 60))
    small = rounded_polygon([(28, 34), (34, 18), (37, 18), (43, 34), (40, 34), (35.5, 22), (31, 34)], 0.4)
    canvas.fill(small, (120, 60, 140))
    canvas.fill(rounded_rect(8, 38, 42, 42, 1.5), vertical((214, 60, 50), (236, 150, 40), 38, 42))


def effect(canvas):
    # A picture turned half to sepia.
    photo(canvas, 24, 25, 40, 32, 3, "sunset", border=2.4)
    for y in range(canvas.height):
        for x in range(24, canvas.width):
            r, g, b = canvas.rgb[y][x]
            level = 0.30 * r + 0.59 * g + 0.11 * b
            canvas.rgb[y][x] = (min(255, level * 1.08), level * 0.86, level * 0.62)
    badge(canvas, 38, 38, 8, ACCENT, "plus")


# ---------------------------------------------------------------- 32-px rotate buttons


def rotate(canvas, clockwise):
    body = (52, 92, 170)
    arc = ring(16, 17, 9.5, 3.6, 200, 340 + 70) if clockwise else ring(16, 17, 9.5, 3.6, 200 - 70, 340)
    canvas.fill(translated(arc, 0.6, 1.2), (10, 20, 40), 0.3, soft=1.2)
    canvas.fill(arc, vertical(shade(body, 0.3), body, 6, 28))
    if clockwise:
        head = [(23.5, 24.5), (30.5, 21.0), (29.0, 30.5)]
    else:
        head = [(8.5, 24.5), (1.5, 21.0), (3.0, 30.5)]
    canvas.fill(rounded_polygon(head, 0.6), body)


# ---------------------------------------------------------------- 40 x 16 steps


def step(canvas, forward):
    points = [(8, 8), (19, 2), (19, 5.5), (32, 5.5), (32, 10.5), (19, 10.5), (19, 14)]
    if forward:
        points = [(40 - x, y) for x, y in points]
    arrow = rounded_polygon(points, 0.8)
    canvas.fill(translated(arrow, 0.6, 1.0), (10, 20, 40), 0.3, soft=1.0)
    canvas.fill(arrow, vertical(shade(ACCENT, 0.25), shade(ACCENT, -0.2), 2, 14))


# ---------------------------------------------------------------- icon


def hotspot_icon(path):
    """A red mark outlined in white, so it shows on any picture."""
    c = Canvas(32, 32)
    target(c, 16, 16, 6.5, (255, 255, 255))
    halo = Canvas(32, 32)
    for y in range(32):
        for x in range(32):
            # the mark's cover spread by a pixel
            a = max(c.alpha[yy][xx] for yy in range(max(0, y - 1), min(32, y + 2))
                    for xx in range(max(0, x - 1), min(32, x + 2)))
            halo.rgb[y][x], halo.alpha[y][x] = (255, 255, 255), a
    mark = Canvas(32, 32)
    target(mark, 16, 16, 6.5, (214, 40, 32))
    halo.paste(mark, 0, 0)
    rows = b""
    for y in range(32):
        rows += b"\0"
        for x in range(32):
            a = max(0.0, min(1.0, halo.alpha[y][x]))
            r, g, b = (int(round(max(0, min(255, v)))) for v in halo.rgb[y][x])
            rows += bytes((r, g, b, int(round(a * 255))))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", 32, 32, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def main(root):
    res = os.path.join(root, "resources", "VistrelleRizurez")
    bitmaps = os.path.join(res, "bitmaps")
    strip(os.path.join(bitmaps, "image_config_buttons.bmp"), (48, 48), [enhance, voiceover, font, effect],
          toggles=[hotspot])
    strip(os.path.join(bitmaps, "rotate_buttons.bmp"), (32, 32),
          [lambda c: rotate(c, False), lambda c: rotate(c, True)])
    cells = []
    for forward in (False, True):
        c = Canvas(40, 16)
        step(c, forward)
        cells.append(c)
    save_bmp24(os.path.join(bitmaps, "image_steps.bmp"), keyed_strip(cells, 40, 16, [FACE, FACE]))
    hotspot_icon(os.path.join(res, "icons", "hotspot.png"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
