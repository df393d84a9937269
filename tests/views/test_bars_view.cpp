// The value view in a headless frame: the choice between the column chart and the row lists, the
// chart's fit by window size, its columns, the kept column texts, the rotated text, the easing rule,
// the click that opens a player, and long value series that stay within ImGui's 16-bit indices.
#include "tests/meter/headless_frame.h"
#include "tests/views/drawn_bytes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "addon/frame.h"
#include "core/frame_state.h"
#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/view_services.h"
#include "core/window_records.h"
#include "meter/meter_window.h"
#include "uikit/drawing_kit.h"
#include "uikit/image_table.h"
#include "uikit/palette.h"
#include "views/bars_view.h"
#include "views/view_dispatch.h"

namespace {

// Drives the value view through headless frames and checks the layout it plans, the vertices it
// draws and the globals a click writes. The fixture's rows fills g_live_view, and plan computes
// the chart's layout for the current cursor position, which tells the drawing tests where in the
// vertex buffer to look. The tests on kept texts draw one chart with and without its caches and
// demand equal bytes. Model, settings, caches and stored bar fractions are globals, so SetUp and
// TearDown reset them. The last tests feed long point series to the thinning and polyline helpers.
void set_text(char* dst, size_t size, const char* src) { std::snprintf(dst, size, "%s", src); }
// Takes the size from the field itself, so the field must be a char array; longer text is cut to
// fit.
#define SET(field, value) set_text(g_settings.field, sizeof(g_settings.field), value)

// A colour of its own for the tracks, so that their vertices can be picked out of the buffer.
constexpr uint32_t k_track = 0xff102030u;

// The text, track and cell colours all differ, which lets a test find one kind of vertex by colour
// alone. Callers set picture_design themselves.
MeterPalette test_palette(bool table_design)
{
    MeterPalette p;
    p.text = 0xffe0e0e0u;
    p.dim_text = 0xff909090u;
    p.accent = 0xff40ccffu;
    p.bar_track = k_track;
    p.table_design = table_design ? 1 : 0;
    p.cell_text = 0xffffffffu;
    return p;
}

class BarsViewTest : public HeadlessFrame {
protected:
    void SetUp() override
    {
        HeadlessFrame::SetUp();
        clear_image_texture_cache(); // an earlier suite's records point into its own loader
        reset_settings_to_defaults();
        init_live_view_model(g_live_view);
        // Stored bar fractions would otherwise carry the heights of an earlier test into this one.
        g_bar_anim.clear();
        reset_view_services();
        reset_column_text_caches();
        g_fairy_look = 0;
        g_test_mode = 0;
        g_level_state = fresh_level_state();
        g_settings.orient = 1;
        // Without easing, a column stands at its full value in the first frame, which the height
        // and corner checks rely on.
        g_settings.anim = 0;
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test at once with its frame still open; it is closed here
        // before the base class tears down.
        if (in_frame)
            end_frame();
        init_live_view_model(g_live_view);
        g_bar_anim.clear();
        reset_view_services();
        reset_settings_to_defaults();
        g_requery_all = 0;
        clear_image_texture_cache(); // its records belong to this test's loader
        HeadlessFrame::TearDown();
    }

    // n rows best first; `self_rank` (1-based) marks the local player, 0 none.
    static void rows(int n, int self_rank = 0, double best = 10000)
    {
        // Only the player rows are replaced. Thresholds, picture paths and the other lists keep
        // what the test put there.
        g_live_view.player_rows.clear();
        for (int i = 0; i < n; ++i) {
            PlayerRow r;
            // Ids count up from "1000", so the second row is "1001", the id the click test
            // expects.
            r.id = std::to_string(1000 + i);
            r.name = "Player " + std::to_string(i + 1);
            r.spec = "Druid";
            // The colour differs from row to row in its lowest byte, which lets a test tell one
            // column's fill from another's.
            r.colour = 0xff3070c0u + static_cast<uint32_t>(i);
            r.subgroup = 1 + i % 2;
            r.is_self = i + 1 == self_rank;
            // Values fall evenly and stay sorted: five rows with a best of 10000 get 10000, 8000,
            // 6000, 4000 and 2000.
            r.sort_value = r.per_second = best * (n - i) / n;
            r.total = r.per_second * 60;
            // Integer division; two rows get 50 each, which the test on the value text uses.
            r.percent = 100 / n;
            r.compare_percent = -1;
            g_live_view.player_rows.push_back(r);
        }
    }
    ColumnChartPlan plan(ImVec2 available, bool picture = false)
    {
        MeterPalette p = test_palette(false);
        p.picture_design = picture ? 1 : 0;
        ColumnChartPlan out;
        // The plan starts at the current cursor, so it has to be made inside a frame and before
        // the chart is drawn, which moves the cursor on.
        plan_column_chart(g_live_view, p, ImGui::GetCursorScreenPos(), available, out);
        return out;
    }
    // Lists the planned columns as 1-based ranks from left to right, for example "1 2 5" when the
    // own player stands behind the first two.
    static std::string ranks(const ColumnChartPlan& p)
    {
        std::string s;
        for (const RankedRow& r : p.columns.rows)
            s += (s.empty() ? "" : " ") + std::to_string(r.rank_index + 1);
        return s;
    }
};

} // namespace

