// The classic header and toolbar: the sub-title of every view, the header line's buttons and their
// count (a docked window's chain included), and the toolbar's choice rows, combos and reset, driven
// through the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "addon/addon.h"
#include "core/addon_state.h"
#include "core/frame_state.h"
#include "core/options_window.h"
#include "core/toast.h"
#include "core/ui_text.h"
#include "liveview/number_format.h"
#include "meter/classic_header.h"
#include "services/fonts.h"
#include "tests/meter/header_test_support.h"
#include "tests/support/drawn_text.h"
#include "uikit/menus.h"

using namespace header_test;

namespace {

void set_text(char* dst, size_t size, const char* src) { copy_line_bounded(dst, size, src); }

// Swaps the shared fight text's leading "T\tdetails" for "T\tclassic" and keeps every later line
// as it is. This works only while companion_fight_text() begins with exactly those characters,
// because they are cut off by length and not compared.
std::string classic_text() { return "T\tclassic" + companion_fight_text().substr(std::strlen("T\tdetails")); }

} // namespace

// Fixture for tests that need a drawn classic window 1. The design is named both in the settings
// and in the companion's answer, and frames run before a test starts, so meter() has a window to
// find and point() has items to hit.
class ClassicFrames : public HeaderFrames {
protected:
    void SetUp() override
    {
        HeaderFrames::SetUp();
        std::strcpy(g_settings.theme, "classic");
        companion_answers(classic_text());
        frame();
        frame();
    }
    ImGuiWindow* meter() { return window(meter_window_name(0)); }
    // Points at an item of window 1 by its id; the header and toolbar fill the top 90 pixels.
    bool point(ImGuiID id, ImVec2& at)
    {
        ImGuiWindow* w = meter();
        return point_at(id, w->Pos, ImVec2(w->Pos.x + w->Size.x, w->Pos.y + 90.0f), at, 4.0f, 4.0f);
    }
    // Hashes the label directly under the window's own id, so it finds only items submitted
    // outside any pushed id. An item inside a pushed scope needs its id built step by step, as the
    // "Boss" choice in ToolbarRowsAndCombos does.
    bool point(const char* label, ImVec2& at) { return point(id_in(meter()->ID, label), at); }
};

// Builds the model once and then changes only the tab, mode, player and test mode for each case.
// The expected texts go through the same translate and number functions as the view, so what is
// checked is which parts appear, in which order and with which number format.
TEST(ClassicSubtitle, EveryView)
{
    struct Case {
        const char* tab;
        const char* bmode;
        bool player;
        bool test_mode;
        std::string expected;
    };
    init_live_view_model(g_live_view);
    g_live_view.fight_present = 1;
    g_live_view.fight_name = "Gorseval";
    g_live_view.fight_per_second = 12345;
    g_live_view.fight_total = 1500000;
    g_live_view.fight_boss_mode = 1;
    g_live_view.selected_phase = 5; // not a valid phase index
    PlayerRow a, b;
    // The two totals add up to 1234567, the sum the "taken" and "cc" cases expect. It differs from
    // fight_total (1500000), so a sub-title that used the fight's total instead of the rows' sum
    // would fail.
    a.total = 1000000;
    b.total = 234567;
    g_live_view.player_rows = {a, b};
    const std::string dot = " \xC2\xB7 ";
    const Case cases[] = {
        {"dmg", "recv", false, false,
         format_translated("Gruppe {} DPS", format_grouped_integer(12345), "") + dot +
             format_translated("Schaden {}", format_short_number(1500000), "") + dot +
             format_translated("nur {}", "Gorseval", "")},
        {"dmg", "recv", true, false, ""},
        {"taken", "recv", false, false,
         format_translated("Erlitten gesamt {}", format_short_number(1234567), "") + dot +
             translate("Treffer und Zustände von Gegnern")},
        {"cc", "recv", false, false, format_translated("Breakbar gesamt {}", format_grouped_integer(1234567), "")},
        {"boons", "gen", false, false, translate("Erzeugt für die eigene Untergruppe")},
        {"boons", "gensq", false, false, translate("Erzeugt für den ganzen Squad")},
        {"cleanse", "recv", true, false, ""},
        {"raid", "recv", false, false, translate("Essen und Utility im Squad · Fehlende oben")},
        {"def", "recv", false, true, translate("Testmodus – erfundene Werte, ausschalten im Zahnrad")},
    };
    for (const Case& c : cases) {
        set_text(g_settings.tab, sizeof g_settings.tab, c.tab);
        set_text(g_settings.bmode, sizeof g_settings.bmode, c.bmode);
        g_selected_player = c.player ? "7" : "";
        g_test_mode = c.test_mode ? 1 : 0;
        EXPECT_EQ(classic_subtitle(), c.expected) << c.tab << " " << c.bmode;
    }
    g_live_view.is_local = 1; // no median: a local model says so
    set_text(g_settings.tab, sizeof g_settings.tab, "dmg");
    g_selected_player.clear();
    g_test_mode = 0;
    // Index 0 now names the only phase in the list, so its label has to follow the "nur Gorseval"
    // part directly. The search is for fragments because the rest of the line is not fixed here.
    g_live_view.selected_phase = 0;
    g_live_view.phase_list = {PhaseEntry{0, 0, 30000}};
    const std::string sub = classic_subtitle();
    EXPECT_NE(sub.find(format_translated("nur {}", "Gorseval", "") + dot + format_phase_label(g_live_view.phase_list[0])),
              std::string::npos)
        << sub;
    EXPECT_NE(sub.find(dot + translate("ohne Programm")), std::string::npos) << sub;
    // This test has no fixture to tidy up after it, and the model and settings are globals that
    // later tests in the same process would inherit.
    init_live_view_model(g_live_view);
    set_text(g_settings.bmode, sizeof g_settings.bmode, "recv");
}

