#include "core/cjk_glyphs.h"

#include <cstring>

#include "fonts/embedded_fonts.h"

uint8_t g_requested_glyphs[8192];
std::mutex g_glyph_lock;
std::atomic<uint8_t> g_glyph_lock_ready{0};
std::atomic<int32_t> g_cjk_seen{0};
std::atomic<int32_t> g_glyph_rebuild_pending{0};

void init_glyph_lock() { g_glyph_lock_ready.store(1); }

void reset_cjk_glyphs_for_test()
{
    std::lock_guard<std::mutex> lock(g_glyph_lock);
    std::memset(g_requested_glyphs, 0, sizeof g_requested_glyphs);
    g_cjk_seen.store(0);
    g_glyph_rebuild_pending.store(0);
}

// Nothing below U+0800 can be an East Asian character, and those all take three UTF-8 bytes or more,
// so a text without a byte of 0xE0 or above is done without taking the lock (most names).
static bool has_long_sequence(const unsigned char* s)
{
    for (; *s; ++s)
        if (*s >= 0xE0)
            return true;
    return false;
}

static void take_code_point(uint32_t cp)
{
    if (cp < 0x2E80 || cp > 0xFFFF || !cjk_font_covers(cp))
        return;
    if (cp > 0x33FF)
        g_cjk_seen.exchange(1);
    uint8_t& byte = g_requested_glyphs[cp >> 3];
    const uint8_t bit = static_cast<uint8_t>(1u << (cp & 7));
    if (!(byte & bit)) {
        byte = static_cast<uint8_t>(byte | bit);
        g_glyph_rebuild_pending.exchange(1);
    }
}

void collect_cjk_glyphs(const char* text)
{
    if (!text || !g_glyph_lock_ready.load())
        return;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    if (!has_long_sequence(s))
        return;
    std::lock_guard<std::mutex> lock(g_glyph_lock);
    for_each_code_point(text, [](uint32_t cp) {
        if (cp >= 0x80)
            take_code_point(cp);
    });
}
