// Readable in every design and size: the table views at the Size option, the class name on a bar,
// the smallest window of the classic designs and the loader tab panel's colours and language row,
// over one table of looks; the picture design's level marks and number columns over sizes of their
// own. Everything is drawn through the meter window and the loader's options tab as the frame driver
// draws them, and read back from the drawn glyphs and shapes as a user reads the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <map>
#include <cstdio>
#include <mutex>
#include <cstring>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "addon/frame.h"
#include "core/options_window.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "liveview/number_format.h"
#include "options/options_frame.h"
#include "platform/thread.h"
#include "services/companion_link.h"
#include "services/fonts.h"
#include "tests/meter/header_test_support.h"
#include "tests/support/drawn_text.h"
#include "tests/support/table_heads.h"
#include "tools/loader/jpeg_image.h"
#include "uikit/design_art.h"
#include "uikit/image_table.h"
#include "uikit/menus.h"
#include "uikit/palette.h"
#include "uikit/setting_widgets.h"
#include "views/event_views.h"

using namespace header_test;

namespace {

// One look of a meter window: design, text font ("nexus" is the loader's own, scaled by `fsize`;
// "opensans" an embedded font registered at the size), Size option, window size and status bar.
struct Look {
    const char* theme;
    const char* font;
    int32_t fsize;
    float w, h;
    int32_t sb = 0;
};
const Look k_looks[] = {
    {"classic", "nexus", 0, 260, 180},       {"zevuzizuvo", "nexus", 0, 260, 180},
    {"classic", "nexus", 28, 640, 560},      {"zevuzizuvo", "nexus", 28, 640, 560},
    {"details", "nexus", 28, 640, 560},      {"fairy", "nexus", 28, 640, 560},
    {"classic", "opensans", 28, 640, 560},   {"fairy", "opensans", 28, 640, 560},
    {"zevuzizuvo", "opensans", 16, 420, 300}, {"classic", "nexus", 0, 420, 300},
    {"details", "nexus", 0, 420, 300},       {"classic", "nexus", 28, 640, 290, 1},
    {"details", "nexus", 28, 260, 180},      {"fairy", "nexus", 28, 260, 180},
};

std::string look_name(const Look& l)
{
    return std::string(l.theme) + " " + l.font + " " + std::to_string(l.fsize) + " " +
           std::to_string(static_cast<int>(l.w)) + "x" + std::to_string(static_cast<int>(l.h)) +
           (l.sb ? " with the status bar" : "");
}

bool classic_design(const Look& l) { return std::strcmp(l.theme, "classic") == 0 || std::strcmp(l.theme, "zevuzizuvo") == 0; }

// A player row "R" of the companion's text.
std::string player(int id, const std::string& name, const char* spec, const char* colour, int self, double dps,
                   int compare = -1)
{
    const std::string v = std::to_string(static_cast<int>(dps));
    return "R\t" + std::to_string(id) + "\t" + name + "\t" + spec + "\t" + colour + "\t1\t" + std::to_string(self) + "\t" +
           v + "\t" + v + "\t" + std::to_string(static_cast<int>(dps * 85)) + "\t" + std::to_string(static_cast<int>(dps / 350)) +
           "\t" + std::to_string(compare) + "\tacc." + std::to_string(id) + "\n";
}

// Five players of the yellow, blue, green, violet and red classes, close enough in damage that
// every bar runs on under the class name.
std::string five_players()
{
    return player(7, "Brakk Ironhide", "Berserker", "#FFD166", 0, 9000) +
           player(8, "Aurelia Dawnguard", "Firebrand", "#72C1D9", 1, 8800) +
           player(9, "Esk Marrowveil", "Scourge", "#52A76F", 0, 8600) +
           player(10, "Dorin Glasshand", "Chronomancer", "#B679D5", 0, 8400) +
           player(11, "Cerys Emberwind", "Weaver", "#F68A87", 0, 8200);
}

// A companion text (protocol 31) in design `theme` with the level thresholds `wt1` and `wt2`, the
// players, and a record set for each table view, each with a name of its own.
std::string fight_text(const std::string& theme, const std::string& players, double wt1 = 25000, double wt2 = 32000)
{
    return "T\t" + theme + "\t15000\t" + std::to_string(static_cast<int>(wt1)) + "\t" +
           std::to_string(static_cast<int>(wt2)) + "\nS\t1\t5\nPV\t31\n"
           "F\tVale Guardian\t1\t85000\t1\t1\t900000\t10588\t\t0\t5000\t-1\n"
           "FL\t0\t1\tVale Guardian\t85000\t1\t1\n" +
           players +
           "BL\t740\tMig\t1\tMight\nBL\t725\tFur\t0\tFury\n"
           "BG\t1\t19.5\t80\n"
           "BR\t1001\tBoonhild\t#c83030\t1\t1\t20\t100\tDruid\n"
           "BR\t1002\tAurelia Dawnguard\t#72C1D9\t1\t0\t12\t80\tFirebrand\n"
           "DR\t1\tEd\t#ff0000\t1\t1\t2\t0\t5\t3\t4\t1\tDruid\n"
           "XL\t0\t0\t12000\t1\t3\tDaragh\tDruid\t#ff8040\t1\t0\tSlam\tBoss\t0\n"
           "KS\t736\t0\tFlamewave\t15000\t75\t5\t3\t1\t2\t6000\n"
           "KS\t737\t1\tBleeding\t3100\t11.8\t9\t2\t0\t0\t900\n"
           "CL\t7\tBrakk Ironhide\tBerserker\t#FFD166\t1\t0\t3\t0\t0\t4000\t0\t0\tbrakk.7\n"
           "CL\t8\tAurelia Dawnguard\tFirebrand\t#72C1D9\t1\t1\t1\t1\t1\t900\t500\t300\tacc.8\n"
           "CL\t11\tCerys Emberwind\tWeaver\t#F68A87\t1\t0\t0\t0\t1\t0\t0\t200\tacc.11\n"
           "DH\tVale Guardian\t0\t85000\n"
           "DB\t736\tBleed\tBleeding\t1\t4.6\nDB\t737\tBurn\tBurning\t0\t62\n"
           "DU\t7\tBrakk Ironhide\tBerserker\t#FFD166\t1\t0\t3.1\t1.45\t30\tbrakk.7\n"
           "DU\t9\tEsk Marrowveil\tScourge\t#52A76F\t1\t0\t1.2\t0.6\t12\tacc.9\n"
           "DU\t11\tCerys Emberwind\tWeaver\t#F68A87\t1\t0\t0.3\t0.1\t2\tacc.11\n"
           "RH\t1\t1\t1\n"
           "RC\t1\tRaidwin\tDruid\t#ff0000\t1\t1\t100\tBraised Meat\t299999\t200\tStone\t3900000\tra.1\n";
}

// The glyphs of `dl` that their clip rectangle cuts at any edge (with `right_only` at its right
// edge alone: a scrolled list cuts its last row at the bottom), as text.
std::vector<std::string> cut_glyphs(const ImDrawList* dl, bool right_only = false)
{
    const auto glyphs = drawn_text::atlas_glyphs();
    std::vector<std::string> out;
    drawn_text::each_glyph_quad(dl, glyphs, [&](const ImDrawCmd& cmd, unsigned, const ImDrawVert* v,
                                                const drawn_text::GlyphKey& glyph, ImVec2) {
        const ImVec4 c = cmd.ClipRect;
        const bool outside = v[2].pos.x <= c.x || v[0].pos.x >= c.z || v[2].pos.y <= c.y || v[0].pos.y >= c.w;
        const bool inside = v[2].pos.x <= c.z + 0.01f &&
                            (right_only || (v[0].pos.x >= c.x - 0.01f && v[0].pos.y >= c.y - 0.01f &&
                                            v[2].pos.y <= c.w + 0.01f));
        if (!outside && !inside) {
            std::string s;
            drawn_text::append_utf8(s, glyph.codepoint);
            out.push_back(s);
        }
    });
    return out;
}

// The font of the first glyph of `run`, drawn on `dl`; null when it is no glyph.
const ImFont* font_of(const ImDrawList* dl, const drawn_text::PlacedRun& run)
{
    for (const ImDrawCmd& cmd : dl->CmdBuffer) {
        if (run.first_index < cmd.IdxOffset || run.first_index >= cmd.IdxOffset + cmd.ElemCount)
            continue;
        const ImDrawVert* v = dl->VtxBuffer.Data + cmd.VtxOffset + dl->IdxBuffer.Data[run.first_index];
        const auto glyphs = drawn_text::atlas_glyphs();
        const auto found = glyphs.find(std::make_tuple(v[0].uv.x, v[0].uv.y, v[2].uv.x, v[2].uv.y));
        return found == glyphs.end() ? nullptr : found->second.font;
    }
    return nullptr;
}

class ReadableLooks : public HeaderFrames {
protected:
    void SetUp() override
    {
        set_font_texture_factory(&textures);
        HeaderFrames::SetUp();
        current() = this;
        g_option_item_receiver = [](const char* name, ImVec2 min, ImVec2 max) {
            current()->items[name] = ImRect(min, max);
        };
    }
    void TearDown() override
    {
        g_option_item_receiver = nullptr;
        current() = nullptr;
        HeaderFrames::TearDown();
        reset_cjk_glyphs_for_test();
        set_font_texture_factory(nullptr);
        if (chinese) {
            g_ui_language_chinese = -1;
            reset_cjk_glyphs_for_test();
        }
    }
    static ReadableLooks*& current()
    {
        static ReadableLooks* f = nullptr;
        return f;
    }

