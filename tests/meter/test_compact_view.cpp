// The compact view and the test mode: the big number's size, the second line's shortening and
// dropping, the rank beside the big number, the hover buttons driven through the mouse, the
// invented test rows and their stable order, the compact window's minimum size, the rank and live dot
// beside the hover buttons, the big number's font and the second line read on the fairy picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "addon/addon.h"
#include "core/addon_state.h"
#include "core/options_window.h"
#include "core/ui_text.h"
#include "liveview/number_format.h"
#include "meter/compact_view.h"
#include "tools/loader/jpeg_image.h"
#include "uikit/image_table.h"
#include "tests/meter/header_test_support.h"
#include "tests/support/drawn_text.h"
#include "uikit/drawing_kit.h"
#include "uikit/palette.h"

using namespace header_test;

namespace {

void set_text(char* dst, size_t size, const char* src) { copy_line_bounded(dst, size, src); }

// A current boss fight of 1:25 with four players and two phases; `self` (1 to 4, 0 none) is the
// row with the self flag. The fight's level value is 5000.
std::string compact_text(const char* design, int self, bool receiving = true)
{
    std::string t = std::string("T\t") + design + "\nS\t" + (receiving ? "1" : "0") + "\t4\nPV\t31\n" +
                    "F\tVale Guardian\t1\t85000\t1\t1\t900000\t13588\t\t0\t5000\t-1\n"
                    "FL\t0\t1\tVale Guardian\t85000\t1\t1\n"
                    "PH\t0\t0\t40000\nPH\t1\t40000\t85000\n";
    struct Row {
        const char* head;
        const char* tail;
    };
    const Row rows[4] = {{"7\tAnna\tDruid\t#20c020\t1\t", "\t5000\t5000\t425000\t37\t-1\tanna.1\n"},
                         {"8\tBo\tWeaver\t#c02020\t1\t", "\t4000\t4000\t340000\t29\t-1\tbo.2\n"},
                         {"9\tCy\tScourge\t#2020c0\t2\t", "\t3000\t3000\t255000\t22\t-1\t\n"},
                         {"10\tDi\tHerald\t#2080c0\t2\t", "\t1588\t1588\t135000\t12\t-1\t\n"}};
    for (int i = 0; i < 4; ++i)
        t += std::string("R\t") + rows[i].head + (self == i + 1 ? "1" : "0") + rows[i].tail;
    return t;
}

int visible_glyphs(const std::string& s)
{
    int n = 0;
    for (unsigned char ch : s)
        n += ch != ' ' && (ch & 0xc0) != 0x80;
    return n;
}

} // namespace

class CompactFrames : public HeaderFrames {
protected:
    void SetUp() override
    {
        HeaderFrames::SetUp();
        set_text(g_settings.tab, sizeof g_settings.tab, "compact");
        g_settings.x = 120;
        g_settings.y = 160;
        g_settings.w = 240;
        g_settings.h = 74;
        g_pos_reset_pending = g_size_reset_pending = 1;
        show("classic", 1);
    }
    void TearDown() override
    {
        g_test_mode = 0;
        g_options_open = 0;
        HeaderFrames::TearDown();
    }
    void show(const char* design, int self, bool receiving = true)
    {
        companion_answers(compact_text(design, self, receiving));
        frame();
        frame();
    }
    void resize(float w, float h)
    {
        g_settings.w = w;
        g_settings.h = h;
        g_size_reset_pending = 1;
        frame();
    }
    static ImGuiWindow* meter() { return window(meter_window_name(0)); }
    static int colour_count(ImU32 colour)
    {
        const ImDrawList* dl = meter()->DrawList;
        int n = 0;
        for (int i = 0; i < dl->VtxBuffer.Size; ++i)
            n += dl->VtxBuffer[i].col == colour;
        return n;
    }
    static MeterPalette palette()
    {
        MeterPalette p;
        build_theme_palette(p);
        return p;
    }
    // Finds a hover button of window `wi` by pointing at the top strip of the window.
    bool find_button(int32_t wi, const char* label, ImVec2& at)
    {
        ImGuiWindow* w = window(meter_window_name(wi));
        return w && point_at(id_in(w->ID, label), w->Pos, ImVec2(w->Pos.x + w->Size.x, w->Pos.y + 24.0f), at, 3.0f, 3.0f);
    }
};