TEST_F(ClassicFrames, HeaderButtons)
{
    ASSERT_FALSE(is_table_design());
    ImVec2 at;
    // Starts from -1 so that the 0 expected below can only come from the click. The 0 is the index
    // of the window whose "+" was pressed.
    g_new_window_request = -1;
    ASSERT_TRUE(point("+", at));
    click(at);
    EXPECT_EQ(g_new_window_request, 0);

    ASSERT_TRUE(point("##set", at));
    click(at);
    EXPECT_EQ(g_options_open, 1);
    EXPECT_EQ(g_options_window, 0);
    click(at);
    EXPECT_EQ(g_options_open, 0) << "the gear closes the options it opened";

    g_settings.clickthru = 0; // a locked click-through window has no buttons
    ASSERT_TRUE(point("L", at));
    click(at);
    EXPECT_EQ(g_settings.locked, 1);
    click(at);
    EXPECT_EQ(g_settings.locked, 0);

    // Slots 1 to 3 together with window 1 make four windows. Their x of 2000 keeps them away from
    // window 1's header, since a window lying over it would take the hover that point() looks for.
    for (int slot = 1; slot <= 3; ++slot) {
        g_window_slots[slot].used = 1;
        g_window_slots[slot].settings.x = 2000;
    }
    frame();
    EXPECT_FALSE(point("+", at)) << "four windows: no new one";

    // Has to be the last step: the click hides the window, and a hidden window has no header left
    // to point at.
    ASSERT_TRUE(point("x", at));
    click(at);
    EXPECT_EQ(g_settings.visible, 0);
}

TEST_F(ClassicFrames, DockedChainTakesAButtonsRoom)
{
    // Sets the docked flag directly instead of docking the window, which is enough to bring up the
    // chain button. The -1 in the request makes the 0 after the click meaningful.
    g_window_docked[0] = 1;
    g_undock_request = -1;
    frame();
    ImVec2 at;
    ASSERT_TRUE(point("##chain", at));
    click(at);
    EXPECT_EQ(g_undock_request, 0);
    ASSERT_TRUE(point("x", at));
    // The last button still ends inside the window.
    ImGuiWindow* w = meter();
    float right = at.x;
    // Walks right pixel by pixel from a point on "x" and remembers the last position that still
    // hovers it. ImGui clips hovering to the window, so a button cut by the edge would stay
    // hovered right up to it, while a whole one ends earlier.
    for (float x = at.x; x < w->Pos.x + w->Size.x + 20; x += 1.0f) {
        mouse = ImVec2(x, at.y);
        frame();
        if (GImGui->HoveredId != id_in(w->ID, "x"))
            break;
        right = x;
    }
    EXPECT_LT(right, w->Pos.x + w->Size.x - 1.0f) << "\"x\" is not cut at the edge";
}

