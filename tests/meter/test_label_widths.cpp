// Labels that sit in widths of their own (the view picker's entries, the toolbar's combos, the table
// headers, the options' section list) widen to their text: read back from the draw lists of
// headless frames, in German and English at 13 to 18 pixels, with a wide proportional font of the
// embedded set as the loader's font.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/options_window.h"
#include "core/ui_text.h"
#include "fonts/embedded_fonts.h"
#include "options/options_frame.h"
#include "tests/meter/header_test_support.h"
#include "tests/support/drawn_text.h"

using namespace header_test;

namespace {

// Adds an embedded font to the context's atlas at `size` and makes it the default font, as the
// loader's font is.
void use_loader_font(const char* key, float size)
{
    for (const EmbeddedFontRow& r : k_embedded_fonts)
        if (std::strcmp(r.key, key) == 0) {
            ImGuiIO& io = ImGui::GetIO();
            void* copy = ImGui::MemAlloc(r.size());
            std::memcpy(copy, r.data, r.size());
            io.FontDefault = io.Fonts->AddFontFromMemoryTTF(copy, static_cast<int>(r.size()), size);
            unsigned char* pixels = nullptr;
            int w = 0, h = 0;
            io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
            return;
        }
    FAIL() << "no embedded font " << key;
}

// `text` shows in full in a window drawn in the last frame whose root is `root` (null: any).
bool shown(const ImGuiWindow* root, const std::string& text)
{
    for (const ImGuiWindow* w : GImGui->Windows)
        if (w->LastFrameActive == ImGui::GetFrameCount() && (!root || w->RootWindow == root) &&
            drawn_text::shows(w->DrawList, text))
            return true;
    return false;
}

std::string with_design(const char* design, const std::string& rest)
{
    return std::string("T\t") + design + companion_fight_text().substr(std::strlen("T\tdetails")) + rest;
}

} // namespace

class LabelWidths : public HeaderFrames {
protected:
    void TearDown() override
    {
        ImGui::GetIO().FontDefault = nullptr;
        g_options_open = 0;
        HeaderFrames::TearDown();
    }
    ImGuiWindow* meter() { return window(meter_window_name(0)); }
    // Options frames with the mouse at `at`, the wheel turned by `wheel` in the first.
    void options_frames(ImVec2 at = ImVec2(-1000, -1000), float wheel = 0.0f)
    {
        for (int i = 0; i < 2; ++i) {
            ImGuiIO& io = ImGui::GetIO();
            io.MousePos = at;
            io.MouseWheel = i == 0 ? wheel : 0.0f;
            ImGui::NewFrame();
            draw_options_window();
            ImGui::Render();
        }
    }
};

TEST_F(LabelWidths, WidenToTheirTextInBothLanguagesAt13To18Pixels)
{
    const std::string defence = "DR\t7\tAnna\t#20c020\t1\t1\t0\t2\t5\t1\t0\t0\tDruid\n";
    for (int32_t lang : {1, 2})
        for (int size = 13; size <= 18; ++size) {
            use_loader_font("michroma", static_cast<float>(size));
            g_settings.lang = lang;
            const std::string what = std::string(lang == 1 ? "German " : "English ") + std::to_string(size) + " px: ";

            // The view picker of the strip.
            std::strcpy(g_settings.theme, "details");
            std::strcpy(g_settings.tab, "dmg");
            companion_answers(with_design("details", ""));
            frame();
            frame();
            click(strip_button(2));
            frame(); // a popup sizes itself in its first frame and shows in the next
            ASSERT_NE(top_popup(), nullptr) << what << "no view picker";
            for (const char* label : {"Boons erzeugt (Gruppe)", "Boons erzeugt (Squad)", "Cleanses & Strips"})
                EXPECT_TRUE(shown(top_popup(), translate(label))) << what << translate(label);
            mouse = ImVec2(5, 5);
            click(mouse);

            // The toolbar's view and design combos, and a table's headers.
            std::strcpy(g_settings.theme, "zevuzizuvo");
            std::strcpy(g_settings.tab, "def");
            companion_answers(with_design("zevuzizuvo", defence));
            frame();
            frame();
            EXPECT_TRUE(shown(meter(), "Zevuzizuvo")) << what << "design combo";
            EXPECT_TRUE(shown(meter(), translate("Verteidigung"))) << what << "view combo";
            for (const char* header : {"Downs", "Tode", "Rollen", "Geblockt"})
                EXPECT_TRUE(shown(meter(), translate(header))) << what << translate(header);
            std::strcpy(g_settings.tab, "debuff");
            frame();
            frame();
            EXPECT_TRUE(shown(meter(), translate("Debuffs am Boss"))) << what << "view combo";

            // The options' section list.
            g_options_open = 1;
            g_options_section = 0;
            options_frames();
            const ImGuiWindow* options = ImGui::FindWindowByName("###qelopt");
            ASSERT_NE(options, nullptr);
            // The list's foot, scrolled into view where the list is taller than its room.
            options_frames(ImVec2(options->Pos.x + 30, options->Pos.y + 120), -20.0f);
            for (const char* name : {"Profile & Vorlagen", "Streamer-Werkzeuge", "Designs & Schriften"})
                EXPECT_TRUE(shown(options, translate(name))) << what << translate(name);
            g_options_open = 0;
            options_frames();
        }
}

// The options window is laid out for a 16-pixel font; with the sandbox's loader font at 17 and 18
// pixels no row of any section is cut at the side of its column or of the window.
TEST_F(LabelWidths, OptionRowsKeepTheirRoomWithALargerLoaderFont)
{
    for (int32_t lang : {1, 2})
        for (int size = 16; size <= 18; ++size) {
            use_loader_font("firasans", static_cast<float>(size));
            g_settings.lang = lang;
            companion_answers(with_design("details", "")); // a model read in this language
            frame();
            frame();
            for (int32_t section = 0; section < 15; ++section) {
                g_options_open = 1;
                g_options_section = section;
                options_frames();
                const ImGuiWindow* options = ImGui::FindWindowByName("###qelopt");
                ASSERT_NE(options, nullptr);
                for (const ImGuiWindow* w : GImGui->Windows)
                    if (w->LastFrameActive == ImGui::GetFrameCount() && w->RootWindow == options)
                        for (const std::string& cut : drawn_text::cut_at_a_side(w->DrawList))
                            ADD_FAILURE() << (lang == 1 ? "German " : "English ") << size << " px, section "
                                          << section << ": " << cut;
            }
            g_options_open = 0;
            options_frames();
        }
}