// [SECTION] Column chart or rows

TEST_F(BarsViewTest, ColumnChartOrRowListByViewAndRoom)
{
    rows(5);
    struct Case {
        const char* tab;
        int orient;
        ImVec2 size;
        bool chart; // the chart reserves the whole area; the row list ends with its last row
    };
    const Case cases[] = {
        {"dmg", 1, ImVec2(380, 260), true},
        {"taken", 1, ImVec2(380, 260), true},
        {"cc", 1, ImVec2(380, 260), true},
        {"heal", 1, ImVec2(380, 260), false},  // the chart serves dmg, taken and cc only
        {"dmg", 0, ImVec2(380, 260), false},
        {"dmg", 1, ImVec2(380, 50), false},    // columns lower than three font heights
        {"dmg", 1, ImVec2(30, 260), false},    // narrower than three font heights
    };
    for (const Case& c : cases) {
        set_text(g_settings.tab, sizeof(g_settings.tab), c.tab);
        g_settings.orient = c.orient;
        begin_frame(ImVec2(400, 400));
        draw_value_bars(test_palette(true), c.size);
        const ImVec2 last = ImGui::GetItemRectSize();
        end_frame();
        // The chart reserves its area less one pixel in width and two in height, 379 x 258 here.
        // The last row of a row list does not have that size, so the last item tells the two
        // apart.
        const bool chart = last.x == c.size.x - 1 && last.y == c.size.y - 2;
        EXPECT_EQ(chart, c.chart) << c.tab << " orient " << c.orient << " " << c.size.x << "x" << c.size.y;
    }
}

TEST_F(BarsViewTest, PlanFitsByWindowSize)
{
    rows(5);
    begin_frame();
    const float fs = ImGui::GetFontSize();
    EXPECT_TRUE(plan(ImVec2(300, 300)).fits);
    // The columns need three font heights; the label space takes min(label, max(0.42 H, 3 fs)).
    const ColumnChartPlan tall = plan(ImVec2(300, 300));
    // Guards the relation the other tests use: heights are measured upward from bottom_edge within
    // exactly this span.
    EXPECT_NEAR(tall.column_height, tall.bottom_edge - tall.top_edge, 0.01f);
    EXPECT_GE(tall.column_height, 3 * fs);
    // Eight font heights sound ample, but after the space around and below the columns fewer than
    // three remain for the columns.
    EXPECT_FALSE(plan(ImVec2(300, 8 * fs)).fits);
    // The width limit is inclusive: one pixel less than three font heights fails, exactly three
    // fits.
    EXPECT_FALSE(plan(ImVec2(3 * fs - 1, 300)).fits);
    EXPECT_TRUE(plan(ImVec2(3 * fs, 300)).fits);
    end_frame();
}

TEST_F(BarsViewTest, NarrowWindowDropsColumnsFromTheLowestRank)
{
    begin_frame();
    const float fs = ImGui::GetFontSize();
    const float gap = std::max(0.3f * fs, 3.0f);
    // The narrowest column, 1.5 font heights, plus the gap after it. At a font height of 13 that
    // is 19.5 + 3.9 = 23.4 pixels.
    const float per_column = 1.5f * fs + gap;

    rows(5);
    // n columns need n - 1 gaps, so one gap is taken off; the extra pixel absorbs float rounding.
    // At a font height of 13 three columns get 67.3 pixels.
    ColumnChartPlan p = plan(ImVec2(3 * per_column - gap + 1, 300));
    EXPECT_EQ(ranks(p), "1 2 3");
    EXPECT_FALSE(p.columns.self_appended);

    // The own player 5th of 5: he stays last and the column before him goes; then he sits away from
    // his rank and stands behind the extra gap.
    rows(5, 5);
    // A column set apart from its rank takes two further gaps, so the width for three columns
    // grows by 2 * gap.
    p = plan(ImVec2(3 * per_column - gap + 2 * gap + 1, 300));
    EXPECT_EQ(ranks(p), "1 2 5");
    EXPECT_TRUE(p.columns.self_appended);

    // top 5 with the own player 7th: six columns, his last.
    rows(9, 7);
    // The limit of five does not count the appended own player, which makes six columns. The
    // setting also holds for the narrow plan that follows.
    g_settings.top = 5;
    p = plan(ImVec2(2000, 300));
    EXPECT_EQ(ranks(p), "1 2 3 4 5 7");
    EXPECT_TRUE(p.columns.self_appended);
    EXPECT_NEAR(p.unit_width, 3.4f * fs, 0.01f); // plenty of room: the widest column
    // ...and in a narrow window the appended column stays last while ranks 5, 4, ... go.
    p = plan(ImVec2(4 * per_column - gap + 2 * gap + 1, 300));
    EXPECT_EQ(ranks(p), "1 2 3 7");
    end_frame();
}

