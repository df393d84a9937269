#!/usr/bin/env python3
"""Paints the fairy design's background picture (a pastel dusk meadow with soft light spots) and
writes it as a baseline JPEG into data/image_fairy_background.cpp.
Our own artwork, drawn here from gradients and circles; the JPEG encoder below is a plain baseline
encoder (4:2:0, the standard Huffman tables), so no imaging library is needed.
Run from anywhere: python3 tools/gen/make_fairy_background.py [output folder]"""
import math, os, random, struct, sys

W, H = 384, 288  # multiples of 16: whole 4:2:0 blocks, no edge padding
QUALITY = 72

# ---------------------------------------------------------------- the picture

def lerp(a, b, t):
    return a + (b - a) * t

def mix(c0, c1, t):
    return tuple(lerp(c0[i], c1[i], t) for i in range(3))

def smooth(t):
    t = max(0.0, min(1.0, t))
    return t * t * (3 - 2 * t)

def paint():
    rnd = random.Random(29)
    sky_top, sky_mid, sky_low = (150, 120, 200), (236, 170, 214), (255, 214, 226)
    px = [[0.0, 0.0, 0.0] for _ in range(W * H)]
    # Sky: violet at the top, pink in the middle, a warm glow toward the horizon.
    for y in range(H):
        v = y / (H - 1)
        c = mix(sky_top, sky_mid, smooth(v / 0.55)) if v < 0.55 else mix(sky_mid, sky_low, smooth((v - 0.55) / 0.3))
        for x in range(W):
            px[y * W + x] = list(c)
    # A pale moon glow, upper right.
    add_glow(px, 0.74 * W, 0.2 * H, 0.34 * H, (255, 244, 250), 0.55)
    # Three rows of hills, each darker and more violet toward the front.
    hills = [(0.64, 0.05, 2.1, 0.7, (214, 150, 208)), (0.74, 0.06, 3.3, 2.4, (178, 118, 190)),
             (0.86, 0.05, 4.6, 4.1, (128, 86, 160))]
    for base, amp, freq, ph, colour in hills:
        for x in range(W):
            u = x / W
            top = (base - amp * (0.6 * math.sin(freq * u * math.pi + ph) + 0.4 * math.sin(2.3 * freq * u + ph * 1.7))) * H
            y0 = max(0, int(top))
            for y in range(y0, H):
                cover = max(0.0, min(1.0, y + 1 - top))  # anti-aliased top edge
                k = 0.92 + 0.08 * (y - top) / H
                p = px[y * W + x]
                for i in range(3):
                    p[i] = lerp(p[i], colour[i] * k, cover)
    # Soft light spots (bokeh) in pink, lilac and light blue.
    tints = [(255, 200, 240), (220, 200, 255), (200, 226, 255), (255, 240, 220)]
    for _ in range(26):
        cx, cy = rnd.uniform(0, W), rnd.uniform(0, 0.8 * H)
        r = rnd.uniform(6, 26)
        add_glow(px, cx, cy, r, rnd.choice(tints), rnd.uniform(0.18, 0.4), hard=True)
    # Fireflies over the meadow.
    for _ in range(40):
        cx, cy = rnd.uniform(0, W), rnd.uniform(0.66 * H, H)
        add_glow(px, cx, cy, rnd.uniform(2.0, 4.5), (255, 246, 200), rnd.uniform(0.5, 0.85))
    return [tuple(max(0, min(255, int(round(c)))) for c in p) for p in px]

def add_glow(px, cx, cy, r, colour, alpha, hard=False):
    x0, x1 = max(0, int(cx - r - 1)), min(W - 1, int(cx + r + 1))
    y0, y1 = max(0, int(cy - r - 1)), min(H - 1, int(cy + r + 1))
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy) / r
            if d >= 1:
                continue
            a = alpha * (smooth((1 - d) / 0.25) if hard else (1 - d) ** 2)
            p = px[y * W + x]
            for i in range(3):
                p[i] = lerp(p[i], colour[i], a)

# ---------------------------------------------------------------- baseline JPEG encoder

ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7,
          14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46,
          53, 60, 61, 54, 47, 55, 62, 63]