TEST(CompactLayout, BigNumberSize)
{
    struct Case {
        float available;
        float font;
        bool picture;
        float size;
        bool second_line;
    };
    const Case cases[] = {
        {38, 13, false, 23.0f, true},   // a 48-pixel window: the second line just stays
        {41, 13, false, 26.0f, true},   // room for 3f + 2: the full size
        {60, 13, false, 26.0f, true},
        {38, 13, true, 16.25f, true},   // the level bar's 9 pixels: down to 1.25 f
        {45, 13, true, 21.0f, true},
        {50, 13, true, 26.0f, true},
        {30, 13, false, 26.0f, false},  // no second line: as big as the height allows, up to 2 f
        {20, 13, false, 20.0f, false},
        {10, 13, false, 13.0f, false},  // never below the font size
        {38, 20, false, 38.0f, false},
    };
    for (const Case& c : cases) {
        const CompactNumberSize r = compact_number_size(c.available, c.font, c.picture);
        EXPECT_FLOAT_EQ(r.size, c.size) << c.available << " " << c.font << " " << c.picture;
        EXPECT_EQ(r.second_line, c.second_line) << c.available << " " << c.font << " " << c.picture;
    }
}

TEST(CompactLayout, SecondLineShortensThenDropsByPriority)
{
    // One unit per character; the separator is three.
    auto measure = [](std::string_view s) {
        float n = 0;
        for (unsigned char ch : s)
            n += (ch & 0xc0) != 0x80;
        return n;
    };
    const std::vector<MeterInfoItem> full = {
        {"37 % Anteil", "37 %", 1, 0}, {"#1/4", "", 2, 1},      {"WM 85 %", "", 3, 3}, {"Phase 2", "", 4, 4},
        {"alle Ziele", "", 4, 5},      {"Testmodus", "", 4, 6}, {"1:25", "", 4, 2},
    };
    struct Case {
        float width;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {70, {"37 % Anteil", "#1/4", "WM 85 %", "Phase 2", "alle Ziele", "Testmodus", "1:25"}},
        {69, {"37 %", "#1/4", "WM 85 %", "Phase 2", "alle Ziele", "Testmodus", "1:25"}},
        {63, {"37 %", "#1/4", "WM 85 %", "Phase 2", "alle Ziele", "Testmodus", "1:25"}},
        {62, {"37 %", "#1/4", "WM 85 %", "Phase 2", "alle Ziele", "1:25"}},
        {50, {"37 %", "#1/4", "WM 85 %", "Phase 2", "1:25"}},
        {37, {"37 %", "#1/4", "WM 85 %", "1:25"}},
        {27, {"37 %", "#1/4", "1:25"}},
        {17, {"37 %", "#1/4"}},
        {10, {"37 %"}},
        {3, {}},
    };
    for (const Case& c : cases) {
        std::vector<MeterInfoItem> items = full;
        fit_info_items(items, c.width, measure);
        std::vector<std::string> shown;
        for (const MeterInfoItem& it : items)
            shown.push_back(it.text);
        EXPECT_EQ(shown, c.shown) << c.width;
    }

    // Two shortenable items: the first in list order goes short first; equal priorities drop the
    // first of them.
    std::vector<MeterInfoItem> two = {{"aaaa", "a", 1, 7}, {"bbbb", "b", 1, 7}, {"cc", "", 1, 0}};
    fit_info_items(two, 13, measure); // 4+3+4+3+2 = 16 -> 13
    ASSERT_EQ(two.size(), 3u);
    EXPECT_EQ(two[0].text, "a");
    EXPECT_EQ(two[1].text, "bbbb");
    fit_info_items(two, 6, measure); // 13 -> "a", "b", "cc" = 10 -> drop "a" -> "b", "cc" = 6
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].text, "b");
    EXPECT_EQ(two[1].text, "cc");
}

