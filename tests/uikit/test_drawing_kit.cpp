// The drawing kit in a headless frame: text shortening, keeping items on a line, icon and gear
// buttons, choice buttons, the dark window style and the notice.
#include "tests/meter/headless_frame.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/toast.h"
#include "core/ui_text.h"
#include "fonts/embedded_fonts.h"
#include "platform/clock.h"
#include "services/fonts.h"
#include "uikit/drawing_kit.h"

namespace {

// Valid UTF-8 from start to end (no cut character).
bool valid_utf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size())
            return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}

// What the shortening must give: the longest whole-character prefix, trailing blanks removed, that
// fits with "..." (the full text only when it fits as it is), in `font` (null: the current one).
std::string expected_ellipsis(const std::string& text, float max_width, ImFont* font = nullptr)
{
    if (measure_text_width(font, text) <= max_width)
        return text;
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    for (size_t k = starts.size(); k-- > 1;) {
        std::string prefix = text.substr(0, starts[k]);
        while (!prefix.empty() && prefix.back() == ' ')
            prefix.pop_back();
        if (measure_text_width(font, prefix + "...") <= max_width)
            return prefix + "...";
    }
    return std::string();
}

} // namespace

// [SECTION] Shortening and measuring

using EllipsizeTest = HeadlessFrame;

