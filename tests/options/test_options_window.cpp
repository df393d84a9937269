// The options window: placement, the scale applied on release, the search, the copy to all
// windows, the close handling, the resets and the sample value line, driven through ImGui's input.
#include <algorithm>
#include <cstring>

#include "core/addon_state.h"
#include "core/frame_state.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "meter/meter_window.h"
#include "options/options_sections.h"
#include "services/fonts.h"
#include "tests/options/options_frames.h"
#include "tests/support/drawn_text.h"

// ImGui hashes a name only from its "###" on, so this finds the window whatever title stands
// before it, in either language. It is null until the window has been drawn once, which is why
// tests open the options before they use it.
static ImGuiWindow* options_window() { return ImGui::FindWindowByName("###qelopt"); }

// The query is matched without regard to case and anywhere inside a label: "farbe" hits
// "Klassenfarbe" as well as "Untergruppen-Farbe". Hits come in index order, here sections 0, 0, 2,
// 3, 3, 5. An empty query finds nothing rather than every row.
TEST(OptionSearch, FindsTranslatedOrGermanLabelsInIndexOrder)
{
    struct Case {
        const char* query;
        std::vector<std::pair<int, const char*>> hits;
    } cases[] = {
        {"RAHMEN", {{5, "Rahmen"}}},
        {"farbe",
         {{0, "Klassenfarbe"}, {0, "Untergruppen-Farbe"}, {2, "Balkenfarbe"}, {3, "Namen in Klassenfarbe"},
          {3, "Zahlen in Klassenfarbe"}, {5, "Fensterfarbe"}}},
        {"statusleiste", {{6, "Statusleiste"}}},
        {"AUßERHALB", {{7, "Außerhalb des Kampfs"}}},
        {"ÄUSSERST", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, const char*>> got;
        for (int i : find_option_rows(c.query))
            got.emplace_back(k_option_search_index[i].section, k_option_search_index[i].label);
        // Stops the test on a different count, since the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(got.size(), c.hits.size()) << c.query;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.hits[i].first) << c.query;
            EXPECT_STREQ(got[i].second, c.hits[i].second) << c.query;
        }
    }
}

TEST(OptionSearch, IndexHoldsNinetyThreeRowsOfKnownSections)
{
    // One counter per section, all starting at 0. The range checks in the loop are assertions
    // because the section number is the index into this array.
    int per_section[k_options_section_count] = {};
    for (const OptionSearchEntry& e : k_option_search_index) {
        ASSERT_GE(e.section, 0);
        ASSERT_LT(e.section, k_options_section_count);
        ++per_section[e.section];
    }
    // The numbers add up to 93. A row added to the index, or moved to another section, needs its
    // count changed here too.
    const int expected[k_options_section_count] = {15, 10, 14, 10, 4, 10, 3, 7, 4, 3, 4, 1, 3, 4, 1};
    for (int s = 0; s < k_options_section_count; ++s)
        EXPECT_EQ(per_section[s], expected[s]) << s;
}

class OptionsWindow : public OptionsFrames {};

// On a display of 1280 x 720: the window of 1000 x 600 at its saved place or centred; larger by
// `oscale`, as large as the display lets it be and moved onto it, its title and footer in reach.
TEST_F(OptionsWindow, OpensAtItsSavedPlaceOrCentred)
{
    // Centred means (1280 - 1000) / 2 = 140 and (720 - 600) / 2 = 60. A saved place that leaves
    // only 50 px of width or 30 px of height on the display counts as lost and is centred as well.
    // At 1.5 the window would be 1500 x 900 and is cut to 1280 x 720, so only 0, 0 fits; at 1.2 it
    // is 1200 wide, and a saved x of 300 is pulled back to 1280 - 1200 = 80.
    struct Case {
        float ox, oy;
        ImVec2 pos;
        float scale = 1;
        ImVec2 size = ImVec2(1000, 600);
    } cases[] = {
        {100, 50, ImVec2(100, 50)},
        {-1, -1, ImVec2(140, 60)},
        {1280 - 50, 50, ImVec2(140, 60)},
        {100, 720 - 30, ImVec2(140, 60)},
        {-1, -1, ImVec2(0, 0), 1.5f, ImVec2(1280, 720)},
        {100, 50, ImVec2(0, 0), 1.5f, ImVec2(1280, 720)},
        {300, 100, ImVec2(80, 0), 1.2f, ImVec2(1200, 720)},
    };
    for (const Case& c : cases) {
        g_settings.ox = c.ox;
        g_settings.oy = c.oy;
        g_settings.oscale = c.scale;
        open_on(0);
        const std::string what = std::to_string(c.ox) + ", " + std::to_string(c.oy) + " scale " + std::to_string(c.scale);
        ASSERT_NE(options_window(), nullptr);
        EXPECT_FLOAT_EQ(options_window()->Pos.x, c.pos.x) << what;
        EXPECT_FLOAT_EQ(options_window()->Pos.y, c.pos.y) << what;
        EXPECT_FLOAT_EQ(options_window()->Size.x, c.size.x) << what;
        EXPECT_FLOAT_EQ(options_window()->Size.y, c.size.y) << what;
        // Each case must start from a closed window, as the place is chosen on opening; the frame
        // lets the closing take effect.
        g_options_open = 0;
        frame();
    }
    g_settings.oscale = 1;
}

