// The header strip of the table designs driven through the mouse: its buttons and their actions,
// the share text byte for byte, the title click, the auto-hidden header, the right-click rule, a
// locked click-through strip, and balanced pushes over every design, view and mode; and the header
// buttons' tooltips of every design at the interface's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "addon/addon.h"
#include "core/addon_state.h"
#include "core/frame_state.h"
#include "core/toast.h"
#include "core/ui_text.h"
#include "tests/meter/header_test_support.h"
#include "services/fonts.h"
#include "tests/support/chinese_font.h"
#include "tests/support/drawn_text.h"
#include "tests/support/fixtures.h"
#include "uikit/design_art.h"
#include "uikit/drawing_kit.h"
#include "uikit/menus.h"
#include "uikit/palette.h"

using namespace header_test;

namespace {

void set_text(char* dst, size_t size, const char* src) { copy_line_bounded(dst, size, src); }

PlayerRow row(const char* name, const char* account, double total, double per_second)
{
    PlayerRow r;
    r.name = name;
    r.account = account;
    r.total = total;
    r.per_second = per_second;
    r.sort_value = per_second;
    return r;
}

bool popup_open(const char* id)
{
    ImGuiWindow* meter = ImGui::FindWindowByName(meter_window_name(0));
    return meter && ImGui::IsPopupOpen(ImHashStr(id, 0, meter->ID), ImGuiPopupFlags_None);
}

} // namespace

// [SECTION] Share text

TEST_F(HeaderFrames, ShareTextByteForByte)
{
    struct Case {
        const char* name;
        bool english;
        const char* tab;
        const char* metric;
        int32_t who;
        int rows; // 3: names of 3, 11 and 2 bytes; 12: twelve rows with a long name last
        bool fight;
        const char* expected; // null: no share text
    };
    const Case cases[] = {
        {"german dps, names padded to 11", false, "dmg", "dps", 0, 3, true,
         "**DPS - Vale Guardian (1:25)**\n```\n"
         " 1. Ann          5.000 (425,0k, 50,0 %)\n"
         " 2. Cyrillianus  4.000 (340,0k, 40,0 %)\n"
         " 3. Bo           1.000 (85,0k, 10,0 %)\n"
         "```\nQEL Kestrix"},
        {"english total, accounts", true, "dmg", "total", 1, 3, false,
         "**Damage**\n```\n"
         " 1. ann.1        425.0k (5,000, 50.0 %)\n"
         " 2. Cyrillianus  340.0k (4,000, 40.0 %)\n"
         " 3. bo.2         85.0k (1,000, 10.0 %)\n"
         "```\nQEL Kestrix"},
        {"taken", false, "taken", "total", 0, 3, true,
         "**Erlitten - Vale Guardian (1:25)**\n```\n"
         " 1. Ann          425,0k (5.000, 50,0 %)\n"
         " 2. Cyrillianus  340,0k (4.000, 40,0 %)\n"
         " 3. Bo           85,0k (1.000, 10,0 %)\n"
         "```\nQEL Kestrix"},
        {"boons has no share", false, "boons", "dps", 0, 3, true, nullptr},
        {"no rows", false, "dmg", "dps", 0, 0, true, nullptr},
    };
    for (const Case& c : cases) {
        init_live_view_model(g_live_view);
        g_live_view.ui_non_german = c.english ? 1 : 0;
        g_live_view.fight_present = c.fight ? 1 : 0;
        g_live_view.fight_name = "Vale Guardian";
        g_live_view.fight_duration_ms = 85000;
        if (c.rows == 3) {
            g_live_view.player_rows = {row("Ann", "ann.1", 425000, 5000), row("Cyrillianus", "", 340000, 4000),
                                       row("Bo", "bo.2", 85000, 1000)};
        }
        set_text(g_settings.tab, sizeof g_settings.tab, c.tab);
        set_text(g_settings.metric, sizeof g_settings.metric, c.metric);
        g_settings.who = c.who;
        std::string text;
        const bool made = build_share_text(text);
        EXPECT_EQ(made, c.expected != nullptr) << c.name;
        if (c.expected) {
            EXPECT_EQ(text, c.expected) << c.name;
        }
    }
    // "Percent of the best": each row's sort value against the best row's, whatever the totals.
    g_live_view.ui_non_german = 0;
    g_live_view.fight_present = 0;
    g_live_view.player_rows = {row("Ann", "", 425000, 5000), row("Bo", "", 85000, 1000)};
    set_text(g_settings.tab, sizeof g_settings.tab, "dmg");
    set_text(g_settings.metric, sizeof g_settings.metric, "dps");
    g_settings.who = 0;
    g_settings.pctrel = 1;
    std::string text;
    ASSERT_TRUE(build_share_text(text));
    EXPECT_EQ(text, "**DPS**\n```\n"
                    " 1. Ann  5.000 (425,0k, 100,0 %)\n"
                    " 2. Bo   1.000 (85,0k, 20,0 %)\n"
                    "```\nQEL Kestrix");
    g_settings.pctrel = 0;
}

