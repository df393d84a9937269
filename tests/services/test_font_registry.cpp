// The embedded-font registry: the choice list, lookups by setting value, lazy registration with the
// loader, resize on a size change, release when the options close.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "addon/addon.h"
#include "addon/frame.h"
#include "core/addon_state.h"
#include "core/frame_state.h"
#include "core/settings.h"
#include "services/fonts.h"
#include "tools/loader/test_loader.h"

namespace {

// Gives each test a fresh loader and default settings. g_loader_api points into that loader
// object, so a test can change loader->api and the code under test sees the change at once.
class FontRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        loader = test_loader_create(true);
        g_loader_api = &loader->api;
        g_nexus_link = nullptr;
        reset_settings_to_defaults();
        build_font_lists();
    }
    void TearDown() override
    {
        // The fonts are released first, while g_loader_api still points at a living loader; the
        // pointers are cleared before the loader they lead to is destroyed.
        release_fonts_at_unload();
        g_loader_api = nullptr;
        g_nexus_link = nullptr;
        test_loader_destroy(loader);
    }
    // The loader calls of one kind made since the last look.
    std::vector<std::string> calls(const char* prefix)
    {
        std::vector<std::string> out;
        const auto all = test_loader_calls(loader);
        // rfind with position 0 can match only at the start, so this is a prefix test.
        for (size_t i = seen; i < all.size(); ++i)
            if (all[i].rfind(prefix, 0) == 0)
                out.push_back(all[i]);
        // The mark moves past every call, also those of another kind: what the prefix left out is
        // not returned by a later look either.
        seen = all.size();
        return out;
    }
    void forget_calls() { seen = test_loader_calls(loader).size(); }
    TestLoader* loader = nullptr;
    size_t seen = 0;
};

} // namespace

TEST_F(FontRegistry, SixtyChoicesInGroupOrderAndCapitalIds)
{
    build_font_lists(); // a second (and every later) call changes nothing
    // The 56 embedded fonts and the loader's own four make the 60 choices; the loader's four have
    // no registry entry.
    ASSERT_EQ(g_font_registry.size(), 56u);
    ASSERT_EQ(g_font_choices.size(), 60u);
    const char* loader_keys[] = {"nexus", "meno", "menobig", "fira"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(g_font_choices[i].key, loader_keys[i]);
        EXPECT_STREQ(g_font_choices[i].group, "nexus");
    }
    EXPECT_STREQ(g_font_choices[2].label, "Menomonia gro\xC3\x9F");
    // Groups follow each other once, in this order; "mono" leads the pixel fonts.
    std::vector<std::string> groups;
    // A name is added only where the group changes, so a group split in two places would be listed
    // twice and fail the comparison.
    for (const FontChoice& c : g_font_choices)
        if (groups.empty() || groups.back() != c.group)
            groups.push_back(c.group);
    EXPECT_EQ(groups, (std::vector<std::string>{"nexus", "klar", "schmal", "gaming", "fantasy", "fun", "pixel"}));
    const auto first_pixel = std::find_if(g_font_choices.begin(), g_font_choices.end(),
                                          [](const FontChoice& c) { return std::strcmp(c.group, "pixel") == 0; });
    EXPECT_STREQ(first_pixel->key, "mono");
    // The pixel group is the last one, so the distance to the end is its size: "mono" and five
    // more.
    EXPECT_EQ(g_font_choices.end() - first_pixel, 6);

    struct Id {
        const char* key;
        const char* id;
    };
    for (const Id& c : {Id{"opensans", "QEL_FONT_OPENSANS"}, Id{"exo2", "QEL_FONT_EXO2"},
                        Id{"vt323", "QEL_FONT_VT323"}, Id{"inter", "QEL_FONT_INTER"}}) {
        const auto e = std::find_if(g_font_registry.begin(), g_font_registry.end(),
                                    [&](const FontRegistryEntry& r) { return std::strcmp(r.key, c.key) == 0; });
        ASSERT_NE(e, g_font_registry.end());
        EXPECT_EQ(e->id, c.id);
        // Building the lists registers nothing; that waits for the first lookup.
        EXPECT_EQ(e->registered, 0);
    }
}

TEST_F(FontRegistry, LookupsThatNameNoEmbeddedFontNeverRegister)
{
    // The cast gives the list one element type, which a bare nullptr beside string literals would
    // prevent. Names match exactly: a capital letter or a trailing space is enough to miss
    // "inter".
    for (const char* name : {static_cast<const char*>(nullptr), "", "nexus", "same", "Inter", "INTER", "inter ",
                             "unknown"}) {
        EXPECT_EQ(find_font_by_name(name), nullptr) << (name ? name : "null");
    }
    // A font asked for but not delivered also reads null, so only the call log proves that nothing
    // was registered.
    EXPECT_TRUE(calls("font_").empty());
}