TEST_F(BarsViewTest, PictureDesignWeightsMarksAndScale)
{
    rows(3, 2, 10000);
    // The highest threshold lies above the best value of 10000, so the scale must come from the
    // thresholds: 1.25 * 32000 = 40000.
    g_live_view.level_thresholds = {15000, 25000, 32000};
    g_live_view.picture_paths[0] = "stage1.png";
    g_first_damage_window = 0;
    begin_frame();
    ColumnChartPlan p = plan(ImVec2(400, 300), true);
    EXPECT_TRUE(p.level_marks);
    EXPECT_TRUE(p.picture_column);
    EXPECT_EQ(p.picture_level, 1) << "level 1 shows the only known picture";
    EXPECT_FLOAT_EQ(p.scale_max, 1.25f * 32000);

    // From here one condition at a time is taken away and put back, so each check shows that this
    // condition alone removes the picture.
    g_settings.images = 0;
    EXPECT_FALSE(plan(ImVec2(400, 300), true).picture_column);
    g_settings.images = 1;
    g_first_damage_window = 1;
    EXPECT_FALSE(plan(ImVec2(400, 300), true).picture_column) << "only the first damage window";
    g_first_damage_window = 0;

    SET(scope, "phase");
    p = plan(ImVec2(400, 300), true);
    EXPECT_FALSE(p.level_marks);
    // In this scope there are no level marks, and the scale falls back to the best row's value.
    EXPECT_FLOAT_EQ(p.scale_max, 10000.0f);
    EXPECT_FALSE(plan(ImVec2(400, 300), false).picture_column);
    end_frame();
    // SetUp does not reset this global, so the test has to put it back itself.
    g_first_damage_window = -1;
}

TEST_F(BarsViewTest, GroupKnownOnlyFromAnotherListReservesTheAreaWithoutColumns)
{
    rows(4);
    // All players are in subgroup 1 while the defence row below places the own player in 3. With
    // the group filter on, no player row is left to draw.
    for (PlayerRow& r : g_live_view.player_rows)
        r.subgroup = 1;
    DefenceRow self;
    self.is_self = 1;
    self.subgroup = 3;
    g_live_view.defence_rows.push_back(self);
    g_settings.grp = 1;
    begin_frame(ImVec2(400, 400));
    const int before = vertex_count();
    // The chart still reports itself as drawn and reserves 299 x 248, so the caller does not fall
    // back to the row list.
    EXPECT_TRUE(draw_column_chart(test_palette(false), ImVec2(300, 250)));
    EXPECT_EQ(vertex_count(), before) << "no column and no empty text";
    EXPECT_EQ(ImGui::GetItemRectSize().x, 299.0f);
    EXPECT_EQ(ImGui::GetItemRectSize().y, 248.0f);
    end_frame();
}

TEST_F(BarsViewTest, TinyValueIsRaisedToTwiceTheCornerRadius)
{
    rows(2);
    // 0.001 of 10000 would be far less than a pixel high, so whatever height is seen comes from
    // the minimum alone.
    g_live_view.player_rows[1].sort_value = 0.001;
    g_settings.corner = 2; // radius 5
    // The flat style gives the whole fill one colour, which makes the column's extent readable
    // from its vertices.
    SET(bar, "flach");
    begin_frame(ImVec2(400, 400));
    // Planned before drawing, while the cursor still stands where the chart will start.
    const ColumnChartPlan p = plan(ImVec2(300, 300));
    const int from = vertex_count();
    ASSERT_TRUE(draw_column_chart(test_palette(false), ImVec2(300, 300)));
    const PlayerRow& tiny = g_live_view.player_rows[1];
    // The row's own colour with the flat style's alpha: 255 * 0.92 = 234.6, cut to 234.
    const uint32_t fill = (tiny.colour & 0xffffffu) | (static_cast<uint32_t>(255 * 0.92f) << 24);
    float top = 1e9f, bottom = -1e9f;
    for (int i = from; i < vertex_count(); ++i) {
        const ImDrawVert& v = draw_list()->VtxBuffer[i];
        if (v.col == fill) {
            top = std::min(top, v.pos.y);
            bottom = std::max(bottom, v.pos.y);
        }
    }
    EXPECT_NEAR(bottom, p.bottom_edge, 0.6f);
    // Twice the radius of 5 is 10 pixels; the tolerance covers the half pixel by which
    // anti-aliased fills are inset.
    EXPECT_NEAR(top, p.bottom_edge - 10, 0.6f);
    end_frame();
}

