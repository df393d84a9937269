#!/usr/bin/env python3
"""Prepares a sandbox data folder for the picture design's screenshot: a fenster.ini that chooses
the picture design (German interface) with low level thresholds (the scripted fight's own DPS
reaches level 2 within seconds, level 3 stays out of reach), and three stage pictures of our own
making in DIR/zevuzizuvo, where the add-on looks for them when the companion is not there.

usage: picture_levels_scene.py DIR
"""
import math
import os
import struct
import sys
import zlib

SETTINGS = {
    "theme": "zevuzizuvo",
    "dv": "1", "bar": "details", "tfx": "2",  # as a first start leaves them
    "lang": "1",
    "images": "1",
    "x": "40", "y": "40", "w": "640", "h": "560",
    "wt0": "500", "wt1": "1500", "wt2": "20000",
    "wup": "1.0", "wdn": "3.0", "wfd": "0.3", "wfx": "1",
}

# Sky colour at the top and bottom, and the colour of the hills and hearts, per stage.
STAGES = [
    ((46, 20, 70), (190, 90, 160), (120, 40, 110), (255, 170, 220)),
    ((30, 24, 90), (230, 120, 170), (90, 40, 140), (255, 200, 235)),
    ((60, 30, 20), (250, 190, 90), (150, 70, 40), (255, 235, 160)),
]


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))
    chunk = lambda kind, body: struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 9)))
        f.write(chunk(b"IEND", b""))


def heart(x, y, cx, cy, r):
    u, v = (x - cx) / r, (cy - y) / r
    return (u * u + v * v - 1) ** 3 - u * u * v * v * v <= 0


def stage_pixel(n, width, height):
    top, bottom, hill, mark = STAGES[n]
    hearts = [(0.70, 0.30, 0.07), (0.84, 0.52, 0.05), (0.58, 0.55, 0.04)][: n + 1] + [(0.90, 0.18, 0.035)]

    def pixel(x, y):
        t = y / (height - 1)
        c = [int(a + (b - a) * t) for a, b in zip(top, bottom)]
        ridge = 0.72 + 0.06 * math.sin(x / width * 6.0 + n) + 0.03 * math.sin(x / width * 17.0)
        if t > ridge:
            c = [int(a * 0.6 + b * 0.4) for a, b in zip(hill, c)]
        sun = math.hypot(x - 0.78 * width, y - 0.24 * height) / (0.16 * height)
        if sun < 1.0:
            glow = 1.0 - sun
            c = [min(255, int(a + (255 - a) * glow * 0.8)) for a in c]
        for hx, hy, hr in hearts:
            if heart(x, y, hx * width, hy * height, hr * width):
                c = list(mark)
        return bytes(c)

    return pixel


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    folder = sys.argv[1]
    pictures = os.path.join(folder, "zevuzizuvo")
    os.makedirs(pictures, exist_ok=True)
    for n in range(3):
        write_png(os.path.join(pictures, f"stage{n + 1}.png"), 360, 300, stage_pixel(n, 360, 300))
    with open(os.path.join(folder, "fenster.ini"), "w") as f:
        for key, value in SETTINGS.items():
            f.write(f"{key}={value}\n")


if __name__ == "__main__":
    main()
