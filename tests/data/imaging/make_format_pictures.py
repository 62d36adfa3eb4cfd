#!/usr/bin/env python3
"""Writes the small pictures of forms that real programs write and the
picture library reads wrongly or not at all: run-length 4-bit and bit-field
BMPs, 16-bit grey with alpha and 16-bit colour ramps as dark as the 16-bit
grey fault picture, 8-bit grey with alpha (and the same picture with
associated alpha in planes), 8-bit grey in LZMA and Zstandard strips
(and a flat LZMA picture of the pixel bound's size, which its bytes hold),
16-bit grey PNG, a PNG with a gamma chunk, a 1-bit Sun raster, and a PCX whole and cut short after 130 bytes of its data.

    tests/data/imaging/make_format_pictures.py   (writes beside itself)

Nothing here decodes: the expected pixels of each picture, read offline by
an independent decoder, are in tests/imaging/picture_forms_test.cpp.
"""
import lzma
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH = 64
HEIGHT = 48


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(data)


# BMP --------------------------------------------------------------------------

PALETTE16 = [(i * 17, 255 - i * 13, (i * 71) % 256) for i in range(16)]


def bmp_file(info, palette, data):
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    offset = 14 + len(info) + len(pal)
    head = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    return head + info + pal + data


def info40(width, height, bits, coding, data_size, colours=0):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, coding, data_size, 2835, 2835, colours, 0)


