#!/usr/bin/env python3
"""Draws the wizard's pictures: the playback bar's icons (320), the Welcome
page's New and Open buttons (337), the Import Images page's Files, Card and
Delete buttons (334) and the pages' corner pictures (350 Welcome, 351 Sound
Files, 352 Output).

Icons and button cells are 24-bit BMPs whose pure magenta pixels are
transparent; their anti-aliased edges are mixed with the face of the
button they sit on. The corner pictures are 32-bit BMPs with premultiplied
alpha. Shapes are signed distance functions, so every edge is smooth; the
output depends on nothing but this script."""
import math
import os
import struct
import sys

MAGENTA = (255, 0, 255)
FACE = (0xFB, 0xFB, 0xFC)  # a skinned button's face
FACE_PRESSED = (0xDD, 0xE6, 0xF2)  # its face while pressed (or checked)

INK = (48, 56, 72)
INK_PRESSED = (24, 62, 130)
INK_DISABLED = (168, 174, 184)
PLAY_GREEN = (38, 140, 62)
STOP_RED = (196, 52, 44)
ACCENT = (0x2F, 0x6F, 0xC4)


# ---------------------------------------------------------------- shapes
# Each shape is a function (x, y) -> signed distance in pixels (negative
# inside) with a bounding box, so a fill only visits the pixels it may touch.


class Shape:
    def __init__(self, dist, box):
        self.dist, self.box = dist, box

    def __or__(self, other):
        return Shape(lambda x, y: min(self.dist(x, y), other.dist(x, y)), union_box(self.box, other.box))

    def __sub__(self, other):
        return Shape(lambda x, y: max(self.dist(x, y), -other.dist(x, y)), self.box)

    def __and__(self, other):
        return Shape(lambda x, y: max(self.dist(x, y), other.dist(x, y)), self.box)


def union_box(a, b):
    return (min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3]))


def circle(cx, cy, r):
    return Shape(lambda x, y: math.hypot(x - cx, y - cy) - r, (cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1))


def ring(cx, cy, r, width, start=0.0, end=360.0):
    """An arc of a circle's outline, from `start` to `end` degrees
    (clockwise from three o'clock, y down)."""
    a0, a1 = math.radians(start), math.radians(end)

    def dist(x, y):
        a = math.atan2(y - cy, x - cx) % (2 * math.pi)
        lo = a0 % (2 * math.pi)
        span = (a1 - a0) % (2 * math.pi) or 2 * math.pi
        if (a - lo) % (2 * math.pi) <= span:
            return abs(math.hypot(x - cx, y - cy) - r) - width / 2
        ends = [(cx + r * math.cos(t), cy + r * math.sin(t)) for t in (a0, a1)]
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - width / 2

    o = r + width
    return Shape(dist, (cx - o - 1, cy - o - 1, cx + o + 1, cy + o + 1))


def rounded_rect(x0, y0, x1, y1, radius=0.0):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius

    def dist(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius

    return Shape(dist, (x0 - 1, y0 - 1, x1 + 1, y1 + 1))


def segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def line(ax, ay, bx, by, width):
    """A stroke with round ends."""
    h = width / 2
    return Shape(lambda x, y: segment_distance(x, y, ax, ay, bx, by) - h,
                 (min(ax, bx) - h - 1, min(ay, by) - h - 1, max(ax, bx) + h + 1, max(ay, by) + h + 1))


def polygon(points):
    n = len(points)

    def dist(x, y):
        d = min(segment_distance(x, y, *points[i], *points[(i + 1) % n]) for i in range(n))
        inside = False
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
        return -d if inside else d

    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return Shape(dist, (min(xs) - 1, min(ys) - 1, max(xs) + 1, max(ys) + 1))


def rounded_polygon(points, radius):
    """A polygon whose outline is grown by `radius` (corners rounded)."""
    inner = polygon(points)
    return Shape(lambda x, y: inner.dist(x, y) - radius, tuple(v + s * radius for v, s in zip(inner.box, (-1, -1, 1, 1))))


def rotated(shape, cx, cy, degrees):
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))

    def dist(x, y):
        dx, dy = x - cx, y - cy
        return shape.dist(cx + dx * c + dy * s, cy - dx * s + dy * c)

    x0, y0, x1, y1 = shape.box
    corners = [(x0, y0), (x1, y0), (x0, y1), (x1, y1)]
    moved = [(cx + (px - cx) * c - (py - cy) * s, cy + (px - cx) * s + (py - cy) * c) for px, py in corners]
    return Shape(dist, (min(p[0] for p in moved), min(p[1] for p in moved), max(p[0] for p in moved),
                        max(p[1] for p in moved)))


