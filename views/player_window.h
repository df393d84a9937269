// The player window "##qelpw": one player of its owner meter window in depth, with the player list,
// the summary, the tabs "Skills", "Ziele", "Phasen", "Kurve" and "Erlitten", the comparison with a
// player of the same specialisation, and the DPS curve.
//
// [SECTION] Player list
// [SECTION] Skills table
// [SECTION] DPS curve
// [SECTION] Helpers
//
// draw_player_window draws it with the owner's state swapped in.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <imgui.h>

#include "core/live_view_model.h"

// [SECTION] Player list

struct PlayerListEntry {
    std::string key;
    std::string name;
    std::string spec;
    uint32_t colour = 0;
    uint8_t is_self = 0;
};
// One entry per "R" row, else per "BR" row, else per "DR" row, in model order.
void build_player_list(const LiveViewModel& model, std::vector<PlayerListEntry>& out);

// [SECTION] Skills table

extern int32_t g_player_window_sort_column;    // 0 skill name, 1 to 7 numeric columns
extern uint8_t g_player_window_sort_ascending; // 0 descending

struct SkillCompareRow {
    std::string name;
    uint8_t minion = 0;
    uint8_t condition = 0;
    const PlayerSkillRow* own = nullptr;
    const PlayerSkillRow* compared = nullptr;
};
// The shown player's rows, each "CS" row paired with the first unpaired one of the same name and
// minion flag, the rest appended.
void build_skill_compare_rows(const std::vector<PlayerSkillRow>& own, const std::vector<PlayerSkillRow>* compared,
                              std::vector<SkillCompareRow>& out);
// a goes before b in column `column` (already clamped to the table shown).
bool compare_skill_rows(const SkillCompareRow& a, const SkillCompareRow& b, int column, bool ascending,
                        bool with_comparison);

// [SECTION] DPS curve

// Seconds between time labels for a series of n seconds: 30, 60, 120 or 300.
int curve_time_step(size_t n);
// The value between two grid lines for a scale top: 1, 2 or 5 times a power of ten, at least 1.
double curve_grid_step(double top);
// The running average's colour beside a five-second line in `line_colour`: gold, or a light blue
// where gold would look like the class colour.
uint32_t curve_average_colour(uint32_t line_colour);
// The curve of `series` into the rectangle at `p` of width W and height H with font size fs.
// `phases` may be null. Labels and phase markers that would overlap the previous one are left out,
// so any length and any number of phases stay within the draw list's 16-bit indices.
void draw_dps_curve_chart(ImDrawList* draw_list, ImVec2 p, float W, float H, float fs, const std::vector<double>& series,
                          const std::vector<PhaseEntry>* phases, uint32_t colour);

// [SECTION] Helpers

// The value with `decimals` decimals, the decimal comma unless English-style, then " %".
std::string format_percent_digits(double value, int decimals);

// Draws the player detail window of the window swapped in (its owner).
void draw_player_window();
