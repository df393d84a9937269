// The design choice and the palette of each design.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "platform/clock.h"
#include "services/companion_link.h"
#include "uikit/palette.h"

namespace {

DesignChoiceInputs choice(const char* model, const char* theme, bool lacks_details = false, bool lacks_fairy = false)
{
    DesignChoiceInputs in;
    in.model_design = model;
    in.theme = theme;
    in.lacks_details = lacks_details;
    in.lacks_fairy = lacks_fairy;
    return in;
}

PaletteInputs palette_inputs(const char* model, float opacity = 1.0f, const char* bgc = "", int32_t fy_br = 100,
                             const char* theme = "details")
{
    PaletteInputs in;
    in.design = choice(model, theme);
    in.opacity = opacity;
    in.bgc = bgc;
    in.fy_br = fy_br;
    return in;
}

MeterPalette palette_for(const PaletteInputs& in)
{
    MeterPalette p;
    p.picture_design = p.table_design = p.fairy = 1; // stale flags must be cleared
    p.cell_text = 0x12345678;
    return fill_theme_palette(p, in);
}

std::string hex(uint32_t v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%08x", v);
    return b;
}

} // namespace

TEST(DesignChoice, ModelDesignThemeAndCompanionAge)
{
    struct Case {
        const char* model;
        const char* theme;
        bool lacks_details;
        bool lacks_fairy;
        int32_t index;
        bool table;
    };
    const Case cases[] = {
        {"details", "classic", false, false, 0, true},
        {"classic", "details", false, false, 1, false},   // a new companion's choice wins
        {"zevuzizuvo", "fairy", false, false, 2, false},  // the picture design despite a fairy theme
        {"fairy", "classic", false, false, 3, true},
        {"", "fairy", false, false, 3, true},             // no design in the model: the theme
        {"", "details", false, false, 1, false},          // ... only for fairy; else classic
        {"classic", "fairy", false, true, 3, true},       // too old to know fairy
        {"classic", "fairy", false, false, 1, false},
        {"classic", "details", true, false, 0, true},     // too old to know details
        {"classic", "details", false, false, 1, false},
        {"zevuzizuvo", "details", true, false, 0, true},
        {"classic", "classic", true, true, 1, false},
        {"Details", "classic", false, false, 1, false},   // case-sensitive
        {"FAIRY", "classic", false, false, 1, false},
        {"unknown", "zevuzizuvo", false, false, 1, false}, // the theme never picks the picture design
    };
    for (const Case& c : cases) {
        const DesignChoiceInputs in = choice(c.model, c.theme, c.lacks_details, c.lacks_fairy);
        EXPECT_EQ(design_index_for(in), c.index) << c.model << " / " << c.theme;
        EXPECT_EQ(table_design_for(in), c.table) << c.model << " / " << c.theme;
    }
}

TEST(DesignChoice, KeysAndPostBody)
{
    EXPECT_STREQ(design_key_for_index(0), "details");
    EXPECT_STREQ(design_key_for_index(1), "classic");
    EXPECT_STREQ(design_key_for_index(2), "zevuzizuvo");
    EXPECT_STREQ(design_key_for_index(3), "fairy");
    EXPECT_STREQ(design_key_for_index(4), "classic");
    EXPECT_STREQ(design_key_for_index(7), "classic");
    EXPECT_STREQ(design_key_for_index(-1), "classic");
    EXPECT_EQ(build_design_post_body("fairy"), "{\"theme\":\"fairy\"}");
    for (const char* key : k_design_keys)
        EXPECT_EQ(find_design_key(key), key);
    for (const char* other : {"", "Fairy", "fairy ", "fairy\"}", "classicx", "deta"})
        EXPECT_EQ(find_design_key(other), nullptr) << other;
}