TEST_F(HeaderFrames, ShareListsTheFirstTenRowsWithTheirWidth)
{
    init_live_view_model(g_live_view);
    for (int i = 0; i < 12; ++i)
        g_live_view.player_rows.push_back(row(i == 11 ? "AVeryLongNameIndeed" : i == 3 ? "Abcdefgh" : "Ab", "", 100, 10));
    std::string text;
    ASSERT_TRUE(build_share_text(text));
    EXPECT_NE(text.find("\n10. Ab        "), std::string::npos) << "padded to the longest of the first ten (8 bytes)";
    EXPECT_EQ(text.find("11."), std::string::npos);
    EXPECT_EQ(text.find("AVeryLong"), std::string::npos);
}

// [SECTION] Buttons through the mouse

TEST_F(HeaderFrames, StripButtonsDoWhatTheySay)
{
    companion_answers(companion_fight_text());
    frame();
    frame();
    ASSERT_TRUE(is_table_design());
    ASSERT_GT(g_header_strip_height, 0.0f);

    click(strip_button(0));
    EXPECT_TRUE(popup_open(k_popup_window_menu));
    click(ImVec2(5, 5)); // outside: closes it
    click(strip_button(1));
    EXPECT_TRUE(popup_open(k_popup_fight_scope));
    click(ImVec2(5, 5));
    click(strip_button(2));
    EXPECT_TRUE(popup_open(k_popup_view_picker));
    click(ImVec2(5, 5));
    EXPECT_FALSE(popup_open(k_popup_view_picker));

    click(strip_button(3));
    std::string expected;
    ASSERT_TRUE(build_share_text(expected));
    EXPECT_STREQ(ImGui::GetClipboardText(), expected.c_str());
    EXPECT_EQ(g_toast_text, translate("Liste kopiert – in Discord einfügen"));

    g_fight_selection = 2;
    g_selected_player = "7";
    click(strip_button(4));
    EXPECT_EQ(posts_to("/api/live/reset"), 1u) << "a companion model: the companion resets too";
    EXPECT_EQ(g_toast_text, translate("Geleert"));
    EXPECT_EQ(g_fight_selection, -1);
    EXPECT_TRUE(g_selected_player.empty());

    click(strip_button(5));
    EXPECT_EQ(g_settings.visible, 0) << "window 1's cross hides it";
}

TEST_F(HeaderFrames, ResetPostsOnlyForACompanionModel)
{
    for (bool companion : {true, false}) {
        {
            std::lock_guard<std::mutex> lock(g_link_lock);
            g_companion_posts.clear();
        }
        if (companion)
            companion_answers(companion_fight_text());
        else
            companion_leaves();
        frame();
        frame();
        ASSERT_EQ(g_live_view.is_local, companion ? 0 : 1);
        click(strip_button(4));
        EXPECT_EQ(posts_to("/api/live/reset"), companion ? 1u : 0u) << companion;
    }
}