    void use(const Look& l, const std::string& tab = "dmg")
    {
        std::strcpy(g_settings.theme, l.theme);
        std::strcpy(g_settings.font, l.font);
        std::strcpy(g_settings.tab, tab.c_str());
        g_settings.fsize = l.fsize;
        g_settings.sb = l.sb;
        g_settings.x = g_settings.y = 20;
        g_settings.w = l.w;
        g_settings.h = l.h;
        g_pos_reset_pending = g_size_reset_pending = 1;
    }
    // Frames until the look settles: the embedded fonts delivered, the layout laid out twice.
    void settle(const std::string& text)
    {
        companion_answers(text);
        panel_frame();
        test_loader_deliver_fonts(loader);
        panel_frame();
        panel_frame();
    }
    // The meter windows, the detail window and then the loader's options tab in a window of the loader's default
    // width, as the frame driver and the loader draw them.
    void panel_frame()
    {
        items.clear();
        if (chinese)
            update_cjk_font();
        new_frame();
        draw_with_chinese_font([] {
            draw_every_meter_window();
            draw_deaths_window();
        });
        if (g_options_open)
            draw_options_window();
        ImGui::SetNextWindowPos(ImVec2(700, 40));
        ImGui::SetNextWindowSize(ImVec2(panel_width, 480));
        ImGui::Begin("Loader options##test", nullptr, ImGuiWindowFlags_NoSavedSettings);
        ImGui::SetWindowFontScale(panel_font_scale);
        render_options_tab();
        ImGui::End();
        ImGui::Render();
    }
    // Waits for the language row's label font and draws it.
    void settle_label_font()
    {
        for (int i = 0; i < 4; ++i) {
            if (g_font_slots[2].has_build_thread())
                platform::wait_thread(g_font_slots[2].building->thread, platform::k_wait_forever);
            panel_frame();
        }
    }

    static ImGuiWindow* meter() { return ImGui::FindWindowByName(meter_window_name(0)); }
    static ImGuiWindow* panel() { return ImGui::FindWindowByName("Loader options##test"); }
    // The meter window and its child windows drawn in the last frame.
    static std::vector<ImGuiWindow*> meter_windows()
    {
        std::vector<ImGuiWindow*> out;
        for (ImGuiWindow* w : GImGui->Windows)
            if (w->RootWindow == meter() && w->LastFrameActive == ImGui::GetFrameCount())
                out.push_back(w);
        return out;
    }
    static ImGuiWindow* content()
    {
        for (ImGuiWindow* w : meter_windows())
            if (std::strstr(w->Name, "/content_"))
                return w;
        return nullptr;
    }
    // What lies under `p` in `w` before index `up_to` of its draw list: its parents in full, over black;
    // the pictures whose pixels are known (see show_pictures) included.
    ImU32 under(const ImGuiWindow* w, ImVec2 p, unsigned up_to) const
    {
        const ImU32 back = w->ParentWindow ? under(w->ParentWindow, p, UINT_MAX) : 0xff000000u;
        return drawn_text::seen_under(w->DrawList, p, up_to, back, &pictures);
    }
    // The loader makes a texture of every picture, so that the add-on draws them; the pixels of a
    // JPEG (the fairy backdrop) are kept where the build decodes JPEG.
    void show_pictures()
    {
        clear_image_texture_cache();
        loader->make_texture = [this](const void* data, size_t size, uint32_t&, uint32_t&) {
            void* id = reinterpret_cast<void*>(++textures_made);
#ifdef KESTRIX_HAVE_JPEG
            drawn_text::Picture p;
            if (looks_like_jpeg(data, size) && decode_jpeg_rgba(data, size, 4096, p.rgba, p.width, p.height))
                pictures[id] = std::move(p);
#else
            (void)data;
            (void)size;
#endif
            return id;
        };
    }
    void hide_pictures()
    {
        loader->make_texture = nullptr;
        clear_image_texture_cache();
        pictures.clear();
    }
    // The least contrast of the glyphs that `w` draws with their middle inside `box` with what lies
    // under them (at a quarter, half and three quarters of their width); `worst` names that glyph.
    double least_glyph_contrast(const ImGuiWindow* w, const ImRect& box, std::string& worst) const
    {
        const auto glyphs = drawn_text::atlas_glyphs();
        const ImDrawList* dl = w->DrawList;
        double least = 99;
        drawn_text::each_glyph_quad(dl, glyphs, [&](const ImDrawCmd&, unsigned first, const ImDrawVert* v,
                                                    const drawn_text::GlyphKey& glyph, ImVec2 mid) {
            if (!box.Contains(mid) || (v[0].col >> 24) < 0xc0)
                return;
            // Under its left, middle and right part: a glyph may lie half on a shape.
            for (const float f : {0.25f, 0.5f, 0.75f}) {
                const ImVec2 p(v[0].pos.x + f * (v[2].pos.x - v[0].pos.x), mid.y);
                const ImU32 below = under(w, p, first);
                const double c = drawn_text::contrast_ratio(drawn_text::over(v[0].col, below), below);
                if (c >= least)
                    continue;
                least = c;
                std::string ch;
                drawn_text::append_utf8(ch, glyph.codepoint);
                char line[96];
                std::snprintf(line, sizeof line, "\"%s\" (%08x on %08x at %.0f, %.0f)", ch.c_str(), v[0].col, below,
                              p.x, p.y);
                worst = line;
            }
        });
        return least;
    }
    // The pixels of every atlas a frame's text is sampled from: the loader's, as it is now (an embedded
    // font delivered rebuilds it), and the Chinese ones the add-on made textures of.
    const drawn_text::Pictures& atlas_pixels()
    {
        drawn_text::add_atlas_pixels(textures.pixels);
        return textures.pixels;
    }
    // The run of `w` containing `text`, null when none.
    static bool find_run(const ImGuiWindow* w, const std::string& text, drawn_text::PlacedRun& out)
    {
        for (drawn_text::PlacedRun& r : drawn_text::placed_runs(w->DrawList))
            if (r.text.find(drawn_text::without_spaces(text)) != std::string::npos) {
                out = r;
                return true;
            }
        return false;
    }

    // The heads of the tables that `windows` drew in the last frame, each checked to read whole (as
    // its column's name, or as `shown_as` the name), or as a start of whole characters and "...", or as
    // its first character alone, none of its glyphs cut at its cell's right end; how many were read.
    static int check_table_heads(const std::vector<ImGuiWindow*>& windows,
                                 const std::map<std::string, std::string>& shown_as, const std::string& what)
    {
        const std::vector<table_heads::Head> heads = table_heads::read(windows, text_atlases(), shown_as);
        for (const table_heads::Head& h : heads) {
            EXPECT_TRUE(h.reads()) << what << ": the head \"" << h.name << "\" of " << h.window << " shows \""
                                   << h.shown << "\"";
            EXPECT_EQ(h.cut, "") << what << ": the head \"" << h.name << "\" of " << h.window
                                 << " has glyphs cut at its right end";
        }
        return static_cast<int>(heads.size());
    }

    // settle(text), and for the Chinese interface (`chinese`) the frames until its atlas is built
    // and pushed; false when it is not.
    bool settle_with_chinese(const std::string& text)
    {
        settle(text);
        for (int i = 0; i < 8 && chinese && !chinese_font_to_push(); ++i) {
            wait_for_font_builds();
            panel_frame();
        }
        if (!chinese)
            return true;
        if (!chinese_font_to_push())
            return false;
        panel_frame();
        return true;
    }
    // Frames until the Chinese atlas is built, for the Chinese interface (`lang` 3).
    void settle_chinese_font()
    {
        chinese = true;
        g_ui_language_chinese = 0;
        for (int i = 0; i < 8 && !chinese_font_to_push(); ++i) {
            panel_frame();
            wait_for_font_builds();
        }
        panel_frame();
        panel_frame();
    }

    PixelKeepingTextures textures;
    bool loader_font_used = false;
    bool chinese = false; // frames keep the Chinese atlas up to date and draw with its font pushed
    drawn_text::Pictures pictures;
    uintptr_t textures_made = 0;
    std::map<std::string, ImRect> items;
    float panel_width = 420;
    float panel_font_scale = 1; // the loader's window drawn with its font scaled
};

} // namespace

// The Size option reaches the table views, whether the loader's font is scaled to it or an embedded
// font is registered at it: the names in the boon, defence, deaths, enemy-skill and raid views are
// drawn at the size of the window's text, in the smallest window too, where the boon table still
// shows a boon beside its names.
TEST_F(ReadableLooks, TableViewsFollowTheSize)
{
    struct View {
        const char* tab;
        const char* text;
    };
    // The defence table is read by its name: its number columns' heads are cut in narrow windows.
    const View views[] = {{"boons", "Boonhild"}, {"def", "Ed"}, {"deaths", "Daragh"},
                          {"tskill", "Flamewave"}, {"raid", "Raidwin"}};
    for (const Look& l : k_looks) {
        const float own = ImGui::GetIO().Fonts->Fonts[0]->FontSize;
        const float size = l.fsize ? static_cast<float>(l.fsize) : own;
        for (const View& v : views) {
            use(l, v.tab);
            settle(fight_text(l.theme, five_players()));
            const std::string what = look_name(l) + " " + v.tab;
            // The lists of deaths, skills and the raid check shrink to 80 % at most in a window
            // narrower than 15 of their font sizes.
            const bool shrinks = std::strcmp(v.tab, "boons") != 0 && std::strcmp(v.tab, "def") != 0;
            const float least = shrinks && l.w / size < 16 ? 0.8f * size : size;
            bool found = false, boon = false;
            for (ImGuiWindow* w : meter_windows())
                for (const drawn_text::PlacedRun& r : drawn_text::placed_runs(w->DrawList)) {
                    // The name, or in a narrow window its start and "...".
                    const size_t dots = r.text.size() > 3 && r.text.compare(r.text.size() - 3, 3, "...") == 0
                                            ? r.text.size() - 3
                                            : std::string::npos;
                    if (r.text.find(v.text) != std::string::npos ||
                        (dots != std::string::npos && std::string(v.text).compare(0, dots, r.text, 0, dots) == 0)) {
                        found = true;
                        EXPECT_GE(r.font_size, least - 0.5f) << what << " in " << w->Name;
                        EXPECT_LE(r.font_size, size + 0.5f) << what << " in " << w->Name;
                    }
                    // The boon table shows a boon beside the names, at every size: Boonhild's might.
                    boon = boon || (r.text.rfind("20", 0) == 0 && r.text.size() <= 4); // 20, 20,0 or 20.0
                }
            EXPECT_TRUE(found) << what << ": \"" << v.text << "\" is not drawn";
            if (std::strcmp(v.tab, "boons") == 0) {
                EXPECT_TRUE(boon) << what << ": no boon column beside the names";
            }
        }
    }
}

