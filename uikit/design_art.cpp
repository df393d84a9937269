// The decorative drawing of the picture and fairy designs.
//
// [SECTION] Helpers
// [SECTION] Level pictures
// [SECTION] Fairy art
#include "uikit/design_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <imgui_internal.h>

#include "core/addon_state.h"
#include "core/live_view_model.h"
#include "core/settings.h"
#include "services/fonts.h"
#include "uikit/image_table.h"
#include "uikit/palette.h"

// [SECTION] Helpers

namespace {

constexpr float k_two_pi = 6.28318530718f;

// An alpha from a 0..1 factor: rounded, clamped to 0..255.
uint32_t alpha_byte(float a)
{
    // Adding 0.5 before the cast rounds to nearest, so 0.5 gives 128. The range is tested while
    // the value is still a float, because casting a negative float to an unsigned type is
    // undefined.
    const float v = a * 255.0f + 0.5f;
    return v <= 0.0f ? 0u : v >= 255.0f ? 255u : static_cast<uint32_t>(v);
}

// Alpha sits in the top byte, and any alpha already in `rgb` is dropped. `alpha` must be 0..255:
// 256 would be shifted out and leave the colour invisible.
uint32_t with_alpha(uint32_t rgb, uint32_t alpha) { return (rgb & 0x00ffffffu) | (alpha << 24); }

// Each colour channel moved `k` of the way toward white.
uint32_t lightened(uint32_t c, float k)
{
    // The top byte stays 0, so the result is fully transparent until with_alpha gives it an alpha.
    // With k = 0.6 a channel of 100 becomes 100 + 155 * 0.6 = 193.
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const float ch = static_cast<float>((c >> shift) & 0xffu);
        out |= static_cast<uint32_t>(ch + (255.0f - ch) * k) << shift;
    }
    return out;
}

// Eases 0..1 with no slope at either end: 0.25 gives 0.156 and 0.5 stays 0.5. Nothing is clamped,
// so `v` must already lie in 0..1.
float smoothstep01(float v) { return (3.0f - 2.0f * v) * v * v; }

// Takes the cosine and sine rather than the angle, so a caller turning several corners computes
// them once. Screen y points down, so a positive angle turns clockwise.
ImVec2 rotated(ImVec2 v, float c, float s) { return ImVec2(v.x * c - v.y * s, v.x * s + v.y * c); }

// A textured quad with its own colour per corner (ImGui's image calls take one colour only).
// Corners in the order top-left, top-right, bottom-right, bottom-left.
void textured_quad(ImDrawList* dl, ImTextureID texture, const ImVec2 (&p)[4], const ImVec2 (&uv)[4],
                   const ImU32 (&col)[4])
{
    // The texture must be set before space is reserved: a change of texture can open a new draw
    // command, and PrimReserve counts the six indices towards the command that is current.
    dl->PushTextureID(texture);
    dl->PrimReserve(6, 4);
    // Read after PrimReserve, which may restart the index count when 16-bit indices run out, and
    // before PrimWriteVtx, which advances it.
    const ImDrawIdx base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    dl->PrimWriteIdx(base);
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 1));
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2));
    dl->PrimWriteIdx(base);
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2));
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 3));
    for (int i = 0; i < 4; ++i)
        dl->PrimWriteVtx(p[i], uv[i], col[i]);
    dl->PopTextureID();
}

// A filled circle of `N` points at the angles 2 pi k / N, the points ImGui's own circle of N segments
// uses, from a table made once: the glitter draws hundreds of these each frame, and the sine and
// cosine per point were a large part of its time.
template <int N>
void filled_circle(ImDrawList* dl, ImVec2 c, float r, ImU32 col)
{
    // Each value of N has its own table, filled on the first call and only read afterwards.
    static const auto unit = [] {
        std::array<ImVec2, N> u{};
        for (int k = 0; k < N; ++k) {
            const float a = k_two_pi * static_cast<float>(k) / static_cast<float>(N);
            u[static_cast<size_t>(k)] = ImVec2(std::cos(a), std::sin(a));
        }
        return u;
    }();
    // Leaving before the first PathLineTo matters, as points left in the path would become part of
    // the next shape. Circles under half a pixel in radius are dropped here, so callers with tiny
    // radii must enforce a minimum themselves.
    if ((col & IM_COL32_A_MASK) == 0 || r < 0.5f)
        return;
    for (const ImVec2& u : unit)
        dl->PathLineTo(ImVec2(c.x + u.x * r, c.y + u.y * r));
    dl->PathFillConvex(col);
}

