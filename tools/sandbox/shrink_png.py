#!/usr/bin/env python3
"""Crops a sandbox screenshot and writes it again with full compression, so the pictures in docs/
stay small. The sandbox's own PNG writer stores its pixels uncompressed (no zlib dependency there).

usage: shrink_png.py IN OUT [X Y W H]
Reads 8-bit RGBA or RGB PNGs without interlacing (what the sandbox writes).
"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    pos, idat, width, height, channels = 8, b"", 0, 0, 4
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise SystemExit(f"{path}: only 8-bit RGB or RGBA without interlacing")
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, channels, rows


def differing_pixels(a, b, box):
    """The pixels of the box (x, y, width, height) that differ between two pictures read_png read."""
    bx, by, bw, bh = box
    channels = a[2]
    differing = 0
    for y in range(by, by + bh):
        ra, rb = a[3][y], b[3][y]
        for x in range(bx * channels, (bx + bw) * channels, channels):
            differing += ra[x:x + 3] != rb[x:x + 3]
    return differing


def write_png(path, width, height, channels, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    # Filter "up" on every row: the flat backgrounds of the meter compress far better that way.
    raw, prev = bytearray(), bytes(len(rows[0]))
    for line in rows:
        raw.append(2)
        raw.extend((line[i] - prev[i]) & 255 for i in range(len(line)))
        prev = line
    colour = 6 if channels == 4 else 2
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0))
    out += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    open(path, "wb").write(out)


def main():
    if len(sys.argv) not in (3, 7):
        raise SystemExit(__doc__)
    width, height, channels, rows = read_png(sys.argv[1])
    if len(sys.argv) == 7:
        x, y, w, h = (int(v) for v in sys.argv[3:7])
        x, y = max(0, min(x, width - 1)), max(0, min(y, height - 1))
        w, h = max(1, min(w, width - x)), max(1, min(h, height - y))
        rows = [r[x * channels:(x + w) * channels] for r in rows[y:y + h]]
        width, height = w, h
    write_png(sys.argv[2], width, height, channels, rows)


if __name__ == "__main__":
    main()
