// Small drawing routines shared by the meter window, the views, the player and detail windows and
// the options: measuring and shortening texts, keeping items on one line, icon and gear buttons,
// text with a shadow or outline, choice-button rows, the missing-module notice, the dark style of the
// auxiliary windows, grey help text and the fight names of the fight lists.
//
// [SECTION] Window state
// [SECTION] Measuring and layout
// [SECTION] Tooltips
// [SECTION] Buttons
// [SECTION] Text
// [SECTION] Kept text
// [SECTION] Kept geometry
// [SECTION] Choice buttons
// [SECTION] Notices and styles
// [SECTION] Fight names
//
// Everything draws through ImGui into the current window and keeps no state of its own (kept texts
// belong to their callers). Colours are 0xAABBGGRR; g_fairy_look (uikit/palette.h) switches the icon
// button and the text effect to the fairy colours.
#pragma once
#include <cfloat>
#include <cstdint>
#include <functional>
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
// are clipped. End with ImGui::EndTooltip.
void begin_tooltip();
// A tooltip holding `text` as it stands.
void draw_tooltip(std::string_view text);
inline constexpr float k_tooltip_least_padding_x = 6.0f;
inline constexpr float k_tooltip_least_padding_y = 4.0f;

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
// The colour in which draw_text_effect's drawing of `colour` reads over the opaque `under` (its
// outline, where the effect draws one, counted as what it reads against): `colour` itself where it
// stands out by k_readable_contrast or more, else the nearest shade of its hue that does.
ImU32 text_colour_over(ImU32 colour, uint32_t under);
// Whether draw_text_effect's own drawing of `colour` reads over the opaque `under`.
bool text_reads_over(ImU32 colour, uint32_t under);
// draw_text_effect over the opaque colour `under`, so that the text reads: where `colour` stands out
// less than k_readable_contrast from what it lies on, a light text on a light ground gets an
// outline, any other text_colour_over's shade.
void draw_text_effect_over(ImDrawList* draw_list, ImFont* font, float font_size, ImVec2 pos, ImU32 colour,
                           std::string_view text, uint32_t under);
// One text drawn in layers (the effect's copies, then the text itself), each as AddText draws it.
inline constexpr int k_text_effect_max_layers = 9;
struct TextLayers {
    ImFont* font = nullptr; // null: the current font
    float size = 0;         // 0: the draw list's font size
    int count = 0;
    ImVec2 positions[k_text_effect_max_layers];
    ImU32 colours[k_text_effect_max_layers] = {};
    // Every glyph is written, none dropped against the clip rectangle (for text that is moved after
    // it is written, such as turned text; a text with a line break is clipped all the same).
    bool unclipped = false;
    // The glyphs whose middle lies at or right of `split_x` take `right_colours` (a text that a
    // bar's end divides); FLT_MAX: none. A text with a line break is drawn in `colours` alone.
    float split_x = FLT_MAX;
    ImU32 right_colours[k_text_effect_max_layers] = {};
};
// The layers of the `tfx` effect for text at `pos`: the shadow at `shadow_offset` or the eight
// outline copies in the effect colour, then the text itself.
void text_effect_layers(ImFont* font, float font_size, ImVec2 pos, ImU32 colour, ImVec2 shadow_offset, TextLayers& out);
// The layers of the effect at `pos` for `colour` over the opaque `under`, in text_colour_over(colour,
// under); a text shaded darker than its ground goes without the shadow, which would only blur it.
void readable_text_layers(ImFont* font, float font_size, ImVec2 pos, ImU32 colour, uint32_t under, TextLayers& out);
// The same for a text that the edge at `split_x` divides (a bar ending under it): the glyphs whose
// middle lies left of the edge read over `left_under`, the others over `right_under`.
void readable_split_layers(ImFont* font, float font_size, ImVec2 pos, ImU32 colour, float split_x,
                           uint32_t left_under, uint32_t right_under, TextLayers& out);
// The same over a ground that changes under the text (a bar's gradient): the shade reads on each of
// the `count` opaque `unders` (at most k_readable_grounds_max), the shadow kept unless the shade is
// darker than the darkest of them; for a divided text, so does its left side on `left_unders`.
inline constexpr int k_readable_grounds_max = 8;
ImU32 text_colour_over_all(ImU32 colour, const uint32_t* unders, int count);
void readable_text_layers(ImFont* font, float font_size, ImVec2 pos, ImU32 colour, const uint32_t* unders, int count,
                          TextLayers& out);
void readable_split_layers(ImFont* font, float font_size, ImVec2 pos, ImU32 colour, float split_x,
                           const uint32_t* left_unders, int left_count, uint32_t right_under, TextLayers& out);