// The size test also protects the callers that divide by the texture's width or height to keep its
// proportions.
bool texture_usable(const LoaderTexture* t) { return t && t->resource && t->width != 0 && t->height != 0; }

} // namespace

// [SECTION] Level pictures

DesignParticle g_rising_particles[22];
DesignParticle g_twinkle_particles[40];

void fill_design_particles()
{
    // The fixed seed gives the same layout on each run with the same C library. It also restarts
    // the sequence that rand() gives other code in the process.
    std::srand(7);
    auto r = [] { return static_cast<float>(std::rand() % 32768) / 32767.0f; };
    for (DesignParticle& p : g_rising_particles) {
        // Drawn into named values in a fixed order, so each particle takes the same four numbers
        // of the sequence. The third becomes a factor of 0.6 to 1.4, the fourth an angle of up to
        // one turn.
        const float r1 = r(), r2 = r(), r3 = r(), r4 = r();
        p = {r1, r2, 0.6f + 0.8f * r3, 6.28f * r4};
    }
    for (DesignParticle& p : g_twinkle_particles) {
        const float r1 = r(), r2 = r(), r3 = r(), r4 = r();
        p = {r1, r2, 0.5f + r3, 6.28f * r4};
    }
}

// Finds the picture of the level or, if that level has none, of the nearest lower one: level 3
// with only the first path set gets picture 1. Levels above 3 count as 3, and levels below 1 give
// null.
LoaderTexture* get_level_picture_texture(int32_t level)
{
    if (!g_loader_api || !g_loader_api->texture_get_or_create_from_file)
        return nullptr;
    for (int32_t k = std::min(level, 3); k >= 1; --k) {
        const std::string& path = g_live_view.picture_paths[static_cast<size_t>(k - 1)];
        if (path.empty())
            continue;
        // The version is part of the id, so a changed picture is asked for under a new id and not
        // under the one that already stands for the old image.
        char id[48];
        std::snprintf(id, sizeof id, "QEL_WF_%d_%lld", k,
                      static_cast<long long>(g_live_view.picture_versions[static_cast<size_t>(k - 1)]));
        return g_loader_api->texture_get_or_create_from_file(id, path.c_str());
    }
    return nullptr;
}

// Scales the picture to the panel's full height with its proportions kept and draws it as two
// quads, a fading left part and a solid rest. No clip rectangle is pushed, so what reaches past
// the panel is cut only by the clip already on the draw list.
void draw_level_picture(ImDrawList* dl, LoaderTexture* texture, int32_t level, ImVec2 panel_pos, ImVec2 panel_size,
                        float alpha, float tint)
{
    if (!dl || !texture_usable(texture) || alpha <= 0.01f || panel_size.y <= 0.0f)
        return;
    // Levels outside 1..3 have no entry in the array, so they use the middle of the picture.
    const float focus =
        level >= 1 && level <= 3 ? static_cast<float>(g_live_view.focus_percent[static_cast<size_t>(level - 1)]) : 50.0f;
    const float left = panel_pos.x, width = panel_size.x;
    // The drawn width: a 400 x 200 picture in a panel 300 high becomes 600 wide.
    const float g = static_cast<float>(texture->width) * panel_size.y / static_cast<float>(texture->height);
    // Right-aligned, which is final for a picture of up to 60 % of the panel's width. For a wider
    // one, say g = 1000 in a panel 1000 wide with focus 50, x becomes 740 - 500 = 240, which puts
    // the focus at 740.
    float x = left + width - g;
    // A picture wider than the panel slides left so its focus sits near the panel's three-quarter
    // mark, but never starts right of 30 % of the panel.
    if (g > 0.6f * width)
        x = std::min(std::max(x, left + 0.74f * width - focus / 100.0f * g), left + 0.3f * width);
    const float top = panel_pos.y, bottom = panel_pos.y + panel_size.y;
    const float seam = x + 0.24f * g;
    // The vertex colour multiplies the picture: tint 1 leaves its colours alone, while tint 0
    // lowers green to 140 and turns it pink.
    const uint32_t green = alpha_byte(0.55f + 0.45f * tint);
    const ImU32 full = IM_COL32(255, green, 255, alpha_byte(alpha));
    // Same colour as `full` with alpha 0, so only the opacity changes across the fade and the edge
    // does not darken.
    const ImU32 clear = IM_COL32(255, green, 255, 0);
    const ImTextureID id = reinterpret_cast<ImTextureID>(texture->resource);
    // The soft left edge: the first 24 % of the picture fades in from transparent.
    textured_quad(dl, id, {ImVec2(x, top), ImVec2(seam, top), ImVec2(seam, bottom), ImVec2(x, bottom)},
                  {ImVec2(0, 0), ImVec2(0.24f, 0), ImVec2(0.24f, 1), ImVec2(0, 1)}, {clear, full, full, clear});
    // Starts at the same x and the same 0.24 texture coordinate where the fading quad ends, so the
    // picture runs on without a visible join.
    textured_quad(dl, id, {ImVec2(seam, top), ImVec2(x + g, top), ImVec2(x + g, bottom), ImVec2(seam, bottom)},
                  {ImVec2(0.24f, 0), ImVec2(1, 0), ImVec2(1, 1), ImVec2(0.24f, 1)}, {full, full, full, full});
}