TEST(Palette, ColoursOfEachDesignAtFullOpacity)
{
    struct Row {
        const char* model;
        uint32_t bg_left, bg_right, text, dim, accent, line, track, button, active, cell;
        uint8_t picture, table, fairy;
    };
    const Row rows[] = {
        {"details", 0xff0e0c0c, 0xff151212, 0xfff0f0f0, 0xffaca8a8, 0xff40ccff, 0xc84c4646, 0x46000000, 0xe6262222,
         0xd2185c78, 0xfff0f0f0, 0, 1, 0},
        {"classic", 0xff20120d, 0xff10171b, 0xffd2e4ec, 0xff8a9ba3, 0xff6ab2d8, 0x2e6ab2d8, 0x6e000000, 0x78000000,
         0x3c6ab2d8, 0xffd2e4ec, 0, 0, 0},
        {"zevuzizuvo", 0xff300f1a, 0xff4c1a3b, 0xfff8f0ff, 0xffe8c6d8, 0xffddb3ff, 0x3cdca0ff, 0x16ffffff, 0xc8320c1e,
         0x5ac878ff, 0xfff8f0ff, 1, 0, 0},
        // fairy at brightness 100: (150, 205, 240) and (238, 176, 214)
        {"fairy", 0xfff0cd96, 0xffd6b0ee, 0xffffffff, 0xff80425c, 0xff9238ce, 0xaae6beff, 0x22d27828, 0x5affffff,
         0x96d296ff, 0xff4e1a34, 0, 1, 1},
    };
    for (const Row& r : rows) {
        const MeterPalette p = palette_for(palette_inputs(r.model));
        EXPECT_EQ(hex(p.background_left), hex(r.bg_left)) << r.model;
        EXPECT_EQ(hex(p.background_right), hex(r.bg_right)) << r.model;
        EXPECT_EQ(hex(p.text), hex(r.text)) << r.model;
        EXPECT_EQ(hex(p.dim_text), hex(r.dim)) << r.model;
        EXPECT_EQ(hex(p.accent), hex(r.accent)) << r.model;
        EXPECT_EQ(hex(p.accent_line), hex(r.line)) << r.model;
        EXPECT_EQ(hex(p.bar_track), hex(r.track)) << r.model;
        EXPECT_EQ(hex(p.button), hex(r.button)) << r.model;
        EXPECT_EQ(hex(p.active_button), hex(r.active)) << r.model;
        EXPECT_EQ(hex(p.cell_text), hex(r.cell)) << r.model;
        EXPECT_EQ(p.picture_design, r.picture) << r.model;
        EXPECT_EQ(p.table_design, r.table) << r.model;
        EXPECT_EQ(p.fairy, r.fairy) << r.model;
    }
}

TEST(Palette, OpacityScalesBackgroundsAndTrack)
{
    const MeterPalette zero = palette_for(palette_inputs("details", 0.0f));
    EXPECT_EQ(zero.background_left >> 24, 0u);
    EXPECT_EQ(zero.background_right >> 24, 0u);
    EXPECT_EQ(zero.bar_track >> 24, 0u);
    EXPECT_EQ(zero.text, 0xfff0f0f0u); // the other colours keep their alpha

    // 0.5: A = 255 x 0.5 + 0.5 = 128; track 0x46 x 0.5 + 0.5 = 35.5 -> 35.
    const MeterPalette half = palette_for(palette_inputs("details", 0.5f));
    EXPECT_EQ(half.background_left, 0x800e0c0cu);
    EXPECT_EQ(half.bar_track, 0x23000000u);

    // Fairy: the track is 34 x opacity + 0.5 whatever the table says.
    const MeterPalette fairy_half = palette_for(palette_inputs("fairy", 0.5f));
    EXPECT_EQ(fairy_half.bar_track, 0x11d27828u);
    EXPECT_EQ(fairy_half.background_left >> 24, 128u);
}

