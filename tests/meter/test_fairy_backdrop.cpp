// The fairy design's backdrop: background picture, glitter, flying fairies, glow frame and wings,
// checked on the vertices of a headless window at (10, 10); and the glitter of every view of the
// fairy design on the sandbox's built-in fight, read back from the meter window's drawn texts and
// stars.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "meter/fairy_backdrop.h"
#include "tests/meter/art_test_support.h"
#include "tests/meter/header_test_support.h"
#include "tests/support/drawn_text.h"
#include "tools/sandbox/scripted_fight.h"
#include "uikit/design_art.h"
#include "uikit/menus.h"

namespace {

constexpr int k_sparkle_vertices = 28; // glow 12, star 4 + 4, centre 8

class FairyBackdrop : public ArtFrame {
protected:
    void SetUp() override
    {
        ArtFrame::SetUp();
        palette.fairy = 1;
        palette.table_design = 1;
        std::strcpy(g_settings.tab, "dmg");
        g_settings.fy_gl = 1;
        g_settings.fy_hbf = 1;
        g_settings.fy_n = 2;
        g_settings.fy_br = 100;
        g_settings.opacity = 1.0f;
    }

    // Everything the backdrop adds to a window of `size` at time t.
    std::vector<ImDrawVert> backdrop(double t, ImVec2 size)
    {
        begin_at(t, size);
        strip = std::floor(ImGui::GetFontSize() + 9.0f);
        const int from = vertex_count();
        draw_fairy_backdrop(palette);
        draw_fairy_flyers(palette);
        auto v = vertices_from(from);
        fly_elements = elements_with_texture(texture_handle("QEL_FY_FLY"));
        end_frame();
        return v;
    }

    // The centres of the glitter stars among `v` (after the 4 background vertices), in drawing order.
    static std::vector<ImVec2> glitter_centres(const std::vector<ImDrawVert>& v, int count)
    {
        std::vector<ImVec2> out;
        for (int i = 0; i < count; ++i) {
            ImVec2 c(0, 0);
            for (int k = 0; k < 12; ++k) {
                const ImDrawVert& x = v[static_cast<size_t>(4 + i * k_sparkle_vertices + k)];
                c.x += x.pos.x / 12;
                c.y += x.pos.y / 12;
            }
            out.push_back(c);
        }
        return out;
    }

