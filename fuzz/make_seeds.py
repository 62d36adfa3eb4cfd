#!/usr/bin/env python3
"""Writes the hand-made seeds of fuzz/corpus/: Exif blocks, icons, cursors
and DIBs, dialog templates, timecode and number texts, projects, styles,
scene presets, sound files and update answers. Run by fuzz/make_seeds.sh;
the output is committed."""
import os
import struct
import sys
import zlib


def write(corpus, target, name, data):
    folder = os.path.join(corpus, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def tiff(big_endian, orientation):
    e = ">" if big_endian else "<"
    entries = [
        (274, 3, 1, struct.pack(e + "HH", orientation, 0)),  # orientation, SHORT
        (282, 5, 1, struct.pack(e + "I", 26 + 12 * 3 + 4)),  # x resolution, RATIONAL at an offset
        (305, 2, 4, b"Seed"),  # software, ASCII inline
    ]
    out = (b"MM" if big_endian else b"II") + struct.pack(e + "HI", 42, 8)
    out += struct.pack(e + "H", len(entries))
    for tag, kind, count, value in entries:
        out += struct.pack(e + "HHI", tag, kind, count) + value
    out += struct.pack(e + "I", 0)
    out += struct.pack(e + "II", 72, 1)
    return out


def jpeg_with_exif(body):
    exif = b"Exif\0\0" + body
    app0 = b"JFIF\0\x01\x01\0\0\x01\0\x01\0\0"
    return (b"\xff\xd8" + b"\xff\xe0" + struct.pack(">H", len(app0) + 2) + app0 +
            b"\xff\xe1" + struct.pack(">H", len(exif) + 2) + exif + b"\xff\xda\0\x02\xff\xd9")


def info_header(width, height, bits, compression=0, size=40, colors=0):
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, 0, 2835, 2835, colors, 0)
    return struct.pack("<I", size) + header[4:] + b"\0" * (size - 40)


def stride(width, bits):
    return (width * bits + 31) // 32 * 4


def icon_picture(width, height, bits, compression=0, masks=b""):
    colors = b"".join(struct.pack("<BBBB", (40 * i) & 0xFF, (255 - 40 * i) & 0xFF, 128, 0) for i in range(1 << bits)) if bits <= 8 else b""
    pixels = bytes((17 * i) & 0xFF for i in range(stride(width, bits) * height))
    mask = bytes([0x55]) * (stride(width, 1) * height)
    return info_header(width, 2 * height, bits, compression) + masks + colors + pixels + mask


def icon_file(pictures, cursor=False):
    out = struct.pack("<HHH", 0, 2 if cursor else 1, len(pictures))
    offset = 6 + 16 * len(pictures)
    for width, bits, picture in pictures:
        hot = (1, 1) if cursor else (1, bits)
        out += struct.pack("<BBBBHHII", width, width, 0, 0, hot[0], hot[1], len(picture), offset)
        offset += len(picture)
    return out + b"".join(p for _, _, p in pictures)


def bitmap_file(dib, bits_at):
    return b"BM" + struct.pack("<IHHI", 14 + len(dib), 0, 0, 14 + bits_at) + dib


def dialog_item(style, x, y, cx, cy, ident, atom, title, extended):
    text = title.encode("utf-16-le") + b"\0\0"
    if extended:
        out = struct.pack("<IIIhhhhI", 0, 0, style, x, y, cx, cy, ident)
    else:
        out = struct.pack("<IIhhhhH", style, 0, x, y, cx, cy, ident)
    return out + struct.pack("<HH", 0xFFFF, atom) + text + struct.pack("<H", 0)


