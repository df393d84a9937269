// One frame of the boon table at 50 players and 12 boons (10 subgroups), against a bare ImGui table of
// the same rows and columns (a text per cell, nothing else) measured alternately in the same loop.
// The counter "ratio" is the view's time over the baseline's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include <imgui.h>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "liveview/live_view_parser.h"
#include "tools/loader/test_loader.h"
#include "uikit/palette.h"
#include "views/boon_table.h"
#include "views/view_dispatch.h"

namespace {

constexpr int k_players = 50;

// Writes the column records first, then the group rows, then the player rows. All three loop over
// the same slot index, so the nth value of a row belongs to the nth column.
std::string boon_text()
{
    std::string t = "S\t1\t50\n";
    for (int s = 0; s < k_boon_slot_count; ++s)
        t += "BL\t" + std::to_string(k_boon_slot_buffs[s]) + "\tB" + std::to_string(s) + "\t" + (s == 0 ? "1" : "0") +
             "\tBoon " + std::to_string(s) + "\n";
    char buf[64];
    for (int g = 1; g <= 10; ++g) {
        t += "BG\t" + std::to_string(g);
        for (int s = 0; s < k_boon_slot_count; ++s) {
            // Group 1 gets 11.00 in slot 0 and 46.30 in slot 1. Slot 0 follows a smaller scale
            // than the others, here and in the player rows.
            std::snprintf(buf, sizeof buf, "\t%.2f", s == 0 ? 10.0 + g : 40.0 + 5.3 * s + g);
            t += buf;
        }
        t += "\n";
    }
    for (int i = 0; i < k_players; ++i) {
        t += "BR\t" + std::to_string(1000 + i) + "\tPlayer Name " + std::to_string(i) + "\t#3070c0\t" +
             std::to_string(1 + i / 5) + "\t" + (i == 7 ? "1" : "0");
        for (int s = 0; s < k_boon_slot_count; ++s) {
            // Slot 0 cycles from 0.50 to 24.50, while the others spread over 0.25 to 100.25:
            // player 7 in slot 1 gives (49 + 13) % 101 + 0.25 = 62.25. Neighbouring cells
            // therefore differ, yet each run draws the same text.
            std::snprintf(buf, sizeof buf, "\t%.2f", s == 0 ? (i % 25) + 0.5 : (i * 7 + s * 13) % 101 + 0.25);
            t += buf;
        }
        t += i % 3 ? "\tWeaver\n" : "\tDruid\n";
    }
    return t;
}

// Takes the table as a function pointer so that both tables are drawn in the same window at the
// same size, and the difference in time comes from the body alone. The baseline accepts a palette
// only to fit this signature.
void frame(ImVec2 size, void (*body)(const MeterPalette&), const MeterPalette& p)
{
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(10, 10));
    ImGui::SetNextWindowSize(size);
    ImGui::Begin("bench", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings);
    body(p);
    ImGui::End();
    ImGui::EndFrame();
}

// A bare table: the same column and row counts, one text per cell.
void baseline_table(const MeterPalette&)
{
    // The 13 columns are the 12 boons and one for names, and must agree with the TableSetupColumn
    // calls below. When BeginTable returns false, EndTable must not be called, hence the early
    // return.
    if (!ImGui::BeginTable("base", 13, ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY | ImGuiTableFlags_Resizable))
        return;
    ImGui::TableSetupScrollFreeze(1, 1);
    // The loop variable serves only to count: one column is declared for each boon column of the
    // parsed model.
    for (const BoonColumn& c : g_live_view.boon_columns)
        (void)c, ImGui::TableSetupColumn("c");
    ImGui::TableSetupColumn("n");
    ImGui::TableHeadersRow();
    char buf[32];
    // Ten group rows and fifty player rows are submitted without a clipper, so every cell costs
    // its formatting and its text call.
    for (const BoonGroupRow& g : g_live_view.boon_groups) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::Text("Gruppe %d", g.subgroup);
        for (const double v : g.values) {
            ImGui::TableNextColumn();
            std::snprintf(buf, sizeof buf, "%.0f", v);
            ImGui::TextUnformatted(buf);
        }
    }
    for (const BoonRow& r : g_live_view.boon_rows) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(r.name.c_str());
        for (const double v : r.values) {
            ImGui::TableNextColumn();
            std::snprintf(buf, sizeof buf, "%.0f", v);
            ImGui::TextUnformatted(buf);
        }
    }
    ImGui::EndTable();
}

void BM_boon_table_50_players_12_boons(benchmark::State& state)
{
    TestLoader* loader = test_loader_create(true);
    reset_settings_to_defaults();
    // Both draw functions read g_live_view, so one parse supplies the view and the baseline with
    // the same rows.
    parse_live_view_text(boon_text(), g_live_view);
    MeterPalette p;
    p.text = p.cell_text = 0xffffffffu;
    p.dim_text = 0xff9a9a9au;
    p.accent = 0xff40ccffu;
    const ImVec2 size(900, 1400); // every row in sight
    // Both tables are drawn untimed first, so the setup ImGui does for a table it has not seen
    // before stays out of the figures.
    for (int i = 0; i < 3; ++i) {
        frame(size, draw_boon_table, p);
        frame(size, baseline_table, p);
    }
    using clock = std::chrono::steady_clock;
    clock::duration view_time{}, base_time{};
    for (auto _ : state) {
        // Alternating the two within one pass lets a slow spell of the machine weigh on both
        // alike, which keeps their ratio steadier than two separate runs would.
        const auto t0 = clock::now();
        frame(size, draw_boon_table, p);
        const auto t1 = clock::now();
        frame(size, baseline_table, p);
        const auto t2 = clock::now();
        view_time += t1 - t0;
        base_time += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    const double view_us = std::chrono::duration<double, std::micro>(view_time).count() / n;
    const double base_us = std::chrono::duration<double, std::micro>(base_time).count() / n;
    state.counters["view_us"] = view_us;
    state.counters["baseline_us"] = base_us;
    // A view time of 300 over a baseline of 150 gives 2. A baseline too short for the clock to
    // register yields 0 instead of a division by zero.
    state.counters["ratio"] = base_us > 0 ? view_us / base_us : 0;
    init_live_view_model(g_live_view);
    test_loader_destroy(loader);
}

} // namespace

BENCHMARK(BM_boon_table_50_players_12_boons)->Unit(benchmark::kMicrosecond);