    MeterPalette palette;
    float strip = 0;
    unsigned fly_elements = 0;
};

TEST_F(FairyBackdrop, HashMatchesHandComputedValues)
{
    // m = (x ^ x >> 15) * 0x85ebca77; r = ((m & 0xffffff) ^ (m >> 13)) / 0xffffff.
    EXPECT_EQ(fairy_random(0), 0.0f);
    EXPECT_FLOAT_EQ(fairy_random(1), float(0xefe529) / 16777215.0f);          // m = 0x85ebca77
    EXPECT_FLOAT_EQ(fairy_random(0xffffffffu), float(0x115890) / 16777215.0f); // m = 0x6b120000
    for (uint32_t x : {0x9e3779b1u, 0x12345678u, 0x80000000u}) {
        EXPECT_GE(fairy_random(x), 0.0f);
        EXPECT_LE(fairy_random(x), 1.0f);
    }
}

TEST_F(FairyBackdrop, CoverFitCropsTheLongerSideOfThePicture)
{
    struct Case {
        ImVec2 body;
        ImVec4 uv;
    } cases[] = {
        {ImVec2(400, 200), ImVec4(0, 1.0f / 6, 1, 5.0f / 6)},  // wider than 4:3: top and bottom cut
        {ImVec2(100, 200), ImVec4(0.3125f, 0, 0.6875f, 1)},    // taller: the sides cut
        {ImVec2(384, 288), ImVec4(0, 0, 1, 1)},
        {ImVec2(40, 0), ImVec4(0, 0.48333f, 1, 0.51667f)},     // no height counts as 1 pixel
    };
    for (const Case& c : cases) {
        const ImVec4 uv = fairy_cover_uv(c.body, 384, 288);
        EXPECT_NEAR(uv.x, c.uv.x, 1e-4f) << c.body.x << "x" << c.body.y;
        EXPECT_NEAR(uv.y, c.uv.y, 1e-4f) << c.body.x << "x" << c.body.y;
        EXPECT_NEAR(uv.z, c.uv.z, 1e-4f) << c.body.x << "x" << c.body.y;
        EXPECT_NEAR(uv.w, c.uv.w, 1e-4f) << c.body.x << "x" << c.body.y;
    }
}

TEST_F(FairyBackdrop, BackgroundCoversTheBodyWithTheBrightnessTint)
{
    g_settings.fy_br = 60;
    g_settings.opacity = 0.5f;
    g_settings.fy_gl = 0;
    g_settings.fy_hbf = 0;
    const auto v = backdrop(1.0, ImVec2(400, 300));
    ASSERT_EQ(v.size(), 4u);
    const float top = 10 + strip;
    expect_near(v[0].pos, ImVec2(10, top));
    expect_near(v[2].pos, ImVec2(410, 310));
    // The embedded picture decodes to its own size through the loader's memory call.
    const LoaderTexture* tex = loader->textures.at("QEL_FAIRY_BG").get();
    ASSERT_GT(tex->width, 0u);
    ASSERT_GT(tex->height, 0u);
    const ImVec4 uv = fairy_cover_uv(ImVec2(400, 300 - strip), float(tex->width), float(tex->height));
    EXPECT_FLOAT_EQ(v[0].uv.y, uv.y);
    EXPECT_FLOAT_EQ(v[2].uv.y, uv.w);
    EXPECT_EQ(v[0].col, IM_COL32(153, 153, 153, 127));

    // In the compact view the body starts at the window top.
    std::strcpy(g_settings.tab, "compact");
    const auto c = backdrop(1.0, ImVec2(400, 300));
    ASSERT_EQ(c.size(), 4u);
    expect_near(c[0].pos, ImVec2(10, 10));
}

// The window clips half a padding short of its side edges; picture, glitter and fairies are clipped
// to the body instead, edge to edge.
TEST_F(FairyBackdrop, ClippedToTheWholeBodyNotToTheWindowsInnerClip)
{
    begin_at(1.0, ImVec2(400, 300));
    strip = std::floor(ImGui::GetFontSize() + 9.0f);
    const ImVec4 inner = ImGui::GetCurrentWindow()->InnerClipRect.ToVec4();
    ASSERT_GT(inner.x, 10.0f) << "the window's own clip stops short of its left edge";
    const int from = vertex_count();
    // The glitter waits for the texts and comes with the fairies, into the list the picture began.
    draw_fairy_backdrop(palette);
    draw_fairy_flyers(palette);
    ASSERT_NE(texture_handle("QEL_FAIRY_BG"), nullptr);
    int checked = 0;
    const ImDrawList* dl = draw_list();
    for (int i = 0; i < dl->CmdBuffer.Size; ++i) {
        // The commands that draw the backdrop's vertices.
        const ImDrawCmd& c = dl->CmdBuffer[i];
        bool backdrop = false;
        for (unsigned k = 0; k < c.ElemCount && !backdrop; ++k)
            backdrop = static_cast<int>(dl->IdxBuffer[static_cast<int>(c.IdxOffset + k)] + c.VtxOffset) >= from;
        if (!backdrop)
            continue;
        ++checked;
        EXPECT_FLOAT_EQ(c.ClipRect.x, 10.0f) << "command " << i;
        EXPECT_FLOAT_EQ(c.ClipRect.z, 410.0f) << "command " << i;
        EXPECT_FLOAT_EQ(c.ClipRect.y, 10.0f + strip) << "command " << i;
        EXPECT_FLOAT_EQ(c.ClipRect.w, 310.0f) << "command " << i;
    }
    EXPECT_GE(checked, 2) << "the picture and the sprites";
    EXPECT_GT(vertex_count() - from, 4 + fairy_glitter_count(392, 292 - strip) * k_sparkle_vertices)
        << "picture, glitter and fairies";
    end_frame();
}

TEST_F(FairyBackdrop, GlitterCountFollowsTheAreaBetween8And40)
{
    EXPECT_EQ(fairy_glitter_count(0, 0), 8);
    EXPECT_EQ(fairy_glitter_count(-8, -8), 8);
    EXPECT_EQ(fairy_glitter_count(300, 300), 10);
    EXPECT_EQ(fairy_glitter_count(600, 299), 19); // 19.93, truncated
    EXPECT_EQ(fairy_glitter_count(1192, 892), 40);

    g_settings.fy_hbf = 0;
    struct Case {
        ImVec2 window;
        size_t stars;
    } cases[] = {{ImVec2(60, 60), 8}, {ImVec2(1200, 900), 40}};
    for (const Case& c : cases) {
        const auto v = backdrop(3.0, c.window);
        EXPECT_EQ(v.size(), 4 + c.stars * k_sparkle_vertices) << c.window.x;
    }
    g_settings.fy_gl = 0;
    EXPECT_EQ(backdrop(3.0, ImVec2(1200, 900)).size(), 4u);
}

TEST_F(FairyBackdrop, TwoThirdsOfTheStarsKeepToTheSideBands)
{
    g_settings.fy_hbf = 0;
    const ImVec2 window(1200, 900);
    const auto v = backdrop(7.0, window);
    const float L = 10 + 4, W = window.x - 8;
    const float T = 10 + strip + 4, H = window.y - strip - 8;
    const auto centres = glitter_centres(v, 40);
    int anywhere_in_middle = 0;
    for (size_t i = 0; i < centres.size(); ++i) {
        const float fx = (centres[i].x - (L + 6)) / (W - 12);
        const float fy = (centres[i].y - (T + 6)) / (H - 12);
        EXPECT_GE(fy, -1e-4f);
        EXPECT_LE(fy, 1 + 1e-4f);
        if (i % 3 != 0)
            EXPECT_TRUE(fx <= 0.15f + 1e-4f || fx >= 0.7f - 1e-4f) << "star " << i << " at " << fx;
        else
            anywhere_in_middle += fx > 0.15f && fx < 0.7f;
    }
    EXPECT_GT(anywhere_in_middle, 0) << "every third star may sit in the middle";
}

TEST_F(FairyBackdrop, SameTimeSamePicture)
{
    g_settings.fy_n = 3;
    const auto a = backdrop(42.5, ImVec2(600, 400));
    const auto b = backdrop(42.5, ImVec2(600, 400));
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(ImDrawVert)), 0);
    const auto later = backdrop(43.0, ImVec2(600, 400));
    ASSERT_EQ(later.size(), a.size());
    EXPECT_NE(std::memcmp(a.data(), later.data(), a.size() * sizeof(ImDrawVert)), 0) << "the picture moves";
}

