// One frame with the player window open on a 50-player ten-minute fight (600 seconds of DPS, 40
// skill rows, 20 targets, 6 phases, damage taken), one benchmark per tab, against a frame with the
// same empty ImGui window around it (the baseline, measured alternately in the same loop).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include <imgui.h>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/view_services.h"
#include "liveview/live_view_parser.h"
#include "tools/loader/test_loader.h"
#include "views/player_window.h"

namespace {

// Builds the fight as lines of tab-separated fields for parse_live_view_text. The detail records
// all belong to player 1001, the id BM_player_window opens.
std::string fight_text()
{
    std::string t = "S\t1\t50\nF\tBoss\t1\t600000\t1\t1\t90000000\t150000\n";
    // The rate falls by 600 a row, from 40000 to 10600, and the total is that rate times 600
    // seconds. Row 1 gives 39400 and 23640000, which the D record below has to repeat. 1 + i / 5
    // yields 1 to 10, five rows each.
    for (int i = 0; i < 50; ++i)
        t += "R\t" + std::to_string(1000 + i) + "\tPlayer Name " + std::to_string(i) + "\t" +
             (i % 5 ? "Weaver" : "Druid") + "\t#3070c0\t" + std::to_string(1 + i / 5) + "\t" + (i == 7 ? "1" : "0") +
             "\t" + std::to_string(40000 - 600 * i) + "\t" + std::to_string(40000 - 600 * i) + "\t" +
             std::to_string((40000 - 600 * i) * 600) + "\t2\t-1\taccount." + std::to_string(i) + "\n";
    t += "D\t1001\tPlayer Name 1\tWeaver\taccount.1\t1\t#3070c0\t39400\t23640000\n";
    for (int k = 0; k < 8; ++k)
        t += "DK\tKrit\t4" + std::to_string(k) + " %\n";
    t += "DC\t";
    // A fixed formula instead of random numbers gives a jagged curve that is the same in every
    // run: 30000, 37919, 45838, 33757 and so on, always below 50000. The comma precedes every
    // value but the first, so no empty entry arises.
    for (int s = 0; s < 600; ++s)
        t += (s ? "," : "") + std::to_string(30000 + (s * 7919) % 20000);
    t += "\n";
    for (int k = 0; k < 40; ++k)
        t += "DS\t" + std::to_string(k % 7 == 0) + "\tSkill " + std::to_string(k) + "\t" + std::to_string(2000000 - 40000 * k) +
             "\t2.5\t3000\t100\t40\t60\t9000\t" + std::to_string(k % 3 == 0) + "\n";
    for (int k = 0; k < 20; ++k)
        t += "DT\tTarget " + std::to_string(k) + "\t" + std::to_string(k == 0) + "\t" + std::to_string(900000 - 40000 * k) +
             "\t5\t1500\n";
    // Each PH record is followed by a DP record with the same index. Phase 1 runs from 100000 to
    // 190000, and the last ends at 590000, inside the fight's 600000.
    for (int k = 0; k < 6; ++k)
        t += "PH\t" + std::to_string(k) + "\t" + std::to_string(k * 100000) + "\t" + std::to_string(k * 100000 + 90000) +
             "\nDP\t" + std::to_string(k) + "\t3000000\t33000\t2.1\n";
    t += "TD\t1001\tPlayer Name 1\tWeaver\taccount.1\t1\t#3070c0\t900\t540000\t400000\t140000\t300\t20000\n";
    for (int k = 0; k < 40; ++k)
        t += "TS\t" + std::to_string(k % 2) + "\tEnemy " + std::to_string(k) + "\t" + std::to_string(30000 - 500 * k) +
             "\t2.5\t50\t10\t4000\n";
    return t;
}

// Ends with EndFrame and no Render, so neither half of the comparison includes assembling draw
// data.
void frame(bool with_window)
{
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    if (with_window) {
        draw_player_window();
    } else {
        ImGui::SetNextWindowSize(ImVec2(900, 560));
        ImGui::Begin("##base", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
        ImGui::End();
    }
    ImGui::EndFrame();
}

void BM_player_window(benchmark::State& state)
{
    TestLoader* loader = test_loader_create(true);
    ImGui::GetIO().DisplaySize = ImVec2(1600, 1000);
    reset_settings_to_defaults();
    parse_live_view_text(fight_text(), g_live_view);
    g_player_window_owner = 0;
    g_player_window_player = "1001";
    g_player_window_tab = static_cast<int32_t>(state.range(0));
    // Untimed frames take the window past its first appearance, when ImGui has no earlier layout
    // to go by.
    for (int i = 0; i < 3; ++i)
        frame(true);
    using clock = std::chrono::steady_clock;
    clock::duration view_time{}, base_time{};
    for (auto _ : state) {
        // t1 closes one measurement and opens the next. The benchmark's own time covers both
        // frames; only the counters tell them apart.
        const auto t0 = clock::now();
        frame(true);
        const auto t1 = clock::now();
        frame(false);
        const auto t2 = clock::now();
        view_time += t1 - t0;
        base_time += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["view_us"] = std::chrono::duration<double, std::micro>(view_time).count() / n;
    state.counters["baseline_us"] = std::chrono::duration<double, std::micro>(base_time).count() / n;
    // The function runs again for each tab, so the globals it filled are put back here.
    g_player_window_owner = -1;
    init_live_view_model(g_live_view);
    test_loader_destroy(loader);
}

} // namespace

// 0 Skills, 1 Ziele, 2 Phasen, 3 Kurve, 4 Erlitten
BENCHMARK(BM_player_window)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
