#!/usr/bin/env python3
"""Writes the 8 x 8 block means of the rows an independent decoder (djpeg,
of libjpeg-turbo's programs) gives of the damaged photo before its damage:
the rows the picture reader must show as it does.

    tests/data/imaging/make_damaged_scan_means.py   (writes beside itself; needs djpeg)
"""
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
PHOTO = "picture-jpeg-damaged-scan-ff05-shows-with-grey-must-load.jpg"
MEANS = "picture-jpeg-damaged-scan-ff05-top-rows-8x8-means.ppm"
# The damage lies in the 16-row band from row 224; the rows above it decode whole.
ROWS = 224
BLOCK = 8


def main():
    # djpeg warns of the damage and exits with 1 (a warning), writing the picture.
    ppm = subprocess.run(["djpeg", "-pnm", os.path.join(HERE, PHOTO)], stdout=subprocess.PIPE).stdout
    magic, size, depth, pixels = ppm.split(b"\n", 3)
    assert magic == b"P6" and depth == b"255"
    width, height = map(int, size.split())
    assert height >= ROWS and width % BLOCK == 0
    out = bytearray()
    for by in range(ROWS // BLOCK):
        for bx in range(width // BLOCK):
            for c in range(3):
                total = sum(pixels[((by * BLOCK + y) * width + bx * BLOCK + x) * 3 + c]
                            for y in range(BLOCK) for x in range(BLOCK))
                out.append((total + BLOCK * BLOCK // 2) // (BLOCK * BLOCK))
    with open(os.path.join(HERE, MEANS), "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width // BLOCK, ROWS // BLOCK) + bytes(out))


if __name__ == "__main__":
    main()