TEST_F(FairyBackdrop, FairiesFlyInsideTheBodyFacingWhereTheyGo)
{
    g_settings.fy_gl = 0;
    g_settings.fy_n = 1;
    const ImVec2 window(600, 400);
    // The sprite quad's points in image order; the pivot is at (0.765, 0.625) of the image.
    auto pivot_and_quad = [&](double t, ImVec2 (&q)[4]) {
        const auto v = backdrop(t, window);
        EXPECT_EQ(v.size(), 4u + 8u);
        for (int k = 0; k < 4; ++k)
            q[k] = v[static_cast<size_t>(8 + k)].pos; // after the background and the shadow
        return ImVec2(q[0].x + 0.765f * (q[1].x - q[0].x) + 0.625f * (q[3].x - q[0].x),
                      q[0].y + 0.765f * (q[1].y - q[0].y) + 0.625f * (q[3].y - q[0].y));
    };
    const float L = 10 + 8, W = window.x - 16;
    int left = 0, right = 0;
    for (double t = 0; t < 300; t += 3.7) {
        ImVec2 q[4], later[4];
        const ImVec2 p = pivot_and_quad(t, q);
        const ImVec2 ahead = pivot_and_quad(t + 0.5, later);
        const float S = 34; // min(584, 362 - 22) x 0.13, at most 34
        const float T = 10 + strip + 8, H = window.y - strip - 16;
        EXPECT_GE(p.x, L + S - 0.5f);
        EXPECT_LE(p.x, L + W - S + 0.5f);
        EXPECT_GE(p.y, T + S - 0.5f);
        EXPECT_LE(p.y, T + H - S + 0.5f);
        const float height = std::hypot(q[3].x - q[0].x, q[3].y - q[0].y);
        EXPECT_GE(height, 0.62f * S - 0.01f);
        EXPECT_LE(height, S + 0.01f);
        const float tilt = std::atan2(q[1].y - q[0].y, std::fabs(q[1].x - q[0].x));
        EXPECT_LE(std::fabs(tilt), 0.35f + 1e-3f);
        // Mirrored (image's left edge on the right) exactly while flying left.
        const bool mirrored = q[1].x < q[0].x;
        EXPECT_EQ(mirrored, ahead.x < p.x) << "t = " << t;
        (mirrored ? left : right) += 1;
    }
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
}