TEST_F(CompactFrames, RankBesideTheNumberOrOnTheSecondLine)
{
    // From the narrowest compact window up: first the rank has no room and the second line carries
    // "#1/4", then the bare "1/4" fits beside the number, then "Platz 1/4".
    const MeterPalette pal = palette();
    const std::string bare = "1/4";
    const std::string platz = format_translated("Platz {}", bare, "");
    std::vector<int> outcome;
    for (float w = 120; w <= 400; w += 4) {
        resize(w, 74);
        const int accent = colour_count(pal.accent);
        const int n = accent == 4 * visible_glyphs("#" + bare) ? 0 : accent == 4 * visible_glyphs(platz) ? 2
                                                                     : accent == 4 * visible_glyphs(bare) ? 1
                                                                                                          : -1;
        ASSERT_NE(n, -1) << "width " << w << ": " << accent << " accent vertices";
        outcome.push_back(n);
    }
    EXPECT_EQ(outcome.front(), 0);
    EXPECT_EQ(outcome.back(), 2);
    EXPECT_TRUE(std::is_sorted(outcome.begin(), outcome.end()));
    EXPECT_NE(std::find(outcome.begin(), outcome.end(), 1), outcome.end());
}

TEST_F(CompactFrames, RankColoursOfThePictureDesign)
{
    const ImU32 by_rank[4] = {0xff6ed7ffu, 0xfff0e1dcu, 0xff6ea0e6u, 0xffe6c2ffu};
    resize(400, 74);
    for (int self = 1; self <= 4; ++self) {
        show("zevuzizuvo", self);
        const std::string text = format_translated("Platz {}", std::to_string(self) + "/4", "");
        EXPECT_EQ(colour_count(by_rank[self - 1]), 4 * visible_glyphs(text)) << "rank " << self;
    }
    show("classic", 3);
    EXPECT_EQ(colour_count(palette().accent), 4 * visible_glyphs(format_translated("Platz {}", "3/4", "")));
}

// The fairy design's compact view taller than its own height, its backdrop's picture under the second
// line: each text of that line reads (a contrast of 3 or more with what lies under it, its outline
// where it has one) on the picture's part under it, the sky's light and its violet alike.
TEST_F(CompactFrames, SecondLineReadsOnTheFairyPicture)
{
#ifndef KESTRIX_HAVE_JPEG
    GTEST_SKIP() << "the picture's pixels need the JPEG decoder of the native build";
#endif
    std::map<ImTextureID, drawn_text::Picture> pictures;
    int textures = 0;
    clear_image_texture_cache();
    loader->make_texture = [&](const void* data, size_t size, uint32_t&, uint32_t&) -> void* {
        void* id = reinterpret_cast<void*>(static_cast<intptr_t>(++textures));
        drawn_text::Picture p;
        if (looks_like_jpeg(data, size) && decode_jpeg_rgba(data, size, 4096, p.rgba, p.width, p.height))
            pictures[id] = std::move(p);
        return id;
    };
    set_text(g_settings.theme, sizeof g_settings.theme, "fairy");
    struct Window {
        float w, h;
        int32_t lang;
    };
    for (const Window at : {Window{380, 240, 1}, Window{340, 240, 2}}) {
        g_settings.lang = at.lang;
        resize(at.w, at.h);
        show("fairy", 1);
        test_loader_deliver_fonts(loader);
        frame();
        frame();
        const std::string what = std::to_string(int(at.w)) + "x" + std::to_string(int(at.h)) + " lang " +
                                 std::to_string(at.lang);
        const ImDrawList* dl = meter()->DrawList;
        bool picture = false;
        for (const ImDrawCmd& cmd : dl->CmdBuffer)
            picture = picture || pictures.count(cmd.TextureId) != 0;
        ASSERT_TRUE(picture) << what << ": no backdrop picture drawn";
        const std::vector<drawn_text::PlacedRun> runs = drawn_text::placed_runs(dl);
        // The second line: below the big number, its runs of the text size.
        float number_bottom = 0;
        for (const drawn_text::PlacedRun& r : runs)
            if (r.font_size > 1.5f * ImGui::GetFontSize())
                number_bottom = std::max(number_bottom, r.max.y);
        ASSERT_GT(number_bottom, 0.0f) << what << ": no big number";
        int checked = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            const drawn_text::PlacedRun& r = runs[i];
            if (r.min.y < number_bottom || (r.colour >> 24) < 0xc0 || drawn_text::lower_layer(runs, i))
                continue;
            const ImU32 edge = drawn_text::outline_colour(runs, i);
            for (const float part : {0.1f, 0.5f, 0.9f}) {
                ImU32 below = drawn_text::seen_under(dl, ImVec2(r.min.x + part * (r.max.x - r.min.x), r.centre().y),
                                                     r.first_index, 0xff000000u, &pictures);
                if (edge)
                    below = drawn_text::over(edge, below);
                EXPECT_GE(drawn_text::contrast_ratio(drawn_text::over(r.colour, below), below), 3.0)
                    << what << ": \"" << r.text << "\" " << std::hex << r.colour << " on " << below;
            }
            ++checked;
        }
        EXPECT_GE(checked, 2) << what << ": the second line";
    }
    loader->make_texture = nullptr;
    clear_image_texture_cache();
}