TEST_F(BarsViewTest, CornerRadiusBySettingAndDesign)
{
    struct Case {
        int32_t corner;
        bool picture;
        float radius; // -1: half the column width
    };
    // Settings 0 and 4 depend on the design: 0 gives 10 with pictures and 5 without, 4 gives half
    // the width with pictures and 5 without. Settings 1, 2 and 3 mean the same wherever they are
    // listed.
    const Case cases[] = {{0, true, 10}, {0, false, 5}, {4, true, -1}, {4, false, 5},
                          {1, true, 0},  {2, true, 5},  {3, false, -1}};
    rows(2);
    for (const Case& c : cases) {
        g_settings.corner = c.corner;
        MeterPalette palette = test_palette(false);
        palette.picture_design = c.picture ? 1 : 0;
        begin_frame(ImVec2(400, 400));
        const ColumnChartPlan p = plan(ImVec2(300, 300), c.picture);
        const int from = vertex_count();
        ASSERT_TRUE(draw_column_chart(palette, ImVec2(300, 300)));
        const float w = p.unit_width;
        // On a narrow column a radius of 10 and half the width would be cut to nearly the same
        // value, and the cases could not be told apart.
        ASSERT_GT(w / 2, 12.0f) << "wide enough that half the width differs from 10";
        // ImGui keeps a rounding at most half the side less one pixel.
        const float r = std::min(c.radius < 0 ? w / 2 : c.radius, w / 2 - 1);
        const float left = p.origin.x, top = p.top_edge;
        // The first column's track: its inner vertices in the top-left corner lie on the arc of
        // radius r, half a pixel inside.
        int on_arc = 0, square_corner = 0;
        for (int i = from; i < vertex_count(); ++i) {
            const ImDrawVert& v = draw_list()->VtxBuffer[i];
            // Leaves only track vertices in the top-left part of the first column, so other
            // columns, corners and fills do not disturb the measurement.
            if (v.col != k_track || v.pos.x > left + w / 2 || v.pos.y > top + w / 2)
                continue;
            // A square corner: the corner point itself (ImGui fills an unrounded rectangle without a
            // fringe) or half a pixel inside it.
            for (float inset : {0.0f, 0.5f})
                if (std::fabs(v.pos.x - left - inset) < 0.05f && std::fabs(v.pos.y - top - inset) < 0.05f)
                    ++square_corner;
            if (r > 0 && v.pos.x < left + r && v.pos.y < top + r) {
                ++on_arc;
                // The arc's centre is r in from both edges, and the inner vertices of the
                // anti-aliased fill lie half a pixel inside the true radius.
                EXPECT_NEAR(std::hypot(v.pos.x - left - r, v.pos.y - top - r), r - 0.5f, 0.35f)
                    << "corner " << c.corner << (c.picture ? " picture" : "");
            }
        }
        if (r > 0) {
            EXPECT_GT(on_arc, 1) << "corner " << c.corner;
            EXPECT_EQ(square_corner, 0) << "corner " << c.corner;
        } else {
            // A vertex can match only one of the two insets, so a square corner counts exactly
            // once, with or without a fringe.
            EXPECT_EQ(square_corner, 1) << "corner " << c.corner;
        }
        end_frame();
    }
}

TEST_F(BarsViewTest, ValueReadsInsideFromTwelvePixelsMoreThanItsWidth)
{
    rows(2);
    SET(metric, "pct"); // the value text is the integer percent: "50 %"
    // 0.3 pixels to either side of the limit: just enough room puts the text inside the column,
    // just too little puts it above.
    for (float delta : {0.3f, -0.3f}) {
        begin_frame(ImVec2(400, 400));
        const ColumnChartPlan p = plan(ImVec2(300, 300));
        const float tw = ImGui::CalcTextSize("50 %").x;
        const float h = tw + 12 + delta;
        // Turns the wanted height into a value. The first row stays at 10000 and sets the scale,
        // so a column of h pixels needs 10000 * h / column_height.
        g_live_view.player_rows[1].sort_value = 10000.0 * h / p.column_height;
        const int from = vertex_count();
        ASSERT_TRUE(draw_column_chart(test_palette(false), ImVec2(300, 300)));
        // The second column's value glyphs: they read upward from the pivot, so their lowest point
        // lies just above the pivot's y.
        const float x1 = p.origin.x + p.unit_width + p.gap;
        float lowest = -1e9f;
        int glyph_vertices = 0;
        for (int i = from; i < vertex_count(); ++i) {
            const ImDrawVert& v = draw_list()->VtxBuffer[i];
            // Keeps text-coloured vertices within the second column's width and above the
            // baseline, which leaves out the label under the column.
            if (v.col == 0xffe0e0e0u && v.pos.x >= x1 && v.pos.x <= x1 + p.unit_width && v.pos.y < p.bottom_edge) {
                lowest = std::max(lowest, v.pos.y);
                ++glyph_vertices;
            }
        }
        ASSERT_GT(glyph_vertices, 0) << delta;
        // Inside, the text starts 6 pixels above the column's foot; outside, it starts 4 pixels
        // above its top.
        const float pivot_y = delta > 0 ? p.bottom_edge - 6 : p.bottom_edge - h - 4;
        EXPECT_LE(lowest, pivot_y + 0.01f) << (delta > 0 ? "inside" : "above");
        EXPECT_GT(lowest, pivot_y - 3) << (delta > 0 ? "inside" : "above");
        end_frame();
    }
}