// Positions follow from the clock and the fixed particle tables alone, so nothing is stored
// between frames. The circles are drawn at every level, the crosses from level 2.
void draw_level_effect(ImDrawList* dl, ImVec2 panel_pos, ImVec2 panel_size, int32_t level)
{
    if (!dl)
        return;
    const double t = ImGui::GetTime();
    const float w = panel_size.x, h = panel_size.y;
    // The circles wrap within h + 40, so they enter and leave 20 pixels outside the panel.
    const double span = static_cast<double>(h) + 40.0;
    if (span > 0.0)
        for (const DesignParticle& p : g_rising_particles) {
            // `u` grows with time and screen y points down, so the circles drift downwards at 28
            // pixels a second times their scale. With h = 160 the span is 200: a circle at 100
            // with scale 1 reaches 240 after 5 seconds and wraps to 40. The sum stays in double so
            // that motion remains smooth when the clock is large.
            const float u = static_cast<float>(std::fmod(p.y * span + p.scale * 28.0 * t, span));
            // The sway of up to 22 pixels depends on `u`, not on time directly, so a circle
            // follows the same curve on each pass.
            const ImVec2 c(panel_pos.x + p.x * w + 22.0f * std::sin((u - 20.0f) / 60.0f + p.phase),
                           panel_pos.y + u - 20.0f);
            filled_circle<8>(dl, c, 3.2f * p.scale, 0x82d5b6ffu);
        }
    if (level < 2)
        return;
    // Level 2 uses the first half of the table, so at level 3 those crosses keep their places,
    // change colour and are joined by 20 more.
    const int count = level >= 3 ? 40 : 20;
    const uint32_t rgb = level >= 3 ? 0x96deffu : 0xfaf0ffu;
    for (int i = 0; i < count; ++i) {
        const DesignParticle& p = g_twinkle_particles[i];
        // Crosses are confined to the right half of the panel.
        const ImVec2 c(panel_pos.x + w * (0.5f + 0.5f * p.x), panel_pos.y + p.y * h);
        const float r = 7.2f * p.scale;
        // Each cross fades fully out and back in at its own speed and phase, so they do not blink
        // together.
        const ImU32 col = with_alpha(rgb, alpha_byte(0.5f + 0.5f * std::sin(3.0f * static_cast<float>(t) * p.scale + p.phase)));
        dl->AddLine(ImVec2(c.x - r, c.y), ImVec2(c.x + r, c.y), col, 1.6f);
        dl->AddLine(ImVec2(c.x, c.y - r), ImVec2(c.x, c.y + r), col, 1.6f);
    }
}

// [SECTION] Fairy art

float g_header_strip_height = 0;
// Screen positions that bound the free span for draw_fairy_wings. They must hold the header's
// current values when it runs; while both are 0 the span is negative and no wings are drawn.
float g_header_title_end_x = 0;
float g_header_time_x = 0;

