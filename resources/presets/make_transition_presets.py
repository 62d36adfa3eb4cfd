#!/usr/bin/env python3
"""Draws the wipe maps and writes the transition presets the program ships.

Usage: make_transition_presets.py <Presets folder>

Every map is an 8-bit grey PNG that uses the whole range 0..255, drawn
procedurally (the noise with a fixed seed), in 16:9 and 4:3. Every preset is
a value-store XML document whose root is a transition node.
"""
import hashlib
import math
import os
import random
import struct
import sys
import zlib

import transitions_3d

SIZES = {"16x9": (640, 360), "4x3": (640, 480)}
NOISE_SEED = 20061
NOISE_CELLS = 12


def write_png(path, width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)  # 8-bit grey
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(data)


def smooth_noise(width, height):
    rng = random.Random(NOISE_SEED)
    cells_x = NOISE_CELLS + 1
    cells_y = NOISE_CELLS * height // width + 2
    grid = [[rng.random() for _ in range(cells_x + 1)] for _ in range(cells_y + 1)]

    def value(x, y):
        gx = x / width * NOISE_CELLS
        gy = y / width * NOISE_CELLS
        ix, iy = int(gx), int(gy)
        fx, fy = gx - ix, gy - iy
        fx = fx * fx * (3 - 2 * fx)
        fy = fy * fy * (3 - 2 * fy)
        top = grid[iy][ix] * (1 - fx) + grid[iy][ix + 1] * fx
        bottom = grid[iy + 1][ix] * (1 - fx) + grid[iy + 1][ix + 1] * fx
        return top * (1 - fy) + bottom * fy

    return value


def spiral(dx, dy, width):
    # Along the arm: a quarter of the width further out per turn.
    turn = (math.atan2(dy, dx) + math.pi) / (2 * math.pi)
    return math.floor(math.hypot(dx, dy) / (0.25 * width) - turn) + turn


def shapes(width, height):
    cx, cy = (width - 1) / 2, (height - 1) / 2
    blinds = 8
    cell = width / 8
    return {
        "LeftRight": lambda x, y: x,
        "TopBottom": lambda x, y: y,
        "Diagonal": lambda x, y: x + y * width / height,
        "Iris": lambda x, y: math.hypot(x - cx, y - cy),
        "Clock": lambda x, y: (math.atan2(x - cx, -(y - cy)) + 2 * math.pi) % (2 * math.pi),
        "BarnDoors": lambda x, y: abs(x - cx),
        "Blinds": lambda x, y: (y * blinds / height) % 1.0,
        # Every other square first, each swept from its left side.
        "Checkerboard": lambda x, y: (int(x / cell) + int(y / cell)) % 2 + (x / cell) % 1.0 * 0.999,
        "Diamond": lambda x, y: abs(x - cx) / width + abs(y - cy) / height,
        "Spiral": lambda x, y: spiral(x - cx, y - cy, width),
        "SoftNoise": smooth_noise(width, height),
    }


def draw(shape, width, height):
    values = [[shape(x, y) for x in range(width)] for y in range(height)]
    low = min(min(row) for row in values)
    high = max(max(row) for row in values)
    span = high - low if high > low else 1.0
    return [[min(255, int((v - low) / span * 255 + 0.5)) for v in row] for row in values]


def res_id(name):
    digest = hashlib.md5(("VistrelleRizurez wipe map " + name).encode()).hexdigest().upper()
    return "{%s-%s-%s-%s-%s}" % (digest[0:8], digest[8:12], digest[12:16], digest[16:20], digest[20:32])