TEST_F(ClassicFrames, ToolbarRowsAndCombos)
{
    ImVec2 at;
    g_selected_player = "7";
    // Repeats the toolbar's id nesting: window, then "sc", then the number 1, then the translated
    // label. A change to that nesting or to the label's language gives another id, and the button
    // is no longer found.
    const ImGuiID boss = id_in(id_in(id_in(meter()->ID, "sc"), 1), translate("Boss").c_str());
    set_text(g_settings.scope, sizeof g_settings.scope, "all");
    ASSERT_TRUE(point(boss, at));
    click(at);
    EXPECT_STREQ(g_settings.scope, "boss");
    EXPECT_TRUE(g_selected_player.empty()) << "a new scope clears the player";

    EXPECT_FALSE(point("##phase", at)) << "no phase combo outside the phase scope";
    set_text(g_settings.scope, sizeof g_settings.scope, "phase");
    frame();
    EXPECT_TRUE(point("##phase", at));

    // Fight combo: an earlier fight, then the current one, which is stored as -1.
    ASSERT_TRUE(point("##fight", at));
    // The earlier fight is picked first on purpose. The selection is then 1 when the second pass
    // starts, so the -1 for the current fight must have been written by that second click.
    for (int index : {1, 0}) {
        click(at);
        frame();
        ImGuiWindow* popup = top_popup();
        ASSERT_NE(popup, nullptr);
        // The row's id is hashed from the whole label, including the part from "##" on that ImGui
        // does not show. The index there keeps two fights with the same visible label apart.
        const std::string label = format_fight_entry_label(g_live_view.fight_list[static_cast<size_t>(index)]) +
                                  "##fight" + std::to_string(index);
        ImVec2 row;
        ASSERT_TRUE(point_at(id_in(popup->ID, label.c_str()), popup, row, 30.0f, 3.0f)) << label;
        click(row);
        EXPECT_EQ(g_fight_selection, index == 0 ? -1 : 1);
    }

    {
        // The list of posts is shared under this lock. The block ends before the click so that the
        // frames run without holding it, and the cleared list means the single reset counted below
        // belongs to this click.
        std::lock_guard<std::mutex> lock(g_link_lock);
        g_companion_posts.clear();
    }
    g_toast_text.clear();
    ASSERT_TRUE(point(translate("Leeren").c_str(), at));
    click(at);
    EXPECT_EQ(posts_to("/api/live/reset"), 1u);
    EXPECT_TRUE(g_toast_text.empty()) << "the toolbar's reset shows no toast";
}

TEST_F(ClassicFrames, DesignComboSpeaksTheInterfaceLanguage)
{
    g_settings.lang = 2; // English
    companion_answers(classic_text());
    frame();
    ImVec2 at;
    ASSERT_TRUE(point("##design", at));
    click(at);
    frame();
    ImGuiWindow* popup = top_popup();
    ASSERT_NE(popup, nullptr);
    ImVec2 row;
    // Only points and does not click, so the popup stays open for the search for "Dark" that
    // follows.
    EXPECT_FALSE(point_at(id_in(popup->ID, k_text_details_design_label), popup, row, 30.0f, 3.0f))
        << "no German design name in the English list";
    ASSERT_TRUE(point_at(id_in(popup->ID, "Dark"), popup, row, 30.0f, 3.0f)) << "the name the notice uses";
    click(row);
    // The shown name and the stored key differ: the row labelled "Dark" stores "details".
    EXPECT_STREQ(g_settings.theme, "details");
}

