// The bar painter in a headless frame: the style table, the colours every style paints, the sheen,
// the fairy bar, the anti-aliased fringe of the gradients, and a vertex count that does not depend on
// the bar's length.
#include "tests/meter/headless_frame.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/settings.h"
#include "uikit/palette.h"
#include "views/bar_painter.h"

namespace {

// Paints bars into a headless frame and judges them by the colour and position of the vertices
// they add. The fixture's paint copies what one call appended, and styled does so for
// draw_styled_bar after writing the style key into the global settings. Tests then count exact
// colours, look for near colours at a bar's edges, or compare two copies vertex by vertex. The
// style and g_fairy_look are globals that outlive a call, so the fixture resets both before and
// after a test.
void set_bar_style(const char* key) { std::snprintf(g_settings.bar, sizeof(g_settings.bar), "%s", key); }

// Packed colours hold alpha in the top byte and red in the lowest, so 0xff0000ff is opaque red.
uint32_t alpha_of(uint32_t c) { return c >> 24; }
uint32_t rgb_of(uint32_t c) { return c & 0xffffffu; }
// Every channel within `tolerance`: a vertex half a pixel inside an edge blends a hair toward the other end.
bool near_colour(uint32_t a, uint32_t b, int tolerance = 2)
{
    // Alpha is compared like the other channels, so a transparent fringe vertex never passes for
    // an opaque colour. The casts to int let the difference go negative.
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = int((a >> shift) & 0xff) - int((b >> shift) & 0xff);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}

class BarPainterTest : public HeadlessFrame {
protected:
    void SetUp() override
    {
        HeadlessFrame::SetUp();
        // Settings and the fairy flag are put in place before the frame opens, so a test starts
        // from the default style whatever ran before it.
        reset_settings_to_defaults();
        g_fairy_look = 0;
        // A width of 1400 leaves room for the widest bar here, which ends at x = 1300.
        begin_frame(ImVec2(1400, 300));
    }
    void TearDown() override
    {
        g_fairy_look = 0;
        reset_settings_to_defaults();
        HeadlessFrame::TearDown();
    }

    // The vertices a painting call adds.
    template <typename Paint>
    std::vector<ImDrawVert> paint(Paint p)
    {
        const int from = vertex_count();
        p(draw_list());
        // A copy is returned because later painting may move the buffer, and several tests hold
        // the result of one bar while painting the next.
        return std::vector<ImDrawVert>(draw_list()->VtxBuffer.Data + from, draw_list()->VtxBuffer.Data + vertex_count());
    }
    std::vector<ImDrawVert> styled(const char* style, ImVec2 p0, ImVec2 p1, uint32_t colour, float rounding = 4,
                                   uint8_t emphasised = 0)
    {
        // The key stays in the settings after the call, so a later draw_styled_bar in the same
        // test would still use it.
        set_bar_style(style);
        return paint([&](ImDrawList* dl) { draw_styled_bar(dl, p0, p1, colour, rounding, emphasised); });
    }
    // Counts exact matches only; vertices of the same shape whose alpha was faded to 0 are left
    // out.
    static int count_colour(const std::vector<ImDrawVert>& v, uint32_t colour)
    {
        int n = 0;
        for (const ImDrawVert& x : v)
            n += x.col == colour;
        return n;
    }
    // Positions are compared exactly, so two bars are the same only when painted at the same place
    // and in the same vertex order.
    static bool same(const std::vector<ImDrawVert>& a, const std::vector<ImDrawVert>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].col != b[i].col || a[i].pos.x != b[i].pos.x || a[i].pos.y != b[i].pos.y)
                return false;
        return true;
    }
};

constexpr uint32_t k_red = 0xff0000ffu;
constexpr uint32_t k_class = 0xc8d0a040u; // a class colour with alpha 200

} // namespace

// [SECTION] The table

TEST_F(BarPainterTest, StyleTableRowsAndLookup)
{
    const char* keys[] = {"glanz", "verlauf", "flach", "details", "sunset", "ocean", "toxic", "ember", "aurora"};
    // An assertion that stops the test, since the loop below indexes keys with the table's own
    // count.
    ASSERT_EQ(k_bar_style_count, 9u);
    for (size_t i = 0; i < k_bar_style_count; ++i) {
        EXPECT_STREQ(k_bar_styles[i].key, keys[i]);
        EXPECT_EQ(find_bar_style(keys[i]), &k_bar_styles[i]);
        // The order of rows matters: the first four take the class colour and say so in their
        // label, and the rows from index 4 on have fixed colours of their own.
        EXPECT_EQ(is_fixed_gradient_style(&k_bar_styles[i]), i >= 4) << keys[i];
        if (i < 4) {
            EXPECT_NE(std::string(k_bar_styles[i].label).find("(Klassenfarbe)"), std::string::npos);
        }
    }
    EXPECT_EQ(k_bar_styles[5].colour_a, 0xffc86e12u);
    EXPECT_EQ(k_bar_styles[5].colour_b, 0xffe6d620u);
    // The lookup is case-sensitive and reports an unknown key as null; choosing a fallback is left
    // to the painter.
    EXPECT_EQ(find_bar_style("Glanz"), nullptr);
    EXPECT_EQ(find_bar_style(""), nullptr);
}

