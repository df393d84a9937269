// The meter window's notices wrap as the help texts do: the old companion's warning, the details
// design's notice, the boon table's "all boons hidden" and the raid check's "nothing detected yet",
// read back from the drawn glyphs in German, English and Chinese (the Chinese atlas pushed as the
// render callback pushes it) in narrow windows: each notice's lines stay inside the window, together
// hold the whole text and break neither inside a number, nor before a closing mark. So do the texts
// of the pages a click on a row opens.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/cjk_glyphs.h"
#include "core/live_view_model.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "liveview/number_format.h"
#include "services/fonts.h"
#include "tests/meter/header_test_support.h"
#include "tests/support/drawn_text.h"
#include "tests/support/wrapped_lines.h"

using namespace header_test;

namespace {

// A current boss fight of 1:25 from a companion of protocol `version`, with boon and raid check
// lines: two players, neither with food nor utility.
std::string fight_text(const char* design, int version)
{
    return std::string("T\t") + design + "\nS\t1\t2\nPV\t" + std::to_string(version) + "\n" +
           "F\tVale Guardian\t1\t85000\t1\t1\t900000\t10588\t\t0\t5000\t-1\n"
           "FL\t0\t1\tVale Guardian\t85000\t1\t1\n"
           "R\t7\tAnna\tDruid\t#20c020\t1\t1\t5000\t5000\t425000\t47\t-1\tanna.1\n"
           "R\t8\tBo\tWeaver\t#c02020\t1\t0\t4000\t4000\t340000\t38\t-1\tbo.2\n"
           "BL\t740\tMig\t1\tMight\n"
           "BL\t1187\tQui\t0\tQuickness\n"
           "BR\t7\tAnna\t#20c020\t1\t1\t20\t74.4\tDruid\n"
           "BR\t8\tBo\t#c02020\t1\t0\t15\t89.6\tWeaver\n"
           "RH\t2\t0\t0\n"
           "RC\t7\tAnna\tDruid\t#20c020\t1\t1\t0\t\t0\t0\t\t0\tanna.1\n"
           "RC\t8\tBo\tWeaver\t#c02020\t1\t0\t0\t\t0\t0\t\t0\tbo.2\n";
}

} // namespace

class NoticeWrap : public ChineseFontFrames<HeaderFrames> {
protected:
    void TearDown() override
    {
        g_details_notice_ms = 0;
        ChineseFontFrames<HeaderFrames>::TearDown();
    }
};

TEST_F(NoticeWrap, EveryNoticeWrapsInsideTheWindow)
{
    struct Case {
        const char* design;
        const char* tab;
        int version;         // of the companion's protocol: below 23 it is too old
        bool details_notice; // the first start after the update to the details design
        int32_t bhide;
        const char* german;
    };
    const char* const k_old = "Programm neu starten: es ist älter als das Addon. Bis dahin rechnet das Addon selbst.";
    const char* const k_back = "Zurück zu Classic oder Zevuzizuvo: Zahnrad → Optionen → Designs & Schriften.";
    const char* const k_hidden = "Alle Boons ausgeblendet – Zahnrad → Anzeige → Boons anzeigen.";
    const char* const k_nothing =
        "Noch nichts erkannt – arcdps meldet Essen und Utility beim Start eines Boss-Logs oder wenn jemand isst.";
    const Case cases[] = {
        {"details", "dmg", 20, false, 0, k_old},
        {"classic", "dmg", 20, false, 0, k_old},
        {"details", "dmg", 31, true, 0, k_back},
        {"details", "boons", 31, false, 4095, k_hidden},
        {"classic", "boons", 31, false, 4095, k_hidden},
        {"details", "raid", 31, false, 0, k_nothing},
        {"fairy", "raid", 31, false, 0, k_nothing},
    };
    for (const int32_t lang : {1, 2, 3}) {
        g_settings.lang = lang;
        if (lang == 3) {
            ASSERT_NE(settle_chinese_font(), nullptr);
        }
        const std::vector<const ImFontAtlas*> atlases = text_atlases();
        for (const float width : {180.0f, 240.0f, 280.0f, 320.0f})
            for (const Case& c : cases) {
                copy_line_bounded(g_settings.theme, sizeof g_settings.theme, c.design);
                copy_line_bounded(g_settings.tab, sizeof g_settings.tab, c.tab);
                g_settings.bhide = c.bhide;
                g_details_notice_ms = c.details_notice ? 1 : 0;
                g_settings.x = 120;
                g_settings.y = 160;
                g_settings.w = width;
                g_settings.h = 420;
                g_pos_reset_pending = g_size_reset_pending = 1;
                companion_answers(fight_text(c.design, c.version));
                for (int i = 0; i < 4; ++i)
                    chinese_frame();
                const std::string text = translate(c.german); // in the language the frames took up
                const std::string what = "lang " + std::to_string(lang) + " " + c.design + " " + c.tab + " width " +
                                         std::to_string(int(width)) + ": \"" + text + "\"";
                const ImGuiWindow* meter = ImGui::FindWindowByName(meter_window_name(0));
                ASSERT_NE(meter, nullptr) << what;
                const std::vector<wrapped_lines::DrawnLine> lines =
                    wrapped_lines::drawn_lines(0, atlases, meter_window_name(0));
                const std::vector<const wrapped_lines::DrawnLine*> mine =
                    wrapped_lines::lines_of_text(lines, drawn_text::without_spaces(text));
                ASSERT_FALSE(mine.empty()) << what << ": not drawn whole";
                wrapped_lines::expect_wrapped_inside(mine, text, meter->InnerClipRect.Max.x, what);
            }
    }
}