// The header line's buttons end inside the window at every font and size, alone and docked (the
// chain is one more button), in both classic designs: nothing of "x" reaches the edge where the
// window's clip cuts it, and it is there to be clicked.
// The damage sub-title wraps in a narrow window: its lines break between the " · " parts, so no
// line begins with the separator ("· ohne Programm").
TEST_F(ClassicFrames, SubtitleLinesNeverBeginWithTheSeparator)
{
    std::string text = classic_text();
    // Fills the empty field and the 0 before the fight's 5000 with "Top 10" and 91000, which
    // lengthens the sub-title. If the pattern were absent, find would return npos and replace
    // would throw, so a changed fight text cannot go unnoticed.
    text.replace(text.find("\t\t0\t5000"), 8, "\tTop 10\t91000\t5000");
    companion_answers(text);
    int wrapped = 0;
    for (float w = 260; w <= 520; w += 6) {
        g_settings.w = w;
        g_size_reset_pending = 1;
        frame();
        frame();
        const std::vector<drawn_text::PlacedRun> runs = drawn_text::placed_runs(meter()->DrawList);
        int lines = 0;
        for (const drawn_text::PlacedRun& r : runs) {
            // rfind with position 0 can match only at the start of the run, so this rejects a
            // leading "·" and still allows one further in.
            EXPECT_NE(r.text.rfind("\xC2\xB7", 0), 0u) << "width " << w << ": a line begins with " << r.text;
            // A run that holds both words counts once. A count above 1 therefore means that the
            // "DPS" and "Median" parts were drawn as separate runs, which is taken as a wrapped
            // line.
            lines += r.text.find("Median") != std::string::npos || r.text.find("DPS") != std::string::npos;
        }
        wrapped += lines > 1;
    }
    // Without at least one wrapped width, the check for a leading separator would pass without
    // having tested a line break.
    EXPECT_GT(wrapped, 0) << "the sub-title never wrapped";
}

TEST_F(ClassicFrames, ButtonsEndInsideTheWindowAtEveryFontAndSize)
{
    struct Case {
        const char* font;
        int32_t fsize;
        float width;
    };
    const Case cases[] = {
        {"nexus", 0, 420},      {"nexus", 13, 420},     {"nexus", 18, 420},     {"nexus", 28, 260},
        {"michroma", 13, 420},  {"michroma", 18, 300},  {"michroma", 28, 260},  {"opensans", 16, 260},
    };
    for (const char* theme : {"classic", "zevuzizuvo"})
        for (const Case& c : cases)
            for (const bool docked : {false, true}) {
                std::strcpy(g_settings.theme, theme);
                std::strcpy(g_settings.font, c.font);
                g_settings.fsize = c.fsize;
                g_settings.w = c.width;
                g_size_reset_pending = 1;
                g_window_docked[0] = docked ? 1 : 0;
                mouse = ImVec2(-1000, -1000);
                // The comparison goes through std::string because == on two char pointers would
                // compare addresses. The substr(9) drops "T\tclassic", which is nine characters
                // with the tab, so the other design's name can take its place.
                companion_answers(theme == std::string("classic") ? classic_text()
                                                                  : "T\tzevuzizuvo" + classic_text().substr(9));
                frame();
                // One frame runs with the new font settings before the loader delivers, and two
                // more follow so that the scan below sees the layout settled with the delivered
                // font.
                test_loader_deliver_fonts(loader);
                frame();
                frame();
                const std::string what = std::string(theme) + " " + c.font + " " + std::to_string(c.fsize) +
                                         (docked ? " docked" : "");
                ImGuiWindow* w = meter();
                ASSERT_FLOAT_EQ(w->Size.x, c.width) << what;
                const ImGuiID close = id_in(w->ID, "x");
                const float edge = w->InnerClipRect.Max.x - 0.5f; // where the window's clip cuts
                // A rough button height that only limits the area scanned. Sizes 0 and 13 both
                // count as 16 here, so the area does not shrink with them.
                const float fh = std::max(static_cast<float>(c.fsize), 16.0f) + 2.0f * ImGui::GetStyle().FramePadding.y;
                bool found = false;
                // Each row first checks that "x" is not hovered at the clip edge, then searches
                // leftwards for it. The search stops for good after the first hit, but the edge
                // check goes on for all rows, since a button could touch the edge at any height.
                for (float y = w->Pos.y + 4.0f; y <= w->Pos.y + 12.0f + fh; y += 2.0f) {
                    mouse = ImVec2(edge, y);
                    frame();
                    EXPECT_NE(GImGui->HoveredId, close) << what << ": \"x\" reaches the clipped edge at y " << y;
                    for (float x = edge - 1.0f; x > edge - 40.0f - fh && !found; x -= 2.0f) {
                        mouse = ImVec2(x, y);
                        frame();
                        found = GImGui->HoveredId == close;
                    }
                }
                EXPECT_TRUE(found) << what << ": no \"x\" near the right edge";
            }
    g_window_docked[0] = 0;
}