TEST_F(BarPainterTest, ColourArithmeticTruncates)
{
    // 0xc8 * 0.84 = 168.0, 0x64 * 0.84 = 84.0, 0x33 * 0.84 = 42.84 -> 42
    EXPECT_EQ(scale_colour_rgb(0xff3364c8u, 0.84f, 0xe0), 0xe02a54a8u);
    // 0x40 + (255 - 0x40) * 0.35 = 130.85 -> 130
    EXPECT_EQ(lighten_colour_rgb(0x00404040u, 0.35f, 0x8c), 0x8c828282u);
    // 255 * 0.94 = 239.7 is cut to 239, which is 0xef; the colour channels stay as they were.
    EXPECT_EQ(scale_alpha(0xffc86e12u, 0.94f), 0xefc86e12u);
}

// [SECTION] Every style

TEST_F(BarPainterTest, TooNarrowDrawsNothingAndNarrowGetsNoSheen)
{
    for (const BarStyle& s : k_bar_styles) {
        // A bar half a pixel wide adds no vertices at all, while one 5 pixels wide is filled but
        // gets no vertex in the sheen colour.
        EXPECT_TRUE(styled(s.key, ImVec2(20, 20), ImVec2(20.5f, 40), k_red).empty()) << s.key;
        const auto five = styled(s.key, ImVec2(20, 20), ImVec2(25, 40), k_red);
        EXPECT_FALSE(five.empty()) << s.key;
        EXPECT_EQ(count_colour(five, 0x2dffffffu), 0) << s.key;
    }
    // The fairy look takes another path through the painter, so its lower width limit is checked
    // separately.
    g_fairy_look = 1;
    EXPECT_TRUE(styled("glanz", ImVec2(20, 20), ImVec2(20.5f, 40), k_red).empty());
}

TEST_F(BarPainterTest, FlachIsOneFlatFillAt92PercentAlpha)
{
    const auto v = styled("flach", ImVec2(20, 20), ImVec2(220, 44), k_class);
    const uint32_t a92 = static_cast<uint32_t>(200 * 0.92f); // 184
    int inner = 0;
    for (const ImDrawVert& x : v) {
        EXPECT_EQ(rgb_of(x.col), rgb_of(k_class));
        // Only two alphas may occur: 184 in the fill and 0 on the anti-aliased fringe.
        EXPECT_TRUE(alpha_of(x.col) == a92 || alpha_of(x.col) == 0) << std::hex << x.col;
        inner += alpha_of(x.col) == a92;
    }
    EXPECT_GT(inner, 0);
    // The same bar, fill for fill, without its sheen is what "glanz" draws first.
    const auto glanz = styled("glanz", ImVec2(20, 20), ImVec2(220, 44), k_class);
    // This must stop the test on failure, because the next line takes the first v.size() vertices
    // of glanz.
    ASSERT_GT(glanz.size(), v.size());
    EXPECT_TRUE(same(std::vector<ImDrawVert>(glanz.begin(), glanz.begin() + static_cast<long>(v.size())), v));
}

TEST_F(BarPainterTest, GlanzSheenCoversTheTop42Percent)
{
    for (uint8_t emphasised : {uint8_t(0), uint8_t(1)}) {
        // Emphasis changes only the strength of the sheen, alpha 0x3c instead of 0x2d; the extent
        // expected below is the same for both.
        const uint32_t sheen = emphasised ? 0x3cffffffu : 0x2dffffffu;
        const auto v = styled("glanz", ImVec2(20, 20), ImVec2(220, 70), k_red, 4, emphasised);
        // The limits start inverted, so if no vertex has the sheen colour, top stays above bottom
        // and the check after the loop fails.
        float top = 1e9f, bottom = -1e9f, left = 1e9f, right = -1e9f;
        for (const ImDrawVert& x : v)
            if (x.col == sheen) {
                top = std::min(top, x.pos.y);
                bottom = std::max(bottom, x.pos.y);
                left = std::min(left, x.pos.x);
                right = std::max(right, x.pos.x);
            }
        ASSERT_LT(top, bottom) << "no sheen";
        // Interior vertices sit inside the rectangle by half a pixel of fringe.
        EXPECT_NEAR(top, 21.0f, 0.6f);
        // The bar is 50 pixels high, so the sheen ends at 20 + 21 = 41.
        EXPECT_NEAR(bottom, 20 + 0.42f * 50, 0.6f);
        EXPECT_NEAR(left, 22.0f, 0.6f);
        EXPECT_NEAR(right, 218.0f, 0.6f);
    }
}