def translated(shape, dx, dy):
    x0, y0, x1, y1 = shape.box
    return Shape(lambda x, y: shape.dist(x - dx, y - dy), (x0 + dx, y0 + dy, x1 + dx, y1 + dy))


def mirrored(shape, axis_x):
    x0, y0, x1, y1 = shape.box
    return Shape(lambda x, y: shape.dist(2 * axis_x - x, y), (2 * axis_x - x1, y0, 2 * axis_x - x0, y1))


# ---------------------------------------------------------------- colours


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def shade(color, k):
    """k < 0 darkens towards black, k > 0 lightens towards white."""
    return mix(color, (0, 0, 0), -k) if k < 0 else mix(color, (255, 255, 255), k)


def vertical(top, bottom, y0, y1):
    return lambda x, y: mix(top, bottom, max(0.0, min(1.0, (y - y0) / max(1e-6, y1 - y0))))


def radial(inner, outer, cx, cy, r):
    return lambda x, y: mix(inner, outer, max(0.0, min(1.0, math.hypot(x - cx, y - cy) / r)))


# ---------------------------------------------------------------- canvas


class Canvas:
    """Straight-alpha RGBA in floats (0..255 colour, 0..1 alpha)."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.rgb = [[(0.0, 0.0, 0.0)] * width for _ in range(height)]
        self.alpha = [[0.0] * width for _ in range(height)]

    def blend(self, x, y, color, a):
        if a <= 0:
            return
        old_a = self.alpha[y][x]
        out_a = a + old_a * (1 - a)
        old = self.rgb[y][x]
        self.rgb[y][x] = tuple((color[i] * a + old[i] * old_a * (1 - a)) / out_a for i in range(3))
        self.alpha[y][x] = out_a

    def fill(self, shape, color, opacity=1.0, soft=0.0, clip=None):
        """Paints a shape; `color` is a triple or a function of (x, y);
        `soft` widens the edge into a blur (shadows); `clip`, a shape, limits
        the paint to its inside."""
        x0, y0, x1, y1 = shape.box
        grow = soft + 1
        for y in range(max(0, int(y0 - grow)), min(self.height, int(math.ceil(y1 + grow)) + 1)):
            for x in range(max(0, int(x0 - grow)), min(self.width, int(math.ceil(x1 + grow)) + 1)):
                px, py = x + 0.5, y + 0.5
                d = shape.dist(px, py)
                if soft > 0:
                    cover = max(0.0, min(1.0, 0.5 - d / (2 * soft)))
                else:
                    cover = max(0.0, min(1.0, 0.5 - d))
                if clip is not None and cover > 0:
                    cover *= max(0.0, min(1.0, 0.5 - clip.dist(px, py)))
                if cover > 0:
                    self.blend(x, y, color(px, py) if callable(color) else color, cover * opacity)

    def stroke(self, shape, width, color, opacity=1.0):
        """The outline of a shape, centred on its edge."""
        outline = Shape(lambda x, y: abs(shape.dist(x, y)) - width / 2,
                        tuple(v + s * width for v, s in zip(shape.box, (-1, -1, 1, 1))))
        self.fill(outline, color, opacity)

    def paste(self, other, dx, dy):
        for y in range(other.height):
            for x in range(other.width):
                if 0 <= x + dx < self.width and 0 <= y + dy < self.height:
                    self.blend(x + dx, y + dy, other.rgb[y][x], other.alpha[y][x])

    def map_colors(self, f):
        for y in range(self.height):
            self.rgb[y] = [f(c) for c in self.rgb[y]]


def grey(color, lift):
    """The disabled look: the colour's lightness, lifted towards white."""
    level = 0.30 * color[0] + 0.59 * color[1] + 0.11 * color[2]
    level = level + (235 - level) * lift
    return (level, level, level + 4)


def darker(k):
    return lambda c: shade(c, -k)


# ---------------------------------------------------------------- output


