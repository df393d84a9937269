// The design art routines, checked on the vertices they leave in a headless frame's draw list.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "addon/addon.h"
#include "core/live_view_model.h"
#include "tests/meter/art_test_support.h"
#include "uikit/design_art.h"

namespace {

class DesignArt : public ArtFrame {
protected:
    void SetUp() override
    {
        ArtFrame::SetUp();
        saved_paths = g_live_view.picture_paths;
        saved_versions = g_live_view.picture_versions;
        saved_focus = g_live_view.focus_percent;
        std::copy(std::begin(g_twinkle_particles), std::end(g_twinkle_particles), saved_twinkle);
        fill_design_particles();
    }
    void TearDown() override
    {
        g_live_view.picture_paths = saved_paths;
        g_live_view.picture_versions = saved_versions;
        g_live_view.focus_percent = saved_focus;
        std::copy(std::begin(saved_twinkle), std::end(saved_twinkle), g_twinkle_particles);
        ArtFrame::TearDown();
    }

    std::string last_call() const
    {
        const auto calls = test_loader_calls(loader);
        return calls.empty() ? "" : calls.back();
    }

    std::array<std::string, 3> saved_paths;
    std::array<int64_t, 3> saved_versions{};
    std::array<int32_t, 3> saved_focus{};
    DesignParticle saved_twinkle[40];
};

TEST_F(DesignArt, LevelPictureIsTheHighestKnownLevelNotAboveTheAskedOne)
{
    g_live_view.picture_paths = {"/d/one.png", "/d/two.png", ""};
    g_live_view.picture_versions = {5, 1700000000123, 9};
    get_level_picture_texture(3);
    EXPECT_EQ(last_call(), "texture_get_or_create_from_file QEL_WF_2_1700000000123 /d/two.png");
    get_level_picture_texture(1);
    EXPECT_EQ(last_call(), "texture_get_or_create_from_file QEL_WF_1_5 /d/one.png");

    g_live_view.picture_paths = {"", "", "/d/three.png"};
    const size_t calls = test_loader_calls(loader).size();
    EXPECT_EQ(get_level_picture_texture(2), nullptr);
    EXPECT_EQ(get_level_picture_texture(0), nullptr);
    EXPECT_EQ(test_loader_calls(loader).size(), calls) << "no path below the level: the loader is not asked";
}

TEST_F(DesignArt, LevelPictureSitsRightOrSlidesToItsFocus)
{
    // Panel at (100, 50), 400 x 200; the picture is scaled to the panel height.
    struct Case {
        uint32_t width, height;
        int32_t focus;
        float left; // expected left edge of the picture
    } cases[] = {
        {100, 100, 50, 300.0f}, // 200 wide, not above 60 %: flush right
        {120, 100, 0, 260.0f},  // exactly 60 %: still flush right
        {200, 100, 50, 196.0f}, // 400 wide: focus 50 % lands at 74 % of the panel
        {1200, 100, 50, -804.0f},
        {300, 100, 0, 220.0f},  // focus 0 would start at 74 %: held at 30 %
        {1200, 100, 0, 220.0f},
    };
    for (const Case& c : cases) {
        g_live_view.focus_percent = {c.focus, 77, 77};
        LoaderTexture tex{c.width, c.height, reinterpret_cast<void*>(uintptr_t{7})};
        begin_at(1.0);
        const int from = vertex_count();
        draw_level_picture(draw_list(), &tex, 1, ImVec2(100, 50), ImVec2(400, 200), 0.5f, 0.0f);
        const auto v = vertices_from(from);
        end_frame();
        ASSERT_EQ(v.size(), 8u) << c.width;
        const float g = 200.0f * float(c.width) / float(c.height);
        const float seam = c.left + 0.24f * g;
        // The soft edge: transparent at the picture's left, the full alpha from 24 % of its width.
        expect_near(v[0].pos, ImVec2(c.left, 50));
        expect_near(v[1].pos, ImVec2(seam, 50));
        expect_near(v[2].pos, ImVec2(seam, 250));
        expect_near(v[5].pos, ImVec2(c.left + g, 50));
        expect_near(v[6].pos, ImVec2(c.left + g, 250));
        EXPECT_FLOAT_EQ(v[1].uv.x, 0.24f);
        EXPECT_FLOAT_EQ(v[5].uv.x, 1.0f);
        // Tint 0: green at 55 %; alpha 0.5.
        EXPECT_EQ(v[0].col, IM_COL32(255, 140, 255, 0));
        EXPECT_EQ(v[1].col, IM_COL32(255, 140, 255, 128));
        EXPECT_EQ(v[6].col, IM_COL32(255, 140, 255, 128));
    }
}

TEST_F(DesignArt, LevelPictureNeedsATextureWithASizeAndAVisibleAlpha)
{
    LoaderTexture no_handle{100, 100, nullptr};
    LoaderTexture no_width{0, 100, reinterpret_cast<void*>(uintptr_t{7})};
    LoaderTexture good{100, 100, reinterpret_cast<void*>(uintptr_t{7})};
    begin_at(1.0);
    const int from = vertex_count();
    draw_level_picture(draw_list(), nullptr, 1, ImVec2(0, 0), ImVec2(400, 200), 1.0f, 1.0f);
    draw_level_picture(draw_list(), &no_handle, 1, ImVec2(0, 0), ImVec2(400, 200), 1.0f, 1.0f);
    draw_level_picture(draw_list(), &no_width, 1, ImVec2(0, 0), ImVec2(400, 200), 1.0f, 1.0f);
    draw_level_picture(draw_list(), &good, 1, ImVec2(0, 0), ImVec2(400, 200), 0.01f, 1.0f);
    EXPECT_EQ(vertex_count(), from);
    // Tint 1 leaves the picture untinted; a level outside 1 to 3 uses the focus 50.
    draw_level_picture(draw_list(), &good, 9, ImVec2(0, 0), ImVec2(400, 200), 1.0f, 1.0f);
    const auto v = vertices_from(from);
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[1].col, 0xffffffffu);
}

