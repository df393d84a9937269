// The row list of the classic and picture designs: the value texts by `metric`, `tab` and `extra`,
// the click that opens a player, and a locked click-through window that ignores the click but still
// shows the row's tooltip, all through the content area as the meter window draws it.
#include "tests/views/view_frame.h"

#include <string>

#include <imgui_internal.h>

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
