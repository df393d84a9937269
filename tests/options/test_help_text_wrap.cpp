// The options' help texts wrap at the window's right edge in German, English and Chinese, and so do
// the loader tab's notes and the tooltips' help texts at the loader window's or the tooltip's edge,
// the tooltips at the size of the window's text at every scale of the options window, and no text of
// any section runs into the edge of its column where the scaled window is held on a small display:
// read back from the drawn glyphs of narrow and wide windows, each text's lines stay inside the
// window, together hold the whole text, and break neither inside a number, nor between a number and
// its unit, nor before a closing mark; the Chinese ones break between their characters. The loader
// tab's tab labels, cut where its window is narrow, keep their first letter and end in the ellipsis.
// A checkbox whose label wraps toggles and lights up as one whose label does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cfloat>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/ui_text.h"
#include "services/fonts.h"
#include "addon/frame.h"
#include "tests/options/options_frames.h"
#include "tests/support/chinese_font.h"
#include "tests/support/drawn_text.h"
#include "tests/support/wrapped_lines.h"
#include "uikit/drawing_kit.h"
#include "uikit/line_breaking.h"

using namespace wrapped_lines;

namespace {

// The options window as the render callback draws it: the font upkeep, then the window with the
// Chinese font pushed while there is one.
void options_with_chinese_font()
{
    update_cjk_font();
    draw_with_chinese_font(draw_options_window);
}

// The loader's options window, as wide as a user made it, with the add-on's tab in it (which pushes
// the Chinese font itself).
float g_loader_window_width = 420;

void loader_tab()
{
    ImGui::SetNextWindowPos(ImVec2(40, 40));
    ImGui::SetNextWindowSize(ImVec2(g_loader_window_width, 900));
    ImGui::Begin("Loader options##test", nullptr, ImGuiWindowFlags_NoSavedSettings);
    render_options_tab();
    ImGui::End();
}

// The font of the first glyph drawn in `w`, one of `atlases`' fonts.
const ImFont* first_glyph_font(const ImGuiWindow* w, const std::vector<const ImFontAtlas*>& atlases)
{
    std::map<std::tuple<float, float, float, float>, drawn_text::GlyphKey> glyphs;
    for (const ImFontAtlas* a : atlases)
        glyphs.merge(drawn_text::atlas_glyphs(a));
    const ImDrawList* dl = w->DrawList;
    for (int i = 0; i + 2 < dl->VtxBuffer.Size; ++i) {
        const ImDrawVert* v = dl->VtxBuffer.Data + i;
        const auto found = glyphs.find(std::make_tuple(v[0].uv.x, v[0].uv.y, v[2].uv.x, v[2].uv.y));
        if (found != glyphs.end())
            return found->second.font;
    }
    return nullptr;
}

// The tooltip `w` shows `text` in `mine`, the lines the wrapping gives at `font_sizes` times the font
// size from the tooltip's left edge: no line runs past that, and none ends before it where the next
// word would still have fitted.
void expect_wrapped_at(const ImGuiWindow* w, const std::vector<const ImFontAtlas*>& atlases, const std::string& text,
                       const std::vector<const DrawnLine*>& mine, float font_sizes, const std::string& what)
{
    const ImFont* font = first_glyph_font(w, atlases);
    ASSERT_NE(font, nullptr) << what;
    ASSERT_FALSE(mine.empty()) << what;
    // A tooltip is a window of its own: its font is scaled only as far as it scales itself.
    const float fs = font->FontSize * w->FontWindowScale;
    ASSERT_NEAR(mine[0]->size, fs, 0.01f) << what;
    const float width = (w->Pos.x + font_sizes * fs) - (w->Pos.x + w->WindowPadding.x);
    const std::string wrapped = wrap_text_lines(text, width, [font, fs](std::string_view t) {
        return font->CalcTextSizeA(fs, FLT_MAX, 0.0f, t.data(), t.data() + t.size()).x;
    });
    std::vector<std::string> expected;
    for (size_t at = 0; at <= wrapped.size();) {
        size_t end = wrapped.find('\n', at);
        if (end == std::string::npos)
            end = wrapped.size();
        expected.push_back(drawn_text::without_spaces(std::string_view(wrapped).substr(at, end - at)));
        at = end + 1;
    }
    std::vector<std::string> drawn;
    for (const DrawnLine* l : mine)
        drawn.push_back(l->text);
    EXPECT_EQ(drawn, expected) << what << ": not wrapped at " << font_sizes << " font sizes of " << fs << " px";
}

// The colour the box of a checkbox is filled with: the first shape drawn into the square of `side`
// at `min` in the options window.
ImU32 box_fill(ImVec2 min, float side)
{
    const ImRect square(ImVec2(min.x - 0.5f, min.y - 0.5f), ImVec2(min.x + side + 0.5f, min.y + side + 0.5f));
    const ImGuiWindow* options = ImGui::FindWindowByName("###qelopt");
    for (const ImGuiWindow* w : GImGui->Windows)
        if (options && w->RootWindow == options && w->LastFrameActive == ImGui::GetFrameCount())
            for (const ImDrawVert& v : w->DrawList->VtxBuffer)
                if (square.Contains(v.pos) && ((v.col >> IM_COL32_A_SHIFT) & 0xFF) != 0)
                    return v.col;
    return 0;
}

} // namespace