TEST_F(FairyBackdrop, NoFairiesInTheCompactViewOrASmallBody)
{
    g_settings.fy_gl = 0;
    g_settings.fy_n = 3;
    backdrop(5.0, ImVec2(400, 300));
    EXPECT_EQ(fly_elements, 3u * 2u * 6u) << "three fairies, each a shadow and a sprite";
    g_settings.fy_n = 0;
    backdrop(5.0, ImVec2(400, 300));
    EXPECT_EQ(fly_elements, 0u);
    g_settings.fy_n = 3;
    g_settings.fy_hbf = 0;
    backdrop(5.0, ImVec2(400, 300));
    EXPECT_EQ(fly_elements, 0u);
    g_settings.fy_hbf = 1;
    backdrop(5.0, ImVec2(55, 300)); // 39 pixels wide inside
    EXPECT_EQ(fly_elements, 0u);
    std::strcpy(g_settings.tab, "compact");
    g_settings.fy_gl = 1;
    const auto v = backdrop(5.0, ImVec2(400, 300));
    EXPECT_EQ(fly_elements, 0u);
    EXPECT_EQ(v.size(), 4u + size_t(fairy_glitter_count(392, 292)) * k_sparkle_vertices)
        << "picture and glitter stay in the compact view";

    // Its texts fill most of its window: a star keeps clear of each text, and lies under them all.
    begin_at(5.0, ImVec2(400, 300));
    ImDrawList* dl = draw_list();
    const int from = vertex_count();
    draw_fairy_backdrop(palette);
    const int text_from = vertex_count();
    dl->AddText(ImVec2(30, 90), 0xffffffffu, "WWWWWWWWWWWWWWWWWWWW\nWWWWWWWWWWWWWWWWWWWW\nWWWWWWWWWWWWWWWWWWWW");
    const int text_to = vertex_count();
    draw_fairy_flyers(palette);
    ImVec2 text_min(FLT_MAX, FLT_MAX), text_max(-FLT_MAX, -FLT_MAX);
    for (int i = text_from; i < text_to; ++i) {
        const ImVec2 p = dl->VtxBuffer[i].pos;
        text_min = ImVec2(std::min(text_min.x, p.x), std::min(text_min.y, p.y));
        text_max = ImVec2(std::max(text_max.x, p.x), std::max(text_max.y, p.y));
    }
    const int stars = (vertex_count() - text_to) / k_sparkle_vertices;
    EXPECT_EQ(text_from - from, 4) << "the picture alone before the texts";
    EXPECT_GT(stars, 0);
    EXPECT_LT(stars, fairy_glitter_count(392, 292)) << "the stars on the text are gone";
    for (int k = 0; k < stars; ++k) {
        ImVec2 lo(FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX);
        for (int i = 0; i < k_sparkle_vertices; ++i) {
            const ImVec2 p = dl->VtxBuffer[text_to + k * k_sparkle_vertices + i].pos;
            lo = ImVec2(std::min(lo.x, p.x), std::min(lo.y, p.y));
            hi = ImVec2(std::max(hi.x, p.x), std::max(hi.y, p.y));
        }
        EXPECT_FALSE(lo.x < text_max.x && text_min.x < hi.x && lo.y < text_max.y && text_min.y < hi.y)
            << "star " << k << " at " << lo.x << "," << lo.y << " on the text";
    }
    // In drawing order (the index buffer, command by command) every star comes before the text.
    int position = 0, last_star = -1, first_text = INT_MAX;
    for (const ImDrawCmd& cmd : dl->CmdBuffer)
        for (unsigned e = 0; e < cmd.ElemCount; ++e, ++position) {
            const int vertex = int(cmd.VtxOffset + dl->IdxBuffer[int(cmd.IdxOffset + e)]);
            if (vertex >= text_to)
                last_star = position;
            else if (vertex >= text_from)
                first_text = std::min(first_text, position);
        }
    EXPECT_LT(last_star, first_text) << "a star drawn over a text";
    end_frame();
}