TEST_F(DesignArt, LevelEffectCirclesWrapAroundEvenAOnePixelPanel)
{
    const ImU32 circle = 0x82d5b6ffu;
    for (double t : {0.0, 37.25, 86400.5}) {
        begin_at(t);
        const int from = vertex_count();
        draw_level_effect(draw_list(), ImVec2(50, 100), ImVec2(300, 1), 1);
        const auto v = with_colour(vertices_from(from), circle);
        end_frame();
        ASSERT_EQ(v.size(), 22u * 8u) << "22 circles of 8 points at t = " << t;
        for (size_t c = 0; c < 22; ++c) {
            float y = 0;
            for (size_t k = 0; k < 8; ++k)
                y += v[c * 8 + k].pos.y;
            y /= 8;
            EXPECT_GE(y, 100.0f - 20.0f - 0.01f) << t;
            EXPECT_LT(y, 100.0f + 1.0f + 20.0f + 0.01f) << t;
        }
    }
}

TEST_F(DesignArt, LevelEffectCrossesByLevel)
{
    // Every cross at its brightest, so none is skipped as invisible.
    for (DesignParticle& p : g_twinkle_particles)
        p.phase = 1.5707963f;
    struct Case {
        int32_t level;
        size_t white, gold; // crosses in 0xfaf0ff and in gold 0x96deff
    } cases[] = {{1, 0, 0}, {2, 20, 0}, {3, 0, 40}};
    for (const Case& c : cases) {
        begin_at(0.0);
        const int from = vertex_count();
        draw_level_effect(draw_list(), ImVec2(50, 100), ImVec2(300, 200), c.level);
        const auto v = vertices_from(from);
        end_frame();
        // A cross is two lines of four points.
        const auto white = with_colour(v, 0xfffaf0ffu), gold = with_colour(v, 0xff96deffu);
        EXPECT_EQ(white.size(), c.white * 8) << c.level;
        EXPECT_EQ(gold.size(), c.gold * 8) << c.level;
        for (const auto* set : {&white, &gold})
            for (const ImDrawVert& x : *set)
                EXPECT_GE(x.pos.x, 50.0f + 150.0f - 7.2f * 1.5f - 1.0f) << "crosses keep to the right half";
    }
}

