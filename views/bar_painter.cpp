// The bar painter.
//
// [SECTION] Bar styles
// [SECTION] Colour arithmetic
// [SECTION] Gradient fills
// [SECTION] Bars
#include "views/bar_painter.h"

#include <algorithm>
#include <cstring>

#include "core/settings.h"
#include "core/ui_text.h"
#include "uikit/palette.h"
#include "uikit/vector_icons.h"

// [SECTION] Bar styles

const BarStyle k_bar_styles[k_bar_style_count] = {
    {"glanz", "Glanz (Klassenfarbe)", 0, 0},
    {"verlauf", "Verlauf (Klassenfarbe)", 0, 0},
    {"flach", "Flach (Klassenfarbe)", 0, 0},
    {"details", k_text_details_bar_style_label, 0, 0}, // the details look is called "Dunkel"
    {"sunset", "Sonnenuntergang", 0xff625effu, 0xff47b3ffu},
    {"ocean", "Ozean", 0xffc86e12u, 0xffe6d620u},
    {"toxic", "Gift", 0xff28a03cu, 0xff3cf0c8u},
    {"ember", "Glut", 0xff1e1e96u, 0xff1e8cf5u},
    {"aurora", "Polarlicht", 0xffe6506eu, 0xff8cc828u},
};

// Compares the whole key, case included. The result points into the static table; for an unknown
// key it is null, which draw_styled_bar and styled_bar_fill hand on to is_fixed_gradient_style.
const BarStyle* find_bar_style(std::string_view key)
{
    for (const BarStyle& s : k_bar_styles)
        if (key == s.key)
            return &s;
    return nullptr;
}

// [SECTION] Colour arithmetic

namespace {

// The sheen over a bar's upper part, brighter on the emphasised bar; the "details" style's highlight
// over its upper half runs from the first colour at its start to the second at its end.
constexpr uint32_t k_sheen = 0x2dffffffu, k_sheen_emphasised = 0x3cffffffu;
constexpr uint32_t k_details_highlight_start = 0x1affffffu, k_details_highlight_end = 0x0affffffu;

// With 0xAABBGGRR the shifts are 0 for red, 8 for green, 16 for blue and 24 for alpha.
uint32_t channel(uint32_t colour, int shift) { return (colour >> shift) & 0xffu; }

uint32_t pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    // Each channel is capped at 255, since a larger value, as from a factor above 1, would spill
    // into the next channel's bits.
    return (std::min(r, 255u)) | (std::min(g, 255u) << 8) | (std::min(b, 255u) << 16) | (std::min(a, 255u) << 24);
}

// Colour of every vertex from `first` on, by its position t (0 at colour A, 1 at colour B); the vertex's
// own alpha (255 inside, 0 on the anti-aliased fringe) scales the result.
template <typename PositionOf>
void recolour_vertices(ImDrawList* dl, int first, uint32_t a, uint32_t b, PositionOf position_of)
{
    const float ca[4] = {float(channel(a, 0)), float(channel(a, 8)), float(channel(a, 16)), float(channel(a, 24))};
    const float cb[4] = {float(channel(b, 0)), float(channel(b, 8)), float(channel(b, 16)), float(channel(b, 24))};
    // Runs to the end of the vertex buffer, so the call must directly follow the fill: anything
    // drawn in between would be recoloured too.
    for (int i = first; i < dl->VtxBuffer.Size; ++i) {
        ImDrawVert& v = dl->VtxBuffer.Data[i];
        // Fringe vertices lie slightly outside the rectangle, where t falls below 0 or above 1;
        // unclamped, a channel could turn negative before its conversion to unsigned.
        const float t = std::clamp(position_of(v.pos), 0.0f, 1.0f);
        uint32_t out[4];
        for (int k = 0; k < 4; ++k)
            out[k] = static_cast<uint32_t>(ca[k] + (cb[k] - ca[k]) * t);
        // With a target alpha of 0xe0, an interior vertex gets 224 * 255 / 255 = 224 and a fringe
        // vertex 0, which keeps the smooth edge.
        out[3] = out[3] * channel(v.col, 24) / 255u;
        v.col = pack(out[0], out[1], out[2], out[3]);
    }
}