TEST_F(CompactFrames, WithoutOwnRowOrFight)
{
    // No own row: the fight's level value, no rank, no share.
    show("classic", 0);
    const MeterPalette pal = palette();
    EXPECT_EQ(colour_count(pal.accent), 0);
    EXPECT_EQ(colour_count(pal.text), 4 * visible_glyphs(format_grouped_integer(5000)));

    // No fight: a dim notice, "Bereit" while records arrive.
    companion_answers("T\tclassic\nS\t1\t0\nPV\t31\n");
    frame();
    frame();
    EXPECT_EQ(colour_count(pal.dim_text), 4 * visible_glyphs(translate("Bereit")));
    companion_answers("T\tclassic\nS\t0\t0\nPV\t31\n");
    frame();
    frame();
    EXPECT_GT(colour_count(pal.dim_text), 4 * visible_glyphs(translate("Bereit")));
}

TEST_F(CompactFrames, HoverButtons)
{
    g_settings.clickthru = 0;
    ImVec2 gear, lock, close;
    ASSERT_TRUE(find_button(0, "##set", gear));
    ASSERT_TRUE(find_button(0, "L", lock));
    ASSERT_TRUE(find_button(0, "x", close));
    EXPECT_LT(gear.x, lock.x);
    EXPECT_LT(lock.x, close.x);

    click(gear);
    EXPECT_EQ(g_options_open, 1);
    EXPECT_EQ(g_options_window, 0);
    click(gear);
    EXPECT_EQ(g_options_open, 0);

    click(lock);
    EXPECT_EQ(g_settings.locked, 1);
    EXPECT_TRUE(g_settings_dirty);
    click(lock);
    EXPECT_EQ(g_settings.locked, 0);

    // The buttons go with the mouse; the options window open for this window keeps them.
    mouse = ImVec2(20, 20);
    frame();
    EXPECT_EQ(g_compact_hover_time[0], 0.0);
    EXPECT_NE(GImGui->HoveredId, id_in(meter()->ID, "##set"));
    g_options_open = 1;
    g_options_window = 0;
    mouse = gear;
    frame();
    EXPECT_EQ(GImGui->HoveredId, id_in(meter()->ID, "##set"));
    g_options_open = 0;

    click(close);
    EXPECT_EQ(g_settings.visible, 0); // window 1 hides
}

