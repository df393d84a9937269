// The compact view's panel, the test mode's invented rows and two small view helpers.
//
// [SECTION] State
// [SECTION] Test rows
// [SECTION] Panel layout
// [SECTION] Panel and helpers
//
// Render thread only; the panel and the test rows work on the window swapped in.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/live_view_model.h"
#include "uikit/palette.h"

// [SECTION] State

// Interface time (ImGui seconds) at which the mouse entered each window's compact panel; 0 while it
// is outside. Indexed like the window slots (0 is window 1).
extern double g_compact_hover_time[4];
void reset_compact_view_state();

// [SECTION] Test rows

inline constexpr int k_test_row_count = 10;
extern const char* const k_test_row_specs[k_test_row_count];
extern const uint32_t k_test_row_colours[k_test_row_count]; // 0xAABBGGRR
extern const double k_test_row_base_values[k_test_row_count];

// The invented fight at interface time `t` seconds: ten rows oscillating around their base values,
// sorted by per-second value (`by_per_second`) or total, the own row at index 3, and a
// fight list entry when the model has none. Replaces the rows, marks the player detail absent.
void fill_test_rows(LiveViewModel& model, double t, bool by_per_second);
// Sorts rows by their sort value from the highest down; equal values keep their order.
void stable_sort_test_rows(std::vector<PlayerRow>& rows);
// fill_test_rows for the window swapped in, by its `metric`; every frame while the test mode is on.
void apply_test_rows(double interface_seconds);

// [SECTION] Panel layout

// Size of the big number for an available height (window height less both vertical paddings) and a
// font size, and whether the second line still has room below it.
struct CompactNumberSize {
    float size = 0;
    bool second_line = true;
};
CompactNumberSize compact_number_size(float available_height, float font_size, bool picture_design);

// One fact of the second line; the item with the highest priority goes first when the line is too
// wide. `short_text` empty: the item has no shorter form.
struct MeterInfoItem {
    std::string text;
    std::string short_text;
    uint32_t colour = 0;
    int32_t priority = 0;
};
inline constexpr const char* k_info_separator = " \xC2\xB7 ";
// Shortens and drops items until the line (items joined by the separator) fits `max_width`:
// first the first item whose short text differs takes it, else the item of the highest priority
// (the first of equals) goes. `measure` gives a text's width.
template <class Measure>
void fit_info_items(std::vector<MeterInfoItem>& items, float max_width, Measure&& measure)
{
    const float sep = measure(std::string_view(k_info_separator));
    auto total = [&] {
        float w = 0;
        for (size_t i = 0; i < items.size(); ++i)
            w += measure(std::string_view(items[i].text)) + (i > 0 ? sep : 0.0f);
        return w;
    };
    while (!items.empty() && total() > max_width) {
        bool shortened = false;
        for (MeterInfoItem& it : items)
            if (!it.short_text.empty() && it.short_text != it.text) {
                it.text = it.short_text;
                shortened = true;
                break;
            }
        if (shortened)
            continue;
        size_t drop = 0;
        for (size_t i = 1; i < items.size(); ++i)
            if (items[i].priority > items[drop].priority)
                drop = i;
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(drop));
    }
}

// Colour of the rank beside the big number: by rank in the picture design, else the accent.
uint32_t compact_rank_colour(int32_t rank, const MeterPalette& palette);

// [SECTION] Panel and helpers

// True when `orient` is 1 (columns) and `tab` is exactly "dmg", "taken" or "cc".
bool is_column_chart_layout();
// The compact panel in place of the header and the content.
void draw_compact_panel(const MeterPalette& palette);