// The class name on a bar reads on every class colour: where it lies on the bar, its colour keeps
// a contrast of 3 or more with the bar under it, and so it does beside the bar.
TEST_F(ReadableLooks, ClassNameReadsOnEveryBar)
{
    const char* const specs[] = {"Berserker", "Firebrand", "Scourge", "Chronomancer", "Weaver"};
    int seen = 0;
    for (const Look& l : k_looks) {
        if (!classic_design(l))
            continue;
        use(l);
        g_settings.col_spec = 1;
        settle(fight_text(l.theme, five_players()));
        ImGuiWindow* w = content();
        ASSERT_NE(w, nullptr) << look_name(l);
        for (const drawn_text::PlacedRun& r : drawn_text::placed_runs(w->DrawList)) {
            bool spec = false;
            for (const char* s : specs)
                spec = spec || (r.text.size() >= 3 && std::string(s).find(r.text) != std::string::npos);
            if (!spec)
                continue;
            ++seen;
            const ImU32 below = under(w, r.centre(), r.first_index);
            const double c = drawn_text::contrast_ratio(drawn_text::over(r.colour, below), below);
            EXPECT_GE(c, 3.0) << look_name(l) << " \"" << r.text << "\" colour " << std::hex << r.colour << " on "
                              << below;
        }
    }
    EXPECT_GE(seen, 10) << "class names drawn";
}

// The smallest window of the classic designs shows its first two rows in full, and nothing of its
// header, sub-title or toolbar is cut by the window's edge; at every other size neither. What gives
// way for the rows goes in order: the sub-title first, then the toolbar's last items.
TEST_F(ReadableLooks, SmallestWindowShowsRowsAndWholeButtons)
{
    for (const Look& l : k_looks) {
        if (!classic_design(l))
            continue;
        use(l);
        settle(fight_text(l.theme, five_players()));
        const std::string what = look_name(l);
        ImGuiWindow* m = meter();
        ASSERT_NE(m, nullptr);
        EXPECT_FLOAT_EQ(m->Size.y, l.h) << what;
        EXPECT_EQ(cut_glyphs(m->DrawList), std::vector<std::string>()) << what << ": cut by the window's edge";
        ImGuiWindow* c = content();
        ASSERT_NE(c, nullptr) << what;
        for (const char* first : {"Brakk", "Aurelia"})
            EXPECT_TRUE(drawn_text::shows(c->DrawList, first)) << what << ": no \"" << first << "\" row";
        // The head gives way from the bottom up: the sub-title goes before the toolbar loses its reset,
        // and the toolbar's metric row stays.
        const bool sub_title = drawn_text::shows(m->DrawList, format_grouped_integer(10588));
        EXPECT_TRUE(!sub_title || drawn_text::shows(m->DrawList, translate("Leeren")))
            << what << ": the sub-title stands while the toolbar lost its reset";
        EXPECT_TRUE(drawn_text::shows(m->DrawList, translate("Gesamt"))) << what << ": no metric row in the toolbar";
    }
}

// The smallest window of the table designs at the largest Size, in every language, in the loader's
// font: no value lies on a class icon and no text of the strip on its status dot or its buttons;
// each row keeps the start of its name, since the least needed part of the values, the bracket,
// gives way first and stands only beside whole names; and the strip's title keeps its first letter,
// and where it is cut beside the time, its "...". A leader's value as wide as the row stands right of
// the start of its name in every design, on no icon; where one long name among short ones lacks the
// room, every part of the values that takes it gives way, the comparison too.
TEST_F(ReadableLooks, SmallestTableWindowKeepsValuesOffIconsAndDot)
{
    ASSERT_TRUE(use_sandbox_loader_font(loader));
    enum Roster { five, wide_leader, one_long_name };
    struct Case {
        const char* theme;
        int32_t lang;
        Roster roster = five;
        float w = 260;
        bool two_windows = false; // a second window open: the titles start with the window's number
    };
    const Case cases[] = {{"details", 1},
                          {"details", 2},
                          {"details", 3},
                          {"fairy", 1},
                          {"fairy", 2},
                          {"fairy", 3},
                          {"details", 2, wide_leader},
                          {"fairy", 2, wide_leader},
                          {"classic", 2, wide_leader},
                          {"zevuzizuvo", 2, wide_leader},
                          {"details", 2, one_long_name},
                          {"fairy", 2, one_long_name},
                          {"details", 2, five, 260, true},
                          {"fairy", 1, five, 260, true},
                          {"details", 2, five, 420, true}};
    // Wider, as a user drags the window: the time comes in beside a title cut to its first letters.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (float w = 290; w <= 350; w += 4)
        all.push_back({"details", 2, five, w});
    struct Shown {
        const char* name;
        double dps;
    };
    for (const Case& at : all) {
        std::vector<Shown> first_rows = {{"Brakk Ironhide", 9000}, {"Aurelia Dawnguard", 8800}};
        std::string players = five_players();
        if (at.roster == wide_leader) {
            first_rows[0].dps = 99999999999999;
            players = "R\t7\tBrakk Ironhide\tBerserker\t#FFD166\t1\t0\t99999999999999\t99999999999999\t"
                      "999999999999999\t99999\t-1\tacc.7\n" +
                      players.substr(players.find("R\t8\t"));
        } else if (at.roster == one_long_name) {
            first_rows = {{"Brakk Ironhide the Unbroken", 9000}, {"Ed", 8800}};
            players = player(7, first_rows[0].name, "Berserker", "#FFD166", 0, 9000, 104) +
                      player(8, "Ed", "Firebrand", "#72C1D9", 1, 8800, 103) + player(9, "Bo", "Scourge", "#52A76F", 0, 8600, 102) +
                      player(10, "Al", "Chronomancer", "#B679D5", 0, 8400, 101);
        }
        const bool table_design = !classic_design(Look{at.theme, "", 0, 0, 0});
        g_window_slots[1].used = at.two_windows;
        if (at.two_windows) {
            g_window_slots[1].settings = g_settings;
            g_window_slots[1].settings.x = 900;
            g_window_alpha[1] = 1.0f;
        }
        use(Look{at.theme, "nexus", 28, at.w, 180});
        g_settings.lang = at.lang;
        settle(fight_text(at.theme, players));
        if (at.lang == 3)
            settle_chinese_font();
        const std::string what = std::string(at.theme) + " " + std::to_string(static_cast<int>(at.w)) +
                                 "x180 size 28 lang " + std::to_string(at.lang) + " roster " + std::to_string(at.roster) +
                                 (at.two_windows ? " of two windows" : "");
        const std::vector<const ImFontAtlas*> atlases = text_atlases();
        auto shows = [&](const ImDrawList* dl, const std::string& text) {
            for (const drawn_text::PlacedRun& r : drawn_text::placed_runs(dl, atlases))
                if (r.text.find(drawn_text::without_spaces(text)) != std::string::npos)
                    return true;
            return false;
        };

        // The rows: the icon cells are the shapes in their background colour.
        ImGuiWindow* c = content();
        ASSERT_NE(c, nullptr) << what;
        float cell_right = -1;
        for (const ImDrawVert& v : c->DrawList->VtxBuffer)
            if (v.col == 0x96000000u || v.col == 0x6e642846u)
                cell_right = std::max(cell_right, v.pos.x);
        if (table_design) {
            ASSERT_GT(cell_right, 0) << what << ": no icon cell";
        }
        int values = 0;
        bool all_whole = true, bracket = false, comparison = false;
        const std::vector<drawn_text::PlacedRun> runs = drawn_text::placed_runs(c->DrawList, atlases);
        for (const Shown& row : first_rows) {
            // (Of a value wider than the window, the start the window shows.)
            const std::string value = drawn_text::without_spaces(format_grouped_integer(row.dps)).substr(0, 8);
            const drawn_text::PlacedRun* leftmost = nullptr; // of its layers
            for (const drawn_text::PlacedRun& r : runs) {
                if (r.text.find(value) == std::string::npos)
                    continue;
                ++values;
                bracket = bracket || r.text.find('(') != std::string::npos;
                if (!leftmost || r.min.x < leftmost->min.x)
                    leftmost = &r;
            }
            if (leftmost) {
                EXPECT_GE(leftmost->min.x, cell_right - 0.5f) << what << ": \"" << leftmost->text << "\" lies on the class icon";
                // Nor left of where the row's name starts: on no rank drawn alone, and not before a
                // rank and name drawn as one text (the value may run over a name's end).
                for (const drawn_text::PlacedRun& r : runs) {
                    if (r.text.find(value) != std::string::npos || std::abs(r.centre().y - leftmost->centre().y) >= 4)
                        continue;
                    const bool rank = r.text.find_first_not_of("0123456789.") == std::string::npos;
                    const bool letters = std::any_of(r.text.begin(), r.text.end(), [](char ch) {
                        return std::isalpha(static_cast<unsigned char>(ch)) || (ch & 0x80) != 0;
                    });
                    if (!rank && !letters)
                        continue; // a comparison or another number of the row

                    EXPECT_GE(leftmost->min.x, rank ? r.max.x - 0.5f : r.min.x - 1.5f)
                        << what << ": \"" << leftmost->text << "\" starts left of the row's name, on \"" << r.text << "\"";
                }
            }
            // (A value as wide as the row takes the room of the names.)
            EXPECT_TRUE(at.roster == wide_leader || shows(c->DrawList, std::string(row.name).substr(0, 4)))
                << what << ": no name in the " << row.name << " row";
            all_whole = all_whole && shows(c->DrawList, row.name);
        }
        for (const drawn_text::PlacedRun& r : runs)
            comparison = comparison || r.text.find("104") != std::string::npos;
        EXPECT_GE(values, at.roster == wide_leader ? 1 : 2) << what << ": the values of the first rows";
        EXPECT_TRUE(!bracket || all_whole) << what << ": the bracket stands beside a cut name";
        EXPECT_TRUE(!comparison || all_whole) << what << ": the comparison stands beside a cut name";

        if (!table_design)
            continue; // the classic designs' head has no strip
        // The strip: its texts between the status dot and the buttons, the title's first letter among
        // them; a title cut where the time stands beside it ends in "...".
        ImGuiWindow* m = meter();
        ASSERT_NE(m, nullptr) << what;
        const float h = g_header_strip_height;
        const float dot_right = m->Pos.x + 9.0f + 3.2f;
        const float buttons = m->Pos.x + m->Size.x - 3.0f - 6.0f * (h - 3.0f);
        const std::string whole_title = drawn_text::without_spaces(translate("DPS"));
        const std::string first_letter = whole_title.substr(0, 1);
        const drawn_text::PlacedRun* title = nullptr;
        bool time = false;
        const std::vector<drawn_text::PlacedRun> strip = drawn_text::placed_runs(m->DrawList, atlases);
        for (const drawn_text::PlacedRun& r : strip) {
            if (r.min.y > m->Pos.y + h)
                continue;
            EXPECT_GE(r.min.x, dot_right) << what << ": \"" << r.text << "\" lies on the status dot";
            EXPECT_LE(r.max.x, buttons + 0.5f) << what << ": \"" << r.text << "\" lies on the buttons";
            const std::string numbered = "#1" + first_letter; // the window's number before it
            if (!title && (r.text.compare(0, first_letter.size(), first_letter) == 0 ||
                           (at.two_windows && r.text.compare(0, numbered.size(), numbered) == 0)))
                title = &r;
            time = time || r.text == drawn_text::without_spaces(header_time_text());
        }
        ASSERT_NE(title, nullptr) << what << ": the title lost its first letter";
        if (time) {
            EXPECT_TRUE(title->text.find(whole_title) != std::string::npos ||
                        (title->text.size() > 3 && title->text.compare(title->text.size() - 3, 3, "...") == 0))
                << what << ": the title reads " << title->text << " beside the time";
        }
    }
    g_window_slots[1].used = 0;
}