TEST_F(HeaderFrames, ShareOutsideTheValueViewsOnlyExplains)
{
    set_text(g_settings.tab, sizeof g_settings.tab, "boons");
    ImGui::SetClipboardText("before");
    companion_answers(companion_fight_text());
    frame();
    click(strip_button(3));
    EXPECT_STREQ(ImGui::GetClipboardText(), "before");
    EXPECT_EQ(g_toast_text, translate("Teilen gibt es für Schaden, Erlitten und Breakbar."));
}

TEST_F(HeaderFrames, TitleClickCyclesTheMetric)
{
    struct Case {
        const char* tab;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"dmg", "dps", "total"}, {"dmg", "total", "pct"}, {"dmg", "pct", "dps"},
        {"taken", "dps", "total"}, {"taken", "total", "dps"}, {"taken", "pct", "dps"},
    };
    companion_answers(companion_fight_text());
    for (const Case& c : cases) {
        set_text(g_settings.tab, sizeof g_settings.tab, c.tab);
        set_text(g_settings.metric, sizeof g_settings.metric, c.before);
        frame();
        click(ImVec2(g_settings.x + 24.0f, g_settings.y + 0.5f * g_header_strip_height));
        EXPECT_STREQ(g_settings.metric, c.after) << c.tab << " " << c.before;
    }
    set_text(g_settings.tab, sizeof g_settings.tab, "boons");
    frame();
    click(ImVec2(g_settings.x + 24.0f, g_settings.y + 0.5f * g_header_strip_height));
    EXPECT_STREQ(g_settings.metric, "dps") << "no title click outside dmg and taken";
}

// A click on a death opens its recap in the window, and the strip's title names the dead player
// whose recap it is; without a selected death it names the view.
TEST_F(HeaderFrames, TitleOfADeathsRecapNamesTheDeadPlayer)
{
    const std::string recap = "XL\t0\t0\t12000\t1\t7\tAnna\tDruid\t#20c020\t1\t1\tSlam\tBoss\t0\n"
                              "XR\t0\t0\t12000\t1\t7\tAnna\tDruid\t#20c020\tSlam\tBoss\t24000\n"
                              "XP\t-10000\t10000\nXP\t-900\t0\n";
    companion_answers(companion_fight_text() + recap);
    set_text(g_settings.tab, sizeof g_settings.tab, "deaths");
    g_settings.dwclick = 1;
    g_settings.tb_fight = 1;
    g_death_selection = -1;
    auto drawn_title = [&] {
        std::string title;
        for (const drawn_text::PlacedRun& run : drawn_text::placed_runs(window(meter_window_name(0))->DrawList))
            if (run.max.y <= g_settings.y + g_header_strip_height && run.min.x < g_settings.x + 0.5f * g_settings.w)
                title = run.text; // the text effect draws its layers first, the text last
        return title;
    };
    frame();
    EXPECT_EQ(drawn_title(), drawn_text::without_spaces(translate("Tode & Recap") + " - Vale Guardian"));
    for (float y = g_settings.y + g_header_strip_height + 4; y < g_settings.y + 120 && g_death_selection < 0; y += 4)
        click(ImVec2(g_settings.x + 60, y));
    ASSERT_EQ(g_death_selection, 0);
    frame();
    ASSERT_TRUE(g_live_view.death_present);
    EXPECT_EQ(drawn_title(), drawn_text::without_spaces("Anna - Vale Guardian"));
    g_death_selection = -1;
}

