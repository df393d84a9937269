// The Chinese font atlas: build time and size of the three glyph sets at 16 and 28 px (base ranges;
// base and the interface texts; every character of the font), and the glyph collector on names.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/cjk_glyphs.h"
#include "core/settings.h"
#include "fonts/embedded_fonts.h"
#include "platform/thread.h"
#include "services/fonts.h"

namespace {

enum GlyphSet { k_base = 0, k_base_and_texts = 1, k_every_character = 2 };

// Leaves the requested-glyph bitmap as the given set needs it. The two smaller sets both leave it
// freshly reset; they differ only in the flag that BM_atlas_build passes to start_font_build.
void mark_glyphs(GlyphSet set)
{
    // Marks left by an earlier set or iteration would otherwise enlarge this atlas.
    reset_cjk_glyphs_for_test();
    if (set != k_every_character)
        return;
    std::lock_guard<std::mutex> lock(g_glyph_lock);
    // One bit per code point: U+4E2D goes to byte 0x9C5, bit 5 (mask 0x20). The counter is 32 bits
    // wide because a 16-bit one would wrap at 0xFFFF and never end the loop.
    for (uint32_t cp = 0x2E80; cp <= 0xFFFF; ++cp)
        if (cjk_font_covers(cp))
            g_requested_glyphs[cp >> 3] = static_cast<uint8_t>(g_requested_glyphs[cp >> 3] | 1u << (cp & 7));
}

} // namespace

static void BM_atlas_build(benchmark::State& state)
{
    const auto set = static_cast<GlyphSet>(state.range(0));
    reset_settings_to_defaults();
    // Set after the reset to defaults, which would otherwise overwrite the benchmarked size.
    g_settings.fsize = static_cast<int32_t>(state.range(1));
    init_glyph_lock();
    FontSlot slot("QEL_FONT_ZH");
    int width = 0;
    int height = 0;
    int glyphs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        mark_glyphs(set);
        state.ResumeTiming();
        start_font_build(slot, set != k_base, false);
        // The build runs on its own thread, so the wait belongs to the timed part; without it only
        // the start would be measured.
        platform::wait_thread(slot.building->thread, platform::k_wait_forever);
        state.PauseTiming();
        if (slot.building->state.load() != 2) {
            state.SkipWithError("the atlas did not build");
            break;
        }
        unsigned char* pixels = nullptr;
        // Read while the slot still holds the atlas, as the release below ends its use; the pixel
        // pointer itself is not needed.
        slot.building->atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
        glyphs = slot.building->atlas.Fonts[0]->Glyphs.Size;
        release_font_slot(slot);
        release_retired_font_textures(true);
        state.ResumeTiming();
    }
    state.counters["width"] = width;
    state.counters["height"] = height;
    // Four bytes per RGBA pixel: 2048 x 2048 gives 16 MiB.
    state.counters["MiB"] = width * static_cast<double>(height) * 4 / (1024.0 * 1024.0);
    state.counters["glyphs"] = glyphs;
    reset_cjk_glyphs_for_test();
}
// Real time, since the main thread's CPU time would miss the work of the build thread.
BENCHMARK(BM_atlas_build)
    ->ArgNames({"set", "px"})
    ->Args({k_base, 16})->Args({k_base, 28})
    ->Args({k_base_and_texts, 16})->Args({k_base_and_texts, 28})
    ->Args({k_every_character, 16})->Args({k_every_character, 28})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

static void BM_collect_cjk_glyphs_ascii(benchmark::State& state)
{
    init_glyph_lock();
    reset_cjk_glyphs_for_test();
    for (auto _ : state)
        collect_cjk_glyphs("Aurelia Dawnguard");
}
BENCHMARK(BM_collect_cjk_glyphs_ascii);

static void BM_collect_cjk_glyphs_seen_chinese(benchmark::State& state)
{
    init_glyph_lock();
    reset_cjk_glyphs_for_test();
    const char* name = "\xE6\x99\xA8\xE6\x9B\xA6\xE5\xAE\x88\xE6\x9C\x9B"; // 晨曦守望
    // Collected once before timing, so the loop measures only the repeat case.
    collect_cjk_glyphs(name);
    for (auto _ : state)
        collect_cjk_glyphs(name);
    reset_cjk_glyphs_for_test();
}
BENCHMARK(BM_collect_cjk_glyphs_seen_chinese);