TEST_F(BarsViewTest, ClickOnAColumnOpensThePlayer)
{
    rows(3);
    // Frame 1 lays the chart out; the mouse then presses and releases on the second column.
    begin_frame(ImVec2(400, 400));
    const ColumnChartPlan p = plan(ImVec2(300, 300));
    end_frame();
    const float x = p.origin.x + p.unit_width + p.gap + p.unit_width / 2;
    // Five pixels above the foot lies within the column however low its value is.
    mouse = ImVec2(x, p.bottom_edge - 5);
    // Three frames: hover, press, release. ImGui reports a click only when press and release
    // happen on the same item.
    for (bool down : {false, true, false}) {
        mouse_down = down;
        begin_frame(ImVec2(400, 400));
        draw_column_chart(test_palette(false), ImVec2(300, 300));
        // GetID hashes the name together with the ID stack, so the player's id must be pushed to
        // arrive at the same value as the chart.
        ImGui::PushID("1001");
        EXPECT_EQ(GImGui->HoveredId, ImGui::GetID("col")) << "the column is the item \"col\" under its player's id";
        ImGui::PopID();
        end_frame();
    }
    EXPECT_EQ(g_player_window_owner, 0);
    EXPECT_EQ(g_player_window_player, "1001");
    EXPECT_EQ(g_player_window_tab, 0);

    // A new top player joins the chart that was drawn and kept: each column, the new last one too,
    // opens its own player.
    reset_column_text_caches();
    rows(2);
    // The mouse is moved away so that nothing is hovered while the chart is drawn and kept.
    mouse = ImVec2(-1000, -1000);
    for (int i = 0; i < 2; ++i) {
        begin_frame(ImVec2(400, 400));
        draw_column_chart(test_palette(false), ImVec2(300, 300));
        end_frame();
    }
    PlayerRow top = g_live_view.player_rows.front();
    top.id = "1009";
    top.sort_value = top.per_second = 20000;
    // Inserted at the front because the rows must stay sorted best first. The kept columns now all
    // belong one place further right.
    g_live_view.player_rows.insert(g_live_view.player_rows.begin(), top);
    begin_frame(ImVec2(400, 400));
    const ColumnChartPlan q = plan(ImVec2(300, 300));
    end_frame();
    // The last column comes first: it did not exist when the chart was kept, so stale positions or
    // ids would show there.
    for (const int i : {2, 1, 0}) {
        reset_view_services();
        mouse = ImVec2(q.origin.x + float(i) * (q.unit_width + q.gap) + q.unit_width / 2, q.bottom_edge - 5);
        for (bool down : {false, true, false}) {
            mouse_down = down;
            begin_frame(ImVec2(400, 400));
            draw_column_chart(test_palette(false), ImVec2(300, 300));
            end_frame();
        }
        EXPECT_EQ(g_player_window_player, g_live_view.player_rows[static_cast<size_t>(i)].id) << "column " << i + 1;
    }
}