class HelpTextWrap : public OptionsFrames {
protected:
    void SetUp() override
    {
        set_font_texture_factory(&textures);
        OptionsFrames::SetUp();
        g_ui_language_chinese = 0;
        ImGui::GetIO().DisplaySize = ImVec2(1920, 1080); // room for the widest options window
    }
    void TearDown() override
    {
        g_options_open = 0;
        frame(options_with_chinese_font);
        OptionsFrames::TearDown();
        set_font_texture_factory(nullptr);
        g_ui_language_chinese = -1;
    }
    // Chooses the language in the language row at the end of the first section, as a user does.
    void choose_language(int32_t lang)
    {
        g_options_open = 1;
        g_options_section = 0;
        frames(2, options_with_chinese_font);
        const ImGuiWindow* w = ImGui::FindWindowByName("###qelopt");
        ASSERT_NE(w, nullptr);
        mouse = ImVec2(w->Pos.x + 0.6f * w->Size.x, w->Pos.y + 0.5f * w->Size.y);
        ImGui::GetIO().MouseWheel = -20;
        frames(3, options_with_chinese_font);
        // A label that asked for glyphs starts an atlas build; its end moves the rows, so the click
        // waits for it as a user's eye does.
        wait_for_font_builds();
        frames(2, options_with_chinese_font);
        const char* labels[] = {"", "o_lang/Deutsch", "o_lang/English",
                                has("o_lang/Chinese") ? "o_lang/Chinese" : "o_lang/\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87"};
        click_with(options_with_chinese_font, labels[lang]);
        mouse = ImVec2(-1000, -1000);
        ASSERT_EQ(g_settings.lang, lang);
    }
    // The language chosen, and for Chinese its atlas built.
    void use_language(int32_t lang)
    {
        choose_language(lang);
        if (lang == 3)
            settle_chinese_font();
    }
    // The options window closed and opened afresh in the middle of the screen at `scale`, as the
    // scale's setting takes effect; 1 puts the default back.
    void reopen_at_scale(float scale)
    {
        g_options_open = 0;
        frame(options_with_chinese_font);
        g_settings.oscale = scale;
        g_settings.ox = g_settings.oy = -1;
    }
    // Frames until the Chinese atlas is active, each build's thread waited for.
    void settle_chinese_font()
    {
        for (int i = 0; i < 8 && !chinese_font_to_push(); ++i) {
            frame(options_with_chinese_font);
            wait_for_font_builds();
        }
    }

    NoGpuTextures textures;
};