// The views draw their texts in child windows (the content, the tables), drawn over the meter
// window's list: a star anywhere in the body keeps clear of those texts as of the window's own, and
// those clear of every text stay. A window of 640 x 560 with rows of about 28 pixels, where the boon
// table's head lay on a star.
TEST_F(FairyBackdrop, StarsKeepClearOfTheTextsOfTheChildWindows)
{
    g_settings.fy_hbf = 0;
    g_settings.fy_br = 50;
    const ImVec2 window(640, 560);
    const char* const lines = "Spieler  Macht  Eile  Wut  Schutz\nAurelia Dawnguard  25  80  100  12\n"
                              "Brakk  20  75  95  10\nGroup 1\nFenna Thornwood  18  60  90  8";
    for (double t = 0.5; t < 30; t += 2.9) {
        begin_at(t, window);
        strip = std::floor(ImGui::GetFontSize() + 9.0f);
        ImDrawList* dl = draw_list();
        const int from = vertex_count();
        draw_fairy_backdrop(palette);
        const int header_from = vertex_count();
        dl->AddText(ImVec2(20, 12), 0xffffffffu, "Schaden"); // the header's own text
        const int header_to = vertex_count();
        ImGui::SetCursorScreenPos(ImVec2(14, 10 + strip + 4));
        ImGui::BeginChild("content", ImVec2(612, 480), false);
        ImGui::SetWindowFontScale(2.0f); // 26 pixels
        ImDrawList* child = ImGui::GetWindowDrawList();
        const int child_from = child->VtxBuffer.Size;
        for (int row = 0; row < 3; ++row)
            ImGui::TextUnformatted(lines);
        const int child_to = child->VtxBuffer.Size;
        ImGui::EndChild();
        const int parent_to = vertex_count();
        draw_fairy_flyers(palette);
        // The boxes of the glyphs: the header's in the window's list, the rows' in the child's.
        std::vector<ScreenBox> glyphs;
        auto add_glyphs = [&](const ImDrawList* list, int a, int b) {
            for (int i = a; i + 4 <= b; i += 4) {
                if (list->VtxBuffer[i].uv.x == ImGui::GetIO().Fonts->TexUvWhitePixel.x)
                    continue;
                ScreenBox g{list->VtxBuffer[i].pos, list->VtxBuffer[i].pos};
                for (int k = 1; k < 4; ++k) {
                    const ImVec2 p = list->VtxBuffer[i + k].pos;
                    g.min = ImVec2(std::min(g.min.x, p.x), std::min(g.min.y, p.y));
                    g.max = ImVec2(std::max(g.max.x, p.x), std::max(g.max.y, p.y));
                }
                glyphs.push_back(g);
            }
        };
        add_glyphs(dl, header_from, header_to);
        add_glyphs(child, child_from, child_to);
        ASSERT_GT(glyphs.size(), 100u);
        const int all = fairy_glitter_count(632, 552 - strip);
        // The stars' vertices: after the picture's 4, or once the texts are known, after them all.
        std::vector<int> star_from;
        for (int i = from + 4; i + k_sparkle_vertices <= header_from; i += k_sparkle_vertices)
            star_from.push_back(i);
        for (int i = parent_to; i + k_sparkle_vertices <= vertex_count(); i += k_sparkle_vertices)
            star_from.push_back(i);
        const int stars = int(star_from.size());
        EXPECT_GT(stars, 0) << "t = " << t << ": the stars beside the texts stay";
        EXPECT_LT(stars, all) << "t = " << t << ": the stars on the texts are gone";
        for (int k = 0; k < stars; ++k) {
            ScreenBox star{ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX)};
            for (int i = 0; i < k_sparkle_vertices; ++i) {
                const ImVec2 p = dl->VtxBuffer[star_from[size_t(k)] + i].pos;
                star.min = ImVec2(std::min(star.min.x, p.x), std::min(star.min.y, p.y));
                star.max = ImVec2(std::max(star.max.x, p.x), std::max(star.max.y, p.y));
            }
            for (const ScreenBox& g : glyphs)
                EXPECT_FALSE(star.min.x < g.max.x && g.min.x < star.max.x && star.min.y < g.max.y &&
                             g.min.y < star.max.y)
                    << "t = " << t << ": star " << k << " at " << star.min.x << "," << star.min.y
                    << " on a glyph at " << g.min.x << "," << g.min.y;
        }
        // In the window's drawing order the stars come right after the picture, under the header.
        int position = 0, last_star = -1, first_header = INT_MAX;
        for (const ImDrawCmd& cmd : dl->CmdBuffer)
            for (unsigned e = 0; e < cmd.ElemCount; ++e, ++position) {
                const int vertex = int(cmd.VtxOffset + dl->IdxBuffer[int(cmd.IdxOffset + e)]);
                if (vertex >= parent_to || (vertex >= from + 4 && vertex < header_from))
                    last_star = position;
                else if (vertex >= header_from && vertex < header_to)
                    first_header = std::min(first_header, position);
            }
        EXPECT_LT(last_star, first_header) << "t = " << t << ": a star drawn over the header";
        end_frame();
    }
}