def keyed_strip(cells, cell_width, height, faces):
    """Cells side by side on magenta; a partly covered pixel is mixed with
    the face its cell is drawn on, an uncovered one stays magenta."""
    rows = []
    for y in range(height):
        row = []
        for canvas, face in zip(cells, faces):
            for x in range(cell_width):
                a = canvas.alpha[y][x]
                if a < 0.06:
                    row.append(MAGENTA)
                else:
                    c = mix(face, canvas.rgb[y][x], min(1.0, a))
                    c = tuple(int(round(max(0, min(255, v)))) for v in c)
                    row.append(c if c != MAGENTA else (254, 0, 255))
        rows.append(row)
    return rows


def save_bmp24(path, rows):
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(rows):
        line_bytes = bytearray()
        for r, g, b in row:
            line_bytes += bytes((b, g, r))
        data += line_bytes + bytes(stride - len(line_bytes))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + data)


def save_bmp32_premultiplied(path, canvas):
    data = bytearray()
    for y in range(canvas.height - 1, -1, -1):
        for x in range(canvas.width):
            a = max(0.0, min(1.0, canvas.alpha[y][x]))
            r, g, b = (int(round(max(0, min(255, v)) * a)) for v in canvas.rgb[y][x])
            data += bytes((b, g, r, int(round(a * 255))))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 32, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + data)


# ---------------------------------------------------------------- photographs

SCENES = {
    "meadow": ((96, 150, 220), (200, 226, 246), (92, 160, 70), (40, 96, 40), (255, 222, 120)),
    "sunset": ((236, 128, 84), (252, 204, 132), (120, 84, 60), (60, 40, 36), (255, 240, 190)),
    "lake": ((120, 186, 236), (214, 236, 250), (70, 128, 110), (30, 70, 80), (255, 250, 220)),
    "dusk": ((70, 80, 150), (200, 140, 170), (60, 70, 100), (30, 30, 50), (250, 230, 200)),
}


def landscape(name, x0, y0, w, h):
    """A little landscape in the rectangle: sky, sun, two hills."""
    sky_top, sky_low, hill, hill_far, sun = SCENES[name]

    def color(x, y):
        u, v = (x - x0) / w, (y - y0) / h
        if (u - 0.72) ** 2 + ((v - 0.30) * h / w) ** 2 < 0.012:
            return sun
        far = 0.58 + 0.08 * math.sin(u * 5.0 + 1.0)
        near = 0.70 + 0.10 * math.sin(u * 3.2 + 2.6)
        if v > near:
            return mix(hill, shade(hill, -0.35), (v - near) / max(0.05, 1 - near))
        if v > far:
            return mix(hill_far, hill, 0.35)
        return mix(sky_top, sky_low, v / far)

    return color


def photo(canvas, cx, cy, w, h, degrees, scene, border=None, shadow=True):
    """A printed photograph with a white border, turned about its centre."""
    border = border if border is not None else max(1.0, w * 0.07)
    outer = rotated(rounded_rect(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, border * 0.6), cx, cy, degrees)
    inner_rect = rounded_rect(cx - w / 2 + border, cy - h / 2 + border, cx + w / 2 - border, cy + h / 2 - border * 1.6)
    inner = rotated(inner_rect, cx, cy, degrees)
    if shadow:
        canvas.fill(translated(outer, w * 0.03, w * 0.05), (20, 30, 50), 0.28, soft=max(1.0, w * 0.04))
    canvas.fill(outer, (252, 252, 250))
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    paint = landscape(scene, cx - w / 2 + border, cy - h / 2 + border, w - 2 * border, h - 2.6 * border)

    def turned(x, y):  # the landscape turns with the print
        dx, dy = x - cx, y - cy
        return paint(cx + dx * c + dy * s, cy - dx * s + dy * c)

    canvas.fill(inner, turned)
    canvas.stroke(outer, 0.8, (150, 156, 168), 0.6)


def badge(canvas, cx, cy, r, color, mark):
    """A round coloured badge with a white mark: "plus", "minus", "cross",
    "down" (an arrow)."""
    canvas.fill(translated(circle(cx, cy, r), 0.6, 1.2), (10, 20, 40), 0.3, soft=1.5)
    canvas.fill(circle(cx, cy, r), radial(shade(color, 0.25), shade(color, -0.15), cx - r * 0.4, cy - r * 0.5, r * 1.8))
    canvas.stroke(circle(cx, cy, r - 0.5), 1.0, shade(color, -0.35), 0.8)
    k = r * 0.55
    t = r * 0.30
    white = (255, 255, 255)
    if mark == "plus":
        canvas.fill(line(cx - k, cy, cx + k, cy, t) | line(cx, cy - k, cx, cy + k, t), white)
    elif mark == "cross":
        k *= 0.8
        canvas.fill(line(cx - k, cy - k, cx + k, cy + k, t) | line(cx - k, cy + k, cx + k, cy - k, t), white)
    elif mark == "down":
        canvas.fill(line(cx, cy - k, cx, cy + k * 0.5, t), white)
        canvas.fill(rounded_polygon([(cx - k * 0.8, cy + k * 0.05), (cx + k * 0.8, cy + k * 0.05), (cx, cy + k)], 0.6),
                    white)


