// One frame of the per-frame driver with four meter windows, shown and hidden (gameplay hide).
#include <benchmark/benchmark.h>

#include "bench/four_windows.h"

static void frame_with_four_windows(benchmark::State& state, bool hidden)
{
    const FourWindows addon;
    test_loader_frame(addon.loader);
    if (hidden)
        addon.nexus->is_gameplay = 0;
    for (auto _ : state)
        FourWindows::frame();
}

static void BM_render_frame_shown(benchmark::State& state) { frame_with_four_windows(state, false); }
static void BM_render_frame_hidden(benchmark::State& state) { frame_with_four_windows(state, true); }
BENCHMARK(BM_render_frame_shown);
BENCHMARK(BM_render_frame_hidden);