TEST_F(EllipsizeTest, CasesOfTheShortening)
{
    begin_frame();
    auto w = [](const char* s) { return measure_text_width(nullptr, s); };
    struct Case {
        const char* text;
        float max_width;
        const char* result;
    };
    const Case cases[] = {
        {"Zoë", w("Zoë"), "Zoë"},                           // fits exactly: unchanged
        {"ab  cdef", w("ab  ..."), "ab..."},                // trailing blanks go before "..." is added
        {"\xC3\x84" "bcdef", w("\xC3\x84..."), "\xC3\x84..."}, // Ä stays whole
        {"\xC3\x84" "bcdef", w("\xC3\x84...") - 0.5f, ""},   // dots without the Ä would name nothing
        {"", 0.0f, ""},
        {"abc", -1.0f, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ellipsize_to_width(nullptr, c.text, c.max_width), c.result) << c.text << " at " << c.max_width;
    end_frame();
}

TEST_F(EllipsizeTest, UtfEightNamesAreNeverCutInsideACharacter)
{
    begin_frame();
    const std::string names[] = {
        "Zoë Ünterberg.4521", "Ærwyn the Äxe", "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E Wang", // 王小明
        "\xF0\x9F\x90\x89 Drake", "Ñandú   Último",
    };
    for (const std::string& name : names) {
        const float full = measure_text_width(nullptr, name);
        for (float max_width = 0.0f; max_width <= full + 2.0f; max_width += 0.5f) {
            const std::string got = ellipsize_to_width(nullptr, name, max_width);
            EXPECT_TRUE(valid_utf8(got)) << name << " at " << max_width;
            EXPECT_EQ(got, expected_ellipsis(name, max_width)) << name << " at " << max_width;
            EXPECT_LE(measure_text_width(nullptr, got), max_width + 0.001f);
        }
    }
    end_frame();
}

// A name from outside may be thousands of characters long: the result is still the one the
// one-character-at-a-time shortening gives, at every width.
TEST_F(EllipsizeTest, LongNamesGiveTheSameResult)
{
    begin_frame();
    std::string name;
    for (int i = 0; i < 300; ++i)
        name += i % 7 == 0 ? "\xC3\x84 " : (i % 11 == 0 ? "\xE7\x8E\x8B" : "ab");
    const float full = measure_text_width(nullptr, name);
    for (float max_width : {0.0f, 10.0f, 33.3f, 100.0f, 250.5f, full / 2, full - 1.0f, full}) {
        const std::string got = ellipsize_to_width(nullptr, name, max_width);
        EXPECT_EQ(got, expected_ellipsis(name, max_width)) << max_width;
        EXPECT_TRUE(valid_utf8(got));
    }
    // A long text is fitted once per width and font: the same text again, at another font size or
    // with one character changed, is fitted anew.
    const std::string at_100 = ellipsize_to_width(nullptr, name, 100.0f);
    ImGui::SetWindowFontScale(2.0f);
    EXPECT_EQ(ellipsize_to_width(nullptr, name, 100.0f), expected_ellipsis(name, 100.0f));
    EXPECT_NE(ellipsize_to_width(nullptr, name, 100.0f), at_100);
    ImGui::SetWindowFontScale(1.0f);
    EXPECT_EQ(ellipsize_to_width(nullptr, name, 100.0f), at_100);
    std::string other = name;
    other[2] = 'X'; // the blank after the first letter
    EXPECT_EQ(ellipsize_to_width(nullptr, other, 100.0f), expected_ellipsis(other, 100.0f));
    EXPECT_NE(ellipsize_to_width(nullptr, other, 100.0f), at_100);
    end_frame();
}

// A Chinese name fitted while its font lacked the glyphs (each measured as the fallback glyph) is
// fitted anew once the glyphs arrive: the build that brings them refills the same font at the same
// size, so only the font's glyph count tells the fits apart.
TEST_F(EllipsizeTest, ANameFittedBeforeItsGlyphsArriveIsFittedAnew)
{
    const char* const characters[] = {"\xE5\xA5\xA5", "\xE6\x9C\xAF", "\xE7\x88\x86", "\xE8\xA3\x82",
                                      "\xE5\x87\xBB"}; // 奥术爆裂击
    const ImWchar code_points[] = {0x5965, 0x672F, 0x7206, 0x88C2, 0x51FB};
    std::string name;
    for (int i = 0; i < 60; ++i)
        name += characters[i % 5];
    FontBuild build;
    build.glyph_ranges = {0x0020, 0x00FF, 0};
    build.glyph_ranges.reserve(2 * std::size(code_points) + 3); // the atlas keeps pointing at it
    build.config.FontDataOwnedByAtlas = false;
    build.atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(k_cjk_font), static_cast<int>(k_cjk_font_size), 16.0f,
                                     &build.config, build.glyph_ranges.data());
    run_font_build(&build);
    ASSERT_EQ(build.state.load(), 2);
    ImFont* font = build.atlas.Fonts[0];
    const int lacking_glyphs = font->Glyphs.Size;

    begin_frame();
    const float width = 0.5f * measure_text_width(font, name);
    const std::string lacking = ellipsize_to_width(font, name, width);
    EXPECT_EQ(lacking, expected_ellipsis(name, width, font));
    end_frame();

    // The name's characters come with the next build, into the same atlas and font.
    build.glyph_ranges.pop_back();
    std::vector<ImWchar> sorted(std::begin(code_points), std::end(code_points));
    std::sort(sorted.begin(), sorted.end());
    for (ImWchar c : sorted) {
        build.glyph_ranges.push_back(c);
        build.glyph_ranges.push_back(c);
    }
    build.glyph_ranges.push_back(0);
    ASSERT_EQ(build.atlas.ConfigData[0].GlyphRanges, build.glyph_ranges.data());
    run_font_build(&build);
    ASSERT_EQ(build.state.load(), 2);
    ASSERT_EQ(build.atlas.Fonts[0], font);
    ASSERT_EQ(font->Glyphs.Size, lacking_glyphs + 5);

    begin_frame();
    const std::string fitted = ellipsize_to_width(font, name, width);
    EXPECT_EQ(fitted, expected_ellipsis(name, width, font));
    EXPECT_NE(fitted, lacking);
    end_frame();
}

