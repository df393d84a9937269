// The row list of the table designs in a headless frame: geometry, value texts in both number styles,
// comparison colours, the bar animation, the rows and gaps drawn, clicks and tooltips, the kept row
// texts and whole rows, and the top-skills tooltip with its request path and its own-engine refresh.
#include "tests/meter/headless_frame.h"
#include "tests/views/drawn_bytes.h"

#include <algorithm>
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
#include "platform/clock.h"
#include "services/companion_link.h"
#include "uikit/drawing_kit.h"
#include "uikit/image_table.h"
#include "uikit/palette.h"
#include "views/bars_view.h"
#include "views/detail_rows.h"
#include "views/view_dispatch.h"

namespace {

void set_text(char* dst, size_t size, const char* src) { std::snprintf(dst, size, "%s", src); }
#define SET(field, value) set_text(g_settings.field, sizeof(g_settings.field), value)

constexpr uint32_t k_track = 0xff102030u;

MeterPalette table_palette()
{
    MeterPalette p;
    p.text = 0xffe0e0e0u;
    p.dim_text = 0xff909090u;
    p.accent = 0xff40ccffu;
    p.bar_track = k_track;
    p.table_design = 1;
    p.cell_text = 0xffffffffu;
    return p;
}

class DetailRowsTest : public HeadlessFrame {
protected:
    void SetUp() override
    {
        HeadlessFrame::SetUp();
        clear_image_texture_cache(); // an earlier suite's records point into its own loader
        platform::install_manual_clock(1000000);
        reset_settings_to_defaults();
        init_live_view_model(g_live_view);
        g_bar_anim.clear();
        reset_view_services();
        reset_tooltip_state();
        reset_row_text_caches();
        g_fairy_look = 0;
        g_test_mode = 0;
        g_fight_selection = -1;
        g_phase_selection = -1;
        g_settings.anim = 0;
    }
    void TearDown() override
    {
        if (in_frame)
            end_frame();
        init_live_view_model(g_live_view);
        g_bar_anim.clear();
        reset_view_services();
        reset_tooltip_state();
        reset_settings_to_defaults();
        g_requery_all = 0;
        g_companion_version = 0;
        {
            std::lock_guard<std::mutex> lock(g_link_lock);
            g_single_get_path.clear();
        }
        platform::remove_manual_clock();
        clear_image_texture_cache(); // its records belong to this test's loader
        HeadlessFrame::TearDown();
    }

    static PlayerRow make_row(int i, double value, bool self = false)
    {
        PlayerRow r;
        r.id = std::to_string(2000 + i);
        r.name = "Player " + std::to_string(i + 1);
        r.account = "acc." + std::to_string(i + 1);
        r.spec = "Weaver";
        r.colour = 0xff2060a0u + static_cast<uint32_t>(i);
        r.subgroup = 1;
        r.is_self = self;
        r.sort_value = r.per_second = value;
        r.total = value * 100;
        r.percent = 20;
        r.compare_percent = -1;
        return r;
    }
    static void rows(int n, int self_rank = 0)
    {
        g_live_view.player_rows.clear();
        for (int i = 0; i < n; ++i)
            g_live_view.player_rows.push_back(make_row(i, 1000.0 * (n - i), i + 1 == self_rank));
    }
    // Top edge of every bar track drawn from vertex `from` on (tracks are square without rounding).
    static std::vector<float> track_tops(int from)
    {
        std::vector<float> tops;
        const ImDrawList* dl = draw_list();
        for (int i = from; i + 3 < dl->VtxBuffer.Size; ++i)
            if (dl->VtxBuffer[i].col == k_track && dl->VtxBuffer[i + 2].col == k_track) {
                tops.push_back(dl->VtxBuffer[i].pos.y);
                i += 3;
            }
        return tops;
    }
    // Draws the list for three frames with the mouse at `at`, pressed in the middle one.
    void click_at(ImVec2 at)
    {
        mouse = at;
        for (bool down : {false, true, false}) {
            mouse_down = down;
            begin_frame();
            draw_table_rows(table_palette());
            end_frame();
        }
    }
    // The first row's centre (the window's content starts at (18, 18)).
    ImVec2 row_centre(int index) const
    {
        const float fs = 13.0f;
        const float pitch = std::floor(g_settings.drowh * fs) + float(g_settings.rowgap);
        return ImVec2(200, 18 + pitch * float(index) + pitch / 2);
    }
};

} // namespace

