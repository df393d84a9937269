// The row list of the "details" and "fairy" designs: one bar per player with an icon cell, the rank
// and name inside the bar and the value text at its right end; the top-skills tooltip with its
// on-demand live view; the eased bar fractions that every value bar and column shares; the fairies
// that sit on the longer bars.
//
// [SECTION] Bar animation
// [SECTION] Row geometry and texts
// [SECTION] Top-skills tooltip state
// [SECTION] On-demand link
// [SECTION] Drawing
//
// Render thread only, except the on-demand request fields of the companion link, which are touched
// only under g_link_lock and copied out before anything is parsed.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/live_view_model.h"
#include "uikit/palette.h"
#include "views/row_order.h"

// [SECTION] Bar animation
// g_bar_anim (core/window_records.h) is per window and travels with the window's state.

// With `anim` on, eases the player's shown fraction toward `target` by the factor `k` and stores it;
// a player seen for the first time shows the target at once. Returns the fraction to draw.
float ease_bar_fraction(std::string_view agent_id, float target, float k);

// A list draws 50 bars every frame and most of them stand still: their shown fraction no longer
// moves under the easing. A BarEaseWatch notes the window's animation map as a list left it, a
// BarEaseMemo what one of its bars showed; while the map is as the list left it (nothing eased into
// it since, the same entries), a bar whose easing would not move it shows its kept fraction without a
// lookup. Anything else takes the lookup, so the fractions drawn and stored are the same either way.
struct BarEaseWatch {
    bool noted = false;
    bool holds = false; // this list's memos hold (from begin_bar_ease_list)
    size_t size = 0;
    const void* first = nullptr;
    uint64_t writes = 0;
};
struct BarEaseMemo {
    bool valid = false;
    std::string agent_id;
    float shown = 0;
};
// At the start of a list: whether the map is as the list left it.
void begin_bar_ease_list(BarEaseWatch& watch);
// At the end of a list: notes the map as the list leaves it.
void end_bar_ease_list(BarEaseWatch& watch);
// ease_bar_fraction through the bar's memo, within a list begun with `watch`.
float ease_bar_fraction(std::string_view agent_id, float target, float k, BarEaseMemo& memo, const BarEaseWatch& watch);

// [SECTION] Row geometry and texts

struct TableRowGeometry {
    float bar_height = 0;  // R = floor(`drowh` x font size)
    float pitch = 0;       // R + `rowgap`
    float radius = 0;
    bool icon_cell = false;   // `sicon` with `sicpos` 0: an R x R cell at the left
    bool inline_icon = false; // `sicon` with `sicpos` 1: the icon inside the bar
};
TableRowGeometry table_row_geometry(float font_size);

struct TableRowTexts {
    std::string label;      // rank and display name (not yet shortened)
    std::string value;      // format_bar_value_text of the row
    size_t primary_size = 0; // the length of its primary part, before the bracket
    std::string comparison; // "  n %" or empty
};
// The texts of one row for the two bases (total of all player rows, best shown sort value).
void build_table_row_texts(const RankedRow& row, double total_base, double top_base, TableRowTexts& out);
// Comparison colour: below 75 red-orange, from 100 green, else `text_colour`.
uint32_t comparison_colour(int32_t compare_percent, uint32_t text_colour);
// The row list keeps every window's row texts and widths from frame to frame and makes a row's
// again when the row, the settings or bases they come from, or the fonts change. This forgets them.
void reset_row_text_caches();

// [SECTION] Top-skills tooltip state
// g_tooltip_player and g_tooltip_shown live with the frame driver's view services.

extern LiveViewModel g_tooltip_view;         // the hovered player's top skills ("D" and "DS")
extern uint32_t g_tooltip_seq_handled;       // last on-demand answer parsed into g_tooltip_view
extern uint64_t g_tooltip_local_build_ms;    // tick of the last own-engine build, 0 forces one

inline constexpr size_t k_tooltip_path_max = 319;
inline constexpr uint64_t k_tooltip_local_build_interval_ms = 300;

// The on-demand GET path of the top skills of `agent_id` for the current window's settings and
// selections, cut to 319 characters. Empty (no request) for an id that is not a plain agent id: the
// id comes from the companion's text and goes into the path as it stands.
std::string build_tooltip_request_path(std::string_view agent_id);
// Makes sure g_tooltip_view holds (or is about to hold) the top skills of `agent_id`: a new player
// resets it; the companion's answer is taken over when it serves the window, else the own engine
// writes the view at most every 300 ms.
void refresh_tooltip_view(std::string_view agent_id, uint64_t now_ms);
// Load and tests: no tooltip view, nothing handled.
void reset_tooltip_state();

// [SECTION] On-demand link
// These two are the only places that touch the link for the tooltip.

// Under g_link_lock: the companion is online and the window's last GET succeeded.
bool tooltip_link_serves_window(int32_t window);
// Under g_link_lock: puts `path` up as the on-demand GET (asking at once when it changed) and copies
// out a new answer. True, with `seq` and `text`, when the answer number differs from `handled_seq`.
bool exchange_tooltip_request(const std::string& path, uint32_t handled_seq, uint32_t& seq, std::string& text);

// [SECTION] Drawing
// draw_table_rows (palette) is declared with the other views in views/view_dispatch.h.
