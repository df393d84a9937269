// One frame of four meter windows with 50 player rows each, drawn by the details row list, by the
// classic designs' row list and by the column chart, each against a bare ImGui baseline of the same windows and rows (one filled bar and two
// texts per row, nothing else) measured alternately in the same loop. The counter "ratio" is the
// view's time over the baseline's; the goals are at most 2 for the details rows and 3 for the columns
// (the classic rows have no goal of their own: their figure is watched beside the details rows').
//
// The view frames draw every window with its state swapped in, as the frame driver does (each window
// keeps its own bar animation and kept texts); the baseline reads window 1's rows for all four, which
// are the same, and pays no swap. "view_vertices" and "baseline_vertices" count what one frame puts
// into the four draw lists. "_gradient" draws the classic rows over the class colour's gradient bars
// with long names at 16 pixels, where many texts take a shade per run of glyphs. The "_new_values"
// variants give every row a new value before every frame (outside the timing): the worst case of a
// model replaced every frame, where nothing kept applies.
// On a shared machine the wall times carry whatever else runs; "cpu_ratio" is the same ratio from
// the thread's own CPU time, which leaves out the time the thread did not run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <imgui.h>

#include "bench/baseline_rows.h"
#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/window_records.h"
#include "tools/loader/test_loader.h"
#include "uikit/palette.h"
#include "views/bars_view.h"
#include "views/detail_rows.h"
#include "views/view_dispatch.h"