// [SECTION] Geometry and texts

TEST_F(DetailRowsTest, GeometryByCornerSettingAndDesign)
{
    struct Case {
        int corner;
        bool fairy;
        float radius; // for R = floor(1.45 x 20) = 29
    };
    const Case cases[] = {{0, false, 0}, {1, false, 0}, {2, false, 3}, {3, false, 14.5f},
                          {0, true, 5}, {2, true, 3}, {3, true, 14.5f}};
    for (const Case& c : cases) {
        g_settings.corner = c.corner;
        g_fairy_look = c.fairy;
        const TableRowGeometry g = table_row_geometry(20);
        EXPECT_EQ(g.bar_height, 29);
        EXPECT_EQ(g.pitch, 30);
        EXPECT_FLOAT_EQ(g.radius, c.radius) << c.corner << " fairy " << c.fairy;
    }
    g_fairy_look = 1;
    g_settings.corner = 0;
    EXPECT_FLOAT_EQ(table_row_geometry(10).radius, std::min(0.28f * 14, 5.0f));
    g_settings.sicpos = 1;
    EXPECT_TRUE(table_row_geometry(10).inline_icon);
    EXPECT_FALSE(table_row_geometry(10).icon_cell);
}

// A name is shortened so that the value keeps its place, but its room never falls below 20 px: in a
// window too narrow for any label a name of 14 px still shows whole. Where the bracket of the value
// takes a name's room, the bracket gives way.
TEST_F(DetailRowsTest, LabelRoomNeverBelowTwentyPixels)
{
    struct Case {
        const char* name;
        float window_width;
        int glyphs; // of the name as drawn
    };
    const Case cases[] = {
        {"Al", 80, 2},          // room below 0: 20 px hold "Al" (14 px)
        {"Alexander", 80, 0},   // 20 px hold not even "..." (21 px)
        {"Alexander", 160, 9},  // whole once the bracket gave way
        {"Al", 400, 2},
        {"Alexander", 400, 9},
    };
    g_settings.lt_cls = 1; // the name in the row colour, the bar in another
    g_settings.bcol = 2;
    g_settings.sicon = 0;
    g_settings.col_rank = 0;
    for (const Case& c : cases) {
        rows(1);
        g_live_view.player_rows[0].name = c.name;
        g_live_view.player_rows[0].colour = 0xff5a1e0au; // dark: it reads on the light bar as it stands
        begin_frame(ImVec2(c.window_width, 300));
        const int from = vertex_count();
        draw_table_rows(table_palette());
        const uint32_t colour = g_live_view.player_rows[0].colour;
        float right = -1e9f;
        for (int i = from; i < vertex_count(); ++i)
            if (draw_list()->VtxBuffer[i].col == colour)
                right = std::max(right, draw_list()->VtxBuffer[i].pos.x);
        EXPECT_EQ(vertices_with_colour(from, colour), 4 * c.glyphs) << c.name << " at " << c.window_width;
        if (c.window_width < 100 && c.glyphs > 0) {
            EXPECT_LE(right, 18 + 4 + 20) << "the label stays within its 20 px";
        }
        end_frame();
    }
}