TEST_F(BarPainterTest, UnknownKeyPaintsLikeGlanz)
{
    // The unknown key must give the same vertices as glanz, not an empty bar.
    const auto glanz = styled("glanz", ImVec2(20, 20), ImVec2(220, 44), k_class);
    const auto other = styled("Glanz!", ImVec2(20, 20), ImVec2(220, 44), k_class);
    EXPECT_TRUE(same(glanz, other));
}

TEST_F(BarPainterTest, OceanRunsFromColourAToColourBWithARedEdge)
{
    const float rounding = 6;
    const ImVec2 p0(100, 20), p1(300, 44);
    const int commands_before = draw_list()->CmdBuffer.Size;
    const auto v = styled("ocean", p0, p1, k_red, rounding);
    // 239 is the full alpha of both table colours scaled by 0.94 and truncated.
    const uint32_t a = with_alpha(0xffc86e12u, 239), b = with_alpha(0xffe6d620u, 239);
    bool left_is_a = false, right_is_b = false;
    int red = 0;
    for (const ImDrawVert& x : v) {
        // Colour and place must hold for the same vertex; a matching colour in the middle of the
        // bar does not count.
        left_is_a |= near_colour(x.col, a) && x.pos.x < p0.x + 1;
        right_is_b |= near_colour(x.col, b) && x.pos.x > p1.x - 1;
        red += x.col == k_red;
    }
    EXPECT_TRUE(left_is_a);
    EXPECT_TRUE(right_is_b);
    EXPECT_GT(red, 0);
    // The red fill is clipped to the left edge: min(w, 0.6 x rounding + 4) pixels.
    bool edge_clip = false;
    for (int i = commands_before; i < draw_list()->CmdBuffer.Size; ++i) {
        const ImVec4 c = draw_list()->CmdBuffer[i].ClipRect;
        // With a rounding of 6 the edge is 0.6 * 6 + 4 = 7.6 pixels wide, far less than the bar's
        // 200, so the clip runs from x = 100 to 107.6.
        edge_clip |= c.x == p0.x && c.z == p0.x + 0.6f * rounding + 4;
    }
    EXPECT_TRUE(edge_clip);
}

TEST_F(BarPainterTest, DetailsRunsFromTheClassColourToADarkerRight)
{
    const ImVec2 p0(100, 20), p1(300, 44);
    const auto v = styled("details", p0, p1, k_class, 0);
    const uint32_t a90 = static_cast<uint32_t>(200 * 0.9f); // 180
    const uint32_t left = with_alpha(k_class, a90);
    // The right end darkens the colour to 58 percent but raises the alpha: 180 + (230 - 180) *
    // 0.42 = 201.
    const uint32_t right = scale_colour_rgb(k_class, 0.58f, static_cast<uint32_t>(a90 + (230 - a90) * 0.42f));
    bool saw_left = false, saw_right = false;
    for (const ImDrawVert& x : v) {
        saw_left |= near_colour(x.col, left) && x.pos.x < p0.x + 1;
        saw_right |= near_colour(x.col, right) && x.pos.x > p1.x - 1;
    }
    EXPECT_TRUE(saw_left);
    EXPECT_TRUE(saw_right);
    EXPECT_GT(count_colour(v, 0x1affffffu), 0); // the upper half's light
    EXPECT_GT(count_colour(v, 0x28ffffffu), 0); // top line
    EXPECT_GT(count_colour(v, 0x78000000u), 0); // bottom line
    EXPECT_EQ(count_colour(v, 0x2dffffffu), 0); // no further sheen
}

TEST_F(BarPainterTest, FairyLookIgnoresTheBarSetting)
{
    g_fairy_look = 1;
    const auto flach = styled("flach", ImVec2(20, 20), ImVec2(220, 44), k_red);
    const auto ocean = styled("ocean", ImVec2(20, 20), ImVec2(220, 44), k_red);
    // Called directly with the same rectangle, the rounding of 4 that styled uses by default, and
    // the vertical direction.
    const auto fairy = paint([](ImDrawList* dl) { draw_gradient_bar(dl, ImVec2(20, 20), ImVec2(220, 44), k_red, 4, 0); });
    EXPECT_TRUE(same(flach, ocean));
    EXPECT_TRUE(same(flach, fairy));
}

// [SECTION] Gradients and the fairy bar