TEST_F(FontRegistry, FirstUseRegistersOnceAndTheDeliveredFontComesBack)
{
    EXPECT_EQ(find_font_by_name("inter"), nullptr); // asked for, not delivered yet
    EXPECT_EQ(find_font_by_name("inter"), nullptr);
    // Two lookups, one request: a font still waiting for delivery is not asked for again.
    EXPECT_EQ(calls("font_"), (std::vector<std::string>{"font_add_from_memory QEL_FONT_INTER"}));
    ASSERT_EQ(loader->pending_fonts.size(), 1u);
    EXPECT_FLOAT_EQ(loader->pending_fonts[0].size, 16.0f);
    test_loader_deliver_fonts(loader);
    ImFont* inter = find_font_by_name("inter");
    ASSERT_NE(inter, nullptr);
    EXPECT_FLOAT_EQ(inter->FontSize, 16.0f);
    EXPECT_TRUE(calls("font_").empty());
}

TEST_F(FontRegistry, SizeChangeResizesEachRegisteredFontOnce)
{
    // Neither font is delivered in this test, so the resize below must reach fonts that are only
    // registered.
    find_font_by_name("inter");
    find_font_by_name("vt323");
    forget_calls();
    g_settings.fsize = 18;
    // Six lookups in three frames may cause just two resizes, one for each font.
    for (int frame = 0; frame < 3; ++frame) {
        find_font_by_name("inter");
        find_font_by_name("vt323");
    }
    EXPECT_EQ(calls("font_"), (std::vector<std::string>{"font_resize QEL_FONT_INTER 18.000000",
                                                        "font_resize QEL_FONT_VT323 18.000000"}));
    find_font_by_name("cinzel"); // a new one is registered at the new size straight away
    EXPECT_EQ(calls("font_"), (std::vector<std::string>{"font_add_from_memory QEL_FONT_CINZEL"}));
    EXPECT_FLOAT_EQ(loader->pending_fonts.back().size, 18.0f);
}

TEST_F(FontRegistry, LoaderFontsComeFromItsLinkBlock)
{
    EXPECT_EQ(find_font_by_name("meno"), nullptr) << "no link block: no font";
    // With the pointer null, the lookups below have to fetch the block added next from the loader.
    g_nexus_link = nullptr;
    auto* block = reinterpret_cast<LoaderLinkBlock*>(test_loader_add_data_link(loader, "DL_NEXUS_LINK", sizeof(LoaderLinkBlock)));
    ImFont fonts[3];
    block->font = &fonts[0];
    block->font_big = &fonts[1];
    block->font_ui = &fonts[2];
    EXPECT_EQ(find_font_by_name("meno"), &fonts[0]);
    EXPECT_EQ(find_font_by_name("menobig"), &fonts[1]);
    EXPECT_EQ(find_font_by_name("fira"), &fonts[2]);
    EXPECT_TRUE(calls("font_").empty());
    // The block holds addresses of the local fonts, which end with this test body, before TearDown
    // runs its release.
    g_nexus_link = nullptr;
}

TEST_F(FontRegistry, ClosingTheOptionsReleasesEveryHoveredFontNotInUse)
{
    std::strcpy(g_settings.font, "inter");
    // "same" names no font of its own, so two of the five fonts looked up below are in use and
    // three are released.
    std::strcpy(g_settings.fnum, "same");
    std::strcpy(g_settings.fhead, "cinzel");
    for (const char* key : {"inter", "cinzel", "orbitron", "bangers", "vt323"})
        find_font_by_name(key);
    // Without delivery the kept fonts would read null too, and the checks below could not tell
    // them from released ones.
    test_loader_deliver_fonts(loader);
    forget_calls();
    release_fonts_not_in_use();
    EXPECT_EQ(calls("font_"), (std::vector<std::string>{"font_release QEL_FONT_ORBITRON", "font_release QEL_FONT_BANGERS",
                                                        "font_release QEL_FONT_VT323"}));
    EXPECT_NE(find_font_by_name("inter"), nullptr);
    EXPECT_NE(find_font_by_name("cinzel"), nullptr);
    EXPECT_EQ(find_font_by_name("orbitron"), nullptr);
    EXPECT_EQ(calls("font_"), (std::vector<std::string>{"font_add_from_memory QEL_FONT_ORBITRON"}))
        << "a released font is registered again on its next lookup";
}

TEST_F(FontRegistry, WithoutTheLoadersFontCallsEmbeddedFontsStayUnavailable)
{
    loader->api.font_add_from_memory = nullptr;
    // Asked for directly, a known key gives null when the loader has no call to add it.
    EXPECT_EQ(get_embedded_font("inter"), nullptr);
    EXPECT_TRUE(calls("font_").empty());
}
