// The setting widgets: the values behind them as tables, and the boon picker, the colour popup and
// the clamped sliders driven through the options window with the mouse and typed text.
#include <cmath>
#include <cstring>
#include <limits>

#include "core/settings.h"
#include "core/window_records.h"
#include "tests/options/options_frames.h"
#include "uikit/setting_widgets.h"

TEST(SettingValues, HeaderHideDelayGoesToHalfSecondsWithinItsRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float slider, current, expected;
    } cases[] = {
        {1.26f, 0.6f, 1.5f}, {1.24f, 0.6f, 1.0f}, {0.25f, 0.6f, 0.5f}, {4.75f, 0.6f, 5.0f},
        {7.0f, 0.6f, 5.0f},  {-1.0f, 0.6f, 0.0f}, {nan, 0.6f, 0.6f},
        {std::numeric_limits<float>::infinity(), 2.5f, 2.5f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(header_hide_delay_from_slider(c.slider, c.current), c.expected) << c.slider;
}

TEST(SettingValues, WindowColourIsLowerCaseHexOfRoundedChannels)
{
    struct Case {
        float r, g, b;
        const char* text;
    } cases[] = {
        {1.0f, 0.5f, 0.0f, "#ff8000"},
        {0.0f, 0.0f, 0.0f, "#000000"},
        {0.047f, 0.047f, 0.055f, "#0c0c0e"},
        {2.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), "#ff0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(window_colour_text(c.r, c.g, c.b), c.text);
}

class WindowLabels : public OptionsFrames {};

TEST_F(WindowLabels, NameTheViewOfEachWindowAlsoWhileAnotherIsSwappedIn)
{
    set_window_slot_used(1, true);
    set_window_slot_used(2, true);
    std::strcpy(g_window_slots[1].settings.tab, "boons");
    std::strcpy(g_window_slots[2].settings.tab, "deaths");
    std::strcpy(g_settings.tab, "nonsense");
    EXPECT_EQ(format_window_label(0), "#1 Schaden");
    EXPECT_EQ(format_window_label(2), "#3 Tode & Recap");
    swap_window_state(1);
    EXPECT_EQ(format_window_label(1), "#2 Boons");
    EXPECT_EQ(format_window_label(0), "#1 Schaden");
    EXPECT_EQ(format_window_label(2), "#3 Tode & Recap");
    swap_window_state(1);
}

class BoonPicker : public OptionsFrames {};

TEST_F(BoonPicker, ButtonsAndCheckboxesSetTheMasks)
{
    open_on(0);
    click("Nur Quickness + Alacrity");
    EXPECT_EQ(g_settings.bhide, 4083);
    EXPECT_TRUE(g_settings_dirty);
    // Quickness and Alacrity are the two boons still shown: unticking Quickness hides every boon.
    click("show/Quickness");
    EXPECT_EQ(g_settings.bhide, 4083 | 4);
    click("show/Might");
    EXPECT_EQ(g_settings.bhide, (4083 | 4) & ~1);
    click("Alle");
    EXPECT_EQ(g_settings.bhide, 0);
    const int32_t amps = g_settings.bamps;
    click("Boon-Ampel");
    EXPECT_EQ(g_settings.bamp, 0);
    EXPECT_EQ(g_settings.bamps, amps);
}

TEST_F(BoonPicker, ResetButtonsEmptyTheirTexts)
{
    std::strcpy(g_settings.bcw, "40,40,40,40,40,40,40,40,40,40,40,40,40");
    std::strcpy(g_settings.bord, "1,0,2,3,4,5,6,7,8,9,10,11");
    open_on(0);
    click("Spaltenbreiten zurücksetzen");
    EXPECT_STREQ(g_settings.bcw, "");
    click("Reihenfolge zurücksetzen");
    EXPECT_STREQ(g_settings.bord, "");
}

static void wide_boon_picker()
{
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1200, 600));
    ImGui::Begin("wide", nullptr, ImGuiWindowFlags_NoSavedSettings);
    MeterPalette palette;
    draw_boon_picker("t_bpick", palette);
    ImGui::End();
}