// The pages a click on a row opens: a death whose cause the log does not know (the note in place of
// the cause), an enemy skill's and a player's cleanses (the figures' line): their texts wrap as the
// notices do, keeping "10 s", "5 Treffer" or "+1 selbst" on one line, in German, English and
// Chinese in narrow windows.
TEST_F(NoticeWrap, PagesOpenedByAClickWrapInsideTheWindow)
{
    struct Case {
        const char* tab;
        const char* records;
        bool (*opened)();
        std::string (*text)(); // in the language of the frames
    };
    const Case cases[] = {
        {"deaths",
         "XL\t0\t0\t12000\t1\t7\tAnna\tDruid\t#20c020\t1\t1\t?\t?\t0\n"
         "XR\t0\t0\t12000\t1\t7\tAnna\tDruid\t#20c020\t?\t?\t0\nXP\t-10000\t10000\nXP\t-900\t0\n",
         [] { return g_death_selection == 0; },
         [] { return translate("Ursache unbekannt (kein Treffer in den letzten 10 s)"); }},
        {"tskill", "KS\t736\t0\tFlamewave\t12300\t75\t5\t3\t1\t2\t6100\n"
                   "KP\t7\tAnna\tDruid\t#20c020\t1\t1\t12300\t5\t0\t1\t6100\n",
         [] { return !g_selected_skill.empty(); },
         [] {
             return format_short_number(12300) + " · " + format_translated("{} Treffer", "5", "") + " · " +
                    format_translated("Größter Treffer {}", format_short_number(6100), "");
         }},
        {"cleanse", "CL\t7\tAnna\tDruid\t#20c020\t1\t1\t61\t4\t2\t1900\t1400\t3100\tanna.1\n",
         [] { return g_selected_player == "7"; },
         [] {
             const CleanseRow& r = g_live_view.cleanse_rows.at(0);
             return format_translated("Cleanses {} (+{} selbst)", std::to_string(r.others_count),
                                      std::to_string(r.own_count)) +
                    " · " + format_translated("Strips {}", std::to_string(r.strip_count), "");
         }},
    };
    for (const int32_t lang : {1, 2, 3}) {
        g_settings.lang = lang;
        if (lang == 3) {
            ASSERT_NE(settle_chinese_font(), nullptr);
        }
        const std::vector<const ImFontAtlas*> atlases = text_atlases();
        for (const float width : {180.0f, 240.0f, 280.0f, 320.0f})
            for (const Case& c : cases) {
                copy_line_bounded(g_settings.theme, sizeof g_settings.theme, "classic");
                copy_line_bounded(g_settings.tab, sizeof g_settings.tab, c.tab);
                g_settings.dwclick = 1;
                g_settings.tb_fight = 1;
                g_settings.x = 120;
                g_settings.y = 160;
                g_settings.w = width;
                g_settings.h = 420;
                g_pos_reset_pending = g_size_reset_pending = 1;
                g_death_selection = -1;
                g_selected_skill.clear();
                g_selected_player.clear();
                companion_answers(companion_fight_text() + c.records);
                for (int i = 0; i < 4; ++i)
                    chinese_frame();
                const std::string what = "lang " + std::to_string(lang) + " " + c.tab + " width " +
                                         std::to_string(int(width));
                // The first row clicked, as a user opens its page.
                for (float y = g_settings.y + g_header_strip_height + 4; y < g_settings.y + 200 && !c.opened(); y += 4)
                    click_with(ImVec2(g_settings.x + 40, y), [this] { chinese_frame(); });
                ASSERT_TRUE(c.opened()) << what << ": no page opened";
                mouse = ImVec2(-1000, -1000);
                for (int i = 0; i < 3; ++i)
                    chinese_frame();
                const std::string text = c.text();
                const ImGuiWindow* meter = ImGui::FindWindowByName(meter_window_name(0));
                ASSERT_NE(meter, nullptr) << what;
                const std::vector<wrapped_lines::DrawnLine> lines =
                    wrapped_lines::drawn_lines(0, atlases, meter_window_name(0));
                const std::vector<const wrapped_lines::DrawnLine*> mine =
                    wrapped_lines::lines_of_text(lines, drawn_text::without_spaces(text));
                ASSERT_FALSE(mine.empty()) << what << ": \"" << text << "\" not drawn whole";
                wrapped_lines::expect_wrapped_inside(mine, text, meter->InnerClipRect.Max.x, what + ": \"" + text + "\"");
            }
    }
    g_death_selection = -1;
    g_selected_skill.clear();
    g_selected_player.clear();
}
