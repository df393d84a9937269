// Sections 8 to 14 and the loader-tab panel, driven through ImGui's input: the font size slider,
// the default-pictures confirmation, the side-overlay position reset, and where the panel differs
// from the options window (size reset, test mode, its toast time).
#include <algorithm>
#include <mutex>

#include "core/toast.h"
#include "core/ui_text.h"
#include "meter/meter_window.h"
#include "meter/side_overlays.h"
#include "options/options_sections.h"
#include "services/companion_link.h"
#include "tests/options/options_frames.h"
#include "tests/support/drawn_text.h"
#include "uikit/drawing_kit.h"

class SectionsB : public OptionsFrames {};

TEST_F(SectionsB, FontSizeNineIsTheDefaultSize)
{
    struct Case {
        int32_t before;
        const char* typed;
        int32_t after;
    } cases[] = {
        {0, "9", 0}, {0, "10", 10}, {14, "9", 0}, {0, "40", 28}, {0, "3", 0}, {12, "nan", 12},
    };
    for (const Case& c : cases) {
        g_settings.fsize = c.before;
        g_options_open = 0;
        frames(2);
        open_on(8);
        type_into("##o_fsize", c.typed);
        EXPECT_EQ(g_settings.fsize, c.after) << c.before << " <- " << c.typed;
    }
}

// The help texts of sections 8 and 14 in German, in the loader's font, at every size of the options
// window (on a display of 1280 x 720, which the larger ones fill): a line break falls between words
// only, so "2.0" stays whole and no line begins with the ")." or the closing quote mark of the line
// before.
TEST_F(SectionsB, HelpTextsBreakBetweenWordsOnly)
{
    ASSERT_TRUE(use_sandbox_loader_font(loader));
    g_settings.lang = 1;
    for (const int section : {8, 14}) {
        for (float scale = 0.7f; scale <= 1.6f; scale += 0.02f) {
            g_settings.oscale = scale;
            open_on(section);
            const ImGuiWindow* w = ImGui::FindWindowByName("###qelopt");
            ASSERT_NE(w, nullptr);
            std::vector<ImGuiWindow*> lists = {const_cast<ImGuiWindow*>(w)};
            for (ImGuiWindow* child : w->DC.ChildWindows)
                lists.push_back(child);
            for (const ImGuiWindow* l : lists) {
                const std::vector<std::string> runs = drawn_text::runs(l->DrawList);
                int quotes = 0; // before this run: an odd count leaves a quotation open
                for (size_t i = 0; i < runs.size(); ++i) {
                    const char first = runs[i][0];
                    EXPECT_TRUE(first != ')' && first != '.' && first != ',' && (first != '"' || quotes % 2 == 0))
                        << "section " << section << " at scale " << scale << ": a line begins with " << runs[i];
                    quotes += static_cast<int>(std::count(runs[i].begin(), runs[i].end(), '"'));
                    if (i > 0 && runs[i - 1].size() >= 2 && runs[i - 1].compare(runs[i - 1].size() - 2, 2, "2.") == 0) {
                        EXPECT_NE(first, '0') << "section " << section << " at scale " << scale << ": "
                                              << runs[i - 1] << " / " << runs[i];
                    }
                }
            }
        }
    }
}

static size_t queued_posts(const char* path, const char* body)
{
    std::lock_guard<std::mutex> lock(g_link_lock);
    size_t n = 0;
    for (const CompanionPost& p : g_companion_posts)
        n += p.path == path && p.body == body;
    return n;
}

TEST_F(SectionsB, DefaultPicturesAskFirstAndPostOnce)
{
    g_live_view.is_local = 0; // the companion supplies the view
    open_on(9);
    EXPECT_FALSE(has("Bild 1 deutlicher ab"));
    click("Standardbilder");
    ASSERT_TRUE(has("Ja, einsetzen"));
    EXPECT_EQ(queued_posts("/api/design/defaults", "{}"), 0u);
    click("Ja, einsetzen");
    EXPECT_EQ(queued_posts("/api/design/defaults", "{}"), 1u);
    EXPECT_EQ(g_toast_text, translate("Standardbilder eingesetzt"));
    EXPECT_TRUE(has("Standardbilder"));
    EXPECT_FALSE(has("Ja, einsetzen"));
    click("Standardbilder");
    click("Abbrechen");
    EXPECT_EQ(queued_posts("/api/design/defaults", "{}"), 1u);

    // A local view without the companion's design file edits the values here and offers no pictures.
    g_live_view.is_local = 1;
    frame();
    EXPECT_FALSE(has("Standardbilder"));
    EXPECT_TRUE(has("Bild 1 deutlicher ab"));
    type_into("Stufe 2 ab", "999999");
    EXPECT_FLOAT_EQ(g_settings.wt1, 200000.0f);
}

TEST_F(SectionsB, SideOverlayPositionsResetTogether)
{
    g_settings.st_x = g_settings.st_y = 10;
    g_settings.cd_x = g_settings.cd_y = 20;
    g_settings.su_x = g_settings.su_y = 30;
    open_on(13);
    click("Positionen zurücksetzen");
    for (float v : {g_settings.st_x, g_settings.st_y, g_settings.cd_x, g_settings.cd_y, g_settings.su_x,
                    g_settings.su_y})
        EXPECT_FLOAT_EQ(v, -1.0f);
    EXPECT_EQ(g_side_pos_reset_pending, 1);
}

static void panel_frame()
{
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(760, 700));
    ImGui::Begin("Loader options##test", nullptr, ImGuiWindowFlags_NoSavedSettings);
    render_options_tab();
    ImGui::End();
}

class OptionsPanel : public OptionsFrames {};

TEST_F(OptionsPanel, DiffersFromTheOptionsWindowWhereItShould)
{
    frames(2, panel_frame);
    click_with(panel_frame, "Fenster");
    g_settings.w = g_settings.h = 100;
    click_with(panel_frame, "Größe zurücksetzen");
    EXPECT_FLOAT_EQ(g_settings.w, 520);
    EXPECT_FLOAT_EQ(g_settings.h, 520);
    EXPECT_EQ(g_size_reset_pending, 1);

    click_with(panel_frame, "Aussehen");
    g_settings_dirty = 0;
    ASSERT_EQ(g_test_mode, 0);
    click_with(panel_frame, "Testmodus (10 erfundene Spieler)");
    EXPECT_EQ(g_test_mode, 1);
    EXPECT_EQ(g_settings_dirty, 0) << "test mode is no setting";

    // The toast stays for less than 4000 ms (the frame advances the clock by 16 ms first).
    show_toast("Geleert");
    g_toast_time = platform::tick_ms64() + 16 - 3999;
    frame(panel_frame);
    EXPECT_TRUE(has("toast"));
    g_toast_time = platform::tick_ms64() + 16 - 4000;
    frame(panel_frame);
    EXPECT_FALSE(has("toast"));
}