// Builds the sparkle from back to front: a faint halo, two thin crossed diamonds and a white core.
// The alpha byte of `colour` is ignored; only `alpha` sets the opacity.
void draw_sparkle(ImDrawList* dl, ImVec2 p, float s, uint32_t colour, float alpha)
{
    if (!dl || s < 0.4f || alpha <= 0.02f)
        return;
    filled_circle<12>(dl, p, 0.95f * s, with_alpha(colour, alpha_byte(0.22f * alpha)));
    const ImU32 star = with_alpha(lightened(colour, 0.6f), alpha_byte(0.9f * alpha));
    const float a = 1.6f * s, b = 0.2f * s;
    dl->AddQuadFilled(ImVec2(p.x, p.y - a), ImVec2(p.x + b, p.y), ImVec2(p.x, p.y + a), ImVec2(p.x - b, p.y), star);
    dl->AddQuadFilled(ImVec2(p.x - a, p.y), ImVec2(p.x, p.y - b), ImVec2(p.x + a, p.y), ImVec2(p.x, p.y + b), star);
    // The minimum of 0.6 keeps the core above filled_circle's half-pixel cutoff: at s = 1 the
    // plain radius of 0.32 would not be drawn.
    filled_circle<8>(dl, p, std::max(0.32f * s, 0.6f), with_alpha(0xffffffu, alpha_byte(alpha)));
}

// `p` is where the sprite's pivot lands, and `tilt` is in radians. The wing beat is made by
// squeezing the one picture about that pivot, so the body stays in place while `flap` moves
// between 0 and 1.
void draw_fairy_sprite(ImDrawList* dl, ImVec2 p, float height, float flap, float tilt, uint8_t mirrored, uint32_t colour,
                       float alpha)
{
    if (!dl || alpha <= 0.01f)
        return;
    LoaderTexture* tex = get_embedded_texture("QEL_FY_FLY", k_fairy_fly_png, k_fairy_fly_png_size);
    if (!texture_usable(tex))
        return;
    // At height 100, flap 0 draws the sprite 62 high and flap 1 draws it 100 high; the width
    // changes by only 8 %.
    const float w = height * static_cast<float>(tex->width) / static_cast<float>(tex->height) * (0.92f + 0.08f * flap);
    const float h = height * (0.62f + 0.38f * flap);
    // Corners around the pivot; mirroring flips them in the sprite's own frame, then the tilt turns
    // the result, so a mirrored sprite with a negated tilt leans the same way along its path.
    const float mx = mirrored ? -1.0f : 1.0f;
    const float c = std::cos(tilt), s = std::sin(tilt);
    // With mx = -1 the left and right offsets swap sides while the texture coordinates stay as
    // they are, which is what flips the picture.
    const float l = -k_fairy_pivot.x * w * mx, r = (1.0f - k_fairy_pivot.x) * w * mx;
    const float t = -k_fairy_pivot.y * h, b = (1.0f - k_fairy_pivot.y) * h;
    const ImVec2 local[4] = {ImVec2(l, t), ImVec2(r, t), ImVec2(r, b), ImVec2(l, b)};
    ImVec2 q[4], shadow[4];
    for (int i = 0; i < 4; ++i) {
        const ImVec2 v = rotated(local[i], c, s);
        q[i] = ImVec2(p.x + v.x, p.y + v.y);
        // Offset after the rotation, so the shadow falls down and to the right on screen whatever
        // the tilt.
        shadow[i] = ImVec2(q[i].x + 1.0f, q[i].y + 1.5f);
    }
    const ImTextureID id = reinterpret_cast<ImTextureID>(tex->resource);
    const ImVec2 uv[4] = {ImVec2(0, 0), ImVec2(1, 0), ImVec2(1, 1), ImVec2(0, 1)};
    dl->AddImageQuad(id, shadow[0], shadow[1], shadow[2], shadow[3], uv[0], uv[1], uv[2], uv[3],
                     with_alpha(0x5c1c3cu, alpha_byte(105.0f / 255.0f * alpha)));
    dl->AddImageQuad(id, q[0], q[1], q[2], q[3], uv[0], uv[1], uv[2], uv[3], with_alpha(colour, alpha_byte(alpha)));
}

// Distance between the nearest edges, 0 when the boxes touch or overlap. On each axis at most one
// difference is positive; boxes 3 apart in x and 4 in y are 5 apart.
float ScreenBox::gap(const ScreenBox& o) const
{
    const float dx = std::max({0.0f, o.min.x - max.x, min.x - o.max.x});
    const float dy = std::max({0.0f, o.min.y - max.y, min.y - o.max.y});
    return std::sqrt(dx * dx + dy * dy);
}