TEST_F(DesignArt, SparkleIsAGlowAFourPointedStarAndAWhiteCentre)
{
    begin_at(0.0);
    const ImVec2 p(200, 100);
    int from = vertex_count();
    draw_sparkle(draw_list(), p, 5.0f, 0xffdca8ffu, 1.0f);
    const auto v = vertices_from(from);
    // Glow: the colour at 22 %; star: the colour 60 % toward white at 90 %; centre: white.
    const auto glow = with_colour(v, 0x38dca8ffu);
    const auto star = with_colour(v, 0xe6f1dcffu);
    const auto centre = with_colour(v, 0xffffffffu);
    ASSERT_EQ(glow.size(), 12u);
    ASSERT_EQ(star.size(), 8u);
    ASSERT_EQ(centre.size(), 8u);
    EXPECT_EQ(v.size(), 28u);
    for (const ImDrawVert& x : glow)
        EXPECT_NEAR(std::hypot(x.pos.x - p.x, x.pos.y - p.y), 4.75f, 0.01f);
    const ImVec2 tips[8] = {{200, 92}, {201, 100}, {200, 108}, {199, 100},
                            {192, 100}, {200, 99}, {208, 100}, {200, 101}};
    for (int i = 0; i < 8; ++i)
        expect_near(star[static_cast<size_t>(i)].pos, tips[i]);
    for (const ImDrawVert& x : centre)
        EXPECT_NEAR(std::hypot(x.pos.x - p.x, x.pos.y - p.y), 1.6f, 0.01f);

    // A small star keeps a centre of at least 0.6 pixels; too small or too faint draws nothing.
    from = vertex_count();
    draw_sparkle(draw_list(), p, 1.0f, 0xffffffffu, 1.0f);
    const auto small = with_colour(vertices_from(from), 0xffffffffu);
    ASSERT_FALSE(small.empty());
    EXPECT_NEAR(std::hypot(small.back().pos.x - p.x, small.back().pos.y - p.y), 0.6f, 0.01f);
    from = vertex_count();
    draw_sparkle(draw_list(), p, 0.39f, 0xffffffffu, 1.0f);
    draw_sparkle(draw_list(), p, 5.0f, 0xffffffffu, 0.02f);
    EXPECT_EQ(vertex_count(), from);
}

TEST_F(DesignArt, FairySpriteHangsOnItsPivotTurnsAndMirrors)
{
    begin_at(0.0);
    const ImVec2 p(200, 150);
    // The sprite image is 64 x 48: at height 30 and full flap 40 x 30 pixels.
    struct Case {
        float flap, tilt;
        uint8_t mirrored;
        ImVec2 top_left; // where the image's top-left corner lands, from the pivot
    } cases[] = {
        {1.0f, 0.0f, 0, ImVec2(-0.765f * 40, -0.625f * 30)},
        {1.0f, 0.0f, 1, ImVec2(0.765f * 40, -0.625f * 30)},
        {0.0f, 0.0f, 0, ImVec2(-0.765f * 36.8f, -0.625f * 18.6f)},
        {1.0f, 1.5707963f, 0, ImVec2(0.625f * 30, -0.765f * 40)},
    };
    for (const Case& c : cases) {
        const int from = vertex_count();
        draw_fairy_sprite(draw_list(), p, 30.0f, c.flap, c.tilt, c.mirrored, 0xfff0dcffu, 0.4f);
        const auto v = vertices_from(from);
        ASSERT_EQ(v.size(), 8u);
        // The shadow first, 1 right and 1.5 down, then the sprite in its tint.
        EXPECT_EQ(v[0].col, IM_COL32(0x3c, 0x1c, 0x5c, 42));
        EXPECT_EQ(v[4].col, IM_COL32(0xff, 0xdc, 0xf0, 102));
        expect_near(v[4].pos, ImVec2(p.x + c.top_left.x, p.y + c.top_left.y));
        expect_near(v[0].pos, ImVec2(v[4].pos.x + 1.0f, v[4].pos.y + 1.5f));
        EXPECT_EQ(v[4].uv.x, 0.0f);
        EXPECT_EQ(v[4].uv.y, 0.0f);
    }
    const int from = vertex_count();
    draw_fairy_sprite(draw_list(), p, 30.0f, 1.0f, 0.0f, 0, 0xffffffffu, 0.01f);
    EXPECT_EQ(vertex_count(), from);
}

