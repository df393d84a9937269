// One frame of a fairy-design meter window of 1200 x 900 pixels with 50 player rows: body background,
// background picture, glitter and fairies, the header strip with the glow frame and wings, and the
// details row list with its own fairies and glitter; against a bare ImGui baseline of the same window
// and rows (one filled bar and two texts per row, nothing else), measured alternately in the same
// loop. "ratio" is the fairy frame's time over the baseline's; "*_vertices" count one frame's draw
// list. The loader hands out texture records with a handle, so every picture is drawn.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <imgui.h>

#include "addon/addon.h"
#include "bench/baseline_rows.h"
#include "core/addon_state.h"
#include "core/live_view_model.h"
#include "core/settings.h"
#include "meter/fairy_backdrop.h"
#include "meter/header_strip.h"
#include "meter/meter_window.h"
#include "tools/loader/test_loader.h"
#include "uikit/design_art.h"
#include "uikit/image_table.h"
#include "uikit/palette.h"

namespace {

constexpr int k_rows = 50;
const ImVec2 k_size(1200, 900);

void fill_rows()
{
    init_live_view_model(g_live_view);
    g_live_view.design_name = "fairy";
    for (int i = 0; i < k_rows; ++i) {
        PlayerRow r;
        r.id = std::to_string(10000 + i);
        r.name = "Player Name " + std::to_string(i + 1);
        r.account = "account." + std::to_string(1000 + i);
        r.spec = i % 3 ? "Weaver" : "Druid";
        r.colour = 0xff3070c0u + static_cast<uint32_t>(i * 0x010203);
        r.subgroup = 1 + i / 5;
        r.is_self = i == 7;
        r.sort_value = r.per_second = 40000.0 * (k_rows - i) / k_rows + 17.3;
        r.total = r.per_second * 312.5;
        r.percent = 2;
        g_live_view.player_rows.push_back(r);
    }
    g_live_view.filled = 1;
    g_live_view.is_local = 1;
}

// One frame of the window; returns the vertices its draw list received.
template <typename Body>
int frame(const char* name, Body body)
{
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(10, 10));
    ImGui::SetNextWindowSize(k_size);
    ImGui::Begin(name, nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
    body();
    const int vertices = ImGui::GetWindowDrawList()->VtxBuffer.Size;
    ImGui::End();
    ImGui::EndFrame();
    return vertices;
}

// What the meter window draws inside a begun fairy window, in its order. Without `art` the
// background picture, glitter and fairies are left out (the glow frame and the wings come with the
// header strip and stay).
void fairy_body(const MeterPalette& pal, bool art)
{
    const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    const float s = std::floor(ImGui::GetFontSize() + 9.0f);
    ImGui::GetWindowDrawList()->AddRectFilledMultiColor(ImVec2(pos.x, pos.y + s), ImVec2(pos.x + size.x, pos.y + size.y),
                                                        pal.background_left, pal.background_right,
                                                        pal.background_right, pal.background_left);
    if (art)
        draw_fairy_backdrop(pal);
    draw_table_design_header(pal, nullptr, false);
    if (art)
        draw_fairy_flyers(pal);
}

void fairy_frame(benchmark::State& state, bool art)
{
    TestLoader* loader = test_loader_create(true);
    g_loader_api = &loader->api;
    uintptr_t handles = 0;
    loader->make_texture = [&handles](const void*, size_t, uint32_t&, uint32_t&) {
        return reinterpret_cast<void*>(++handles);
    };
    clear_image_texture_cache();
    fill_design_particles();
    reset_settings_to_defaults();
    std::strcpy(g_settings.theme, "fairy");
    g_settings.fy_n = 3;
    g_settings.fy_gl = art ? 1 : 0;
    g_settings.fy_hbf = art ? 1 : 0;
    g_settings.anim = 0;
    fill_rows();
    MeterPalette pal;
    build_theme_palette(pal);
    g_fairy_look = pal.fairy;
    const float pitch = std::floor(g_settings.drowh * 13.0f) + float(g_settings.rowgap);
    for (int i = 0; i < 3; ++i) {
        frame("fairy", [&] { fairy_body(pal, art); });
        frame("baseline", [&] { baseline_rows(pitch); });
    }
    using clock = std::chrono::steady_clock;
    clock::duration fairy_time{}, base_time{};
    int fairy_vertices = 0, base_vertices = 0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        fairy_vertices = frame("fairy", [&] { fairy_body(pal, art); });
        const auto t1 = clock::now();
        base_vertices = frame("baseline", [&] { baseline_rows(pitch); });
        const auto t2 = clock::now();
        fairy_time += t1 - t0;
        base_time += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    const double fairy_us = std::chrono::duration<double, std::micro>(fairy_time).count() / n;
    const double base_us = std::chrono::duration<double, std::micro>(base_time).count() / n;
    state.counters["fairy_us"] = fairy_us;
    state.counters["baseline_us"] = base_us;
    state.counters["ratio"] = base_us > 0 ? fairy_us / base_us : 0;
    state.counters["fairy_vertices"] = fairy_vertices;
    state.counters["baseline_vertices"] = base_vertices;
    g_fairy_look = 0;
    clear_image_texture_cache();
    g_loader_api = nullptr;
    test_loader_destroy(loader);
}

void BM_fairy_frame_1200x900_50_rows(benchmark::State& state) { fairy_frame(state, true); }
// The same window without the background picture, glitter and fairies.
void BM_fairy_frame_1200x900_50_rows_without_art(benchmark::State& state) { fairy_frame(state, false); }

} // namespace

BENCHMARK(BM_fairy_frame_1200x900_50_rows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_fairy_frame_1200x900_50_rows_without_art)->Unit(benchmark::kMicrosecond);