// Bounds the painted part of what draw_fairy_sprite draws, without its transparent margin. It
// takes no flap, so the box stays steady through a wing beat. A missing texture gives a default
// ScreenBox.
ScreenBox fairy_sprite_box(ImVec2 p, float height, float tilt, uint8_t mirrored)
{
    LoaderTexture* tex = get_embedded_texture("QEL_FY_FLY", k_fairy_fly_png, k_fairy_fly_png_size);
    if (!texture_usable(tex))
        return ScreenBox{};
    // The widest wing beat is the largest sprite, and every smaller one shrinks towards the pivot,
    // which lies inside the painted part.
    const float w = height * static_cast<float>(tex->width) / static_cast<float>(tex->height);
    const float mx = mirrored ? -1.0f : 1.0f;
    const float l = (k_fairy_painted_min.x - k_fairy_pivot.x) * w * mx, r = (k_fairy_painted_max.x - k_fairy_pivot.x) * w * mx;
    const float t = (k_fairy_painted_min.y - k_fairy_pivot.y) * height, b = (k_fairy_painted_max.y - k_fairy_pivot.y) * height;
    const ImVec2 local[4] = {ImVec2(l, t), ImVec2(r, t), ImVec2(r, b), ImVec2(l, b)};
    ScreenBox box{ImVec2(p.x, p.y), ImVec2(p.x, p.y)};
    // Covers the upright pose and a lean to either side, so the box also stays the same when the
    // sign of the tilt changes.
    for (const float a : {-tilt, 0.0f, tilt})
        for (const ImVec2& corner : local) {
            const ImVec2 v = rotated(corner, std::cos(a), std::sin(a));
            box.min = ImVec2(std::min(box.min.x, p.x + v.x), std::min(box.min.y, p.y + v.y));
            box.max = ImVec2(std::max(box.max.x, p.x + v.x), std::max(box.max.y, p.y + v.y));
        }
    box.max = ImVec2(box.max.x + 1.0f, box.max.y + 1.5f); // the shadow
    return box;
}

// Recovers text positions from the vertices already in the draw list, so it finds only what was
// drawn into `dl` before the call. Boxes are appended and `out` is not cleared.
void collect_text_boxes(const ImDrawList* dl, std::vector<ScreenBox>& out)
{
    if (!dl)
        return;
    // Texts are drawn from the loader's atlas and, while it is pushed, from the Chinese one: in the
    // Chinese interface nearly every text is a quad on that atlas's texture.
    const ImFontAtlas* atlases[2] = {ImGui::GetIO().Fonts, nullptr};
    if (const ImFont* chinese = chinese_font_to_push())
        if (chinese->ContainerAtlas != atlases[0])
            atlases[1] = chinese->ContainerAtlas;
    // Marks where this call's boxes begin, so a glyph cannot join a box the caller already had in
    // `out`.
    const size_t first = out.size();
    for (const ImDrawCmd& cmd : dl->CmdBuffer) {
        const ImFontAtlas* atlas = nullptr;
        for (const ImFontAtlas* a : atlases)
            if (a && cmd.TextureId == a->TexID)
                atlas = a;
        if (cmd.UserCallback || !atlas)
            continue;
        const ImVec2 white = atlas->TexUvWhitePixel;
        // Glyphs are quads on the font texture with an area of their own in it; shapes sample its
        // white pixel and the baked lines one row of it.
        unsigned k = 0;
        while (k + 6 <= cmd.ElemCount) {
            const ImDrawIdx* idx = dl->IdxBuffer.Data + cmd.IdxOffset + k;
            // Looks for two triangles 0-1-2 and 0-2-3 on four consecutive vertices, the order
            // ImGui writes for a quad. The match also lets the code below read v[0] to v[3]
            // directly. On a mismatch it moves on one triangle, so quads after an odd number of
            // triangles are still found.
            if (idx[1] != idx[0] + 1 || idx[2] != idx[0] + 2 || idx[3] != idx[0] || idx[4] != idx[0] + 2 ||
                idx[5] != idx[0] + 3) {
                k += 3; // a lone triangle
                continue;
            }
            k += 6;
            const ImDrawVert* v = dl->VtxBuffer.Data + cmd.VtxOffset + idx[0];
            // An exact comparison works because shapes copy this very coordinate into their
            // vertices.
            if (v[0].uv.x == white.x && v[0].uv.y == white.y)
                continue;
            if (v[0].uv.y == v[2].uv.y || v[0].uv.x == v[2].uv.x)
                continue;
            ScreenBox g{v[0].pos, v[0].pos};
            for (int i = 1; i < 4; ++i) {
                g.min = ImVec2(std::min(g.min.x, v[i].pos.x), std::min(g.min.y, v[i].pos.y));
                g.max = ImVec2(std::max(g.max.x, v[i].pos.x), std::max(g.max.y, v[i].pos.y));
            }
            // Clipped away entirely: not seen.
            if (g.max.x <= cmd.ClipRect.x || g.min.x >= cmd.ClipRect.z || g.max.y <= cmd.ClipRect.y ||
                g.min.y >= cmd.ClipRect.w)
                continue;
            // The next glyph of a run joins its box.
            ScreenBox* last = out.size() > first ? &out.back() : nullptr;
            // For a glyph 16 high, the tops may differ by less than 10 pixels and the gap must be
            // under 9.6, enough to bridge an ordinary space. Only the latest box is tried, so text
            // drawn elsewhere in between starts a new one.
            if (last && std::abs(last->min.y - g.min.y) < 0.5f * (g.max.y - g.min.y) + 2.0f && g.min.x >= last->min.x &&
                g.min.x - last->max.x < 0.6f * (g.max.y - g.min.y)) {
                last->min = ImVec2(last->min.x, std::min(last->min.y, g.min.y));
                last->max = ImVec2(std::max(last->max.x, g.max.x), std::max(last->max.y, g.max.y));
            } else {
                out.push_back(g);
            }
        }
    }
}

