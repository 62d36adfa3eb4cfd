#!/usr/bin/env python3
"""Writes a 166-byte TIFF that claims 16384 x 16384 grey pixels of 16 bits in
one uncompressed strip of 512 MiB, of which the file holds 32 bytes.
Usage: make_tiff_strip_past_end.py OUT"""
import struct
import sys

SIDE = 16384
BITS = 16
DATA = bytes(range(32))
SHORT, LONG = 3, 4
# tag, type, value (one value each, in the entry)
entries = [(256, LONG, SIDE), (257, LONG, SIDE), (258, SHORT, BITS), (259, SHORT, 1), (262, SHORT, 1),
           (273, LONG, 0), (277, SHORT, 1), (278, LONG, SIDE), (279, LONG, SIDE * SIDE * BITS // 8),
           (339, SHORT, 1)]
ifd_offset = 8
data_offset = ifd_offset + 2 + 12 * len(entries) + 4
out = b"II*\x00" + struct.pack("<I", ifd_offset) + struct.pack("<H", len(entries))
for tag, kind, value in entries:
    if tag == 273:
        value = data_offset
    packed = struct.pack("<HI", value, 0)[:4] if kind == SHORT else struct.pack("<I", value)
    out += struct.pack("<HHI", tag, kind, 1) + packed
out += struct.pack("<I", 0) + DATA
assert len(out) == 166, len(out)
with open(sys.argv[1], "wb") as f:
    f.write(out)