// A star fades out over the last 10 pixels before a text, on every side of it: one whose rays end
// a few pixels above a line's top stands no brighter than its distance allows.
TEST_F(FairyBackdrop, StarsNearATextFadeWithTheirDistanceToIt)
{
    g_settings.fy_hbf = 0;
    const ImVec2 window(400, 300);
    const double t = 2.0;
    // The stars alone: each one's rays and brightness (its centre's alpha).
    const auto alone = backdrop(t, window);
    const int count = fairy_glitter_count(392, 292 - strip);
    ASSERT_EQ(alone.size(), 4u + size_t(count) * k_sparkle_vertices);
    auto star_box = [](const ImDrawVert* v) {
        ScreenBox b{v[0].pos, v[0].pos};
        for (int i = 1; i < k_sparkle_vertices; ++i) {
            b.min = ImVec2(std::min(b.min.x, v[i].pos.x), std::min(b.min.y, v[i].pos.y));
            b.max = ImVec2(std::max(b.max.x, v[i].pos.x), std::max(b.max.y, v[i].pos.y));
        }
        return b;
    };
    // The brightest star with room for a line on every side of it.
    int chosen = -1;
    unsigned bright = 0;
    ScreenBox star{};
    for (int k = 0; k < count; ++k) {
        const ImDrawVert* v = &alone[size_t(4 + k * k_sparkle_vertices)];
        const ScreenBox b = star_box(v);
        const unsigned a = v[20].col >> IM_COL32_A_SHIFT;
        if (b.min.x > 60 && b.max.x < 350 && b.min.y > 10 + strip + 40 && b.max.y < 270 && a > bright) {
            chosen = k;
            bright = a;
            star = b;
        }
    }
    ASSERT_GE(chosen, 0);
    ASSERT_GT(bright, 150u);
    const ImFontGlyph* w = ImGui::GetFont()->FindGlyph('W');
    ASSERT_NE(w, nullptr);
    const float mid_x = 0.5f * (star.min.x + star.max.x), mid_y = 0.5f * (star.min.y + star.max.y);
    // Where the text's pen goes for its glyphs to lie `gap` pixels from the star.
    struct Case {
        const char* side;
        float gap;
        const char* text;
    } cases[] = {{"below", 2.0f, "WWWWWW"}, {"below", 7.0f, "WWWWWW"}, {"above", 4.0f, "WWWWWW"}, {"left", 5.0f, "W"}};
    for (const Case& c : cases) {
        ImVec2 pen;
        if (std::strcmp(c.side, "below") == 0)
            pen = ImVec2(mid_x - 3 * w->AdvanceX, star.max.y + c.gap - w->Y0);
        else if (std::strcmp(c.side, "above") == 0)
            pen = ImVec2(mid_x - 3 * w->AdvanceX, star.min.y - c.gap - w->Y1);
        else
            pen = ImVec2(star.min.x - c.gap - w->X1, mid_y - 0.5f * (w->Y0 + w->Y1));
        begin_at(t, window);
        ImDrawList* dl = draw_list();
        draw_fairy_backdrop(palette);
        const int text_from = vertex_count();
        dl->AddText(pen, 0xffffffffu, c.text);
        const int text_to = vertex_count();
        draw_fairy_flyers(palette);
        ScreenBox text{dl->VtxBuffer[text_from].pos, dl->VtxBuffer[text_from].pos};
        for (int i = text_from; i < text_to; ++i) {
            const ImVec2 p = dl->VtxBuffer[i].pos;
            text.min = ImVec2(std::min(text.min.x, p.x), std::min(text.min.y, p.y));
            text.max = ImVec2(std::max(text.max.x, p.x), std::max(text.max.y, p.y));
        }
        const float gap = star.gap(text);
        EXPECT_NEAR(gap, c.gap, 1.0f) << c.side; // the pen lands on whole pixels
        // The same star among those drawn after the text, by its place.
        unsigned shown = 0;
        for (int i = text_to; i + k_sparkle_vertices <= vertex_count(); i += k_sparkle_vertices) {
            const ScreenBox b = star_box(&dl->VtxBuffer[i]);
            if (std::abs(b.min.x - star.min.x) < 0.01f && std::abs(b.min.y - star.min.y) < 0.01f)
                shown = dl->VtxBuffer[i + 20].col >> IM_COL32_A_SHIFT;
        }
        EXPECT_LE(float(shown), float(bright) * gap / 10.0f + 1.0f)
            << "a star " << gap << " px " << c.side << " a text at alpha " << shown << " of " << bright;
        end_frame();
    }
}

TEST_F(FairyBackdrop, GlowFramePulsesAndReachesPastTheWindow)
{
    begin_at(0.0, ImVec2(400, 300));
    const float s = std::floor(ImGui::GetFontSize() + 9.0f);
    const int from = vertex_count();
    draw_fairy_overlay(palette);
    const auto v = vertices_from(from);
    ASSERT_EQ(v.size(), 4u * 16u) << "four frames, no wings while the header is hidden";
    // t = 0: pulse 0.85, alphas trunc(0.1, 0.85 and 0.35 x 0.85 x 255) = 21, 184, 75.
    EXPECT_EQ(v[0].col, 0x15dca8ffu);
    EXPECT_EQ(v[1].col, 0x15ffd09eu);
    EXPECT_EQ(v[32].col, 0xb8dca8ffu);
    EXPECT_EQ(v[48].col, 0x4bdca8ffu);
    expect_near(v[0].pos, ImVec2(10 + 2.5f, 10 + s + 2.5f - 3.25f));
    expect_near(v[48].pos, ImVec2(10 + 6.0f, 10 + s + 6.0f - 0.5f));
    expect_near(v[2].pos, ImVec2(410 - 2.5f, 10 + s + 2.5f + 3.25f));
    // Drawn under a clip rectangle 40 pixels outside the window, not cut to the window's own.
    bool wide_clip = false;
    for (const ImDrawCmd& c : draw_list()->CmdBuffer)
        wide_clip |= c.ElemCount > 0 && c.ClipRect.x == 10 - 40.0f && c.ClipRect.y == 10 - 40.0f &&
                     c.ClipRect.z == 410 + 40.0f && c.ClipRect.w == 310 + 40.0f;
    EXPECT_TRUE(wide_clip);
    end_frame();
}

TEST_F(FairyBackdrop, WingsOnlyWithTheHeaderAndNoOverlayInTheCompactView)
{
    g_header_strip_height = 22;
    g_header_title_end_x = 40;
    g_header_time_x = 400;
    g_header_shown[0] = 1;
    begin_at(0.0, ImVec2(420, 300));
    draw_fairy_overlay(palette);
    EXPECT_GT(elements_with_texture(texture_handle("QEL_FY_WING_L")), 0u);
    EXPECT_GT(elements_with_texture(texture_handle("QEL_FY_WING_R")), 0u);
    end_frame();

    std::strcpy(g_settings.tab, "compact");
    begin_at(0.0, ImVec2(420, 300));
    const int from = vertex_count();
    draw_fairy_overlay(palette);
    EXPECT_EQ(vertex_count(), from);
    end_frame();

    palette.fairy = 0;
    std::strcpy(g_settings.tab, "dmg");
    begin_at(0.0, ImVec2(420, 300));
    const int before = vertex_count();
    draw_fairy_backdrop(palette);
    draw_fairy_overlay(palette);
    EXPECT_EQ(vertex_count(), before) << "nothing outside the fairy design";
    end_frame();
}

