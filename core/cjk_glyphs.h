// The characters of names that the Chinese font atlas has to cover.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

// One bit per code point U+0000..U+FFFF of the characters seen in names; only covered code points of
// U+2E80..U+FFFF are ever set, and nothing is cleared while the library is loaded. Under g_glyph_lock.
extern uint8_t g_requested_glyphs[8192];
extern std::mutex g_glyph_lock;
extern std::atomic<uint8_t> g_glyph_lock_ready;
// A name held a covered character above U+33FF; never cleared.
extern std::atomic<int32_t> g_cjk_seen;
// A character was added to g_requested_glyphs since the last build took the bitmap over.
extern std::atomic<int32_t> g_glyph_rebuild_pending;

// Load: the glyph lock exists from here on (it and the bitmap outlive unload and reload).
void init_glyph_lock();

// Calls fn for every code point of a NUL-terminated UTF-8 text. A byte that starts no sequence is
// skipped; a missing continuation byte (the terminating NUL included) ends the sequence there, its
// bytes so far are skipped and decoding goes on at the offending byte.
template <typename Fn>
inline void for_each_code_point(const char* text, Fn&& fn)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        const unsigned char lead = *s;
        int length = lead < 0x80 ? 1 : lead >= 0xF0 && lead <= 0xF7 ? 4 : lead >= 0xE0 ? (lead <= 0xEF ? 3 : 0)
                                   : lead >= 0xC0 ? 2 : 0;
        if (length == 0) {
            ++s;
            continue;
        }
        uint32_t cp = length == 1 ? lead : lead & (0x7Fu >> length);
        int read = 1;
        while (read < length && (s[read] & 0xC0) == 0x80) {
            cp = cp << 6 | (s[read] & 0x3Fu);
            ++read;
        }
        s += read;
        if (read == length)
            fn(cp);
    }
}

// Marks the covered East Asian characters of a NUL-terminated UTF-8 text for the next atlas build.
// Null does nothing. Runs on the event threads, once inside the stream lock (the glyph lock nests
// inside it, never the other way round).
void collect_cjk_glyphs(const char* text);

// Tests: an empty bitmap and both flags clear.
void reset_cjk_glyphs_for_test();
