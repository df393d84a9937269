#!/usr/bin/env python3
"""Draws the embedded images of the meter as PNGs and writes them as C++ arrays:
  data/images_spec.cpp    45 specialisation emblems (32x32): a shape per profession in its colour,
                          1 to 4 pips for the elite specialisations
  data/images_boon.cpp    25 boon and condition badges (32x32): round badges for boons, square for
                          conditions, each with its own colour and glyph
  data/images_design.cpp  the fairy sprite and the two header wings of the fairy design
All of it is our own artwork, drawn here from simple shapes (4x4 supersampled).
Run from anywhere: python3 tools/gen/make_images.py [output folder]"""
import math, os, struct, sys, zlib

# ---------------------------------------------------------------- PNG and raster helpers

def png(w, h, px):
    raw = b''.join(b'\x00' + bytes(px[y * w * 4:(y + 1) * w * 4]) for y in range(h))
    def chunk(tag, data):
        c = struct.pack('>I', len(data)) + tag + data
        return c + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))

class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]  # premultiplied floats

    def fill(self, inside, colour, alpha=1.0, ss=4):
        """Paints colour (r, g, b 0..255, or a function of x, y) over every pixel part where inside(x, y)."""
        for y in range(self.h):
            for x in range(self.w):
                hits = 0
                for sy in range(ss):
                    for sx in range(ss):
                        if inside(x + (sx + 0.5) / ss, y + (sy + 0.5) / ss):
                            hits += 1
                if not hits:
                    continue
                cov = hits / (ss * ss) * alpha
                col = colour(x + 0.5, y + 0.5) if callable(colour) else colour
                p = self.px[y * self.w + x]
                for i in range(3):
                    p[i] = col[i] / 255.0 * cov + p[i] * (1 - cov)
                p[3] = cov + p[3] * (1 - cov)

    def encode(self):
        out = []
        for p in self.px:
            a = p[3]
            if a <= 0:
                out += [0, 0, 0, 0]
            else:
                out += [min(255, int(round(p[i] / a * 255))) for i in range(3)] + [min(255, int(round(a * 255)))]
        return png(self.w, self.h, out)

def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r

def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1

def ellipse(cx, cy, rx, ry, angle=0.0):
    ca, sa = math.cos(angle), math.sin(angle)
    def f(x, y):
        dx, dy = x - cx, y - cy
        u, v = dx * ca + dy * sa, -dx * sa + dy * ca
        return (u / rx) ** 2 + (v / ry) ** 2 <= 1
    return f

def polygon(points):
    def f(x, y):
        inside = False
        n = len(points)
        for i in range(n):
            x0, y0 = points[i]
            x1, y1 = points[(i + 1) % n]
            if (y0 > y) != (y1 > y) and x < (x1 - x0) * (y - y0) / (y1 - y0) + x0:
                inside = not inside
        return inside
    return f

def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1

def rounded_rect(x0, y0, x1, y1, r):
    def f(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        dx = max(x0 + r - x, 0, x - (x1 - r))
        dy = max(y0 + r - y, 0, y - (y1 - r))
        return dx * dx + dy * dy <= r * r
    return f

def thick_line(ax, ay, bx, by, w):
    def f(x, y):
        vx, vy = bx - ax, by - ay
        l2 = vx * vx + vy * vy
        t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / l2)) if l2 else 0.0
        px, py = ax + t * vx, ay + t * vy
        return (x - px) ** 2 + (y - py) ** 2 <= (w / 2) ** 2
    return f

def star(cx, cy, r_out, r_in, points, rot=-90.0):
    pts = []
    for i in range(points * 2):
        a = math.radians(rot + i * 180.0 / points)
        r = r_out if i % 2 == 0 else r_in
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(pts)

def regular(cx, cy, r, n, rot=-90.0):
    return polygon([(cx + r * math.cos(math.radians(rot + i * 360.0 / n)),
                     cy + r * math.sin(math.radians(rot + i * 360.0 / n))) for i in range(n)])

def union(*fs):
    return lambda x, y: any(f(x, y) for f in fs)

