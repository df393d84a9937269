// Every glyph samples the atlas it comes from: with the Chinese atlas pushed around the frame, as the
// render callback pushes it for the Chinese interface or a Chinese name, the meter windows draw
// numbers in fonts of the loader's atlas (the compact view's big number, an embedded number font in
// the rows and the header's fight time). Read back from the drawn quads: the texture each glyph is
// drawn with against the atlas its texture rectangle belongs to, in every design.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/cjk_glyphs.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "meter/docking.h"
#include "services/fonts.h"
#include "tests/meter/header_test_support.h"
#include "tests/support/drawn_text.h"

using namespace header_test;

namespace {

// A current boss fight of 1:25 (the header's fight time) with a player of a Chinese name and the own row.
std::string fight_with_chinese_name(const char* design)
{
    return std::string("T\t") + design + "\nS\t1\t3\nPV\t31\n" +
           "F\tVale Guardian\t1\t85000\t1\t1\t900000\t13588\t\t0\t5000\t-1\n"
           "FL\t0\t1\tVale Guardian\t85000\t1\t1\n"
           "R\t7\t\xE6\x99\xA8\xE6\x9B\xA6\xE5\xAE\x88\xE6\x9C\x9B\tDruid\t#20c020\t1\t1\t5000\t5000\t425000\t47\t-1\tanna.1\n"
           "R\t8\tBo\tWeaver\t#c02020\t1\t0\t4000\t4000\t340000\t38\t-1\tbo.2\n"
           "R\t9\tCy\tScourge\t#2020c0\t2\t0\t3588\t3588\t305000\t15\t-1\t\n";
}

bool digit_codepoint(unsigned c) { return c >= '0' && c <= '9'; }

// `uv` is where `atlas` keeps what shapes sample: its white pixel, or an end of one of the lines that
// ImGui draws thick anti-aliased lines from.
bool shape_uv(const ImFontAtlas* atlas, ImVec2 uv)
{
    if (uv.x == atlas->TexUvWhitePixel.x && uv.y == atlas->TexUvWhitePixel.y)
        return true;
    for (const ImVec4& line : atlas->TexUvLines)
        if ((uv.x == line.x && uv.y == line.y) || (uv.x == line.z && uv.y == line.w))
            return true;
    return false;
}

} // namespace

class GlyphAtlases : public ChineseFontFrames<HeaderFrames> {
protected:
    void after_windows() override
    {
        if (docking)
            run_docking_step();
    }
    // The meter window and its child windows drawn in the last frame.
    static std::vector<ImGuiWindow*> meter_windows()
    {
        std::vector<ImGuiWindow*> out;
        ImGuiWindow* meter = ImGui::FindWindowByName(meter_window_name(0));
        for (ImGuiWindow* w : GImGui->Windows)
            if (meter && w->RootWindow == meter && w->LastFrameActive == ImGui::GetFrameCount())
                out.push_back(w);
        return out;
    }

    bool docking = false; // the docking step runs after the windows, as in the frame driver
};

