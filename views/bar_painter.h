// The bar painter: every value bar of the meter views, in the style the `bar` setting names, the soft
// gradient bar of the fairy design, and the two gradient fills they are made of.
//
// [SECTION] Bar styles
// [SECTION] Colour arithmetic
// [SECTION] Gradient fills
// [SECTION] Bars
//
// Everything draws into the given draw list in screen coordinates and keeps no state. Colours are
// 0xAABBGGRR. The gradients recolour the vertices of one rounded fill instead of drawing slices, so a
// bar costs the same number of vertices whatever its length.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <imgui.h>

// [SECTION] Bar styles

// One row of the style table: the key is what the `bar` setting holds, the label what the options
// show (a German source text). Rows with both colours 0 paint with the bar's own colour; the others
// paint a fixed two-colour gradient with a narrow edge in the bar's colour.
struct BarStyle {
    const char* key;
    const char* label;
    uint32_t colour_a;
    uint32_t colour_b;
};

inline constexpr size_t k_bar_style_count = 9;
extern const BarStyle k_bar_styles[k_bar_style_count];

// The row whose key equals `key` exactly, null for anything else (a hand-edited file may hold any text).
const BarStyle* find_bar_style(std::string_view key);
// True for a row with its own two gradient colours ("sunset" to "aurora").
inline bool is_fixed_gradient_style(const BarStyle* style)
{
    return style && (style->colour_a != 0 || style->colour_b != 0);
}

// [SECTION] Colour arithmetic
// Channels are truncated toward zero, as the styles are specified.

// Red, green and blue multiplied by `factor`; alpha replaced by `alpha`.
uint32_t scale_colour_rgb(uint32_t colour, float factor, uint32_t alpha);
// Each of red, green and blue moved `part` of the way to 255; alpha replaced by `alpha`.
uint32_t lighten_colour_rgb(uint32_t colour, float part, uint32_t alpha);
inline uint32_t colour_alpha(uint32_t colour) { return colour >> 24; }
inline uint32_t with_alpha(uint32_t colour, uint32_t alpha) { return (colour & 0x00ffffffu) | (alpha << 24); }
// Alpha multiplied by `factor`, truncated.
uint32_t scale_alpha(uint32_t colour, float factor);

// AddRectFilled with the rounding on all four corners in both ImGui versions.
void fill_rounded_rect(ImDrawList* draw_list, ImVec2 p0, ImVec2 p1, uint32_t colour, float rounding);
void outline_rounded_rect(ImDrawList* draw_list, ImVec2 p0, ImVec2 p1, uint32_t colour, float rounding,
                          float thickness);

// [SECTION] Gradient fills

// A rounded rectangle whose colour runs from `colour_a` at the bottom edge to `colour_b` at the top.
// Nothing when it is less than 1 pixel high. The anti-aliased fringe stays transparent.
void fill_rect_gradient_vertical(ImDrawList* draw_list, ImVec2 p0, ImVec2 p1, uint32_t colour_a, uint32_t colour_b,
                                 float rounding);
// The same from `colour_a` at the left edge to `colour_b` at the right; nothing below 1 pixel of width.
void fill_rect_gradient_horizontal(ImDrawList* draw_list, ImVec2 p0, ImVec2 p1, uint32_t colour_a,
                                   uint32_t colour_b, float rounding);

// [SECTION] Bars

// The fairy design's bar: darker toward the bottom (row bars) or toward the right (`horizontal` set:
// the columns of the column chart), a faint sheen and a light outline.
void draw_gradient_bar(ImDrawList* draw_list, ImVec2 p0, ImVec2 p1, uint32_t colour, float rounding,
                       uint8_t horizontal);
// One row bar in the style of the global `bar` setting (the fairy bar while g_fairy_look is set).
// `emphasised` strengthens the sheen (the picture design's row list).
void draw_styled_bar(ImDrawList* draw_list, ImVec2 p0, ImVec2 p1, uint32_t colour, float rounding,
                     uint8_t emphasised);
// The fill of such a bar at `t` of its length (0 left, 1 right), with its alpha, without the sheen
// (the fairy bar: the middle of its gradient): what a text drawn on the bar stands on.
uint32_t styled_bar_fill_at(uint32_t colour, float t);
// The same from the bar's start to its end, for many `t` without looking the style up each time.
struct StyledBarFill {
    uint32_t start, end;
    uint32_t at(float t) const;
};
StyledBarFill styled_bar_fill(uint32_t colour);
// The sheen such a bar lays over the upper part of its fill (below 0.42 of its height, 2 pixels in
// from its ends, on bars wider than 6 pixels; the "details" style's highlight over its upper half at
// its strongest); 0 for the styles without one.
uint32_t styled_bar_sheen(uint8_t emphasised);