TEST_F(EllipsizeTest, MeasuringFollowsTheFontAndButtonPadding)
{
    begin_frame();
    ImFont* font = ImGui::GetFont();
    EXPECT_FLOAT_EQ(measure_text_width(font, "abc"), ImGui::CalcTextSize("abc").x);
    EXPECT_FLOAT_EQ(measure_text_width(nullptr, ""), 0.0f);
    const float pad = ImGui::GetStyle().FramePadding.x;
    // The "##" part counts as ImGui measures the label with it.
    EXPECT_FLOAT_EQ(measure_button_width("Boss##x"), ImGui::CalcTextSize("Boss##x", nullptr, false).x + 2 * pad);
    const std::vector<KeyChoice> row = {{"boss", "Boss"}, {"all", "Alle Ziele"}};
    EXPECT_FLOAT_EQ(measure_choice_row_width(row), measure_button_width("Boss") + measure_button_width("Alle Ziele"));
    end_frame();
}

// [SECTION] Layout

using SameLineTest = HeadlessFrame;

TEST_F(SameLineTest, KeepsAnItemThatEndsExactlyAtTheRightEdge)
{
    for (float extra : {0.0f, 1.0f}) {
        begin_frame(ImVec2(300, 200));
        ImGui::Button("first");
        const float first_y = ImGui::GetItemRectMin().y;
        const float room = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x - ImGui::GetItemRectMax().x -
                           ImGui::GetStyle().ItemSpacing.x;
        same_line_if_fits(room + extra);
        ImGui::Dummy(ImVec2(room + extra, 10));
        if (extra == 0.0f) {
            EXPECT_EQ(ImGui::GetItemRectMin().y, first_y);
        } else {
            EXPECT_GT(ImGui::GetItemRectMin().y, first_y);
        }
        end_frame();
    }
}

// [SECTION] Buttons

using IconButtonTest = HeadlessFrame;

TEST_F(IconButtonTest, HoverFillColoursAndClick)
{
    // The button sits at the window's content start (18, 18), 20 pixels square.
    const ImVec2 inside(28, 28);
    struct Step {
        ImVec2 mouse;
        bool down;
        bool fairy;
        bool clicked;
        ImU32 fill;   // 0: none expected
        ImU32 icon;
        ImU32 shadow;
    };
    const Step steps[] = {
        {ImVec2(-100, -100), false, false, false, 0, 0xff34b6e6, 0xc8000000},
        {inside, false, false, false, 0x18ffffff, 0xff8ce6ff, 0xc8000000},
        {inside, true, false, false, 0x28ffffff, 0xff8ce6ff, 0xc8000000},
        {inside, false, false, true, 0x18ffffff, 0xff8ce6ff, 0xc8000000},
        {ImVec2(-100, -100), false, true, false, 0, 0xffdeb0ff, 0xd2601e46},
        {inside, false, true, false, 0x18ffffff, 0xffffffff, 0xd2601e46},
    };
    int n = 0;
    for (const Step& s : steps) {
        mouse = s.mouse;
        mouse_down = s.down;
        g_fairy_look = s.fairy;
        begin_frame();
        const int before = vertex_count();
        EXPECT_EQ(draw_icon_button("##b", k_icon_close, 20.0f, "Schließen"), s.clicked) << "step " << n;
        if (s.fill) {
            EXPECT_GT(vertices_with_colour(before, s.fill), 0) << "step " << n;
        } else {
            EXPECT_EQ(vertices_with_colour(before, 0x18ffffff) + vertices_with_colour(before, 0x28ffffff), 0);
        }
        EXPECT_GT(vertices_with_colour(before, s.icon), 0) << "step " << n;
        EXPECT_GT(vertices_with_colour(before, s.shadow), 0) << "step " << n;
        end_frame();
        ++n;
    }
    g_fairy_look = 0;
}

TEST_F(IconButtonTest, GearButtonIsTheFrameHeightAndClicks)
{
    mouse = ImVec2(20, 20);
    begin_frame(); // the window must exist before it can be hovered
    end_frame();
    bool clicked = false;
    for (bool down : {false, true, false}) {
        mouse_down = down;
        begin_frame();
        const int before = vertex_count();
        clicked = draw_gear_button(0xff123456);
        EXPECT_FLOAT_EQ(ImGui::GetItemRectSize().x, ImGui::GetFrameHeight());
        EXPECT_GT(vertices_with_colour(before, 0xff123456), 0);
        EXPECT_GT(vertices_with_colour(before, 0x1effffff), 0);
        end_frame();
    }
    EXPECT_TRUE(clicked);
}