// A fully transparent compact window shows its resize grip while the mouse is over it, as its
// hover buttons do, and hides it again when the mouse leaves.
TEST_F(CompactFrames, TransparentWindowShowsItsResizeGripWithTheHoverButtons)
{
    g_settings.opacity = 0.0f;
    g_settings.clickthru = 0;
    const ImVec4 grip = ImGui::GetStyleColorVec4(ImGuiCol_ResizeGrip);
    const ImU32 grip_rgb = ImGui::ColorConvertFloat4ToU32(ImVec4(grip.x, grip.y, grip.z, 1.0f)) & 0x00ffffffu;
    // Vertices in the lower right corner in the grip's colour that can be seen.
    auto grip_vertices = [&] {
        const ImGuiWindow* w = meter();
        const ImVec2 max(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y);
        const float reach = 1.5f * ImGui::GetFontSize();
        int n = 0;
        for (const ImDrawVert& v : w->DrawList->VtxBuffer)
            n += v.pos.x >= max.x - reach && v.pos.y >= max.y - reach && (v.col & 0x00ffffffu) == grip_rgb &&
                 (v.col >> 24) > 0;
        return n;
    };
    mouse = ImVec2(20, 20);
    frame();
    frame();
    EXPECT_EQ(grip_vertices(), 0) << "no grip while the mouse is away";
    mouse = ImVec2(g_settings.x + 60, g_settings.y + 40);
    frame();
    frame();
    EXPECT_GT(grip_vertices(), 0) << "the grip shows with the hover buttons";
    mouse = ImVec2(20, 20);
    frame();
    frame();
    EXPECT_EQ(grip_vertices(), 0) << "and goes with them";
}

TEST_F(CompactFrames, ButtonsOfASecondWindowAndTestMode)
{
    ASSERT_TRUE(open_window_from_current(1));
    frame();
    frame();
    ImVec2 gear, close;
    ASSERT_TRUE(find_button(1, "##set", gear));
    click(gear);
    EXPECT_EQ(g_options_open, 1);
    EXPECT_EQ(g_options_window, 1); // the options edit the window whose gear was pressed
    g_options_open = 0;
    ASSERT_TRUE(find_button(1, "x", close));
    click(close);
    EXPECT_EQ(g_close_window_request, 1);
    g_close_window_request = -1;

    // The test mode and a locked click-through window show no buttons.
    ImVec2 at;
    g_test_mode = 1;
    EXPECT_FALSE(find_button(0, "##set", at));
    EXPECT_EQ(g_compact_hover_time[0], 0.0);
    g_test_mode = 0;
    g_settings.locked = 1;
    g_settings.clickthru = 1;
    EXPECT_FALSE(find_button(0, "##set", at));
}

TEST_F(CompactFrames, ExplanationAfterHoveringAWhile)
{
    auto tooltip_shown = [] { return drawn("##Tooltip_00"); };
    mouse = ImVec2(g_settings.x + 20, g_settings.y + 40); // over the big number, away from the buttons
    frame(16, 0.3f);
    const double entered = g_compact_hover_time[0];
    EXPECT_GT(entered, 0.0);
    frame(16, 0.3f);
    EXPECT_FALSE(tooltip_shown());
    frame(16, 0.3f);
    frame(16, 0.3f);
    EXPECT_TRUE(tooltip_shown());
    EXPECT_EQ(g_compact_hover_time[0], entered);
    frame(16, 0.3f); // a tooltip takes its size on its second frame
    // A companion model adds the comparison line.
    EXPECT_GT(window("##Tooltip_00")->Size.y, 2.0f * ImGui::GetFontSize());
    mouse_down = true;
    frame(16, 0.3f);
    EXPECT_FALSE(tooltip_shown());
    mouse_down = false;
    mouse = ImVec2(20, 20);
    frame(16, 0.3f);
    EXPECT_FALSE(tooltip_shown());
    EXPECT_EQ(g_compact_hover_time[0], 0.0);
}

TEST_F(CompactFrames, MinimumSize)
{
    resize(50, 20);
    EXPECT_EQ(meter()->Size.x, 120.0f);
    EXPECT_EQ(meter()->Size.y, 48.0f);
    EXPECT_EQ(g_settings.w, 120.0f);
    EXPECT_EQ(g_settings.h, 48.0f);
    // The 48-pixel panel still has its second line: the time is on it.
    EXPECT_GT(colour_count(palette().dim_text), 0);
    set_text(g_settings.tab, sizeof g_settings.tab, "dmg");
    resize(50, 20);
    EXPECT_EQ(meter()->Size.x, 260.0f);
    EXPECT_EQ(meter()->Size.y, 180.0f);
}