// With the Chinese interface and a large Size, a part of the sub-title is wider than the narrowest
// classic window and has no blank to break at: its lines break between the Chinese characters
// (keeping "10 秒" together), each inside the window, together the whole sub-title.
class ClassicChineseFrames : public ChineseFontFrames<ClassicFrames> {};

TEST_F(ClassicChineseFrames, SubtitleBreaksBetweenChineseCharacters)
{
    g_settings.lang = 3;
    ASSERT_NE(settle_chinese_font(), nullptr);
    struct Case {
        const char* tab;
        const char* german;
    };
    const Case cases[] = {
        {"def", "Downs, Tode, Ausweichrollen und abgewehrte Treffer"},
        {"deaths", "Klick auf einen Eintrag: die letzten 10 s davor"},
        {"debuff", "Zustände am Boss und wer sie angelegt hat"},
    };
    int wrapped = 0;
    for (const int32_t size : {20, 28})
        for (const Case& c : cases) {
            set_text(g_settings.tab, sizeof g_settings.tab, c.tab);
            g_settings.fsize = size;
            g_settings.w = 260;
            g_settings.h = 480;
            g_size_reset_pending = 1;
            chinese_frame();
            chinese_frame();
            chinese_frame();
            // Blanks leave no glyph in the draw list, so the text read back from it can only be
            // compared with the blanks removed.
            const std::string text = drawn_text::without_spaces(translate(c.german));
            const std::string what = std::string(c.tab) + " at size " + std::to_string(size) + ": \"" + text + "\"";
            // The Chinese font may live in an atlas other than ImGui's own, so both are handed
            // over for reading the glyphs back.
            const ImFontAtlas* chinese_atlas = chinese_font_to_push()->ContainerAtlas;
            std::vector<drawn_text::PlacedRun> runs =
                drawn_text::placed_runs(meter()->DrawList, {ImGui::GetIO().Fonts, chinese_atlas});
            // Orders the runs from top to bottom. The sort must be stable: runs on one baseline
            // keep their drawing order, and without that their joined text might not match.
            std::stable_sort(runs.begin(), runs.end(), [](const drawn_text::PlacedRun& a, const drawn_text::PlacedRun& b) {
                return a.baseline < b.baseline;
            });
            // The runs that together make the sub-title, top to bottom.
            size_t first = 0, count = 0;
            // Tries each run as the start and appends runs while the joined text is still a prefix
            // of the sub-title. For "ABCD" and the runs "x", "AB", "CD", the start at 0 fails on
            // "x", and the start at 1 grows from "AB" to "ABCD", giving first 1 and count 2.
            for (size_t i = 0; i < runs.size() && count == 0; ++i) {
                std::string joined;
                for (size_t j = i; j < runs.size() && text.compare(0, joined.size(), joined) == 0; ++j) {
                    joined += runs[j].text;
                    if (joined == text) {
                        first = i;
                        count = j - i + 1;
                        break;
                    }
                }
            }
            ASSERT_GT(count, 0u) << what << ": not drawn whole";
            wrapped += count > 1 ? 1 : 0;
            for (size_t k = first; k < first + count; ++k) {
                EXPECT_LE(runs[k].max.x, meter()->InnerClipRect.Max.x + 0.5f)
                    << what << ": \"" << runs[k].text << "\" runs past the window";
                if (k > first) {
                    const std::string& before = runs[k - 1].text;
                    // Fails when a line ends in a digit and the next begins with 秒, as a split "10
                    // 秒" would. Looking at the last byte is enough, because no byte of a
                    // multi-byte UTF-8 character falls in the range of '0' to '9'.
                    EXPECT_FALSE(before.back() >= '0' && before.back() <= '9' && runs[k].text.rfind("\xE7\xA7\x92", 0) == 0)
                        << what << ": \"" << before << "\" / \"" << runs[k].text << "\""; // 秒
                }
            }
        }
    EXPECT_GT(wrapped, 0) << "the sub-title never wrapped";
}