TEST_F(OptionsWindow, ScaleIsAppliedOnRelease)
{
    open_on(0);
    EXPECT_FLOAT_EQ(options_window()->Size.x, 1000);
    // Dragging: the value waits while the button is held.
    const ImRect r = items["##o_scale"];
    // The pointer rests on the slider for a frame before the button goes down, because ImGui takes
    // a press only for an item it already sees as hovered.
    mouse = ImVec2(r.Min.x + 2, (r.Min.y + r.Max.y) / 2);
    frame();
    mouse_down = true;
    frame();
    mouse.x = r.Max.x - 2;
    frames(2);
    // The dragged value is held apart from the setting. Applied at once, it would resize the
    // window and shift the slider under the pointer in the middle of the drag.
    EXPECT_GT(g_options_scale_pending, 1.5f);
    EXPECT_FLOAT_EQ(g_settings.oscale, 1.0f);
    EXPECT_FLOAT_EQ(options_window()->Size.x, 1000);
    mouse_down = false;
    frames(2);
    EXPECT_GT(g_settings.oscale, 1.5f);
    // Zero means that no scale is waiting.
    EXPECT_FLOAT_EQ(g_options_scale_pending, 0.0f);
    // (As wide as the display lets it be.)
    EXPECT_FLOAT_EQ(options_window()->Size.x, std::min(1280.0f, 1000 * g_settings.oscale));
    EXPECT_GE(options_window()->Pos.x, 0.0f);

    // Typed: 1.3 is taken when the field lets go.
    g_settings.oscale = 1.0f;
    frames(2);
    click("##o_scale", true);
    typed = "1.3";
    frame();
    // The typed text is still only in the field, so the window keeps its size.
    EXPECT_FLOAT_EQ(options_window()->Size.x, 1000);
    key = 13;
    frames(3);
    EXPECT_FLOAT_EQ(g_settings.oscale, 1.3f);
    // 1000 x 1.3 = 1300 and 600 x 1.3 = 780, both cut to the display.
    EXPECT_FLOAT_EQ(options_window()->Size.x, 1280);
    EXPECT_FLOAT_EQ(options_window()->Size.y, 720);
}

// The window size's slider held by its grab, as a user drags it: ImGui draws the value across the
// held grab, and every glyph of it keeps a contrast of 3 or more with the grab and the track beside.
TEST_F(OptionsWindow, TheValueReadsOnAHeldGrab)
{
    open_on(0);
    const ImRect r = items["##o_scale"];
    ASSERT_GT(r.GetWidth(), 0.0f);
    // Pressed in the middle, the grab moves under the value there and stays held.
    mouse = r.GetCenter();
    frame();
    mouse_down = true;
    frames(2);
    ASSERT_EQ(GImGui->ActiveId, GImGui->HoveredId) << "the grab is held";
    // Two ids of 0 would also pass the comparison above, with nothing held at all.
    ASSERT_NE(GImGui->ActiveId, 0u);
    const std::vector<drawn_text::GlyphOnGround> glyphs =
        drawn_text::glyphs_on_ground(options_window()->DrawList, r.Min, r.Max, 0xff000000u);
    // The track's colour is read 2 px from the left end, clear of the grab in the middle, with the
    // whole draw list taken into account.
    const ImU32 track = drawn_text::seen_under(options_window()->DrawList, ImVec2(r.Min.x + 2, r.GetCenter().y),
                                               options_window()->DrawList->IdxBuffer.Size, 0xff000000u);
    // Counts the glyphs whose ground is not the track. Without it the contrast check could pass
    // with no glyph on the grab.
    int on_grab = 0;
    for (const drawn_text::GlyphOnGround& g : glyphs) {
        on_grab += g.under != track;
        EXPECT_GE(g.contrast, 3.0) << "glyph " << g.codepoint << " at " << g.mid.x << std::hex << ": " << g.colour
                                   << " on " << g.under;
    }
    EXPECT_GT(on_grab, 0) << "no glyph of the value on the grab";
    // Letting go applies the value under the pointer, so the scale is put back to 1 afterwards.
    mouse_down = false;
    frames(2);
    g_settings.oscale = 1;
}