// The rounded rectangle as one convex path in opaque white: interior vertices alpha 255, fringe 0.
int add_white_rounded_fill(ImDrawList* dl, ImVec2 p0, ImVec2 p1, float rounding)
{
    const int first = dl->VtxBuffer.Size;
    dl->PathRect(p0, p1, rounding, k_round_all_corners);
    dl->PathFillConvex(0xffffffffu);
    return first;
}

} // namespace

uint32_t scale_colour_rgb(uint32_t colour, float factor, uint32_t alpha)
{
    auto f = [&](int shift) { return static_cast<uint32_t>(float(channel(colour, shift)) * factor); };
    return pack(f(0), f(8), f(16), alpha);
}

// Moves each channel by `part` of its distance to 255, so 0 keeps the colour and 1 gives white: at
// 0.35 a channel of 100 becomes 154.
uint32_t lighten_colour_rgb(uint32_t colour, float part, uint32_t alpha)
{
    auto f = [&](int shift) {
        const float c = float(channel(colour, shift));
        return static_cast<uint32_t>(c + (255.0f - c) * part);
    };
    return pack(f(0), f(8), f(16), alpha);
}

uint32_t scale_alpha(uint32_t colour, float factor)
{
    return with_alpha(colour, static_cast<uint32_t>(float(colour_alpha(colour)) * factor));
}

void fill_rounded_rect(ImDrawList* draw_list, ImVec2 p0, ImVec2 p1, uint32_t colour, float rounding)
{
    draw_list->AddRectFilled(p0, p1, colour, rounding, k_round_all_corners);
}

void outline_rounded_rect(ImDrawList* draw_list, ImVec2 p0, ImVec2 p1, uint32_t colour, float rounding,
                          float thickness)
{
    draw_list->AddRect(p0, p1, colour, rounding, k_round_all_corners, thickness);
}

// [SECTION] Gradient fills

void fill_rect_gradient_vertical(ImDrawList* draw_list, ImVec2 p0, ImVec2 p1, uint32_t colour_a, uint32_t colour_b,
                                 float rounding)
{
    const float h = p1.y - p0.y;
    // Written as a negation so that NaN is turned away along with flat and upside-down rectangles;
    // it also keeps the division by h below sound.
    if (!(h >= 1.0f))
        return;
    const int first = add_white_rounded_fill(draw_list, p0, p1, rounding);
    // t is 0 at the bottom edge and 1 at the top, so colour_a is the lower colour and colour_b the
    // upper one.
    recolour_vertices(draw_list, first, colour_a, colour_b, [&](ImVec2 p) { return (p1.y - p.y) / h; });
}

void fill_rect_gradient_horizontal(ImDrawList* draw_list, ImVec2 p0, ImVec2 p1, uint32_t colour_a,
                                   uint32_t colour_b, float rounding)
{
    const float w = p1.x - p0.x;
    if (!(w >= 1.0f))
        return;
    const int first = add_white_rounded_fill(draw_list, p0, p1, rounding);
    recolour_vertices(draw_list, first, colour_a, colour_b, [&](ImVec2 p) { return (p.x - p0.x) / w; });
}

// [SECTION] Bars

void draw_gradient_bar(ImDrawList* draw_list, ImVec2 p0, ImVec2 p1, uint32_t colour, float rounding,
                       uint8_t horizontal)
{
    const float w = p1.x - p0.x;
    const float h = p1.y - p0.y;
    // Both shades have the fixed alpha 0xe0, so the alpha of `colour` has no effect on the bar.
    // The names give the darkening: 16 % and 30 %.
    const uint32_t d16 = scale_colour_rgb(colour, 0.84f, 0xe0);
    const uint32_t d30 = scale_colour_rgb(colour, 0.7f, 0xe0);
    // The two calls pass the shades in opposite order: the lighter one ends up at the top of a
    // vertical gradient and at the left of a horizontal one, where the highlight below is laid as
    // well.
    if (!horizontal)
        fill_rect_gradient_vertical(draw_list, p0, p1, d30, d16, rounding);
    else
        fill_rect_gradient_horizontal(draw_list, p0, p1, d16, d30, rounding);
    // The highlight is inset by up to 2 pixels per side, so very small bars go without it.
    if (h > 6 && w > 6) {
        if (!horizontal)
            fill_rounded_rect(draw_list, ImVec2(p0.x + 2, p0.y + 1.5f), ImVec2(p1.x - 2, p0.y + 0.3f * h), 0x10ffffffu,
                              rounding);
        else
            fill_rounded_rect(draw_list, ImVec2(p0.x + 1.5f, p0.y + 2), ImVec2(p0.x + 0.3f * w, p1.y - 2), 0x10ffffffu,
                              rounding);
    }
    outline_rounded_rect(draw_list, p0, p1, lighten_colour_rgb(colour, 0.35f, 0x8c), rounding, 1.0f);
}