def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)

def shade(colour, k):
    return tuple(max(0, min(255, int(c * k))) for c in colour)

def lighten(colour, k):
    return tuple(int(c + (255 - c) * k) for c in colour)

# ---------------------------------------------------------------- specialisation emblems

PROFESSIONS = {
    # profession: (colour, elite specialisations in the order of their pips)
    'Guardian': ((92, 190, 230), ['Dragonhunter', 'Firebrand', 'Willbender', 'Luminary']),
    'Warrior': ((240, 180, 60), ['Berserker', 'Spellbreaker', 'Bladesworn', 'Paragon']),
    'Engineer': ((210, 130, 60), ['Scrapper', 'Holosmith', 'Mechanist', 'Amalgam']),
    'Ranger': ((140, 210, 80), ['Druid', 'Soulbeast', 'Untamed', 'Galeshot']),
    'Thief': ((200, 110, 120), ['Daredevil', 'Deadeye', 'Specter', 'Antiquary']),
    'Elementalist': ((240, 100, 90), ['Tempest', 'Weaver', 'Catalyst', 'Evoker']),
    'Mesmer': ((190, 100, 220), ['Chronomancer', 'Mirage', 'Virtuoso', 'Troubadour']),
    'Necromancer': ((80, 200, 150), ['Reaper', 'Scourge', 'Harbinger', 'Ritualist']),
    'Revenant': ((200, 70, 60), ['Herald', 'Renegade', 'Vindicator', 'Conduit']),
}

def profession_shape(name):
    c = 16.0
    if name == 'Guardian':
        return polygon([(7, 6), (25, 6), (24, 16), (16, 26), (8, 16)])
    if name == 'Warrior':
        return union(thick_line(8, 8, 24, 24, 4), thick_line(24, 8, 8, 24, 4))
    if name == 'Engineer':
        teeth = union(*[thick_line(c, c, c + 11 * math.cos(a), c + 11 * math.sin(a), 4)
                        for a in [i * math.pi / 4 for i in range(8)]])
        return minus(union(circle(c, c, 7.5), teeth), circle(c, c, 3.2))
    if name == 'Ranger':
        return union(ellipse(c, 15, 5.5, 10.5, math.radians(35)), thick_line(10, 24, 14, 19, 2))
    if name == 'Thief':
        return polygon([(16, 5), (25, 16), (16, 27), (7, 16)])
    if name == 'Elementalist':
        return star(c, c, 11.5, 4.0, 4, -90.0)
    if name == 'Mesmer':
        return union(ring(c, c, 7.5, 10.5), circle(c, c, 4.0))
    if name == 'Necromancer':
        return minus(union(circle(c, 14, 8.5), rect(11, 18, 21, 24)),
                     union(circle(12.5, 14, 2.4), circle(19.5, 14, 2.4)))
    if name == 'Revenant':
        return minus(regular(c, c, 11, 6, -90.0), regular(c, c, 5, 6, -90.0))
    raise KeyError(name)

def spec_emblem(profession, pips):
    colour = PROFESSIONS[profession][0]
    cv = Canvas(32, 32)
    cv.fill(circle(16, 16, 15.5), (26, 24, 30), 0.78)
    cv.fill(ring(16, 16, 14.2, 15.5), shade(colour, 0.55))
    cv.fill(profession_shape(profession), lambda x, y: shade(colour, 1.12 - 0.3 * y / 32))
    if pips:
        xs = [16 + (i - (pips - 1) / 2) * 5 for i in range(pips)]
        for x in xs:
            cv.fill(circle(x, 28.2, 1.7), lighten(colour, 0.55))
    return cv.encode()

def spec_images():
    rows = {}
    for prof, (_, elites) in PROFESSIONS.items():
        rows[prof] = spec_emblem(prof, 0)
        for i, e in enumerate(elites):
            rows[e] = spec_emblem(prof, i + 1)
    return sorted(rows.items())

# ---------------------------------------------------------------- boon and condition badges