TEST_F(BarPainterTest, VerticalGradientKeepsItsFringeTransparent)
{
    const ImVec2 p0(50, 30), p1(80, 130);
    const uint32_t a = 0xff102030u, b = 0x80f0e0d0u;
    const auto v = paint([&](ImDrawList* dl) { fill_rect_gradient_vertical(dl, p0, p1, a, b, 8); });
    int fringe = 0, bottom_a = 0, top_b = 0;
    for (const ImDrawVert& x : v) {
        // Recolouring by position has to leave alpha 0 alone, or the soft edge would turn into a
        // hard one.
        if (alpha_of(x.col) == 0)
            ++fringe;
        bottom_a += near_colour(x.col, a) && x.pos.y > p1.y - 1;
        top_b += near_colour(x.col, b) && x.pos.y < p0.y + 1;
    }
    EXPECT_GT(fringe, 0) << "anti-aliased fringe vertices stay transparent";
    EXPECT_GT(bottom_a, 0);
    EXPECT_GT(top_b, 0);
    // Every vertex's colour is the blend at its height.
    for (const ImDrawVert& x : v) {
        // t runs from 0 at the bottom to 1 at the top. The clamp is for fringe vertices that lie
        // slightly outside the rectangle.
        const float t = std::clamp((p1.y - x.pos.y) / (p1.y - p0.y), 0.0f, 1.0f);
        // Red goes from 0x30 to 0xd0, so halfway up, at y = 80, it is 48 + 160 * 0.5 = 128.
        const uint32_t r = static_cast<uint32_t>(0x30 + (0xd0 - 0x30) * t);
        EXPECT_NEAR(double(x.col & 0xff), double(r), 1.0);
    }
    // A side of half a pixel along the gradient draws nothing, in either direction.
    EXPECT_TRUE(paint([&](ImDrawList* dl) { fill_rect_gradient_vertical(dl, p0, ImVec2(80, 30.5f), a, b, 8); }).empty());
    EXPECT_TRUE(paint([&](ImDrawList* dl) { fill_rect_gradient_horizontal(dl, p0, ImVec2(50.5f, 130), a, b, 8); }).empty());
}

TEST_F(BarPainterTest, GradientBarColoursSheenAndOutline)
{
    const uint32_t c = 0xff6496c8u;
    // The two ends of the gradient are the class colour at 84 and 70 percent, both with alpha
    // 0xe0.
    const uint32_t d16 = scale_colour_rgb(c, 0.84f, 0xe0), d30 = scale_colour_rgb(c, 0.7f, 0xe0);
    const uint32_t outline = lighten_colour_rgb(c, 0.35f, 0x8c);
    for (uint8_t horizontal : {uint8_t(0), uint8_t(1)}) {
        const ImVec2 p0(100, 20), p1(200, 60);
        const auto v = paint([&](ImDrawList* dl) { draw_gradient_bar(dl, p0, p1, c, 3, horizontal); });
        bool at_a = false, at_b = false;
        for (const ImDrawVert& x : v) {
            if (!horizontal) {
                at_a |= near_colour(x.col, d30) && x.pos.y > p1.y - 1; // darker at the bottom
                at_b |= near_colour(x.col, d16) && x.pos.y < p0.y + 1;
            } else {
                at_a |= near_colour(x.col, d16) && x.pos.x < p0.x + 1; // lighter at the left
                at_b |= near_colour(x.col, d30) && x.pos.x > p1.x - 1;
            }
        }
        EXPECT_TRUE(at_a) << int(horizontal);
        EXPECT_TRUE(at_b) << int(horizontal);
        EXPECT_GT(count_colour(v, 0x10ffffffu), 0);
        EXPECT_GT(count_colour(v, outline), 0);
    }
    // Too small for the sheen.
    const auto small = paint([&](ImDrawList* dl) { draw_gradient_bar(dl, ImVec2(0, 0), ImVec2(40, 6), c, 0, 0); });
    EXPECT_EQ(count_colour(small, 0x10ffffffu), 0);
}

// [SECTION] Cost

TEST_F(BarPainterTest, VertexCountDoesNotGrowWithTheWidth)
{
    for (const BarStyle& s : k_bar_styles)
        for (int fairy : {0, 1}) {
            g_fairy_look = static_cast<uint8_t>(fairy);
            // Both bars share height and rounding, so the 50 and 1290 pixel widths may differ only
            // in positions. A gradient cut into slices by width would fail here.
            const size_t narrow = styled(s.key, ImVec2(10, 20), ImVec2(60, 44), k_red, 5).size();
            const size_t wide = styled(s.key, ImVec2(10, 20), ImVec2(1300, 44), k_red, 5).size();
            EXPECT_EQ(narrow, wide) << s.key << " fairy " << fairy;
            // A fixed upper bound as well, because a count could be independent of the width and
            // still be high.
            EXPECT_LT(wide, 400u) << s.key;
        }
}
