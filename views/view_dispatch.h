// The views that the content area hands its region to, one entry point each.
//
// [SECTION] Views of the dispatch
// [SECTION] Row lists of the value view
//
// Every view draws into the child region "content" that draw_meter_content has open, reads only the
// model of the window swapped in and the settings, and never draws outside that region. Each view
// lives with its own code.
#pragma once
#include <imgui.h>

#include "uikit/palette.h"

// [SECTION] Views of the dispatch

void draw_boon_table(const MeterPalette& palette);           // "boons"
void draw_raid_check_view(const MeterPalette& palette);      // "raid" (food and utility check)
void draw_defence_view(const MeterPalette& palette);         // "def"
void draw_taken_drilldown(const MeterPalette& palette);      // "taken" with a selected player
void draw_skill_drilldown(const MeterPalette& palette);      // "dmg" with a selected player
void draw_deaths_view(const MeterPalette& palette);          // "deaths"
void draw_enemy_skills_view(const MeterPalette& palette);    // "tskill"
void draw_cleanses_view(const MeterPalette& palette);        // "cleanse"
void draw_boss_conditions_view(const MeterPalette& palette); // "debuff"
// Bars and columns: "dmg", "taken", "cc", "heal" and every other key, and every key in test mode.
// `available` is the width and height left in the content region when the view starts.
void draw_value_bars(const MeterPalette& palette, ImVec2 available);

// [SECTION] Row lists of the value view

// The row list of the "details" and "fairy" designs.
void draw_table_rows(const MeterPalette& palette);
// The row list of the "classic" and picture designs.
void draw_classic_rows(const MeterPalette& palette);
