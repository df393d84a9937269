// The sections of the options window: `draw_options_section` draws the body of one section for the
// meter window swapped in, with the options window's palette.
//
// Sections 0 to 7 (options_sections_a.cpp): view, data, rows, row texts, title bar, window body,
// status bar, automatic hiding. Sections 8 to 14 (options_sections_b.cpp): designs and fonts,
// picture design, fairy design, tooltips, profiles and templates, streamer tools, information.
#pragma once
#include <cstdint>
#include <string>

struct MeterPalette;

// Indices outside 0..14 draw nothing.
void draw_options_section(int32_t section, const MeterPalette& palette);
// Sections 8 to 14.
void draw_options_section_b(int32_t section, const MeterPalette& palette);

// The sample value line of the row texts: an invented row (total 1234567, 25321 per second) whose
// share of the total reads 15 % and of the best row 80 %, in the current text settings.
std::string format_sample_value_line();

// The ten window colour presets of the colour popup.
inline constexpr int k_window_colour_preset_count = 10;
extern const char* const k_window_colour_presets[k_window_colour_preset_count];

// [SECTION] Rows shared with the loader-tab panel

inline constexpr int k_design_choice_count = 4;
// The labels of the four designs, in design order (German).
extern const char* const k_design_choice_labels[k_design_choice_count];
// "Standardbilder" asked for its confirmation; shared by both options UIs.
extern uint8_t g_standard_images_confirm;

// The `fsize` slider from 9 to 28: 9 (the default size, stored as 0) shows "Standard".
bool font_size_slider(const char* id, float width);
// The picture design's level values: where they come from, read-only or editable, and the
// default-pictures button while the companion supplies the view. `panel` adds the switch times.
void draw_picture_design_values(bool panel);
// The three template buttons (and "Rückgängig" while an undo text is kept); the panel shows wider
// tooltips and a tooltip on "Rückgängig".
void draw_template_buttons(bool panel);
// "Profil kopieren" and "Profil einfügen".
void draw_profile_copy_paste();
// Section 12.
void draw_profiles_section(const MeterPalette& palette);
