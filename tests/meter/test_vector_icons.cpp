// The 21 vector icons draw within their radius; any other index draws nothing.
#include "tests/meter/headless_frame.h"

#include <cmath>

#include "meter/vector_icons.h"

using VectorIconTest = HeadlessFrame;

TEST_F(VectorIconTest, EveryIconDrawsInsideItsCircleAndOtherIndexesDrawNothing)
{
    begin_frame();
    const ImVec2 c(200, 150);
    const float r = 40.0f;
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
            EXPECT_LE(std::hypot(p.x - c.x, p.y - c.y), 1.35f * r + 0.75f * t + 1.5f) << "icon " << icon;
        }
    }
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
    EXPECT_GT(vertices_with_colour(before, 0xff181414), 0);
    EXPECT_GT(vertices_with_colour(before, 0xff00ff00), 0);
    end_frame();
}