TEST_F(HelpTextWrap, EveryLineInsideTheWindowAndTheWholeText)
{
    struct Case {
        int section;
        const char* german;
        bool bullet; // a line of the list in the window's text colour
    };
    const Case cases[] = {
        {0, "Phase: eine neue Phase beginnt, wenn der Boss 3 s lang keinen Schaden bekommt (z. B. unverwundbar). Boons "
            "gelten immer für den ganzen Kampf.", false},
        {2, "Tode, Erlitten nach Skill: in schmalen Fenstern fallen Spalten weg, lange Texte enden mit „...“ (voller "
            "Text beim Drüberfahren), die Schrift wird bis 80 % kleiner.", false},
        {7, "„Im Kampf“ heißt: du oder jemand aus deinem Squad ist im Kampf (auch wenn du tot oder down bist), dazu "
            "der Nachlauf – bei 0 s wird danach sofort umgeschaltet. Solange die Optionen offen sind, sind alle "
            "Fenster sichtbar.", false},
        {7, "Jede neue Karte (z. B. jedes Fraktal, jeder Raid-Flügel) beginnt ein eigenes „Gesamt“. Ein laufender "
            "Kampf endet beim Kartenwechsel.", false},
        {8, "Eingebettet: 56 Schriften (54 unter SIL Open Font License 1.1, Roboto Slab und Permanent Marker unter "
            "Apache 2.0) und ein Ausschnitt von Noto Sans CJK SC (SIL Open Font License 1.1). Lizenztexte im "
            "Quellordner fonts/licenses.", false},
        {13, "Zeigt deine letzten Skills nacheinander, damit Zuschauer deine Rotation sehen. Rahmen: gold, solange "
             "gewirkt wird; rot bei Abbruch; türkis bei Sofort-Skills.", false},
        {13, "Schaden der Gruppe in den letzten 5 Sekunden (groß), darunter deine eigenen und der Verlauf der letzten "
             "30 Sekunden.", false},
        {14, "Median-Vergleich im Meter: hinter jedem Spieler „% vom Klassen-Median“ laut GW2 Wingman (grün ab 100 %, "
             "rot unter 75 %)", true},
        {14, "3. Einen Boss legen, den GW2 Wingman kennt (Raid, Strike, Fraktal-CM). Die Prozente erscheinen nach "
             "wenigen Sekunden – Heiler und Tanks bekommen bewusst keine.", false},
    };
    // The sandbox's loader font, as a user of the loader sees the texts.
    ASSERT_TRUE(use_sandbox_loader_font(loader));
    const ImU32 help_colour = ImGui::ColorConvertFloat4ToU32(ImVec4(0.588f, 0.588f, 0.604f, 1.0f));
    const ImU32 text_colour = 0xffe8e8e8u;
    g_settings.tblfit = 1;
    for (const int32_t lang : {1, 2, 3}) {
        choose_language(lang);
        if (lang == 3)
            settle_chinese_font();
        if (lang == 3) {
            ASSERT_NE(chinese_font_to_push(), nullptr);
        }
        const std::vector<const ImFontAtlas*> atlases = text_atlases();
        for (const float scale : {0.7f, 1.0f, 1.6f})
            for (const Case& c : cases) {
                if (g_settings.oscale != scale) { // opened afresh, in the middle of the screen
                    g_options_open = 0;
                    frame(options_with_chinese_font);
                    g_settings.oscale = scale;
                    g_settings.ox = g_settings.oy = -1;
                }
                g_options_open = 1;
                g_options_section = c.section;
                frames(3, options_with_chinese_font);
                const std::string text = translate(c.german);
                const std::string whole = drawn_text::without_spaces(text);
                const std::string what = "lang " + std::to_string(lang) + " scale " + std::to_string(scale) +
                                         " section " + std::to_string(c.section) + ": \"" + text + "\"";
                ImGuiWindow* options = ImGui::FindWindowByName("###qelopt");
                ASSERT_NE(options, nullptr) << what;
                const float right_edge = options->InnerRect.Max.x;

                // The lines that together make the text, from the one it starts with on down; in a
                // window too low for the section the mouse wheel brings it into sight.
                std::vector<DrawnLine> lines;
                std::vector<const DrawnLine*> mine;
                const ImVec2 body(options->Pos.x + 0.6f * options->Size.x, options->Pos.y + 0.5f * options->Size.y);
                for (int wheel = 0; wheel < 40 && mine.empty(); ++wheel) {
                    if (wheel > 0) {
                        mouse = body;
                        ImGui::GetIO().MouseWheel = wheel == 1 ? 100.0f : -0.5f; // to the top, then down
                        frame(options_with_chinese_font);
                        mouse = ImVec2(-1000, -1000);
                    }
                    lines = drawn_lines(c.bullet ? text_colour : help_colour, atlases, "###qelopt");
                    mine = lines_of_text(lines, whole);
                }
                ASSERT_FALSE(mine.empty()) << what << ": not drawn whole";
                expect_wrapped_inside(mine, text, right_edge, what);
            }
    }
}