// With a second window open each title starts with its window's number where that leaves room for
// the view's first letter; the time beside it gives way before the letter does. Window 2 dragged
// narrower by its resize grip, a fight of 1:25 in its strip: its title names the view, by "#2 " and
// the view's first letter or by that letter alone, at every width.
TEST_F(HeaderFrames, ANumberedTitleKeepsTheViewsFirstLetterAtEveryWidth)
{
    companion_answers(companion_fight_text());
    g_settings.tb_time = 1;
    g_settings.fsize = 28; // the largest Size: the strip's texts take the most room
    g_window_slots[1].used = 1;
    g_window_slots[1].settings = g_settings;
    WindowSettings& second = g_window_slots[1].settings;
    second.x = 700;
    second.y = 100;
    second.w = 420;
    second.h = 300;
    g_window_alpha[1] = 1.0f;
    frame();
    test_loader_deliver_fonts(loader);
    frame();
    frame();
    const std::string title = drawn_text::without_spaces(header_strip_title());
    ASSERT_FALSE(title.empty());
    ASSERT_EQ(title[0] & 0x80, 0) << title; // a German or English view name
    const std::string letter = title.substr(0, 1);
    mouse = ImVec2(700 + 420 - 3, 100 + 300 - 3);
    frame();
    mouse_down = true;
    frame();
    int numbered = 0, time_beside = 0;
    for (float w = 418; w >= 250; w -= 2) { // past the narrowest, 260
        mouse.x -= 2;
        frame();
        ImGuiWindow* m = window(meter_window_name(1));
        ASSERT_NE(m, nullptr);
        std::string shown; // the leftmost text of the strip
        float left = 1e9f;
        for (const drawn_text::PlacedRun& run : drawn_text::placed_runs(m->DrawList)) {
            if (run.max.y > m->Pos.y + g_header_strip_height)
                continue;
            time_beside += run.text == "1:25";
            if (run.min.x <= left) {
                left = run.min.x;
                shown = run.text; // the text effect draws its layers first, the text last
            }
        }
        const bool with_number = shown.compare(0, 2, "#2") == 0;
        numbered += with_number;
        EXPECT_EQ(shown.compare(with_number ? 2 : 0, letter.size(), letter), 0)
            << "window 2 " << m->Size.x << " wide: the title reads \"" << shown << "\"";
    }
    mouse_down = false;
    frame();
    EXPECT_EQ(second.w, 260) << "dragged to the narrowest";
    EXPECT_GT(numbered, 0) << "the number shows where there is room";
    EXPECT_GT(time_beside, 0);
    g_window_slots[1].used = 0;
}

TEST_F(HeaderFrames, CloseOfAnotherWindowAsksTheFrameDriver)
{
    g_window_slots[2].used = 1;
    g_window_slots[2].settings.x = 700;
    g_window_slots[2].settings.y = 100;
    g_window_slots[2].settings.w = 400;
    std::strcpy(g_window_slots[2].settings.tab, "dmg");
    g_window_alpha[2] = 1.0f;
    g_close_window_request = -1;
    frame();
    frame();
    const float side = g_header_strip_height - 3.0f;
    const float x = 700 + 400 - 3.0f - 6.0f * side + 5.5f * side; // centre of the sixth button
    click(ImVec2(x, 100 + 1.5f + 0.5f * side));
    EXPECT_EQ(g_close_window_request, 2);
    EXPECT_EQ(g_window_slots[2].settings.visible, 1);
}

// [SECTION] Auto-hidden header and the right click