def dialog(extended, items, font=True):
    style = 0x80C80000 | (0x40 if font else 0) | 0x10000000  # popup, caption, sysmenu, visible
    if extended:
        out = struct.pack("<HHIII", 1, 0xFFFF, 0, 0, style)
    else:
        out = struct.pack("<II", style, 0)
    out += struct.pack("<Hhhhh", len(items), 10, 10, 180, 90)
    out += b"\0\0\0\0" + "Seed".encode("utf-16-le") + b"\0\0"
    if font:
        out += struct.pack("<H", 8)
        if extended:
            out += struct.pack("<HBB", 400, 0, 1)
        out += "DejaVu Sans".encode("utf-16-le") + b"\0\0"
    for item in items:
        out += b"\0" * (-len(out) % 4)
        out += dialog_item(*item, extended)
    return out


def jpeg_size(jpeg):
    """The width and height of a JPEG's first frame header."""
    at = 2
    while at + 9 < len(jpeg):
        marker, length = jpeg[at + 1], struct.unpack(">H", jpeg[at + 2:at + 4])[0]
        if 0xC0 <= marker <= 0xC2:
            height, width = struct.unpack(">HH", jpeg[at + 5:at + 9])
            return width, height
        at += 2 + length
    return 0, 0


def iff_chunk(name, data):
    return name + struct.pack(">I", len(data)) + data + (b"\0" if len(data) & 1 else b"")


def iff_picture(width, height):
    """A grey IFF picture of 8-bit pixels, uncompressed rows."""
    header = struct.pack(">HHhhBBBBHBBhh", width, height, 0, 0, 8, 0, 0, 0, 0, 1, 1, width, height)
    palette = bytes(v for i in range(256) for v in (i, i, i))
    row = (width + 1) & ~1
    body = bytes((x * 16 + y) & 0xFF for y in range(height) for x in range(row))
    chunks = b"PBM " + iff_chunk(b"BMHD", header) + iff_chunk(b"CMAP", palette) + iff_chunk(b"BODY", body)
    return b"FORM" + struct.pack(">I", len(chunks)) + chunks


def png_chunk(name, data):
    return struct.pack(">I", len(data)) + name + data + struct.pack(">I", zlib.crc32(name + data))


def mng_picture(width, height):
    """An MNG of one frame: a grey PNG after the MNG header."""
    rows = b"".join(b"\0" + bytes((x * 40 + y) & 0xFF for x in range(width)) for y in range(height))
    png = (png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
           png_chunk(b"IDAT", zlib.compress(rows)) + png_chunk(b"IEND", b""))
    return (b"\x8aMNG\r\n\x1a\n" + png_chunk(b"MHDR", struct.pack(">7I", width, height, 0, 0, 0, 0, 0)) + png +
            png_chunk(b"MEND", b""))


def jng_picture(jpeg, width, height):
    """A JNG of a colour JPEG without alpha."""
    return (b"\x8bJNG\r\n\x1a\n" + png_chunk(b"JHDR", struct.pack(">IIBBBBBBBB", width, height, 10, 8, 8, 0, 0, 0, 0, 0)) +
            png_chunk(b"JDAT", jpeg) + png_chunk(b"IEND", b""))


# --- Picture layouts the decode bounds must read as the picture library
# does (classic and BigTIFF directories, JPEG blocks) ---

TIFF_SIZES = {1: 1, 2: 1, 3: 2, 4: 4, 7: 1, 13: 4, 16: 8, 18: 8}


def tiff_directory(entries, at, next_at, big=False):
    """A directory at `at` and the values that do not fit in its entries
    right after it. Entries: (tag, type, values: list of numbers or bytes)."""
    e = "<"
    count_bytes, entry_bytes, value_bytes = (8, 20, 8) if big else (2, 12, 4)
    data_at = at + count_bytes + entry_bytes * len(entries) + value_bytes
    out = struct.pack(e + ("Q" if big else "H"), len(entries))
    data = b""
    for tag, kind, values in sorted(entries):
        raw = values if isinstance(values, bytes) else b"".join(
            v.to_bytes(TIFF_SIZES[kind], "little") for v in values)
        count = len(raw) // TIFF_SIZES[kind]
        out += struct.pack(e + "HH", tag, kind) + struct.pack(e + ("Q" if big else "I"), count)
        if len(raw) <= value_bytes:
            out += raw.ljust(value_bytes, b"\0")
        else:
            out += struct.pack(e + ("Q" if big else "I"), data_at + len(data))
            data += raw + b"\0" * (len(raw) % 2)
    out += struct.pack(e + ("Q" if big else "I"), next_at)
    return out + data


