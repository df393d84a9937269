// Small pieces the table and event views share: setting texts as views, the bright fairy look, a
// line of dim text, coloured text, the room a row list's names keep, hovering in a locked
// click-through window, and nested regions that keep the font size.
//
// [SECTION] Settings
// [SECTION] Text
// [SECTION] Room for names
// [SECTION] Hovering
// [SECTION] Nested regions
//
// Render thread only.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <imgui.h>

#include "core/settings.h"
#include "uikit/palette.h"

// [SECTION] Settings

inline std::string_view setting_view(const char* buffer, size_t size) { return std::string_view(buffer, strnlen(buffer, size)); }
#define QEL_SETTING_VIEW(field) setting_view(g_settings.field, sizeof(g_settings.field))

// The fairy design with `fy_br` above 65: the views' signal colours turn darker.
bool bright_fairy_look();
// The window is `locked` and `clickthru`: clicks on rows are ignored, tooltips still show.
bool locked_click_through();

// The down, death and condition colours of the event views, darker in the bright fairy look.
struct EventColours {
    uint32_t down, death, condition;
};
EventColours event_colours();
// "%.1f" with a decimal comma unless the current model is English-style.
std::string format_one_decimal(double value);

// [SECTION] Text

// The translated German text in the palette's dim colour, wrapped at the window's right edge.
void draw_dim_text(const MeterPalette& palette, const char* german);
// `text` (already translated or formatted) in `colour`.
void draw_coloured_text(uint32_t colour, std::string_view text);

// [SECTION] Room for names

// A row list's names share their rows with the values, whose less needed parts (a column, a bracket)
// come in only when no name loses room to them: the part stands when every row's name keeps what it
// shows without it, a long name at least k_long_name_room font sizes of it. Without that, a window
// made wider would cut names that it showed whole a little narrower, where the part did not fit.
inline constexpr float k_long_name_room = 12.0f;
// One row of that test: the name's whole width and its room without the part and with it.
bool name_keeps_its_room(float name_width, float room_without, float room_with, float font_size);

// [SECTION] Hovering

// A locked click-through window takes no mouse input, so ImGui never reports its items hovered. Its
// tooltips still show: the mouse is tested against the rectangle, unless another window lies on top.
bool mouse_in_rect_through_window(ImVec2 min, ImVec2 max);
// The last item is hovered, or, in a locked click-through window, the mouse lies over it.
bool item_hovered_for_tooltip();

// [SECTION] Nested regions

// ImGui draws a child window at its own font scale times its parent's only, so the inner window of a
// scrolling table or a child region inside the content region would fall back to the font's own
// size in a scaled meter window. These two open theirs at the size the view was drawing with.
bool begin_view_table(const char* id, int columns, ImGuiTableFlags flags, ImVec2 outer_size = ImVec2(0, 0),
                      float inner_width = 0.0f);
bool begin_view_child(const char* id, ImVec2 size = ImVec2(0, 0));