TEST_F(BarsViewTest, KeptColumnTextsDrawWhatAFreshChartDraws)
{
    // before prepares the model, after changes it once the chart has been kept. The window size
    // can change along with it.
    struct Change {
        const char* what;
        std::function<void()> before, after;
        ImVec2 size_after = ImVec2(600, 300);
    };
    auto none = [] {};
    // Each entry alters something a kept column depends on. Negative zero is there because 0.0 ==
    // -0.0 holds although the chart must be drawn differently, so comparing values with == would
    // miss the change.
    const std::vector<Change> changes = {
        {"per second in place", none, [] { g_live_view.player_rows[1].per_second += 7; }},
        {"total in place", [] { SET(metric, "total"); }, [] { g_live_view.player_rows[2].total *= 3; }},
        {"percent in place", [] { SET(metric, "pct"); }, [] { g_live_view.player_rows[0].percent = 77; }},
        {"negative zero", [] { SET(metric, "total"); g_live_view.player_rows[2].total = 0.0; },
         [] { g_live_view.player_rows[2].total = -0.0; }},
        {"name", none, [] { g_live_view.player_rows[1].name = "Renamed Player"; }},
        {"account shown", [] { g_settings.who = 1; }, [] { g_live_view.player_rows[0].account = "other.4321"; }},
        {"rows reordered", none, [] { std::swap(g_live_view.player_rows[0], g_live_view.player_rows[1]); }},
        {"compact numbers", none, [] { SET(numf, "k"); }},
        {"breakbar tab", none, [] { SET(tab, "cc"); }},
        {"rank", none, [] { g_settings.col_rank = 0; }},
        {"English style", none, [] { g_live_view.ui_non_german = 1; }},
        {"outline", none, [] { g_settings.tfx = 2; }},
        {"fairy look", none, [] { g_fairy_look = 1; }},
        {"lower window", none, none, ImVec2(600, 200)},
        {"new model", none,
         [] {
             rows(4, 2, 30000);
             g_live_view.player_rows[0].name = "A much longer name than before";
         }},
        // What a kept column is drawn from besides its texts.
        {"bar style", none, [] { SET(bar, "details"); }},
        {"own column filled", none, [] { g_settings.hl = 2; }},
        {"own column outline off", [] { g_settings.hl = 1; }, [] { g_settings.hl = 0; }},
        {"round columns", none, [] { g_settings.corner = 3; }},
        {"subgroup colours", none, [] { g_settings.bcol = 1; }},
        {"column height", none, [] { g_live_view.player_rows[2].sort_value /= 3; }},
    };
    auto draw_once = [&](ImVec2 size) {
        begin_frame(size);
        // Vertex and index starts are noted inside the frame, so the bytes hold the chart alone
        // and not what the frame drew before it.
        const int from = vertex_count(), from_index = draw_list()->IdxBuffer.Size;
        EXPECT_TRUE(draw_column_chart(test_palette(false), ImGui::GetContentRegionAvail()));
        DrawnBytes bytes(draw_list(), from, from_index);
        end_frame();
        return bytes;
    };
    // Settings and model start afresh for each change, but the column caches do not, so the first
    // drawing also has to cope with what the previous change left behind.
    for (const Change& c : changes) {
        reset_settings_to_defaults();
        g_settings.orient = 1;
        g_settings.anim = 0;
        g_fairy_look = 0;
        init_live_view_model(g_live_view);
        rows(6, 3);
        for (PlayerRow& r : g_live_view.player_rows)
            r.account = "acc." + r.id;
        // The name holds multi-byte UTF-8 characters and is too long for its label, so shortened
        // text is kept and replayed as well.
        g_live_view.player_rows[4].name = "J\xC3\xB6rg \xC2\xB7 A Name Longer Than The Label Space";
        c.before();
        const DrawnBytes before = draw_once(ImVec2(600, 300));
        // Drawn again, kept, then replayed whole.
        EXPECT_TRUE(draw_once(ImVec2(600, 300)) == before) << c.what << ": the same chart twice";
        EXPECT_TRUE(draw_once(ImVec2(600, 300)) == before) << c.what << ": the same chart three times";
        c.after();
        // Drawn with the caches still filled from before the change; this is the drawing that
        // would show stale text.
        const DrawnBytes kept = draw_once(c.size_after);
        EXPECT_TRUE(draw_once(c.size_after) == kept) << c.what << ": the changed chart twice";
        EXPECT_TRUE(draw_once(c.size_after) == kept) << c.what << ": the changed chart three times";
        reset_column_text_caches();
        const DrawnBytes fresh = draw_once(c.size_after);
        // The reference is the same model and size with the caches emptied, so any difference
        // comes from something kept too long.
        EXPECT_TRUE(kept == fresh) << c.what;
        // Makes sure the change is visible at all; otherwise the comparison above would pass
        // without testing anything.
        EXPECT_FALSE(kept == before) << c.what << " changed nothing drawn";
    }
    g_fairy_look = 0;
}

// A chart whose values change every frame keeps what stands still (the tracks, the columns at rest,
// the eased heights that no longer move): frame by frame it draws and stores what a chart with
// every cache forgotten draws, through new values, a new track colour, a new size and a rest.
TEST_F(BarsViewTest, ColumnsWithNewValuesEveryFrameDrawWhatAFreshChartDraws)
{
    auto run = [&](bool forget_every_frame) {
        // Both runs start with empty caches and no stored fractions, so they can differ only in
        // whether the caches are emptied before each frame.
        reset_column_text_caches();
        g_bar_anim.clear();
        // Easing is on, so columns keep moving for a while after their values stop changing.
        g_settings.anim = 1;
        rows(6, 3);
        std::vector<DrawnFrame> frames;
        MeterPalette palette = test_palette(false);
        ImVec2 size(600, 300);
        for (int f = 0; f < 200; ++f) {
            if (f < 60) {
                // Rows 1, 2 and 3 take turns, so in any one frame the other columns have unchanged
                // values and can be reused.
                PlayerRow& r = g_live_view.player_rows[static_cast<size_t>(1 + f % 3)];
                r.sort_value = r.per_second = r.per_second * 1.01 + 3;
                r.total += 100;
            }
            if (f == 30)
                palette.bar_track = 0xff405060u;
            if (f == 40)
                size = ImVec2(520, 280);
            if (forget_every_frame)
                reset_column_text_caches();
            begin_frame(size);
            const int from = vertex_count(), from_index = draw_list()->IdxBuffer.Size;
            EXPECT_TRUE(draw_column_chart(palette, ImGui::GetContentRegionAvail()));
            // The stored fractions are copied too, since two runs could draw alike and still have
            // left different easing states behind.
            frames.push_back(DrawnFrame{DrawnBytes(draw_list(), from, from_index), g_bar_anim});
            end_frame();
        }
        return frames;
    };
    const std::vector<DrawnFrame> kept = run(false), fresh = run(true);
    // -1 means no frame differed; any other number is the first frame to look at.
    ASSERT_EQ(first_differing_frame(kept, fresh), -1);
    EXPECT_FALSE(kept[10].bytes == kept[11].bytes) << "the new values are drawn";
    EXPECT_FALSE(kept[29].bytes == kept[30].bytes) << "the new track colour is drawn";
    // The last new value comes in frame 59, which leaves 140 frames for the easing to settle.
    EXPECT_TRUE(kept[198].bytes == kept[199].bytes) << "at rest";
}