def tiff_layout(directories, pixels, big=False):
    """A little-endian TIFF of directories, each a function of (its offset,
    the offsets of all directories, the pixels' offset) giving (entries,
    next directory index or None), followed by the pixels."""
    header = 16 if big else 8
    sizes = [0] * len(directories)
    for _ in range(2):  # sizes do not depend on the offsets
        offsets = [header + sum(sizes[:i]) for i in range(len(directories))]
        pixels_at = header + sum(sizes)
        blocks = []
        for i, make in enumerate(directories):
            entries, following = make(offsets[i], offsets, pixels_at)
            blocks.append(tiff_directory(entries, offsets[i], 0 if following is None else offsets[following], big))
        sizes = [len(b) for b in blocks]
    start = b"II" + (struct.pack("<HHHQ", 43, 8, 0, header) if big else struct.pack("<HI", 42, header))
    return start + b"".join(blocks) + pixels


def strip_picture(width, height, pixels_at, count, bits=8, samples=1, bits_type=3, extra=()):
    return [(256, 4, [width]), (257, 4, [height]), (258, bits_type, [bits] * samples), (259, 3, [1]),
            (262, 3, [1]), (273, 4, [pixels_at]), (277, bits_type, [samples]), (278, 4, [height]),
            (279, 4, [count])] + list(extra)


def jpeg_segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


def jpeg_claiming(jpeg, width, height):
    jpeg = bytearray(jpeg)
    for frame_marker in (b"\xff\xc0", b"\xff\xc2"):
        frame = jpeg.find(frame_marker)
        if frame >= 0:
            jpeg[frame + 5:frame + 9] = struct.pack(">HH", height, width)
            break
    return bytes(jpeg)


def exif_with_thumbnail(thumbnail):
    """An Exif block whose second directory holds a JPEG thumbnail."""
    first = struct.pack("<H", 1) + struct.pack("<HHII", 274, 3, 1, 1) + struct.pack("<I", 26)
    second = struct.pack("<H", 2) + struct.pack("<HHII", 513, 4, 1, 26 + 30) + \
        struct.pack("<HHII", 514, 4, 1, len(thumbnail)) + struct.pack("<I", 0)
    return jpeg_segment(0xE1, b"Exif\0\0" + b"II" + struct.pack("<HI", 42, 8) + first + second + thumbnail)


def after_app0(jpeg, segments):
    at = 2
    if jpeg[2:4] == b"\xff\xe0":
        at = 4 + struct.unpack(">H", jpeg[4:6])[0]
    return jpeg[:at] + segments + jpeg[at:]


def before_scan(jpeg, scan, segments):
    at = -1
    for _ in range(scan + 1):
        at = jpeg.find(b"\xff\xda", at + 1)
        if at < 0:
            return None
    return jpeg[:at] + segments + jpeg[at:]