TEST_F(DetailRowsTest, RowTextsInBothNumberStyles)
{
    PlayerRow r = make_row(0, 12345);
    r.total = 1234567;
    const RankedRow ranked{8, &r};
    TableRowTexts t;
    for (uint8_t english : {uint8_t(0), uint8_t(1)}) {
        g_live_view.ui_non_german = english;
        build_table_row_texts(ranked, 4938268, 12345, t);
        EXPECT_EQ(t.label, "9. Player 1");
        EXPECT_EQ(t.value, english ? "12,345 (1.23 M, 25.0 %)" : "12.345 (1,23 Mio, 25,0 %)");
        EXPECT_EQ(t.comparison, "");
    }
    g_settings.who = 1;
    g_settings.col_rank = 0;
    r.compare_percent = 87;
    build_table_row_texts(ranked, 0, 1, t);
    EXPECT_EQ(t.label, "acc.1");
    EXPECT_EQ(t.comparison, "  87 %");
    r.account.clear();
    build_table_row_texts(ranked, 0, 1, t);
    EXPECT_EQ(t.label, "Player 1") << "an empty account falls back to the name";
}

TEST_F(DetailRowsTest, ComparisonColours)
{
    const uint32_t text = 0xffabcdefu;
    EXPECT_EQ(comparison_colour(74, text), 0xff708affu);
    EXPECT_EQ(comparison_colour(75, text), text);
    EXPECT_EQ(comparison_colour(99, text), text);
    EXPECT_EQ(comparison_colour(100, text), 0xff9cdc6fu);
    EXPECT_EQ(comparison_colour(250, text), 0xff9cdc6fu);
}