TEST_F(HeaderFrames, MiniHeaderHidesAfterMiniTUnlessAPopupIsOpen)
{
    g_settings.mini = 1;
    g_settings.mini_t = 0.5f;
    // Wider than high: a pointer below the window but within its width is outside it.
    g_settings.w = 600;
    g_settings.h = 300;
    g_size_reset_pending = 1;
    companion_answers(companion_fight_text());
    for (const ImVec2 away : {ImVec2(5, 5), ImVec2(g_settings.x + 100, g_settings.y + 300 + 60),
                              ImVec2(g_settings.x + 600 + 30, g_settings.y + 100)}) {
        mouse = ImVec2(g_settings.x + 100, g_settings.y + 100);
        frame();
        EXPECT_EQ(g_header_shown[0], 1);
        mouse = away;
        frame(16, 0.3f);
        EXPECT_EQ(g_header_shown[0], 1) << "0.3 s after leaving to " << away.x << "," << away.y;
        frame(16, 0.3f);
        EXPECT_EQ(g_header_shown[0], 0) << "0.6 s after leaving to " << away.x << "," << away.y;
    }

    click(strip_button(1)); // the mouse comes back and opens the fight popup
    ASSERT_TRUE(popup_open(k_popup_fight_scope));
    mouse = ImVec2(g_settings.x - 50, g_settings.y - 50);
    frame(16, 0.4f);
    frame(16, 0.4f);
    EXPECT_EQ(g_header_shown[0], 1) << "the open popup keeps it";
    EXPECT_TRUE(popup_open(k_popup_fight_scope));
}

TEST_F(HeaderFrames, RightClickClearsThePlayerThenOpensTheViewPicker)
{
    companion_answers(companion_fight_text());
    frame();
    g_selected_player = "7";
    const ImVec2 inside(g_settings.x + 200, g_settings.y + 200);
    right_click(inside);
    EXPECT_TRUE(g_selected_player.empty());
    EXPECT_FALSE(popup_open(k_popup_view_picker));
    right_click(inside);
    EXPECT_TRUE(popup_open(k_popup_view_picker));
}

TEST_F(HeaderFrames, LockedClickThroughStripHasNoButtons)
{
    g_settings.locked = 1;
    g_settings.clickthru = 1;
    companion_answers(companion_fight_text());
    frame();
    frame();
    const float side = g_header_strip_height - 3.0f;
    EXPECT_FLOAT_EQ(g_lock_button_rects[0][2], side);
    EXPECT_FLOAT_EQ(g_lock_button_rects[0][0], g_settings.x + g_settings.w - 3.0f - side);
    click(ImVec2(g_settings.x + g_settings.w - 3.0f - 2.5f * side, g_settings.y + 0.5f * side));
    EXPECT_EQ(g_settings.visible, 1);
    EXPECT_EQ(g_toast_text.empty() ? 1 : 0, 1);
}

// [SECTION] Balance

TEST_F(HeaderFrames, PushesBalanceOverEveryDesignViewAndMode)
{
    companion_answers(companion_fight_text());
    for (const char* theme : {"details", "classic", "zevuzizuvo", "fairy"}) {
        for (const ViewChoice& v : k_view_choices) {
            for (int mode = 0; mode < 4; ++mode) {
                std::strcpy(g_settings.theme, theme);
                set_text(g_settings.tab, sizeof g_settings.tab, v.key);
                g_settings.locked = g_settings.clickthru = (mode & 1) ? 1 : 0;
                g_test_mode = (mode & 2) ? 1 : 0;
                g_window_docked[0] = mode == 3 ? 1 : 0;
                std::string t = companion_fight_text();
                t.replace(t.find("details"), 7, theme);
                companion_answers(t);
                frame(); // the stack checks run inside
                frame();
            }
        }
    }
}

// [SECTION] Tooltips

