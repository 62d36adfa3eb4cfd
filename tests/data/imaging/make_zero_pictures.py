#!/usr/bin/env python3
"""Writes the small pictures whose headers claim a huge size over data of
zeros (or none): a reader that reads on past what the file holds, or that
trusts the header's size, decodes a picture of gigabytes from them.

    tests/data/imaging/make_zero_pictures.py   (writes beside itself)
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIDE = 16384
# The readers used to allow 1,024 pixels a byte of an IFF file and 16,384 of a
# JNG file: these hold just enough bytes for the size they claim.
IFF_ZERO_BYTES = 256 * 1024
JNG_ZERO_BYTES = 17 * 1024


def iff_chunk(name, data):
    out = name + struct.pack(">I", len(data)) + data
    return out + (b"\0" if len(data) & 1 else b"")


def iff():
    # 24 bit planes, ByteRun1-coded rows; the body is zeros.
    header = struct.pack(">HHhhBBBBHBBhh", SIDE, SIDE, 0, 0, 24, 0, 1, 0, 0, 1, 1, SIDE, SIDE)
    chunks = b"ILBM" + iff_chunk(b"BMHD", header) + iff_chunk(b"BODY", bytes(IFF_ZERO_BYTES))
    return b"FORM" + struct.pack(">I", len(chunks)) + chunks


def wbmp():
    # The type 0 written in two bytes: read as one byte, the width looks like
    # 0 and the picture like nothing; read as the format says, it is
    # 65,535 x 65,535 one-bit pixels (537 MB).
    return bytes([0x80, 0x00, 0x00, 0x83, 0xFF, 0x7F, 0x83, 0xFF, 0x7F, 0x00])


def png_chunk(name, data):
    body = name + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def jpeg_segment(marker, data):
    return bytes([0xFF, marker]) + struct.pack(">H", len(data) + 2) + data


def jpeg():
    # A grey baseline JPEG header: one quantisation table, the frame, a DC
    # table coding only "no change" and an AC table coding only the end of
    # a block (both one bit), the scan, then zeros.
    quantisation = b"\x00" + bytes([1] * 64)
    frame = struct.pack(">BHHB", 8, SIDE, SIDE, 1) + b"\x01\x11\x00"
    dc = b"\x00" + bytes([1] + [0] * 15) + b"\x00"
    ac = b"\x10" + bytes([1] + [0] * 15) + b"\x00"
    scan = b"\x01\x01\x00\x00\x3F\x00"
    return (b"\xFF\xD8" + jpeg_segment(0xDB, quantisation) + jpeg_segment(0xC0, frame) + jpeg_segment(0xC4, dc) +
            jpeg_segment(0xC4, ac) + jpeg_segment(0xDA, scan))


def jng():
    header = struct.pack(">IIBBBBBBBB", SIDE, SIDE, 8, 8, 8, 0, 0, 0, 0, 0)  # grey, 8 bits, baseline
    data = jpeg()
    data += bytes(JNG_ZERO_BYTES - len(data))
    return (b"\x8BJNG\r\n\x1A\n" + png_chunk(b"JHDR", header) + png_chunk(b"JDAT", data) +
            png_chunk(b"IEND", b""))


PICTURES = {
    "picture-iff-262k-zeros-claims-16384x16384.iff": iff,
    "picture-wbmp-10-bytes-claims-65535x65535.wbmp": wbmp,
    "picture-jng-17k-zeros-claims-16384x16384.jng": jng,
}

if __name__ == "__main__":
    for name, make in PICTURES.items():
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(make())
