// Which player rows a value view shows and in what order (`grp`, `top`, `sort`), the own subgroup
// that every view's group filter uses, and what a click on a player does.
//
// [SECTION] Own subgroup and the group filter
// [SECTION] Chosen rows
// [SECTION] Opening a player
//
// The live view text delivers the player rows best first; nothing here sorts by value. The chosen
// list borrows the rows of the current window's model: it is valid for the frame that made it.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

struct LiveViewModel;
struct PlayerRow;

// [SECTION] Own subgroup and the group filter

// The subgroup of the first self row among the player, boon, defence and food rows (in that order),
// -1 when no list has one.
int32_t find_own_subgroup(const LiveViewModel& model);
// The same for the current window's model.
int32_t find_own_subgroup();
// The `grp` filter: keeps a row when `grp` is off, the own subgroup is unknown (below 0), or the row's
// subgroup equals it.
bool keeps_row_in_group(int32_t row_subgroup, int32_t own_subgroup, uint8_t grp);
bool keeps_row_in_group(int32_t row_subgroup, int32_t own_subgroup);

// [SECTION] Chosen rows

struct RankedRow {
    int32_t rank_index = 0;         // place among the rows the group filter kept, 0 = best; shown + 1
    const PlayerRow* row = nullptr; // borrowed from the model
};

struct ValueRowSelection {
    std::vector<RankedRow> rows;
    // The own row was put back behind a `top` cut, away from its rank position; the views keep it last
    // and draw it behind a small gap.
    bool self_appended = false;
};

// The rows of `model` after `grp` and `top`; `out` is cleared first and keeps its capacity.
void select_value_rows(const LiveViewModel& model, uint8_t grp, int32_t top, ValueRowSelection& out);
// The same for the current window (its model and settings).
void select_value_rows(ValueRowSelection& out);
ValueRowSelection select_value_rows();

// Stable re-order by `sort`: 0 keeps the text order, 1 by subgroup, any other value by specialisation
// (byte-wise, a prefix first). With `keep_last` the last element stays last. Rank indices travel with
// their rows.
void reorder_value_rows(std::vector<RankedRow>& rows, bool keep_last, int32_t sort);
void reorder_value_rows(std::vector<RankedRow>& rows, bool keep_last);

// [SECTION] Opening a player

// A click on a player (its agent id text): with `pwclick` set selects it for the drill-down, else opens
// the player window on it for the current window ("Erlitten" from the "taken" view). Either way the
// current window's request path is rebuilt.
void open_player_from_row(std::string_view agent_id);