// The smallest window at the largest Size, in the loader's font: the defence table names every row
// and every column by at least its first letter, and no glyph of its last column lies cut at the
// window's edge; the raid check names every row, the list of enemy skills every skill, by at least
// its first letter.
TEST_F(ReadableLooks, SmallestWindowNamesRowsColumnsAndSkills)
{
    ASSERT_TRUE(use_sandbox_loader_font(loader));
    struct Case {
        const char* theme;
        const char* tab;
        int32_t lang;
        const char* hits = "5"; // of the enemy skill: the wider its numbers, the less room its name has
    };
    const Case cases[] = {{"details", "def", 2},         {"fairy", "def", 2},          {"classic", "def", 2},
                          {"details", "def", 1},         {"details", "def", 3},        {"details", "tskill", 2, "55"},
                          {"details", "tskill", 2, "555"}, {"details", "tskill", 2, "5555"}, {"classic", "tskill", 2, "55"},
                          {"classic", "tskill", 2, "555"}, {"classic", "tskill", 2, "5555"}, {"details", "raid", 2},
                          {"fairy", "raid", 2},          {"fairy", "raid", 1}};
    const char* const heads[] = {"Downs", "Tode", "Rollen", "Geblockt", "Ausgew.", "Unverw."};
    for (const Case& at : cases) {
        const std::string what = std::string(at.theme) + " " + at.tab + " 260x180 size 28 lang " +
                                 std::to_string(at.lang) + " hits " + at.hits;
        // A squad of six, the table scrolling; a skill whose numbers take most of its row.
        std::string text = fight_text(at.theme, five_players());
        text.replace(text.find("DR\t1\tEd\t"), std::string("DR\t1\tEd\t").size(), "DR\t1\tAurelia Dawnguard\t");
        for (int i = 2; i <= 6; ++i)
            text.insert(text.find("XL\t"), "DR\t" + std::to_string(i) + "\tGarrick Mistvale\t#FFD166\t1\t0\t0\t0\t" +
                                                 std::to_string(i % 4) + "\t" + std::to_string(i % 2) + "\t0\t0\tBerserker\n");
        const std::string skill = "KS\t736\t0\tFlamewave\t15000\t75\t5\t";
        text.replace(text.find(skill), skill.size(), "KS\t736\t0\tFlamewave\t15000000\t75.5\t" + std::string(at.hits) + "\t");
        use(Look{at.theme, "nexus", 28, 260, 180}, at.tab);
        g_settings.lang = at.lang;
        settle(text);
        if (at.lang == 3)
            settle_chinese_font();
        const std::vector<const ImFontAtlas*> atlases = text_atlases();
        std::vector<drawn_text::PlacedRun> runs;
        bool cut = false;
        for (ImGuiWindow* w : meter_windows()) {
            if (w == meter())
                continue; // the strip's title is another test's
            const auto placed = drawn_text::placed_runs(w->DrawList, atlases);
            runs.insert(runs.end(), placed.begin(), placed.end());
            for (const std::string& g : cut_glyphs(w->DrawList, true)) {
                if (std::strcmp(at.tab, "def") != 0)
                    break;
                ADD_FAILURE() << what << ": \"" << g << "\" cut at the edge of " << w->Name;

                cut = true;
            }
        }
        // Whole, or a start of at least one character, with or without the dots.
        auto named = [&](const std::string& whole) {
            const std::string full = drawn_text::without_spaces(whole);
            for (const drawn_text::PlacedRun& r : runs) {
                std::string start = r.text;
                if (start.size() >= 3 && start.compare(start.size() - 3, 3, "...") == 0)
                    start.resize(start.size() - 3);
                if (!start.empty() && full.compare(0, start.size(), start) == 0)
                    return true;
            }
            return false;
        };
        if (std::strcmp(at.tab, "def") == 0) {
            EXPECT_TRUE(named("Aurelia Dawnguard")) << what << ": the first row has no name";
            for (const char* h : heads)
                EXPECT_TRUE(named(translate(h))) << what << ": the header " << translate(h) << " has not even its first letter";
        } else if (std::strcmp(at.tab, "raid") == 0) {
            EXPECT_TRUE(named("Raidwin")) << what << ": the row has no name";
        } else {
            EXPECT_TRUE(named("Flamewave")) << what << ": the skill has no name";
        }
        for (const drawn_text::PlacedRun& r : runs)
            EXPECT_NE(r.text, "...") << what << ": dots that name nothing";
        EXPECT_FALSE(cut) << what;
    }
}

// Every table head of every view, in every design, in the smallest window at size 28 in German,
// English and Chinese reads whole, or as a start of whole characters and the dots, or as its first
// character alone where not even that fits; no head's glyph is cut by its cell. The pages a click on
// a row opens are read too: a death and an enemy skill in the detail window, a player's cleanses in
// the meter.
TEST_F(ReadableLooks, SmallestWindowTableHeadsWholeOrCutWithDots)
{
    ASSERT_TRUE(use_sandbox_loader_font(loader));
    // The boon table heads its boons with their short names.
    const std::map<std::string, std::string> shown_as = {{"Might", "Mig"}, {"Fury", "Fur"}};
    struct Page {
        const char* tab;
        const char* row; // clicked by its name, or a start of it and the dots
    };
    const Page pages[] = {{"deaths", "Daragh"}, {"tskill", "Flamewave"}, {"cleanse", "Brakk Ironhide"}};
    // A down in a second fight (the list numbers its times by fight), Daragh's death with the hits
    // before it, the players Flamewave hit, Brakk's cleansed conditions.
    const std::string details = "XL\t1\t1\t30000\t0\t9\tEsk Marrowveil\tScourge\t#52A76F\t1\t0\tBleeding\tBoss\t1\n"
                                "XR\t0\t0\t12000\t1\t3\tDaragh\tDruid\t#ff8040\tSlam\tBoss\t24000\n"
                                "XH\t-4300\t0\tSlam\t12000\tBoss\nXH\t-900\t1\tBurning\t2000\tBoss\n"
                                "XP\t-10000\t10000\nXP\t-4300\t3700\nXP\t0\t0\n"
                                "KP\t7\tBrakk Ironhide\tBerserker\t#FFD166\t1\t0\t9000\t3\t0\t1\t4000\n"
                                "CB\t736\t0\tBleeding\t3\t4400\nCB\t740\t2\tMight\t1\t2000\n";
    auto detail_windows = [] {
        std::vector<ImGuiWindow*> out;
        for (ImGuiWindow* w : GImGui->Windows)
            if (std::strstr(w->Name, "##qeldw") && w->LastFrameActive == ImGui::GetFrameCount())
                out.push_back(w);
        return out;
    };
    std::map<std::string, int> opened;
    for (const char* design : k_design_keys)
        for (const ViewChoice& tab : k_view_choices)
            for (const int32_t lang : {1, 2, 3}) {
                const std::string what = std::string(design) + " " + tab.key + " 260x180 size 28 lang " +
                                         std::to_string(lang);
                use(Look{design, "nexus", 28, 260, 180}, tab.key);
                g_settings.lang = lang;
                g_settings.dwclick = 0;
                g_selected_player.clear();
                chinese = lang == 3;
                mouse = ImVec2(-100, -100);
                ASSERT_TRUE(settle_with_chinese(fight_text(design, five_players()) + details))
                    << what << ": no Chinese font";
                check_table_heads(meter_windows(), shown_as, what);
                for (const Page& page : pages) {
                    if (std::strcmp(page.tab, tab.key) != 0)
                        continue;
                    drawn_text::PlacedRun row;
                    bool found = false;
                    for (ImGuiWindow* w : meter_windows())
                        for (const drawn_text::PlacedRun& r : drawn_text::placed_runs(w->DrawList, text_atlases())) {
                            std::string start = r.text;
                            if (start.size() > 3 && start.compare(start.size() - 3, 3, "...") == 0)
                                start.resize(start.size() - 3);
                            if (!found && start.size() > 1 &&
                                drawn_text::without_spaces(page.row).compare(0, start.size(), start) == 0) {
                                row = r;
                                found = true;
                            }
                        }
                    // The classic designs' deaths list has room for its newest row alone here (Daragh's
                    // is the second); the cleanse view's chips leave its first row in view.
                    if (!found) {
                        EXPECT_STRNE(page.tab, "cleanse") << what << ": no row " << page.row << " in view";
                        continue;
                    }
                    ++opened[page.tab];
                    click_with(row.centre(), [this] { panel_frame(); });
                    mouse = ImVec2(-100, -100);
                    panel_frame();
                    panel_frame();
                    std::vector<ImGuiWindow*> windows = meter_windows(), detail = detail_windows();
                    windows.insert(windows.end(), detail.begin(), detail.end());
                    EXPECT_GT(check_table_heads(windows, shown_as, what + " " + page.row + "'s page"), 0)
                        << what << ": no table head on " << page.row << "'s page";
                }
                g_selected_player.clear();
                chinese = false;
            }
    for (const Page& page : pages)
        EXPECT_GT(opened[page.tab], 0) << page.row << "'s page never opened";
}