def glyph(kind, colour):
    c = 16.0
    g = {
        'shield': polygon([(10, 9), (22, 9), (21, 16), (16, 23), (11, 16)]),
        'plus': union(rect(14, 8, 18, 24), rect(8, 14, 24, 18)),
        'chevrons': union(polygon([(9, 10), (16, 16), (9, 22), (12, 22), (19, 16), (12, 10)]),
                          polygon([(15, 10), (22, 16), (15, 22), (18, 22), (25, 16), (18, 10)])),
        'flame': union(ellipse(c, 18.5, 5.5, 5.5), polygon([(16, 7), (21, 17), (11, 17)])),
        'bolt': polygon([(18, 7), (10, 17), (15, 17), (13, 25), (22, 14), (17, 14)]),
        'fist': union(rounded_rect(10, 11, 22, 21, 3), rect(12, 20, 20, 24)),
        'dome': minus(circle(c, 18, 8.5), rect(0, 19, 32, 32)),
        'wave': union(thick_line(9, 12, 16, 9, 3), thick_line(16, 9, 23, 12, 3), thick_line(9, 19, 16, 16, 3),
                      thick_line(16, 16, 23, 19, 3)),
        'pillar': union(rect(13, 8, 19, 24), rect(10, 22, 22, 25), rect(10, 7, 22, 10)),
        'hourglass': union(polygon([(10, 8), (22, 8), (16, 16)]), polygon([(16, 16), (22, 24), (10, 24)])),
        'barrier': union(ring(c, c, 6, 9), rect(15, 5, 17, 27)),
        'spiral': union(ring(c, c, 7.5, 10), circle(c, c, 3)),
        'crack': union(thick_line(10, 8, 15, 15, 3), thick_line(15, 15, 13, 19, 3), thick_line(13, 19, 21, 25, 3)),
        'drop': union(circle(c, 19, 5.5), polygon([(16, 7), (21, 18), (11, 18)])),
        'thorn': union(polygon([(16, 6), (19, 16), (16, 26), (13, 16)]), polygon([(6, 16), (16, 13), (26, 16), (16, 19)])),
        'skull': minus(union(circle(c, 14, 7), rect(12, 18, 20, 23)), union(circle(13.2, 14, 2), circle(18.8, 14, 2))),
        'question': union(ring(c, 12, 3, 6), rect(14.5, 16, 17.5, 20), circle(c, 24, 1.8)),
        'down': polygon([(9, 10), (23, 10), (16, 23)]),
        'snail': union(ring(17, 15, 3, 6.5), rect(8, 20, 24, 23)),
        'broken': union(thick_line(9, 23, 15, 13, 3), thick_line(17, 17, 23, 9, 3)),
        'flake': union(thick_line(16, 7, 16, 25, 2.5), thick_line(8.2, 11.5, 23.8, 20.5, 2.5),
                       thick_line(8.2, 20.5, 23.8, 11.5, 2.5)),
        'blind': union(minus(ellipse(c, c, 9, 5), circle(c, c, 2.5)), thick_line(8, 23, 24, 9, 2.5)),
        'fear': union(rect(14.5, 7, 17.5, 19), circle(c, 24, 2)),
        'chain': union(ring(12, c, 3, 5.5), ring(20, c, 3, 5.5)),
    }[kind]
    return g

