// The meter window's live data: taking over a companion answer (the copy out of the link state and
// the scan for its protocol version) for a typical 50 KiB answer and a 4 MiB one, and the per-frame
// cost of a window whose own text is held (the view key composed and compared, nothing built).
#include <benchmark/benchmark.h>

#include <string>

#include "core/window_records.h"
#include "meter/meter_live_data.h"
#include "platform/clock.h"

// A companion answer of about `bytes` bytes: player rows, with the "PV" record at the end so that
// the scan reads the whole text.
static std::string make_answer(size_t bytes)
{
    std::string text = "T\tclassic\t15000\t25000\t32000\t1\t50\t50\t50\t0\t0\t0\t1000\t3000\t300\nS\t1\t10\n";
    int i = 0;
    while (text.size() + 16 < bytes) {
        text += "R\t" + std::to_string(1000 + i) + "\tSpieler " + std::to_string(i) +
                "\tDruid\t#20c020\t1\t0\t12345.6\t12345.6\t2345678\t12\t-1\tkonto." + std::to_string(i) + "\n";
        ++i;
    }
    text += "PV\t31\n";
    return text;
}

static void BM_take_over_answer(benchmark::State& state)
{
    const std::string stored = make_answer(static_cast<size_t>(state.range(0)) * 1024);
    std::string copy;
    copy.reserve(stored.size());
    for (auto _ : state) {
        copy.assign(stored);
        benchmark::DoNotOptimize(read_protocol_version(copy));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored.size()));
}
BENCHMARK(BM_take_over_answer)->Arg(50)->Arg(4096)->ArgName("KiB");

static void BM_held_own_text(benchmark::State& state)
{
    platform::install_manual_clock(1'000'000);
    reset_meter_live_data();
    std::string key;
    compose_view_key(key);
    g_view_key = key;
    g_live_view.is_local = 1;
    g_last_local_build_ms = platform::tick_ms64();
    for (auto _ : state)
        refresh_live_data();
    benchmark::DoNotOptimize(g_live_view.is_local);
    platform::remove_manual_clock();
}
BENCHMARK(BM_held_own_text);