// The loader tab's panel in the loader's near-black window: on each of its tabs, chosen with the
// mouse, its texts keep a contrast of 3 or more with what lies under them in every design (a fairy
// design's dim colour is meant for its pink body), the bright and the dark fairy alike.
TEST_F(ReadableLooks, PanelTextsReadInTheLoadersWindow)
{
    struct Design {
        const char* theme;
        int32_t brightness;
    };
    const Design designs[] = {{"details", 100}, {"classic", 100}, {"zevuzizuvo", 100}, {"fairy", 100}, {"fairy", 50}};
    const char* const tabs[] = {"Anzeige", "Aussehen", "Zevuzizuvo", "Fenster", "Profil & Info"};
    for (const Design& d : designs) {
        use(Look{d.theme, "nexus", 0, 420, 300});
        g_settings.fy_br = d.brightness;
        mouse = ImVec2(-100, -100);
        settle(fight_text(d.theme, five_players()));
        for (const char* tab : tabs) {
            const std::string what = std::string(d.theme) + " " + std::to_string(d.brightness) + " tab " + tab;
            ASSERT_TRUE(items.count(tab)) << what;
            click_with(items[tab].GetCenter(), [this] { panel_frame(); });
            mouse = ImVec2(-100, -100);
            panel_frame();
            ImGuiWindow* p = panel();
            ASSERT_NE(p, nullptr);
            double lowest = 99;
            std::string worst;
            int checked = 0;
            for (const drawn_text::PlacedRun& r : drawn_text::placed_runs(p->DrawList)) {
                if ((r.colour >> 24) != 0xff) // texts drawn faint on purpose (a choice not open yet)
                    continue;
                const ImU32 below = under(p, r.centre(), r.first_index);
                const double c = drawn_text::contrast_ratio(r.colour, below);
                ++checked;
                if (c < lowest) {
                    lowest = c;
                    char line[96];
                    std::snprintf(line, sizeof line, "\"%s\" (%08x on %08x)", r.text.c_str(), r.colour, below);
                    worst = line;
                }
            }
            EXPECT_GE(checked, 8) << what;
            EXPECT_GE(lowest, 3.0) << what << ": " << worst;
        }
    }
}

// The panel's language row at the loader's default width, and with the German and English labels in
// loader windows narrower still, down to one narrower than the row (its choices then wrap): every
// choice lies inside the panel, in a button as high as the panel's own text (not the meter's Size),
// also where the loader's window scales its font; "Sprache" starts its line or has its choices
// beside it, never left at the end of the line above them.
TEST_F(ReadableLooks, LanguageRowWholeInThePanelsFont)
{
    struct Case {
        const Look* look;
        float panel;
        int32_t lang;
        float font_scale;
    };
    std::vector<Case> cases;
    for (const Look& l : k_looks)
        cases.push_back({&l, 420, 0, 1});
    cases.push_back({&k_looks[0], 300, 1, 1});
    cases.push_back({&k_looks[2], 300, 1, 1});
    cases.push_back({&k_looks[0], 240, 1, 1}); // narrower than the row: the choices wrap
    cases.push_back({&k_looks[0], 240, 2, 1});
    cases.push_back({&k_looks[0], 420, 0, 1.25f});
    cases.push_back({&k_looks[2], 420, 1, 0.8f});
    for (const Case& at : cases) {
        const Look& l = *at.look;
        use(l);
        g_settings.lang = at.lang;
        panel_width = at.panel;
        panel_font_scale = at.font_scale;
        settle(fight_text(l.theme, five_players()));
        settle_label_font();
        const std::string what = look_name(l) + " in a panel " + std::to_string(static_cast<int>(at.panel)) +
                                 " wide, its font scaled " + std::to_string(at.font_scale);
        ImGuiWindow* p = panel();
        ASSERT_NE(p, nullptr);
        const float text = ImGui::GetIO().Fonts->Fonts[0]->FontSize * at.font_scale;
        int choices = 0;
        for (const auto& [name, rect] : items) {
            if (name.rfind("s_lang/", 0) != 0)
                continue;
            ++choices;
            EXPECT_LE(rect.Max.x, p->InnerClipRect.Max.x + 0.5f) << what << ": " << name << " is cut";
            EXPECT_NEAR(rect.GetHeight(), text, 1.5f) << what << ": " << name;
        }
        EXPECT_EQ(choices, 4) << what;
        EXPECT_NE(g_font_slots[2].font, nullptr) << what << ": the label font";
        // The Latin choices in the font of the row's own label; only "简体中文" needs the label font.
        // ("En": a small button's clip cuts the tail of its "g".)
        drawn_text::PlacedRun label;
        ASSERT_TRUE(find_run(p, translate("Sprache"), label)) << what;
        ASSERT_TRUE(items.count("s_lang/" + translate("Automatisch"))) << what;
        const ImRect first = items["s_lang/" + translate("Automatisch")];
        const bool beside = first.Min.x > label.max.x && first.Min.y < label.max.y && first.Max.y > label.min.y;
        EXPECT_TRUE(beside || label.min.x < p->ContentRegionRect.Min.x + 4.0f)
            << what << ": \"" << label.text << "\" at the end of a line, its choices below";
        for (const std::string& choice : {translate("Automatisch"), std::string("Deutsch"), std::string("En")}) {
            drawn_text::PlacedRun run;
            ASSERT_TRUE(find_run(p, choice, run)) << what << ": \"" << choice << "\" is not drawn in the panel's fonts";
            EXPECT_EQ(font_of(p->DrawList, run), font_of(p->DrawList, label)) << what << ": \"" << choice << "\"";
        }
        // The label font's glyphs lie in an atlas of their own: some command draws from its texture.
        const ImFont* label_font = g_font_slots[2].font;
        bool label_drawn = false;
        for (const ImDrawCmd& cmd : p->DrawList->CmdBuffer)
            label_drawn = label_drawn || (label_font && cmd.ElemCount > 0 && cmd.TextureId == label_font->ContainerAtlas->TexID);
        EXPECT_TRUE(label_drawn) << what << ": \"\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87\" in the label font";
    }
}

// Picture design: the level marks never run through a number, the ranks at the left among them, and
// the main values of all rows end in one column, whatever the width and with a comparison in some
// rows only.
TEST_F(ReadableLooks, PictureMarksSpareTheNumbersAndTheColumnsLineUp)
{
    const std::string players = player(7, "Brakk Ironhide the Unbroken", "Berserker", "#FFD166", 0, 9000) +
                                player(8, "Aurelia Dawnguard of the Vale", "Firebrand", "#72C1D9", 1, 8800, 104) +
                                player(9, "Esk Marrowveil", "Scourge", "#52A76F", 0, 6600) +
                                player(10, "Dorin Glasshand", "Chronomancer", "#B679D5", 0, 1400, 87);
    for (const float w : {300.0f, 330.0f, 360.0f, 390.0f, 420.0f, 480.0f, 560.0f})
        for (const double fraction : {0.03, 0.04, 0.06, 0.55, 0.65, 0.7, 0.75, 0.8, 0.85, 0.9, 0.95}) {
            use(Look{"zevuzizuvo", "nexus", 0, w, 360});
            // The marks stand at wt / (1.25 x wt2) of the row width.
            settle(fight_text("zevuzizuvo", players, fraction * 40000, 32000));
            const std::string what = "width " + std::to_string(static_cast<int>(w)) + " mark at " + std::to_string(fraction);
            ImGuiWindow* c = content();
            ASSERT_NE(c, nullptr) << what;
            const ImDrawList* dl = c->DrawList;
            const auto runs = drawn_text::placed_runs(dl);
            const std::string mains[] = {format_grouped_integer(9000), format_grouped_integer(8800),
                                         format_grouped_integer(6600), format_grouped_integer(1400)};
            std::vector<float> right_ends;
            for (const std::string& main : mains)
                for (const drawn_text::PlacedRun& r : runs)
                    if (r.text == drawn_text::without_spaces(main) && r.colour == 0xfff8f0ffu)
                        right_ends.push_back(r.max.x);
            ASSERT_EQ(right_ends.size(), 4u) << what;
            for (float x : right_ends)
                EXPECT_NEAR(x, right_ends[0], 1.0f) << what << ": the main values stand in different columns";
            // The marks: the vertices of their colour, each tested against the numbers' runs.
            std::string crossed;
            for (int i = 0; i < dl->VtxBuffer.Size && crossed.empty(); ++i) {
                const ImDrawVert& v = dl->VtxBuffer[i];
                if (v.col != 0x78ffffffu)
                    continue;
                for (const drawn_text::PlacedRun& r : runs) {
                    // The ranks at the left count too.
                    const bool number = r.text.find_first_of("0123456789") != std::string::npos;
                    if (number && v.pos.x > r.min.x && v.pos.x < r.max.x && v.pos.y >= r.min.y - 4 && v.pos.y <= r.max.y + 4)
                        crossed = r.text + " at x " + std::to_string(v.pos.x);
                }
            }
            EXPECT_EQ(crossed, "") << what << ": a level mark runs through a number";
        }
}


// Four players whose names a narrow window cuts at different widths, each of another class.
struct RosterPlayer {
    int id;
    const char* name;
    const char* spec;
    const char* colour;
    int self;
    double dps;
};
constexpr RosterPlayer k_narrow_roster[] = {{7, "Sparkwright Aldemar", "Berserker", "#FFD166", 0, 9000},
                                            {8, "Aurelia Dawnguard", "Firebrand", "#72C1D9", 1, 8800},
                                            {9, "Esk Marrowveil Stormborn", "Thief", "#52A76F", 0, 6600},
                                            {10, "Dorin", "Chronomancer", "#B679D5", 0, 3400}};

std::string narrow_roster_rows()
{
    std::string rows;
    for (const RosterPlayer& p : k_narrow_roster)
        rows += player(p.id, p.name, p.spec, p.colour, p.self, p.dps);
    return rows;
}