TEST(Palette, CustomBackground)
{
    struct Case {
        const char* bgc;
        uint32_t left;
        uint32_t right;
    };
    const Case cases[] = {
        {"#102030", 0xff302010, 0xff382818},
        {"#fafafa", 0xfffafafa, 0xffffffff}, // 247 + 8, not 258
        {"#FAFAFA", 0xfffafafa, 0xffffffff},
        {"abc", 0xffb4a096, 0xffbca89e},     // too short or without "#": 150, 160, 180 and 158, 168, 188
        {"102030x", 0xffb4a096, 0xffbca89e},
        {"#1g2030", 0xff302096, 0xff38289e}, // an unreadable pair keeps its default
        {"#102030ff", 0xff302010, 0xff382818},
    };
    for (const Case& c : cases) {
        for (const char* design : {"details", "classic", "zevuzizuvo"}) {
            const MeterPalette p = palette_for(palette_inputs(design, 1.0f, c.bgc));
            EXPECT_EQ(hex(p.background_left), hex(c.left)) << c.bgc << " " << design;
            EXPECT_EQ(hex(p.background_right), hex(c.right)) << c.bgc << " " << design;
        }
    }
    const MeterPalette with_alpha = palette_for(palette_inputs("classic", 0.5f, "#102030"));
    EXPECT_EQ(with_alpha.background_left, 0x80302010u);
    // The fairy design ignores it.
    const MeterPalette fairy = palette_for(palette_inputs("fairy", 1.0f, "#102030"));
    EXPECT_EQ(fairy.background_left, 0xfff0cd96u);
}

// A text's readable shade, asked for one colour over one ground after another as the rows of a
// list ask it every frame, over bars of every shade from black to white in three hues (more grounds
// than answers are kept): each answer reads on its own ground (the shade found for another ground is
// not kept for the next), and a colour that reads already stays itself.
TEST(Palette, ReadableShadeReadsOnEachGroundInTurn)
{
    const uint32_t text = 0xffe8e8e8u;
    std::vector<uint32_t> grounds = {0xff201010u, 0xff6ab2d8u, 0xff201010u, 0xffd8e8f0u, 0xff6ab2d8u};
    for (const uint32_t hue : {0xffffffu, 0xd8b26au, 0x6a8ad8u})
        for (uint32_t level = 0; level < 256; ++level) {
            uint32_t g = 0xff000000u;
            for (int shift = 0; shift < 24; shift += 8)
                g |= (((hue >> shift) & 0xffu) * level / 255u) << shift;
            grounds.push_back(g);
        }
    for (int round = 0; round < 2; ++round)
        for (const uint32_t ground : grounds) {
            const uint32_t shade = readable_colour(text, ground);
            EXPECT_GE(colour_contrast(colour_laid_over(shade, ground), ground), k_readable_contrast)
                << std::hex << text << " on " << ground << " read as " << shade;
            if (colour_contrast(text, ground) >= k_readable_contrast + 0.05) {
                EXPECT_EQ(shade, text) << std::hex << ground;
            }
        }
}