namespace {

// One header wing from x, standing on `foot_y`, turned by `angle` about its foot at `pivot_u` of its
// width.
void draw_wing(ImDrawList* dl, const LoaderTexture* tex, float x, float foot_y, float l, float wh, float pivot_u,
               float angle, ImU32 colour)
{
    // Corners are measured from the pivot on the foot line, so the foot stays put while the tip
    // swings.
    const ImVec2 pivot(x + pivot_u * l, foot_y);
    const float c = std::cos(angle), s = std::sin(angle);
    const ImVec2 local[4] = {ImVec2(-pivot_u * l, -wh), ImVec2((1 - pivot_u) * l, -wh), ImVec2((1 - pivot_u) * l, 0),
                             ImVec2(-pivot_u * l, 0)};
    ImVec2 q[4];
    for (int i = 0; i < 4; ++i) {
        const ImVec2 v = rotated(local[i], c, s);
        q[i] = ImVec2(pivot.x + v.x, pivot.y + v.y);
    }
    dl->AddImageQuad(reinterpret_cast<ImTextureID>(tex->resource), q[0], q[1], q[2], q[3], ImVec2(0, 0), ImVec2(1, 0),
                     ImVec2(1, 1), ImVec2(0, 1), colour);
}

// The glint near a wing's tip: `u` across its width, 86 % of its height above the foot, turned with
// the wing.
void draw_wing_glint(ImDrawList* dl, float x, float foot_y, float l, float wh, float pivot_u, float angle, float u,
                     uint32_t colour, float v)
{
    // Repeats draw_wing's pivot and rotation, so it must be given the same values as the wing or
    // the glint leaves the tip.
    const ImVec2 local((u - pivot_u) * l, -0.86f * wh);
    const ImVec2 d = rotated(local, std::cos(angle), std::sin(angle));
    // `v` must be 0..1. Squaring the eased value keeps the glint dim for longer: the alpha is 0.3
    // at v = 0, 0.475 at 0.5 and 1 at 1.
    const float q = smoothstep01(v);
    draw_sparkle(dl, ImVec2(x + pivot_u * l + d.x, foot_y + d.y), 1.8f, colour, q * q * 0.7f + 0.3f);
}

} // namespace

