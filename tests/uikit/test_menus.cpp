// The three popups of the meter window and the selectors, driven through the mouse: every row's
// setting or selection, which rows exist, which keep the popup open, the view picker with the compact
// resize rule, and when the overall total is offered.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "addon/addon.h"
#include "core/addon_state.h"
#include "core/options_window.h"
#include "core/ui_text.h"
#include "liveview/number_format.h"
#include "tests/meter/header_test_support.h"
#include "tests/support/logged_text.h"
#include "uikit/drawing_kit.h"
#include "uikit/menus.h"

using namespace header_test;

namespace {

void set_text(char* dst, size_t size, const char* src) { copy_line_bounded(dst, size, src); }

} // namespace

// Frames of a meter window whose popups are opened by clicking its strip: button 0 is the window
// menu, 1 the fight and scope popup, 2 the view picker. Rows are found by ImGui ID, so a test
// passes the exact label the row is drawn with, including any "##" suffix, which ImGui hashes as
// well.
class MenuFrames : public HeaderFrames {
protected:
    void SetUp() override
    {
        // The base goes first: the height, the companion's text and the two frames that show it
        // build on its setup.
        HeaderFrames::SetUp();
        g_settings.h = 600;
        companion_answers(companion_fight_text());
        frame();
        frame();
    }
    // Opens the popup behind strip button `button` and points at its row `label`; false when the
    // popup has no such row.
    bool open_and_point(int32_t button, const std::string& label, ImVec2& at)
    {
        click(strip_button(button));
        frame(); // a popup sizes itself in its first frame
        ImGuiWindow* popup = top_popup();
        if (!popup)
            return false;
        // Lower right corner of the popup, so the search for the row stays inside it.
        const ImVec2 max(popup->Pos.x + popup->Size.x, popup->Pos.y + popup->Size.y);
        // A row may be a plain item or a menu item, which have different IDs for the same label,
        // so either one counts as found.
        return point_at_either(id_in(popup->ID, label.c_str()), menu_item_id(popup->ID, label.c_str()), popup->Pos, max,
                               at, 40.0f, 3.0f);
    }
    // Opens, points at and clicks a row.
    bool choose(int32_t button, const std::string& label)
    {
        ImVec2 at;
        // Without the row nothing is clicked, so a caller's ASSERT_TRUE tells a missing row from
        // one that has the wrong effect. The popup may still be open then.
        if (!open_and_point(button, label, at))
            return false;
        click(at);
        return true;
    }
    // ImGui seeds a popup's ID with the ID of the window that opens it, so the name alone is not
    // enough. The first meter window must have been drawn before, as its ID is read here.
    static bool open(const char* id)
    {
        ImGuiWindow* meter = ImGui::FindWindowByName(meter_window_name(0));
        return ImGui::IsPopupOpen(ImHashStr(id, 0, meter->ID), ImGuiPopupFlags_None);
    }
};

// [SECTION] Window menu

TEST_F(MenuFrames, WindowMenuRows)
{
    // The rows are chosen one after another on the same settings, each time through a freshly
    // opened popup, so what one row changes is still in force for the next.
    ASSERT_TRUE(choose(0, translate("Minimal-Modus")));
    EXPECT_EQ(g_settings.mini, 1);
    EXPECT_EQ(g_settings_dirty, 1);
    ASSERT_TRUE(choose(0, translate("Testbalken")));
    EXPECT_EQ(g_test_mode, 1);
    ASSERT_TRUE(choose(0, translate("Testbalken")));
    EXPECT_EQ(g_test_mode, 0);
    ASSERT_TRUE(choose(0, translate("Fixiert: Klicks gehen ins Spiel")));
    EXPECT_EQ(g_settings.clickthru, 0);
    // 0 is the number of the asking window, so the request starts at -1 to tell an answer from no
    // request at all.
    g_new_window_request = -1;
    ASSERT_TRUE(choose(0, translate("Neues Fenster")));
    EXPECT_EQ(g_new_window_request, 0);
    ASSERT_TRUE(choose(0, translate("Optionen …")));
    EXPECT_EQ(g_options_open, 1);
    EXPECT_EQ(g_options_window, 0);
    // Put back so the options do not stay open during the clicks that follow.
    g_options_open = 0;
    ASSERT_TRUE(choose(0, translate("Fixieren")));
    EXPECT_EQ(g_settings.locked, 1);
    ASSERT_TRUE(choose(0, translate("Lösen"))) << "the row names what a click does";
    EXPECT_EQ(g_settings.locked, 0);
    ImVec2 at;
    EXPECT_FALSE(open_and_point(0, translate("Fenster schließen"), at)) << "window 1 is hidden, not closed";
    // The failed search leaves the menu open; a click away from it closes it before the next row
    // is chosen.
    click(ImVec2(5, 5));
    // Comes last because it hides the window, and with it the strip that every other choice has to
    // click.
    ASSERT_TRUE(choose(0, translate("Ausblenden")));
    EXPECT_EQ(g_settings.visible, 0);
}

