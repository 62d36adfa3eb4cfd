#!/usr/bin/env python3
"""Prints the red, green and blue means of each quarter of the pictures
named (top left, top right, bottom left, bottom right), as independent
decoders read them: PIL (16-bit grey by its high byte, as viewers show it),
else ImageMagick for the forms PIL does not open (16-bit grey with alpha).
Run offline (Debian's python3-pil); the values are kept in
tests/imaging/picture_forms_test.cpp.

    /usr/bin/python3 tests/data/imaging/reference_quadrant_means.py picture...
"""
import subprocess
import sys

from PIL import Image

HIGH_BYTE = 8


def rgb_rows(path):
    try:
        image = Image.open(path)
        image.load()
    except Exception:  # not a form PIL reads
        return magick_rows(path)
    if image.mode in ("I;16", "I;16B", "I"):
        image = image.point(lambda v: v / (1 << HIGH_BYTE)).convert("L")
    image = image.convert("RGB")
    width, height = image.size
    data = image.tobytes()
    return width, height, data


def magick_rows(path):
    out = subprocess.run(["identify", "-format", "%w %h\n", path + "[0]"], capture_output=True, check=True, text=True)
    width, height = (int(v) for v in out.stdout.split()[:2])
    data = subprocess.run(["convert", path + "[0]", "-alpha", "off", "-depth", "8", "rgb:-"], capture_output=True,
                          check=True).stdout
    return width, height, data


def main():
    for path in sys.argv[1:]:
        width, height, raw = rgb_rows(path)
        sums = [[0, 0, 0] for _ in range(4)]
        counts = [0] * 4
        for y in range(height):
            for x in range(width):
                q = (2 if y >= height // 2 else 0) + (1 if x >= width // 2 else 0)
                at = (y * width + x) * 3
                for c in range(3):
                    sums[q][c] += raw[at + c]
                counts[q] += 1
        means = ", ".join("{%.1f, %.1f, %.1f}" % tuple(s / counts[q] for s in sums[q]) for q, s in enumerate(sums))
        print('{"%s", %d, %d, {%s}},' % (path.split("/")[-1], width, height, means))


if __name__ == "__main__":
    main()