TEST_F(OptionsWindow, SearchTypedInCapitalsFindsTheSectionAndAClickEndsIt)
{
    open_on(0);
    click("##o_search");
    typed = "RAHMEN";
    frames(2);
    EXPECT_STREQ(g_options_search, "RAHMEN");
    const std::string hit = "Rahmen   >  Fensterkörper##s0";
    ASSERT_TRUE(has(hit));
    // The number after "##s" counts the hits, so this shows that the row is listed once.
    EXPECT_FALSE(has("Rahmen   >  Fensterkörper##s1"));
    click(hit);
    EXPECT_EQ(g_options_section, 5);
    EXPECT_STREQ(g_options_search, "");
}

TEST_F(OptionsWindow, ForAllWindowsCopiesOnlyTheChangedField)
{
    // Each window gets its own opacity (0.6, 0.7 and 0.8, with 0.3 for the main window) and slot 2
    // another tab, so copying the whole settings instead of the one field would show.
    for (int slot = 1; slot <= 3; ++slot) {
        set_window_slot_used(slot, true);
        std::strcpy(g_window_slots[slot].settings.tab, slot == 2 ? "boons" : "taken");
        g_window_slots[slot].settings.opacity = 0.5f + 0.1f * slot;
    }
    g_settings.opacity = 0.3f;
    // The edited window is an extra one, so the copy has to reach the main window's g_settings as
    // well as the other slots.
    g_options_window = 1;
    open_on(2);
    click("Für alle Fenster");
    ASSERT_EQ(g_options_for_all, 1);
    click("o_top/Top 10");
    click("Nur eigene Gruppe");
    EXPECT_EQ(g_settings.top, 10);
    EXPECT_EQ(g_settings.grp, 1);
    EXPECT_STREQ(g_settings.tab, "dmg");
    EXPECT_FLOAT_EQ(g_settings.opacity, 0.3f);
    for (int slot = 1; slot <= 3; ++slot) {
        EXPECT_EQ(g_window_slots[slot].settings.top, 10) << slot;
        EXPECT_EQ(g_window_slots[slot].settings.grp, 1) << slot;
        EXPECT_STREQ(g_window_slots[slot].settings.tab, slot == 2 ? "boons" : "taken");
        EXPECT_FLOAT_EQ(g_window_slots[slot].settings.opacity, 0.5f + 0.1f * slot);
    }
    // Without the switch only the edited window changes.
    click("Für alle Fenster");
    // The second click on the switch has turned it off: the new sort order reaches slot 1 alone.
    click("o_so/nach Klasse");
    EXPECT_EQ(g_window_slots[1].settings.sort, 2);
    EXPECT_EQ(g_settings.sort, 0);
    EXPECT_EQ(g_window_slots[2].settings.sort, 0);
}

