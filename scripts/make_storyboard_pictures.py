#!/usr/bin/env python3
"""Draws the storyboard's pictures: the item frames (313: three 80 x 70
cells, unselected, selected and empty), the transition markers (314: four
20 x 20 cells, unselected and selected with an overlap, then unselected and
selected without one) and the memory-card dialog's Import button (325:
64-pixel cells, normal, pressed and disabled, on magenta).

The frames and markers are drawn in greys: the program tints them with the
skin's colour. The output depends on nothing but this script."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_shell_pictures import Picture  # noqa: E402
from make_wizard_pictures import button_strip, memory_card  # noqa: E402

CELL_W, CELL_H = 80, 70
MARKER = 20

LIGHT = (236, 236, 236)
MID = (176, 176, 176)
DARK = (96, 96, 96)
SHADOW = (64, 64, 64)
SELECTED = (120, 150, 200)
SELECTED_DARK = (60, 90, 150)
PICTURE_BOX = (40, 40, 40)


def bevel(p, x0, y0, x1, y1, top, bottom):
    p.rect(x0, y0, x1, y0 + 1, top)
    p.rect(x0, y0, x0 + 1, y1, top)
    p.rect(x0, y1 - 1, x1, y1, bottom)
    p.rect(x1 - 1, y0, x1, y1, bottom)


def frame_cell(p, x0, face, edge, box):
    p.rect(x0, 0, x0 + CELL_W, CELL_H, face)
    bevel(p, x0, 0, x0 + CELL_W, CELL_H, LIGHT, edge)
    # The picture box: 64 x 64 at 8 from the left and 3 from the top.
    inset = (CELL_W - CELL_H + 6) // 2
    p.rect(x0 + inset, 3, x0 + inset + CELL_H - 6, CELL_H - 3, box)
    # Sprocket holes down both sides, as on a strip of film.
    for y in range(6, CELL_H - 6, 10):
        p.rect(x0 + 2, y, x0 + 5, y + 5, edge)
        p.rect(x0 + CELL_W - 5, y, x0 + CELL_W - 2, y + 5, edge)


def frames(path):
    p = Picture(CELL_W * 3, CELL_H, MID)
    frame_cell(p, 0, MID, DARK, PICTURE_BOX)
    frame_cell(p, CELL_W, SELECTED, SELECTED_DARK, PICTURE_BOX)
    frame_cell(p, CELL_W * 2, LIGHT, MID, (250, 250, 250))
    p.save_bmp(path)


def marker_cell(p, x0, face, ink, overlap):
    p.rect(x0, 0, x0 + MARKER, MARKER, face)
    bevel(p, x0, 0, x0 + MARKER, MARKER, LIGHT, SHADOW)
    if overlap:
        # Two pictures fading into each other.
        p.rect(x0 + 4, 5, x0 + 12, 13, ink)
        p.rect(x0 + 8, 8, x0 + 16, 16, ink)
        p.rect(x0 + 9, 9, x0 + 15, 15, face)
    else:
        # A straight cut: an arrow to the next picture.
        p.rect(x0 + 4, 9, x0 + 12, 11, ink)
        for k in range(5):
            p.rect(x0 + 11 + k, 5 + k, x0 + 12 + k, 15 - k, ink)


def markers(path):
    p = Picture(MARKER * 4, MARKER, MID)
    marker_cell(p, 0, MID, SHADOW, True)
    marker_cell(p, MARKER, SELECTED, SELECTED_DARK, True)
    marker_cell(p, MARKER * 2, MID, SHADOW, False)
    marker_cell(p, MARKER * 3, SELECTED, SELECTED_DARK, False)
    p.save_bmp(path)


def main(root):
    bitmaps = os.path.join(root, "resources", "VistrelleRizurez", "bitmaps")
    frames(os.path.join(bitmaps, "storyboard_frames.bmp"))
    markers(os.path.join(bitmaps, "storyboard_markers.bmp"))
    button_strip(os.path.join(bitmaps, "card_import_button.bmp"), [memory_card])


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
