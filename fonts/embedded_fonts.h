// The font files carried in the add-on's read-only data (embedded at build time from fonts/generated,
// which tools/fonts/prepare_fonts.sh makes; the licence texts are in fonts/licenses).
#pragma once
#include <cstddef>
#include <cstdint>

struct EmbeddedFontRow {
    const char* key;   // the setting value and registry key, lower case
    const char* label; // shown in the font pickers
    const char* group; // "klar", "schmal", "gaming", "fantasy", "fun" or "pixel"
    const unsigned char* data;
    const unsigned char* data_end;
    size_t size() const { return static_cast<size_t>(data_end - data); }
};

constexpr size_t k_embedded_font_count = 56;
extern const EmbeddedFontRow k_embedded_fonts[k_embedded_font_count];

// The CJK font of the Chinese atlas (Noto Sans CJK SC, an OpenType font with CFF outlines, cut to the
// atlas's base ranges and the unified ideographs).
extern const unsigned char* const k_cjk_font;
extern const size_t k_cjk_font_size;

// One bit per code point U+0000..U+FFFF (bit n is bit n % 8 of byte n / 8): set exactly where the CJK
// font's Unicode BMP character map names a glyph. Made from the font when the font is prepared.
constexpr size_t k_cjk_coverage_size = 8192;
extern const uint8_t* const k_cjk_coverage;

inline bool cjk_font_covers(uint32_t code_point)
{
    return code_point <= 0xFFFF && (k_cjk_coverage[code_point >> 3] >> (code_point & 7) & 1) != 0;
}
