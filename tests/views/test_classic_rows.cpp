// The row list of the classic and picture designs: the value texts by `metric`, `tab` and `extra`,
// the click that opens a player, and a locked click-through window that ignores the click but still
// shows the row's tooltip, all through the content area as the meter window draws it.
#include "tests/views/view_frame.h"
#include "tests/support/drawn_text.h"

#include <string>

#include <imgui_internal.h>

#include "views/bar_painter.h"
#include "views/classic_rows.h"
#include "views/content_area.h"
#include "views/view_dispatch.h"

namespace {

const char* const k_rows = "S\t1\t2\n"
                           "F\tBoss\t1\t60000\t1\t1\t1000\t100\n"
                           "R\t11\tAlice\tDruid\t#ff0000\t1\t1\t6000\t6000\t360000\t60\t-1\tali.1\n"
                           "R\t12\tBob\tWarrior\t#00ff00\t2\t0\t4000\t4000\t240000\t40\t80\tbob.2\n";

class ClassicRows : public ViewFrame {
protected:
    void SetUp() override
    {
        ViewFrame::SetUp();
        SET_TEXT(theme, "classic");
        g_live_view.design_name = "classic";
        g_settings.orient = 0;
        g_settings.sb = 0;
    }
    void content(uint8_t click_through) { draw_meter_content(palette, click_through); }
    static bool tooltip_open()
    {
        ImGuiWindow* w = ImGui::FindWindowByName("##Tooltip_00");
        return w && w->Active;
    }
};

} // namespace

TEST_F(ClassicRows, ValueTexts)
{
    PlayerRow row;
    row.per_second = 12345;
    row.total = 740000;
    row.percent = 37;
    row.compare_percent = -1;
    struct Case {
        const char* metric;
        const char* tab;
        const char* extra;
        int32_t compare;
        const char* main;
        const char* extra_text;
        const char* comparison;
    };
    const Case cases[] = {
        {"dps", "dmg", "beides", -1, "12.345", "740,0k · 37 %", ""},
        {"dps", "dmg", "aus", -1, "12.345", "", ""},
        {"dps", "dmg", "pct", 105, "12.345", "37 %", " · 105 %"},
        {"pct", "dmg", "beides", -1, "37 %", "12.345/s · 740,0k", ""},
        {"pct", "dmg", "aus", -1, "37 %", "", ""},
        {"dps", "cc", "beides", -1, "740,0k", "37 %", ""},
        {"total", "taken", "beides", 0, "740,0k", "12.345/s · 37 %", " · 0 %"},
    };
    for (const Case& c : cases) {
        row.compare_percent = c.compare;
        ClassicRowTexts t;
        classic_row_texts(row, c.metric, c.tab, c.extra, t);
        EXPECT_EQ(t.main, c.main) << c.metric << " " << c.tab << " " << c.extra;
        EXPECT_EQ(t.extra, c.extra_text) << c.metric << " " << c.tab << " " << c.extra;
        EXPECT_EQ(t.comparison, c.comparison);
    }
}

TEST_F(ClassicRows, ClickAndTooltipByLockState)
{
    struct Case {
        uint8_t locked, clickthru;
        bool opens;
    };
    const Case cases[] = {{0, 1, true}, {1, 0, true}, {1, 1, false}};
    for (const Case& c : cases) {
        model(k_rows);
        reset_view_services();
        g_settings.locked = c.locked;
        g_settings.clickthru = c.clickthru;
        const uint8_t through = c.locked && c.clickthru;
        const ImVec2 first_row(60, 18 + 6);
        mouse = first_row;
        frame([&] { content(through); });
        begin_frame();
        content(through);
        end_frame();
        EXPECT_TRUE(tooltip_open()) << int(c.locked) << int(c.clickthru);
        click(first_row, [&] { content(through); });
        EXPECT_EQ(g_player_window_owner == 0, c.opens) << int(c.locked) << int(c.clickthru);
        if (c.opens) {
            EXPECT_EQ(g_player_window_player, "11");
        }
    }
}