// The compact view's big number (a font built at its size) and, with an embedded number font, the
// rows' values and the header's fight time come from the loader's atlas while the Chinese atlas is
// pushed: each of their quads is drawn with the texture of the atlas its glyph lies in, in every
// design, with the Chinese interface and with a German one that a Chinese name brought the atlas to.
TEST_F(GlyphAtlases, EveryDigitSamplesTheAtlasOfItsGlyph)
{
    struct Case {
        const char* tab;
        const char* fnum; // "": the numbers in the text font
        bool fight_time;  // the header's fight time is drawn in the number font
    };
    const Case cases[] = {{"compact", "", false}, {"compact", "inter", false}, {"dmg", "inter", true}};
    for (const int32_t lang : {3, 1}) {
        g_settings.lang = lang;
        if (lang == 1)
            collect_cjk_glyphs("\xE6\x99\xA8\xE6\x9B\xA6\xE5\xAE\x88\xE6\x9C\x9B"); // a name of the squad
        ASSERT_NE(settle_chinese_font(), nullptr) << "lang " << lang;
        for (const char* design : {"classic", "zevuzizuvo", "details", "fairy"})
            for (const Case& c : cases) {
                const std::string what = std::string("lang ") + std::to_string(lang) + " " + design + " " + c.tab +
                                         " fnum '" + c.fnum + "'";
                copy_line_bounded(g_settings.theme, sizeof g_settings.theme, design);
                copy_line_bounded(g_settings.tab, sizeof g_settings.tab, c.tab);
                copy_line_bounded(g_settings.fnum, sizeof g_settings.fnum, c.fnum);
                const bool compact = std::strcmp(c.tab, "compact") == 0;
                g_settings.x = 120;
                g_settings.y = 160;
                g_settings.w = compact ? 240.0f : 420.0f;
                g_settings.h = compact ? 86.0f : 300.0f;
                g_pos_reset_pending = g_size_reset_pending = 1;
                companion_answers(fight_with_chinese_name(design));
                chinese_frame();
                test_loader_deliver_fonts(loader);
                chinese_frame();
                test_loader_deliver_fonts(loader);
                chinese_frame();
                chinese_frame();
                // A name's glyphs may bring a new atlas: the one pushed in the last frame counts.
                const ImFont* chinese = chinese_font_to_push();
                ASSERT_NE(chinese, nullptr) << what;
                const ImFontAtlas* loader_atlas = ImGui::GetIO().Fonts;
                const ImFontAtlas* chinese_atlas = chinese->ContainerAtlas;
                ASSERT_NE(chinese_atlas->TexID, loader_atlas->TexID) << what;

                int loader_digits = 0, chinese_glyphs = 0, wrong = 0;
                std::string first_wrong;
                std::string loader_text; // the loader atlas' glyphs in drawing order
                for (ImGuiWindow* w : meter_windows())
                    for (const drawn_text::SampledGlyph& g :
                         drawn_text::sampled_glyphs(w->DrawList, {loader_atlas, chinese_atlas})) {
                        if (g.atlas == chinese_atlas)
                            ++chinese_glyphs;
                        if (g.atlas == loader_atlas) {
                            drawn_text::append_utf8(loader_text, g.codepoint);
                            loader_digits += digit_codepoint(g.codepoint) ? 1 : 0;
                        }
                        if (g.atlas && digit_codepoint(g.codepoint) && g.texture != g.atlas->TexID && wrong++ == 0)
                            first_wrong = std::string(1, char(g.codepoint)) + " at (" + std::to_string(g.min.x) + ", " +
                                          std::to_string(g.min.y) + ") from the " +
                                          (g.atlas == loader_atlas ? "Chinese" : "loader's") + " texture";
                    }
                EXPECT_EQ(wrong, 0) << what << ": digits sampled from another atlas than their glyph's, the first "
                                    << first_wrong;
                EXPECT_GT(chinese_glyphs, 0) << what << ": the window's texts in the Chinese font";
                EXPECT_GT(loader_digits, 0) << what << ": numbers in a font of the loader's atlas";
                if (c.fight_time) {
                    EXPECT_NE(loader_text.find("1:25"), std::string::npos)
                        << what << ": the fight time, in \"" << loader_text << "\"";
                }
            }
    }
}

// The meter window's toast lies on the foreground list, which starts every frame with the loader
// atlas' texture: with the Chinese atlas pushed, its glyphs and its box (drawn from the atlas' white
// pixel) sample the atlas they come from.
TEST_F(GlyphAtlases, TheToastSamplesTheAtlasOfItsFont)
{
    g_settings.lang = 3;
    ASSERT_NE(settle_chinese_font(), nullptr);
    copy_line_bounded(g_settings.theme, sizeof g_settings.theme, "details");
    copy_line_bounded(g_settings.tab, sizeof g_settings.tab, "dmg");
    companion_answers(fight_with_chinese_name("details"));
    chinese_frame();
    chinese_frame();
    ASSERT_TRUE(is_table_design());
    click_with(strip_button(3), [this] { chinese_frame(); }); // share: "list copied"
    ASSERT_EQ(g_toast_text, translate("Liste kopiert – in Discord einfügen"));
    const ImFont* chinese = chinese_font_to_push();
    ASSERT_NE(chinese, nullptr);
    const ImFontAtlas* loader_atlas = ImGui::GetIO().Fonts;
    const ImFontAtlas* chinese_atlas = chinese->ContainerAtlas;
    const ImDrawList* fg = ImGui::GetForegroundDrawList();

    int chinese_glyphs = 0, wrong = 0;
    for (const drawn_text::SampledGlyph& g : drawn_text::sampled_glyphs(fg, {loader_atlas, chinese_atlas})) {
        chinese_glyphs += g.atlas == chinese_atlas ? 1 : 0;
        wrong += g.atlas && g.texture != g.atlas->TexID ? 1 : 0;
    }
    EXPECT_GT(chinese_glyphs, 0) << "the toast in the Chinese font";
    EXPECT_EQ(wrong, 0) << "glyphs of the toast drawn from another atlas' texture";

    // The box's fill: its vertices' texture coordinates are the white pixel of the texture drawn with.
    int box = 0, off_white = 0;
    for (const ImDrawCmd& cmd : fg->CmdBuffer) {
        const ImFontAtlas* atlas = cmd.TextureId == chinese_atlas->TexID  ? chinese_atlas
                                   : cmd.TextureId == loader_atlas->TexID ? loader_atlas
                                                                          : nullptr;
        for (unsigned k = 0; k < cmd.ElemCount; ++k) {
            const ImDrawVert& v = fg->VtxBuffer[static_cast<int>(cmd.VtxOffset + fg->IdxBuffer[static_cast<int>(cmd.IdxOffset + k)])];
            if (v.col != 0xeb0c0a0au)
                continue;
            ++box;
            off_white += !atlas || v.uv.x != atlas->TexUvWhitePixel.x || v.uv.y != atlas->TexUvWhitePixel.y ? 1 : 0;
        }
    }
    EXPECT_GT(box, 0) << "the toast's box";
    EXPECT_EQ(off_white, 0) << "box vertices that sample no white pixel of their texture";
}

