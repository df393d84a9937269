// The boon table of "boons": a row per subgroup and its members below it, a column per tracked
// boon, the traffic light and the cell colours, and the column order and widths that header and
// border drags write back into `bord` and `bcw`.
//
// [SECTION] Boon slots
// [SECTION] Cells
// [SECTION] Column order and widths
//
// draw_boon_table (palette) is declared with the other views in views/view_dispatch.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "uikit/palette.h"

struct BoonColumn;

// [SECTION] Boon slots

inline constexpr int k_boon_slot_count = 12;
// Buff ids of slots 0 to 11 (Might, Fury, Quickness, Alacrity, Protection, Regeneration, Vigor,
// Aegis, Stability, Swiftness, Resistance, Resolution).
inline constexpr int32_t k_boon_slot_buffs[k_boon_slot_count] = {740, 725, 1187, 30328, 717, 718,
                                                                 726, 743, 1122, 719, 26980, 873};
// The slot of a buff id, -1 for a buff that has none.
int boon_slot_of(int32_t buff_id);
// An ImGui table takes at most 64 columns: the name column and 63 boons.
inline constexpr int k_boon_table_max_columns = 63;

inline constexpr uint32_t k_boon_group_colours[15] = {
    0xff3030c8, 0xffc8602c, 0xff48962e, 0xff20a4d6, 0xffba488c, 0xffb0a020, 0xff246ede, 0xff924ece,
    0xff289678, 0xff3c6096, 0xffc85050, 0xff788228, 0xff5a3cb0, 0xff82786e, 0xff5a8caa};
uint32_t boon_group_colour(int32_t subgroup); // 0xff6e6e6e outside 1..15

// [SECTION] Cells

struct BoonCellContext {
    const MeterPalette* palette = nullptr;
    bool traffic_light = false; // `bamp` on and `bmode` "recv"
};

// What one cell shows, worked out from the value as it is displayed: a Quickness of 89.6 % reads
// "90" and is coloured as 90, so number and colour always agree.
struct BoonCellLook {
    bool empty = false;       // below 0 or not a number: no text at all
    std::string text;         // "-" for 0 and less
    uint32_t text_colour = 0;
    bool has_background = false;
    uint32_t background = 0;
    bool as_bar = false;      // the background fills the cell only as far as `fill`
    float fill = 0;           // 0..1
};
BoonCellLook boon_cell_look(const BoonCellContext& context, double value, uint8_t is_might, uint8_t group_row,
                            int32_t buff_id, uint32_t row_colour, int32_t subgroup);
// Draws the cell's look into the current table cell.
void draw_boon_cell(const BoonCellContext& context, double value, uint8_t is_might, uint8_t group_row,
                    int32_t buff_id, uint32_t row_colour, int32_t subgroup);

// [SECTION] Column order and widths

// "%d" and twelve ",%d".
std::string format_boon_widths(const int32_t widths[13]);
// `bcw` read as numbers split at ","; true (manual widths) only when all 13 are there.
bool parse_boon_widths(const char* text, int32_t widths[13]);
// Stable sort of visible column indices (into `columns`) by the place of their slot in `order`;
// a column without slot goes after every slotted one.
void sort_boon_columns(std::vector<int>& visible, const std::vector<BoonColumn>& columns, const int32_t order[12]);
bool boon_column_less(const BoonColumn& a, const BoonColumn& b, const int32_t order[12]);
// The new `bord` permutation after a header drag: `shown` holds the slots in their new display order
// (hidden boons absent); their places in `current` are refilled in that order, hidden slots stay.
void merge_boon_order(const int32_t current[12], const std::vector<int>& shown, int32_t out[12]);
// The 13 widths after a border drag: the name width and the slotted columns' widths in tenths of the
// font size, others as `start` had them, each clamped to 1..400 (below 1: 80 for the name, 23 else).
void clamp_boon_widths(int32_t widths[13]);
