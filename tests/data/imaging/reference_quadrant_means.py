#!/usr/bin/env python3
"""Prints the red, green and blue means of each quarter of the pictures
named (top left, top right, bottom left, bottom right), and of a picture
with alpha the alpha's means, as independent decoders read them: PIL (16-bit grey by its high byte, as viewers show it),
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
    alpha = image.getchannel("A").tobytes() if image.mode in ("LA", "RGBA") else None
    image = image.convert("RGB")
    width, height = image.size
    data = image.tobytes()
    return width, height, data, alpha


def magick_rows(path):
    out = subprocess.run(["identify", "-format", "%w %h\n", path + "[0]"], capture_output=True, check=True, text=True)
    width, height = (int(v) for v in out.stdout.split()[:2])
    data = subprocess.run(["convert", path + "[0]", "-alpha", "off", "-depth", "8", "rgb:-"], capture_output=True,
                          check=True).stdout
    alpha = None
    if "Alpha" in subprocess.run(["identify", "-format", "%[type]", path + "[0]"], capture_output=True, check=True,
                                 text=True).stdout:
        alpha = subprocess.run(["convert", path + "[0]", "-alpha", "extract", "-depth", "8", "gray:-"],
                               capture_output=True, check=True).stdout
    return width, height, data, alpha


def quarter_means(raw, width, height, channels):
    sums = [[0] * channels for _ in range(4)]
    counts = [0] * 4
    for y in range(height):
        for x in range(width):
            q = (2 if y >= height // 2 else 0) + (1 if x >= width // 2 else 0)
            at = (y * width + x) * channels
            for c in range(channels):
                sums[q][c] += raw[at + c]
            counts[q] += 1
    return [[v / counts[q] for v in s] for q, s in enumerate(sums)]


def main():
    for path in sys.argv[1:]:
        width, height, raw, alpha = rgb_rows(path)
        means = ", ".join("{%.1f, %.1f, %.1f}" % tuple(m) for m in quarter_means(raw, width, height, 3))
        print('{"%s", %d, %d, {%s}},' % (path.split("/")[-1], width, height, means))
        if alpha is not None:
            print("  alpha: {%s}" % ", ".join("%.1f" % m[0] for m in quarter_means(alpha, width, height, 1)))


if __name__ == "__main__":
    main()