TEST_F(DesignArt, FairySpriteWaitsForItsTexture)
{
    loader->make_texture = nullptr;
    begin_at(0.0);
    const int from = vertex_count();
    draw_fairy_sprite(draw_list(), ImVec2(100, 100), 30.0f, 1.0f, 0.0f, 0, 0xffffffffu, 1.0f);
    EXPECT_EQ(vertex_count(), from);
}

TEST_F(DesignArt, WingsStandInTheFreeSpanOfTheHeader)
{
    g_settings.fy_gl = 0;
    g_header_strip_height = 20;
    g_header_title_end_x = 40; // the free span runs from 46 ...
    g_header_time_x = 400;     // ... to 394
    begin_at(0.0);
    const ImVec2 body(10, 40);
    int from = vertex_count();
    draw_fairy_wings(draw_list(), body, ImVec2(300, 200), 0.0f);
    auto v = vertices_from(from);
    ASSERT_EQ(v.size(), 8u);
    // Wing width min(1.2 x 20 x 128 / 96, clamp(48, 52, 92)) = 32, height 24, standing on y 44.
    // Left wing: 27 % across less half a wing; untilted at t = 0.
    expect_near(v[0].pos, ImVec2(75, 20));
    expect_near(v[2].pos, ImVec2(107, 44));
    // Right wing: 69 % across less half a wing, tilted slightly about its inner foot.
    const float right_mid = (v[4].pos.x + v[5].pos.x + v[6].pos.x + v[7].pos.x) / 4;
    EXPECT_NEAR(right_mid, 201 + 16, 0.5f);
    EXPECT_NEAR(v[7].pos.y, 44.0f, 0.1f);
    EXPECT_EQ(v[0].col, IM_COL32(255, 255, 255, 230));
    EXPECT_EQ(v[0].uv.x, 0.0f);

    // With glints: a sparkle near the tip of each wing in the glitter colours.
    g_settings.fy_gl = 1;
    from = vertex_count();
    draw_fairy_wings(draw_list(), body, ImVec2(300, 200), 0.0f);
    v = vertices_from(from);
    EXPECT_EQ(v.size(), 8u + 2u * 28u);
    EXPECT_EQ(with_rgb(v, 0xf1dcffu).size(), 8u) << "left glint";
    EXPECT_EQ(with_rgb(v, 0xffecd8u).size(), 8u) << "right glint";
}

TEST_F(DesignArt, NoWingsWhenTheHeaderIsTooNarrowForBoth)
{
    g_header_strip_height = 20;
    g_header_title_end_x = 40;
    begin_at(0.0);
    const int from = vertex_count();
    // A span of 54 pixels: two wings of 1.8 x 20 = 36 pixels do not fit.
    g_header_time_x = 106;
    draw_fairy_wings(draw_list(), ImVec2(10, 40), ImVec2(300, 200), 0.0f);
    // A span that would take two 32-pixel wings only when squeezed: still below the minimum.
    g_header_time_x = 146;
    draw_fairy_wings(draw_list(), ImVec2(10, 40), ImVec2(300, 200), 0.0f);
    EXPECT_EQ(vertex_count(), from);
}