// [SECTION] Shared helpers

TEST_F(BarsViewTest, EasingFactorAndColours)
{
    // The factor is 1 - exp(-9 * dt). A frame time of zero, below zero or above 0.5 seconds counts
    // as 0.1 seconds, giving about 0.59, so a stall does not make the bars jump to their target.
    const float stall = 1.0f - std::exp(-0.9f);
    EXPECT_FLOAT_EQ(bar_ease_factor(0.0f), stall);
    EXPECT_FLOAT_EQ(bar_ease_factor(-1.0f), stall);
    EXPECT_FLOAT_EQ(bar_ease_factor(0.6f), stall);
    // 0.5 itself is still taken as it is: 9 * 0.5 = 4.5.
    EXPECT_FLOAT_EQ(bar_ease_factor(0.5f), 1.0f - std::exp(-4.5f));
    EXPECT_FLOAT_EQ(bar_ease_factor(1.0f / 60), 1.0f - std::exp(-0.15f));

    EXPECT_EQ(subgroup_colour(1), 0xffd59b5bu);
    EXPECT_EQ(subgroup_colour(8), 0xffaa9c96u);
    // The eight colours repeat, so 9 gets the colour of 1, while zero and negative numbers get
    // that of 8.
    EXPECT_EQ(subgroup_colour(9), 0xffd59b5bu);
    EXPECT_EQ(subgroup_colour(0), 0xffaa9c96u);
    EXPECT_EQ(subgroup_colour(-3), 0xffaa9c96u);
    PlayerRow r;
    r.colour = 0xff123456u;
    r.subgroup = 2;
    // Mode 0 keeps the row's own colour, mode 1 takes the subgroup's, and mode 2 uses one of two
    // fixed colours chosen by the last argument.
    EXPECT_EQ(value_bar_colour(r, 0, false), 0xff123456u);
    EXPECT_EQ(value_bar_colour(r, 1, false), 0xff537be0u);
    EXPECT_EQ(value_bar_colour(r, 2, false), 0xff6ab2d8u);
    EXPECT_EQ(value_bar_colour(r, 2, true), 0xffc878ffu);

    // The fairies' hash in 32-bit arithmetic: i = 0 gives the hash of 0xdaa66d13.
    uint32_t v = 0xdaa66d13u;
    v ^= v >> 15;
    v *= 0x85ebca77u;
    EXPECT_EQ(fairy_hash(fairy_phase_seed(0)), (v & 0xffffffu) ^ (v >> 13));
    EXPECT_LE(fairy_hash(0xffffffffu), 0xffffffu | (0xffffffffu >> 13));
    // Black is lifted 70 percent of the way to white: 255 * 0.7 = 178.5, cut to 0xb2.
    EXPECT_EQ(fairy_tint(0xff000000u), 0xffb2b2b2u);
}

TEST_F(BarsViewTest, RotatedTextReadsUpwardFromItsPivot)
{
    begin_frame();
    const float fs = ImGui::GetFontSize();
    const ImVec2 pivot(100, 200);
    for (int tfx : {0, 1, 2}) {
        g_settings.tfx = tfx;
        const int from = vertex_count();
        draw_rotated_text(draw_list(), nullptr, fs, pivot, 0xffffffffu, "12.345");
        // The width of the text when laid out flat becomes its height once rotated, so it bounds y
        // below instead of x.
        const float tw = ImGui::CalcTextSize("12.345").x;
        float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
        int shadow = 0;
        for (int i = from; i < vertex_count(); ++i) {
            const ImVec2 p = draw_list()->VtxBuffer[i].pos;
            min_x = std::min(min_x, p.x);
            max_x = std::max(max_x, p.x);
            min_y = std::min(min_y, p.y);
            max_y = std::max(max_y, p.y);
            shadow += draw_list()->VtxBuffer[i].col != 0xffffffffu;
        }
        // The pixel of slack on each side leaves room for the shadow and outline copies, which are
        // shifted against the text.
        EXPECT_GE(min_x, pivot.x - 1.01f) << tfx;
        EXPECT_LE(max_x, pivot.x + fs + 1.01f) << tfx;
        EXPECT_LE(max_y, pivot.y + 1.01f) << tfx;
        EXPECT_GE(min_y, pivot.y - tw - 1.01f) << tfx;
        EXPECT_LT(min_y, pivot.y - tw / 2) << tfx << ": the text runs upward";
        // Setting 0 draws the text once, 1 adds one shadow copy and 2 adds eight for the outline.
        // Dividing by 1, 2 or 9 gives the vertices of one copy, from which the expected number of
        // off-colour vertices follows.
        const int glyph_vertices = (vertex_count() - from) / (tfx == 0 ? 1 : tfx == 1 ? 2 : 9);
        EXPECT_EQ(shadow, (tfx == 0 ? 0 : tfx == 1 ? 1 : 8) * glyph_vertices) << tfx;
    }
    end_frame();
}