// `text` drawn once per layer, in order, each exactly as ImDrawList::AddText would draw it (the same
// vertices, indices and commands), with the glyphs looked up once for all layers and without
// AddText's per-call work. `layer_quads` (optional) receives each layer's glyph quads, -1 for a layer
// not drawn at all (transparent, or above or below the clip rectangle). False when nothing was drawn
// or the text has a line break (then drawn through AddText, which these counts do not describe).
bool add_text_layers(ImDrawList* draw_list, const TextLayers& layers, std::string_view text, int* layer_quads);
// The translated German text wrapped at the window's right edge as draw_wrapped_text wraps it.
void draw_translated_text_wrapped(const char* german);
// The same in grey.
void draw_help_text(const char* german);
// `text` wrapped by wrap_text_lines at the window's right edge, or at `wrap_pos_x` (in the window's
// own coordinates, as ImGui::PushTextWrapPos takes it) when that is above 0: a tooltip grows to fit
// its text and has no edge of its own to wrap at.
void draw_wrapped_text(std::string_view text, float wrap_pos_x = 0.0f);
// `text` with line breaks where the next piece would run past `width`: at blanks, and between two
// characters where one is Chinese, Japanese or Korean (never before a closing mark such as "，" or
// ")" nor after an opening one); never inside a number with its unit ("100 %", "3 s"). The blank at
// a break is dropped; a piece wider than `width` is broken between its characters, by the same marks'
// rule where the line leaves room for it.
std::string wrap_text_lines(std::string_view text, float width, const std::function<float(std::string_view)>& measure);

// [SECTION] Kept text
// A meter's texts stay the same for many frames while their glyph vertices cost the most of a row.
// A TextLayersCache keeps what add_text_layers wrote for one text together with every input:
// drawing the same text with the same layers, font, size and clip rectangle again copies the kept
// vertices (the draw list receives the same bytes and commands as from AddText). The glyphs are the
// one input that can change behind a text's back (a font atlas rebuilt between frames), so a
// GlyphGuard keeps a copy of every glyph its kept texts were made from; check_glyph_guard compares
// them with the font and starts a new generation on any difference. Replays need a guard checked in
// the same frame. Render thread only.

inline constexpr size_t k_glyph_guard_max = 2048;

struct GlyphGuard {
    struct Entry {
        ImWchar c = 0;
        bool present = false;
        ImFontGlyph glyph;
    };
    const ImFont* font = nullptr;
    float font_size = 0;
    uint32_t generation = 0;
    const ImGuiContext* checked_context = nullptr;
    int checked_frame = -1;
    std::vector<Entry> entries;  // each character once
    std::vector<uint64_t> noted; // one bit per character below 65536 that has an entry
};

struct TextLayersCache {
    bool valid = false;
    std::string text;
    const ImFont* font = nullptr;
    float size = 0;
    ImVec2 clip_min, clip_max;
    int count = 0;
    bool unclipped = false;
    float split_x = 0;
    ImVec2 positions[k_text_effect_max_layers];
    ImU32 colours[k_text_effect_max_layers] = {};
    ImU32 right_colours[k_text_effect_max_layers] = {};
    int quads[k_text_effect_max_layers] = {};
    std::vector<ImDrawVert> vertices;
    const GlyphGuard* guard = nullptr;
    uint32_t generation = 0;
};

// Once per frame before replaying texts of `font` (null: the current font) kept under this guard.
void check_glyph_guard(GlyphGuard& guard, const ImFont* font);
// Replays the kept vertices when every input equals the kept one; false (nothing drawn) otherwise.
bool replay_text_layers(ImDrawList* draw_list, const TextLayers& layers, std::string_view text,
                        const TextLayersCache& cache, const GlyphGuard& guard);
// Keeps the vertices from `first_vertex` to the end of the draw list, which add_text_layers has just
// written for these inputs (with its `layer_quads`), possibly moved in place by the caller.
void record_text_layers(ImDrawList* draw_list, const TextLayers& layers, std::string_view text, int first_vertex,
                        const int* layer_quads, TextLayersCache& cache, GlyphGuard& guard);
// draw_text_effect through a kept text.
void draw_text_effect(ImDrawList* draw_list, ImFont* font, float font_size, ImVec2 pos, ImU32 colour,
                      std::string_view text, TextLayersCache& cache, GlyphGuard& guard);
// `layers` drawn through a kept text.
void draw_text_layers(ImDrawList* draw_list, const TextLayers& layers, std::string_view text, TextLayersCache& cache,
                      GlyphGuard& guard);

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
