// The 21 vector icons: within their radius, vertex for vertex their shapes; any other index draws nothing.
#include "tests/meter/headless_frame.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "uikit/vector_icons.h"

using VectorIconTest = HeadlessFrame;

// Judges draw_vector_icon by the vertices it appends to the frame's draw list. Each test notes
// vertex_count() before drawing and looks only at what was added after that index. The bounds and
// colour tests read those vertices directly. The last test draws an icon, then builds the same
// picture from icon_shapes with draw_shapes, and same_vertices pairs up the two ranges. All
// drawing happens between begin_frame and end_frame, so the ranges of one test lie in one growing
// buffer.
TEST_F(VectorIconTest, EveryIconDrawsInsideItsCircleAndOtherIndexesDrawNothing)
{
    begin_frame();
    const ImVec2 c(200, 150);
    const float r = 40.0f;
    // The stroke unit at this radius is 0.18 * 40 = 7.2 pixels, well above the floor of 1.2 that
    // draw_shapes applies, so the floor can be left out here.
    const float t = 0.18f * r;
    for (int32_t icon = 0; icon < k_vector_icon_count; ++icon) {
        const int before = vertex_count();
        draw_vector_icon(draw_list(), icon, c, r, 0xffffffff);
        const int added = vertex_count() - before;
        EXPECT_GT(added, 0) << "icon " << icon;
        // The farthest shape points lie about 1.3 r out (sword pommel, share arrow); strokes and the
        // anti-aliased fringe add half their width and a pixel.
        for (int i = before; i < vertex_count(); ++i) {
            const ImVec2 p = draw_list()->VtxBuffer[i].pos;
            // With r = 40 and t = 7.2 the limit is 54 + 5.4 + 1.5 = 60.9 pixels from the centre.
            EXPECT_LE(std::hypot(p.x - c.x, p.y - c.y), 1.35f * r + 0.75f * t + 1.5f) << "icon " << icon;
        }
    }
    // 21 is the first index past the icon cases listed below, and -1 checks that a negative index
    // is turned away too instead of reaching some icon.
    for (int32_t icon : {21, 22, 100, -1}) {
        const int before = vertex_count();
        draw_vector_icon(draw_list(), icon, c, r, 0xffffffff);
        EXPECT_EQ(vertex_count(), before) << "icon " << icon;
    }
    end_frame();
}

TEST_F(VectorIconTest, SkullEyesStayDarkInAnyColour)
{
    begin_frame();
    const int before = vertex_count();
    draw_vector_icon(draw_list(), k_icon_skull, ImVec2(100, 100), 20.0f, 0xff00ff00);
    // The exact colour match counts only full-alpha vertices; anti-aliased fringe vertices carry
    // alpha 0 and so never equal 0xff181414.
    EXPECT_GT(vertices_with_colour(before, 0xff181414), 0);
    EXPECT_GT(vertices_with_colour(before, 0xff00ff00), 0);
    end_frame();
}

