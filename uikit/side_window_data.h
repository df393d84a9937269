// SideWindowData: the current-DPS and fight-end summary values of the side-feed window, copied from
// its model every frame that window is drawn, for the side overlays, the status bar and the options.
//
// [SECTION] The record
// [SECTION] Copies
//
// Render thread only. The copy reuses the record's text and row capacity, so a steady frame does
// not allocate once the summary's rows have been seen.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/live_view_model.h"

// [SECTION] The record

struct SideWindowData {
    uint8_t from_model = 0;      // copied from a parsed model (0: nothing was copied yet)
    uint8_t current_present = 0; // a "CU" record was read
    double group_dps_now = 0;
    double own_dps_now = 0;
    int32_t window_seconds = 0;
    uint8_t summary_present = 0; // an "SU" record was read
    int64_t summary_stamp = 0;   // the writer's fight counter: a new value means a new summary
    uint8_t summary_local = 0;   // the summary came from the own engine (its counter is not the companion's)
    int32_t fight_kind = 0;      // 0 fight, 1 boss fight, 2 trash aggregate
    int32_t merged_count = 0;
    int32_t players = 0;
    int32_t downs = 0;
    int32_t deaths = 0;
    uint8_t boss_damage_used = 0;
    double duration_ms = 0;
    double total_damage = 0;
    double dps = 0;
    std::string fight_name;
    std::vector<SummaryPlayerRow> top_players; // in the model's order
};

extern SideWindowData g_side_window_data;

// [SECTION] Copies

// Every field from the model's "CU", "SU" and "SP" values.
void copy_side_window_data(const LiveViewModel& model, SideWindowData& out);
// The "CU", "SU" and "SP" values of `from` over those of `to` (the side model's over a companion
// text that is too old to carry them); nothing else of `to` changes.
void copy_side_values(const LiveViewModel& from, LiveViewModel& to);
// Back to the empty record (load).
void reset_side_window_data();
