#!/usr/bin/env python3
"""Draws the 64-pixel button pictures of the Sound Files and Output pages
with the wizard's drawing kit (make_wizard_pictures.py):

- 335, Sound Files: Browse, Delete and Fit Project (normal, pressed,
  disabled each), then Style Audio's six (three unchecked, three checked);
- 336, Output: two spare exporter pictures and the generic exporter's
  picture (normal, pressed, disabled each).

The output depends on nothing but these scripts."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_wizard_pictures import (ACCENT, FACE, FACE_PRESSED, badge, button_cells, circle,
                                  keyed_strip, line, rounded_polygon, rounded_rect, save_bmp24, translated,
                                  vertical)  # noqa: E402


def note(canvas, x, y, scale, color):
    """A pair of beamed quavers with their heads at (x, y)."""
    s = scale
    for dx in (0, 16 * s):
        canvas.fill(circle(x + dx, y, 4.6 * s), color)
        canvas.fill(line(x + dx + 4 * s, y, x + dx + 4 * s, y - 24 * s, 2.2 * s), color)
    canvas.fill(rounded_polygon([(x + 3 * s, y - 26 * s), (x + 21 * s, y - 29 * s), (x + 21 * s, y - 23 * s),
                                 (x + 3 * s, y - 20 * s)], 0.8), color)


def sound_sheet(canvas):
    sheet = rounded_polygon([(14, 7), (40, 7), (50, 17), (50, 57), (14, 57)], 1.5)
    canvas.fill(translated(sheet, 1.5, 2.5), (20, 30, 50), 0.25, soft=2.0)
    canvas.fill(sheet, vertical((255, 255, 255), (232, 238, 246), 7, 57))
    canvas.stroke(sheet, 1.2, (120, 132, 152))
    note(canvas, 22, 44, 0.75, (52, 76, 128))


def browse_sound(canvas):
    sound_sheet(canvas)
    badge(canvas, 48, 48, 11, ACCENT, "down")


def delete_sound(canvas):
    sound_sheet(canvas)
    badge(canvas, 47, 47, 11, (206, 56, 48), "cross")


def fit_project(canvas):
    # A film strip over a wave, with arrows bringing their ends together.
    strip = rounded_rect(8, 14, 56, 30, 1.5)
    canvas.fill(strip, vertical((70, 80, 100), (40, 46, 60), 14, 30))
    for i in range(6):
        canvas.fill(rounded_rect(11 + i * 8, 16, 15 + i * 8, 19, 0.6), (236, 240, 246))
        canvas.fill(rounded_rect(11 + i * 8, 25, 15 + i * 8, 28, 0.6), (236, 240, 246))
    for i in range(13):
        x = 9 + i * 3.8
        h = (3, 7, 11, 6, 9, 13, 8, 12, 6, 10, 5, 8, 3)[i]
        canvas.fill(line(x, 44 - h / 2, x, 44 + h / 2, 2.2), (38, 140, 62))
    canvas.fill(line(56, 38, 56, 50, 1.8), (48, 56, 72))
    canvas.fill(line(56, 22, 56, 36, 1.8), (48, 56, 72), 0.6)


def style_audio(canvas, on):
    disc = circle(32, 32, 22)
    canvas.fill(translated(disc, 1.2, 2.0), (20, 30, 50), 0.25, soft=2.0)
    body = (96, 60, 150) if on else (130, 136, 150)
    canvas.fill(disc, vertical(body, tuple(max(0, v - 40) for v in body), 10, 54))
    canvas.fill(circle(32, 32, 6), (240, 242, 248))
    note(canvas, 20, 44, 0.55, (255, 255, 255))


def exporter(canvas, body):
    # A film reel beside a disc: something the show is written into.
    frame = rounded_rect(8, 12, 46, 50, 3)
    canvas.fill(translated(frame, 1.5, 2.5), (20, 30, 50), 0.25, soft=2.0)
    canvas.fill(frame, vertical(body, tuple(max(0, v - 50) for v in body), 12, 50))
    for i in range(4):
        canvas.fill(rounded_rect(11, 15 + i * 9, 15, 20 + i * 9, 0.8), (236, 240, 246))
        canvas.fill(rounded_rect(39, 15 + i * 9, 43, 20 + i * 9, 0.8), (236, 240, 246))
    canvas.fill(rounded_polygon([(23, 23), (23, 39), (35, 31)], 1.0), (255, 255, 255))
    badge(canvas, 48, 48, 11, ACCENT, "down")


def toggle_cells(draw):
    """Unchecked and checked cells: normal, pressed and disabled of each."""
    cells, faces = [], []
    for on in (False, True):
        c, f = button_cells(lambda canvas: draw(canvas, on))
        if on:
            f = [FACE_PRESSED, FACE_PRESSED, FACE]
        cells += c
        faces += f
    return cells, faces


def strip(path, draws, toggles=()):
    cells, faces = [], []
    for draw in draws:
        c, f = button_cells(draw)
        cells += c
        faces += f
    for draw in toggles:
        c, f = toggle_cells(draw)
        cells += c
        faces += f
    save_bmp24(path, keyed_strip(cells, 64, 64, faces))


def main(root):
    bitmaps = os.path.join(root, "resources", "VistrelleRizurez", "bitmaps")
    strip(os.path.join(bitmaps, "sound_buttons.bmp"), [browse_sound, delete_sound, fit_project], [style_audio])
    strip(os.path.join(bitmaps, "exporter_buttons.bmp"), [
        lambda c: exporter(c, (60, 120, 190)),
        lambda c: exporter(c, (190, 110, 50)),
        lambda c: exporter(c, (90, 100, 120)),
    ])


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