// Every view of the fairy design, as a user walks them in the sandbox: the built-in fight played
// through the loader's event bus into the add-on's own engine, each view in German, English and
// Chinese in the smallest, a middle and a wide window, at three moments of the fight. A star shows
// beside a drawn text at most as bright as its distance allows (full from 10 pixels on) and not at
// all on one, whichever window of the meter (the content, a table's scrolling child) and whichever
// atlas (the loader's or the Chinese one) the text is drawn in.
class FairyViews : public header_test::ChineseFontFrames<header_test::HeaderFrames> {
protected:
    void SetUp() override
    {
        ChineseFontFrames<HeaderFrames>::SetUp();
        ASSERT_TRUE(use_sandbox_loader_font(loader));
        clear_image_texture_cache();
        // The backdrop's picture needs a texture to be drawn: the stars come right after it.
        loader->make_texture = [this](const void*, size_t, uint32_t&, uint32_t&) {
            return reinterpret_cast<void*>(static_cast<uintptr_t>(++made_textures));
        };
        // Every shape's vertices are its own points: a star's triangles then end where it ends.
        ImGui::GetStyle().AntiAliasedFill = false;
    }
    void TearDown() override
    {
        clear_image_texture_cache();
        ChineseFontFrames<HeaderFrames>::TearDown();
    }

    // Window 1 in the fairy design on `tab`, `w` x `h`, once the fonts at its size are delivered.
    void show_fairy_view(const char* tab, ImVec2 size)
    {
        copy_line_bounded(g_settings.theme, sizeof g_settings.theme, "fairy");
        copy_line_bounded(g_settings.tab, sizeof g_settings.tab, tab);
        g_settings.x = 120;
        g_settings.y = 160;
        g_settings.w = static_cast<int32_t>(size.x);
        g_settings.h = static_cast<int32_t>(size.y);
        g_pos_reset_pending = g_size_reset_pending = 1;
        chinese_frame();
        test_loader_deliver_fonts(loader);
        chinese_frame();
    }

    struct SeenGlyph {
        ScreenBox box; // as far as its clip rectangle shows it
        unsigned codepoint;
    };
    // The glyphs the meter window and its child windows drew in the last frame, from every atlas.
    static std::vector<SeenGlyph> meter_glyphs(const ImGuiWindow* meter)
    {
        std::vector<std::map<std::tuple<float, float, float, float>, drawn_text::GlyphKey>> atlases;
        for (const ImFontAtlas* a : text_atlases())
            atlases.push_back(drawn_text::atlas_glyphs(a));
        std::vector<SeenGlyph> out;
        for (const ImGuiWindow* w : GImGui->Windows) {
            if (w->RootWindow != meter || w->LastFrameActive != ImGui::GetFrameCount())
                continue;
            const ImDrawList* dl = w->DrawList;
            for (const ImDrawCmd& cmd : dl->CmdBuffer)
                for (unsigned k = 0; k + 6 <= cmd.ElemCount;) {
                    const ImDrawIdx* idx = dl->IdxBuffer.Data + cmd.IdxOffset + k;
                    if (idx[1] != idx[0] + 1 || idx[2] != idx[0] + 2 || idx[3] != idx[0] || idx[4] != idx[0] + 2 ||
                        idx[5] != idx[0] + 3) {
                        k += 3;
                        continue;
                    }
                    k += 6;
                    const ImDrawVert* v = dl->VtxBuffer.Data + cmd.VtxOffset + idx[0];
                    const drawn_text::GlyphKey* key = nullptr;
                    for (const auto& glyphs : atlases) {
                        const auto found = glyphs.find(std::make_tuple(v[0].uv.x, v[0].uv.y, v[2].uv.x, v[2].uv.y));
                        if (found != glyphs.end())
                            key = &found->second;
                    }
                    if (!key || (v[0].col & IM_COL32_A_MASK) == 0)
                        continue;
                    const ImVec4 clip = cmd.ClipRect;
                    const ScreenBox seen{ImVec2(std::max(v[0].pos.x, clip.x), std::max(v[0].pos.y, clip.y)),
                                         ImVec2(std::min(v[2].pos.x, clip.z), std::min(v[2].pos.y, clip.w))};
                    if (!seen.empty())
                        out.push_back({seen, key->codepoint});
                }
        }
        return out;
    }