TEST(TestRows, InventedFight)
{
    init_live_view_model(g_live_view);
    for (const double t : {0.0, 1.7, 123.25, 299.5}) {
        for (const bool by_ps : {true, false}) {
            LiveViewModel m;
            m.detail_present = 1;
            m.player_rows.resize(3);
            fill_test_rows(m, t, by_ps);
            ASSERT_EQ(m.player_rows.size(), 10u);
            EXPECT_DOUBLE_EQ(m.fight_duration_ms, std::fmod(1000.0 * t, 300000.0) + 6000.0);
            EXPECT_TRUE(m.fight_present && m.fight_is_current && m.fight_boss_mode && m.fight_has_target);
            EXPECT_EQ(m.detail_present, 0);
            EXPECT_EQ(m.fight_name, translate("Testmodus"));
            int self = 0;
            double sum = 0;
            int pct = 0;
            for (size_t i = 0; i < m.player_rows.size(); ++i) {
                const PlayerRow& r = m.player_rows[i];
                EXPECT_EQ(r.sort_value, by_ps ? r.per_second : r.total);
                if (i > 0) {
                    EXPECT_GE(m.player_rows[i - 1].sort_value, r.sort_value);
                }
                EXPECT_EQ(r.compare_percent, -1);
                const int n = std::stoi(r.id.substr(4));
                EXPECT_EQ(r.spec, k_test_row_specs[n]);
                EXPECT_EQ(r.colour, k_test_row_colours[n]);
                EXPECT_EQ(r.subgroup, n < 5 ? 1 : 2);
                EXPECT_EQ(r.account, "Test." + std::to_string(1000 + n));
                EXPECT_EQ(r.name, translate("Testspieler") + " " + std::to_string(n + 1));
                EXPECT_NEAR(r.per_second, k_test_row_base_values[n], 0.12 * k_test_row_base_values[n] + 1);
                if (r.is_self) {
                    ++self;
                    EXPECT_EQ(r.id, "test3");
                    EXPECT_EQ(m.fight_top_value, r.per_second);
                }
                sum += r.per_second;
                pct += r.percent;
            }
            EXPECT_EQ(self, 1);
            EXPECT_NEAR(m.fight_per_second, sum, 10.0);
            EXPECT_NEAR(pct, 100, 5);
            ASSERT_EQ(m.fight_list.size(), 1u);
            EXPECT_EQ(m.fight_list[0], (FightEntry{0, 1, m.fight_name, m.fight_duration_ms, 0, 1}));
        }
    }
    // The fight time starts over after 306 s; a model with a fight list keeps it.
    LiveViewModel m;
    m.fight_list.push_back(FightEntry{4, 0, "Gorseval", 1000, 1, 1});
    fill_test_rows(m, 300.0, true);
    EXPECT_DOUBLE_EQ(m.fight_duration_ms, 6000.0);
    ASSERT_EQ(m.fight_list.size(), 1u);
    EXPECT_EQ(m.fight_list[0].name, "Gorseval");
}

TEST(TestRows, NamesInEveryLanguage)
{
    // Each row is one invented player, numbered: the English name is singular.
    const struct {
        uint8_t non_german;
        const char* fourth;
    } cases[] = {{0, "Testspieler 4"}, {1, "Test player 4"}};
    for (const auto& c : cases) {
        init_live_view_model(g_live_view);
        g_live_view.ui_non_german = c.non_german;
        LiveViewModel m;
        fill_test_rows(m, 1.0, true);
        bool found = false;
        for (const PlayerRow& r : m.player_rows)
            found |= r.id == "test3" && r.name == c.fourth;
        EXPECT_TRUE(found) << c.fourth;
    }
    init_live_view_model(g_live_view);
}