def wipe(name, map_name, size, sharpness=0, use_color=0, color=0, keep_ar=0):
    width, height = SIZES[size]
    file_name = "%s_%s.png" % (map_name, size)
    return (
        '<SceneTrns hkID="15002" Name="%s" Sharpness="%d" UseColor="%d" Color="%d" KeepAR="%d">\n'
        '  <ResImage ResImgName="{PRG}\\Presets\\WipeMaps\\%s" ResImgBufferWidth="%d" ResImgBufferHeight="%d" '
        'ResID="%s" ResourceType="4"/>\n'
        "</SceneTrns>\n" % (name, sharpness, use_color, color, keep_ar, file_name, width, height, res_id(file_name))
    )


def track(name, value=None, keys=None):
    if keys is None:
        return '  <%s Type="Static" Value="%.6f"/>\n' % (name, value)
    body = "".join('    <Key%d Time="%.6f" Value="%.6f"/>\n' % (i, t, v) for i, (t, v) in enumerate(keys))
    return '  <%s Type="Linear">\n%s  </%s>\n' % (name, body, name)


def page_roll(name, direction, roll=0, radius=0.5, backside=0, color=0):
    return (
        '<SceneTrns hkID="15003" Name="%s" Roll="%d" ReverseAB="0" Backside="%d" BacksideColor="%d">\n'
        % (name, roll, backside, color)
        + track("Radius", radius)
        + track("Direction", direction)
        + track("Progress", keys=[(0.0, 0.0), (1.0, 1.0)])
        + "</SceneTrns>\n"
    )


def presets():
    out = {}
    for map_name in shapes(16, 9):
        for size in SIZES:
            out["Wipe %s %s" % (map_name, size)] = wipe("Wipe %s" % map_name, map_name, size)
    out["Wipe LeftRight Hard"] = wipe("Wipe Left to Right, hard", "LeftRight", "16x9", sharpness=100)
    out["Wipe Iris Hard"] = wipe("Iris, hard", "Iris", "16x9", sharpness=100)
    out["Wipe Clock Hard"] = wipe("Clock, hard", "Clock", "4x3", sharpness=100, keep_ar=1)
    out["Wipe Diamond White Band"] = wipe("Diamond through white", "Diamond", "16x9", use_color=1, color=0xFFFFFFFF)
    out["Additive Dissolve"] = '<SceneTrns hkID="15004" Name="Additive Dissolve"/>\n'
    for label, color in (("Black", 0xFF000000), ("White", 0xFFFFFFFF)):
        out["Fade Through %s" % label] = (
            '<SceneTrns hkID="15005" Name="Fade through %s" TimeA="0.400000" TimeColor="0.200000" '
            'TimeB="0.400000" Color="%d"/>\n' % (label.lower(), color)
        )
    directions = {
        "Left": 0.0,
        "Up Left": math.pi / 4,
        "Up": math.pi / 2,
        "Up Right": 3 * math.pi / 4,
        "Right": math.pi,
        "Down Right": -3 * math.pi / 4,
        "Down": -math.pi / 2,
        "Down Left": -math.pi / 4,
    }
    for label, direction in directions.items():
        out["Page Curl %s" % label] = page_roll("Page curl %s" % label.lower(), direction)
    out["Page Roll"] = page_roll("Page roll", math.pi / 6, roll=1, radius=0.3)
    out["Page Curl Coloured Back"] = page_roll(
        "Page curl, coloured back", math.pi / 5, backside=2, color=0xFFB4DCF0
    )
    out.update(transitions_3d.presets())
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    maps = os.path.join(root, "WipeMaps")
    transitions = os.path.join(root, "Transitions")
    os.makedirs(maps, exist_ok=True)
    os.makedirs(transitions, exist_ok=True)
    for size, (width, height) in SIZES.items():
        for map_name, shape in shapes(width, height).items():
            write_png(os.path.join(maps, "%s_%s.png" % (map_name, size)), width, height, draw(shape, width, height))
    for name, text in presets().items():
        with open(os.path.join(transitions, name.replace(" ", "") + ".xml"), "w", encoding="utf-8") as out:
            out.write('<?xml version="1.0" encoding="UTF-8"?>\n' + text)


if __name__ == "__main__":
    main()
