// What a text's glyphs show of their colour on the screen: the measure the shades aim at is the one a
// user's screen reaches, the drawn text's pixels sampled from the atlas as the GPU samples them, in
// the loader's font at its own size and scaled, and in the Chinese font after its atlas has made
// its texture.
#include <gtest/gtest.h>

#include <imgui.h>

#include <string>

#include "addon/addon.h"
#include "core/addon_state.h"
#include "core/cjk_glyphs.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "platform/clock.h"
#include "services/fonts.h"
#include "tests/support/chinese_font.h"
#include "tests/support/drawn_text.h"
#include "tools/loader/test_loader.h"

namespace {

class GlyphCoverage : public ::testing::Test {
protected:
    void SetUp() override
    {
        loader = test_loader_create(true);
        g_loader_api = &loader->api;
        platform::install_manual_clock(1'000'000);
        set_font_texture_factory(&textures);
        reset_settings_to_defaults();
        init_glyph_lock();
        reset_cjk_glyphs_for_test();
    }
    void TearDown() override
    {
        release_fonts_at_unload();
        set_font_texture_factory(nullptr);
        g_loader_api = nullptr;
        platform::remove_manual_clock();
        test_loader_destroy(loader);
        reset_cjk_glyphs_for_test();
        g_ui_language_chinese = -1;
    }
    // The coverage that `text` in `font` at `size`, drawn at a place between pixels, reaches on its
    // pixels: their 90th percentile, read from the draw list against `pixels`.
    static float drawn(ImFont* font, float size, const std::string& text, const drawn_text::Pictures& pixels)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1200, 400);
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1200, 400));
        ImGui::Begin("coverage", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->PushTextureID(font->ContainerAtlas->TexID);
        const unsigned first = static_cast<unsigned>(dl->IdxBuffer.Size);
        dl->AddText(font, size, ImVec2(40.6f, 60.3f), 0xffffffffu, text.c_str());
        const size_t glyphs = static_cast<size_t>(dl->IdxBuffer.Size - static_cast<int>(first)) / 6;
        const float c = drawn_text::drawn_coverage(dl, first, glyphs, pixels);
        dl->PopTextureID();
        ImGui::End();
        ImGui::EndFrame();
        return c;
    }
    static void expect_as_drawn(ImFont* font, float size, const std::string& text, const drawn_text::Pictures& pixels)
    {
        const float seen = drawn(font, size, text, pixels);
        ASSERT_GT(seen, 0.0f) << text << " at " << size;
        const float measured = text_glyph_coverage(font, size, text);
        // Read at the lower edge of bins four 255ths wide, each glyph's pen placed to a 64th of a
        // pixel: a 255th or two more than the screen shows at most, four less.
        EXPECT_LE(measured, seen + 2.5f / 255.0f) << text << " at " << size;
        EXPECT_GE(measured, seen - 5.0f / 255.0f) << text << " at " << size;
    }

    TestLoader* loader = nullptr;
    PixelKeepingTextures textures;
};

} // namespace

TEST_F(GlyphCoverage, ATextReachesWhatItsDrawnPixelsReach)
{
    // The loader's pixel font on whole pixels at its own size, and scaled, where the advances carry
    // each glyph to fractions of a pixel (a "-" whose stroke falls on a half pixel).
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    drawn_text::Pictures pixels;
    ASSERT_TRUE(drawn_text::add_atlas_pixels(pixels, atlas));
    ImFont* font = atlas->Fonts[0];
    const char* const texts[] = {"Utility 1/2", "fehlt", "-", "3/0", "1.4  (31.5 %)", "Brakk Ironhide", "69,8k 13%"};
    for (const float size : {font->FontSize, 12.0f, 16.0f, 28.0f})
        for (const char* text : texts)
            expect_as_drawn(font, size, text, pixels);
}

TEST_F(GlyphCoverage, AChineseTextKeepsItsMeasureAfterItsAtlasMadeItsTexture)
{
    g_settings.lang = 3;
    g_ui_language_chinese = 1;
    collect_cjk_glyphs("\xE5\xBC\xA0\xE4\xBC\x9F"); // 张伟
    for (int i = 0; i < 3; ++i) {
        update_cjk_font();
        wait_for_font_builds();
    }
    update_cjk_font();
    ImFont* font = g_active_font_slot >= 0 ? g_font_slots[g_active_font_slot].font : nullptr;
    ASSERT_NE(font, nullptr);
    ASSERT_NE(textures.pixels.count(font->ContainerAtlas->TexID), 0u);
    for (const char* text : {"\xE5\xBC\xA0\xE4\xBC\x9F", "\xE5\x85\xA8\xE9\x83\xA8"}) // 张伟, 全部
        expect_as_drawn(font, font->FontSize, text, textures.pixels);
}
