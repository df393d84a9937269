// collect_cjk_glyphs: which characters of a name the next Chinese atlas must hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cjk_glyphs.h"

namespace {

// The bitmap holds one bit per code point up to U+FFFF: byte cp >> 3, bit cp & 7. U+4F1F, for
// example, sits in byte 0x9E3, bit 7. The walk goes upwards, so the result is sorted whatever
// order the text had.
std::vector<uint32_t> requested()
{
    std::vector<uint32_t> out;
    for (uint32_t cp = 0; cp <= 0xFFFF; ++cp)
        if (g_requested_glyphs[cp >> 3] >> (cp & 7) & 1)
            out.push_back(cp);
    return out;
}

class CjkGlyphs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // collect_cjk_glyphs marks nothing until the lock is ready, so this has to come before any
        // test body.
        init_glyph_lock();
        reset_cjk_glyphs_for_test();
    }
    void TearDown() override { reset_cjk_glyphs_for_test(); }
};

} // namespace

TEST_F(CjkGlyphs, MarksOnlyCoveredEastAsianCharacters)
{
    struct Case {
        const char* name;
        const char* text;
        // In ascending order to match requested(): the first name's text starts with U+5F20, yet
        // U+4F1F is listed first.
        std::vector<uint32_t> marked;
        int seen;
    };
    // In the broken sequence, E5 wants a continuation byte but 0x41 is none. Decoding picks up
    // again at 0x41 as plain ASCII, so E4 BC 9F still gives U+4F1F.
    const Case cases[] = {
        {"null", nullptr, {}, 0},
        {"ascii", "Zarah Schattenklinge.1234", {}, 0},
        {"latin, greek, cyrillic", "Ünïcödé Ελλάδα Привет", {}, 0},
        {"a chinese name", "\xE5\xBC\xA0\xE4\xBC\x9F", {0x4F1F, 0x5F20}, 1},                   // 张伟
        {"mixed with ascii", "Li \xE9\xBE\x99.5678", {0x9F99}, 1},                            // 龙
        {"punctuation only below U+3400", "\xE3\x80\x81\xE3\x80\x82", {0x3001, 0x3002}, 0},  // 、。
        {"fullwidth forms", "\xEF\xBC\xA1", {0xFF21}, 1},                                    // Ａ
        {"hangul the font lacks", "\xEA\xB0\x80", {}, 0},                                    // 가
        {"four bytes (above the BMP)", "\xF0\x9F\x98\x80", {}, 0},                           // 😀
        {"truncated at the end", "A\xE5\xBC", {}, 0},
        {"a broken sequence resumes at the offending byte", "\xE5\x41\xE4\xBC\x9F", {0x4F1F}, 1},
        {"stray continuation and 0xF8", "\x80\xBF\xF8\xE5\xBC\xA0", {0x5F20}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Marks, the seen flag and the pending flag outlast a call, so without this a row would
        // inherit the previous one's.
        reset_cjk_glyphs_for_test();
        collect_cjk_glyphs(c.text);
        EXPECT_EQ(requested(), c.marked);
        EXPECT_EQ(g_cjk_seen.load(), c.seen);
        EXPECT_EQ(g_glyph_rebuild_pending.load(), c.marked.empty() ? 0 : 1);
    }
}

TEST_F(CjkGlyphs, AKnownCharacterAsksForNoRebuildAndSeenStays)
{
    collect_cjk_glyphs("\xE5\xBC\xA0\xE4\xBC\x9F");
    g_glyph_rebuild_pending.store(0); // a build took the bitmap over
    // The same two characters in the other order: both bits are set already, so nothing new is
    // wanted.
    collect_cjk_glyphs("\xE4\xBC\x9F\xE5\xBC\xA0 Zweitname");
    EXPECT_EQ(g_glyph_rebuild_pending.load(), 0);
    collect_cjk_glyphs("plain");
    EXPECT_EQ(g_cjk_seen.load(), 1);
    collect_cjk_glyphs("\xE9\xBE\x99");
    EXPECT_EQ(g_glyph_rebuild_pending.load(), 1);
    // U+4F1F, U+5F20 and U+9F99: earlier marks stay when a later name adds one.
    EXPECT_EQ(requested().size(), 3u);
}

TEST_F(CjkGlyphs, NothingIsMarkedBeforeTheLockExists)
{
    g_glyph_lock_ready.store(0);
    collect_cjk_glyphs("\xE5\xBC\xA0");
    EXPECT_TRUE(requested().empty());
    EXPECT_EQ(g_cjk_seen.load(), 0);
    // The flag is global and outlives this test, so it is put back.
    g_glyph_lock_ready.store(1);
}