# ---------------------------------------------------------------- 64-px buttons


def new_project(canvas):
    sheet = rounded_polygon([(14, 7), (40, 7), (50, 17), (50, 57), (14, 57)], 1.5)
    canvas.fill(translated(sheet, 1.5, 2.5), (20, 30, 50), 0.25, soft=2.0)
    canvas.fill(sheet, vertical((255, 255, 255), (232, 238, 246), 7, 57))
    canvas.stroke(sheet, 1.2, (120, 132, 152))
    fold = rounded_polygon([(40, 7), (50, 17), (40, 17)], 1.0)
    canvas.fill(fold, (214, 222, 236))
    canvas.stroke(fold, 1.0, (120, 132, 152))
    photo(canvas, 31, 30, 26, 20, -6, "meadow", border=2.0, shadow=False)
    for i, y in enumerate((44, 49)):
        canvas.fill(line(20, y, 42 - 8 * i, y, 1.6), (176, 186, 204))
    badge(canvas, 47, 47, 11, (48, 160, 72), "plus")


def open_project(canvas):
    back = rounded_polygon([(6, 14), (22, 14), (27, 19), (54, 19), (54, 52), (6, 52)], 2.0)
    canvas.fill(translated(back, 1.5, 2.5), (20, 30, 50), 0.25, soft=2.0)
    canvas.fill(back, vertical((226, 170, 60), (196, 134, 36), 14, 52))
    canvas.stroke(back, 1.0, (150, 100, 30))
    photo(canvas, 33, 28, 30, 24, 8, "sunset", border=2.0)
    front = rounded_polygon([(10, 28), (60, 28), (54, 53), (5, 53)], 1.5)
    canvas.fill(front, vertical((255, 214, 110), (236, 170, 56), 28, 53))
    canvas.stroke(front, 1.0, (168, 114, 32))
    canvas.fill(line(12, 31, 57, 31, 1.2), (255, 236, 170), 0.8)


def import_files(canvas):
    photo(canvas, 27, 30, 34, 27, -10, "lake", border=2.2)
    photo(canvas, 34, 33, 34, 27, 7, "meadow", border=2.2)
    badge(canvas, 48, 48, 11, ACCENT, "down")


def memory_card(canvas):
    card = rounded_polygon([(17, 8), (41, 8), (47, 14), (47, 56), (17, 56)], 2.0)
    canvas.fill(translated(card, 1.5, 2.5), (20, 30, 50), 0.3, soft=2.0)
    canvas.fill(card, vertical((78, 90, 116), (44, 52, 70), 8, 56))
    canvas.stroke(card, 1.0, (28, 32, 44))
    for i in range(5):
        x = 21 + i * 4.6
        canvas.fill(rounded_rect(x, 10, x + 2.8, 18, 0.8), vertical((252, 220, 120), (200, 150, 40), 10, 18))
    label = rounded_rect(20, 24, 44, 46, 1.5)
    canvas.fill(label, vertical((250, 252, 255), (220, 228, 240), 24, 46))
    photo(canvas, 32, 35, 18, 14, 0, "dusk", border=1.4, shadow=False)
    badge(canvas, 48, 48, 11, ACCENT, "down")


def delete_pictures(canvas):
    photo(canvas, 29, 30, 38, 30, -5, "sunset", border=2.4)
    badge(canvas, 47, 47, 11, (206, 56, 48), "cross")


def button_cells(draw):
    """Normal, pressed and disabled cells of one button."""
    normal = Canvas(64, 64)
    draw(normal)
    pressed = Canvas(64, 64)
    draw(pressed)
    pressed.map_colors(darker(0.10))
    disabled = Canvas(64, 64)
    draw(disabled)
    disabled.map_colors(lambda c: grey(c, 0.45))
    for row in disabled.alpha:
        row[:] = [a * 0.8 for a in row]
    return [normal, pressed, disabled], [FACE, FACE_PRESSED, FACE]


