// Row helpers of the options sections and the loader-tab panel: labels, the clamped sliders and
// drags, value combos, button rows built from plain tables, and the few lines that both UIs show.
//
// [SECTION] Texts
// [SECTION] Sliders and drags
// [SECTION] Value rows
// [SECTION] Shared lines
//
// A slider or drag never stores a value outside its range: ImGui clamps typed input (AlwaysClamp),
// the stored value is clamped again after the write, and a typed value that is not a finite number
// is refused (the setting keeps its value). Render thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "uikit/drawing_kit.h"
#include "uikit/setting_widgets.h"

struct MeterPalette;

// [SECTION] Texts

// The translated text in the palette's dim text colour.
void draw_row_label(const char* german, const MeterPalette& palette);
// An already formatted or translated text in a colour (never as a format).
void draw_coloured_text(ImU32 colour, const std::string& text);
void draw_coloured_text(const ImVec4& colour, const std::string& text);

// A translated or formatted text as grey help, wrapped at the window edge.
void draw_help_line(const std::string& text);
// `text` with every "%" doubled, for a translated word that ImGui shows through a format.
std::string escape_format(const std::string& text);

// [SECTION] Sliders and drags
// `label` is a German text (translated, with the id kept after "##") or an id beginning "##".
// Every one is `width` wide (10 font sizes when 0) and marks the settings dirty on a change.

bool slider_int_setting(const char* label, int32_t* value, int32_t lo, int32_t hi, const char* format,
                        float width = 0);
bool slider_float_setting(const char* label, float* value, float lo, float hi, const char* format,
                          float width = 0);
bool drag_float_setting(const char* label, float* value, float speed, float lo, float hi, const char* format,
                        float width = 0);
// The window opacity as a percent slider: shows opacity x 100 + 0.5 truncated, stores value / 100
// within 0..1.
bool opacity_percent_slider(const char* label, float width = 0);

// The label a widget gets: the translation, keeping an "##id" part; an "##" id unchanged.
std::string widget_label(const char* german);

// [SECTION] Value rows

struct IntOption {
    int32_t value;
    const char* german; // translated for the button, or shown as it stands when `plain`
    bool plain = false;
};
struct KeyOption {
    const char* key;
    const char* german;
    bool plain = false;
};

std::vector<IntChoice> int_choices(std::initializer_list<IntOption> options);
std::vector<KeyChoice> key_choices(std::initializer_list<KeyOption> options);

// A combo over `values`, showing the index whose value equals the setting (or `fallback`);
// choosing an item stores its value. True on a choice.
bool value_combo(const char* label, int32_t* setting, std::initializer_list<IntOption> options, int32_t fallback,
                 float width = 0);

// The bar style combo over `bar`: the nine styles, an unknown key shown as the first.
bool draw_bar_style_combo(const char* label, float width);

// [SECTION] Shared lines

// "Ohne Programm – Werte vom Addon" (dim) for a local model, else "Mit Programm verbunden" (green).
void draw_connection_line(const MeterPalette& palette);
inline const ImVec4 k_connected_green(0.345f, 0.784f, 0.471f, 1.0f);
// "Spieler im Squad: N" of the window's model.
std::string format_known_players_line();