def write_picture_layouts(corpus, jpeg, progressive):
    """Layouts that once made the bound read another picture than the
    decoder: written to image_memory as layout-*, make_seeds.sh hands them
    to the other picture targets."""
    def out(name, data):
        if data:
            write(corpus, "image_memory", "layout-" + name, data)

    huge = jpeg_claiming(jpeg, 16384, 16384)
    fake_frame = b"\xff\xc0\0\x0b\x08\0\x08\0\x08\x01\x01\x11\0"
    out("jpeg-stuffed-pair-before-the-frame.jpg", huge[:2] + b"\xff\0" + jpeg_segment(0xFE, fake_frame) + huge[2:])
    out("jpeg-trailing-zeros.jpg", huge + b"\0" * 16384)
    out("jpeg-exif-thumbnail.jpg", after_app0(jpeg, exif_with_thumbnail(huge)))
    out("jpeg-jfif-thumbnail.jpg", after_app0(jpeg, jpeg_segment(0xE0, b"JFXX\0\x10" + huge)))
    if progressive:
        out("jpeg-exif-thumbnail-between-scans.jpg", before_scan(progressive, 1, exif_with_thumbnail(huge)))
        # Markers the JPEG library steps over before a thumbnail: a reserved
        # one and a JPEG extension's (the walk steps over them too and hides
        # the thumbnail), a block of length 0 (the walk refuses it).
        out("jpeg-reserved-marker-before-a-thumbnail.jpg",
            before_scan(progressive, 1, b"\xff\x02" + exif_with_thumbnail(huge)))
        out("jpeg-extension-marker-before-a-thumbnail.jpg",
            before_scan(progressive, 1, b"\xff\xf0" + jpeg_segment(0xE0, b"JFXX\0\x10" + huge)))
        out("jpeg-zero-length-block-before-a-thumbnail.jpg",
            before_scan(progressive, 1, b"\xff\xfe\0\0" + exif_with_thumbnail(huge)))
        # More scans than any encoder writes: the last one, repeated.
        last = progressive.rfind(b"\xff\xda")
        end = progressive.rfind(b"\xff\xd9")
        out("jpeg-600-scans.jpg", progressive[:end] + progressive[last:end] * 600 + progressive[end:])
    # More application blocks than any camera writes, all empty.
    out("jpeg-5000-empty-application-blocks.jpg", after_app0(jpeg, jpeg_segment(0xE3, b"") * 5000))
    # A scan damaged into a reserved marker, as a bad card leaves it: the
    # rest of the scan decodes grey.
    scan = jpeg.find(b"\xff\xda")
    middle = scan + (len(jpeg) - scan) // 2
    out("jpeg-damaged-scan-reserved-marker.jpg", jpeg[:middle] + b"\xff\x05" + jpeg[middle + 2:])
    # A comment whose length runs past the end of the file.
    out("jpeg-block-past-the-end.jpg", jpeg_claiming(jpeg, 8192, 8192)[:-2] + b"\xff\xfe\xff\xff\0\0")
    # Compressed texts of 1 MB each before and after the picture data, and a
    # text chunk claiming 1.3 GB.
    rows = b"".join(b"\0" + bytes((x * 9 + y) & 0xFF for x in range(3 * 16)) for y in range(12))
    header = png_chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 12, 8, 2, 0, 0, 0))
    text = b"".join(png_chunk(b"zTXt", b"t%d\0\0" % i + zlib.compress(b"\0" * (1 << 20), 9)) for i in range(2))
    out("png-compressed-texts-around-the-picture.png", b"\x89PNG\r\n\x1a\n" + header + text +
        png_chunk(b"IDAT", zlib.compress(rows)) + text + png_chunk(b"IEND", b""))
    out("png-text-claiming-1300mb.png", b"\x89PNG\r\n\x1a\n" + header + struct.pack(">I", 1300000000) +
        b"tEXtComment\0" + b"x" * 64)

    pixels = bytes(range(64))
    out("tiff-byte-typed-fields.tif", tiff_layout(
        [lambda at, dirs, px: (strip_picture(8, 8, px, 64, bits=16, samples=4, bits_type=1), None)], pixels))
    out("tiff-tiles-larger-than-the-picture.tif", tiff_layout([lambda at, dirs, px: (
        [(256, 4, [8]), (257, 4, [8]), (258, 3, [8]), (259, 3, [1]), (262, 3, [1]), (277, 3, [1]),
         (322, 4, [4096]), (323, 4, [4096]), (324, 4, [px]), (325, 4, [64])], None)], pixels))
    big_picture = lambda at, dirs, px: (strip_picture(4096, 4096, px, 64, bits=16, samples=4), None)
    out("tiff-sub-directory.tif", tiff_layout(
        [lambda at, dirs, px: (strip_picture(1, 1, px, 1, extra=[(330, 4, [dirs[1]])]), None), big_picture],
        pixels))
    out("tiff-exif-then-second-directory.tif", tiff_layout(
        [lambda at, dirs, px: (strip_picture(1, 1, px, 1, extra=[(34665, 4, [dirs[2]])]), 1), big_picture,
         lambda at, dirs, px: ([(36864, 7, b"0230")], None)], pixels))
    negative = b"8BIM" + struct.pack(">H", 0x0404) + b"\0\0" + struct.pack(">I", 0x86000000) + b"\0" * 16
    out("tiff-photoshop-resource-negative-size.tif", tiff_layout(
        [lambda at, dirs, px: (strip_picture(1, 1, px, 1, extra=[(34377, 7, negative)]), None)], pixels))
    thumb = struct.pack(">IIIIIIHH", 1, 16384, 16384, 16384 * 3, 16384 * 16384 * 3, len(huge), 24, 1) + huge
    resource = b"8BIM" + struct.pack(">H", 0x040C) + b"\0\0" + struct.pack(">I", len(thumb)) + thumb
    out("tiff-photoshop-thumbnail.tif", tiff_layout(
        [lambda at, dirs, px: (strip_picture(1, 1, px, 1, extra=[(34377, 7, resource + b"\0" * (len(resource) % 2))]),
                               None)], pixels))
    out("bigtiff-8x8.tif", tiff_layout([lambda at, dirs, px: (strip_picture(8, 8, px, 64), None)], pixels, big=True))
    out("tiff-row-size-wraps.tif", tiff_layout([lambda at, dirs, px: (
        [(256, 4, [65536]), (257, 4, [1]), (258, 4, [1 << 24]), (259, 3, [1]), (262, 3, [1]), (273, 4, [px]),
         (277, 4, [1 << 24]), (278, 4, [1]), (279, 4, [64])], None)], pixels))