BADGES = [
    # buff id, boon (round) or condition (square), colour, glyph
    ('717', True, (70, 130, 220), 'shield'),      # Protection
    ('718', True, (60, 180, 90), 'plus'),         # Regeneration
    ('719', True, (230, 190, 60), 'chevrons'),    # Swiftness
    ('725', True, (220, 80, 50), 'flame'),        # Fury
    ('726', True, (240, 150, 50), 'bolt'),        # Vigor
    ('740', True, (200, 60, 60), 'fist'),         # Might
    ('743', True, (90, 170, 240), 'dome'),        # Aegis
    ('873', True, (150, 100, 210), 'wave'),       # Resolution
    ('1122', True, (170, 130, 80), 'pillar'),     # Stability
    ('1187', True, (230, 210, 90), 'hourglass'),  # Quickness
    ('26980', True, (120, 90, 180), 'barrier'),   # Resistance
    ('30328', True, (210, 90, 200), 'spiral'),    # Alacrity
    ('738', False, (200, 90, 150), 'crack'),      # Vulnerability
    ('737', False, (240, 110, 30), 'flame'),      # Burning
    ('736', False, (190, 30, 40), 'drop'),        # Bleeding
    ('19426', False, (110, 40, 110), 'thorn'),    # Torment
    ('723', False, (80, 170, 40), 'skull'),       # Poison
    ('861', False, (180, 80, 230), 'question'),   # Confusion
    ('742', False, (150, 140, 60), 'down'),       # Weakness
    ('26766', False, (100, 120, 150), 'snail'),   # Slow
    ('721', False, (130, 90, 60), 'broken'),      # Crippled
    ('722', False, (90, 170, 220), 'flake'),      # Chilled
    ('720', False, (70, 70, 80), 'blind'),        # Blinded
    ('791', False, (90, 40, 140), 'fear'),        # Fear
    ('727', False, (120, 110, 100), 'chain'),     # Immobile
]

def badge(is_boon, colour, kind):
    cv = Canvas(32, 32)
    outer = circle(16, 16, 15.5) if is_boon else rounded_rect(0.5, 0.5, 31.5, 31.5, 5)
    inner = circle(16, 16, 13.8) if is_boon else rounded_rect(2.2, 2.2, 29.8, 29.8, 4)
    cv.fill(outer, shade(colour, 0.45))
    cv.fill(inner, lambda x, y: shade(colour, 1.15 - 0.45 * y / 32))
    # A soft highlight over the upper half, then the glyph with a dark shadow.
    cv.fill(minus(inner, rect(0, 15, 32, 32)), (255, 255, 255), 0.12)
    g = glyph(kind, colour)
    cv.fill(lambda x, y: g(x - 0.8, y - 0.8), (20, 16, 24), 0.55)
    cv.fill(g, (250, 248, 240))
    return cv.encode()

def boon_images():
    return [(bid, badge(b, c, k)) for bid, b, c, k in BADGES]

# ---------------------------------------------------------------- fairy design art

def fairy_sprite():
    # 64x48; the pivot of the drawing code (76.5 % across, 62.5 % down) sits at the fairy's waist.
    w, h = 64, 48
    cv = Canvas(w, h)
    px, py = 0.765 * w, 0.625 * h
    wing = lambda x, y: lighten((200, 170, 255), 0.35 - 0.3 * y / h)
    cv.fill(ellipse(px - 14, py - 12, 15, 8, math.radians(-25)), wing, 0.55)
    cv.fill(ellipse(px - 11, py - 2, 10, 5, math.radians(20)), wing, 0.5)
    cv.fill(ellipse(px - 14, py - 12, 10, 4, math.radians(-25)), (255, 255, 255), 0.35)
    cv.fill(polygon([(px - 2, py - 8), (px + 5, py - 8), (px + 8, py + 8), (px - 5, py + 8)]),
            lambda x, y: shade((255, 150, 210), 1.05 - 0.25 * (y - py + 8) / 16))
    cv.fill(thick_line(px - 1, py + 8, px - 3, py + 16, 2), (250, 214, 196))
    cv.fill(thick_line(px + 4, py + 8, px + 6, py + 16, 2), (250, 214, 196))
    cv.fill(thick_line(px + 4, py - 6, px + 11, py - 12, 2), (250, 214, 196))
    cv.fill(circle(px + 2, py - 13, 5), (250, 214, 196))
    cv.fill(minus(circle(px + 2, py - 15, 5.8), rect(0, py - 13, w, h)), (250, 200, 90))
    cv.fill(star(px + 12, py - 14, 3.2, 1.0, 4, -90.0), (255, 250, 200))
    return cv.encode()

