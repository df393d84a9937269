// The test loader's fonts, which the sandbox's pictures show: its own three fonts built from an
// embedded font, and the fonts an add-on adds, resizes and releases through the table, built into
// the one atlas and handed back through the receive callback.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include <imgui.h>

#include "fonts/embedded_fonts.h"
#include "tools/loader/test_loader.h"

namespace {

const EmbeddedFontRow& font_row(const char* key)
{
    for (const EmbeddedFontRow& row : k_embedded_fonts)
        if (std::strcmp(row.key, key) == 0)
            return row;
    ADD_FAILURE() << "no embedded font " << key;
    return k_embedded_fonts[0];
}

std::map<std::string, ImFont*>& received()
{
    static std::map<std::string, ImFont*> fonts;
    return fonts;
}
void receive(const char* id, ImFont* font) { received()[id] = font; }

class LoaderFonts : public ::testing::Test {
protected:
    void SetUp() override
    {
        received().clear();
        loader = test_loader_create(true);
        block = reinterpret_cast<LoaderLinkBlock*>(test_loader_add_data_link(loader, "DL_NEXUS_LINK", sizeof(LoaderLinkBlock)));
        const EmbeddedFontRow& fira = font_row("firasans");
        ASSERT_TRUE(test_loader_use_loader_fonts(loader, fira.data, fira.size()));
    }
    void TearDown() override { test_loader_destroy(loader); }

    void add(const char* id, const char* key, float size)
    {
        const EmbeddedFontRow& row = font_row(key);
        ImFontConfig config;
        config.FontDataOwnedByAtlas = false;
        loader->api.font_add_from_memory(id, size, row.data, row.size(), receive, &config);
    }
    static float advance(ImFont* font, ImWchar c) { return font->FindGlyph(c)->AdvanceX; }

    TestLoader* loader = nullptr;
    LoaderLinkBlock* block = nullptr;
};

} // namespace

TEST_F(LoaderFonts, TheLoadersFontsAreTheDefaultAndTheLinkBlocksAtTheirUsualSizes)
{
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    ASSERT_EQ(atlas->Fonts.Size, 3);
    EXPECT_EQ(block->font, atlas->Fonts[0]);
    EXPECT_EQ(block->font_big, atlas->Fonts[1]);
    EXPECT_EQ(block->font_ui, atlas->Fonts[2]);
    EXPECT_EQ(ImGui::GetIO().FontDefault, block->font);
    EXPECT_FLOAT_EQ(block->font->FontSize, 16.0f);
    EXPECT_FLOAT_EQ(block->font_big->FontSize, 24.0f);
    // A proportional font with the German letters and the dash of the add-on's texts.
    EXPECT_GT(advance(block->font, 'W'), 1.5f * advance(block->font, 'i'));
    for (ImWchar c : {ImWchar(0x00E4), ImWchar(0x00DF), ImWchar(0x2013)})
        EXPECT_NE(block->font->FindGlyphNoFallback(c), nullptr) << c;

    const unsigned char garbage[64] = {};
    EXPECT_FALSE(test_loader_use_loader_fonts(loader, garbage, sizeof garbage))
        << "a file that gives no font is refused";
}

TEST_F(LoaderFonts, AddedFontsAreBuiltResizedInPlaceAndReleasedBetweenFrames)
{
    add("QEL_FONT_INTER", "inter", 16);
    add("QEL_FONT_CINZEL", "cinzel", 16);
    EXPECT_TRUE(received().empty()) << "nothing is built before the frame boundary";
    test_loader_deliver_fonts(loader);
    ImFont* inter = received()["QEL_FONT_INTER"];
    ImFont* cinzel = received()["QEL_FONT_CINZEL"];
    ASSERT_NE(inter, nullptr);
    ASSERT_NE(cinzel, nullptr);
    EXPECT_NE(inter, cinzel);
    EXPECT_FLOAT_EQ(inter->FontSize, 16.0f);
    const float w16 = advance(inter, 'W');

    // A resize builds the font again at the new size; the ImFont stays, the callback says so again.
    const uint32_t generation = loader->atlas_generation;
    loader->api.font_resize("QEL_FONT_INTER", 24);
    received().clear();
    test_loader_deliver_fonts(loader);
    EXPECT_EQ(received()["QEL_FONT_INTER"], inter);
    EXPECT_FLOAT_EQ(inter->FontSize, 24.0f);
    EXPECT_NEAR(advance(inter, 'W'), w16 * 1.5f, 1.0f);
    EXPECT_GT(loader->atlas_generation, generation) << "the renderer uploads the atlas again";

    // A release takes the font out of the atlas; every other font keeps its glyphs.
    loader->api.font_release("QEL_FONT_CINZEL", receive);
    test_loader_deliver_fonts(loader);
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    EXPECT_EQ(atlas->Fonts.Size, 4);
    for (ImFont* f : atlas->Fonts)
        EXPECT_NE(f, cinzel);
    EXPECT_FLOAT_EQ(inter->FontSize, 24.0f);
    EXPECT_NEAR(advance(inter, 'W'), w16 * 1.5f, 1.0f);
    EXPECT_FLOAT_EQ(block->font->FontSize, 16.0f);
    EXPECT_EQ(block->font, atlas->Fonts[0]);

    // Added again after the release: a new font at the size asked for, even when resized before
    // the frame boundary.
    add("QEL_FONT_CINZEL", "cinzel", 16);
    loader->api.font_resize("QEL_FONT_CINZEL", 20);
    test_loader_deliver_fonts(loader);
    ASSERT_NE(received()["QEL_FONT_CINZEL"], nullptr);
    EXPECT_FLOAT_EQ(received()["QEL_FONT_CINZEL"]->FontSize, 20.0f);
}
