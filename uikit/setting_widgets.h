// The small setting widgets that the options window, the loader-tab panel, the saved-profile block
// and the player window's tab row share: each draws one labelled control inside the caller's window
// and edits one field of g_settings in place (the window swapped in, or all windows for a global key).
//
// [SECTION] Tables
// [SECTION] Font picker state
// [SECTION] Widgets
// [SECTION] Values behind the widgets
// [SECTION] Item notes
//
// Render thread only. Every visible German text goes through translate when drawn; "##" ids never do.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <imgui.h>

struct MeterPalette;

// [SECTION] Tables

// One option of an integer button row; `label` is already translated. Callers build the list anew
// every frame.
struct IntChoice {
    int32_t value;
    std::string label;
};

// The twelve boons of the picker, in the bit order of `bhide` and `bamps` (bit n = row n).
struct BoonPickerRow {
    const char* name; // shown untranslated
    uint32_t buff_id;
};
inline constexpr int k_boon_picker_count = 12;
extern const BoonPickerRow k_boon_picker_rows[k_boon_picker_count];
// Every boon hidden but Quickness and Alacrity.
inline constexpr int32_t k_bhide_quickness_alacrity_only = 4083;

// The German display name of a view key (from the view combo's table); anything unknown counts as "dmg".
const char* view_display_name(const char* key);

// The heading gold of the options: (1.0, 0.8, 0.251).
inline const ImVec4 k_heading_gold(1.0f, 0.8f, 0.251f, 1.0f);

// [SECTION] Font picker state

extern uint8_t g_font_registry_primed;
extern const void* g_font_hover_key;
extern double g_font_hover_since;
extern double g_last_font_load;
// Load: the picker state back to its start.
void reset_font_picker_state();

// [SECTION] Widgets

void draw_section_heading(const char* german);
// A wrapped tooltip (24 font sizes) while the previous item is hovered.
void draw_hover_help(const char* german);
bool draw_setting_checkbox(const char* german, uint8_t* flag);
// The same over a 32-bit flag setting.
bool draw_setting_checkbox(const char* german, int32_t* flag);
bool draw_index_combo(const char* label, int32_t* index, const std::vector<std::string>* items, float width);
bool draw_int_choice_buttons(const char* id, int32_t* setting, const std::vector<IntChoice>* choices,
                             const MeterPalette& palette);
void draw_labelled_combo(float label_width, float font_size, const char* id, const char* german, int32_t* index,
                         const std::vector<std::string>* items);
void draw_language_choice(const char* id, const MeterPalette& palette);
// How wide draw_language_choice's row of buttons is drawn here.
float measure_language_choice_width();
// `buffer` is one of the 12-byte font settings.
void draw_font_picker(const char* label, char* buffer, bool offer_same_as_text);
bool draw_header_hide_delay(const char* label);
void set_window_colour(float r, float g, float b);
std::string format_window_label(int32_t window_index);
void draw_boon_picker(const char* table_id, const MeterPalette& palette);

// [SECTION] Values behind the widgets

// The header hide delay from a slider value: to the nearest half second (half away from zero),
// within 0..5; a value that is not finite gives `current`.
float header_hide_delay_from_slider(float value, float current);
// "#rrggbb" of three channels 0..1 (each the integer part of channel x 255 + 0.5, kept in 0..255).
std::string window_colour_text(float r, float g, float b);

// [SECTION] Item notes
// Tests find the controls they click through these notes: after each named control the widgets
// report its rectangle here when a receiver is set. Null in the add-on.
using OptionItemReceiver = void (*)(const char* name, ImVec2 min, ImVec2 max);
extern OptionItemReceiver g_option_item_receiver;
// Reports the last item under `name`.
inline void note_option_item(const char* name)
{
    if (g_option_item_receiver)
        g_option_item_receiver(name, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
}