TEST_F(BoonPicker, WideRegionShowsTwoSetsWithVigorOnTopOfTheRightOne)
{
    frames(2, wide_boon_picker);
    ASSERT_TRUE(has("show/Vigor"));
    EXPECT_FLOAT_EQ(items["show/Vigor"].Min.y, items["show/Might"].Min.y);
    EXPECT_GT(items["show/Vigor"].Min.x, items["show/Might"].Max.x);
    EXPECT_FLOAT_EQ(items["show/Resolution"].Min.y, items["show/Regeneration"].Min.y);
}

class WindowColour : public OptionsFrames {};

TEST_F(WindowColour, PopupPresetWritesTheTextAndDesignEmptiesIt)
{
    open_on(5);
    click("##o_bgcb");
    ASSERT_TRUE(has("#0b1a2e")) << "the colour popup did not open";
    click("#0b1a2e");
    EXPECT_STREQ(g_settings.bgc, "#0b1a2e");
    click("bgc/Schließen");
    EXPECT_FALSE(has("#0b1a2e"));
    click("bgc/wie Design");
    EXPECT_STREQ(g_settings.bgc, "");
}

// The popup opens 3 pixels below the colour button at its left edge, although the button's hover
// tooltip is drawn in the frame of the click.
TEST_F(WindowColour, PopupOpensJustBelowItsButton)
{
    open_on(5);
    click("##o_bgcb");
    ImGuiContext& g = *GImGui;
    ASSERT_GT(g.OpenPopupStack.Size, 0) << "the colour popup did not open";
    const ImGuiWindow* popup = g.OpenPopupStack.back().Window;
    ASSERT_NE(popup, nullptr);
    // Windows sit on whole pixels.
    const ImRect button = items["##o_bgcb"];
    EXPECT_NEAR(popup->Pos.x, button.Min.x, 1.0f);
    EXPECT_NEAR(popup->Pos.y, button.Max.y + 3, 1.0f);
}

class HoverHelp : public OptionsFrames {
protected:
    // The help tooltip is up in the frame just drawn.
    static bool tooltip_shown()
    {
        const ImGuiWindow* w = ImGui::FindWindowByName("##Tooltip_00");
        return w && w->Active && w->LastFrameActive == ImGui::GetFrameCount();
    }
};

// "Beim Drüberfahren voll sichtbar": its help shows over both buttons of "only this window" and
// "all windows".
TEST_F(HoverHelp, CoversBothButtonsOfTheHoverChoice)
{
    g_settings.au_hov = 1;
    open_on(7);
    for (const char* name : {"o_auhv/nur dieses Fenster", "o_auhv/alle Fenster"}) {
        ASSERT_TRUE(has(name));
        mouse = centre(name);
        frames(2);
        EXPECT_TRUE(tooltip_shown()) << name;
    }
    mouse = ImVec2(-1000, -1000);
    frames(2);
    EXPECT_FALSE(tooltip_shown());
}

class TypedValues : public OptionsFrames {};

// A value typed into a slider never leaves the slider's range, and text that is no finite number
// leaves the setting alone.
TEST_F(TypedValues, AreClampedOrRefused)
{
    struct Case {
        int section;
        const char* control;
        const char* text;
        float WindowSettings::*window_field;
        float Settings::*field;
        float expected;
    } cases[] = {
        {5, "Deckkraft", "250", &WindowSettings::opacity, nullptr, 1.0f},
        {5, "Deckkraft", "-3", &WindowSettings::opacity, nullptr, 0.0f},
        {4, "mini_t", "7", nullptr, &Settings::mini_t, 5.0f},
        {4, "mini_t", "1.26", nullptr, &Settings::mini_t, 1.5f},
        // The default model names the classic design: the slider edits `rowh` (1.3 to 3).
        {2, "Zeilenhöhe", "0.2", nullptr, &Settings::rowh, 1.3f},
        {2, "Zeilenhöhe", "nan", nullptr, &Settings::rowh, 1.9f},
        {2, "Zeilenhöhe", "2.5", nullptr, &Settings::rowh, 2.5f},
    };
    for (const Case& c : cases) {
        reset_settings_to_defaults();
        g_settings.mini = 1;
        g_options_open = 0;
        frames(2);
        open_on(c.section);
        type_into(c.control, c.text);
        const float got = c.field ? g_settings.*c.field : g_settings.*c.window_field;
        EXPECT_FLOAT_EQ(got, c.expected) << c.control << " <- " << c.text;
        EXPECT_TRUE(std::isfinite(got));
    }
}
