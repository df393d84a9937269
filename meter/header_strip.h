// The header of a meter window: its automatic hiding (both header kinds), the slim strip of the
// "details" and "fairy" designs with status dot, title, fight time and icon buttons, the share text
// for the clipboard, and what the table designs draw between the strip and the content (one-time
// notice, old-companion warning, right-click rule, popups).
//
// [SECTION] State
// [SECTION] Visibility
// [SECTION] Titles
// [SECTION] Share
// [SECTION] The strip and the table designs' header
//
// Render thread only; runs inside the meter window of the window swapped in.
#pragma once
#include <cstdint>
#include <string>

#include <imgui.h>

#include "uikit/palette.h"

// [SECTION] State

extern double g_header_hover_time[4]; // interface time of the last frame the mouse was inside

struct IconStripEntry {
    int32_t icon;
    const char* id;
    const char* tooltip; // German source text, null: chosen by the window
};
inline constexpr int32_t k_icon_strip_count = 6;
extern const IconStripEntry k_icon_strip[k_icon_strip_count];

// Tooltip of the dock chain in both header kinds.
inline constexpr const char* k_chain_tooltip = "Angedockt – Klick: Verbindung lösen (oder Umschalt + Ziehen)";

// Load and tests: the state above back to its start.
void reset_header_strip_state();

// [SECTION] Visibility

// Decides whether the header of the window swapped in is shown this frame and stores it in
// g_header_shown. Call inside the window (its rectangle is the one ImGui placed this frame).
bool update_header_visibility();

// [SECTION] Titles

// The strip's title before the window number and shortening: player, dead player or view name, and
// the fight label when `tb_fight` asks for it.
std::string header_strip_title();
// The fight time text: the fight's duration, or "0:00" without a fight.
std::string header_time_text();
// "Klick: DPS / Gesamt / %" or "Klick: pro s / Gesamt", null outside "dmg" and "taken".
const char* title_click_tooltip();
// The status dot's tooltip for a local or a companion model.
const char* source_tooltip();
// True while the mouse is over the rectangle and over the window being drawn (or one of its child
// windows), so a tooltip never shows through another window lying on top.
bool hovering_own_rect(ImVec2 min, ImVec2 max);

// [SECTION] Share

// The Discord-ready list of the window's model ("**title**", a code block of the first 10 rows,
// "QEL Kestrix"); false for a view without a value list or a model without rows.
bool build_share_text(std::string& out);
// Puts the share text on the clipboard with its toast, or shows why there is none.
void share_current_list();

// [SECTION] The strip and the table designs' header

// The old-companion warning below either header kind.
void draw_old_companion_warning();
// The strip, the notice, the warning, the content, the right-click rule and the popups of a table
// design window. `header_font` null: the current font.
void draw_table_design_header(const MeterPalette& palette, ImFont* header_font, bool locked_click_through);