TEST_F(OptionsWindow, LanguageChangeAsksEveryWindowAgainWithoutItsOldLabels)
{
    set_window_slot_used(2, true);
    g_settings.lang = 1;
    g_live_view.ui_non_german = 0;
    g_live_view.label_overrides = {{"Schaden", "Degats"}};
    g_window_slots[2].live_view.ui_non_german = 0;
    g_window_slots[2].live_view.label_overrides = {{"Schaden", "Degats"}};
    open_on(0);
    // The language row ends the section, below the window's fold: the wheel brings it up.
    mouse = ImVec2(700, 400);
    ImGui::GetIO().MouseWheel = -20;
    frames(3);
    // The row must lie above the window's lowest 60 px, or the clicks below would miss it.
    ASSERT_LT(items["o_lang/English"].Max.y, options_window()->Pos.y + options_window()->Size.y - 60);
    struct Case {
        const char* button;
        int32_t lang;
        uint8_t non_german;
        uint8_t requery; // every window asks its text again
    };
    // The cases build on each other: from language 1 to 2, then 2 again, which changes nothing,
    // then back to 1.
    for (const Case c : {Case{"o_lang/English", 2, 1, 1}, Case{"o_lang/English", 2, 1, 0}, Case{"o_lang/Deutsch", 1, 0, 1}}) {
        // The flag and the labels of both windows are set afresh before each click, so what is
        // checked comes from that click alone.
        g_requery_all = 0;
        g_live_view.label_overrides = {{"Schaden", "Degats"}};
        g_window_slots[2].live_view.label_overrides = {{"Schaden", "Degats"}};
        click(c.button);
        EXPECT_EQ(g_settings.lang, c.lang) << c.button;
        EXPECT_EQ(g_requery_all, c.requery) << c.button;
        EXPECT_EQ(g_live_view.ui_non_german, c.non_german) << c.button;
        EXPECT_EQ(g_window_slots[2].live_view.ui_non_german, c.non_german) << c.button;
        // A change drops the labels the old language's text brought; a click on the same one keeps them.
        EXPECT_EQ(g_live_view.label_overrides.empty(), c.requery == 1) << c.button;
        EXPECT_EQ(g_window_slots[2].live_view.label_overrides.empty(), c.requery == 1) << c.button;
    }
}

TEST_F(OptionsWindow, FontPickerBuildsAHoveredFontAfterAPauseAndAtMostOnceASecond)
{
    open_on(8);
    click(translate("Text"));
    // ImGui names a combo's popup by its nesting depth; 00 is one opened outside any other popup.
    ImGuiWindow* popup = ImGui::FindWindowByName("##Combo_00");
    ASSERT_NE(popup, nullptr) << "the font list did not open";
    // Two font rows, found by pointing down the list (the loader builds no font while the test runs,
    // so every row still waits for its font). A row takes about six steps: no pause long enough.
    ImVec2 rows[2];
    int found = 0;
    ImGuiID last = 0;
    for (float y = popup->Pos.y + 2; y < popup->Pos.y + popup->Size.y && found < 2; y += 3) {
        mouse = ImVec2(popup->Pos.x + 30, y);
        frame();
        const ImGuiID id = GImGui->HoveredId;
        // Gaps between rows have the id 0, and several steps fall on the same row; only a new id
        // counts as the next row.
        if (id != 0 && id != last) {
            rows[found++] = mouse;
            last = id;
        }
    }
    ASSERT_EQ(found, 2);
    // The time of the last build stands in for the build itself: it changes when a font is built.
    const double before = g_last_font_load;
    mouse = rows[0];
    frames(22); // 0.37 s on the first row
    EXPECT_EQ(g_last_font_load, before) << "built before the pause of 0.4 s";
    frames(4);
    const double built = g_last_font_load;
    EXPECT_NE(built, before) << "the first row's font after 0.4 s";
    mouse = rows[1];
    frames(40); // 0.65 s on the second row, 0.67 s after the first build
    EXPECT_EQ(g_last_font_load, built) << "a second font within the second";
    // 40 + 24 frames make about 1.07 s on the second row, so its pause is long over and only the
    // one-second limit was holding it back.
    frames(24);
    EXPECT_NE(g_last_font_load, built) << "the second row's font once the second is over";
    EXPECT_GE(g_last_font_load - built, 1.0);
}

TEST_F(OptionsWindow, WindowChooserOffersNewAndCloseOnlyWhereTheyApply)
{
    open_on(0);
    click("##o_win");
    EXPECT_TRUE(has("+ Neues Fenster"));
    // Only the main window is in use here, and it cannot be closed from the chooser.
    EXPECT_FALSE(has("Dieses Fenster schließen"));
    click("+ Neues Fenster");
    EXPECT_EQ(g_new_window_request, 0);
    // With the main window and slots 1 to 3 in use, no further window is offered.
    for (int slot = 1; slot <= 3; ++slot)
        set_window_slot_used(slot, true);
    g_options_window = 3;
    frames(2);
    click("##o_win");
    EXPECT_FALSE(has("+ Neues Fenster"));
    EXPECT_TRUE(has("##ow2"));
    click("Dieses Fenster schließen");
    // The click only leaves a request with the number of the edited window.
    EXPECT_EQ(g_close_window_request, 3);
}