// Places a pair of wings on the top edge of `body`, fitted between the title and the time. If a
// texture is missing or the span is too narrow, neither wing is drawn.
void draw_fairy_wings(ImDrawList* dl, ImVec2 body, ImVec2 size, float time)
{
    if (!dl)
        return;
    LoaderTexture* left = get_embedded_texture("QEL_FY_WING_L", k_fairy_wing_left_png, k_fairy_wing_left_png_size);
    LoaderTexture* right = get_embedded_texture("QEL_FY_WING_R", k_fairy_wing_right_png, k_fairy_wing_right_png_size);
    if (!texture_usable(left) || !texture_usable(right))
        return;
    const float c = g_header_strip_height > 0.0f ? g_header_strip_height : ImGui::GetFontSize() + 9.0f;
    const float aspect = static_cast<float>(left->width) / static_cast<float>(left->height);
    const float W = size.x;
    // The first limit keeps the wings at most 1.2 strip heights tall. With c = 20, aspect 2 and W
    // = 400, the clamp gives 64 but that limit gives 48, so the wings are 24 high.
    float l = std::min(1.2f * c * aspect, std::clamp(0.16f * W, 2.6f * c, 4.6f * c));
    // The wings sit in the free span between the title and the fight time.
    const float A = g_header_title_end_x + 6.0f, B = g_header_time_x - 6.0f;
    // Centres the wings at 27 % and 69 % of the width before the title and the time push them
    // inwards.
    const float left_want = body.x + 0.27f * W - l / 2, right_want = body.x + 0.69f * W - l / 2;
    float lx = left_want < A ? A : std::min(B, left_want);
    float rx = right_want < A ? A : std::min(B - l, right_want);
    // Too close together: both shrink to share the span with 8 pixels between them. A span of 100
    // leaves 46 for each; below 1.8 strip heights they are left out.
    if (rx < lx + l + 8.0f) {
        l = std::min(l, (B - A - 8.0f) / 2.0f);
        lx = A;
        rx = B - l;
        if (l < 1.8f * c)
            return;
    }
    const float wh = l / aspect;
    const float foot = body.y + 4.0f;
    const float left_angle = 0.021f * std::sin(0.8f * time);
    // Opposite sign and a shifted phase, so the wings do not move as exact mirror images. The
    // swing is about 1.2 degrees each way.
    const float right_angle = -0.021f * std::sin(0.8f * time + 0.9f);
    const ImU32 white = with_alpha(0xffffffu, alpha_byte(0.9f + 0.1f * std::sin(1.1f * time)));
    // The last argument replaces the current clip instead of intersecting with it, since the wings
    // rise above the body where that clip could cut them.
    dl->PushClipRect(ImVec2(body.x - 60.0f, body.y - 80.0f), ImVec2(body.x + W + 60.0f, body.y + size.y), false);
    draw_wing(dl, left, lx, foot, l, wh, 0.92f, left_angle, white);
    draw_wing(dl, right, rx, foot, l, wh, 0.08f, right_angle, white);
    if (g_settings.fy_gl) {
        // The glints reuse the angles of the wings and sit near the outer edges, at 5 % and 95 %
        // of the width. Their periods of about 3.6 and 4.1 seconds keep them out of step.
        draw_wing_glint(dl, lx, foot, l, wh, 0.92f, left_angle, 0.05f, 0xffdca8ffu,
                        0.5f + 0.5f * std::sin(k_two_pi * time / 3.5802703f + 1.9850758f));
        draw_wing_glint(dl, rx, foot, l, wh, 0.08f, right_angle, 0.95f, 0xffffd09eu,
                        0.5f + 0.5f * std::sin(k_two_pi * time / 4.138875f + 4.10831f));
    }
    dl->PopClipRect();
}

// `m` and `n` are the top-left and bottom-right corners, and the lines are centred on the edges,
// half of `d` to each side.
void draw_gradient_frame(ImDrawList* dl, ImVec2 m, ImVec2 n, float d, uint32_t left_colour, uint32_t right_colour)
{
    if (!dl)
        return;
    const float e = d / 2.0f;
    dl->AddRectFilledMultiColor(ImVec2(m.x, m.y - e), ImVec2(n.x, m.y + e), left_colour, right_colour, right_colour,
                                left_colour);
    dl->AddRectFilledMultiColor(ImVec2(m.x, n.y - e), ImVec2(n.x, n.y + e), left_colour, right_colour, right_colour,
                                left_colour);
    // The sides start and stop half a thickness short of the corners, where the horizontal lines
    // end, so translucent colours are not blended twice.
    dl->AddRectFilled(ImVec2(m.x - e, m.y + e), ImVec2(m.x + e, n.y - e), left_colour);
    dl->AddRectFilled(ImVec2(n.x - e, m.y + e), ImVec2(n.x + e, n.y - e), right_colour);
}