// The loader tab's notes in the loader's window and the help texts of its tooltips (a checkbox's, a
// template's, the boon colours' label, the window choice's) wrap as the help texts do, at the
// window's or the tooltip's right edge, in German, English and Chinese, in a narrow loader window and
// one of its default width.
TEST_F(HelpTextWrap, LoaderTabNotesAndTooltipsWrapTheSameWay)
{
    struct Case {
        const char* tab;
        const char* hovered; // the item whose tooltip holds the text; null: a note in the tab
        const char* german;
        float font_sizes = 24; // a tooltip's wrap width in font sizes (a template's: 22)
    };
    const Case cases[] = {
        {"Anzeige", nullptr, "Phase: eine neue Phase beginnt, wenn der Boss 3 s lang keinen Schaden bekommt (z. B. "
                             "unverwundbar). Boons gelten immer für den ganzen Kampf."},
        {"Profil & Info", nullptr, "Schriften: 56 eingebettete (SIL Open Font License 1.1, Roboto Slab und Permanent "
                                   "Marker Apache 2.0) und ein Ausschnitt von Noto Sans CJK SC (SIL Open Font License "
                                   "1.1)."},
        {"Anzeige", "Eigene Werte ohne Verzögerung",
         "Dein eigener Schaden kommt direkt von deinem Spiel statt mit rund 2,6 s Verzögerung über arcdps. Mitspieler "
         "bleiben verzögert, deshalb kann dein Platz kurz zu gut aussehen. Zustandsschaden ist dabei leicht geschätzt "
         "(meist unter 2 % Abweichung zum Log). Gilt für alle Fenster und das Programm."},
        {"Profil & Info", "Streamer", "Große Säulen, Top 10, eigene Zeile farbig, Kopf nur beim Drüberfahren. Ändert "
                                      "auch Schriftgröße und Zahlen für alle Fenster.", 22},
        {"Anzeige", "Hintergrund",
         "Farben der Boon-Tabelle für dieses Fenster. Standard = wie bisher (Boons mit Ampel farbig, sonst goldener "
         "Ton). Ampel gilt nur für Boons mit Häkchen in der Spalte „Ampel“, die übrigen bleiben Standard. Als Balken: "
         "die Hintergrundfarbe füllt die Zelle nur so weit wie die Uptime (Might: Stacks von 25)."},
        {"Anzeige", "##s_win", "Anzeige und Fenster gelten pro Fenster, Aussehen und Zevuzizuvo für alle."},
    };
    ASSERT_TRUE(use_sandbox_loader_font(loader));
    for (const int32_t lang : {1, 2, 3}) {
        choose_language(lang);
        if (lang == 3)
            settle_chinese_font();
        g_options_open = 0;
        frame(options_with_chinese_font);
        if (lang == 3) {
            ASSERT_NE(chinese_font_to_push(), nullptr);
        }
        const std::vector<const ImFontAtlas*> atlases = text_atlases();
        for (const float width : {300.0f, 420.0f})
            for (const Case& c : cases) {
                g_loader_window_width = width;
                const std::string text = translate(c.german);
                const std::string what = "lang " + std::to_string(lang) + " width " + std::to_string(width) + " " +
                                         c.tab + (c.hovered ? std::string(" tooltip of ") + c.hovered : "") + ": \"" +
                                         text + "\"";
                // The tab chosen at the window's top, then the window scrolled down with the mouse
                // wheel until the note or the item whose tooltip holds the text is in sight.
                frames(2, loader_tab);
                ImGuiWindow* panel = ImGui::FindWindowByName("Loader options##test");
                ASSERT_NE(panel, nullptr) << what;
                const ImVec2 body(panel->Pos.x + 0.5f * panel->Size.x, panel->Pos.y + 0.5f * panel->Size.y);
                mouse = body;
                ImGui::GetIO().MouseWheel = 100.0f;
                frames(2, loader_tab);
                click_with(loader_tab, c.tab);
                std::vector<DrawnLine> lines;
                std::vector<const DrawnLine*> mine;
                for (int wheel = 0; wheel < 40; ++wheel) {
                    mouse = body;
                    ImGui::GetIO().MouseWheel = wheel == 0 ? 0.0f : -0.5f;
                    frame(loader_tab);
                    mouse = ImVec2(-1000, -1000);
                    frame(loader_tab);
                    if (c.hovered) {
                        if (has(c.hovered) && panel->InnerClipRect.Contains(centre(c.hovered)))
                            break;
                        continue;
                    }
                    lines = drawn_lines(0, atlases, "Loader options##test");
                    mine = lines_of_text(lines, drawn_text::without_spaces(text));
                    if (!mine.empty())
                        break;
                }
                ImGuiWindow* w = panel;
                if (c.hovered) {
                    mouse = centre(c.hovered);
                    frames(3, loader_tab);
                    w = ImGui::FindWindowByName("##Tooltip_00");
                    ASSERT_TRUE(w && w->Active) << what << ": no tooltip";
                    lines = drawn_lines(0, atlases, "##Tooltip_00");
                    mine = lines_of_text(lines, drawn_text::without_spaces(text));
                }
                mouse = ImVec2(-1000, -1000);
                ASSERT_FALSE(mine.empty()) << what << ": not drawn whole";
                expect_wrapped_inside(mine, text, w->InnerRect.Max.x, what);
                // A tooltip grows with its text: its lines wrap 24 font sizes from its left edge.
                if (c.hovered) {
                    for (const DrawnLine* l : mine)
                        EXPECT_LE(l->right, w->Pos.x + c.font_sizes * l->size + 0.5f)
                            << what << ": \"" << l->text << "\" runs past the help tooltips' width";
                    expect_wrapped_at(w, atlases, text, mine, c.font_sizes, what);
                }
            }
    }
    frame(loader_tab);
    g_loader_window_width = 420;
}