namespace {

// Header frames of every design with the Chinese atlas and the sandbox's loader font.
class HeaderTooltips : public ChineseFontFrames<HeaderFrames> {
protected:
    void SetUp() override
    {
        ChineseFontFrames<HeaderFrames>::SetUp();
        ASSERT_TRUE(use_sandbox_loader_font(loader));
    }
    // Window 1 in `theme` at Size `fsize` and language `lang`, its fonts (and the Chinese atlas at
    // that size) built.
    void show(const char* theme, int32_t fsize, int32_t lang)
    {
        std::strcpy(g_settings.theme, theme);
        g_settings.fsize = fsize;
        g_settings.lang = lang;
        g_settings.x = g_settings.y = 20;
        g_settings.w = 420;
        g_settings.h = 300;
        g_pos_reset_pending = g_size_reset_pending = 1;
        companion_answers(companion_fight_text());
        chinese_frame();
        test_loader_deliver_fonts(loader);
        const float size = fsize ? static_cast<float>(fsize) : 16.0f;
        for (int i = 0; i < 8 && lang == 3 && (g_active_font_slot < 0 || g_building_font_slot >= 0 ||
                                               g_font_slots[g_active_font_slot].pixel_size != size);
             ++i) {
            chinese_frame();
            wait_for_font_builds();
        }
        chinese_frame();
        chinese_frame();
    }
    static ImGuiWindow* tooltip()
    {
        for (ImGuiWindow* w : GImGui->Windows)
            if ((w->Flags & ImGuiWindowFlags_Tooltip) && w->Active && w->LastFrameActive == ImGui::GetFrameCount())
                return w;
        return nullptr;
    }
    // Points along the header's top rows from the right, where every design has its buttons, until
    // a tooltip opens; null when none does.
    ImGuiWindow* hover_a_header_button()
    {
        const float right = g_settings.x + g_settings.w - 3;
        for (float y = g_settings.y + 4; y < g_settings.y + 40; y += 4)
            for (float x = right; x > right - 60; x -= 4) {
                mouse = ImVec2(x, y);
                chinese_frame();
                if (tooltip()) {
                    chinese_frame(); // a new tooltip measures itself in its first frame, hidden
                    return tooltip();
                }
            }
        return nullptr;
    }
};

} // namespace

// A header button's tooltip reads at the interface's size at every Size, in every design and in
// English and Chinese alike: its text drawn at the loader font's size in a font built at that size
// (never the Chinese atlas built at the meter's Size, small at 12 and scaled or soft), its Chinese
// characters as tall at Size 12 and 28 as at 16.
TEST_F(HeaderTooltips, HeaderButtonTooltipsReadAtTheInterfaceSize)
{
    for (int d = 0; d < k_design_count; ++d)
        for (const int32_t lang : {2, 3}) {
            float cjk_height_at_16 = 0;
            for (const int32_t fsize : {16, 12, 28}) {
                const std::string what = std::string(k_design_keys[d]) + " lang " + std::to_string(lang) + " size " +
                                         std::to_string(fsize);
                show(k_design_keys[d], fsize, lang);
                if (lang == 3) {
                    ASSERT_NE(chinese_font_to_push(), nullptr) << what;
                }
                const ImGuiWindow* t = hover_a_header_button();
                ASSERT_NE(t, nullptr) << what << ": no tooltip over the header's buttons";
                const float interface = interface_font_size();
                const std::vector<drawn_text::PlacedRun> runs = drawn_text::placed_runs(t->DrawList, text_atlases());
                ASSERT_FALSE(runs.empty()) << what;
                for (const drawn_text::PlacedRun& r : runs) {
                    EXPECT_NEAR(r.font_size, interface, 0.5f) << what << ": \"" << r.text << "\"";
                    EXPECT_NEAR(r.built_size, r.font_size, 0.5f) << what << ": \"" << r.text << "\" scaled";
                }
                float cjk_height = 0;
                for (const drawn_text::SampledGlyph& g : drawn_text::sampled_glyphs(t->DrawList, text_atlases()))
                    if (g.codepoint >= 0x3400)
                        cjk_height = std::max(cjk_height, g.max.y - g.min.y);
                if (lang != 3)
                    continue;
                EXPECT_GT(cjk_height, 0) << what << ": no Chinese character in the tooltip";
                if (fsize == 16)
                    cjk_height_at_16 = cjk_height;
                else
                    EXPECT_NEAR(cjk_height, cjk_height_at_16, 1.0f) << what;
            }
        }
}
