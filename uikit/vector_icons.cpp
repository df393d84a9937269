// The 21 vector icons.
//
// [SECTION] Geometry helpers
// [SECTION] Icons
#include "uikit/vector_icons.h"

#include <algorithm>
#include <cmath>

// [SECTION] Geometry helpers

namespace {

constexpr float k_pi = 3.14159265358979f;
constexpr ImU32 k_skull_eye_colour = 0xff181414;

float rad(float degrees) { return degrees * k_pi / 180.0f; }

// Positions and radii are in units of r, but line thicknesses and corner roundings are pixels and
// pass through unscaled. draw_vector_icon fills this struct by position, so the order of the
// fields must match its initialiser.
struct IconFrame {
    ImDrawList* dl;
    ImVec2 c;
    float r;
    float t;
    ImU32 col;

    // A point given in units of r from the centre.
    ImVec2 at(float x, float y) const { return ImVec2(c.x + x * r, c.y + y * r); }
    // Screen y grows downward, so adding the sine makes growing angles turn clockwise: -90 degrees
    // is straight up, and polar(0.95, -90) lies 0.95 r above the centre.
    ImVec2 polar(float radius, float degrees) const
    {
        return ImVec2(c.x + std::cos(rad(degrees)) * radius * r, c.y + std::sin(rad(degrees)) * radius * r);
    }
    void line(float x0, float y0, float x1, float y1, float thickness) const
    {
        dl->AddLine(at(x0, y0), at(x1, y1), col, thickness);
    }
    void ring(float radius, int segments, float thickness) const
    {
        dl->AddCircle(c, radius * r, col, segments, thickness);
    }
    // Takes its own colour, unlike the other helpers, so that the skull can punch dark eyes into a
    // shape drawn in col.
    void disc(float x, float y, float radius, int segments, ImU32 colour) const
    {
        dl->AddCircleFilled(at(x, y), radius * r, colour, segments);
    }
    void triangle(ImVec2 a, ImVec2 b, ImVec2 d) const { dl->AddTriangleFilled(a, b, d, col); }
    void rect_outline(float x0, float y0, float x1, float y1, float rounding, float thickness) const
    {
        dl->AddRect(at(x0, y0), at(x1, y1), col, rounding, k_round_all_corners, thickness);
    }
    void rect_filled(float x0, float y0, float x1, float y1, float rounding) const
    {
        dl->AddRectFilled(at(x0, y0), at(x1, y1), col, rounding, k_round_all_corners);
    }
    // Arc about a centre given in units of r; stroked open.
    void arc(float cx, float cy, float radius, float from_deg, float to_deg, int segments, float thickness) const
    {
        dl->PathArcTo(at(cx, cy), radius * r, rad(from_deg), rad(to_deg), segments);
        // The stroke also empties the draw list's shared path, so nothing carries over into the
        // next shape. The 0 leaves the ends unjoined, whether ImGui reads that argument as a
        // closed flag or as draw flags.
        dl->PathStroke(col, 0, thickness);
    }
};

// [SECTION] Icons

void draw_gear(const IconFrame& f)
{
    for (int i = 0; i < 8; ++i) {
        const float a = 45.0f * float(i);
        // The teeth start at 0.55 r, just inside the ring at 0.58 r, so that no gap shows between
        // them.
        f.dl->AddLine(f.polar(0.55f, a), f.polar(0.95f, a), f.col, 1.3f * f.t);
    }
    f.ring(0.58f, 16, f.t);
    f.disc(0, 0, 0.22f, 10, f.col);
}

void draw_clock(const IconFrame& f)
{
    f.ring(0.85f, 20, f.t);
    f.line(0, 0, 0, -0.55f, f.t);
    f.line(0, 0, 0.42f, 0.1f, f.t);
}

void draw_sword(const IconFrame& f)
{
    f.line(-0.75f, 0.75f, 0.85f, -0.85f, 1.5f * f.t);
    f.line(-0.7f, 0.05f, -0.05f, 0.7f, 1.4f * f.t);
    f.disc(-0.82f, 0.82f, 0.16f, 8, f.col);
}

void draw_share(const IconFrame& f)
{
    f.rect_outline(-0.8f, -0.35f, 0.45f, 0.8f, 1.0f, f.t);
    f.line(-0.15f, 0.15f, 0.8f, -0.8f, f.t);
    f.triangle(f.at(0.9f, -0.9f), f.at(0.25f, -0.85f), f.at(0.85f, -0.25f));
}

void draw_reset(const IconFrame& f)
{
    // Runs clockwise over 306 degrees and leaves a gap of 54 degrees centred on the top, from 243
    // to 297 (the same direction as -63).
    f.arc(0, 0, 0.72f, -63.0f, 243.0f, 16, 1.2f * f.t);
    // The arrow head is placed around the arc's starting point, about (0.33 r, -0.64 r) from the
    // centre. A changed start angle has to be changed here as well, and the head's fixed offsets
    // do not turn with it.
    const ImVec2 p = f.polar(0.72f, -63.0f);
    const float r = f.r;
    f.triangle(ImVec2(p.x + 0.42f * r, p.y - 0.05f * r), ImVec2(p.x - 0.12f * r, p.y - 0.42f * r),
               ImVec2(p.x - 0.05f * r, p.y + 0.3f * r));
}

void draw_cross(const IconFrame& f)
{
    f.line(-0.6f, -0.6f, 0.6f, 0.6f, 1.4f * f.t);
    f.line(0.6f, -0.6f, -0.6f, 0.6f, 1.4f * f.t);
}

void draw_padlock(const IconFrame& f)
{
    f.rect_filled(-0.6f, -0.05f, 0.6f, 0.8f, 1.5f);
    // From 180 to 360 degrees the arc passes over the top; both ends land at y = -0.05, the upper
    // edge of the body.
    f.arc(0, -0.05f, 0.42f, 180.0f, 360.0f, 10, 1.2f * f.t);
}

void draw_plus(const IconFrame& f)
{
    f.line(-0.7f, 0, 0.7f, 0, 1.4f * f.t);
    f.line(0, -0.7f, 0, 0.7f, 1.4f * f.t);
}

void draw_lightning(const IconFrame& f)
{
    f.triangle(f.at(0.25f, -0.95f), f.at(-0.6f, 0.15f), f.at(0.05f, 0.1f));
    // The first triangle turned by 180 degrees about the centre; the two overlap in the middle and
    // so join into one bolt.
    f.triangle(f.at(-0.05f, -0.1f), f.at(0.6f, -0.15f), f.at(-0.25f, 0.95f));
}

void draw_pie(const IconFrame& f)
{
    f.ring(0.8f, 18, f.t);
    // The path begins at the centre, so closing it after the arc gives a wedge. It spans 108
    // degrees, 30 % of the circle; above 180 degrees it would no longer be convex, which
    // PathFillConvex requires.
    f.dl->PathLineTo(f.c);
    f.dl->PathArcTo(f.c, 0.8f * f.r, rad(-90.0f), rad(18.0f), 10);
    f.dl->PathFillConvex(f.col);
}

void draw_drop(const IconFrame& f)
{
    f.disc(0, 0.25f, 0.55f, 14, f.col);
    // The base corners lie about 0.52 r from the disc's centre, inside its radius of 0.55 r, so
    // they do not stick out of the round part.
    f.triangle(f.at(0, -0.9f), f.at(-0.5f, 0.1f), f.at(0.5f, 0.1f));
}

void draw_heart(const IconFrame& f)
{
    f.disc(-0.38f, -0.2f, 0.42f, 12, f.col);
    f.disc(0.38f, -0.2f, 0.42f, 12, f.col);
    f.triangle(f.at(-0.8f, -0.02f), f.at(0.8f, -0.02f), f.at(0, 0.85f));
}

void draw_star(const IconFrame& f)
{
    for (int i = 0; i < 5; ++i) {
        const float outer = -90.0f + 72.0f * float(i);
        // Each point's base joins two inner corners 36 degrees to either side of its tip;
        // neighbouring points share a corner. The first tip is at -90 degrees, straight up.
        f.triangle(f.polar(0.4f, outer - 36.0f), f.polar(0.95f, outer), f.polar(0.4f, outer + 36.0f));
    }
    // The five points leave a pentagon open in the middle with its corners at 0.4 r; this disc
    // fills it.
    f.disc(0, 0, 0.42f, 10, f.col);
}

void draw_shield(const IconFrame& f)
{
    // Listed clockwise on screen and convex, as ImGui's convex fill with its anti-aliased edge
    // needs; keep both when moving a point.
    const ImVec2 points[5] = {f.at(-0.75f, -0.75f), f.at(0.75f, -0.75f), f.at(0.65f, 0.1f), f.at(0, 0.9f),
                              f.at(-0.65f, 0.1f)};
    f.dl->AddConvexPolyFilled(points, 5, f.col);
}

void draw_breakbar(const IconFrame& f)
{
    f.rect_outline(-0.9f, -0.35f, 0.9f, 0.35f, 1.0f, f.t);
    f.rect_filled(-0.9f, -0.35f, 0.1f, 0.35f, 1.0f);
}

void draw_compact(const IconFrame& f)
{
    f.rect_outline(-0.75f, -0.55f, 0.75f, 0.55f, 2.0f, f.t);
    f.line(-0.45f, 0, 0.25f, 0, f.t);
}

void draw_skull(const IconFrame& f)
{
    f.disc(0, -0.15f, 0.7f, 14, f.col);
    f.rect_filled(-0.4f, 0.3f, 0.4f, 0.8f, 1.0f);
    // The eyes must come after the head, which would otherwise cover them.
    f.disc(-0.28f, -0.15f, 0.17f, 8, k_skull_eye_colour);
    f.disc(0.28f, -0.15f, 0.17f, 8, k_skull_eye_colour);
}

void draw_tick(const IconFrame& f)
{
    f.ring(0.8f, 18, f.t);
    f.line(-0.4f, 0, -0.05f, 0.35f, 1.3f * f.t);
    f.line(-0.05f, 0.35f, 0.45f, -0.35f, 1.3f * f.t);
}

void draw_eye(const IconFrame& f)
{
    // Each lid is an arc about a centre on the opposite side: this one peaks at y = 0.55 - 0.95 =
    // -0.4 and ends near x = -0.8 and 0.8, where the mirrored lower lid meets it.
    f.arc(0, 0.55f, 0.95f, -147.6f, -32.4f, 12, f.t);
    f.arc(0, -0.55f, 0.95f, 32.4f, 147.6f, 12, f.t);
    f.disc(0, 0, 0.28f, 10, f.col);
}

void draw_list_rows(const IconFrame& f)
{
    for (int i = 0; i < 3; ++i) {
        const float y = -0.5f + 0.5f * float(i);
        const ImVec2 c = f.at(0, y);
        // The bullet is t pixels high, like the line beside it, so its vertical extent cannot be
        // given in units of r through rect_filled.
        f.dl->AddRectFilled(ImVec2(f.c.x - 0.8f * f.r, c.y - 0.5f * f.t), ImVec2(f.c.x - 0.55f * f.r, c.y + 0.5f * f.t),
                            f.col);
        f.line(-0.35f, y, 0.8f, y, f.t);
    }
}

void draw_chain(const IconFrame& f)
{
    // u runs along the rising diagonal (bottom-left to top-right on screen), v across it.
    const float s = 0.70710678f;
    const ImVec2 u(s, -s);
    const ImVec2 v(s, s);
    const float half_len = 0.42f * f.r;
    const float half_wid = 0.26f * f.r;
    for (int k = 0; k < 2; ++k) {
        // The link centres lie about 0.45 r from the icon's centre along u and each link reaches
        // 0.42 r back, so the outlines stop about 0.03 r short of the centre. The strokes, at
        // least 0.216 r wide, close that gap.
        const ImVec2 m = k == 0 ? f.at(-0.32f, 0.32f) : f.at(0.32f, -0.32f);
        ImVec2 q[4];
        for (int i = 0; i < 4; ++i) {
            // The signs of a and b go (+,+), (+,-), (-,-), (-,+), round the rectangle; another
            // order would make the outline cross itself.
            const float a = (i == 0 || i == 1) ? half_len : -half_len;
            const float b = (i == 0 || i == 3) ? half_wid : -half_wid;
            q[i] = ImVec2(m.x + u.x * a + v.x * b, m.y + u.y * a + v.y * b);
        }
        // `true` closes the outline both where ImGui takes a bool here and where it takes draw
        // flags, whose closed bit is 1.
        f.dl->AddPolyline(q, 4, f.col, true, 1.2f * f.t);
    }
}

using IconFn = void (*)(const IconFrame&);
// In icon index order (VectorIcon).
constexpr IconFn k_icon_functions[k_vector_icon_count] = {
    draw_gear, draw_clock, draw_sword, draw_share, draw_reset, draw_cross, draw_padlock,
    draw_plus, draw_lightning, draw_pie, draw_drop, draw_heart, draw_star, draw_shield,
    draw_breakbar, draw_compact, draw_skull, draw_tick, draw_eye, draw_list_rows, draw_chain,
};

} // namespace

void draw_vector_icon(ImDrawList* draw_list, int32_t icon, ImVec2 centre, float r, ImU32 colour)
{
    // The index goes straight into the function table below, so it has to be checked first.
    if (!draw_list || icon < 0 || icon >= k_vector_icon_count)
        return;
    // The lower limit of 1.2 takes over below a radius of about 6.7: r = 10 gives t = 1.8, r = 5
    // gives 1.2 instead of 0.9.
    const IconFrame f{draw_list, centre, r, std::max(0.18f * r, 1.2f), colour};
    k_icon_functions[icon](f);
}