// The options' help tooltips wrap at 24 font sizes from their left edge, at every size of the font
// they are drawn in: the loader's font in German and English, the Chinese font at the text size the
// user chose; and at every scale of the options window their text is as large as the window's, their
// lines as far apart as the lines they explain.
TEST_F(HelpTextWrap, HelpTooltipsWrapAtTwentyFourFontSizes)
{
    struct Case {
        int32_t lang;
        int32_t fsize; // the text size setting; the Chinese font is built at it
    };
    const Case cases[] = {{1, 0}, {2, 0}, {3, 0}, {3, 12}, {3, 20}, {3, 28}};
    struct Hovered {
        int section;
        const char* item;
        const char* german;
    };
    const Hovered hovered[] = {
        {1, "Eigene Werte ohne Verzögerung",
         "Dein eigener Schaden kommt direkt von deinem Spiel statt mit rund 2,6 s Verzögerung über arcdps. Mitspieler "
         "bleiben verzögert, deshalb kann dein Platz kurz zu gut aussehen. Zustandsschaden ist dabei leicht geschätzt "
         "(meist unter 2 % Abweichung zum Log). Gilt für alle Fenster und das Programm."},
        {0, "Testbalken", "10 erfundene Spieler mit schwankenden Werten – so siehst du jede Änderung sofort im Fenster."},
    };
    ASSERT_TRUE(use_sandbox_loader_font(loader));
    int32_t lang = -1;
    for (const Case& c : cases) {
        if (c.lang != lang) {
            choose_language(c.lang);
            lang = c.lang;
        }
        g_settings.fsize = c.fsize;
        if (lang == 3) {
            // The font upkeep builds the Chinese font anew at the new size.
            const float size = c.fsize != 0 ? static_cast<float>(c.fsize) : 16.0f;
            for (int i = 0; i < 8 && !(chinese_font_to_push() && chinese_font_to_push()->FontSize == size); ++i) {
                frame(options_with_chinese_font);
                wait_for_font_builds();
            }
            ASSERT_NE(chinese_font_to_push(), nullptr);
            ASSERT_EQ(chinese_font_to_push()->FontSize, size);
        }
        const std::vector<const ImFontAtlas*> atlases = text_atlases();
        for (const float scale : {0.8f, 1.0f, 1.5f})
        for (const Hovered& h : hovered) {
            // Opened afresh in the middle of the screen, at the size the new font and scale give it.
            reopen_at_scale(scale);
            const std::string text = translate(h.german);
            const std::string what = "lang " + std::to_string(lang) + " fsize " + std::to_string(c.fsize) + " scale " +
                                     std::to_string(scale) + " tooltip of " + h.item + ": \"" + text + "\"";
            g_options_open = 1;
            g_options_section = h.section;
            frames(3, options_with_chinese_font);
            ASSERT_TRUE(has(h.item)) << what;
            const std::vector<DrawnLine> body = drawn_lines(0, atlases, "###qelopt");
            const std::vector<const DrawnLine*> label = lines_of_text(body, drawn_text::without_spaces(translate(h.item)));
            ASSERT_FALSE(label.empty()) << what << ": the item's label is not drawn";
            mouse = centre(h.item);
            frames(3, options_with_chinese_font);
            const ImGuiWindow* w = ImGui::FindWindowByName("##Tooltip_00");
            ASSERT_TRUE(w && w->Active) << what << ": no tooltip";
            const std::vector<DrawnLine> lines = drawn_lines(0, atlases, "##Tooltip_00");
            const std::vector<const DrawnLine*> mine = lines_of_text(lines, drawn_text::without_spaces(text));
            mouse = ImVec2(-1000, -1000);
            ASSERT_FALSE(mine.empty()) << what << ": not drawn whole";
            EXPECT_NEAR(mine[0]->size, label[0]->size, 0.05f) << what << ": the tooltip's text and the window's differ";
            if (mine.size() > 1) {
                EXPECT_NEAR(mine[1]->baseline - mine[0]->baseline, label[0]->size, 0.3f * label[0]->size) << what;
            }
            expect_wrapped_at(w, atlases, text, mine, 24.0f, what);
        }
    }
    reopen_at_scale(1.0f);
    g_settings.fsize = 0;
    frame(options_with_chinese_font);
}

