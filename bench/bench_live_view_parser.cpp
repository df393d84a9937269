// Parse time and peak memory of the live view text parser, and the window swap pair.
//
// [SECTION] Counting allocator
// [SECTION] Texts
// [SECTION] Parser
// [SECTION] Window swap
//
// Counters: peak_MiB is the largest amount of heap in use during one parse (above what was in use
// before it), allocs the allocations per iteration.
// GCC sees free() on blocks that came from operator new once the replacements below are inlined,
// and warns about the header arithmetic and about std::string's own copies; all false here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wrestrict"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>

#include "core/settings.h"
#include "core/window_records.h"
#include "liveview/live_view_parser.h"

// [SECTION] Counting allocator

namespace {

// Each block carries its size in front, so frees can be subtracted from the bytes in use.
constexpr std::size_t k_header = 16;
// Bytes as requested by callers, without the headers or malloc's own overhead. All three counters
// are constant-initialized, so they are valid even for allocations made by other static
// initializers before main.
std::atomic<long long> g_in_use{0};
// Not a maximum for the whole process: each MemoryWindow pulls it back down to the bytes in use at
// that moment.
std::atomic<long long> g_peak{0};
std::atomic<long long> g_count{0};

// Returns null on failure with no counter touched; the throwing operators turn that into
// bad_alloc, the nothrow ones pass it on.
void* tracked_alloc(std::size_t size)
{
    void* block = std::malloc(size + k_header);
    if (!block)
        return nullptr;
    *static_cast<std::size_t*>(block) = size;
    // fetch_add returns the value before the addition, so the size is added once more to get the
    // total that includes this block.
    const long long now = g_in_use.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
    long long peak = g_peak.load();
    // A failed exchange reloads peak, so the loop ends once this thread has stored its total or
    // another has stored a higher one. With now = 500 and peak = 400 it stores 500; if another
    // thread gets 600 in first, it stops and leaves 600.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    g_count.fetch_add(1);
    // The caller gets the address behind the header; 16 bytes rather than sizeof(size_t) keep the
    // block on the 16-byte boundary that malloc gives on 64-bit platforms.
    return static_cast<char*>(block) + k_header;
}

void tracked_free(void* p)
{
    // Deleting null is legal, and stepping back from it to a header would read an invalid address.
    if (!p)
        return;
    void* block = static_cast<char*>(p) - k_header;
    // The size has to be read before free, as the header is part of the block being released.
    g_in_use.fetch_sub(static_cast<long long>(*static_cast<std::size_t*>(block)));
    std::free(block);
}

// Measures from its construction on. The member initializers run before the constructor body, so
// base is taken first and then becomes the new peak. With 10 MiB in use at the start and a peak of
// 14 MiB, peak_mib gives 4. Windows must not overlap, because a second one resets the peak the
// first still needs.
struct MemoryWindow {
    long long base = g_in_use.load();
    long long count = g_count.load();
    MemoryWindow() { g_peak = base; }
    double peak_mib() const { return static_cast<double>(g_peak.load() - base) / (1024.0 * 1024.0); }
    long long allocations() const { return g_count.load() - count; }
};

} // namespace