TEST_F(OptionsWindow, ClosingGivesBackPreviewFontsButKeepsTheChosenOnes)
{
    // Only the addresses of these fonts matter: they make the registry entries look built.
    static ImFont dummy[3];
    g_font_registry.clear();
    const char* keys[3] = {"inter", "cinzel", "vt323"};
    for (int i = 0; i < 3; ++i) {
        FontRegistryEntry e{keys[i], std::string("QEL_FONT_") + keys[i], keys[i], "klar", nullptr, 0};
        e.font = &dummy[i];
        e.registered_size = 16;
        e.registered = 1;
        g_font_registry.push_back(e);
    }
    // "cinzel" is chosen for the numbers and has to stay; "inter" and "vt323" are used by no
    // setting here and count as previews.
    std::strcpy(g_settings.fnum, "cinzel");
    std::strcpy(g_options_search, "farbe");
    open_on(0);
    click("##o_close");
    EXPECT_EQ(g_options_open, 0);
    frame();
    EXPECT_EQ(g_options_was_open, 0);
    EXPECT_STREQ(g_options_search, "");
    EXPECT_EQ(g_font_registry[0].registered, 0);
    // The pointer must go with the registration, or later drawing could use a font that was given
    // back.
    EXPECT_EQ(g_font_registry[0].font, nullptr);
    EXPECT_EQ(g_font_registry[1].registered, 1);
    EXPECT_EQ(g_font_registry[2].registered, 0);
    int releases = 0;
    for (const std::string& call : test_loader_calls(loader))
        releases += call.find("font_release") != std::string::npos;
    // The loader itself has to be told, once each for "inter" and "vt323".
    EXPECT_EQ(releases, 2);
    // The registry is global and its entries point to the dummies, so it is emptied for the tests
    // that follow.
    g_font_registry.clear();
}

TEST_F(OptionsWindow, SizeAndPositionResets)
{
    g_settings.w = 900;
    g_settings.h = 800;
    g_settings.x = 500;
    g_settings.y = 400;
    // Both flags start at 0, so a 1 below comes from the button clicked here.
    g_size_reset_pending = g_pos_reset_pending = 0;
    open_on(5);
    click("Größe zurücksetzen");
    EXPECT_FLOAT_EQ(g_settings.w, 420);
    EXPECT_FLOAT_EQ(g_settings.h, 300);
    EXPECT_EQ(g_size_reset_pending, 1);
    // The size reset leaves the position alone.
    EXPECT_FLOAT_EQ(g_settings.x, 500);
    click("Position zurücksetzen");
    EXPECT_FLOAT_EQ(g_settings.x, 120);
    EXPECT_FLOAT_EQ(g_settings.y, 160);
    EXPECT_EQ(g_pos_reset_pending, 1);
}

TEST_F(OptionsWindow, SampleValueLineFollowsTheTextSettings)
{
    // The metric picks the leading number and the switches fill the brackets: "dps" leads with
    // 25.321 and puts the total inside, "total" does the reverse. With pctrel 1 the share reads
    // 80,0 % instead of 15,0 %; rt_sep 2 separates with " | " and rt_br 1 gives square brackets.
    struct Case {
        const char* metric;
        uint8_t tot, ps, pct;
        int32_t pctrel, sep, br;
        const char* expected;
    } cases[] = {
        {"dps", 1, 1, 1, 0, 0, 0, "25.321 (1,23 Mio, 15,0 %)"},
        {"total", 0, 0, 1, 1, 0, 0, "1,23 Mio (80,0 %)"},
        {"total", 1, 1, 1, 0, 2, 1, "1,23 Mio [25.321 | 15,0 %]"},
    };
    // Every field is set in each case, so nothing carries over from the one before.
    for (const Case& c : cases) {
        std::strcpy(g_settings.metric, c.metric);
        g_settings.rt_tot = c.tot;
        g_settings.rt_ps = c.ps;
        g_settings.rt_pct = c.pct;
        g_settings.pctrel = c.pctrel;
        g_settings.rt_sep = c.sep;
        g_settings.rt_br = c.br;
        EXPECT_EQ(format_sample_value_line(), c.expected);
    }
}