namespace {

constexpr int k_windows = 4;
constexpr int k_rows = 50;
const char* const k_window_names[k_windows] = {"bench1", "bench2", "bench3", "bench4"};

void fill_rows(double scale = 1.0)
{
    init_live_view_model(g_live_view);
    for (int i = 0; i < k_rows; ++i) {
        PlayerRow r;
        r.id = std::to_string(10000 + i);
        r.name = "Player Name " + std::to_string(i + 1);
        r.account = "account." + std::to_string(1000 + i);
        r.spec = i % 3 ? "Weaver" : "Druid";
        r.colour = 0xff3070c0u + static_cast<uint32_t>(i * 0x010203);
        r.subgroup = 1 + i / 5;
        r.is_self = i == 7;
        r.sort_value = r.per_second = scale * (40000.0 * (k_rows - i) / k_rows + 17.3);
        r.total = r.per_second * 312.5;
        r.percent = 2;
        r.compare_percent = i % 4 ? -1 : 90 + i;
        g_live_view.player_rows.push_back(r);
    }
    g_live_view.filled = 1;
    g_live_view.is_local = 1;
}

// Every window's model, each filled with the same rows.
void fill_all_windows(double scale = 1.0)
{
    for (uint32_t w = 0; w < k_windows; ++w) {
        swap_window_state(w);
        fill_rows(scale);
        swap_window_state(w);
    }
}

MeterPalette palette()
{
    MeterPalette p;
    p.text = 0xffe8e8e8u;
    p.dim_text = 0xff9a9a9au;
    p.accent = 0xff40ccffu;
    p.bar_track = 0x50202020u;
    p.table_design = 1;
    p.cell_text = 0xffffffffu;
    return p;
}

// One frame of the four windows; with `swap` every window is drawn with its state swapped in. Returns
// the vertices the four draw lists received.
template <typename Body>
int frame(ImVec2 size, bool swap, Body body)
{
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    int vertices = 0;
    for (int w = 0; w < k_windows; ++w) {
        if (swap)
            swap_window_state(static_cast<uint32_t>(w));
        ImGui::SetNextWindowPos(ImVec2(10.0f + 30.0f * float(w), 10.0f + 20.0f * float(w)));
        ImGui::SetNextWindowSize(size);
        ImGui::Begin(k_window_names[w], nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
        body();
        vertices += ImGui::GetWindowDrawList()->VtxBuffer.Size;
        ImGui::End();
        if (swap)
            swap_window_state(static_cast<uint32_t>(w));
    }
    ImGui::EndFrame();
    return vertices;
}


template <typename View>
void compare_with_baseline(benchmark::State& state, ImVec2 size, bool new_values, View view)
{
    TestLoader* loader = test_loader_create(true);
    reset_settings_to_defaults();
    reset_window_slots();
    fill_all_windows();
    const MeterPalette p = palette();
    const float pitch = std::floor(g_settings.drowh * 13.0f) + float(g_settings.rowgap);
    // Warm-up: windows, fonts and the bar animation exist before the timing starts.
    for (int i = 0; i < 3; ++i) {
        frame(size, true, [&] { view(p, size); });
        frame(size, false, [&] { baseline_rows(pitch); });
    }
    using clock = std::chrono::steady_clock;
    clock::duration view_time{}, base_time{};
    auto cpu_now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
    };
    double view_cpu = 0, base_cpu = 0;
    int view_vertices = 0, base_vertices = 0;
    int64_t round = 0;
    for (auto _ : state) {
        if (new_values) {
            state.PauseTiming();
            fill_all_windows(1.0 + 0.001 * static_cast<double>(++round % 97));
            state.ResumeTiming();
        }
        // The CPU clock is a system call: read outside both wall-time spans, once between the frames.
        const double c0 = cpu_now();
        const auto t0 = clock::now();
        view_vertices = frame(size, true, [&] { view(p, size); });
        const auto t1 = clock::now();
        const double c1 = cpu_now();
        const auto t2 = clock::now();
        base_vertices = frame(size, false, [&] { baseline_rows(pitch); });
        const auto t3 = clock::now();
        const double c2 = cpu_now();
        view_time += t1 - t0;
        base_time += t3 - t2;
        view_cpu += c1 - c0;
        base_cpu += c2 - c1;
    }
    const double n = static_cast<double>(state.iterations());
    const double view_us = std::chrono::duration<double, std::micro>(view_time).count() / n;
    const double base_us = std::chrono::duration<double, std::micro>(base_time).count() / n;
    state.counters["view_us"] = view_us;
    state.counters["baseline_us"] = base_us;
    state.counters["ratio"] = base_us > 0 ? view_us / base_us : 0;
    state.counters["cpu_ratio"] = base_cpu > 0 ? view_cpu / base_cpu : 0;
    state.counters["view_vertices"] = view_vertices;
    state.counters["baseline_vertices"] = base_vertices;
    reset_window_slots();
    test_loader_destroy(loader);
}

void details_rows(const MeterPalette& p, ImVec2) { draw_table_rows(p); }

// The classic design's palette: its rows draw through draw_classic_rows.
void classic_rows(const MeterPalette& p, ImVec2)
{
    MeterPalette classic = p;
    classic.table_design = 0;
    draw_classic_rows(classic);
}

void column_chart(const MeterPalette& p, ImVec2)
{
    g_settings.orient = 1;
    draw_column_chart(p, ImGui::GetContentRegionAvail());
}

void BM_details_rows_four_windows(benchmark::State& state)
{
    compare_with_baseline(state, ImVec2(420, 1000), false, details_rows);
}

void BM_classic_rows_four_windows(benchmark::State& state)
{
    compare_with_baseline(state, ImVec2(420, 1000), false, classic_rows);
}

void BM_classic_rows_four_windows_new_values(benchmark::State& state)
{
    compare_with_baseline(state, ImVec2(420, 1000), true, classic_rows);
}

// The classic rows over the class colour's gradient ("verlauf") in middle tones of three class colours
// (two greens and a thief's), long names at 16 pixels: on such a bar no one shade reads under the
// whole name, which takes a shade per run of glyphs.
void classic_gradient_rows(const MeterPalette& p, ImVec2 size)
{
    std::snprintf(g_settings.bar, sizeof g_settings.bar, "%s", "verlauf");
    constexpr uint32_t k_middle_tones[3] = {0xff6fa752u, 0xff82dc8cu, 0xff958fc0u};
    for (size_t i = 0; i < g_live_view.player_rows.size(); ++i) {
        PlayerRow& row = g_live_view.player_rows[i];
        row.colour = k_middle_tones[i % 3];
        if (row.name.size() < 20)
            row.name = "Esk Marrowveil " + row.name;
    }
    ImGui::SetWindowFontScale(16.0f / ImGui::GetFont()->FontSize);
    classic_rows(p, size);
    ImGui::SetWindowFontScale(1.0f);
}

void BM_classic_rows_four_windows_gradient(benchmark::State& state)
{
    compare_with_baseline(state, ImVec2(420, 1000), false, classic_gradient_rows);
}

void BM_classic_rows_four_windows_gradient_new_values(benchmark::State& state)
{
    compare_with_baseline(state, ImVec2(420, 1000), true, classic_gradient_rows);
}

void BM_column_chart_four_windows(benchmark::State& state)
{
    compare_with_baseline(state, ImVec2(1250, 1000), false, column_chart);
}

void BM_details_rows_four_windows_new_values(benchmark::State& state)
{
    compare_with_baseline(state, ImVec2(420, 1000), true, details_rows);
}

void BM_column_chart_four_windows_new_values(benchmark::State& state)
{
    compare_with_baseline(state, ImVec2(1250, 1000), true, column_chart);
}

} // namespace

BENCHMARK(BM_details_rows_four_windows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_classic_rows_four_windows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_classic_rows_four_windows_gradient)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_column_chart_four_windows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_details_rows_four_windows_new_values)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_classic_rows_four_windows_new_values)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_classic_rows_four_windows_gradient_new_values)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_column_chart_four_windows_new_values)->Unit(benchmark::kMicrosecond);