TEST_F(MenuFrames, FourWindowsOfferNoNewWindow)
{
    // Slots 1 to 3 and the first window make four.
    for (int slot = 1; slot <= 3; ++slot) {
        g_window_slots[slot].used = 1;
        g_window_slots[slot].settings.x = 2000; // out of the way
    }
    frame();
    ImVec2 at;
    EXPECT_FALSE(open_and_point(0, translate("Neues Fenster"), at));
}

// [SECTION] Fight and scope

TEST_F(MenuFrames, FightRowsChooseAndClearTheSelections)
{
    struct Case {
        std::string label;
        int32_t selection;
    };
    // -2 is the overall total, -1 the current fight, and from 1 on the index in the fight list.
    // Entry 0 is the current fight, so its row selects -1 rather than 0. Each case selects
    // something other than the case before it, so a click without effect would show. 235000 ms is
    // 3 min 55 s.
    const Case cases[] = {
        {translate("Gesamt") + "  " + format_mm_ss(235000) + "##dsegg", -2},
        {format_fight_entry_label(g_live_view.fight_list[1]) + "   ##dsegf1", 1},
        {format_fight_entry_label(g_live_view.fight_list[2]) + "   ##dsegf2", 2},
        {translate("Aktueller Kampf") + "  (" + format_fight_entry_label(g_live_view.fight_list[0]) + ")##dsegc", -1},
    };
    for (const Case& c : cases) {
        // Set anew for each case, so that the cleared values below can only come from the click:
        // an empty name and -1 mean nothing is selected.
        g_selected_player = "7";
        g_death_selection = 3;
        g_phase_selection = 1;
        ASSERT_TRUE(choose(1, c.label)) << c.label;
        EXPECT_EQ(g_fight_selection, c.selection) << c.label;
        EXPECT_TRUE(g_selected_player.empty());
        EXPECT_EQ(g_death_selection, -1);
        EXPECT_EQ(g_phase_selection, -1);
        EXPECT_FALSE(open(k_popup_fight_scope)) << "a fight row closes the popup";
    }
}

TEST_F(MenuFrames, OverallTotalHintCountsBossesTrashOrFights)
{
    struct Case {
        const char* what;
        std::string text;
        const char* hint;
    };
    // The variants are cut from the full text by searching it. If a searched piece is missing,
    // erase and replace throw on the npos position, so the test fails instead of running on
    // unchanged text. This one has no summary line and reports version 24 in place of 31.
    std::string old_companion = companion_fight_text();
    old_companion.erase(old_companion.find("FG\t"), std::string("FG\t235000\t5\t0\n").size());
    old_companion.replace(old_companion.find("PV\t31"), 5, "PV\t24");
    std::string more_fights = companion_fight_text();
    more_fights.replace(more_fights.find("FG\t235000\t5"), 11, "FG\t235000\t7");
    std::string one_boss = companion_fight_text();
    one_boss.erase(one_boss.find("FL\t1\t"), std::string("FL\t1\t0\tGorseval\t120000\t1\t1\n").size());
    one_boss.erase(one_boss.find("FL\t2\t"), std::string("FL\t2\t0\tTrash\t30000\t2\t3\n").size());
    one_boss.replace(one_boss.find("FG\t235000\t5"), 11, "FG\t235000\t1");
    // The summary counts 5 fights. In the full text the list covers them: Gorseval is 1, Trash
    // merges 3, and the remaining entry is 1, so bosses and trash can be named. With 7 in the
    // summary two are not listed, so only the number is shown. Without a summary the merged counts
    // add up to the same 5.
    const Case cases[] = {
        {"the list accounts for every fight (trash merges 3)", companion_fight_text(), "(2 Bosse + Trash)"},
        {"more fights than the list holds", more_fights, "(7 K\xC3\xA4mpfe)"},
        {"no summary: the listed fights with what each merges", old_companion, "(5 K\xC3\xA4mpfe)"},
        {"one boss", one_boss, "(1 Boss)"},
    };
    // The expected hints are written out in German, so the language is fixed.
    g_settings.lang = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        companion_answers(c.text);
        frame();
        click(strip_button(1));
        ASSERT_TRUE(open(k_popup_fight_scope));
        // This frame is run by hand because the text has to be logged while the windows are drawn,
        // between NewFrame and Render. The mouse stays where it is with the button up, so the
        // popup remains open.
        platform::manual_clock().advance(16);
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = false;
        ImGui::NewFrame();
        const std::string t = logged_text(draw_every_meter_window);
        ImGui::Render();
        const std::string hint = translate("alle K\xC3\xA4mpfe seit dem Leeren") + " " + c.hint;
        EXPECT_NE(t.find(hint), std::string::npos) << t;
        click(ImVec2(5, 5));
    }
}

