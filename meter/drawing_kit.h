// Small drawing routines shared by the meter window, the views, the player and detail windows and
// the options: measuring and shortening texts, keeping items on one line, icon and gear buttons,
// text with a shadow or outline, choice-button rows, the missing-module notice, the dark style of the
// auxiliary windows, grey help text and the fight names of the fight lists.
//
// [SECTION] Measuring and layout
// [SECTION] Buttons
// [SECTION] Text
// [SECTION] Choice buttons
// [SECTION] Notices and styles
// [SECTION] Fight names
//
// Everything draws through ImGui into the current window and keeps no state. Colours are 0xAABBGGRR;
// g_fairy_look (meter/palette.h) switches the icon button and the text effect to the fairy colours.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "meter/palette.h"
#include "meter/vector_icons.h"

struct FightEntry;

// [SECTION] Measuring and layout

// Width in pixels of `text` in `font` (null: the current font) at the current font size: one
// unbounded line, not rounded.
float measure_text_width(ImFont* font, std::string_view text);
// `text` unchanged when it fits; else shortened by whole UTF-8 characters, trailing blanks removed,
// with "..." appended; "..." alone when no character fits, empty when not even "..." fits.
std::string ellipsize_to_width(ImFont* font, std::string_view text, float max_width);
// The label's width as ImGui measures it (a "##" part included) plus both horizontal frame paddings.
float measure_button_width(const char* label);
// Keeps the next item on the current line when it ends at or before the content region's right edge.
void same_line_if_fits(float next_item_width);

// [SECTION] Buttons

// A square button with a vector icon; `tooltip` (already translated, may be null) shows on hover.
// True on the frame it is clicked.
bool draw_icon_button(const char* id, int32_t icon, float size, const char* tooltip);
// The settings button "##set" of the frame height, with a gear in `colour`.
bool draw_gear_button(ImU32 colour);

// [SECTION] Text

// `text` with the `tfx` effect (0 plain, 1 shadow, 2 outline; the fairy look turns 0 into 2).
// font null: the current font.
void draw_text_effect(ImDrawList* draw_list, ImFont* font, float font_size, ImVec2 pos, ImU32 colour,
                      std::string_view text);
// The translated German text in grey, wrapped at the window's right edge.
void draw_help_text(const char* german);

// [SECTION] Choice buttons

// One option of a choice-button row: the value written into the setting and its label (already
// translated by the caller). Callers build the list every frame.
struct KeyChoice {
    const char* key;
    std::string label;
};

// Sum of measure_button_width of every label (the buttons sit without spacing).
float measure_choice_row_width(const std::vector<KeyChoice>& choices);
// One small button per option on one line, the option equal to `buffer` highlighted. A click copies
// its key into the setting's buffer (bounded, cut at CR or LF), marks the settings dirty and rebuilds
// the window's request; then true. An empty list draws nothing.
bool draw_choice_buttons(const char* id, char* buffer, size_t buffer_size, const std::vector<KeyChoice>& choices,
                         const MeterPalette& palette);

// [SECTION] Notices and styles

// The notice about a missing combat add-on module: the message, the download address and a button
// "Link kopieren" (under `id`) that puts the address on the clipboard, with an orange bar at the left.
void draw_missing_addon_notice(const MeterPalette& palette, std::string_view message, const char* address,
                               const char* id);

inline constexpr int k_dark_window_colour_count = 17;
inline constexpr int k_dark_window_style_var_count = 3;
// Pushes the style of the options, player and detail windows; the caller pops
// k_dark_window_colour_count colours and k_dark_window_style_var_count style values after its window.
void push_dark_window_style();

// [SECTION] Fight names

// "Trash · {} Kämpfe" with the merged count for a trash aggregate, else the translated name.
std::string format_fight_name(const FightEntry& entry);