TEST_F(ClassicRows, PictureMedalsLevelMarksAndWhatFitsTheWidth)
{
    const char* const four = "S\t1\t4\n"
                             "F\tBoss\t1\t60000\t1\t1\t1000\t100\n"
                             "R\t11\tAlice\tDruid\t#ff0000\t1\t1\t6000\t6000\t360000\t60\t-1\tali.1\n"
                             "R\t12\tBob\tWarrior\t#00ff00\t2\t0\t4000\t4000\t240000\t40\t-1\tbob.2\n"
                             "R\t13\tCarl\tMesmer\t#0000ff\t2\t0\t3000\t3000\t180000\t30\t-1\tcarl.3\n"
                             "R\t14\tDora\tScourge\t#ffff00\t2\t0\t1000\t1000\t60000\t10\t-1\tdora.4\n";
    model(four);
    g_settings.lang = 1;
    g_settings.col_rank = 1;
    g_settings.col_spec = 1;
    SET_TEXT(extra, "beides");
    const ImU32 medals[3] = {0xff6ed7ffu, 0xfff0e1dcu, 0xff6ea0e6u}; // gold, silver, bronze
    const ImU32 mark = 0x78ffffffu;
    struct Box {
        int n = 0;
        ImVec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    };
    auto box = [](ImU32 colour) {
        Box b;
        for (const ImDrawVert& v : draw_list()->VtxBuffer)
            if (v.col == colour) {
                ++b.n;
                b.lo = ImVec2(std::min(b.lo.x, v.pos.x), std::min(b.lo.y, v.pos.y));
                b.hi = ImVec2(std::max(b.hi.x, v.pos.x), std::max(b.hi.y, v.pos.y));
            }
        return b;
    };

    // The picture design: medals for the first three places in their own rows, "4." for the fourth,
    // and the level marks at 25,000 and 32,000 of a bar scaled to 1.25 x 32,000.
    struct Case {
        uint8_t picture;
        const char* metric;
        const char* scope;
        bool medals, marks;
    };
    const Case cases[] = {
        {1, "dps", "boss", true, true},   {1, "dps", "phase", true, false}, {1, "total", "boss", true, false},
        {0, "dps", "boss", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.picture) << " " << c.metric << " " << c.scope);
        palette.picture_design = c.picture;
        SET_TEXT(metric, c.metric);
        SET_TEXT(scope, c.scope);
        // The main value alone, right of both marks: a mark never runs through a number.
        SET_TEXT(extra, c.marks ? "aus" : "beides");
        begin_frame();
        draw_classic_rows(palette);
        float last_y = -1;
        for (const ImU32 m : medals) {
            const Box b = box(m);
            EXPECT_EQ(b.n > 0, c.medals);
            if (b.n > 0) {
                EXPECT_GT(b.lo.y, last_y) << "each medal a row lower";
                last_y = b.hi.y;
            }
        }
        const Box marks = box(mark);
        EXPECT_EQ(marks.n > 0, c.marks);
        if (c.marks) {
            const float x0 = 18, W = 384; // the kit window's content
            EXPECT_NEAR(marks.lo.x, x0 + 25000.0f / 40000.0f * W, 2.5f); // a line of 1 pixel with its soft edges
            EXPECT_NEAR(marks.hi.x, x0 + 32000.0f / 40000.0f * W, 2.5f);
        }
        end_frame();
    }
    palette.picture_design = 0;
    SET_TEXT(metric, "dps");
    SET_TEXT(scope, "boss");
    SET_TEXT(extra, "beides");

    // By width: the extra text and the specialisation beside the name while there is room, then
    // only the share, then the main value alone. Text vertices: four for each glyph. A
    // specialisation on its bar takes a colour that stands out from the bar: it is read as text.
    auto glyphs = [](const std::string& s) {
        int n = 0;
        for (size_t i = 0; i < s.size(); ++i)
            n += s[i] != ' ' && (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
        return 4 * n;
    };
    struct Width {
        float w;
        int dim, spec;
    };
    const int wide_extra = glyphs("360,0k \xC2\xB7 60 %") + glyphs("240,0k \xC2\xB7 40 %") + glyphs("180,0k \xC2\xB7 30 %") +
                           glyphs("60,0k \xC2\xB7 10 %");
    const int share = glyphs(" \xC2\xB7 60 %") + glyphs(" \xC2\xB7 40 %") + glyphs(" \xC2\xB7 30 %") + glyphs(" \xC2\xB7 10 %");
    const int specs = 4;
    // At 250 the share alone: the extra text wants 60 pixels clear of the name and its spec.
    const Width widths[] = {{400, wide_extra, specs}, {250, share, specs}, {200, share, 0}, {130, 0, 0}};
    for (const Width& w : widths) {
        begin_frame(ImVec2(w.w, 300));
        draw_classic_rows(palette);
        EXPECT_EQ(box(palette.dim_text).n, w.dim) << w.w;
        // Its part on the bar and its part beside it are two runs of two colours, one after the other.
        std::string drawn;
        for (const std::string& r : drawn_text::runs(draw_list()))
            drawn += r;
        int shown = 0;
        for (const char* name : {"Druid", "Warrior", "Mesmer", "Scourge"})
            shown += drawn.find(name) != std::string::npos ? 1 : 0;
        EXPECT_EQ(shown, w.spec) << w.w;
        end_frame();
    }
}