// On the sandbox's display of 1280 x 720, where the options window at a large scale is held on the
// display and its columns narrow, no text of any section runs into the right edge it is clipped at, in
// German, English and Chinese, at the smallest, the default and a large scale: what is too wide
// wraps (the button legend, a checkbox's label).
TEST_F(HelpTextWrap, NoSectionRunsIntoItsColumnsEdge)
{
    ASSERT_TRUE(use_sandbox_loader_font(loader));
    ImGui::GetIO().DisplaySize = ImVec2(1280, 720);
    for (const int32_t lang : {1, 2, 3}) {
        use_language(lang);
        const std::vector<const ImFontAtlas*> atlases = text_atlases();
        for (const float scale : {0.8f, 1.0f, 1.5f}) {
            reopen_at_scale(scale);
            for (int section = 0; section < k_options_section_count; ++section) {
                g_options_open = 1;
                g_options_section = section;
                frames(3, options_with_chinese_font);
                const std::string what =
                    "lang " + std::to_string(lang) + " scale " + std::to_string(scale) + " section " + std::to_string(section);
                const ImGuiWindow* options = ImGui::FindWindowByName("###qelopt");
                ASSERT_NE(options, nullptr) << what;
                for (ImGuiWindow* w : GImGui->Windows)
                    if (w->RootWindow == options && w->LastFrameActive == ImGui::GetFrameCount())
                        for (const std::string& cut : drawn_text::cut_at_a_side(w->DrawList, atlases, true))
                            ADD_FAILURE() << what << ": \"" << cut << "\" cut at the edge of " << w->Name;
            }
        }
    }
    reopen_at_scale(1.0f);
}

// A checkbox whose label is too wide for its column and wraps toggles as one whose label does not: on
// a click pressed and released on it (the box or any line of the label), never on a press that moves
// to the next checkbox before its release nor on a release that comes from there; and its box is lit
// as the other's while the mouse is over it or holds it. On the sandbox's display of 1280 x 720, in
// German and English, at the scales at which the docking checkbox's label wraps there.
TEST_F(HelpTextWrap, WrappedCheckboxTogglesOnAClickAsTheOthers)
{
    struct Checkbox {
        const char* german;
        uint8_t* flag;
        bool wraps;
    };
    // Each with the checkbox below it, where a press meant for that one lands by mistake.
    const Checkbox checkboxes[] = {
        {"Gleich breit bzw. hoch halten (auch bei Größenänderung)", &g_settings.dockw, true},
        {"Fenster an andere Fenster andocken", &g_settings.dock, false},
    };
    const char* const next = "Gleich groß halten (Breite und Höhe)";
    enum Spot { box, label, other };
    const char* const spot_names[] = {"the box", "the label's last line", "the checkbox below"};
    struct Gesture {
        Spot press, release;
        bool toggles;
    };
    const Gesture gestures[] = {
        {box, box, true}, {label, label, true}, {box, label, true}, {label, box, true},
        {label, other, false}, {other, label, false}, {box, other, false}, {other, box, false},
    };
    ASSERT_TRUE(use_sandbox_loader_font(loader));
    ImGui::GetIO().DisplaySize = ImVec2(1280, 720);
    for (const int32_t lang : {1, 2}) {
        use_language(lang);
        const std::vector<const ImFontAtlas*> atlases = text_atlases();
        for (const float scale : {1.5f, 1.6f}) {
            reopen_at_scale(scale);
            g_options_open = 1;
            g_options_section = 5;
            frames(3, options_with_chinese_font);
            // The box's colour at each step of each gesture (hovered, pressed, moved held, left), of each.
            std::vector<ImU32> plain_looks, wrapped_looks;
            for (const Checkbox& c : checkboxes) {
                const std::string what = "lang " + std::to_string(lang) + " scale " + std::to_string(scale) + " \"" +
                                         translate(c.german) + "\"";
                // Where a user presses: the middle of the box, of the label's last line, of the next
                // checkbox's label.
                frame(options_with_chinese_font);
                ASSERT_TRUE(has(c.german) && has(next)) << what;
                const ImRect item = items[c.german];
                const float side = items[next].GetHeight(); // a box is as high as a one-line checkbox
                const std::vector<DrawnLine> lines = drawn_lines(0, atlases, "###qelopt");
                const std::vector<const DrawnLine*> mine = lines_of_text(lines, drawn_text::without_spaces(translate(c.german)));
                const std::vector<const DrawnLine*> below = lines_of_text(lines, drawn_text::without_spaces(translate(next)));
                ASSERT_FALSE(mine.empty() || below.empty()) << what << ": not drawn whole";
                ASSERT_EQ(mine.size() > 1, c.wraps) << what << ": drawn on " << mine.size() << " lines";
                auto middle = [](const DrawnLine& l) { return ImVec2(0.5f * (l.left + l.right), l.baseline + 0.5f * l.size); };
                const ImVec2 spots[] = {ImVec2(item.Min.x + 0.5f * side, item.Min.y + 0.5f * side),
                                        middle(*mine.back()), middle(*below.front())};
                std::vector<ImU32> looks;
                for (const Gesture& g : gestures) {
                    const std::string how = what + " pressed on " + spot_names[g.press] + ", released on " +
                                            spot_names[g.release];
                    const uint8_t before = *c.flag, next_before = g_settings.docks;
                    mouse = spots[g.press];
                    frames(2, options_with_chinese_font);
                    looks.push_back(box_fill(item.Min, side));
                    mouse_down = true;
                    frame(options_with_chinese_font);
                    looks.push_back(box_fill(item.Min, side));
                    EXPECT_EQ(*c.flag, before) << how << ": changed on the press";
                    mouse = spots[g.release];
                    frames(2, options_with_chinese_font);
                    looks.push_back(box_fill(item.Min, side));
                    EXPECT_EQ(*c.flag, before) << how << ": changed before the release";
                    mouse_down = false;
                    frame(options_with_chinese_font);
                    EXPECT_EQ(*c.flag, g.toggles ? !before : before) << how;
                    EXPECT_EQ(g_settings.docks, next_before) << how << ": the checkbox below changed";
                    mouse = ImVec2(-1000, -1000);
                    frames(2, options_with_chinese_font);
                    looks.push_back(box_fill(item.Min, side));
                }
                if (!c.wraps)
                    plain_looks = looks;
                else
                    wrapped_looks = looks;
                if (!c.wraps)
                    continue;
                // The display narrowed under the held box (the game's window made smaller), which
                // narrows the window and breaks the label's lines elsewhere: the release on the box
                // still toggles it.
                const uint8_t before = *c.flag;
                mouse = spots[box];
                frames(2, options_with_chinese_font);
                mouse_down = true;
                frame(options_with_chinese_font);
                ImGui::GetIO().DisplaySize = ImVec2(960, 720);
                frames(2, options_with_chinese_font);
                ASSERT_TRUE(has(c.german)) << what << " on the narrower display";
                const std::vector<DrawnLine> lines_now = drawn_lines(0, atlases, "###qelopt");
                const std::vector<const DrawnLine*> narrower =
                    lines_of_text(lines_now, drawn_text::without_spaces(translate(c.german)));
                ASSERT_FALSE(narrower.empty()) << what << ": not drawn whole on the narrower display";
                EXPECT_NE(narrower.front()->text, mine.front()->text) << what << ": its lines fall as before on the narrower display";
                mouse = ImVec2(items[c.german].Min.x + 0.5f * side, items[c.german].Min.y + 0.5f * side);
                frames(2, options_with_chinese_font);
                mouse_down = false;
                frame(options_with_chinese_font);
                EXPECT_EQ(*c.flag, !before) << what << ": a click lost as the window narrowed under the held box";
                mouse = ImVec2(-1000, -1000);
                ImGui::GetIO().DisplaySize = ImVec2(1280, 720);
                frames(2, options_with_chinese_font);
            }
            // Lit when hovered, held, and no more when left: the looks differ, and the two alike.
            EXPECT_GT(std::set<ImU32>(plain_looks.begin(), plain_looks.end()).size(), 2u);
            EXPECT_EQ(wrapped_looks, plain_looks) << "lang " << lang << " scale " << scale
                                                  << ": the box of a wrapped label is lit otherwise";
        }
    }
    reopen_at_scale(1.0f);
}