Q_LUMA = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22,
          29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92, 49, 64, 78, 87, 103,
          121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
Q_CHROMA = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99, 99,
            47, 66, 99, 99, 99, 99, 99, 99] + [99] * 32

DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMA = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d], bytes.fromhex(
    '01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a25262728292a3435363738'
    '393a434445464748494a535455565758595a636465666768696a737475767778797a838485868788898a92939495969798999aa2a3a4a5'
    'a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9fa'))
AC_CHROMA = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], bytes.fromhex(
    '000102031104052131061241510761711322328108144291a1b1c109233352f0156272d10a162434e125f11718191a262728292a353637'
    '38393a434445464748494a535455565758595a636465666768696a737475767778797a82838485868788898a92939495969798999aa2a3'
    'a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae2e3e4e5e6e7e8e9eaf2f3f4f5f6f7f8f9fa'))

def scaled_table(base, quality):
    s = 5000 // quality if quality < 50 else 200 - 2 * quality
    return [max(1, min(255, (q * s + 50) // 100)) for q in base]

def huffman_codes(table):
    bits, values = table
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[values[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes

COS = [[math.cos((2 * x + 1) * u * math.pi / 16) * (math.sqrt(0.5) if u == 0 else 1.0) for x in range(8)] for u in range(8)]

def fdct(block):
    rows = [[sum(COS[u][x] * block[y * 8 + x] for x in range(8)) / 2 for u in range(8)] for y in range(8)]
    return [sum(COS[v][y] * rows[y][u] for y in range(8)) / 2 for v in range(8) for u in range(8)]

class BitWriter:
    def __init__(self):
        self.out, self.acc, self.n = bytearray(), 0, 0

    def put(self, code, length):
        self.acc = (self.acc << length) | code
        self.n += length
        while self.n >= 8:
            b = (self.acc >> (self.n - 8)) & 0xff
            self.out.append(b)
            if b == 0xff:
                self.out.append(0)
            self.n -= 8
        self.acc &= (1 << self.n) - 1

    def flush(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)

def magnitude(v):
    n = abs(v).bit_length()
    return n, (v if v >= 0 else v + (1 << n) - 1)

def encode_block(bw, block, q, prev_dc, dc_codes, ac_codes):
    coeffs = fdct([v - 128 for v in block])
    zz = [int(round(coeffs[ZIGZAG[i]] / q[ZIGZAG[i]])) for i in range(64)]
    n, bits = magnitude(zz[0] - prev_dc)
    bw.put(*dc_codes[n])
    if n:
        bw.put(bits, n)
    run = 0
    for v in zz[1:]:
        if v == 0:
            run += 1
            continue
        while run > 15:
            bw.put(*ac_codes[0xf0])
            run -= 16
        n, bits = magnitude(v)
        bw.put(*ac_codes[(run << 4) | n])
        bw.put(bits, n)
        run = 0
    if run:
        bw.put(*ac_codes[0x00])
    return zz[0]

def jpeg(pixels):
    ql, qc = scaled_table(Q_LUMA, QUALITY), scaled_table(Q_CHROMA, QUALITY)
    Y = [0.299 * r + 0.587 * g + 0.114 * b for r, g, b in pixels]
    Cb = [-0.168736 * r - 0.331264 * g + 0.5 * b + 128 for r, g, b in pixels]
    Cr = [0.5 * r - 0.418688 * g - 0.081312 * b + 128 for r, g, b in pixels]
    codes = [huffman_codes(t) for t in (DC_LUMA, AC_LUMA, DC_CHROMA, AC_CHROMA)]
    bw = BitWriter()
    dc = [0, 0, 0]
    for my in range(0, H, 16):
        for mx in range(0, W, 16):
            for by, bx in ((0, 0), (0, 8), (8, 0), (8, 8)):
                blk = [Y[(my + by + y) * W + mx + bx + x] for y in range(8) for x in range(8)]
                dc[0] = encode_block(bw, blk, ql, dc[0], codes[0], codes[1])
            for ci, plane in ((1, Cb), (2, Cr)):
                blk = [sum(plane[(my + 2 * y + j) * W + mx + 2 * x + i] for j in (0, 1) for i in (0, 1)) / 4
                       for y in range(8) for x in range(8)]
                dc[ci] = encode_block(bw, blk, qc, dc[ci], codes[2], codes[3])
    bw.flush()

    def segment(marker, payload):
        return struct.pack('>BBH', 0xff, marker, len(payload) + 2) + payload

    out = b'\xff\xd8'
    out += segment(0xe0, b'JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00')
    out += segment(0xdb, bytes([0]) + bytes(ql[ZIGZAG[i]] for i in range(64)) +
                   bytes([1]) + bytes(qc[ZIGZAG[i]] for i in range(64)))
    out += segment(0xc0, struct.pack('>BHHB', 8, H, W, 3) + bytes([1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1]))
    for cls_id, (bits, values) in ((0x00, DC_LUMA), (0x10, AC_LUMA), (0x01, DC_CHROMA), (0x11, AC_CHROMA)):
        out += segment(0xc4, bytes([cls_id]) + bytes(bits) + bytes(values))
    out += segment(0xda, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    return out + bytes(bw.out) + b'\xff\xd9'

# ---------------------------------------------------------------- the picture's light and dark

BLOCK = 16  # the picture's blocks of BLOCK x BLOCK pixels: (W / BLOCK) x (H / BLOCK)
WIDEN = 0.15  # the extremes moved this far toward black and white: room for the JPEG's errors

def luminance(c):
    def channel(v):
        v /= 255.0
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    return 0.2126 * channel(c[0]) + 0.7152 * channel(c[1]) + 0.0722 * channel(c[2])

def block_extremes(pixels):
    """Per block, row by row: the darkest and the lightest pixel (by luminance) as 0xAABBGGRR, widened."""
    darkest, lightest = [], []
    for by in range(0, H, BLOCK):
        for bx in range(0, W, BLOCK):
            block = [pixels[y * W + x] for y in range(by, by + BLOCK) for x in range(bx, bx + BLOCK)]
            lo, hi = min(block, key=luminance), max(block, key=luminance)
            lo = tuple(int(c * (1 - WIDEN)) for c in lo)
            hi = tuple(int(math.ceil(c + (255 - c) * WIDEN)) for c in hi)
            darkest.append(0xff000000 | lo[2] << 16 | lo[1] << 8 | lo[0])
            lightest.append(0xff000000 | hi[2] << 16 | hi[1] << 8 | hi[0])
    return darkest, lightest

# ---------------------------------------------------------------- C++ output

def colour_table(name, values):
    lines = ['    ' + ', '.join('0x%08xu' % c for c in values[i:i + 8]) + ',' for i in range(0, len(values), 8)]
    return 'extern const uint32_t %s[%d] = {\n%s\n};\n' % (name, len(values), '\n'.join(lines))

def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', '..', 'data')
    pixels = paint()
    data = jpeg(pixels)
    darkest, lightest = block_extremes(pixels)
    lines = ['    ' + ', '.join('0x%02x' % c for c in data[i:i + 20]) + ',' for i in range(0, len(data), 20)]
    text = ('// Generated by tools/gen/make_fairy_background.py: the fairy design\'s background picture (JPEG, %dx%d).\n'
            '// Do not edit.\n#include "uikit/image_table.h"\n\n'
            'extern const unsigned char k_fairy_background_jpg[%d] = {\n%s\n};\n'
            'extern const uint64_t k_fairy_background_jpg_size = %d;\n') % (W, H, len(data), '\n'.join(lines), len(data))
    text += ('\n// The darkest and the lightest colour of each block of %d x %d pixels, row by row (%d x %d blocks),\n'
             '// each %d %% nearer to black and white than the painted pixel.\n') % (
                 BLOCK, BLOCK, W // BLOCK, H // BLOCK, round(WIDEN * 100))
    text += colour_table('k_fairy_background_darkest', darkest)
    text += colour_table('k_fairy_background_lightest', lightest)
    with open(os.path.join(folder, 'image_fairy_background.cpp'), 'w') as f:
        f.write(text)
    print('k_fairy_background_jpg: %dx%d, %d bytes' % (W, H, len(data)))

if __name__ == '__main__':
    main()