TEST(TestRows, StableSortKeepsEqualRowsInOrder)
{
    std::vector<PlayerRow> rows;
    const double values[] = {5, 7, 5, 7, 1, 5, 9, 1};
    for (int i = 0; i < 8; ++i) {
        PlayerRow r;
        r.id = std::to_string(i);
        r.sort_value = values[i];
        rows.push_back(r);
    }
    stable_sort_test_rows(rows);
    std::string order;
    for (const PlayerRow& r : rows)
        order += r.id;
    EXPECT_EQ(order, "61302547");

    // Long enough for an unstable sort to swap equals.
    rows.clear();
    for (int i = 0; i < 600; ++i) {
        PlayerRow r;
        r.id = std::to_string(i);
        r.sort_value = i % 3;
        rows.push_back(r);
    }
    stable_sort_test_rows(rows);
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_GE(rows[i - 1].sort_value, rows[i].sort_value);
        if (rows[i - 1].sort_value == rows[i].sort_value) {
            ASSERT_LT(std::stoi(rows[i - 1].id), std::stoi(rows[i].id));
        }
    }
}

TEST_F(CompactFrames, TestModeDrivesTheWindowsModel)
{
    set_text(g_settings.tab, sizeof g_settings.tab, "dmg");
    set_text(g_settings.metric, sizeof g_settings.metric, "total");
    g_size_reset_pending = 1;
    g_test_mode = 1;
    frame();
    ASSERT_EQ(g_live_view.player_rows.size(), 10u);
    EXPECT_EQ(g_live_view.fight_name, translate("Testmodus"));
    for (size_t i = 1; i < g_live_view.player_rows.size(); ++i) {
        EXPECT_GE(g_live_view.player_rows[i - 1].total, g_live_view.player_rows[i].total);
    }
    // The companion's next answer is parsed again once the test mode is off.
    g_test_mode = 0;
    show("classic", 1);
    EXPECT_EQ(g_live_view.player_rows.size(), 4u);
    EXPECT_EQ(g_live_view.fight_name, "Vale Guardian");
}