// A table cell's text asks for its shade over up to 16 grounds (both ends of the body, plain and
// tinted rows, the picture's darkest and lightest part, each with and without the cell's bar): more
// than the kept answers hold. Over bars of every shade in three hues, asked with 9 to 16 of those
// grounds and each set twice as a frame's rows ask, the answer reads best on the worst of them, a
// colour that reads on all stays itself, and the second answer is the first.
TEST(Palette, ReadableShadeOverMoreGroundsThanAreKept)
{
    const uint32_t text = 0xffe8e8e8u;
    const uint32_t bodies[2] = {0xff1b1818u, 0xff2a2626u};
    const uint32_t rows[2] = {0u, 0x46000000u};
    auto worst = [](uint32_t colour, const uint32_t* grounds, int count) {
        double least = 99;
        for (int i = 0; i < count; ++i)
            least = std::min(least, colour_contrast(colour_laid_over(colour, grounds[i]), grounds[i]));
        return least;
    };
    for (const uint32_t hue : {0xffffffu, 0xd8b26au, 0x6a8ad8u})
        for (uint32_t level = 0; level < 256; ++level) {
            uint32_t bar = 0x8c000000u;
            for (int shift = 0; shift < 24; shift += 8)
                bar |= (((hue >> shift) & 0xffu) * level / 255u) << shift;
            uint32_t grounds[16];
            int n = 0;
            for (const uint32_t body : bodies)
                for (const uint32_t row : rows)
                    for (const uint32_t below : {body, colour_laid_over(0x40ffffffu, body)}) {
                        const uint32_t plain = colour_laid_over(row, below);
                        grounds[n++] = plain;
                        grounds[n++] = colour_laid_over(bar, plain);
                    }
            for (int count = 9; count <= n; ++count) {
                const uint32_t shade = readable_colour_on_all(text, grounds, count);
                EXPECT_EQ(readable_colour_on_all(text, grounds, count), shade) << std::hex << bar << " " << count;
                EXPECT_GE(worst(shade, grounds, count), std::min(k_readable_contrast, worst(text, grounds, count)))
                    << std::hex << bar << " " << count;
                if (worst(text, grounds, count) >= k_readable_contrast + 0.05) {
                    EXPECT_EQ(shade, text) << std::hex << bar << " " << count;
                }
            }
        }
    // A frame of long lists asks in many more colours (every class colour, every shade of a name)
    // than answers are kept, ten for each: the last kept answer is taken over too, so an answer kept
    // with more grounds than its room holds writes past the last of them (which the sanitizer build
    // reports) whatever the place each answer is kept at.
    uint32_t dark[16];
    for (int i = 0; i < 16; ++i)
        dark[i] = colour_laid_over(0x14000000u * uint32_t(1 + i % 4) | 0x00302010u * uint32_t(i / 4), bodies[i % 2]);
    int asked = 0;
    for (uint32_t r = 0x9c; r <= 0xff; r += 3)
        for (uint32_t g = 0x9c; g <= 0xff; g += 3)
            for (uint32_t b = 0x9c; b <= 0xff; b += 3) {
                const uint32_t colour = 0xff000000u | r | (g << 8) | (b << 16);
                const uint32_t shade = readable_colour_on_all(colour, dark, 16);
                ++asked;
                if (worst(colour, dark, 16) >= k_readable_contrast + 0.05) {
                    EXPECT_EQ(shade, colour) << std::hex << colour;
                } else {
                    EXPECT_GE(worst(shade, dark, 16), std::min(k_readable_contrast, worst(colour, dark, 16)))
                        << std::hex << colour;
                }
            }
    EXPECT_GT(asked, 8 * 4096);
}

TEST(Palette, FairyBrightness)
{
    // 40 %: (60, 82, 96) and (95, 70, 85), the dark-background texts.
    const MeterPalette dark = palette_for(palette_inputs("fairy", 1.0f, "", 40));
    EXPECT_EQ(hex(dark.background_left), hex(0xff60523cu));
    EXPECT_EQ(hex(dark.background_right), hex(0xff55465fu));
    EXPECT_EQ(dark.dim_text, 0xffe8c8d6u);
    EXPECT_EQ(dark.accent, 0xffdca8ffu);
    EXPECT_EQ(dark.cell_text, 0xfffcecf4u);
    EXPECT_EQ(dark.text, 0xffffffffu);
    // 65 is still dark, 66 is bright.
    EXPECT_EQ(palette_for(palette_inputs("fairy", 1.0f, "", 65)).cell_text, 0xfffcecf4u);
    const MeterPalette bright = palette_for(palette_inputs("fairy", 1.0f, "", 66));
    EXPECT_EQ(bright.cell_text, 0xff4e1a34u);
    EXPECT_EQ(bright.dim_text, 0xff80425cu);
    // 66 %: 150 -> 99, 205 -> 135, 240 -> 158.
    EXPECT_EQ(hex(bright.background_left), hex(0xff9e8763u));
}

TEST(Palette, TooOldCompanionFallsBackToTheTheme)
{
    PaletteInputs in = palette_inputs("classic");
    in.design.theme = "fairy";
    in.design.lacks_fairy = true;
    EXPECT_EQ(palette_for(in).fairy, 1);
    in.design.lacks_fairy = false;
    EXPECT_EQ(palette_for(in).fairy, 0);
    in.design.theme = "details";
    in.design.lacks_details = true;
    const MeterPalette details = palette_for(in);
    EXPECT_EQ(details.table_design, 1);
    EXPECT_EQ(details.accent, 0xff40ccffu);
}