// [SECTION] Choice buttons

using ChoiceButtonTest = HeadlessFrame;

namespace {

MeterPalette choice_palette()
{
    MeterPalette p;
    p.text = 0xff0000f1;
    p.dim_text = 0xff0000f2;
    p.button = 0xff0000f3;
    p.active_button = 0xff0000f4;
    return p;
}
} // namespace

TEST_F(ChoiceButtonTest, HighlightsTheCurrentKeyAndCopiesAClickedOne)
{
    platform::install_manual_clock(5000);
    g_settings_dirty = 0;
    char scope[8] = "all";
    const std::vector<KeyChoice> choices = {{"boss", "Boss"}, {"all", "Alle Ziele"}, {"phase", "Phase"}};
    const MeterPalette pal = choice_palette();

    begin_frame();
    int before = vertex_count();
    EXPECT_FALSE(draw_choice_buttons("##scope", scope, sizeof scope, choices, pal));
    EXPECT_EQ(vertices_with_colour(before, pal.active_button), 4); // one selected background
    EXPECT_EQ(vertices_with_colour(before, pal.button), 8);
    end_frame();

    // Click the first button (it starts at the content origin).
    mouse = ImVec2(22, 22);
    for (bool down : {true, false}) {
        mouse_down = down;
        begin_frame();
        const bool clicked = draw_choice_buttons("##scope", scope, sizeof scope, choices, pal);
        EXPECT_EQ(clicked, !down);
        end_frame();
    }
    EXPECT_STREQ(scope, "boss");
    EXPECT_EQ(g_settings_dirty, 1);
    EXPECT_EQ(g_settings_dirty_time, 5000u);
    platform::remove_manual_clock();
}

TEST_F(ChoiceButtonTest, UnknownValueEmptyListAndBoundedCopy)
{
    const MeterPalette pal = choice_palette();
    char buffer[4] = "xyz";
    begin_frame();
    int before = vertex_count();
    EXPECT_FALSE(draw_choice_buttons("##a", buffer, sizeof buffer, {{"abc", "A"}, {"def", "D"}}, pal));
    EXPECT_EQ(vertices_with_colour(before, pal.active_button), 0); // no option selected
    EXPECT_EQ(vertices_with_colour(before, pal.button), 8);
    before = vertex_count();
    EXPECT_FALSE(draw_choice_buttons("##b", buffer, sizeof buffer, {}, pal));
    EXPECT_EQ(vertex_count(), before);
    end_frame();

    mouse = ImVec2(20, 20);
    for (bool down : {true, false}) {
        mouse_down = down;
        begin_frame();
        draw_choice_buttons("##c", buffer, sizeof buffer, {{"long\nkey", "L"}}, pal);
        end_frame();
    }
    EXPECT_STREQ(buffer, "lon"); // at most size - 1 bytes, then cut at the line feed
    begin_frame();
    end_frame();
    mouse = ImVec2(20, 20);
    for (bool down : {true, false}) {
        mouse_down = down;
        begin_frame();
        draw_choice_buttons("##d", buffer, sizeof buffer, {{"a\nb", "L"}}, pal);
        end_frame();
    }
    EXPECT_STREQ(buffer, "a");
}

// [SECTION] Styles and the notice

using WindowStyleTest = HeadlessFrame;