// [SECTION] Value series

TEST_F(BarsViewTest, ThinningKeepsTheOutlineOfEveryPixelColumn)
{
    std::vector<ImVec2> points;
    const int n = 100000;
    // 100,000 points over 500 pixels, about 200 in each pixel column, so nearly all of them have
    // to go.
    for (int i = 0; i < n; ++i)
        points.push_back(ImVec2(10 + 500.0f * float(i) / float(n - 1), 100 + 50 * std::sin(0.01f * float(i))));
    points[5000].y = 400; // a spike must survive
    std::vector<ImVec2> out;
    thin_series_points(points.data(), n, out);
    // At most four points for each pixel column, 2008 in all for this width.
    EXPECT_LE(out.size(), 4u * 502);
    EXPECT_EQ(out.front().x, points.front().x);
    EXPECT_EQ(out.back().x, points.back().x);
    bool spike = false;
    for (size_t i = 1; i < out.size(); ++i) {
        // The x order must survive thinning, or the line would run backwards.
        EXPECT_GE(out[i].x, out[i - 1].x);
        spike |= out[i].y == 400;
    }
    EXPECT_TRUE(spike);

    // A series with no more than two points per pixel stays whole.
    std::vector<ImVec2> sparse;
    // Points 0.6 pixels apart make fewer than two per pixel, below the density at which thinning
    // starts.
    for (int i = 0; i < 1000; ++i)
        sparse.push_back(ImVec2(0.6f * float(i), float(i % 7)));
    thin_series_points(sparse.data(), 1000, out);
    // The output vector still held the earlier result, so an exact count also shows that it is
    // replaced and not added to.
    EXPECT_EQ(out.size(), 1000u);
}

TEST_F(BarsViewTest, LongSeriesNeverIndexesPastItsOwnPiece)
{
    // A 10-hour fight, one point per pixel so nothing is thinned: 36,000 points, 144,000 vertices.
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    begin_frame(ImVec2(400, 300));
    std::vector<ImVec2> points;
    for (int i = 0; i < 36000; ++i)
        points.push_back(ImVec2(float(i), 150 + 40 * std::sin(0.05f * float(i))));
    ImDrawList* dl = draw_list();
    // The polyline may continue the command that is already open, so the check starts with the
    // last existing one and skips the indices that were in it before.
    const int from_cmd = dl->CmdBuffer.Size - 1;
    const unsigned from_idx = dl->CmdBuffer.back().IdxOffset + dl->CmdBuffer.back().ElemCount;
    draw_series_polyline(dl, points.data(), static_cast<int>(points.size()), 0xff6ab2d8u, 2.0f);
    // Without more vertices than 16 bits can count, the loop below would prove nothing.
    ASSERT_GT(dl->VtxBuffer.Size, 65536);
    // Every triangle joins vertices of neighbouring points: a piece past 65,536 vertices would wrap its
    // 16-bit indices and join vertices thousands of pixels apart.
    for (int c = from_cmd; c < dl->CmdBuffer.Size; ++c) {
        const ImDrawCmd& cmd = dl->CmdBuffer[c];
        const unsigned begin = std::max<unsigned>(cmd.IdxOffset, c == from_cmd ? from_idx : 0u);
        for (unsigned k = begin; k + 2 < cmd.IdxOffset + cmd.ElemCount; k += 3) {
            // Indices are relative to the command's vertex offset, so it has to be added before
            // reading the buffer.
            const ImVec2 a = dl->VtxBuffer[int(cmd.VtxOffset + dl->IdxBuffer[int(k)])].pos;
            const ImVec2 b = dl->VtxBuffer[int(cmd.VtxOffset + dl->IdxBuffer[int(k + 1)])].pos;
            const ImVec2 d = dl->VtxBuffer[int(cmd.VtxOffset + dl->IdxBuffer[int(k + 2)])].pos;
            const float span = std::max({std::fabs(a.x - b.x), std::fabs(a.x - d.x), std::fabs(b.x - d.x)});
            // Neighbouring points are one pixel apart and the line is 2 wide, so a proper triangle
            // stays far below 8 pixels, while a wrapped index would span thousands.
            ASSERT_LT(span, 8.0f) << "triangle at index " << k;
        }
    }
    end_frame();
    ImGui::GetIO().BackendFlags &= ~ImGuiBackendFlags_RendererHasVtxOffset;
}