TEST_F(MenuFrames, ScopePhaseAndCountingRowsKeepThePopupOpen)
{
    ImVec2 at;
    ASSERT_TRUE(open_and_point(1, translate("Phase") + "##dsegsphase", at));
    // Set only after the popup is open and the row found, so it is the click on the scope row that
    // clears it.
    g_selected_player = "7";
    click(at);
    EXPECT_STREQ(g_settings.scope, "phase");
    EXPECT_TRUE(g_selected_player.empty());
    ASSERT_TRUE(open(k_popup_fight_scope)) << "scope rows keep it open";

    // From here on rows are looked up in the popup that is already open. Going through
    // open_and_point would click the strip again and hide whether the popup had stayed open.
    ImGuiWindow* popup = top_popup();
    const std::string phase2 = format_phase_label(g_live_view.phase_list[1]) + "##ph1";
    ASSERT_TRUE(point_at(id_in(popup->ID, phase2.c_str()), popup, at, 40.0f, 3.0f));
    click(at);
    EXPECT_EQ(g_phase_selection, 1);
    ASSERT_TRUE(open(k_popup_fight_scope)) << "phase rows keep it open";

    ASSERT_TRUE(point_at(id_in(popup->ID, (translate("arcdps") + "##dsegarc").c_str()), popup, at, 40.0f, 3.0f));
    click(at);
    EXPECT_EQ(g_settings.ce, 1);
    ASSERT_TRUE(point_at(id_in(popup->ID, "CM"), popup, at, 40.0f, 3.0f));
    click(at);
    EXPECT_STREQ(g_settings.wmode, "cm");
    EXPECT_TRUE(open(k_popup_fight_scope));
}

TEST_F(MenuFrames, ScopeAndCompareRowsOnlyInTheirViews)
{
    struct Case {
        const char* tab;
        bool scope;
        bool compare;
    };
    // The Boss row stands for the scope rows and NM for the compare rows: damage has both, taken
    // and cc only the scope, boons neither.
    const Case cases[] = {{"dmg", true, true}, {"taken", true, false}, {"cc", true, false}, {"boons", false, false}};
    for (const Case& c : cases) {
        set_text(g_settings.tab, sizeof g_settings.tab, c.tab);
        frame();
        ImVec2 at;
        EXPECT_EQ(open_and_point(1, translate("Boss") + "##dsegsboss", at), c.scope) << c.tab;
        click(ImVec2(5, 5));
        EXPECT_EQ(open_and_point(1, "NM", at), c.compare) << c.tab;
        click(ImVec2(5, 5));
    }
}

// [SECTION] View picker