// The class names of k_narrow_roster drawn in `dl`, each checked to stand on the line of its player's
// whole name and never beside a name cut with "...".
int check_class_names(const ImDrawList* dl, const std::string& where)
{
    int class_names = 0;
    for (const std::string& line : drawn_text::lines(dl))
        for (const RosterPlayer& p : k_narrow_roster) {
            const std::string spec = p.spec;
            bool has_spec = false;
            size_t from = 0;
            for (size_t bar; (bar = line.find('|', from)) != std::string::npos || from < line.size();
                 from = bar == std::string::npos ? line.size() : bar + 1) {
                const std::string part = line.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
                has_spec = has_spec ||
                           (part.size() >= 3 && spec.find(part) != std::string::npos && spec.compare(0, 3, part, 0, 3) == 0);
                if (bar == std::string::npos)
                    break;
            }
            if (!has_spec)
                continue;
            ++class_names;
            const std::string whole = drawn_text::without_spaces(p.name);
            // (A name that a bar's end divides is two runs, one per shade.)
            std::string joined = line;
            joined.erase(std::remove(joined.begin(), joined.end(), '|'), joined.end());
            EXPECT_NE(joined.find(whole), std::string::npos)
                << where << ": the class name " << spec << " after a name not whole: " << line;
            EXPECT_EQ(line.find("..."), std::string::npos) << where << ": " << line;
        }
    return class_names;
}

// Narrow windows of every design, as a user drags them: the defence table keeps each name's first
// eight characters, its numbers in columns as wide as they need and its headers whole or cut with
// "..." after at least their first letter; the picture design's level marks run through no text of
// a row, names included; and a class name stands only after a whole name, never after one cut with
// "...". The last cases in the loader's font (the sandbox's), German and English.
TEST_F(ReadableLooks, NarrowWindowsKeepNamesHeadersAndClassNames)
{
    struct Case {
        const char* theme;
        float w;
        bool loader_font = false;
        int32_t lang = 0;
    };
    const Case cases[] = {{"zevuzizuvo", 260},         {"zevuzizuvo", 300},         {"zevuzizuvo", 360},
                          {"zevuzizuvo", 420},         {"classic", 260},            {"classic", 300},
                          {"classic", 360},            {"classic", 420},            {"details", 300},
                          {"details", 360},            {"details", 420},            {"fairy", 300},
                          {"fairy", 360},              {"fairy", 420},              {"classic", 300, true, 1},
                          {"zevuzizuvo", 300, true, 1}, {"classic", 300, true, 2},  {"zevuzizuvo", 300, true, 2}};
    const std::string players = narrow_roster_rows();
    const char* const heads[] = {"Downs", "Tode", "Rollen", "Geblockt", "Ausgew.", "Unverw."};
    for (const Case& at : cases) {
        if (at.loader_font && !loader_font_used) {
            ASSERT_TRUE(use_sandbox_loader_font(loader));
            loader_font_used = true;
        }
        g_settings.lang = at.lang;
        const std::string what = std::string(at.theme) + " width " + std::to_string(static_cast<int>(at.w)) +
                                 (at.loader_font ? " in the loader's font, lang " + std::to_string(at.lang) : "");
        // The defence table, its rows named after the players.
        std::string text = fight_text(at.theme, players);
        text.replace(text.find("DR\t1\tEd\t"), std::string("DR\t1\tEd\t").size(), "DR\t1\tAurelia Dawnguard\t");
        if (at.loader_font) // the roster and a squad of ten, the table scrolling, its dodges adding up to two digits
            for (int i = 2; i <= 10; ++i) {
                const char* name = i <= 4 ? k_narrow_roster[i == 2 ? 0 : i - 1].name : "Garrick Mistvale";
                text.insert(text.find("XL\t"), "DR\t" + std::to_string(i) + "\t" + name + "\t#FFD166\t1\t0\t0\t0\t" +
                                                     std::to_string(i % 4) + "\t" + std::to_string(i % 2) + "\t0\t0\tBerserker\n");
            }
        use(Look{at.theme, "nexus", 0, at.w, 300}, "def");
        settle(text);
        bool table_seen = false;
        for (ImGuiWindow* w : meter_windows()) {
            const auto runs = drawn_text::placed_runs(w->DrawList);
            const drawn_text::PlacedRun* name = nullptr;
            for (const drawn_text::PlacedRun& r : runs)
                if (r.text.compare(0, 3, "Aur") == 0)
                    name = &r;
            if (!name)
                continue;
            table_seen = true;
            const std::string shown = name->text;
            if (shown != "AureliaDawnguard") {
                EXPECT_GE(shown.size(), std::string("AureliaD...").size()) << what << ": the name reads " << shown;
                EXPECT_EQ(shown.substr(shown.size() - 3), "...") << what << ": the name reads " << shown;
            }
            for (const char* source : heads) {
                const std::string h = drawn_text::without_spaces(translate(source));
                bool found = drawn_text::shows(w->DrawList, h);
                for (const drawn_text::PlacedRun& r : runs)
                    found = found || (r.text.size() >= 4 && r.text.substr(r.text.size() - 3) == "..." &&
                                      h.compare(0, r.text.size() - 3, r.text, 0, r.text.size() - 3) == 0);
                EXPECT_TRUE(found) << what << ": the header " << h << " is neither whole nor cut with \"...\"";
            }
        }
        EXPECT_TRUE(table_seen) << what << ": no defence row";

        // The damage view, its level marks at many places across the rows.
        for (const double fraction : {0.1, 0.14, 0.18, 0.22, 0.26, 0.3, 0.34, 0.38, 0.42, 0.5, 0.6}) {
            use(Look{at.theme, "nexus", 0, at.w, 300});
            settle(fight_text(at.theme, players, fraction * 40000, 32000));
            const std::string where = what + " mark at " + std::to_string(fraction);
            ImGuiWindow* c = content();
            ASSERT_NE(c, nullptr) << where;
            const ImDrawList* dl = c->DrawList;
            const auto runs = drawn_text::placed_runs(dl);
            std::string crossed;
            for (int i = 0; i < dl->VtxBuffer.Size && crossed.empty(); ++i) {
                const ImDrawVert& v = dl->VtxBuffer[i];
                if (v.col != 0x78ffffffu)
                    continue;
                for (const drawn_text::PlacedRun& r : runs)
                    if (v.pos.x > r.min.x && v.pos.x < r.max.x && v.pos.y >= r.min.y - 4 && v.pos.y <= r.max.y + 4)
                        crossed = r.text + " at x " + std::to_string(v.pos.x);
            }
            EXPECT_EQ(crossed, "") << where << ": a level mark runs through a text";
            if (fraction != 0.1)
                continue;
            // Class names: each after its player's whole name, on the same line.
            const int class_names = check_class_names(dl, where);
            if (classic_design(Look{at.theme, "", 0, 0, 0}) && at.w >= 300) {
                EXPECT_GE(class_names, 1) << what << ": no class name drawn";
            }
        }
    }
}


// A user dragging a classic or picture window wider a few pixels at a time, in the loader's font (its
// letters of many widths, so that a name cut by three letters and "..." can be as long as the whole
// one): at every width a class name stands only after a whole name, and no name shows less of itself
// than a little narrower (a column comes in only where the names keep their room).
TEST_F(ReadableLooks, ClassNameOnlyAfterAWholeNameAtEveryWidth)
{
    ASSERT_TRUE(use_sandbox_loader_font(loader));
    const std::string players = narrow_roster_rows();
    for (const char* theme : {"zevuzizuvo", "classic"}) {
        int drawn = 0;
        std::map<std::string, size_t> shown_before; // of each name: the characters shown, "..." left out
        for (float w = 260; w <= 420; w += 2) {
            use(Look{theme, "nexus", 0, w, 300});
            settle(fight_text(theme, players, 4000, 32000));
            ImGuiWindow* c = content();
            const std::string what = std::string(theme) + " width " + std::to_string(int(w));
            ASSERT_NE(c, nullptr) << what;
            drawn += check_class_names(c->DrawList, what);
            for (const RosterPlayer& p : k_narrow_roster) {
                const std::string whole = drawn_text::without_spaces(p.name);
                size_t shown = 0;
                // Along each line (a name that a bar's end divides is two runs, one per shade).
                for (std::string line : drawn_text::lines(c->DrawList)) {
                    line.erase(std::remove(line.begin(), line.end(), '|'), line.end());
                    const std::string head = whole.substr(0, 3);
                    for (size_t at = line.find(head); at != std::string::npos; at = line.find(head, at + 1)) {
                        size_t n = 0;
                        while (n < whole.size() && at + n < line.size() && line[at + n] == whole[n])
                            ++n;
                        shown = std::max(shown, n);
                    }
                }
                if (shown == 0)
                    continue; // its row out of sight (the header took more room)
                EXPECT_GE(shown, shown_before[p.name]) << what << ": " << p.name << " shows less than a little narrower";
                shown_before[p.name] = shown;
            }
        }
        EXPECT_GE(drawn, 1) << theme << ": no class name drawn at any width";
    }
}