TEST_F(DetailRowsTest, BarAnimationStartsAtTheTargetThenEases)
{
    EXPECT_FLOAT_EQ(ease_bar_fraction("7", 0.8f, 0.5f), 0.8f);
    EXPECT_FLOAT_EQ(ease_bar_fraction("7", 0.2f, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(ease_bar_fraction("7", 0.2f, 0.5f), 0.35f);
    EXPECT_FLOAT_EQ(g_bar_anim.at("7"), 0.35f);
    EXPECT_FLOAT_EQ(ease_bar_fraction("8", 0.1f, 0.5f), 0.1f);
}

// [SECTION] The list

TEST_F(DetailRowsTest, EmptyTextsAndNoRowWhenTheGroupHasNone)
{
    begin_frame();
    int from = vertex_count();
    draw_table_rows(table_palette());
    EXPECT_GT(vertex_count(), from) << "the empty text";
    end_frame();

    rows(3);
    DefenceRow self;
    self.is_self = 1;
    self.subgroup = 4;
    g_live_view.defence_rows.push_back(self);
    g_settings.grp = 1;
    begin_frame();
    from = vertex_count();
    draw_table_rows(table_palette());
    EXPECT_EQ(vertex_count(), from) << "no row and no empty text";
    end_frame();
}

TEST_F(DetailRowsTest, TopCutAppendsTheOwnRowBehindATwoPixelGap)
{
    rows(12, 9);
    g_settings.top = 5;
    g_settings.sicon = 0; // no icon cell: the tracks are the only squares in the track colour
    begin_frame();
    const int from = vertex_count();
    draw_table_rows(table_palette());
    const std::vector<float> tops = track_tops(from);
    end_frame();
    const float pitch = std::floor(1.45f * 13) + 1;
    ASSERT_EQ(tops.size(), 6u);
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(tops[static_cast<size_t>(i)], 18 + pitch * float(i));
    EXPECT_FLOAT_EQ(tops[5], 18 + pitch * 5 + 2);
}

TEST_F(DetailRowsTest, RowsOutOfSightDrawNothingButKeepTheirAnimation)
{
    rows(40);
    g_settings.sicon = 0;
    g_settings.anim = 1;
    begin_frame(ImVec2(400, 300));
    const int from = vertex_count();
    draw_table_rows(table_palette());
    const size_t drawn = track_tops(from).size();
    end_frame();
    // About 300 / 19 rows fit; the window's clip rectangle reaches a little into its padding.
    EXPECT_GE(drawn, 15u);
    EXPECT_LE(drawn, 16u);
    EXPECT_EQ(g_bar_anim.size(), 40u);
}

TEST_F(DetailRowsTest, BarsScaleToTheBestShownRow)
{
    rows(3);
    g_settings.sicon = 0;
    SET(bar, "flach");
    begin_frame();
    const int from = vertex_count();
    draw_table_rows(table_palette());
    // The first bar is as long as its track, the third a third of it.
    const PlayerRow& third = g_live_view.player_rows[2];
    const uint32_t fill = (third.colour & 0xffffffu) | (static_cast<uint32_t>(255 * 0.92f) << 24);
    float right = 0;
    for (int i = from; i < vertex_count(); ++i)
        if (draw_list()->VtxBuffer[i].col == fill)
            right = std::max(right, draw_list()->VtxBuffer[i].pos.x);
    const float W = ImGui::GetContentRegionAvail().x;
    end_frame();
    EXPECT_NEAR(right, 18 + W / 3, 0.01f);
}

TEST_F(DetailRowsTest, ClickOpensThePlayerAndLockedClickThroughIgnoresIt)
{
    rows(3);
    click_at(row_centre(1));
    EXPECT_EQ(g_player_window_owner, 0);
    EXPECT_EQ(g_player_window_player, "2001");
    EXPECT_EQ(g_player_window_tab, 0);

    reset_view_services();
    g_settings.locked = 1;
    g_settings.clickthru = 1;
    click_at(row_centre(1));
    EXPECT_EQ(g_player_window_owner, -1);
    EXPECT_EQ(g_tooltip_shown, 1) << "the click is ignored, the tooltip still shows";
    g_tooltip_shown = 0;

    g_settings.locked = 0;
    SET(tab, "taken");
    click_at(row_centre(2));
    EXPECT_EQ(g_player_window_player, "2002");
    EXPECT_EQ(g_player_window_tab, 4);
    EXPECT_EQ(g_tooltip_shown, 0) << "no top skills outside dmg";

    g_settings.pwclick = 1;
    SET(tab, "dmg");
    click_at(row_centre(0));
    EXPECT_EQ(g_selected_player, "2000");
    g_selected_player.clear();

    // A new top player joins the list that was drawn and kept: every row moves one down, and each
    // row, the new last one too, opens its own player.
    g_settings.pwclick = 0;
    reset_row_text_caches();
    rows(2);
    click_at(ImVec2(-1000, -1000));
    g_live_view.player_rows.insert(g_live_view.player_rows.begin(), make_row(9, 1e6));
    for (const int i : {2, 1, 0}) {
        reset_view_services();
        click_at(row_centre(i));
        EXPECT_EQ(g_player_window_player, g_live_view.player_rows[static_cast<size_t>(i)].id) << "row " << i + 1;
    }
}

// Each row is ImGui's item "row" under the player's id, as another widget or a test names it.
TEST_F(DetailRowsTest, EveryRowIsTheButtonRowUnderItsPlayersId)
{
    rows(3);
    begin_frame(); // the window exists before the mouse can hover it
    draw_table_rows(table_palette());
    end_frame();
    for (int round = 0; round < 2; ++round) // made, then kept
        for (int i = 0; i < 3; ++i) {
            mouse = row_centre(i);
            begin_frame();
            draw_table_rows(table_palette());
            const std::string id = std::to_string(2000 + i);
            ImGui::PushID(id.c_str());
            EXPECT_EQ(GImGui->HoveredId, ImGui::GetID("row")) << "row " << i << ", round " << round;
            ImGui::PopID();
            end_frame();
        }
}

TEST_F(DetailRowsTest, RowWithoutValueGetsThePlainTooltipAndNoClick)
{
    rows(2);
    g_live_view.player_rows[1].sort_value = 0;
    g_live_view.player_rows[1].total = 0;
    click_at(row_centre(1));
    EXPECT_EQ(g_player_window_owner, -1);
    EXPECT_EQ(g_tooltip_shown, 0);
    EXPECT_TRUE(g_tooltip_player.empty());
}

// [SECTION] Kept texts

TEST_F(DetailRowsTest, KeptTextsDrawWhatAFreshListDraws)
{
    struct Change {
        const char* what;
        std::function<void()> before, after;
        ImVec2 size_after = ImVec2(400, 300);
    };
    auto none = [] {};
    const std::vector<Change> changes = {
        {"total in place", none, [] { g_live_view.player_rows[2].total *= 3; }},
        {"per second in place", none, [] { g_live_view.player_rows[1].per_second += 7; }},
        {"sort value against the best", [] { g_settings.pctrel = 1; },
         [] { g_live_view.player_rows[4].sort_value /= 2; }},
        {"comparison appears", none, [] { g_live_view.player_rows[3].compare_percent = 80; }},
        {"name", none, [] { g_live_view.player_rows[1].name = "Renamed Player"; }},
        {"account shown", [] { g_settings.who = 1; }, [] { g_live_view.player_rows[0].account = "other.4321"; }},
        {"who", none, [] { g_settings.who = 1; }},
        {"rows reordered", none, [] { std::swap(g_live_view.player_rows[0], g_live_view.player_rows[1]); }},
        {"negative zero", [] { SET(metric, "total"); g_live_view.player_rows[2].total = 0.0; },
         [] { g_live_view.player_rows[2].total = -0.0; }},
        {"total part off", none, [] { g_settings.rt_tot = 0; }},
        {"separator and brackets", none, [] { g_settings.rt_sep = 2; g_settings.rt_br = 1; }},
        {"compact numbers", none, [] { SET(numf, "k"); }},
        {"metric", none, [] { SET(metric, "total"); }},
        {"breakbar tab", none, [] { SET(tab, "cc"); }},
        {"rank column", none, [] { g_settings.col_rank = 0; }},
        {"English style", none, [] { g_live_view.ui_non_german = 1; }},
        {"outline", none, [] { g_settings.tfx = 2; }},
        {"fairy look", none, [] { g_fairy_look = 1; }},
        {"name colours", none, [] { g_settings.lt_cls = 1; }},
        {"narrower window", none, none, ImVec2(230, 300)},
        {"new model", none, [] { rows(5, 2); g_live_view.player_rows[0].name = "A much longer name than before"; }},
        // What a kept row is drawn from besides its texts.
        {"bar style", none, [] { SET(bar, "details"); }},
        {"own row filled", none, [] { g_settings.hl = 2; }},
        {"own row outline off", [] { g_settings.hl = 1; }, [] { g_settings.hl = 0; }},
        {"rounded corners", none, [] { g_settings.corner = 2; }},
        {"subgroup colours", none, [] { g_settings.bcol = 1; }},
        {"value colours", none, [] { g_settings.rt_cls = 1; }},
        {"bar length", none, [] { g_live_view.player_rows[0].sort_value *= 2; }},
        {"row hovered", none, [this] { mouse = row_centre(2); }},
        {"taller rows", none, [] { g_settings.drowh = 2.0f; }},
    };
    auto draw_once = [&](ImVec2 size) {
        begin_frame(size);
        GImGui->Time = 10.0; // the fairy look's glitter moves with the time
        const int from = vertex_count(), from_index = draw_list()->IdxBuffer.Size;
        draw_table_rows(table_palette());
        DrawnBytes bytes(draw_list(), from, from_index);
        end_frame();
        return bytes;
    };
    for (const Change& c : changes) {
        reset_settings_to_defaults();
        g_settings.anim = 0;
        g_fairy_look = 0;
        init_live_view_model(g_live_view);
        rows(8, 3);
        g_live_view.player_rows[0].compare_percent = 120;
        g_live_view.player_rows[6].name = "J\xC3\xB6rg \xC2\xB7 Longer Name Than The Window";
        mouse = ImVec2(-1000, -1000);
        c.before();
        const DrawnBytes before = draw_once(ImVec2(400, 300));
        // Drawn again, kept, then replayed whole.
        EXPECT_TRUE(draw_once(ImVec2(400, 300)) == before) << c.what << ": the same list twice";
        EXPECT_TRUE(draw_once(ImVec2(400, 300)) == before) << c.what << ": the same list three times";
        c.after();
        const DrawnBytes kept = draw_once(c.size_after);
        EXPECT_TRUE(draw_once(c.size_after) == kept) << c.what << ": the changed list twice";
        EXPECT_TRUE(draw_once(c.size_after) == kept) << c.what << ": the changed list three times";
        reset_row_text_caches();
        const DrawnBytes fresh = draw_once(c.size_after);
        EXPECT_TRUE(kept == fresh) << c.what;
        EXPECT_FALSE(kept == before) << c.what << " changed nothing drawn";
    }
    g_fairy_look = 0;
}

TEST_F(DetailRowsTest, EveryWindowKeepsItsOwnTexts)
{
    reset_window_slots();
    rows(6, 2);
    swap_window_state(1);
    rows(4, 1);
    g_live_view.player_rows[0].name = "Second Window";
    swap_window_state(1);
    auto draw_window = [&](uint32_t slot) {
        swap_window_state(slot);
        begin_frame();
        const int from = vertex_count(), from_index = draw_list()->IdxBuffer.Size;
        draw_table_rows(table_palette());
        DrawnBytes bytes(draw_list(), from, from_index);
        end_frame();
        swap_window_state(slot);
        return bytes;
    };
    const DrawnBytes first = draw_window(0), second = draw_window(1);
    EXPECT_FALSE(first == second);
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(draw_window(0) == first);
        EXPECT_TRUE(draw_window(1) == second);
    }
    reset_window_slots();
}

// Bars at rest show their kept fraction without a lookup: frame by frame the list draws and stores
// what it does when every bar is looked up (the caches forgotten before every frame), while values
// change, rows swap places, a bar's player changes, the map is emptied by a reset and another window
// eases the same players.
TEST_F(DetailRowsTest, BarsAtRestDrawAndStoreWhatEveryLookupWould)
{
    auto run = [&](bool forget_every_frame) {
        reset_window_slots();
        g_bar_anim.clear();
        reset_row_text_caches();
        g_settings.anim = 1;
        g_settings.sicon = 0;
        rows(6, 2);
        swap_window_state(1);
        rows(6, 2);
        g_settings.anim = 1;
        swap_window_state(1);
        std::vector<DrawnFrame> frames;
        for (int f = 0; f < 400; ++f) {
            if (f == 150)
                g_live_view.player_rows[3].sort_value *= 3; // one bar grows and eases again
            if (f == 200)
                std::swap(g_live_view.player_rows[0], g_live_view.player_rows[4]);
            if (f == 230)
                g_live_view.player_rows[5].id = "9999"; // a new player at a kept place
            if (f == 260)
                g_bar_anim.clear(); // the reset of the window menu
            if (f >= 300 && f < 310) { // another window's list eases its own bars in between
                swap_window_state(1);
                g_live_view.player_rows[1].sort_value += 500;
                begin_frame();
                draw_table_rows(table_palette());
                end_frame();
                swap_window_state(1);
            }
            if (forget_every_frame)
                reset_row_text_caches();
            begin_frame();
            const int from = vertex_count(), from_index = draw_list()->IdxBuffer.Size;
            draw_table_rows(table_palette());
            frames.push_back(DrawnFrame{DrawnBytes(draw_list(), from, from_index), g_bar_anim});
            end_frame();
        }
        reset_window_slots();
        return frames;
    };
    const std::vector<DrawnFrame> kept = run(false), looked_up = run(true);
    ASSERT_EQ(first_differing_frame(kept, looked_up), -1);
    EXPECT_FALSE(kept[140].bytes == kept[160].bytes) << "the grown bar is drawn longer";
    EXPECT_TRUE(kept[140].bytes == kept[149].bytes) << "bars at rest";
    EXPECT_EQ(kept.back().anim.count("9999"), 1u);
}

// [SECTION] Top-skills tooltip

TEST_F(DetailRowsTest, TooltipRequestPath)
{
    EXPECT_EQ(build_tooltip_request_path("42"),
              "/api/live/ingame?tab=dmg&metric=dps&scope=boss&bmode=recv&mode=nm&fight=&player=42&phase=");
    SET(metric, "pct");
    SET(scope, "all");
    g_settings.ce = 1;
    g_fight_selection = 3;
    g_phase_selection = 2;
    EXPECT_EQ(build_tooltip_request_path("42"),
              "/api/live/ingame?tab=dmg&metric=total&scope=all&bmode=recv&mode=nm&fight=3&player=42&phase=2&ce=1&nb=1");
    g_fight_selection = -2;
    g_companion_version = 24;
    EXPECT_NE(build_tooltip_request_path("1").find("&fight=&"), std::string::npos);
    g_companion_version = 25;
    EXPECT_NE(build_tooltip_request_path("1").find("&fight=g&"), std::string::npos);
    EXPECT_EQ(build_tooltip_request_path(std::string(400, '9')).size(), 319u);
    // The row id comes from the companion's text: only digits go into a path, as for the window path.
    for (const char* id : {"42&fight=0", "42 HTTP/1.1", "42\r\nX-QEL: 2", "4a2", "-42", "../42"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(build_tooltip_request_path(id), "");
    }
}

TEST_F(DetailRowsTest, OwnEngineWritesTheTooltipViewAtMostEvery300Ms)
{
    uint64_t now = 5000000;
    refresh_tooltip_view("11", now);
    EXPECT_EQ(g_tooltip_player, "11");
    EXPECT_EQ(g_tooltip_local_build_ms, now) << "a new player builds at once";
    refresh_tooltip_view("11", now + 299);
    EXPECT_EQ(g_tooltip_local_build_ms, now);
    refresh_tooltip_view("11", now + 300);
    EXPECT_EQ(g_tooltip_local_build_ms, now + 300);

    // Another player: the old answer goes and the build is due at once.
    g_tooltip_view.detail_present = 1;
    g_tooltip_view.detail_id = "11";
    refresh_tooltip_view("12", now + 301);
    EXPECT_EQ(g_tooltip_local_build_ms, now + 301);
    EXPECT_EQ(g_tooltip_view.detail_id, "");
    EXPECT_EQ(g_tooltip_player, "12");
}

TEST_F(DetailRowsTest, HoverShowsTheTopSkillsTableOfTheHoveredPlayer)
{
    rows(3);
    g_settings.tip_n = 2;
    mouse = row_centre(0);
    for (int frame = 0; frame < 2; ++frame) { // the first frame makes the window known to the hover test
        begin_frame();
        draw_table_rows(table_palette());
        end_frame();
    }
    EXPECT_EQ(g_tooltip_shown, 1);
    EXPECT_EQ(g_tooltip_player, "2000");

    // The answer for that player (as the companion or the own engine would write it); the next frame
    // within 300 ms shows it without another build.
    g_tooltip_view.detail_present = 1;
    g_tooltip_view.detail_id = "2000";
    for (int i = 0; i < 5; ++i) {
        PlayerSkillRow s;
        s.skill = "Skill " + std::to_string(i);
        s.damage = 1000.0 * (5 - i);
        s.percent = 20;
        g_tooltip_view.detail_skills.push_back(s);
    }
    ImGuiWindow* tooltip = nullptr;
    for (int frame = 0; frame < 2; ++frame) { // a new table measures its columns in its first frame
        platform::manual_clock().advance(100);
        begin_frame();
        draw_table_rows(table_palette());
        tooltip = ImGui::FindWindowByName("##Tooltip_00");
        end_frame();
    }
    ASSERT_NE(tooltip, nullptr);
    // The rank numbers "1." and "2." are gold: two glyphs each, four vertices a glyph.
    const ImU32 gold = ImGui::ColorConvertFloat4ToU32(ImVec4(1.0f, 0.8f, 0.251f, 1.0f));
    int gold_vertices = 0;
    for (const ImDrawVert& v : tooltip->DrawList->VtxBuffer)
        gold_vertices += v.col == gold;
    EXPECT_EQ(gold_vertices, 2 * 2 * 4);
}
