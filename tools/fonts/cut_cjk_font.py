#!/usr/bin/python3
"""Cuts the Chinese face out of a CJK font collection and writes its character coverage.

    cut_cjk_font.py COLLECTION FACE OUT_FONT OUT_COVERAGE

The face is saved as a single-face OpenType font that keeps only the atlas's base ranges and the CJK
unified ideographs, without layout tables, vertical metrics or hinting (the atlas builder reads none of
them). The coverage file holds 8192 bytes, one bit per code point U+0000 to U+FFFF (bit n is bit n % 8 of
byte n / 8), set where the cut font's Windows Unicode BMP character map names a glyph.
"""
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

# The ranges every atlas holds, then the unified ideographs, which cover every GB2312 hanzi.
KEEP_RANGES = [
    (0x0020, 0x024F), (0x2000, 0x206F), (0x2190, 0x21FF), (0x3000, 0x303F), (0xFF00, 0xFFEF),
    (0x4E00, 0x9FFF),
]


def main(argv):
    if len(argv) != 5:
        sys.exit(__doc__)
    collection, face, out_font, out_coverage = argv[1], int(argv[2]), argv[3], argv[4]
    font = TTCollection(collection).fonts[face]
    options = subset.Options()
    options.layout_features = []
    options.hinting = False
    options.notdef_outline = True
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.glyph_names = False
    options.drop_tables += ["GSUB", "GPOS", "GDEF", "BASE", "VORG", "vhea", "vmtx"]
    cutter = subset.Subsetter(options)
    cutter.populate(unicodes=[u for lo, hi in KEEP_RANGES for u in range(lo, hi + 1)])
    cutter.subset(font)
    font.save(out_font)

    cut = TTFont(out_font)
    bmp = cut["cmap"].getcmap(3, 1)
    if bmp is None:
        sys.exit("cut_cjk_font: the cut font has no Windows Unicode BMP character map")
    bits = bytearray(8192)
    for code in bmp.cmap:
        if code <= 0xFFFF:
            bits[code >> 3] |= 1 << (code & 7)
    with open(out_coverage, "wb") as f:
        f.write(bits)
    covered = sum(bin(b).count("1") for b in bits)
    print(f"cut_cjk_font: {cut['name'].getDebugName(1)}, {covered} code points")


if __name__ == "__main__":
    main(sys.argv)