// styled_bar_fill and styled_bar_sheen repeat this function's choice of style and its formulas to
// tell the colours without drawing. A change to a style here has to be made there too, or their
// answers no longer match the bar.
void draw_styled_bar(ImDrawList* draw_list, ImVec2 p0, ImVec2 p1, uint32_t colour, float rounding,
                     uint8_t emphasised)
{
    const float w = p1.x - p0.x;
    const float h = p1.y - p0.y;
    if (!(w >= 1.0f))
        return;
    // The fairy look overrides the bar setting altogether, and `emphasised` makes no difference in
    // it.
    if (g_fairy_look) {
        draw_gradient_bar(draw_list, p0, p1, colour, rounding, 0);
        return;
    }
    // The setting is a fixed buffer; read it only up to its size.
    const std::string_view style(g_settings.bar, strnlen(g_settings.bar, sizeof(g_settings.bar)));
    const uint32_t a = colour_alpha(colour);

    if (style == "details") {
        const uint32_t a90 = static_cast<uint32_t>(float(a) * 0.9f);
        const uint32_t left = with_alpha(colour, a90);
        // The right end is darkened to 58 %, and its alpha moves 42 % of the way from a90 towards
        // 230. For an alpha of 100, a90 is 90 and the right end gets 90 + 140 * 0.42, truncated to
        // 148. The int cast keeps the subtraction signed.
        const uint32_t right = scale_colour_rgb(colour, 0.58f, static_cast<uint32_t>(float(a90) + float(230 - int(a90)) * 0.42f));
        fill_rect_gradient_horizontal(draw_list, p0, p1, left, right, rounding);
        // The corner colours go top left, top right, bottom right, bottom left. The lower two are
        // white with alpha 0 rather than plain 0, so only the opacity fades towards mid-height and
        // the tint stays white.
        draw_list->AddRectFilledMultiColor(p0, ImVec2(p1.x, p0.y + h / 2), k_details_highlight_start,
                                           k_details_highlight_end, 0x00ffffffu, 0x00ffffffu);
        draw_list->AddLine(ImVec2(p0.x, p0.y + 0.5f), ImVec2(p1.x, p0.y + 0.5f), 0x28ffffffu, 1.0f);
        draw_list->AddLine(ImVec2(p0.x, p1.y - 0.5f), ImVec2(p1.x, p1.y - 0.5f), 0x78000000u, 1.0f);
        // This style has brought its own highlight, so it must not reach the shared sheen at the
        // end.
        return;
    }

    const uint32_t a92 = static_cast<uint32_t>(float(a) * 0.92f);
    const uint32_t m = with_alpha(colour, a92);
    const BarStyle* row = find_bar_style(style);
    if (style == "verlauf") {
        // The same scheme as in "details", but with the dark end on the left: for an alpha of 100,
        // a92 is 92 and the left end gets 92 + 143 * 0.45, truncated to 156.
        const uint32_t left = scale_colour_rgb(colour, 0.55f, static_cast<uint32_t>(float(a92) + float(235 - int(a92)) * 0.45f));
        fill_rect_gradient_horizontal(draw_list, p0, p1, left, m, rounding);
    } else if (is_fixed_gradient_style(row)) {
        // These colours come from the style table, whose alpha of 255 becomes 239; `colour` shows
        // only in the strip drawn next.
        fill_rect_gradient_horizontal(draw_list, p0, p1, scale_alpha(row->colour_a, 0.94f),
                                      scale_alpha(row->colour_b, 0.94f), rounding);
        // Draws the whole bar again in `colour` but lets only its left end through, so the strip
        // follows the bar's rounded corners. With a rounding of 5 it is 7 pixels wide, never wider
        // than the bar. `true` intersects with the clip rectangle already set, so the strip cannot
        // spill out of it.
        draw_list->PushClipRect(p0, ImVec2(p0.x + std::min(w, 0.6f * rounding + 4.0f), p1.y), true);
        fill_rounded_rect(draw_list, p0, p1, colour, rounding);
        draw_list->PopClipRect();
    } else {
        fill_rounded_rect(draw_list, p0, p1, m, rounding); // "flach", "glanz" and any unknown key
    }
    // Unknown keys get the sheen too, since only "flach" is left out here. The width check leaves
    // room for the 2 pixels of inset on either side.
    if (style != "flach" && w > 6)
        fill_rounded_rect(draw_list, ImVec2(p0.x + 2, p0.y + 1), ImVec2(p1.x - 2, p0.y + 0.42f * h),
                          emphasised ? k_sheen_emphasised : k_sheen, rounding);
}

