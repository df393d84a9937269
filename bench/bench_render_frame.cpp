// One frame of the per-frame driver with four meter windows, shown and hidden (gameplay hide).
#include <benchmark/benchmark.h>

#include <cstring>

#include <imgui.h>

#include "addon/addon.h"
#include "addon/frame.h"
#include "core/frame_state.h"
#include "core/settings.h"
#include "core/window_records.h"
#include "tools/loader/test_loader.h"

static void frame_with_four_windows(benchmark::State& state, bool hidden)
{
    TestLoader* loader = test_loader_create(true);
    uint8_t* mumble = test_loader_add_data_link(loader, "DL_MUMBLE_LINK", 5460);
    const uint32_t tick = 1;
    std::memcpy(mumble + k_mumble_ui_tick, &tick, 4);
    auto* nexus = reinterpret_cast<LoaderLinkBlock*>(test_loader_add_data_link(loader, "DL_NEXUS_LINK", sizeof(LoaderLinkBlock)));
    nexus->is_gameplay = 1;
    addon_load(&loader->api);
    for (int slot = 1; slot <= 3; ++slot) {
        g_window_slots[slot].used = 1;
        g_window_slots[slot].settings.x = 100.0f + 120.0f * static_cast<float>(slot);
    }
    test_loader_frame(loader);
    if (hidden)
        nexus->is_gameplay = 0;
    for (auto _ : state) {
        ImGui::NewFrame();
        render_frame_callback();
        ImGui::EndFrame();
    }
    addon_unload();
    test_loader_destroy(loader);
}

static void BM_render_frame_shown(benchmark::State& state) { frame_with_four_windows(state, false); }
static void BM_render_frame_hidden(benchmark::State& state) { frame_with_four_windows(state, true); }
BENCHMARK(BM_render_frame_shown);
BENCHMARK(BM_render_frame_hidden);