// Every text a user must read keeps a contrast of 3 or more with what is drawn under it, in each
// design's own colours: the rows (the leader's bar runs under its numbers), the boon table with its
// group rows and the own name, the raid check, the defence table and the deaths list, the compact
// view with its second line, and the detail window's list with the entry chosen by a click on the
// deaths view; and every view the meter offers, at the sizes 12, 16 and 28.
// Measured on the drawn colours: of each text only its top layer (its shadow and outline lie under
// it), against the shapes under its middle (in the table designs also near its ends).
TEST_F(ReadableLooks, EveryTextKeepsAContrastOfThreeWithWhatLiesUnderIt)
{
    struct Design {
        const char* theme;
        int32_t brightness;
        int32_t effect; // tfx: 0 none, 1 shadow, 2 outline (a first start's)
    };
    const Design designs[] = {{"classic", 100, 1},    {"classic", 100, 0}, {"zevuzizuvo", 100, 1},
                              {"zevuzizuvo", 100, 2}, {"details", 100, 2}, {"fairy", 100, 2},
                              {"fairy", 100, 1},      {"fairy", 50, 2},    {"details", 100, 0}};
    // The own player leads, far ahead: the leader's bar runs under every number of its row.
    const std::string players = player(8, "Aurelia Dawnguard", "Firebrand", "#72C1D9", 1, 19000, 104) +
                                player(7, "Brakk Ironhide", "Berserker", "#FFD166", 0, 9000) +
                                player(9, "Esk Marrowveil", "Scourge", "#52A76F", 0, 8600) +
                                player(10, "Dorin Glasshand", "Chronomancer", "#B679D5", 0, 8400) +
                                player(11, "Cerys Emberwind", "Weaver", "#F68A87", 0, 8200);
    // Boons: two groups, the own player among them, every value from none to full.
    const std::string boons = "BL\t740\tMig\t1\tMight\nBL\t725\tFur\t0\tFury\nBL\t1187\tQui\t0\tQuickness\n"
                              "BG\t1\t19.5\t80\t35\nBG\t2\t4.5\t20\t100\n"
                              "BR\t1001\tBoonhild\t#c83030\t1\t1\t25\t100\t60\tDruid\n"
                              "BR\t1002\tGrimwald\t#FFD166\t1\t0\t14\t60\t10\tBerserker\n"
                              "BR\t1003\tSelvane\t#B679D5\t2\t0\t2\t5\t100\tChronomancer\n";
    struct View {
        const char* tab;
        float w, h;
        int32_t lang = 0;
        bool hover = false; // the own row hovered: its tooltip with the top skills
        bool open_death = true; // deaths: the list read in the detail window, a death chosen in it
        int32_t fsize = 0;
        const char* mouse_on = nullptr; // the mouse on this row's name: on the row's hover highlight
    };
    // The boon table also in the fairy backdrop's window of 560 x 420, where its picture's violet sky
    // lies under the first rows, in German and Chinese, and with the mouse on a name; the raid check, the defence table and the deaths list in a window of
    // 400 x 340, the picture under their rows; the compact view taller than its own height, the
    // picture under its second line, and in the narrow windows whose glitter stars lie under its
    // line (the dimmed picture's light texts on a bright star).
    const View views[] = {{"dmg", 420, 300},     {"dmg", 420, 300, 0, true}, {"boons", 620, 300},
                          {"boons", 560, 420, 1}, {"boons", 560, 420, 3},     {"compact", 420, 74},
                          {"deaths", 420, 300},   {"raid", 400, 340, 1},
                          {"def", 400, 340, 1},   {"deaths", 400, 340, 1, false, false},
                          {"compact", 420, 110, 1},
                          {"boons", 560, 420, 1, false, true, 0, "Grimwald"},
                          {"boons", 420, 300, 2, false, true, 16, "Grimwald"},
                          {"compact", 300, 74, 1, false, true, 12}, {"compact", 260, 74, 2, false, true, 12},
                          {"compact", 300, 90, 1, false, true, 16}};
    // The companion's answer for the tooltip: the own player's top skills.
    const std::string skills = "PV\t31\nD\t8\tAurelia Dawnguard\tFirebrand\tacc.8\t1\t#72C1D9\t19000\t1615000\n"
                               "DS\t0\tMighty Blow\t900000\t55\t10588\t100\t40\t-1\t50000\t0\n"
                               "DS\t0\tBurning Edge\t500000\t31\t5882\t50\t0\t0\t9000\t1\n"
                               "DS\t1\tSpirit Strike\t215000\t14\t2529\t20\t10\t0\t4000\t0\n";
    // And every view the meter offers at the sizes 12, 16 and 28 (the smallest window at 12 and 28), in
    // German, English and Chinese, one language a design and size: a view added later is read too.
    struct Walk {
        int32_t fsize;
        float w, h;
    };
    const Walk walks[] = {{12, 260, 180}, {16, 420, 300}, {28, 640, 560}, {28, 260, 180}};
    for (const Design& d : designs)
        EXPECT_NE(find_design_key(d.theme), nullptr) << d.theme;
    for (const char* key : k_design_keys)
        EXPECT_TRUE(std::any_of(std::begin(designs), std::end(designs),
                                [key](const Design& d) { return std::strcmp(d.theme, key) == 0; }))
            << key << ": a design not read";
    int unreachable = 0; // texts no shade of theirs would lift to 3 on their pixels
    show_pictures();
    for (size_t di = 0; di < std::size(designs); ++di) {
        const Design& d = designs[di];
        std::vector<View> all(std::begin(views), std::end(views));
        for (size_t k = 0; k < std::size(walks); ++k)
            for (const ViewChoice& tab : k_view_choices)
                all.push_back({tab.key, walks[k].w, walks[k].h, static_cast<int32_t>(1 + (di + k) % 3), false, false,
                               walks[k].fsize});
        for (const View& v : all) {
            const std::string what = std::string(d.theme) + " " + std::to_string(d.brightness) + " tfx " +
                                     std::to_string(d.effect) + " " + v.tab + " " + std::to_string(int(v.w)) + "x" +
                                     std::to_string(int(v.h)) + " size " + std::to_string(v.fsize) + " lang " +
                                     std::to_string(v.lang) + (v.hover ? " hovered" : "") + (v.open_death ? "" : " list") +
                                     (v.mouse_on ? std::string(" mouse on ") + v.mouse_on : "");
            use(Look{d.theme, "nexus", v.fsize, v.w, v.h}, v.tab);
            g_settings.lang = v.lang;
            chinese = v.lang == 3;
            g_settings.fy_br = d.brightness;
            g_settings.tfx = d.effect;
            g_settings.dwclick = 0;
            std::string text = fight_text(d.theme, players);
            text.replace(text.find("BL\t740"), text.find("DR\t1\t") - text.find("BL\t740"), boons);
            mouse = ImVec2(-100, -100);
            ASSERT_TRUE(settle_with_chinese(text)) << what << ": no Chinese font";
            const std::vector<const ImFontAtlas*> atlases = text_atlases();
            std::vector<ImGuiWindow*> windows = meter_windows();
            if (v.hover) {
                drawn_text::PlacedRun own;
                bool found = false;
                for (ImGuiWindow* w : windows)
                    found = found || find_run(w, "Aurelia", own);
                ASSERT_TRUE(found) << what << ": no own row";
                { // the companion online for this window and its answer to the tooltip's request
                    std::lock_guard<std::mutex> lock(g_link_lock);
                    g_companion_online = 1;
                    g_view_text_ok[0] = 1;
                    g_single_get_text = skills;
                    ++g_single_get_seq;
                }
                mouse = own.centre();
                for (int i = 0; i < 3; ++i)
                    panel_frame();
                windows = meter_windows();
                bool tooltip = false, ranks = false;
                for (ImGuiWindow* w : GImGui->Windows)
                    if (std::strstr(w->Name, "##Tooltip") && w->LastFrameActive == ImGui::GetFrameCount()) {
                        windows.push_back(w);
                        drawn_text::PlacedRun first;
                        tooltip = true;
                        ranks = ranks || find_run(w, "Mighty", first);
                    }
                ASSERT_TRUE(tooltip) << what << ": no tooltip";
                // The table designs' rows show the top skills.
                ASSERT_TRUE(ranks || (std::strcmp(d.theme, "details") != 0 && std::strcmp(d.theme, "fairy") != 0))
                    << what << ": no tooltip with the top skills";
            }
            if (v.mouse_on) {
                drawn_text::PlacedRun row;
                bool found = false;
                for (ImGuiWindow* w : windows)
                    found = found || find_run(w, v.mouse_on, row);
                ASSERT_TRUE(found) << what << ": no row";
                mouse = row.centre();
                panel_frame();
                panel_frame();
                windows = meter_windows();
            }
            if (std::strcmp(v.tab, "deaths") == 0 && v.open_death) {
                // A click on the death opens it in the detail window, chosen.
                drawn_text::PlacedRun death;
                bool found = false;
                for (ImGuiWindow* w : windows)
                    found = found || find_run(w, "Daragh", death);
                ASSERT_TRUE(found) << what << ": no death in the list";
                click_with(death.centre(), [this] { panel_frame(); });
                mouse = ImVec2(-100, -100);
                panel_frame();
                panel_frame();
                windows.clear();
                for (ImGuiWindow* w : GImGui->Windows)
                    if (std::strstr(w->Name, "##qeldw") && w->LastFrameActive == ImGui::GetFrameCount())
                        windows.push_back(w);
                ASSERT_FALSE(windows.empty()) << what << ": no detail window";
            }
            int checked = 0;
            const drawn_text::Pictures& pixels = atlas_pixels();
            std::map<std::tuple<float, float, float, float>, drawn_text::GlyphKey> glyph_keys;
            for (const ImFontAtlas* a : atlases)
                glyph_keys.merge(drawn_text::atlas_glyphs(a));
            for (ImGuiWindow* w : windows) {
                std::vector<drawn_text::PlacedRun> runs = drawn_text::placed_runs(w->DrawList, atlases);
                for (size_t i = 0; i < runs.size(); ++i) {
                    const drawn_text::PlacedRun& r = runs[i];
                    if ((r.colour >> 24) < 0xc0) // shadows and texts drawn faint on purpose
                        continue;
                    // Its top layer only, each text read against its outline where it has one (the
                    // same glyphs drawn all around it a pixel away). A see-through layer is a shadow
                    // or an outline wherever a top layer covers it, cut by its clip or not.
                    if ((r.colour >> 24) < 0xff ? drawn_text::lower_layer(runs, i, w->DrawList, glyph_keys)
                                                : drawn_text::lower_layer(runs, i))
                        continue;
                    const ImU32 edge = drawn_text::outline_colour(runs, i);
                    // Under its middle; in the table designs near both ends too, where a bar's
                    // gradient changes under a long name.
                    // On its drawn pixels: its colour laid on them as much as its glyphs cover them.
                    const float cover = drawn_text::drawn_coverage(w->DrawList, r.first_index, r.glyphs.size(), pixels);
                    EXPECT_GE(cover, 0.0f) << what << ": \"" << r.text << "\" from a texture of unknown pixels";
                    auto drawn = [cover](ImU32 colour, ImU32 ground) {
                        const ImU32 alpha = ImU32(float(colour >> 24) * std::max(cover, 0.0f) + 0.5f);
                        return drawn_text::contrast_ratio(drawn_text::over((colour & 0xffffffu) | alpha << 24, ground),
                                                          ground);
                    };
                    double c = 99;
                    ImU32 below = 0;
                    std::vector<ImU32> grounds;
                    for (const float f : {0.5f, 0.1f, 0.9f}) {
                        if (f != 0.5f && classic_design(Look{d.theme, "", 0, 0, 0}))
                            continue;
                        const ImVec2 p(r.min.x + f * (r.max.x - r.min.x), r.centre().y);
                        ImU32 here = under(w, p, r.first_index);
                        // (The compact view's line under its number too: its outline, where one is
                        // drawn, is what a user reads it against.)
                        if (edge != 0)
                            here = drawn_text::over(edge, here);
                        grounds.push_back(here);
                        const double at = drawn(r.colour, here);
                        if (at < c) {
                            c = at;
                            below = here;
                        }
                    }
                    // The most that a shade of its colour (mixed towards black or white, the ends
                    // included) reaches on its pixels over every ground it was read on at once.
                    auto best_shade_reaches = [&] {
                        double best = 0;
                        for (int step = 0; step <= 20; ++step)
                            for (const ImU32 to : {0xff000000u, 0xffffffffu}) {
                                ImU32 shade = r.colour & 0xff000000u;
                                for (int shift = 0; shift < 24; shift += 8) {
                                    const int from = int((r.colour >> shift) & 0xffu), goal = int((to >> shift) & 0xffu);
                                    shade |= ImU32(from + (goal - from) * step / 20) << shift;
                                }
                                double least = 99;
                                for (const ImU32 g : grounds)
                                    least = std::min(least, drawn(shade, g));
                                best = std::max(best, least);
                            }
                        return best;
                    };
                    ++checked;
                    char line[200];
                    std::snprintf(line, sizeof line, "\"%s\" (%08x on %08x, pixels %.2f covered) in %s", r.text.c_str(),
                                  r.colour, below, cover, w->Name);
                    // Below 3 only where no shade of it would reach 3 on all of its grounds, and then
                    // in the shade that reads best there (the product weighs more grounds along the
                    // text than these three, so a little less).
                    if (c < 3.0) {
                        const double best = best_shade_reaches();
                        if (best >= 3.0) {
                            EXPECT_GE(c, 3.0) << what << ": " << line;
                        } else {
                            ++unreachable;
                            EXPECT_GE(c, best - 0.15) << what << ": " << line << ", a shade of it reads " << best;
                        }
                    }
                }
            }
            EXPECT_GE(checked, 4) << what;
            chinese = false;
            if (v.hover) {
                std::lock_guard<std::mutex> lock(g_link_lock);
                g_companion_online = 0;
                g_view_text_ok[0] = 0;
            }
        }
    }
    RecordProperty("below_three_where_no_shade_reaches_it", unreachable);
    hide_pictures();
}