// [SECTION] The window swapped in

namespace {

struct WindowState {
    WindowState()
    {
        platform::install_manual_clock(42'000);
        reset_settings_to_defaults();
        init_live_view_model(g_live_view);
        g_companion_lacks_details = g_companion_lacks_fairy = 0;
        std::lock_guard<std::mutex> lock(g_link_lock);
        g_companion_posts.clear();
    }
    ~WindowState()
    {
        init_live_view_model(g_live_view);
        reset_settings_to_defaults();
        g_companion_lacks_details = g_companion_lacks_fairy = 0;
        std::lock_guard<std::mutex> lock(g_link_lock);
        g_companion_posts.clear();
        platform::remove_manual_clock();
    }
    static std::vector<CompanionPost> posts()
    {
        std::lock_guard<std::mutex> lock(g_link_lock);
        return g_companion_posts;
    }
};

} // namespace

TEST(SetDesign, CompanionModelQueuesThePostAndShowsAtOnce)
{
    WindowState state;
    g_live_view.is_local = 0;
    g_live_view.design_name = "classic";
    g_settings.theme_pend = 0;
    set_design(3);
    const auto posts = WindowState::posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].path, "/api/design");
    EXPECT_EQ(posts[0].body, "{\"theme\":\"fairy\"}");
    EXPECT_EQ(g_settings.theme_pend, 0);
    EXPECT_EQ(g_live_view.design_name, "fairy");
    EXPECT_STREQ(g_settings.theme, "fairy");
    EXPECT_EQ(g_settings_dirty, 1);
    EXPECT_EQ(g_settings_dirty_time, 42'000u);
    EXPECT_EQ(current_design_index(), 3);
    EXPECT_TRUE(is_table_design());
    MeterPalette p;
    EXPECT_EQ(build_theme_palette(p).fairy, 1);

    // A pending push stays pending: the POST does not clear it.
    g_settings.theme_pend = 1;
    set_design(7); // anything from 4 on is "classic"
    EXPECT_EQ(g_settings.theme_pend, 1);
    EXPECT_STREQ(g_settings.theme, "classic");
    EXPECT_EQ(WindowState::posts().back().body, "{\"theme\":\"classic\"}");
    EXPECT_EQ(current_design_index(), 1);
}

TEST(SetDesign, LocalModelLeavesThePushPending)
{
    WindowState state;
    g_live_view.is_local = 1;
    set_design(2);
    EXPECT_TRUE(WindowState::posts().empty());
    EXPECT_EQ(g_settings.theme_pend, 1);
    EXPECT_EQ(g_live_view.design_name, "zevuzizuvo");
    EXPECT_STREQ(g_settings.theme, "zevuzizuvo");
    EXPECT_EQ(current_design_index(), 2);
    MeterPalette p;
    EXPECT_EQ(build_theme_palette(p).picture_design, 1);
}

TEST(SetDesign, PaletteOfTheWindowReadsItsSettings)
{
    WindowState state;
    g_live_view.design_name = "classic";
    g_settings.opacity = 0.0f;
    copy_line_bounded(g_settings.bgc, sizeof g_settings.bgc, "#102030");
    MeterPalette p;
    build_theme_palette(p);
    EXPECT_EQ(p.background_left, 0x00302010u);
    EXPECT_EQ(p.bar_track >> 24, 0u);
    g_live_view.design_name = "fairy";
    g_settings.fy_br = 40;
    build_theme_palette(p);
    EXPECT_EQ(p.background_left, 0x0060523cu);
    g_live_view.design_name = "classic";
    copy_line_bounded(g_settings.theme, sizeof g_settings.theme, "details");
    g_companion_lacks_details = 1;
    EXPECT_EQ(current_design_index(), 0);
    EXPECT_TRUE(is_table_design());
}