    struct StarTriangle {
        ScreenBox box;
        unsigned alpha; // the highest of its corners
    };
    // The glitter's triangles in the meter window's list: in drawing order right after the picture,
    // up to the first of the window's other shapes (their vertices come before the stars', which the
    // window adds once its texts are known).
    std::vector<StarTriangle> star_triangles(const ImDrawList* dl) const
    {
        const auto picture = loader->textures.find("QEL_FAIRY_BG");
        EXPECT_TRUE(picture != loader->textures.end() && picture->second->resource) << "no picture drawn";
        std::vector<StarTriangle> out;
        if (picture == loader->textures.end())
            return out;
        bool after_picture = false, begun = false;
        unsigned first = 0;
        for (const ImDrawCmd& cmd : dl->CmdBuffer) {
            if (cmd.TextureId == picture->second->resource) {
                after_picture = true;
                continue;
            }
            if (!after_picture)
                continue;
            for (unsigned k = 0; k + 3 <= cmd.ElemCount; k += 3) {
                const ImDrawIdx* idx = dl->IdxBuffer.Data + cmd.IdxOffset + k;
                const unsigned lowest = cmd.VtxOffset + std::min({idx[0], idx[1], idx[2]});
                if (!begun)
                    first = lowest;
                begun = true;
                if (lowest < first)
                    return out;
                StarTriangle t{ScreenBox{ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX)}, 0};
                for (int i = 0; i < 3; ++i) {
                    const ImDrawVert& v = dl->VtxBuffer[static_cast<int>(cmd.VtxOffset + idx[i])];
                    t.box.min = ImVec2(std::min(t.box.min.x, v.pos.x), std::min(t.box.min.y, v.pos.y));
                    t.box.max = ImVec2(std::max(t.box.max.x, v.pos.x), std::max(t.box.max.y, v.pos.y));
                    t.alpha = std::max(t.alpha, unsigned(v.col >> IM_COL32_A_SHIFT));
                }
                if (t.alpha > 0)
                    out.push_back(t);
            }
        }
        return out;
    }
    int made_textures = 0;
};

TEST_F(FairyViews, StarsKeepClearOfEveryTextOfEveryView)
{
    ScriptedFight fight = make_scripted_fight();
    const uint64_t start = platform::tick_ms64();
    uint64_t played = 0;
    for (const uint64_t moment : {25000u, 45000u, 66000u}) {
        for (; played < moment; played += 50) {
            platform::manual_clock().set(start + played);
            play_scripted_fight(fight, loader, played);
        }
        for (const int32_t lang : {1, 2, 3}) {
            g_settings.lang = lang;
            if (lang == 3) {
                ASSERT_NE(settle_chinese_font(), nullptr);
            }
            for (const ImVec2 size : {ImVec2(260, 180), ImVec2(420, 300), ImVec2(900, 500)})
                for (const ViewChoice& view : k_view_choices) {
                    show_fairy_view(view.key, size);
                    const std::string what = std::string(view.key) + " lang " + std::to_string(lang) + " " +
                                             std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)) +
                                             " at " + std::to_string(moment / 1000) + " s";
                    const ImGuiWindow* meter = ImGui::FindWindowByName(meter_window_name(0));
                    ASSERT_NE(meter, nullptr) << what;
                    EXPECT_EQ(meter->Size.x, size.x) << what;
                    EXPECT_EQ(meter->Size.y, size.y) << what;
                    const std::vector<SeenGlyph> glyphs = meter_glyphs(meter);
                    const std::vector<StarTriangle> stars = star_triangles(meter->DrawList);
                    EXPECT_GT(stars.size(), 0u) << what << ": no glitter found";
                    if (moment == 66000 && std::strcmp(view.key, "deaths") == 0 && size.x >= 420) {
                        // The line a star stood on in the Chinese table at 420 x 300 (the smallest
                        // window cuts it with dots).
                        std::string all;
                        for (const SeenGlyph& g : glyphs)
                            drawn_text::append_utf8(all, g.codepoint);
                        EXPECT_NE(all.find("DistributedMagic"), std::string::npos) << what;
                    }
                    int reported = 0;
                    for (const StarTriangle& star : stars)
                        for (const SeenGlyph& g : glyphs) {
                            const float gap = std::min(star.box.gap(g.box), 10.0f);
                            // Brightest 0.85, rounded to a byte.
                            if (float(star.alpha) <= 0.85f * 255.0f * gap / 10.0f + 1.0f)
                                continue;
                            std::string ch;
                            drawn_text::append_utf8(ch, g.codepoint);
                            if (reported++ < 3)
                                ADD_FAILURE() << what << ": a star of alpha " << star.alpha << " at " << star.box.min.x
                                              << "," << star.box.min.y << ", " << gap << " px from \"" << ch
                                              << "\" at " << g.box.min.x << "," << g.box.min.y;
                            break;
                        }
                }
        }
    }
}

} // namespace
