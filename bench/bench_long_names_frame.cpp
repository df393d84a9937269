// Frames of four meter windows showing a companion text with names of 100 KB (about 2 MB of text),
// a new answer every sixth frame (the companion's pace at 60 frames a second): the cost of taking the
// text over and of fitting its title and names to the windows, against the same frames with names of
// a usual length.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>

#include "bench/four_windows.h"
#include "services/companion_link.h"

static std::string companion_text(size_t name_bytes)
{
    std::string name;
    while (name.size() < name_bytes)
        name += "Gro\xC3\x9F" "er Name ";
    name.resize(name_bytes);
    std::string text = "T\tclassic\t15000\t25000\t32000\t1\t50\t50\t50\t0\t0\t0\t1000\t3000\t300\nS\t1\t10\n";
    text += "F\t" + name + "\t1\t60000\t1\n";
    text += "FL\t0\t1\t" + name + "\t60000\t2\n";
    for (int i = 0; i < 20; ++i)
        text += "R\t" + std::to_string(1000 + i) + "\t" + name + "\tDruid\t#20c020\t1\t0\t12345.6\t12345.6\t2345678\t12\t-1\tkonto." +
                std::to_string(i) + "\n";
    text += "PV\t31\n";
    return text;
}

static void frames_with_companion_text(benchmark::State& state, size_t name_bytes)
{
    const FourWindows addon;
    const std::string text = companion_text(name_bytes);
    uint32_t frame = 0;
    double worst_ms = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (frame++ % 6 == 0) {
            std::lock_guard<std::mutex> lock(g_link_lock);
            g_companion_online = 1;
            for (int w = 0; w < 4; ++w) {
                g_view_texts[w] = text;
                g_view_text_ok[w] = 1;
                ++g_live_response_seq[w];
            }
        }
        FourWindows::frame();
        worst_ms = std::max(worst_ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["text_bytes"] = static_cast<double>(text.size());
    state.counters["worst_frame_ms"] = worst_ms;
}

static void BM_frame_names_of_100_KB(benchmark::State& state) { frames_with_companion_text(state, 100 * 1024); }
static void BM_frame_names_of_20_bytes(benchmark::State& state) { frames_with_companion_text(state, 20); }
BENCHMARK(BM_frame_names_of_100_KB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_frame_names_of_20_bytes)->Unit(benchmark::kMillisecond);