// Each icon against its shapes written out by hand (offsets in units of r, degrees
// clockwise from the right), drawn with the plain ImGui primitives into the same draw list. Same
// vertices, in any order, means the same coordinates, thicknesses, segment counts and arc ranges.
namespace {

// The kind decides how draw_shapes reads the numbers in Shape::v, purely by position. A line is
// two points and a thickness; a ring is radius, segments, thickness, with no offset; an arc is
// centre, radius, start and end degrees, segments, thickness. A shape must supply all numbers of
// its kind, since the list length is not checked.
enum class Kind { line, ring, disc, triangle, rect_outline, rect_filled, arc, wedge, polygon, closed_outline };

struct Shape {
    Kind kind;
    // Segment counts, angles and the corner roundings of rectangles sit in the same list but are
    // used unscaled, so a rounding of 2 means 2 pixels at any r.
    std::vector<float> v; // offsets and radii in units of r, thicknesses in units of t
    ImU32 colour = 0;     // 0: the icon's colour
};

// Order within a list is free, because same_vertices accepts the vertices in any order. An index
// without a case gives an empty list, which matches only an icon that draws nothing.
std::vector<Shape> icon_shapes(int icon)
{
    using K = Kind;
    const float d = 0.70710678f; // the chain runs along the rising diagonal
    // Builds one link as a rotated rectangle around (mx, my): 0.42 to each side along the diagonal
    // and 0.26 across it, corners in perimeter order so the outline does not cross itself. For the
    // link at (-0.32, 0.32) the first corner is about (0.16, 0.21). The ninth number is the
    // thickness.
    auto chain = [d](float mx, float my) {
        const float l = 0.42f, w = 0.26f;
        return Shape{K::closed_outline,
                     {mx + d * l + d * w, my - d * l + d * w, mx + d * l - d * w, my - d * l - d * w,
                      mx - d * l - d * w, my + d * l - d * w, mx - d * l + d * w, my + d * l + d * w, 1.2f}};
    };
    switch (icon) {
    case 0: {
        std::vector<Shape> s;
        for (int i = 0; i < 8; ++i) {
            // Eight rays 45 degrees apart. As y grows downward, i = 2 (90 degrees) points straight
            // down, from (0, 0.55) to (0, 0.95).
            const float a = static_cast<float>(i) * 45.0f * 3.14159265f / 180.0f;
            s.push_back({K::line, {0.55f * std::cos(a), 0.55f * std::sin(a), 0.95f * std::cos(a), 0.95f * std::sin(a), 1.3f}});
        }
        s.push_back({K::ring, {0.58f, 16, 1}});
        s.push_back({K::disc, {0, 0, 0.22f, 10}});
        return s;
    }
    case 1: return {{K::ring, {0.85f, 20, 1}}, {K::line, {0, 0, 0, -0.55f, 1}}, {K::line, {0, 0, 0.42f, 0.1f, 1}}};
    case 2:
        return {{K::line, {-0.75f, 0.75f, 0.85f, -0.85f, 1.5f}},
                {K::line, {-0.7f, 0.05f, -0.05f, 0.7f, 1.4f}},
                {K::disc, {-0.82f, 0.82f, 0.16f, 8}}};
    case 3:
        return {{K::rect_outline, {-0.8f, -0.35f, 0.45f, 0.8f, 1, 1}},
                {K::line, {-0.15f, 0.15f, 0.8f, -0.8f, 1}},
                {K::triangle, {0.9f, -0.9f, 0.25f, -0.85f, 0.85f, -0.25f}}};
    case 4: {
        const float a = -63.0f * 3.14159265f / 180.0f;
        // The start point of the arc, about (0.33, -0.64), anchors the arrowhead. The arc sweeps
        // 306 degrees from there, which leaves a gap of 54 degrees centred on the top.
        const float px = 0.72f * std::cos(a), py = 0.72f * std::sin(a);
        return {{K::arc, {0, 0, 0.72f, -63, 243, 16, 1.2f}},
                {K::triangle, {px + 0.42f, py - 0.05f, px - 0.12f, py - 0.42f, px - 0.05f, py + 0.3f}}};
    }
    case 5: return {{K::line, {-0.6f, -0.6f, 0.6f, 0.6f, 1.4f}}, {K::line, {0.6f, -0.6f, -0.6f, 0.6f, 1.4f}}};
    case 6: return {{K::rect_filled, {-0.6f, -0.05f, 0.6f, 0.8f, 1.5f}}, {K::arc, {0, -0.05f, 0.42f, 180, 360, 10, 1.2f}}};
    case 7: return {{K::line, {-0.7f, 0, 0.7f, 0, 1.4f}}, {K::line, {0, -0.7f, 0, 0.7f, 1.4f}}};
    case 8:
        return {{K::triangle, {0.25f, -0.95f, -0.6f, 0.15f, 0.05f, 0.1f}},
                {K::triangle, {-0.05f, -0.1f, 0.6f, -0.15f, -0.25f, 0.95f}}};
    // From -90 to 18 degrees is 108 degrees, 30 percent of the circle, starting at the top.
    case 9: return {{K::ring, {0.8f, 18, 1}}, {K::wedge, {0.8f, -90, 18, 10}}};
    case 10: return {{K::disc, {0, 0.25f, 0.55f, 14}}, {K::triangle, {0, -0.9f, -0.5f, 0.1f, 0.5f, 0.1f}}};
    case 11:
        return {{K::disc, {-0.38f, -0.2f, 0.42f, 12}},
                {K::disc, {0.38f, -0.2f, 0.42f, 12}},
                {K::triangle, {-0.8f, -0.02f, 0.8f, -0.02f, 0, 0.85f}}};
    case 12: {
        std::vector<Shape> s;
        auto p = [](float radius, float deg, float& x, float& y) {
            x = radius * std::cos(deg * 3.14159265f / 180.0f);
            y = radius * std::sin(deg * 3.14159265f / 180.0f);
        };
        for (int i = 0; i < 5; ++i) {
            // Each tip is joined to the inner points 36 degrees to either side, so neighbouring
            // triangles share an inner point. For i = 0 the tip is (0, -0.95) and the inner points
            // are about (-0.24, -0.32) and (0.24, -0.32).
            const float outer = -90.0f + 72.0f * static_cast<float>(i);
            float x0, y0, x1, y1, x2, y2;
            p(0.4f, outer - 36, x0, y0);
            p(0.95f, outer, x1, y1);
            p(0.4f, outer + 36, x2, y2);
            s.push_back({K::triangle, {x0, y0, x1, y1, x2, y2}});
        }
        // The triangles leave the middle open; a disc slightly wider than the inner radius of 0.4
        // closes it.
        s.push_back({K::disc, {0, 0, 0.42f, 10}});
        return s;
    }
    case 13: return {{K::polygon, {-0.75f, -0.75f, 0.75f, -0.75f, 0.65f, 0.1f, 0, 0.9f, -0.65f, 0.1f}}};
    case 14: return {{K::rect_outline, {-0.9f, -0.35f, 0.9f, 0.35f, 1, 1}}, {K::rect_filled, {-0.9f, -0.35f, 0.1f, 0.35f, 1}}};
    case 15: return {{K::rect_outline, {-0.75f, -0.55f, 0.75f, 0.55f, 2, 1}}, {K::line, {-0.45f, 0, 0.25f, 0, 1}}};
    case 16:
        return {{K::disc, {0, -0.15f, 0.7f, 14}},
                {K::rect_filled, {-0.4f, 0.3f, 0.4f, 0.8f, 1}},
                {K::disc, {-0.28f, -0.15f, 0.17f, 8}, 0xff181414},
                {K::disc, {0.28f, -0.15f, 0.17f, 8}, 0xff181414}};
    case 17:
        return {{K::ring, {0.8f, 18, 1}}, {K::line, {-0.4f, 0, -0.05f, 0.35f, 1.3f}}, {K::line, {-0.05f, 0.35f, 0.45f, -0.35f, 1.3f}}};
    case 18:
        // The two arcs mirror each other and end near (-0.8, 0.04) and (0.8, 0.04), and at -0.04,
        // so they almost meet in two corners.
        return {{K::arc, {0, 0.55f, 0.95f, -147.6f, -32.4f, 12, 1}},
                {K::arc, {0, -0.55f, 0.95f, 32.4f, 147.6f, 12, 1}},
                {K::disc, {0, 0, 0.28f, 10}}};
    case 19: {
        std::vector<Shape> s;
        for (float y : {-0.5f, 0.0f, 0.5f}) {
            // Equal y values select the bar branch of draw_shapes, which takes the height from t
            // instead of from the list.
            s.push_back({K::rect_filled, {-0.8f, y, -0.55f, y, 0}}); // t high, centred on the row
            s.push_back({K::line, {-0.35f, y, 0.8f, y, 1}});
        }
        return s;
    }
    case 20: return {chain(-0.32f, 0.32f), chain(0.32f, -0.32f)};
    }
    return {};
}

// Draws the shapes about `c` with radius r; thicknesses are given in units of t.
void draw_shapes(ImDrawList* dl, const std::vector<Shape>& shapes, ImVec2 c, float r, ImU32 colour)
{
    // The floor takes over below r = 6.67: at r = 5, 0.18 * r is 0.9 and t becomes 1.2.
    const float t = std::max(0.18f * r, 1.2f);
    const float k = 3.14159265f / 180.0f;
    auto at = [&](float x, float y) { return ImVec2(c.x + x * r, c.y + y * r); };
    for (const Shape& s : shapes) {
        const ImU32 col = s.colour ? s.colour : colour;
        const std::vector<float>& v = s.v;
        switch (s.kind) {
        case Kind::line: dl->AddLine(at(v[0], v[1]), at(v[2], v[3]), col, v[4] * t); break;
        case Kind::ring: dl->AddCircle(c, v[0] * r, col, static_cast<int>(v[1]), v[2] * t); break;
        case Kind::disc: dl->AddCircleFilled(at(v[0], v[1]), v[2] * r, col, static_cast<int>(v[3])); break;
        case Kind::triangle: dl->AddTriangleFilled(at(v[0], v[1]), at(v[2], v[3]), at(v[4], v[5]), col); break;
        case Kind::rect_outline:
            dl->AddRect(at(v[0], v[1]), at(v[2], v[3]), col, v[4], k_round_all_corners, v[5] * t);
            break;
        case Kind::rect_filled:
            // Exact float comparison works because both numbers come from the same value in
            // icon_shapes.
            if (v[1] == v[3]) // a bar t high
                dl->AddRectFilled(ImVec2(c.x + v[0] * r, c.y + v[1] * r - 0.5f * t),
                                  ImVec2(c.x + v[2] * r, c.y + v[1] * r + 0.5f * t), col);
            else
                dl->AddRectFilled(at(v[0], v[1]), at(v[2], v[3]), col, v[4], k_round_all_corners);
            break;
        case Kind::arc:
            dl->PathArcTo(at(v[0], v[1]), v[2] * r, v[3] * k, v[4] * k, static_cast<int>(v[5]));
            dl->PathStroke(col, 0, v[6] * t);
            break;
        case Kind::wedge:
            // The centre goes into the path before the arc, which turns the fill into a pie slice;
            // it stays convex because the sweep is below 180 degrees.
            dl->PathLineTo(c);
            dl->PathArcTo(c, v[0] * r, v[1] * k, v[2] * k, static_cast<int>(v[3]));
            dl->PathFillConvex(col);
            break;
        case Kind::polygon:
        case Kind::closed_outline: {
            std::vector<ImVec2> p;
            // A closed outline has four corners plus its thickness in v[8]; a polygon consists of
            // points only.
            const size_t n = s.kind == Kind::polygon ? v.size() / 2 : 4;
            for (size_t i = 0; i < n; ++i)
                p.push_back(at(v[2 * i], v[2 * i + 1]));
            if (s.kind == Kind::polygon)
                dl->AddConvexPolyFilled(p.data(), static_cast<int>(n), col);
            else
                dl->AddPolyline(p.data(), static_cast<int>(n), col, true, v[8] * t);
            break;
        }
        }
    }
}

// Vertices [a, b) and [b, e) of the draw list hold the same positions and colours in any order.
::testing::AssertionResult same_vertices(const ImDrawList* dl, int a, int b, int e)
{
    // With equal counts, finding a separate partner for each drawn vertex also proves that no
    // reference vertex is left over.
    if (b - a != e - b)
        return ::testing::AssertionFailure() << b - a << " vertices drawn, " << e - b << " in the reference";
    // A reference vertex can be matched once, so coinciding vertices need equally many
    // counterparts.
    std::vector<bool> used(static_cast<size_t>(e - b), false);
    for (int i = a; i < b; ++i) {
        const ImDrawVert& got = dl->VtxBuffer[i];
        bool found = false;
        for (int j = b; j < e && !found; ++j) {
            const ImDrawVert& want = dl->VtxBuffer[j];
            // Colours must be equal, while positions may differ by under 0.01 pixel, since the two
            // sides may round the same point differently.
            if (!used[static_cast<size_t>(j - b)] && want.col == got.col && std::fabs(want.pos.x - got.pos.x) < 0.01f &&
                std::fabs(want.pos.y - got.pos.y) < 0.01f)
                found = used[static_cast<size_t>(j - b)] = true;
        }
        if (!found)
            return ::testing::AssertionFailure() << "vertex " << i - a << " at (" << got.pos.x << ", " << got.pos.y
                                                 << ") has no counterpart in the reference";
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(VectorIconTest, EveryIconMatchesItsShapesVertexForVertex)
{
    begin_frame();
    for (float r : {40.0f, 5.0f}) { // at r 5 the thickness is its floor of 1.2
        for (int32_t icon = 0; icon < k_vector_icon_count; ++icon) {
            const ImVec2 c(200, 150);
            const int a = vertex_count();
            draw_vector_icon(draw_list(), icon, c, r, 0xff40a0e0);
            // b ends the icon's range and starts the reference's. Indexes are kept rather than
            // pointers because the buffer may move while it grows.
            const int b = vertex_count();
            draw_shapes(draw_list(), icon_shapes(icon), c, r, 0xff40a0e0);
            EXPECT_TRUE(same_vertices(draw_list(), a, b, vertex_count())) << "icon " << icon << ", r " << r;
        }
    }
    end_frame();
}