// These replacements hold for the whole program, the standard library's containers included. Every
// form of new here must pair with deletes that go through tracked_free, which expects a header in
// front of the block.
void* operator new(std::size_t size)
{
    if (void* p = tracked_alloc(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    if (void* p = tracked_alloc(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return tracked_alloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return tracked_alloc(size); }
void operator delete(void* p) noexcept { tracked_free(p); }
void operator delete[](void* p) noexcept { tracked_free(p); }
void operator delete(void* p, std::size_t) noexcept { tracked_free(p); }
void operator delete[](void* p, std::size_t) noexcept { tracked_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { tracked_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { tracked_free(p); }

// [SECTION] Texts

namespace {

constexpr size_t k_four_mib = size_t{4} << 20;

// Six columns without a closing tab or newline, so callers append their own. The fifth runs from 1
// to 10 for i = 0 to 49, five players to each number; only player 0 has a 1 in the last.
std::string player_columns(int i)
{
    const std::string id = std::to_string(2000100 + i);
    return id + "\tPlayer Name " + std::to_string(i) + "\tFirebrand\t#72C1D9\t" + std::to_string(1 + i / 5) + "\t" +
           (i == 0 ? "1" : "0");
}

// What the companion serves a 50-player squad for a detailed view: the head, fight choice, totals,
// side records, raid check, value rows, boons, defence, deaths, cleanses and conditions.
std::string raid_text()
{
    std::string t = "V\t1\taddon\nLG\ten\nPV\t31\n"
                    "T\tdetails\t15000\t25000\t32000\t1\t50\t50\t50\t0\t0\t0\t1000\t3000\t300\nS\t1\t50\t\t\n";
    for (int f = 0; f < 16; ++f)
        t += "FL\t" + std::to_string(f) + "\t" + (f == 0 ? "1" : "0") + "\tVale Guardian\t" + std::to_string(60000 + f * 1000) +
             "\t1\t1\n";
    t += "FG\t3600000\t15\t0\nCU\t612345.5\t23456.7\t5\nSU\t15\t1\t1\t61000\t1\t35000000\t573770\t50\t4\t1\tVale Guardian\n";
    for (int i = 0; i < 4; ++i)
        t += "SP\t" + std::to_string(i + 1) + "\t" + std::to_string(2000100 + i) + "\tPlayer\tFirebrand\t#72C1D9\t900000\t15000\t3\t0\n";
    t += "RH\t50\t47\t45\n";
    for (int i = 0; i < 50; ++i) {
        // The same ids, 2000100 to 2000149, recur in the other player rows, so that rows of
        // different kinds refer to the same 50 players.
        const std::string id = std::to_string(2000100 + i);
        t += "RC\t" + id + "\tPlayer Name " + std::to_string(i) + "\tFirebrand\t#72C1D9\t" + std::to_string(1 + i / 5) +
             "\t0\t57276\tBowl of Sweet and Spicy Butternut Squash Soup\t1500000\t9963\tSuperior Sharpening Stone\t2400000\tplayer." +
             std::to_string(1000 + i) + "\n";
    }
    t += "PH\t0\t0\t30000\nPH\t1\t30000\t61000\n";
    t += "F\tVale Guardian\t1\t61000\t1\t1\t35000000\t573770.5\tMedian\t300000\t23456.7\t-1\n";
    // Values fall with i but stay positive: the first goes from 30000 down to 10400 at i = 49, the
    // total from 1800000 to 624000.
    for (int i = 0; i < 50; ++i)
        t += "R\t" + player_columns(i) + "\t" + std::to_string(30000 - i * 400) + "\t" + std::to_string(30000 - i * 400) +
             ".5\t" + std::to_string(1800000 - i * 24000) + "\t" + std::to_string(5 - i / 10) + "\t-1\tplayer." +
             std::to_string(1000 + i) + "\n";
    t += "BD\t61000\n";
    // Twelve boons here, and so twelve values in each BG and BR row below; change the three
    // together.
    for (int b = 0; b < 12; ++b)
        t += "BL\t" + std::to_string(700 + b) + "\tB" + std::to_string(b) + "\t" + (b == 0 ? "1" : "0") + "\tBoon " +
             std::to_string(b) + "\n";
    for (int g = 1; g <= 10; ++g)
        t += "BG\t" + std::to_string(g) + "\t24.5\t99.9\t45.1\t12.0\t88.8\t100.0\t0.0\t15.5\t60.6\t70.7\t80.8\t90.9\n";
    for (int i = 0; i < 50; ++i) {
        t += "BR\t" + std::to_string(2000100 + i) + "\tPlayer Name " + std::to_string(i) + "\t#72C1D9\t" + std::to_string(1 + i / 5) +
             "\t0";
        for (int b = 0; b < 12; ++b)
            t += "\t" + std::to_string(b * 7 + i % 10) + ".5";
        t += "\tFirebrand\n";
    }
    for (int i = 0; i < 50; ++i)
        t += "DR\t" + std::to_string(2000100 + i) + "\tPlayer Name " + std::to_string(i) + "\t#72C1D9\t1\t0\t1\t0\t12\t3\t4\t5\tFirebrand\n";
    // Death times run from 0 to 58000, within the 61000 of the fight.
    for (int d = 0; d < 30; ++d)
        t += "XL\t" + std::to_string(d) + "\t0\t" + std::to_string(d * 2000) + "\t" + std::to_string(d % 2) + "\t" +
             std::to_string(2000100 + d) + "\tPlayer Name\tFirebrand\t#72C1D9\t1\t0\tUnstable Magic Spike\tVale Guardian\t0\n";
    for (int i = 0; i < 50; ++i)
        t += "CL\t" + player_columns(i) + "\t30\t5\t7\t12000\t3000\t9000\tplayer." + std::to_string(1000 + i) + "\n";
    for (int c = 0; c < 40; ++c)
        t += "CB\t" + std::to_string(700 + c) + "\t" + std::to_string(c % 3) + "\tBurning\t12\t6000\n";
    t += "DH\tVale Guardian\t0\t61000\n";
    // Thirteen conditions, matched by the thirteen values that follow the 45.5 in each DU row.
    for (int c = 0; c < 13; ++c)
        t += "DB\t" + std::to_string(730 + c) + "\tC" + std::to_string(c) + "\tCondition\t1\t12.5\n";
    for (int i = 0; i < 50; ++i) {
        t += "DU\t" + player_columns(i) + "\t45.5";
        for (int c = 0; c < 13; ++c)
            t += "\t" + std::to_string(c) + ".5";
        t += "\tplayer." + std::to_string(1000 + i) + "\n";
    }
    return t;
}

// Stops at the first whole piece that reaches the size, so the text may run over by less than one
// piece, which the reserve allows for. An empty piece would loop forever.
std::string repeated(std::string_view piece, size_t bytes)
{
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes)
        text += piece;
    return text;
}

// Shaped to make the parser allocate: every condition row after as many columns as allowed.
std::string hostile_columns_text() { return repeated("DB\n", k_four_mib / 2) + repeated("DU\n", k_four_mib / 2); }

// Rows of every kind with short lines, the most rows per byte.
std::string hostile_rows_text()
{
    const char* codes[] = {"R", "FL", "SP", "RC", "PH", "BR", "BG", "DK", "DS", "DT", "DP", "CS", "TS", "XL", "XH", "XP",
                           "KS", "KP", "CL", "CB", "DR", "BL", "DB", "DU"};
    std::string t;
    while (t.size() < k_four_mib)
        for (const char* code : codes)
            (t += code) += "\t1\n";
    return t;
}

std::string random_text()
{
    // The tab stands twice to be drawn twice as often, 2 in 18 against 1 in 18 for a newline,
    // which gives lines with several columns.
    const char* pieces[] = {"R", "DU", "DB", "BR", "BL", "XL", "L", "DC", "\t", "\t", "\n", "1", "1e300", "inf", "#72C1D9",
                            ",", "\xE2\x80\x93", "x"};
    // The fixed seed repeats the text from run to run, but the distribution's mapping is left to
    // the standard library, so another library may produce a different text.
    std::mt19937 rng(11);
    std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
    std::string t;
    while (t.size() < k_four_mib)
        t += pieces[pick(rng)];
    return t;
}

// [SECTION] Parser

void run_parse(benchmark::State& state, const std::string& text)
{
    g_settings.lang = 2;
    // Kept across iterations, so storage it still holds from the previous parse counts as base and
    // not as peak.
    LiveViewModel target;
    double peak = 0;
    long long allocations = 0;
    for (auto _ : state) {
        MemoryWindow window;
        parse_live_view_text(text, target);
        benchmark::DoNotOptimize(target.player_rows.data());
        // The highest peak of all iterations is kept, while allocs below is that of the last one,
        // when target has already been filled before.
        peak = std::max(peak, window.peak_mib());
        allocations = window.allocations();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["text_KiB"] = static_cast<double>(text.size()) / 1024.0;
    state.counters["peak_MiB"] = peak;
    state.counters["allocs"] = static_cast<double>(allocations);
}

void BM_ParseRaidText(benchmark::State& state)
{
    // Static because the library may call this function several times while it settles the
    // iteration count; the text is built once, outside the timed loop.
    static const std::string text = raid_text();
    run_parse(state, text);
}
BENCHMARK(BM_ParseRaidText)->Unit(benchmark::kMicrosecond);

void BM_ParseHostileColumns4MiB(benchmark::State& state)
{
    static const std::string text = hostile_columns_text();
    run_parse(state, text);
}
BENCHMARK(BM_ParseHostileColumns4MiB)->Unit(benchmark::kMillisecond);

void BM_ParseHostileRows4MiB(benchmark::State& state)
{
    static const std::string text = hostile_rows_text();
    run_parse(state, text);
}
BENCHMARK(BM_ParseHostileRows4MiB)->Unit(benchmark::kMillisecond);

void BM_ParseRandom4MiB(benchmark::State& state)
{
    static const std::string text = random_text();
    run_parse(state, text);
}
BENCHMARK(BM_ParseRandom4MiB)->Unit(benchmark::kMillisecond);

// [SECTION] Window swap

void BM_SwapPair(benchmark::State& state)
{
    // Starts from the same globals however often the library calls this function.
    g_active_window = 0;
    reset_window_slots();
    // Both windows are given a full model before timing, so the swaps have real contents to move.
    static const std::string text = raid_text();
    parse_live_view_text(text, g_live_view);
    swap_window_state(1);
    parse_live_view_text(text, g_live_view);
    // Too long for the small-string buffer of the common standard libraries, so a swap that copied
    // it would show up in allocs.
    g_selected_player = "a selected player text that lives on the heap";
    g_bar_anim["player one"] = 0.5f;
    swap_window_state(1);
    long long allocations = 0;
    for (auto _ : state) {
        MemoryWindow window;
        swap_window_state(1);
        swap_window_state(1);
        // Summed over the run, unlike in run_parse, so a zero means that no iteration allocated.
        allocations += window.allocations();
    }
    state.counters["allocs"] = static_cast<double>(allocations);
    reset_window_slots();
}
BENCHMARK(BM_SwapPair);

} // namespace