// The loader tab's row of three checkboxes in a loader window of any width: a checkbox with no room
// left beside the one before goes to a line of its own instead of wrapping its label into a sliver at
// the window's edge, so each box lies inside the window and each label is drawn whole, broken (where
// at all) only between words, in German and English.
TEST_F(HelpTextWrap, LoaderTabCheckboxRowBreaksBeforeACheckboxNotInsideItsLabel)
{
    const char* const row[] = {"Platzierung", "Klassenname", "Klassen-Icons"};
    ASSERT_TRUE(use_sandbox_loader_font(loader));
    for (const int32_t lang : {1, 2}) {
        choose_language(lang);
        g_options_open = 0;
        frame(options_with_chinese_font);
        const std::vector<const ImFontAtlas*> atlases = text_atlases();
        for (const float width : {240.0f, 300.0f, 360.0f, 420.0f}) {
            g_loader_window_width = width;
            frames(2, loader_tab);
            click_with(loader_tab, "Anzeige");
            ImGuiWindow* panel = ImGui::FindWindowByName("Loader options##test");
            ASSERT_NE(panel, nullptr);
            // Scrolled down with the mouse wheel until the row's last checkbox is in sight.
            for (int wheel = 0; wheel < 60 && !(has(row[2]) && panel->InnerClipRect.Contains(items[row[2]].Max)); ++wheel) {
                mouse = ImVec2(panel->Pos.x + 0.5f * panel->Size.x, panel->Pos.y + 0.5f * panel->Size.y);
                ImGui::GetIO().MouseWheel = -0.5f;
                frame(loader_tab);
                mouse = ImVec2(-1000, -1000);
                frame(loader_tab);
            }
            const std::vector<DrawnLine> lines = drawn_lines(0, atlases, "Loader options##test");
            for (const char* german : row) {
                const std::string text = translate(german);
                const std::string what = "lang " + std::to_string(lang) + " width " + std::to_string(int(width)) +
                                         " \"" + text + "\"";
                ASSERT_TRUE(has(german)) << what;
                const ImRect item = items[german];
                EXPECT_TRUE(panel->InnerClipRect.Contains(ImRect(item.Min, ImVec2(item.Min.x + ImGui::GetFrameHeight(),
                                                                                   item.Min.y + ImGui::GetFrameHeight()))))
                    << what << ": the box lies outside the window";
                const std::vector<const DrawnLine*> mine = lines_of_text(lines, drawn_text::without_spaces(text));
                EXPECT_FALSE(mine.empty()) << what << ": not drawn whole";
                size_t at = 0;
                for (size_t k = 0; k + 1 < mine.size(); ++k) {
                    at += mine[k]->text.size();
                    const size_t next = with_blanks(text, at);
                    EXPECT_TRUE(text[next - 1] == ' ' || text[next - 1] == '-')
                        << what << ": broken inside a word, \"" << mine[k]->text << "\" / \"" << mine[k + 1]->text << "\"";
                }
            }
        }
    }
    g_loader_window_width = 420;
    frame(loader_tab);
}