def main():
    corpus = sys.argv[1]
    # The formats whose headers the picture reader reads itself.
    write(corpus, "image_memory", "grey.iff", iff_picture(5, 3))
    write(corpus, "image_memory", "grey.mng", mng_picture(6, 4))
    with open(os.path.join(corpus, "image_memory", "rgb.jpg"), "rb") as f:
        jpeg = f.read()
    write(corpus, "image_memory", "rgb.jng", jng_picture(jpeg, *jpeg_size(jpeg)))
    write(corpus, "exif", "intel.jpg", jpeg_with_exif(tiff(False, 6)))
    write(corpus, "exif", "motorola.jpg", jpeg_with_exif(tiff(True, 8)))
    write(corpus, "exif", "intel.tif", tiff(False, 3))
    # An Exif block behind a thousand restart-interval blocks (a camera's
    # file has none before it; a hostile one had a million).
    restarts = jpeg_with_exif(tiff(False, 6))
    write(corpus, "exif", "restart-blocks-before-exif.jpg",
          restarts[:2] + b"\xff\xdd\0\x04\0\0" * 1000 + restarts[2:])

    # A JPEG whose frame header claims 65000 x 65000 pixels (the picture
    # FreeImage wrote just before, its size replaced), and a camera raw
    # file's signature over bytes of no picture.
    with open(os.path.join(corpus, "image_memory", "rgb.jpg"), "rb") as f:
        jpeg = bytearray(f.read())
    frame = jpeg.find(b"\xff\xc0")
    jpeg[frame + 5:frame + 9] = struct.pack(">HH", 65000, 65000)
    write(corpus, "image_memory", "jpeg-claims-65000x65000.jpg", bytes(jpeg))
    write(corpus, "image_memory", "raw-like-signature.raf", b"FUJIFILMCCD-RAW 0201FF393501" + b"\x5a" * 100)
    with open(os.path.join(corpus, "image_memory", "rgb-progressive.jpg"), "rb") as f:
        progressive = f.read()
    with open(os.path.join(corpus, "image_memory", "rgb.jpg"), "rb") as f:
        original = f.read()
    write_picture_layouts(corpus, original, progressive)
    stuffed = original[:2] + b"\xff\0" + jpeg_claiming(original, 16384, 16384)[2:]
    write(corpus, "image_memory", "jng-stuffed-pair.jng", jng_picture(stuffed, 16384, 16384))

    write(corpus, "win_picture", "palette.ico", icon_file([(2, 4, icon_picture(2, 2, 4))]))
    write(corpus, "win_picture", "two.ico", icon_file([(2, 32, icon_picture(2, 2, 32)), (3, 8, icon_picture(3, 3, 8))]))
    masks = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    write(corpus, "win_picture", "masks.ico", icon_file([(2, 16, icon_picture(2, 2, 16, 3, masks))]))
    write(corpus, "win_picture", "mono.cur", icon_file([(3, 1, icon_picture(3, 3, 1))], cursor=True))
    pixels = bytes(range(stride(3, 24) * 2))
    write(corpus, "win_picture", "packed.dib", info_header(3, -2, 24) + pixels)
    palette = b"".join(struct.pack("<BBBB", i, i, i, 0) for i in (0, 255))
    dib = info_header(5, 2, 1, colors=2) + palette + bytes([0xA8, 0, 0, 0, 0x50, 0, 0, 0])
    write(corpus, "win_picture", "mono.bmp", bitmap_file(dib, 48))
    dib = info_header(2, 2, 16, 3) + masks + bytes(range(8))
    write(corpus, "win_picture", "masks.bmp", bitmap_file(dib, 52))
    dib = info_header(1, 1, 32, 3, size=108)
    dib = dib[:40] + struct.pack("<III", 0xFF0000, 0xFF00, 0xFF) + dib[52:] + b"\x10\x20\x30\x40"
    write(corpus, "win_picture", "v4masks.bmp", bitmap_file(dib, 108))

    button, edit, static = 0x80, 0x81, 0x82
    child = 0x50010000  # child, visible, tab stop
    write(corpus, "dialog_template", "classic.dlg", dialog(False, [
        (child | 1, 10, 60, 50, 14, 1, button, "OK"),
        (child | 0x00800080, 10, 10, 100, 12, 100, edit, "text"),
        (0x50000000, 10, 30, 100, 8, 101, static, "Label"),
    ]))
    write(corpus, "dialog_template", "extended.dlg", dialog(True, [
        (child | 3, 10, 60, 80, 10, 102, button, "Check"),
        (0x50000000 | 0x84, 120, 10, 10, 60, 103, 0x84, ""),
    ]))
    write(corpus, "dialog_template", "bare.dlg", dialog(False, [], font=False))

    def timecode(num, den, mode, duration, text):
        return struct.pack("<IIBq", num, den, mode, duration) + text.encode()

    write(corpus, "timecode", "pal.txt", timecode(25, 1, 0, 1080000, "01:02:03:04"))
    write(corpus, "timecode", "ntsc.txt", timecode(30000, 1001, 3, 900900, "00:01:00;02"))
    write(corpus, "timecode", "film.txt", timecode(24000, 1001, 2, 1126125, " 10:59;23"))
    write(corpus, "timecode", "short.txt", timecode(30, 1, 1, 0, "-3:10"))

    for name, text in (("int", "42"), ("hex", " -0x1F rest"), ("octal", "0777"), ("fixed", "3.250000"),
                       ("exp", "\t1e-3"), ("hexfloat", "0x1.8p3"), ("nan", "nan"), ("big", "99999999999999999999")):
        write(corpus, "number_text", name + ".txt", text.encode())

    write_show_seeds(corpus)