// The docking step's snap preview lies on the foreground list too: while a window is dragged near
// another with the Chinese atlas pushed, its fill, frame and edge (shapes on the atlas' white pixel
// and its lines) are drawn with the texture of the atlas they sample.
TEST_F(GlyphAtlases, TheSnapPreviewSamplesTheAtlasOfItsWhitePixel)
{
    g_settings.lang = 3;
    ASSERT_NE(settle_chinese_font(), nullptr);
    reset_docking_state();
    docking = true;
    g_settings.dock = 1;
    g_settings.x = 100, g_settings.y = 100, g_settings.w = 300, g_settings.h = 200;
    g_pos_reset_pending = g_size_reset_pending = 1;
    MeterWindowRecord& second = g_window_slots[1];
    second.used = 1;
    g_window_alpha[1] = 1.0f;
    second.settings.visible = 1;
    second.settings.x = 600, second.settings.y = 500, second.settings.w = 260, second.settings.h = 190;
    second.pos_reset_pending = second.size_reset_pending = 1;
    chinese_frame();
    chinese_frame();
    // Window 2 grabbed low in its middle and held 5 pixels below window 1.
    const ImVec2 grab(600 + 130, 500 + 190 - 24);
    mouse = grab;
    chinese_frame();
    mouse_down = true;
    chinese_frame();
    for (int i = 1; i <= 4; ++i) {
        mouse = ImVec2(grab.x + (120.0f - 600.0f) * float(i) / 4.0f, grab.y + (305.0f - 500.0f) * float(i) / 4.0f);
        chinese_frame();
    }
    const ImFont* chinese = chinese_font_to_push();
    ASSERT_NE(chinese, nullptr);
    const ImFontAtlas* loader_atlas = ImGui::GetIO().Fonts;
    const ImFontAtlas* chinese_atlas = chinese->ContainerAtlas;
    const ImDrawList* fg = ImGui::GetForegroundDrawList();
    int preview = 0, off_white = 0;
    for (const ImDrawCmd& cmd : fg->CmdBuffer) {
        const ImFontAtlas* atlas = cmd.TextureId == chinese_atlas->TexID  ? chinese_atlas
                                   : cmd.TextureId == loader_atlas->TexID ? loader_atlas
                                                                          : nullptr;
        for (unsigned k = 0; k < cmd.ElemCount; ++k) {
            const ImDrawVert& v = fg->VtxBuffer[static_cast<int>(cmd.VtxOffset + fg->IdxBuffer[static_cast<int>(cmd.IdxOffset + k)])];
            if ((v.col & 0x00ffffffu) != 0x0040ccffu) // the preview's gold
                continue;
            ++preview;
            off_white += !atlas || !shape_uv(atlas, v.uv) ? 1 : 0;
        }
    }
    mouse_down = false;
    chinese_frame();
    mouse = ImVec2(-1000, -1000);
    chinese_frame();
    EXPECT_GT(preview, 0) << "the snap preview while the window is held near another";
    EXPECT_EQ(off_white, 0) << "preview vertices that sample no shape of their texture's atlas";
    EXPECT_STREQ(second.settings.dk, "1b") << "dropped, it snaps below window 1";
    docking = false;
    reset_docking_state();
}
