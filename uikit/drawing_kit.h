// Small drawing routines shared by the meter window, the views, the player and detail windows and
// the options: measuring and shortening texts, keeping items on one line, icon and gear buttons,
// kept geometry, choice-button rows, the missing-module notice, the dark style of the auxiliary
// windows and the fight names of the fight lists. How a text looks (its effect, its shade on a
// ground, kept text) is uikit/text_look.h; where its lines break is uikit/line_breaking.h.
//
// [SECTION] Window state
// [SECTION] Measuring and layout
// [SECTION] Tooltips
// [SECTION] Buttons
// [SECTION] Kept geometry
// [SECTION] Choice buttons
// [SECTION] Notices and styles
// [SECTION] Fight names
//
// Everything draws through ImGui into the current window and keeps no state of its own (kept
// geometry belongs to its callers). Colours are 0xAABBGGRR; g_fairy_look (uikit/palette.h) switches
// the icon button to the fairy colours.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "uikit/palette.h"
#include "uikit/vector_icons.h"

struct FightEntry;

// [SECTION] Window state

// Test mode with invented rows (switched by the options); the content shows the bars view then.
extern uint8_t g_test_mode;

// Font for numbers while a meter window is drawn, null otherwise.
extern ImFont* g_number_font;

// [SECTION] Measuring and layout

// Width in pixels of `text` in `font` (null: the current font) at the current font size: one
// unbounded line, not rounded.
float measure_text_width(ImFont* font, std::string_view text);
// `text` unchanged when it fits; else shortened by whole UTF-8 characters, trailing blanks removed,
// with "..." appended after at least the first character (dots alone would name nothing); empty
// where not even the first character and "..." fit.
std::string ellipsize_to_width(ImFont* font, std::string_view text, float max_width);
// ImGui::BeginCombo with `preview` cut as above to the room left of the combo's arrow: ImGui itself
// clips a preview there mid-letter, without a mark. The combo's width is the next item's
// (SetNextItemWidth) or the window's item width, as for BeginCombo.
bool begin_combo_cut(const char* id, std::string_view preview, ImGuiComboFlags flags = 0);
// `text` (a name or title) cut as above to `share` of the display's width, so the tooltip or list
// it is in stays on the screen and keeps what follows it; two names on one line take a quarter each.
// Whole while the display has no size yet.
std::string ellipsize_to_screen(std::string_view text, float share = 0.5f);
// The label's width as ImGui measures it (a "##" part included) plus both horizontal frame paddings.
float measure_button_width(const char* label);
// Keeps the next item on the current line when it ends at or before the content region's right edge.
void same_line_if_fits(float next_item_width);

// [SECTION] Tooltips

// ImGui::BeginTooltip, with a padding of at least k_tooltip_least_padding_x and _y where the window it opens
// from draws without one (the dark windows, the lock overlay): a tooltip takes its padding from the
// style in force at its start, and without one its text runs into its border and its outer glyphs
// are clipped. Opened from a meter window's rows in Chinese it draws in the Chinese font at the
// interface's size, as the loader's font draws it in English, not in the one built at `fsize`. End
// with end_tooltip.
void begin_tooltip();
// begin_tooltip with its text as large as the text of the window it opens from: a window drawn at a
// font scale of its own (the options window at `oscale`) would otherwise be explained in letters of
// the unscaled size. End with end_tooltip.
void begin_tooltip_at_text_size();
// Ends a tooltip of begin_tooltip or begin_tooltip_at_text_size (and the font it pushed).
void end_tooltip();
// A tooltip holding `text` as it stands.
void draw_tooltip(std::string_view text);
// The same at the interface's size, whatever size the window it explains draws at: in the loader's
// font, or while the Chinese font is pushed in the Chinese font built at that size.
void draw_interface_tooltip(std::string_view text);
inline constexpr float k_tooltip_least_padding_x = 6.0f;
inline constexpr float k_tooltip_least_padding_y = 4.0f;

// [SECTION] Buttons

// A square button with a vector icon; `tooltip` (already translated, may be null) shows on hover,
// at the interface's size.
// True on the frame it is clicked.
bool draw_icon_button(const char* id, int32_t icon, float size, const char* tooltip);
// The settings button "##set" of the frame height, with a gear in `colour`.
bool draw_gear_button(ImU32 colour);

// [SECTION] Kept geometry
// A row of a meter list draws the same shapes and texts frame after frame while its value stands
// still. KeptGeometry keeps everything such a piece put into the draw list (vertices, and indices
// relative to its first vertex) with the draw list's state it was drawn in; while the caller's own
// inputs are unchanged, a replay copies it back, and the draw list receives the same vertices,
// indices and command counts as from drawing it again. A piece that started a command of its own
// (a texture, a clip rectangle, the 16-bit index wrap) is not kept. Render thread only.

struct DrawListState {
    ImVec4 clip_rect;
    ImTextureID texture = nullptr;
    int flags = 0;
    float fringe_scale = 0;
    // What shapes read of the draw list's shared data (the pointer itself differs between the
    // windows of one context: only the values count).
    ImVec2 white_pixel;
    const void* line_uvs = nullptr;
    float curve_tolerance = 0, circle_error = 0;
};

struct KeptGeometry {
    bool valid = false;
    DrawListState state;
    int reserve_slack = 0; // what the piece's own reservations asked beyond what it used
    unsigned int first_index = 0; // the draw list's vertex index the piece started at
    std::vector<ImDrawVert> vertices;
    std::vector<ImDrawIdx> indices; // as drawn, from first_index on
};

// Where a piece starts in the draw list.
struct GeometryMark {
    int vertices = 0, indices = 0, commands = 0;
    unsigned int current_index = 0;
    DrawListState state;
};

GeometryMark mark_geometry(ImDrawList* draw_list);
// Keeps what was drawn since `mark`; `reserve_slack` bounds what the piece's reservations asked for
// beyond the vertices they used (texts reserve four per byte). Not kept (valid false) when the
// piece changed the command list.
void keep_geometry(ImDrawList* draw_list, const GeometryMark& mark, int reserve_slack, KeptGeometry& kept);
// Copies a kept piece back when the draw list is in the state it was drawn in and its 16-bit indices
// cannot wrap on the way; false (nothing drawn) otherwise. The caller compares its own inputs first.
bool replay_geometry(ImDrawList* draw_list, const KeptGeometry& kept);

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
// Pushes the current popup background at full alpha (one colour to pop): a host's style may let what
// lies under a popup or tooltip show through.
void push_opaque_popup_background();

// [SECTION] Fight names

// "Trash · {} Kämpfe" with the merged count for a trash aggregate, else the translated name.
std::string format_fight_name(const FightEntry& entry);