def wave(channels, rate, frames, data_first=False):
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * channels * 2, channels * 2, 16)
    samples = b"".join(struct.pack("<h", (i * 997) % 20000 - 10000) for i in range(frames * channels))
    chunks = [b"fmt " + struct.pack("<I", len(fmt)) + fmt, b"data" + struct.pack("<I", len(samples)) + samples]
    if data_first:
        chunks.reverse()
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def write_show_seeds(corpus):
    scene = ('<Scene{i} ScNoOvlpLength="{length}" ScOvrlpLength="13500000" Flags="0">{parts}'
             '<ScKF hkID="0" Name="Drift" Caps="5"><KFPosition Type="Spline"><Key0 Time="0" Value="0.4 0.5"/>'
             '<Key1 Time="1" Value="0.6 0.45"/></KFPosition><KFScale Type="Spline"><Key0 Time="0" Value="1.2"/>'
             '<Key1 Time="1" Value="1.6"/></KFScale></ScKF></Scene{i}>')
    parts = ['<SceneTrns hkID="15000"/>', '<SceneEffect hkID="1000"><Caption Text="Title"/></SceneEffect>', '']
    scenes = "".join(scene.format(i=i, length=27000000 * (i + 1), parts=parts[i]) for i in range(3))
    project = ('<Project Version="16" Flags="0"><Resources/><Scenes NbOfScenes="3">' + scenes +
               '</Scenes><Audio/><Bkg BkgType="3" BkgR="10" BkgG="20" BkgB="30"/></Project>')
    write(corpus, "project_file", "three_scenes.vxp", project.encode())
    write(corpus, "project_file", "empty.vxp", b'<Project Version="16"><Resources/><Scenes NbOfScenes="0"/></Project>')

    style = ('<Style _23_4B7E2C19="1"><Info Name="Seed" Description="A seed"/><General SceneLength="135000000" '
             'SceneOverlap="27000000" TitleDelay="0.5" AspectRatio="1"/><Motions RootDir="{PRG}\\Presets\\Motions">'
             '<E File="Drift.xml" Caps="4096"/><E File="Missing.xml"/></Motions><Transitions '
             'RootDir="{PRG}\\Presets\\Transitions"><E File="Fade.xml" Rating="2"/></Transitions></Style>')
    write(corpus, "style_file", "seed.sty", style.encode())

    write(corpus, "scene_preset", "motion.xml", (
        '<ScKF hkID="0" Name="Drift" Caps="5" KfHotSpotAdjust="1" NbKfToAdjust="1" AdjustKeyTime0="0.5">'
        '<KFPosition Type="Spline"><Key0 Time="0" Value="0.4 0.5"/><Key1 Time="1" Value="0.6 0.45"/></KFPosition>'
        '<KFScale Type="Spline"><Key0 Time="0" Value="1.2"/><Key1 Time="1" Value="1.6"/></KFScale></ScKF>').encode())
    write(corpus, "scene_preset", "wipe.xml", b'<Effect hkID="15002" Sharpness="20" UseColor="1" Color="255"/>')

    write(corpus, "sound_file", "mono.wav", wave(1, 8000, 400))
    write(corpus, "sound_file", "stereo_data_first.wav", wave(2, 22050, 300, data_first=True))

    write(corpus, "update_answer", "message.xml",
          b'<Answer><Message Text="A new version" URL="https://example.invalid/new" Expire.DWD="30"/></Answer>')
    write(corpus, "update_answer", "redirect.xml",
          b'<Redirect URL="https://example.invalid/a"><Product1 GUID="x" URL="http://example.invalid/b"/></Redirect>')
    write(corpus, "update_answer", "nothing.xml", b"<Answer/>")


main()