// The fairy design's sprites, on the bars, over the columns and flying through the body, never lie
// on a name or a number: the painted part of every fairy drawn (its shadow included) meets no text
// that the meter window and its children show, at any moment of their flight.
TEST_F(ReadableLooks, FairiesCoverNoNameOrNumber)
{
    clear_image_texture_cache();
    uintptr_t made = 0;
    loader->make_texture = [&made](const void*, size_t, uint32_t&, uint32_t&) { return reinterpret_cast<void*>(++made); };
    struct Case {
        float w, h;
        int32_t orient;
    };
    const Case cases[] = {{560, 420, 0}, {420, 300, 0}, {330, 260, 0}, {560, 420, 1}};
    // A leading bar whose end lies under its value, short bars ending in their names, and columns
    // too short to hold their values.
    const std::string players = player(7, "Brakk Ironhide", "Berserker", "#FFD166", 0, 9000) +
                                player(8, "Aurelia Dawnguard", "Firebrand", "#72C1D9", 1, 8700) +
                                player(9, "Esk Marrowveil", "Scourge", "#52A76F", 0, 5200) +
                                player(10, "Dorin Glasshand", "Chronomancer", "#B679D5", 0, 2600) +
                                player(11, "Cerys Emberwind", "Weaver", "#F68A87", 0, 1500) +
                                player(12, "Ivo Quickshade", "Deadeye", "#D06B6B", 0, 900);
    int fairies = 0;
    for (const Case& c : cases) {
        use(Look{"fairy", "nexus", 0, c.w, c.h});
        g_settings.orient = c.orient;
        g_settings.fy_bbf = g_settings.fy_hbf = g_settings.fy_gl = 1;
        g_settings.fy_n = 3;
        settle(fight_text("fairy", players));
        void* fly = loader->textures.count("QEL_FY_FLY") ? loader->textures["QEL_FY_FLY"]->resource : nullptr;
        ASSERT_NE(fly, nullptr);
        for (double t = 0; t < 60; t += 2.3) {
            GImGui->Time = t;
            panel_frame();
            std::vector<drawn_text::PlacedRun> texts;
            for (ImGuiWindow* w : meter_windows())
                for (drawn_text::PlacedRun& r : drawn_text::placed_runs(w->DrawList))
                    texts.push_back(r);
            for (ImGuiWindow* w : meter_windows()) {
                const ImDrawList* dl = w->DrawList;
                for (const ImDrawCmd& cmd : dl->CmdBuffer) {
                    if (cmd.TextureId != fly)
                        continue;
                    for (unsigned k = 0; k + 6 <= cmd.ElemCount; k += 6) {
                        const ImDrawVert* q = dl->VtxBuffer.Data + cmd.VtxOffset + dl->IdxBuffer.Data[cmd.IdxOffset + k];
                        // The painted part of the picture, through the quad's corners.
                        ImVec2 lo(1e9f, 1e9f), hi(-1e9f, -1e9f);
                        for (const float u : {k_fairy_painted_min.x, k_fairy_painted_max.x})
                            for (const float v : {k_fairy_painted_min.y, k_fairy_painted_max.y}) {
                                const ImVec2 p(q[0].pos.x + u * (q[1].pos.x - q[0].pos.x) + v * (q[3].pos.x - q[0].pos.x),
                                               q[0].pos.y + u * (q[1].pos.y - q[0].pos.y) + v * (q[3].pos.y - q[0].pos.y));
                                lo = ImVec2(std::min(lo.x, p.x), std::min(lo.y, p.y));
                                hi = ImVec2(std::max(hi.x, p.x), std::max(hi.y, p.y));
                            }
                        ++fairies;
                        for (const drawn_text::PlacedRun& r : texts)
                            EXPECT_FALSE(lo.x < r.max.x && r.min.x < hi.x && lo.y < r.max.y && r.min.y < hi.y)
                                << c.w << "x" << c.h << " orient " << c.orient << " t " << t << ": a fairy at (" << lo.x
                                << ", " << lo.y << ")-(" << hi.x << ", " << hi.y << ") on \"" << r.text << "\"";
                    }
                }
            }
        }
    }
    EXPECT_GE(fairies, 100) << "fairies drawn";
    loader->make_texture = nullptr;
    clear_image_texture_cache();
}

// The options window's sliders: every glyph of a value keeps a contrast of 3 or more, where it lies
// on the slider's grab as well as beside it: the window size in the title strip, the fairy count in
// "Fairy" and the skill count in "Streamer-Werkzeuge", each section chosen with the mouse.
TEST_F(ReadableLooks, SliderValuesReadOnTheirGrab)
{
    ImGui::GetIO().DisplaySize = ImVec2(1600, 900); // room for the options window
    use(Look{"details", "nexus", 0, 420, 300});
    mouse = ImVec2(-100, -100);
    settle(fight_text("details", five_players()));
    g_options_open = 1;
    panel_frame();
    panel_frame();
    struct Slider {
        const char* section; // null: the title strip's
        const char* item;
    };
    for (const Slider& at : {Slider{nullptr, "##o_scale"}, Slider{"Fairy", "Anzahl"},
                             Slider{"Streamer-Werkzeuge", "Anzahl Skills"}}) {
        if (at.section) {
            ASSERT_TRUE(items.count(at.section)) << at.section;
            click_with(items[at.section].GetCenter(), [this] { panel_frame(); });
            mouse = ImVec2(-100, -100);
            panel_frame();
            panel_frame();
        }
        ASSERT_TRUE(items.count(at.item)) << at.item;
        const ImGuiWindow* options = ImGui::FindWindowByName("###qelopt");
        ASSERT_NE(options, nullptr);
        std::string worst;
        double least = 99;
        for (const ImGuiWindow* w : GImGui->Windows) // the window and its section's child
            if (w->RootWindow == options && w->LastFrameActive == ImGui::GetFrameCount()) {
                std::string in_this;
                const double c = least_glyph_contrast(w, items[at.item], in_this);
                if (c < least) {
                    least = c;
                    worst = in_this;
                }
            }
        EXPECT_LT(least, 99) << at.item << ": no value drawn";
        EXPECT_GE(least, 3.0) << at.item << ": " << worst;
    }
    g_options_open = 0;
    panel_frame();
}

// Whatever the host's style, the popups and tooltips of the loader tab's panel and of the lock
// overlay hide what lies under them (a meter's numbers, often): their backgrounds, the first shape
// of their draw lists, are opaque in every design.
TEST_F(ReadableLooks, PanelAndLockPopupsHideWhatLiesUnder)
{
    ImGui::GetStyle().Colors[ImGuiCol_PopupBg].w = 0.94f; // ImGui's own dark style, as a loader may keep it
    auto background_alpha = [](const char* name) {
        const ImGuiWindow* w = ImGui::FindWindowByName(name);
        return w && w->Active && w->DrawList->VtxBuffer.Size > 0 ? static_cast<int>(w->DrawList->VtxBuffer[0].col >> 24)
                                                                 : -1;
    };
    for (const char* theme : {"details", "classic", "zevuzizuvo", "fairy"}) {
        use(Look{theme, "nexus", 0, 420, 300});
        g_settings.locked = g_settings.clickthru = 0;
        mouse = ImVec2(-100, -100);
        settle(fight_text(theme, five_players()));
        ASSERT_TRUE(items.count("##s_win")) << theme;
        const ImVec2 chooser = items["##s_win"].GetCenter();
        mouse = chooser;
        panel_frame();
        panel_frame();
        EXPECT_EQ(background_alpha("##Tooltip_00"), 255) << theme << ": the window chooser's tooltip";
        click_with(chooser, [this] { panel_frame(); });
        panel_frame();
        EXPECT_EQ(background_alpha("##Combo_00"), 255) << theme << ": the window chooser's list";
        click_with(ImVec2(1000, 470), [this] { panel_frame(); }); // closes it
        // A locked click-through window keeps one button to unlock it, with its tooltip.
        g_settings.locked = g_settings.clickthru = 1;
        mouse = ImVec2(-100, -100);
        panel_frame();
        const ImGuiWindow* lock = ImGui::FindWindowByName(lock_overlay_name(0));
        ASSERT_NE(lock, nullptr) << theme;
        mouse = ImVec2(lock->Pos.x + 0.5f * lock->Size.x, lock->Pos.y + 0.5f * lock->Size.y);
        panel_frame();
        panel_frame();
        EXPECT_EQ(background_alpha("##Tooltip_00"), 255) << theme << ": the lock's tooltip";
        g_settings.locked = g_settings.clickthru = 0;
    }
}