def index4(x, y):
    # Bands of 8 columns and 12 rows: each quadrant has colours of its own.
    return (x // 8 + 3 * (y // 12)) % 16


def rle4():
    # Rows bottom up; a run of each band, but every fourth row starts with
    # 8 pixels in absolute mode (an odd count of bytes, padded to a word).
    out = bytearray()
    for y in range(HEIGHT - 1, -1, -1):
        row = [index4(x, y) for x in range(WIDTH)]
        x = 0
        if y % 4 == 0:
            literal = [(i + y) % 16 for i in range(6)]
            row[:6] = literal
            out += bytes([0, 6]) + bytes([literal[0] << 4 | literal[1], literal[2] << 4 | literal[3],
                                          literal[4] << 4 | literal[5]]) + b"\0"
            x = 6
        while x < WIDTH:
            end = x
            while end < WIDTH and row[end] == row[x]:
                end += 1
            out += bytes([end - x, row[x] << 4 | row[x]])
            x = end
        out += b"\0\0"
    out += b"\0\1"
    return bmp_file(info40(WIDTH, HEIGHT, 4, 2, len(out), 16), PALETTE16, bytes(out))


def colour(x, y):
    # A red ramp across, green down, blue by quadrant.
    return (x * 4, y * 5, 200 if (x < WIDTH // 2) == (y < HEIGHT // 2) else 40)


def bitfields565():
    masks = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    data = bytearray()
    for y in range(HEIGHT - 1, -1, -1):
        for x in range(WIDTH):
            r, g, b = colour(x, y)
            data += struct.pack("<H", (r >> 3) << 11 | (g >> 2) << 5 | b >> 3)
    info = info40(WIDTH, HEIGHT, 16, 3, len(data))
    return bmp_file(info + masks, [], bytes(data))


def bitfields32_v5():
    # The 124-byte header, masks in red-green-blue-alpha byte order, top down.
    red, green, blue, alpha = 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000
    data = bytearray()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            r, g, b = colour(x, y)
            data += bytes([r, g, b, 255])
    info = struct.pack("<IiiHHIIiiII", 124, WIDTH, -HEIGHT, 1, 32, 3, len(data), 2835, 2835, 0, 0)
    info += struct.pack("<IIII", red, green, blue, alpha) + b"BGRs" + bytes(36) + bytes(12)
    info += struct.pack("<IIII", 4, 0, 0, 0)
    assert len(info) == 124
    return bmp_file(info, [], bytes(data))


# TIFF -------------------------------------------------------------------------

RAMP_WIDTH = 256
RAMP_HEIGHT = 64


def dark(x):
    # 0 to a quarter of the range across, as the 16-bit grey fault picture.
    return x * 64


def ramp_alpha(y):
    # Opaque at the top, about a quarter at the bottom.
    return 0xFFFF - y * 0x300


def tiff16(samples, photometric, extra):
    data = bytearray()
    for y in range(RAMP_HEIGHT):
        for x in range(RAMP_WIDTH):
            if samples == 2:
                data += struct.pack("<HH", dark(x), ramp_alpha(y))
            else:
                data += struct.pack("<HHH", dark(x), dark(RAMP_WIDTH - 1 - x), dark(x) // 2 + y * 64)
    entries = [(256, 3, 1, RAMP_WIDTH), (257, 3, 1, RAMP_HEIGHT), (258, 3, samples, None), (259, 3, 1, 1),
               (262, 3, 1, photometric), (273, 4, 1, None), (277, 3, 1, samples), (278, 3, 1, RAMP_HEIGHT),
               (279, 4, 1, len(data)), (284, 3, 1, 1)]
    if extra:
        entries.append((338, 3, 1, 2))
    ifd_at = 8
    ifd_size = 2 + 12 * len(entries) + 4
    bits_at = ifd_at + ifd_size
    data_at = bits_at + 2 * samples
    ifd = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if tag == 258:
            value = bits_at if samples > 2 else 16 | 16 << 16
        if tag == 273:
            value = data_at
        if kind == 3 and count == 1:
            ifd += struct.pack("<HHIHH", tag, kind, count, value, 0)
        else:
            ifd += struct.pack("<HHII", tag, kind, count, value)
    ifd += struct.pack("<I", 0)
    return b"II*\0" + struct.pack("<I", ifd_at) + ifd + struct.pack("<" + "H" * samples, *[16] * samples) + data


def tiff_grey_alpha8(planes, associated):
    """8-bit grey with alpha, deflated, in strips of 16 rows: the samples of
    a pixel together or in two planes, the alpha associated (the grey
    multiplied by it, as the format stores it) or not. The same picture
    either way."""
    rows_per_strip = 16
    grey = bytearray()
    alpha = bytearray()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            a = 255 - y * 5
            grey.append((x * 4 * a + 127) // 255 if associated else x * 4)
            alpha.append(a)
    if not planes:
        grey = bytearray(b for pair in zip(grey, alpha) for b in pair)
        alpha = bytearray()
    strip_bytes = WIDTH * rows_per_strip * (1 if planes else 2)
    strips = [zlib.compress(bytes(plane[i:i + strip_bytes]), 9) for plane in (grey, alpha)
              for i in range(0, len(plane), strip_bytes)]
    entries = [(256, 3, 1, WIDTH), (257, 3, 1, HEIGHT), (258, 3, 2, 8 | 8 << 16), (259, 3, 1, 8), (262, 3, 1, 1),
               (273, 4, len(strips), None), (277, 3, 1, 2), (278, 3, 1, rows_per_strip), (279, 4, len(strips), None),
               (284, 3, 1, 2 if planes else 1), (338, 3, 1, 1 if associated else 2)]
    return strip_tiff(entries, strips)


def strip_tiff(entries, strips):
    """A classic TIFF of one directory (its entries in tag order, the strip
    offsets and byte counts filled in here) and its strips."""
    count = len(strips)
    ifd_at = 8
    offsets_at = ifd_at + 2 + 12 * len(entries) + 4
    counts_at = offsets_at + 4 * count
    data_at = counts_at + 4 * count
    offsets = []
    for strip in strips:
        offsets.append(data_at)
        data_at += len(strip)
    ifd = struct.pack("<H", len(entries))
    for tag, kind, n, value in entries:
        if tag == 273:
            value = offsets_at
        elif tag == 279:
            value = counts_at
        if kind == 3 and n == 1:
            ifd += struct.pack("<HHIHH", tag, kind, n, value, 0)
        else:
            ifd += struct.pack("<HHII", tag, kind, n, value)
    ifd += struct.pack("<I", 0)
    tables = struct.pack("<%dI" % count, *offsets) + struct.pack("<%dI" % count, *[len(s) for s in strips])
    return b"II*\0" + struct.pack("<I", ifd_at) + ifd + tables + b"".join(strips)


COMPRESSION_ZSTD = 50000
COMPRESSION_LZMA = 34925
FLAT_GREY = 160


def ramp_over_flat():
    """8-bit grey rows: the top half a ramp across (quarter means 62 and
    190), the bottom half flat."""
    return [bytes(x * 4 for x in range(WIDTH)) if y < HEIGHT // 2 else bytes([FLAT_GREY]) * WIDTH
            for y in range(HEIGHT)]


def zstd_frame(rows):
    """A Zstandard frame as an encoder writes one for such rows: a raw block
    for each ramp row, a run block (a 3-byte header and the byte repeated)
    for each flat one."""
    window_log_1k = 0  # exponent 0: a 1 KiB window, blocks of at most that
    frame = struct.pack("<I", 0xFD2FB528) + bytes([0, window_log_1k])
    raw, run = 0, 1
    for i, row in enumerate(rows):
        last = 1 if i == len(rows) - 1 else 0
        flat = row == bytes([row[0]]) * len(row)
        header = last | (run if flat else raw) << 1 | len(row) << 3
        frame += struct.pack("<I", header)[:3] + (row[:1] if flat else row)
    return frame


def tiff_grey8(compression):
    """The picture of ramp_over_flat in strips of 8 rows, each coded in
    LZMA (the xz container the TIFF library reads) or Zstandard."""
    rows_per_strip = 8
    rows = ramp_over_flat()
    strips = []
    for i in range(0, HEIGHT, rows_per_strip):
        strip = rows[i:i + rows_per_strip]
        strips.append(lzma.compress(b"".join(strip), preset=9) if compression == COMPRESSION_LZMA else
                      zstd_frame(strip))
    return grey8_strip_tiff(WIDTH, HEIGHT, compression, rows_per_strip, strips)


def grey8_strip_tiff(width, height, compression, rows_per_strip, strips):
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, 8), (259, 3, 1, compression), (262, 3, 1, 1),
               (273, 4, len(strips), None), (277, 3, 1, 1), (278, 4, 1, rows_per_strip), (279, 4, len(strips), None)]
    return strip_tiff(entries, strips)


LARGEST_SIDE = 16384
LARGE_ROWS_PER_STRIP = 1024


def tiff_lzma_flat_largest():
    """A flat 8-bit grey picture of the pixel bound's size in LZMA strips
    of 1,024 rows, coded at the highest level: the most LZMA compresses."""
    strip = lzma.compress(bytes(LARGEST_SIDE * LARGE_ROWS_PER_STRIP), preset=9 | lzma.PRESET_EXTREME)
    return grey8_strip_tiff(LARGEST_SIDE, LARGEST_SIDE, COMPRESSION_LZMA, LARGE_ROWS_PER_STRIP,
                            [strip] * (LARGEST_SIDE // LARGE_ROWS_PER_STRIP))


# PNG --------------------------------------------------------------------------


def png_chunk(name, data):
    body = name + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png(width, height, depth, colour_type, rows, gamma=None):
    out = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0))
    if gamma is not None:
        out += png_chunk(b"gAMA", struct.pack(">I", gamma))
    raw = b"".join(b"\0" + row for row in rows)
    return out + png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b"")


def png_grey16():
    rows = [b"".join(struct.pack(">H", dark(x)) for x in range(RAMP_WIDTH)) for _ in range(RAMP_HEIGHT)]
    return png(RAMP_WIDTH, RAMP_HEIGHT, 16, 0, rows)


def png_gamma_one():
    # A gamma of 1.0 (100000): a decoder that applies it for a 2.2 display
    # brightens every level but 0 and 255.
    rows = [bytes(v for x in range(WIDTH) for v in colour(x, y)) for y in range(HEIGHT)]
    return png(WIDTH, HEIGHT, 8, 2, rows, gamma=100000)


# Sun raster -------------------------------------------------------------------


def sun_raster_1bit():
    # No colour map: a set bit is black. The left half is set, and a band
    # along the top.
    row_bytes = (WIDTH + 15) // 16 * 2
    data = bytearray()
    for y in range(HEIGHT):
        bits = [1 if x < WIDTH // 2 or y < 8 else 0 for x in range(WIDTH)]
        row = bytearray(row_bytes)
        for x, bit in enumerate(bits):
            if bit:
                row[x // 8] |= 0x80 >> (x % 8)
        data += row
    head = struct.pack(">8I", 0x59A66A95, WIDTH, HEIGHT, 1, len(data), 1, 0, 0)
    return head + data


# PCX --------------------------------------------------------------------------

PCX_WIDTH = 447
PCX_HEIGHT = 144
PCX_CUT_DATA_BYTES = 130


def pcx():
    # 8 bits a pixel, one plane, run-length coded; a grey palette at the end.
    line = PCX_WIDTH + 1
    head = struct.pack("<BBBBHHHHHH", 10, 5, 1, 8, 0, 0, PCX_WIDTH - 1, PCX_HEIGHT - 1, 72, 72)
    head += bytes(48) + bytes([0, 1]) + struct.pack("<HH", line, 1) + bytes(58)
    assert len(head) == 128
    data = bytearray()
    for y in range(PCX_HEIGHT):
        row = [(x // 16 * 9 + y) % 256 for x in range(PCX_WIDTH)] + [0]
        x = 0
        while x < line:
            end = x
            while end < line and end - x < 63 and row[end] == row[x]:
                end += 1
            if end - x == 1 and row[x] < 0xC0:
                data.append(row[x])
            else:
                data += bytes([0xC0 | (end - x), row[x]])
            x = end
    palette = b"\x0c" + b"".join(bytes([i, i, i]) for i in range(256))
    return head + bytes(data) + palette, head + bytes(data[:PCX_CUT_DATA_BYTES])


def main():
    write("picture-bmp-rle4-must-load.bmp", rle4())
    write("picture-bmp-bitfields-565-must-load.bmp", bitfields565())
    write("picture-bmp-v5-bitfields-32-rgba-order-must-load.bmp", bitfields32_v5())
    write("picture-tiff-16bit-grey-alpha-dark-levels-kept.tif", tiff16(2, 1, True))
    write("picture-tiff-16bit-rgb-dark-levels-kept.tif", tiff16(3, 2, False))
    write("picture-tiff-8bit-grey-alpha-must-load.tif", tiff_grey_alpha8(False, False))
    write("picture-tiff-8bit-grey-associated-alpha-in-planes-must-load.tif", tiff_grey_alpha8(True, True))
    write("picture-tiff-lzma-64x48-must-load.tif", tiff_grey8(COMPRESSION_LZMA))
    write("picture-tiff-zstd-64x48-must-load.tif", tiff_grey8(COMPRESSION_ZSTD))
    write("picture-tiff-lzma-flat-16384x16384-held-by-its-bytes.tif", tiff_lzma_flat_largest())
    write("picture-png-16bit-grey-dark-levels-kept.png", png_grey16())
    write("picture-png-gamma-1.0-shows-its-levels.png", png_gamma_one())
    write("picture-ras-1bit-set-bits-are-black.ras", sun_raster_1bit())
    whole, cut = pcx()
    write("picture-pcx-447x144-whole.pcx", whole)
    write("picture-pcx-447x144-cut-after-130-data-bytes.pcx", cut)


if __name__ == "__main__":
    main()