def button_strip(path, draws):
    cells, faces = [], []
    for draw in draws:
        c, f = button_cells(draw)
        cells += c
        faces += f
    save_bmp24(path, keyed_strip(cells, 64, 64, faces))


# ---------------------------------------------------------------- 16-px bar icons


def bar_to_start(c, ink):
    c.fill(rounded_rect(3, 3.5, 5.2, 12.5, 0.5), ink)
    c.fill(rounded_polygon([(12.5, 4), (12.5, 12), (6.5, 8)], 0.5), ink)


def bar_previous(c, ink):
    c.fill(rounded_polygon([(8.3, 4), (8.3, 12), (2.5, 8)], 0.5), ink)
    c.fill(rounded_polygon([(14, 4), (14, 12), (8.2, 8)], 0.5), ink)


def bar_play(c, ink):
    c.fill(rounded_polygon([(4.5, 3), (4.5, 13), (12.8, 8)], 0.7), ink)


def bar_stop(c, ink):
    c.fill(rounded_rect(4, 4, 12, 12, 1.2), ink)


def bar_next(c, ink):
    c.fill(mirrored(rounded_polygon([(8.3, 4), (8.3, 12), (2.5, 8)], 0.5), 8), ink)
    c.fill(mirrored(rounded_polygon([(14, 4), (14, 12), (8.2, 8)], 0.5), 8), ink)


def bar_to_end(c, ink):
    c.fill(rounded_rect(10.8, 3.5, 13, 12.5, 0.5), ink)
    c.fill(rounded_polygon([(3.5, 4), (3.5, 12), (9.5, 8)], 0.5), ink)


def bar_loop(c, ink):
    c.fill(ring(8, 8, 4.8, 1.7, 200, 500), ink)
    c.fill(rounded_polygon([(1.4, 5.6), (6.4, 5.6), (3.9, 9.4)], 0.3), ink)


def bar_close(c, ink):
    c.fill(line(4.5, 4.5, 11.5, 11.5, 2.0) | line(4.5, 11.5, 11.5, 4.5, 2.0), ink)


def icon(draw, ink):
    c = Canvas(16, 16)
    draw(c, ink)
    return c


def bar_icons(path):
    """27 icons: to start, previous, play (three unchecked, three checked:
    stop), next, to end, loop (three off, three on), close; each state
    normal, pressed, disabled."""
    cells, faces = [], []

    def button(draw, normal=INK, pressed=INK_PRESSED, face=FACE, pressed_face=FACE_PRESSED):
        cells.extend([icon(draw, normal), icon(draw, pressed), icon(draw, INK_DISABLED)])
        faces.extend([face, pressed_face, face])

    button(bar_to_start)
    button(bar_previous)
    button(bar_play, PLAY_GREEN, shade(PLAY_GREEN, -0.3))
    button(bar_stop, STOP_RED, shade(STOP_RED, -0.3), FACE_PRESSED, FACE_PRESSED)
    button(bar_next)
    button(bar_to_end)
    button(bar_loop)
    button(bar_loop, ACCENT, shade(ACCENT, -0.3), FACE_PRESSED, FACE_PRESSED)
    button(bar_close, (160, 40, 36), (120, 24, 20))
    assert len(cells) == 27
    save_bmp24(path, keyed_strip(cells, 16, 16, faces))


# ---------------------------------------------------------------- 160-px corner pictures


def fade_to_corner(canvas, strength=0.9):
    """Lets the picture fade out towards the page: full at the bottom-right,
    gone towards the top-left."""
    for y in range(canvas.height):
        for x in range(canvas.width):
            d = math.hypot(canvas.width - x, canvas.height - y) / (canvas.width * 1.25)
            canvas.alpha[y][x] *= strength * max(0.0, min(1.0, 1.25 - d))


def welcome_corner(path):
    c = Canvas(160, 160)
    c.fill(circle(112, 112, 72), radial((150, 186, 240), (238, 241, 245), 112, 112, 72), 0.6)
    photo(c, 74, 84, 92, 70, -16, "lake", border=5)
    photo(c, 110, 96, 92, 70, 11, "sunset", border=5)
    photo(c, 92, 118, 98, 76, -3, "meadow", border=5)
    fade_to_corner(c)
    save_bmp32_premultiplied(path, c)


