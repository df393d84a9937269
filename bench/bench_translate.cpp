// translate on the render thread: a table hit, a label override, a miss (German fallback), and a
// frame of 500 lookups of mixed interface texts.
#include <benchmark/benchmark.h>

#include <string>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/ui_text.h"

namespace {

void english_model()
{
    g_settings.lang = 2;
    set_chinese_font_active_for_test(0);
    g_live_view.label_overrides.clear();
    g_live_view.ui_non_german = 1;
}

} // namespace

static void BM_translate_hit(benchmark::State& state)
{
    english_model();
    for (auto _ : state) benchmark::DoNotOptimize(translate("Warte auf Daten aus dem Spiel …"));
}
BENCHMARK(BM_translate_hit);

static void BM_translate_override(benchmark::State& state)
{
    english_model();
    g_live_view.label_overrides["Schaden"] = "DMG";
    for (auto _ : state) benchmark::DoNotOptimize(translate("Schaden"));
    g_live_view.label_overrides.clear();
}
BENCHMARK(BM_translate_override);

static void BM_translate_miss(benchmark::State& state)
{
    english_model();
    for (auto _ : state) benchmark::DoNotOptimize(translate("Ein Text, den keine Tabelle kennt – mit Strich"));
}
BENCHMARK(BM_translate_miss);

static void BM_translate_chinese_hit(benchmark::State& state)
{
    english_model();
    g_settings.lang = 3;
    set_chinese_font_active_for_test(1);
    for (auto _ : state) benchmark::DoNotOptimize(translate("Schaden"));
    set_chinese_font_active_for_test(-1);
}
BENCHMARK(BM_translate_chinese_hit);

// One busy frame: 500 lookups over the whole table plus a few texts no table knows.
static void BM_translate_frame_500(benchmark::State& state)
{
    english_model();
    g_live_view.label_overrides["Gesamt"] = "Overall";
    const char* misses[] = {"Boss", "Unbekannt", "Kampf 12"};
    for (auto _ : state) {
        size_t bytes = 0;
        for (size_t i = 0; i < 500; ++i) {
            const char* german = i % 10 == 9 ? misses[i % 3] : k_german_source_texts[(i * 37) % k_german_source_text_count];
            bytes += translate(german).size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    g_live_view.label_overrides.clear();
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_translate_frame_500);