TEST_F(MenuFrames, ViewPickerEntriesWriteViewMetricAndBoonMode)
{
    struct Case {
        int group, entry;
        const char* label;
        const char* tab;
        const char* metric;
        const char* bmode;
    };
    // Metric and boon mode are not reset between the cases, so an entry must also leave alone what
    // it does not set. "Schaden %" writes pct, which the boon entry keeps; that entry writes
    // gensq, which Breakbar and Kompakt keep. Kompakt is last because the size is checked after
    // the loop.
    const Case cases[] = {
        {0, 4, "Erlitten pro s", "taken", "dps", "recv"},
        {0, 2, "Schaden %", "dmg", "pct", "recv"},
        {1, 2, "Boons erzeugt (Squad)", "boons", "pct", "gensq"},
        {2, 0, "Breakbar", "cc", "pct", "gensq"},
        {2, 4, "Kompakt", "compact", "pct", "gensq"},
    };
    for (const Case& c : cases) {
        // Each case starts from the damage view at full size, so the entry's own tab is always a
        // change.
        set_text(g_settings.tab, sizeof g_settings.tab, "dmg");
        g_settings.w = 520;
        g_settings.h = 600;
        g_size_reset_pending = 1;
        frame();
        g_selected_player = "7";
        click(strip_button(2));
        frame();
        ImGuiWindow* popup = top_popup();
        ASSERT_NE(popup, nullptr);
        // Follows the ID stack of the picker: popup, group number, entry number, then the label.
        // The numbers keep equal labels in different groups apart.
        const ImGuiID id = id_in(id_in(id_in(popup->ID, c.group), c.entry), translate(c.label).c_str());
        ImVec2 at;
        ASSERT_TRUE(point_at(id, popup, at, 30.0f, 3.0f)) << c.label;
        click(at);
        EXPECT_STREQ(g_settings.tab, c.tab) << c.label;
        EXPECT_STREQ(g_settings.metric, c.metric) << c.label;
        EXPECT_STREQ(g_settings.bmode, c.bmode) << c.label;
        EXPECT_TRUE(g_selected_player.empty());
        EXPECT_FALSE(open(k_popup_view_picker));
    }
    EXPECT_FLOAT_EQ(g_settings.w, 240) << "entering the compact view";
    EXPECT_FLOAT_EQ(g_settings.h, 74);
}

// [SECTION] Backgrounds

// The view picker and a row's tooltip lie over the meter's numbers: their backgrounds (the first
// shape of their draw lists) are opaque in every design, so no number shows through.
TEST_F(MenuFrames, PopupAndRowTooltipHideTheNumbersUnderThem)
{
    struct Case {
        const char* design;
        int32_t brightness;
        bool strip;
    };
    // Fairy is tried at 50 and 90 because its palette changes from dark to bright between 65 and
    // 66. Where strip is false only the row tooltip is checked.
    const Case cases[] = {{"details", 50, true}, {"fairy", 50, true}, {"fairy", 90, true}, {"classic", 50, false},
                          {"zevuzizuvo", 50, false}};
    // The top byte of a packed vertex colour is its alpha. A missing window or one that drew
    // nothing gives -1, which can never pass for the expected 255.
    auto background_alpha = [](const ImGuiWindow* w) {
        return w && w->DrawList->VtxBuffer.Size > 0 ? static_cast<int>(w->DrawList->VtxBuffer[0].col >> 24) : -1;
    };
    for (const Case& c : cases) {
        set_text(g_settings.theme, sizeof g_settings.theme, c.design);
        g_settings.fy_br = c.brightness;
        // The design named by the companion wins over the theme setting, so it has to be changed
        // in the text as well.
        std::string text = companion_fight_text();
        text.replace(text.find("details"), 7, c.design);
        companion_answers(text);
        // Takes the mouse off the window so that no tooltip is left over from the case before.
        mouse = ImVec2(-1000, -1000);
        frame();
        frame();
        if (c.strip) {
            click(strip_button(2));
            frame();
            ASSERT_TRUE(open(k_popup_view_picker)) << c.design;
            EXPECT_EQ(background_alpha(top_popup()), 255) << c.design << " " << c.brightness << ": view picker";
            click(ImVec2(1, 1)); // a click beside it closes it
            ASSERT_FALSE(open(k_popup_view_picker)) << c.design;
        }
        ImGuiWindow* content = nullptr;
        // ImGui keeps windows in its list after they are no longer drawn, so only one drawn in the
        // current frame counts as the content area.
        for (ImGuiWindow* w : GImGui->Windows)
            if (w->LastFrameActive == ImGui::GetFrameCount() && std::strstr(w->Name, "/content_"))
                content = w;
        ASSERT_NE(content, nullptr) << c.design;
        const ImGuiWindow* tip = nullptr;
        // Moves down in steps of 3 pixels until a tooltip appears, so the test does not depend on
        // where a design puts its first row.
        for (float y = content->Pos.y + 2; y < content->Pos.y + 60 && !tip; y += 3) {
            mouse = ImVec2(content->Pos.x + 60, y);
            frame();
            const ImGuiWindow* w = window("##Tooltip_00");
            // The tooltip window also outlives its use, so its existence alone does not mean that
            // it is showing.
            tip = w && w->Active ? w : nullptr;
        }
        ASSERT_NE(tip, nullptr) << c.design << ": no tooltip over the first row";
        // Like a popup, the tooltip needs a frame to find its size, so its background is read one
        // frame later.
        frame();
        EXPECT_EQ(background_alpha(window("##Tooltip_00")), 255) << c.design << " " << c.brightness << ": row tooltip";
    }
}

