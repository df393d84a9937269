// The embedded font files: the table of the 56 font choices, and the CJK font with its coverage bitmap.
//
// [SECTION] The font table
// [SECTION] The CJK font and its coverage
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "core/ui_text.h"
#include "fonts/embedded_fonts.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <imstb_truetype.h>

// [SECTION] The font table

namespace {

// Checks the embedded font data by parsing it with stb_truetype instead of trusting the tables.
// The first test walks the font table next to a hand-written list of Row entries and opens each
// blob. The other two work on the CJK font: one compares its coverage bitmap with the font's own
// character map, and the last decodes the Chinese interface texts and looks up each character in
// that bitmap. The last result therefore says something about real glyphs only while the bitmap
// test passes.
struct Row {
    const char* key;
    const char* label;
    const char* group;
};

// Every row in table order (rows of one group stay together, except "mono", the third row).
const Row k_expected[] = {
    {"inter", "Inter", "klar"}, {"noto", "Noto Sans", "klar"}, {"mono", "JetBrains Mono", "pixel"},
    {"roboto", "Roboto", "klar"}, {"opensans", "Open Sans", "klar"}, {"nunito", "Nunito", "klar"},
    {"montserrat", "Montserrat", "klar"}, {"poppins", "Poppins", "klar"}, {"worksans", "Work Sans", "klar"},
    {"rubik", "Rubik", "klar"}, {"firasans", "Fira Sans (eigene)", "klar"}, {"titillium", "Titillium Web", "klar"},
    {"kanit", "Kanit", "klar"}, {"robotoslab", "Roboto Slab", "klar"}, {"oswald", "Oswald", "schmal"},
    {"robotocond", "Roboto Condensed", "schmal"}, {"barlowcond", "Barlow Condensed", "schmal"},
    {"sairacond", "Saira Condensed", "schmal"}, {"firacond", "Fira Sans Condensed", "schmal"},
    {"archivonar", "Archivo Narrow", "schmal"}, {"bebas", "Bebas Neue", "schmal"}, {"teko", "Teko", "schmal"},
    {"rajdhani", "Rajdhani", "schmal"}, {"orbitron", "Orbitron", "gaming"}, {"exo2", "Exo 2", "gaming"},
    {"oxanium", "Oxanium", "gaming"}, {"russoone", "Russo One", "gaming"}, {"audiowide", "Audiowide", "gaming"},
    {"chakra", "Chakra Petch", "gaming"}, {"electrolize", "Electrolize", "gaming"}, {"michroma", "Michroma", "gaming"},
    {"blackops", "Black Ops One", "gaming"}, {"cinzel", "Cinzel", "fantasy"},
    {"cinzeldeco", "Cinzel Decorative", "fantasy"}, {"marcellus", "Marcellus", "fantasy"},
    {"cormorant", "Cormorant Garamond", "fantasy"}, {"uncial", "Uncial Antiqua", "fantasy"},
    {"medieval", "MedievalSharp", "fantasy"}, {"imfell", "IM Fell English", "fantasy"},
    {"almendra", "Almendra", "fantasy"}, {"pirata", "Pirata One", "fantasy"}, {"metamorph", "Metamorphous", "fantasy"},
    {"creepster", "Creepster", "fantasy"}, {"comfortaa", "Comfortaa", "fun"}, {"fredoka", "Fredoka", "fun"},
    {"baloo", "Baloo 2", "fun"}, {"bangers", "Bangers", "fun"}, {"marker", "Permanent Marker", "fun"},
    {"caveat", "Caveat", "fun"}, {"kalam", "Kalam", "fun"}, {"patrick", "Patrick Hand", "fun"},
    {"pressstart", "Press Start 2P", "pixel"}, {"vt323", "VT323", "pixel"}, {"silkscreen", "Silkscreen", "pixel"},
    {"sharetech", "Share Tech Mono", "pixel"}, {"spacemono", "Space Mono", "pixel"},
};
// The loop below uses one index for both tables. This keeps it inside k_expected, and a font added
// to the table does not compile until it is listed here too.
static_assert(sizeof k_expected / sizeof k_expected[0] == k_embedded_font_count);

// Compares exactly four bytes, because the TrueType tag contains zero bytes at which a string
// comparison would stop. The data must hold at least four bytes.
bool starts_with(const unsigned char* data, const char* magic) { return std::memcmp(data, magic, 4) == 0; }

} // namespace