def fairy_wing_canvas():
    # 128x96, the left wing: two veined, translucent lobes rising from its inner foot at the bottom,
    # 92 % across. The right wing is its mirror image.
    w, h = 128, 96
    cv = Canvas(w, h)
    fx, fy = 0.92 * w, h - 4
    upper = ellipse(fx - 52, 38, 56, 30, math.radians(-28))
    lower = ellipse(fx - 30, 72, 30, 16, math.radians(18))
    tint = lambda x, y: lighten((210, 160, 255), 0.15 + 0.45 * (1 - y / h))
    cv.fill(union(upper, lower), tint, 0.62, ss=3)
    cv.fill(union(ellipse(fx - 52, 38, 44, 20, math.radians(-28)), ellipse(fx - 30, 72, 20, 9, math.radians(18))),
            (255, 255, 255), 0.22, ss=3)
    for degrees, length in ((215, 100), (235, 80), (190, 55)):
        a = math.radians(degrees)
        cv.fill(thick_line(fx, fy, fx + length * math.cos(a), fy + length * math.sin(a), 1.4), (170, 110, 220), 0.7, ss=3)
    cv.fill(circle(fx, fy, 3.5), (255, 220, 245), 0.9)
    return cv

def mirrored(cv):
    out = Canvas(cv.w, cv.h)
    for y in range(cv.h):
        for x in range(cv.w):
            out.px[y * cv.w + x] = list(cv.px[y * cv.w + (cv.w - 1 - x)])
    return out

def design_images():
    left = fairy_wing_canvas()
    return [('k_fairy_fly_png', fairy_sprite()), ('k_fairy_wing_left_png', left.encode()),
            ('k_fairy_wing_right_png', mirrored(left).encode())]

# ---------------------------------------------------------------- C++ output

def array(name, data):
    lines = ['    ' + ', '.join('0x%02x' % c for c in data[i:i + 20]) + ','
             for i in range(0, len(data), 20)]
    return 'const unsigned char %s[%d] = {\n%s\n};\n' % (name, len(data), '\n'.join(lines))

def c_name(prefix, name):
    return '%s_%s' % (prefix, name.lower())

def write_table(path, title, table_name, prefix, rows):
    out = ['// Generated by tools/gen/make_images.py: %s (PNG). Do not edit.' % title,
           '#include "uikit/image_table.h"', '', 'namespace {', '']
    for name, data in rows:
        out.append(array(c_name(prefix, name), data))
    out.append('} // namespace\n')
    out.append('const ImageTableEntry %s[%d] = {' % (table_name, len(rows)))
    for name, data in rows:
        out.append('    {"%s", %s, %d},' % (name, c_name(prefix, name), len(data)))
    out.append('};\n')
    with open(path, 'w') as f:
        f.write('\n'.join(out))

def write_design(path, rows):
    out = ['// Generated by tools/gen/make_images.py: the fairy design\'s sprite and wings (PNG). Do not edit.',
           '#include "uikit/image_table.h"', '']
    for name, data in rows:
        out.append(array(name, data).replace('const unsigned char', 'extern const unsigned char', 1))
        out.append('extern const uint64_t %s_size = %d;\n' % (name, len(data)))
    with open(path, 'w') as f:
        f.write('\n'.join(out))

def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', '..', 'data')
    spec = spec_images()
    boon = boon_images()
    assert len(spec) == 45 and len(boon) == 25
    write_table(os.path.join(folder, 'images_spec.cpp'), 'the 45 specialisation emblems', 'k_spec_image_table',
                'k_spec_png', spec)
    write_table(os.path.join(folder, 'images_boon.cpp'), 'the 25 boon and condition badges', 'k_boon_image_table',
                'k_boon_png', boon)
    design = design_images()
    write_design(os.path.join(folder, 'images_design.cpp'), design)
    for title, rows in (('spec', spec), ('boon', boon)):
        sizes = [len(d) for _, d in rows]
        print('%s: %d images, %d to %d bytes' % (title, len(rows), min(sizes), max(sizes)))
    for name, data in design:
        print('%s: %d bytes' % (name, len(data)))

if __name__ == '__main__':
    main()