// The loader tab's tab labels in a narrow loader window: each label a user sees starts with its
// first letter (none clipped at its left edge) and, where the bar has no room for all of it, ends in
// the ellipsis, inside its tab, in German, English and Chinese.
TEST_F(HelpTextWrap, LoaderTabLabelsKeepTheirFirstLetter)
{
    ASSERT_TRUE(use_sandbox_loader_font(loader));
    const char* const tabs[] = {"Anzeige", "Aussehen", "Zevuzizuvo", "Fenster", "Profil & Info"};
    const std::string ellipsis = "\xE2\x80\xA6";
    int cut = 0;
    for (const int32_t lang : {1, 2, 3}) {
        choose_language(lang);
        if (lang == 3)
            settle_chinese_font();
        g_options_open = 0;
        frame(options_with_chinese_font);
        if (lang == 3) {
            ASSERT_NE(chinese_font_to_push(), nullptr);
        }
        const std::vector<const ImFontAtlas*> atlases = text_atlases();
        for (const float width : {240.0f, 300.0f, 360.0f, 420.0f}) {
            g_loader_window_width = width;
            frames(3, loader_tab);
            const ImGuiWindow* panel = ImGui::FindWindowByName("Loader options##test");
            ASSERT_NE(panel, nullptr);
            const std::vector<drawn_text::PlacedRun> runs = drawn_text::placed_runs(panel->DrawList, atlases);
            for (const char* german : tabs) {
                const std::string label =
                    drawn_text::without_spaces(std::strcmp(german, "Zevuzizuvo") == 0 ? german : translate(german));
                const std::string what = "lang " + std::to_string(lang) + " width " + std::to_string(int(width)) +
                                         " tab \"" + label + "\"";
                ASSERT_TRUE(has(german)) << what;
                const ImRect tab = items[german];
                std::vector<std::string> inside; // the runs whose middle lies in the tab
                for (const drawn_text::PlacedRun& r : runs)
                    if (tab.Contains(r.centre())) {
                        inside.push_back(r.text);
                        EXPECT_GE(r.min.x, tab.Min.x) << what << ": \"" << r.text << "\" starts left of its tab";
                        EXPECT_LE(r.max.x, tab.Max.x) << what << ": \"" << r.text << "\" ends right of its tab";
                    }
                ASSERT_EQ(inside.size(), 1u) << what << ": the label is one run in its tab";
                const std::string& shown = inside[0];
                if (shown == label)
                    continue;
                ++cut;
                const bool ends_in_ellipsis = shown.size() > ellipsis.size() &&
                                              shown.compare(shown.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0;
                EXPECT_TRUE(ends_in_ellipsis) << what << ": cut to \"" << shown << "\"";
                const std::string start = shown.substr(0, ends_in_ellipsis ? shown.size() - ellipsis.size() : shown.size());
                EXPECT_FALSE(start.empty()) << what;
                EXPECT_EQ(label.compare(0, start.size(), start), 0) << what << ": cut to \"" << shown << "\"";
            }
        }
    }
    EXPECT_GT(cut, 0) << "no label was ever cut";
    g_loader_window_width = 420;
    frame(loader_tab);
}