TEST(EmbeddedFonts, EveryRowIsAReadableTrueTypeFontWithLatinLettersAndDigits)
{
    size_t total = 0;
    for (size_t i = 0; i < k_embedded_font_count; ++i) {
        const EmbeddedFontRow& row = k_embedded_fonts[i];
        SCOPED_TRACE(row.key);
        EXPECT_STREQ(row.key, k_expected[i].key);
        EXPECT_STREQ(row.label, k_expected[i].label);
        EXPECT_STREQ(row.group, k_expected[i].group);
        // ASSERT leaves the test at once, so a blob that is too short is never handed to the reads
        // and the parser below.
        ASSERT_GT(row.size(), 10000u);
        EXPECT_TRUE(starts_with(row.data, "\x00\x01\x00\x00") || starts_with(row.data, "true"));
        EXPECT_EQ(row.data_end[0], 0) << "the zero byte after the blob";
        stbtt_fontinfo info;
        // The parser keeps a pointer into the blob and copies nothing. A negative offset would
        // mean that the data is no font it knows.
        ASSERT_TRUE(stbtt_InitFont(&info, row.data, stbtt_GetFontOffsetForIndex(row.data, 0)));
        // Glyph index 0 is the font's "missing character" glyph, so any other index means that the
        // font can draw the character.
        for (int c : {'A', 'z', '0', '9', '%'})
            EXPECT_NE(stbtt_FindGlyphIndex(&info, c), 0) << static_cast<char>(c);
        total += row.size();
    }
    // About 9 MB in all: a font swapped for another cut (all weights, a variable font) shows here.
    EXPECT_GT(total, 7'000'000u);
    EXPECT_LT(total, 11'000'000u);
}

// [SECTION] The CJK font and its coverage

TEST(EmbeddedFonts, CoverageBitmapIsExactlyTheCjkFontsCharacterMap)
{
    ASSERT_TRUE(starts_with(k_cjk_font, "OTTO")) << "an OpenType font with CFF outlines";
    stbtt_fontinfo info;
    ASSERT_TRUE(stbtt_InitFont(&info, k_cjk_font, 0));
    size_t covered = 0;
    size_t mismatches = 0;
    // Walks all 65536 code points of the basic plane, so a wrong bit is found in either direction:
    // a glyph without a bit or a bit without a glyph.
    for (uint32_t cp = 0; cp <= 0xFFFF; ++cp) {
        const bool has_glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(cp)) != 0;
        covered += has_glyph ? 1 : 0;
        // The counter rises only on a mismatch, thanks to the short circuit. The first five are
        // printed, and the rest are only counted, so a shifted bitmap does not flood the log.
        if (has_glyph != cjk_font_covers(cp) && ++mismatches <= 5)
            ADD_FAILURE() << "U+" << std::hex << cp << (has_glyph ? " has a glyph but no bit" : " has a bit but no glyph");
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_GT(covered, 21000u);
    // The first code point past the loop's range: the lookup has to answer no.
    EXPECT_FALSE(cjk_font_covers(0x10000));
    // Every unified ideograph, and so every GB2312 hanzi.
    for (uint32_t cp : {0x4E00u, 0x5F20u, 0x4F1Fu, 0x9F99u, 0x9FA5u})
        EXPECT_TRUE(cjk_font_covers(cp)) << std::hex << cp;
}

TEST(EmbeddedFonts, TheCjkFontCoversEveryCharacterOfTheChineseTexts)
{
    // A set, so a character used in many texts is reported once, and the list comes out sorted.
    std::set<uint32_t> missing;
    for (size_t i = 0; i < k_chinese_text_table_size; ++i) {
        // Unsigned, because with a signed char every byte from 0x80 up would be negative and fail
        // the lead byte comparisons below.
        const unsigned char* s = reinterpret_cast<const unsigned char*>(k_chinese_text_table[i].text);
        while (*s) {
            uint32_t cp = *s;
            // The lead byte tells how many continuation bytes follow: three from 0xF0, two from
            // 0xE0, one from 0xC0, none for ASCII.
            int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
            // Strips the length marker from the lead byte; each following byte then adds six bits.
            // For E5 BC A0, extra is 2 and the mask 0x0F, which leaves 5. Adding 0x3C gives 0x17C,
            // and adding 0x20 gives U+5F20.
            cp &= extra ? (0x3Fu >> extra) : 0x7Fu;
            ++s;
            // The test for zero ends a sequence that is cut off at the end of the text, so s never
            // steps over the terminator.
            for (; extra > 0 && *s; --extra, ++s)
                cp = cp << 6 | (*s & 0x3Fu);
            // Control characters such as a line feed are not drawn and need no glyph.
            if (cp >= 0x20 && !cjk_font_covers(cp))
                missing.insert(cp);
        }
    }
    std::string list;
    for (uint32_t cp : missing)
        list += " U+" + std::to_string(cp);
    EXPECT_TRUE(missing.empty()) << "not in the font:" << list;
}