TEST_F(DesignArt, GradientFrameRunsLeftColourToRightColour)
{
    const ImU32 L = 0xff0000ffu, R = 0xffff0000u;
    begin_at(0.0);
    const int from = vertex_count();
    draw_gradient_frame(draw_list(), ImVec2(20, 30), ImVec2(220, 130), 4.0f, L, R);
    const auto v = vertices_from(from);
    ASSERT_EQ(v.size(), 16u);
    const struct {
        ImVec2 pos;
        ImU32 col;
    } want[16] = {
        {{20, 28}, L},  {{220, 28}, R},  {{220, 32}, R},  {{20, 32}, L},  // top
        {{20, 128}, L}, {{220, 128}, R}, {{220, 132}, R}, {{20, 132}, L}, // bottom
        {{18, 32}, L},  {{22, 32}, L},   {{22, 128}, L},  {{18, 128}, L}, // left
        {{218, 32}, R}, {{222, 32}, R},  {{222, 128}, R}, {{218, 128}, R}, // right
    };
    for (size_t i = 0; i < 16; ++i) {
        expect_near(v[i].pos, want[i].pos);
        EXPECT_EQ(v[i].col, want[i].col) << i;
    }
}

// The fairy backdrop's picture noted where it is drawn: a small rectangle over any of its blocks
// reads that block's darkest and lightest colour, the picture drawn whole or with a part of it cut
// away, tinted and over the body, and nothing outside the picture.
TEST_F(DesignArt, FairyPictureRangeReadsTheBlockUnderTheRectangle)
{
    struct Case {
        ImVec2 min, max;
        ImVec4 uv;
        uint32_t tint;
    };
    const Case cases[] = {{{0, 0}, {768, 576}, {0, 0, 1, 1}, 0xffffffffu},
                          {{20, 10}, {404, 298}, {0, 0, 1, 1}, 0xc0ffc0ffu},
                          {{0, 0}, {576, 576}, {0.125f, 0, 0.875f, 1}, 0xffffffffu}};
    const uint32_t body = 0xff402030u;
    for (const Case& c : cases) {
        begin_at(0.0);
        note_fairy_picture(c.min, c.max, c.uv, c.tint);
        uint32_t darkest = 0, lightest = 0;
        EXPECT_FALSE(fairy_picture_range(ImVec2(c.max.x + 2, c.min.y), ImVec2(c.max.x + 4, c.min.y + 2), body, darkest,
                                         lightest));
        const float per_u = (c.max.x - c.min.x) / ((c.uv.z - c.uv.x) * k_fairy_background_width);
        const float per_v = (c.max.y - c.min.y) / ((c.uv.w - c.uv.y) * k_fairy_background_height);
        int checked = 0;
        for (int row = 0; row < k_fairy_background_rows; row += 3)
            for (int col = 0; col < k_fairy_background_columns; col += 2) {
                // The middle of the block on the screen.
                const float px = (static_cast<float>(col) + 0.5f) * k_fairy_background_block;
                const float py = (static_cast<float>(row) + 0.5f) * k_fairy_background_block;
                const ImVec2 at(c.min.x + (px - c.uv.x * k_fairy_background_width) * per_u,
                                c.min.y + (py - c.uv.y * k_fairy_background_height) * per_v);
                if (at.x <= c.min.x || at.x >= c.max.x)
                    continue; // cut away
                ASSERT_TRUE(fairy_picture_range(ImVec2(at.x - 1, at.y - 1), ImVec2(at.x + 1, at.y + 1), body, darkest,
                                                lightest));
                const int block = row * k_fairy_background_columns + col;
                auto tinted = [&](uint32_t pixel) {
                    uint32_t t = c.tint & 0xff000000u;
                    for (int shift = 0; shift < 24; shift += 8)
                        t |= (((pixel >> shift) & 0xffu) * ((c.tint >> shift) & 0xffu) / 255u) << shift;
                    return colour_laid_over(t, body);
                };
                EXPECT_EQ(darkest, tinted(k_fairy_background_darkest[block])) << "row " << row << " column " << col;
                EXPECT_EQ(lightest, tinted(k_fairy_background_lightest[block])) << "row " << row << " column " << col;
                ++checked;
            }
        EXPECT_GE(checked, 40);
        end_frame();
    }
}

} // namespace