def note(c, x, y, color, flag=True):
    c.fill(rotated(rounded_rect(x - 7.5, y - 5.2, x + 7.5, y + 5.2, 5.0), x, y, -22), color)
    c.fill(rounded_rect(x + 5.2, y - 38, x + 8.0, y, 1.0), color)
    if flag:
        c.fill(rounded_polygon([(x + 6.5, y - 38), (x + 20, y - 26), (x + 18, y - 21), (x + 6.5, y - 29)], 1.0), color)


def sound_corner(path):
    c = Canvas(160, 160)
    c.fill(circle(112, 112, 72), radial((170, 220, 190), (238, 241, 245), 112, 112, 72), 0.6)
    for i, r in enumerate((16, 28, 40)):
        c.fill(ring(64, 124, r, 5, -48, 48), (60, 130, 200), 0.8 - i * 0.15)
    speaker = rounded_polygon([(26, 112), (38, 112), (54, 98), (54, 150), (38, 136), (26, 136)], 2.5)
    c.fill(translated(speaker, 2, 3), (20, 30, 50), 0.3, soft=3)
    c.fill(speaker, vertical((96, 110, 136), (50, 58, 78), 98, 150))
    beam = vertical((70, 90, 170), (36, 48, 110), 60, 140)
    note(c, 116, 128, beam, flag=False)
    note(c, 144, 120, beam, flag=False)
    c.fill(rotated(rounded_rect(122, 84, 154, 92, 1.5), 138, 88, -14), beam)
    note(c, 92, 72, (206, 96, 64))
    fade_to_corner(c)
    save_bmp32_premultiplied(path, c)


def output_corner(path):
    c = Canvas(160, 160)
    c.fill(circle(112, 112, 72), radial((236, 200, 150), (238, 241, 245), 112, 112, 72), 0.6)
    # A strip of film with three frames, leaning across the corner.
    strip = rounded_rect(30, 86, 170, 136, 3)
    holes = []
    for i in range(12):
        x = 34 + i * 12
        holes.append(rounded_rect(x, 90, x + 6, 95, 1.2))
        holes.append(rounded_rect(x, 127, x + 6, 132, 1.2))
    film = rotated(strip, 100, 111, -24)
    c.fill(translated(film, 2, 4), (20, 30, 50), 0.3, soft=3)
    c.fill(film, vertical((48, 48, 56), (24, 24, 30), 60, 160))
    for h in holes:
        c.fill(rotated(h, 100, 111, -24), (236, 238, 242))
    for i, scene in enumerate(("meadow", "sunset", "lake")):
        x = 40 + i * 42
        c.fill(rotated(rounded_rect(x, 99, x + 36, 123, 1), 100, 111, -24),
               rotated_landscape(scene, x, 99, 36, 24, 100, 111, -24))
    # A play badge: the finished show.
    c.fill(translated(circle(118, 128, 22), 1.5, 3), (20, 30, 50), 0.35, soft=3)
    c.fill(circle(118, 128, 22), radial((110, 160, 240), (30, 80, 170), 110, 118, 34))
    c.stroke(circle(118, 128, 21.5), 2.0, (255, 255, 255), 0.9)
    c.fill(rounded_polygon([(111, 117), (111, 139), (130, 128)], 1.5), (255, 255, 255))
    fade_to_corner(c)
    save_bmp32_premultiplied(path, c)


def rotated_landscape(scene, x0, y0, w, h, cx, cy, degrees):
    paint = landscape(scene, x0, y0, w, h)
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))

    def color(x, y):
        dx, dy = x - cx, y - cy
        return paint(cx + dx * c + dy * s, cy - dx * s + dy * c)

    return color


def main(root):
    bitmaps = os.path.join(root, "resources", "VistrelleRizurez", "bitmaps")
    bar_icons(os.path.join(bitmaps, "playback_bar.bmp"))
    button_strip(os.path.join(bitmaps, "welcome_buttons.bmp"), [new_project, open_project])
    button_strip(os.path.join(bitmaps, "import_buttons.bmp"), [import_files, memory_card, delete_pictures])
    welcome_corner(os.path.join(bitmaps, "welcome_corner.bmp"))
    sound_corner(os.path.join(bitmaps, "sound_corner.bmp"))
    output_corner(os.path.join(bitmaps, "output_corner.bmp"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