namespace {

// Where the background picture was last drawn, and in which window and frame, so that
// fairy_picture_range can tell whether the record still applies.
struct FairyPicture {
    ImVec2 min, max;
    // x and y belong to the top-left corner, z and w to the bottom-right.
    ImVec4 uv;
    uint32_t tint = 0;
    ImGuiID window = 0;
    // No frame count equals -1, so the record is ignored until a picture has been noted.
    int frame = -1;
};
FairyPicture g_fairy_picture; // render thread only

ImGuiID current_root_window()
{
    // The read variant does not mark the window as written to. Using the root's id lets a child
    // window match a picture drawn by its parent.
    const ImGuiWindow* w = ImGui::GetCurrentWindowRead();
    return w && w->RootWindow ? w->RootWindow->ID : 0;
}

// `pixel` as the tint `tint` draws it, laid over `body`.
uint32_t tinted_over(uint32_t pixel, uint32_t tint, uint32_t body)
{
    // Opacity comes from the tint alone; the pixel's own alpha is ignored. Channels multiply as in
    // drawing: 200 under a tint of 128 gives 100.
    uint32_t out = tint & 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= (((pixel >> shift) & 0xffu) * ((tint >> shift) & 0xffu) / 255u) << shift;
    return colour_laid_over(out, body);
}

} // namespace

// Call it inside the window that draws the picture, as the current window and frame are recorded.
// There is one record, so a later call replaces it.
void note_fairy_picture(ImVec2 min, ImVec2 max, ImVec4 uv, uint32_t tint)
{
    g_fairy_picture = FairyPicture{min, max, uv, tint, current_root_window(), ImGui::GetFrameCount()};
}

// Finds the extreme colours behind a rectangle from tables kept per block of the picture, without
// reading pixels back. When it returns false both outputs are untouched, so the caller needs its
// own fallback.
bool fairy_picture_range(ImVec2 min, ImVec2 max, uint32_t body, uint32_t& darkest, uint32_t& lightest)
{
    const FairyPicture& p = g_fairy_picture;
    // The picture must have been noted earlier in this same frame and under the same root window.
    if (p.frame != ImGui::GetFrameCount() || p.window != current_root_window() || p.window == 0)
        return false;
    const float x0 = std::max(min.x, p.min.x), x1 = std::min(max.x, p.max.x);
    const float y0 = std::max(min.y, p.min.y), y1 = std::min(max.y, p.max.y);
    // Rectangles that only touch do not count. Rejecting an empty picture here also keeps block_at
    // from dividing by zero.
    if (x1 <= x0 || y1 <= y0 || p.max.x <= p.min.x || p.max.y <= p.min.y)
        return false;
    // The picture's blocks under the rectangle.
    auto block_at = [](float screen, float lo, float hi, float u0, float u1, int pixels) {
        // Goes from screen position to texture coordinate, pixel and block. For a picture from 100
        // to 300, position 150 with coordinates 0..1 gives 0.25, a quarter of the way across its
        // pixels. The clamp keeps a coordinate of exactly 1 on the last pixel.
        const float u = u0 + (screen - lo) / (hi - lo) * (u1 - u0);
        const int px = static_cast<int>(std::floor(u * static_cast<float>(pixels)));
        return std::clamp(px, 0, pixels - 1) / k_fairy_background_block;
    };
    const int c0 = block_at(x0, p.min.x, p.max.x, p.uv.x, p.uv.z, k_fairy_background_width);
    const int c1 = block_at(x1, p.min.x, p.max.x, p.uv.x, p.uv.z, k_fairy_background_width);
    const int r0 = block_at(y0, p.min.y, p.max.y, p.uv.y, p.uv.w, k_fairy_background_height);
    const int r1 = block_at(y1, p.min.y, p.max.y, p.uv.y, p.uv.w, k_fairy_background_height);
    double low = 99, high = 0;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const int i = r * k_fairy_background_columns + c;
            // Tint and body are applied before comparing, so the colours compared and returned are
            // those seen on screen. Blocks touched only in part count whole, so the range can be
            // wider than what lies under the rectangle.
            const uint32_t dark = tinted_over(k_fairy_background_darkest[i], p.tint, body);
            const uint32_t light = tinted_over(k_fairy_background_lightest[i], p.tint, body);
            // Contrast with black orders colours by their luminance.
            const double ld = colour_contrast(dark, 0xff000000u), ll = colour_contrast(light, 0xff000000u);
            if (ld < low) {
                low = ld;
                darkest = dark;
            }
            if (ll > high) {
                high = ll;
                lightest = light;
            }
        }
    return true;
}
