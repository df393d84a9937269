// The value view of "dmg", "taken", "cc" and "heal": upright columns side by side (the column chart,
// `orient` 1) or one of the two row lists; the helpers that the value views share; the text turned a
// quarter turn. The polyline of long value series is in views/value_series.h.
//
// [SECTION] Shared by the value views
// [SECTION] Value view
// [SECTION] Column chart
// [SECTION] Rotated text
//
// Render thread only, inside the current window's frame. What is kept between frames: the bar
// animation of the window (g_bar_anim) and, per window, the column texts with their drawn vertices
// and the names' widths, each checked against what it was made from before it is used.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>

#include "uikit/palette.h"
#include "uikit/text_look.h"
#include "views/row_order.h"
#include "views/value_series.h"

struct GlyphGuard;
struct LiveViewModel;
struct PlayerRow;
struct TextLayersCache;

// [SECTION] Shared by the value views

// Bar colours of `bcol` 1, by subgroup n (index n - 1 modulo 8; index 7 for a subgroup below 1).
inline constexpr uint32_t k_subgroup_colours[8] = {0xffd59b5bu, 0xff537be0u, 0xff70c06cu, 0xffd66bc8u,
                                                   0xff50c0e0u, 0xffc1c14fu, 0xff8060e0u, 0xffaa9c96u};
uint32_t subgroup_colour(int32_t subgroup);
// The colour `bcol` 2 gives every bar: one for the picture design, one for every other design.
inline constexpr uint32_t k_bcol_picture_colour = 0xffc878ffu;
inline constexpr uint32_t k_bcol_plain_colour = 0xff6ab2d8u;
// A row's bar or column colour: `bcol` 2 the design colour, 1 the subgroup colour, else its own.
uint32_t value_bar_colour(const PlayerRow& row, int32_t bcol, bool picture_design);

// The easing factor of the bar animation for a frame of `dt` seconds: 1 - e^(-9 dt); a first frame
// or a stall (dt not above 0 or above 0.5) eases as a frame of 0.1 s.
float bar_ease_factor(float dt);
float bar_ease_factor(); // for ImGui's frame time
// The 24-bit hash behind the fairies' phases: v ^= v >> 15, v *= 0x85ebca77, (v & 0xffffff) ^ (v >> 13),
// all in 32-bit unsigned arithmetic.
uint32_t fairy_hash(uint32_t seed);
// The phase seed of the fairy at list position i: i * 0x81af14c1 + 0xdaa66d13.
uint32_t fairy_phase_seed(uint32_t i);
inline float smoothstep01(float u) { return u * u * (3.0f - 2.0f * u); }
// A colour moved 70 % of the way to white, opaque: the fairies' tint.
uint32_t fairy_tint(uint32_t colour);
// Width of `text` in `font` (null: the current font) at `size` pixels.
float text_width_at(ImFont* font, float size, std::string_view text);
// The name a value row shows: the account with `who` 1 when it has one, else the character name.
std::string_view display_name(const PlayerRow& row, int32_t who);

// What a measured text width depends on besides the text: the font, the size it is measured at, and
// what of the font changes when its atlas is rebuilt (the ImFont object itself may stay). The value
// views keep texts and widths from frame to frame while this stays the same.
struct MeasureFontKey {
    const ImFont* font = nullptr;
    float size = 0;
    float font_size = 0; // the font's own size
    int glyph_count = 0;
    const void* glyphs = nullptr;
    const void* advances = nullptr;

    bool operator==(const MeasureFontKey&) const = default;
};
// The key of `font` (null: the current font) at `size` pixels.
MeasureFontKey measure_font_key(ImFont* font, float size);
// True when both hold the same bits: a cached text of -0 is not the text of 0.
bool same_bits(double a, double b);

struct LoaderTexture;
// Specialisation textures looked up once per list and frame: 50 rows share a few dozen names, and
// a texture not ready yet is asked for again in the next frame. The records are only borrowed for
// the frame (the image cache owns them); clear() before every list.
struct SpecTextureMemo {
    std::vector<std::pair<std::string_view, const LoaderTexture*>> seen;

    void clear() { seen.clear(); }
    // The ready texture of `spec` (null: none, or not ready); `spec` must outlive the list.
    const LoaderTexture* get(const std::string& spec);
};

// [SECTION] Value view
// draw_value_bars (palette, available size) is declared with the other views in views/view_dispatch.h.

// [SECTION] Column chart

// Where the columns go in one frame, worked out before anything is drawn.
struct ColumnChartPlan {
    bool fits = false;          // false: the classic row list is drawn instead
    float font_size = 0;
    ImVec2 origin;              // top-left of the area (the cursor when the chart began)
    ImVec2 size;                // the available size
    float top_edge = 0;
    float bottom_edge = 0;      // the base line of the columns
    float column_height = 0;
    float icon_size = 0;        // 0 without specialisation icons
    float gap = 0;
    float unit_width = 0;       // width of a column of weight 1
    float scale_max = 1;
    bool level_marks = false;
    bool picture_column = false; // the own column shows the level picture
    int32_t picture_level = 0;   // the level whose picture it shows
    ValueRowSelection columns;   // fitted and ordered; `self_appended` as after the fit
};

// Plans the chart of the current window at `origin` in `available` for the current font. The model's
// rows are borrowed by `out.columns`.
void plan_column_chart(const LiveViewModel& model, const MeterPalette& palette, ImVec2 origin, ImVec2 available,
                       ColumnChartPlan& out);
// Draws the column chart of the current window; false (nothing drawn) when the columns do not fit.
// Every window keeps its columns' texts (and the plan its names' widths) from frame to frame and
// makes them again when a row, the settings they come from or a font changes.
bool draw_column_chart(const MeterPalette& palette, ImVec2 available);
// Forgets the kept column texts and name widths of every window.
void reset_column_text_caches();

// [SECTION] Rotated text

// `text` turned a quarter turn so that it reads upward from `pivot`, its glyph height to the right of
// it, with the `tfx` effect (the fairy look's outline when `tfx` is 0). font null: the current font.
void draw_rotated_text(ImDrawList* draw_list, ImFont* font, float size, ImVec2 pivot, ImU32 colour,
                       std::string_view text);
// The same through a kept text (uikit/drawing_kit.h), which holds the turned vertices.
void draw_rotated_text(ImDrawList* draw_list, ImFont* font, float size, ImVec2 pivot, ImU32 colour,
                       std::string_view text, TextLayersCache& cache, GlyphGuard& guard);