TEST_F(WindowStyleTest, DarkStylePushesSeventeenColoursInOrderAndThreeValues)
{
    begin_frame();
    ImGuiContext& g = *GImGui;
    const int colours = g.ColorStack.Size;
    const int vars = g.StyleVarStack.Size;
    push_dark_window_style();
    ASSERT_EQ(g.ColorStack.Size - colours, k_dark_window_colour_count);
    ASSERT_EQ(g.StyleVarStack.Size - vars, k_dark_window_style_var_count);
    const ImGuiCol order[] = {ImGuiCol_WindowBg,      ImGuiCol_ChildBg,          ImGuiCol_Border,
                              ImGuiCol_FrameBg,       ImGuiCol_FrameBgHovered,   ImGuiCol_FrameBgActive,
                              ImGuiCol_CheckMark,     ImGuiCol_SliderGrab,       ImGuiCol_SliderGrabActive,
                              ImGuiCol_Button,        ImGuiCol_ButtonHovered,    ImGuiCol_ButtonActive,
                              ImGuiCol_Header,        ImGuiCol_HeaderHovered,    ImGuiCol_PopupBg,
                              ImGuiCol_Text,          ImGuiCol_Separator};
    for (int i = 0; i < k_dark_window_colour_count; ++i)
        EXPECT_EQ(g.ColorStack[colours + i].Col, order[i]) << i;
    EXPECT_EQ(ImGui::GetColorU32(ImGuiCol_WindowBg), 0xfa1b1818u);
    EXPECT_EQ(ImGui::GetColorU32(ImGuiCol_Text), 0xffe8e8e8u);
    EXPECT_EQ(ImGui::GetColorU32(ImGuiCol_Separator), 0xff4c4646u);
    EXPECT_EQ(ImGui::GetStyle().WindowRounding, 0.0f);
    EXPECT_EQ(ImGui::GetStyle().FrameRounding, 1.0f);
    EXPECT_EQ(ImGui::GetStyle().WindowPadding.x, 0.0f);
    EXPECT_EQ(ImGui::GetStyle().WindowPadding.y, 0.0f);
    ImGui::PopStyleVar(k_dark_window_style_var_count);
    ImGui::PopStyleColor(k_dark_window_colour_count);
    end_frame();
}

TEST_F(WindowStyleTest, MissingAddonNoticeCopiesTheAddressAndShowsTheToast)
{
    platform::install_manual_clock(7000);
    reset_toast();
    MeterPalette pal;
    pal.dim_text = 0xff0000f2;
    const char* address = "https://example.invalid/arcdps";
    begin_frame();
    const int before = vertex_count();
    draw_missing_addon_notice(pal, "Modul fehlt", address, "arc");
    const float button_y = ImGui::GetItemRectMax().y - 4;
    EXPECT_EQ(vertices_with_colour(before, 0xff6ebeff), 4); // the bar at the left
    EXPECT_GT(vertices_with_colour(before, 0xff0000f2), 0); // the address in the dim colour
    end_frame();
    // The copy button is the group's last line; press it.
    mouse = ImVec2(30, button_y);
    for (bool down : {true, false}) {
        mouse_down = down;
        begin_frame();
        draw_missing_addon_notice(pal, "Modul fehlt", address, "arc");
        end_frame();
    }
    EXPECT_STREQ(ImGui::GetClipboardText(), address);
    EXPECT_EQ(g_toast_text, translate("Link kopiert"));
    EXPECT_EQ(g_toast_time, 7000u);
    platform::remove_manual_clock();
}

// [SECTION] Fight names

TEST(FightName, TrashAggregateAndTranslatedName)
{
    FightEntry trash;
    trash.kind = 2;
    trash.merged = 5;
    trash.name = "Trash";
    FightEntry boss;
    boss.kind = 1;
    boss.name = "Schaden"; // a German source text: names are translated too
    const uint8_t saved = g_live_view.ui_non_german;
    g_live_view.ui_non_german = 0;
    EXPECT_EQ(format_fight_name(trash), "Trash \xC2\xB7 5 K\xC3\xA4mpfe");
    EXPECT_EQ(format_fight_name(boss), "Schaden");
    g_live_view.ui_non_german = 1;
    EXPECT_EQ(format_fight_name(trash), "Trash \xC2\xB7 5 fights");
    EXPECT_EQ(format_fight_name(boss), "Damage");
    g_live_view.ui_non_german = saved;
}