// Gives the translucent white that draw_styled_bar lays over the fill, to be blended over
// styled_bar_fill's colours; 0 stands for no sheen.
uint32_t styled_bar_sheen(uint8_t emphasised)
{
    if (g_fairy_look)
        return 0;
    const std::string_view style(g_settings.bar, strnlen(g_settings.bar, sizeof(g_settings.bar)));
    if (style == "flach")
        return 0;
    if (style == "details") // its highlight at its strongest
        return k_details_highlight_start;
    return emphasised ? k_sheen_emphasised : k_sheen;
}

// Mixes alpha like the other channels and truncates. t has to lie within 0 to 1, because a channel
// outside 0 to 255 would damage its neighbours; StyledBarFill::at clamps it beforehand.
static uint32_t mix_colours(uint32_t a, uint32_t b, float t)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = float((a >> shift) & 0xffu), cb = float((b >> shift) & 0xffu);
        out |= static_cast<uint32_t>(ca + (cb - ca) * t) << shift;
    }
    return out;
}

// `start` is the colour at the bar's left end and `end` the one at its right, both with the alpha
// they are drawn with and before any sheen.
StyledBarFill styled_bar_fill(uint32_t colour)
{
    if (g_fairy_look) { // the middle of its gradient from top to bottom
        // 0.77 is halfway between the factors 0.84 and 0.7 of draw_gradient_bar. That gradient
        // runs from top to bottom, so the colour does not change along the bar and both ends are
        // equal.
        const uint32_t middle = scale_colour_rgb(colour, 0.77f, 0xe0);
        return StyledBarFill{middle, middle};
    }
    const std::string_view style(g_settings.bar, strnlen(g_settings.bar, sizeof(g_settings.bar)));
    const uint32_t a = colour_alpha(colour);
    if (style == "details") {
        const uint32_t a90 = static_cast<uint32_t>(float(a) * 0.9f);
        return StyledBarFill{with_alpha(colour, a90),
                             scale_colour_rgb(colour, 0.58f, static_cast<uint32_t>(float(a90) + float(230 - int(a90)) * 0.42f))};
    }
    const uint32_t a92 = static_cast<uint32_t>(float(a) * 0.92f);
    const uint32_t m = with_alpha(colour, a92);
    const BarStyle* row = find_bar_style(style);
    if (style == "verlauf")
        return StyledBarFill{scale_colour_rgb(colour, 0.55f, static_cast<uint32_t>(float(a92) + float(235 - int(a92)) * 0.45f)),
                             m};
    // Tested after the named styles, in the same order as in draw_styled_bar; a null row from an
    // unknown key belongs to the plain fill below.
    if (is_fixed_gradient_style(row))
        return StyledBarFill{scale_alpha(row->colour_a, 0.94f), scale_alpha(row->colour_b, 0.94f)};
    return StyledBarFill{m, m};
}

uint32_t StyledBarFill::at(float t) const
{
    // A plain fill comes back exactly as it is, without mixing; otherwise t runs from 0 at the
    // left end to 1 at the right, and values beyond give the end colours.
    return start == end ? start : mix_colours(start, end, std::clamp(t, 0.0f, 1.0f));
}

// Works out the style anew on each call; for several positions on one bar, keep the result of
// styled_bar_fill and call at() on it.
uint32_t styled_bar_fill_at(uint32_t colour, float t) { return styled_bar_fill(colour).at(t); }