TEST(CompactResize, EnteringAndLeavingTheCompactView)
{
    struct Case {
        bool was_compact;
        const char* tab;
        float w, h;
        float expect_w, expect_h;
        bool size_request;
    };
    // Entering the compact view always gives 240 x 74. Leaving it enlarges only a window still too
    // low: 300 x 179 becomes 420 x 360, while 300 x 200 keeps its size. Without a change of view
    // nothing is resized.
    const Case cases[] = {
        {false, "compact", 520, 520, 240, 74, true},
        {true, "dmg", 240, 74, 420, 360, true},
        {true, "dmg", 300, 179, 420, 360, true},
        {true, "dmg", 300, 200, 300, 200, false},
        {false, "dmg", 300, 200, 300, 200, false},
        {true, "compact", 240, 74, 240, 74, false},
    };
    for (const Case& c : cases) {
        copy_line_bounded(g_settings.tab, sizeof g_settings.tab, c.tab);
        g_settings.w = c.w;
        g_settings.h = c.h;
        g_size_reset_pending = 0;
        g_fight_selection = 3;
        // Called with the new tab already in the settings; the argument tells which kind of view
        // was shown before.
        apply_compact_resize(c.was_compact);
        EXPECT_FLOAT_EQ(g_settings.w, c.expect_w) << c.tab << " " << c.w;
        EXPECT_FLOAT_EQ(g_settings.h, c.expect_h) << c.tab << " " << c.h;
        EXPECT_EQ(g_size_reset_pending != 0, c.size_request) << c.tab << " " << c.w;
        // Only entering the compact view goes back to the current fight; in all other cases the
        // planted 3 survives.
        EXPECT_EQ(g_fight_selection, !c.was_compact && std::strcmp(c.tab, "compact") == 0 ? -1 : 3);
    }
    // The settings are global and this test has no fixture, so they are put back by hand for the
    // tests that follow.
    copy_line_bounded(g_settings.tab, sizeof g_settings.tab, "dmg");
    g_settings.w = 520;
    g_settings.h = 520;
    g_fight_selection = -1;
}

// [SECTION] Overall total

TEST(OverallTotal, OfferedBySummaryOrOldCompanion)
{
    struct Case {
        const char* name;
        bool summary, local;
        int32_t version;
        bool fights;
        bool offered;
    };
    // A summary is enough by itself. Without one, the total is offered only for a companion older
    // than version 25 that lists at least one fight; a version of 0, none reported, counts as old.
    // A local model without a summary never offers it, even with fights.
    const Case cases[] = {
        {"summary", true, true, 0, true, true},
        {"local without summary", false, true, 0, true, false},
        {"companion 25 without summary", false, false, 25, true, false},
        {"companion 24 with fights", false, false, 24, true, true},
        {"companion without a version", false, false, 0, true, true},
        {"companion 24 without fights", false, false, 24, false, false},
    };
    for (const Case& c : cases) {
        // Starts each case from an empty model, so no fight from the case before remains in the
        // list.
        init_live_view_model(g_live_view);
        g_live_view.total_present = c.summary;
        g_live_view.is_local = c.local;
        g_live_view.protocol_version = c.version;
        if (c.fights)
            g_live_view.fight_list.push_back(FightEntry{});
        EXPECT_EQ(overall_total_offered(), c.offered) << c.name;
    }
    init_live_view_model(g_live_view);
}