// While the mouse is over the window its gear, "L" and "x" show at the top right: the rank (beside
// the number, or on the second line where there is no room) and the live dot stay in sight beside
// them, in both looks and at every width; the big number stays whole beside them too, down to the
// smallest window (120 x 48), and the live dot keeps off its digits.
TEST_F(CompactFrames, RankAndLiveDotStayInSightBesideTheHoverButtons)
{
    g_settings.clickthru = 0;
    const std::string grouped = drawn_text::without_spaces(format_grouped_integer(5000));
    const std::string compact = drawn_text::without_spaces(format_compact_value(5000));
    struct Size {
        float w, h;
    };
    const Size sizes[] = {{400, 74}, {240, 74}, {200, 74}, {160, 74}, {120, 74}, {240, 48}, {160, 48}, {120, 48}};
    for (const char* design : {"classic", "zevuzizuvo"})
        for (const Size size : sizes) {
            const float w = size.w;
            const std::string what = std::string(design) + " " + std::to_string(static_cast<int>(w)) + "x" +
                                     std::to_string(static_cast<int>(size.h));
            show(design, 1);
            resize(w, size.h);
            const ImGuiWindow* m = meter();
            mouse = ImVec2(m->Pos.x + 12, m->Pos.y + m->Size.y - 6);
            frame();
            frame();
            const ImDrawList* dl = meter()->DrawList;
            ImRect backdrop(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
            for (const ImDrawVert& v : dl->VtxBuffer)
                if (v.col == 0xa0000000u)
                    backdrop.Add(v.pos);
            ASSERT_LT(backdrop.Min.x, backdrop.Max.x) << what << ": no hover buttons";
            int ranks = 0;
            for (const drawn_text::PlacedRun& r : drawn_text::placed_runs(dl))
                if (r.text.find("1/4") != std::string::npos) {
                    ++ranks;
                    EXPECT_FALSE(ImRect(r.min, r.max).Overlaps(backdrop)) << what << ": the buttons cover " << r.text;
                }
            if (size.h > 48) { // the smallest window has no room for the rank
                EXPECT_GE(ranks, 1) << what;
            }
            // The big number: the run of its whole text, grouped or short.
            ImRect number;
            int numbers = 0;
            for (const drawn_text::PlacedRun& r : drawn_text::placed_runs(dl))
                if (r.text == grouped || r.text == compact) {
                    ++numbers;
                    number = ImRect(r.min, r.max);
                    EXPECT_FALSE(number.Overlaps(backdrop)) << what << ": the buttons cover the number " << r.text;
                }
            EXPECT_GE(numbers, 1) << what << ": the big number is not whole";
            int dot = 0;
            for (const ImDrawVert& v : dl->VtxBuffer)
                if (v.col == 0xff4a63e0u) {
                    ++dot;
                    EXPECT_FALSE(backdrop.Contains(v.pos)) << what << ": the buttons cover the live dot";
                    EXPECT_FALSE(numbers > 0 && number.Contains(v.pos)) << what << ": the live dot on the number";
                }
            EXPECT_GT(dot, 0) << what;
        }
}

// The big number is drawn from a font built at its size, whether numbers use the loader's font or an
// embedded one: a text-sized font drawn twice as large is soft.
TEST_F(CompactFrames, BigNumberFromAFontOfItsSize)
{
    const std::string big = drawn_text::without_spaces(format_grouped_integer(5000));
    for (const char* fnum : {"", "opensans"})
        for (const float h : {74.0f, 56.0f, 100.0f}) {
            const std::string what = std::string("fnum '") + fnum + "' height " + std::to_string(static_cast<int>(h));
            set_text(g_settings.fnum, sizeof g_settings.fnum, fnum);
            resize(240, h);
            frame();
            test_loader_deliver_fonts(loader);
            frame();
            bool seen = false;
            for (const drawn_text::PlacedRun& r : drawn_text::placed_runs(meter()->DrawList))
                if (r.text == big && r.font_size > 1.2f * ImGui::GetFontSize()) {
                    seen = true;
                    EXPECT_NEAR(r.font_size, r.built_size, 1.0f)
                        << what << ": drawn at " << r.font_size << " from a font of " << r.built_size;
                }
            EXPECT_TRUE(seen) << what;
        }
}

// Two compact windows of different heights share the big number's font: it is built once at the
// larger size and then left alone, frame after frame, and both numbers are drawn sharp or smaller,
// never blown up.
TEST_F(CompactFrames, TwoCompactWindowsOfDifferentHeightsKeepTheBigNumbersFont)
{
    const std::string big = drawn_text::without_spaces(format_grouped_integer(5000));
    resize(240, 50);
    ASSERT_TRUE(open_window_from_current(1));
    g_window_slots[1].settings.h = 100;
    g_window_slots[1].settings.y = 300;
    g_window_slots[1].size_reset_pending = g_window_slots[1].pos_reset_pending = 1;
    for (int i = 0; i < 3; ++i) {
        frame();
        test_loader_deliver_fonts(loader);
    }
    ASSERT_NE(window(meter_window_name(1)), nullptr);
    EXPECT_NEAR(window(meter_window_name(0))->Size.y, 50.0f, 0.5f);
    EXPECT_NEAR(window(meter_window_name(1))->Size.y, 100.0f, 0.5f);
    const size_t before = test_loader_calls(loader).size();
    for (int i = 0; i < 5; ++i) {
        frame();
        test_loader_deliver_fonts(loader);
    }
    std::vector<std::string> font_calls;
    const std::vector<std::string> calls = test_loader_calls(loader);
    for (size_t i = before; i < calls.size(); ++i)
        if (calls[i].find("QEL_FONT_BIG_") != std::string::npos)
            font_calls.push_back(calls[i]);
    EXPECT_EQ(font_calls, std::vector<std::string>()) << "the big number's font is rebuilt every frame";
    float drawn[2] = {0, 0}; // the big number's size in each window (its shadow and outline alike)
    for (int32_t wi : {0, 1})
        for (const drawn_text::PlacedRun& r : drawn_text::placed_runs(window(meter_window_name(wi))->DrawList))
            if (r.text == big && r.font_size > 1.2f * ImGui::GetFontSize()) {
                drawn[wi] = std::max(drawn[wi], r.font_size);
                EXPECT_LE(r.font_size, r.built_size + 1.0f) << "window " << wi + 1;
            }
    EXPECT_GT(drawn[0], 0.0f) << "no big number in window 1";
    EXPECT_GT(drawn[1], drawn[0]) << "the taller window's number is larger";
}
