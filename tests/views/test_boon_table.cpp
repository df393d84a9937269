// The boon table: the cell colours and texts by the traffic light and the colour settings (always
// as the displayed number reads), the column order, hiding and widths, the rows per subgroup, the
// name click, and the header and border drags a user makes, written back into `bord` and `bcw`; and
// in the smallest meter window at the largest size, in every design, the boons beside the names.
#include "tests/views/view_frame.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <imgui_internal.h>

#include "core/live_view_model.h"
#include "tests/support/drawn_text.h"
#include "tests/views/meter_view_frame.h"
#include "uikit/palette.h"
#include "views/boon_table.h"
#include "views/view_dispatch.h"

namespace {

const char* const k_text =
    "S\t1\t3\n"
    "F\tBoss\t1\t60000\t1\t1\t1000\t100\n"
    "BL\t740\tMig\t1\tMight\n"
    "BL\t725\tFur\t0\tFury\n"
    "BL\t1187\tQui\t0\tQuickness\n"
    "BL\t717\tPro\t0\tProtection\n"
    "BG\t1\t19.5\t80\t90\t50\n"
    "BG\t2\t-1\t-1\t-1\t-1\n"
    "BR\t1001\tAlice\t#c83030\t1\t1\t20\t100\t74.4\t0\tDruid\n"
    "BR\t1002\tBob\t#3030c8\t1\t0\t15\t50\t89.6\t-1\tWarrior\n"
    "BR\t1003\tCarl\t#30c830\t7\t0\t1\t2\t3\t4\tMesmer\n"
    "BR\t1004\tDora\t#30c8c8\t2\t0\t1\t2\t3\t4\tMesmer\n";

class BoonTable : public ViewFrame {
protected:
    void draw() { draw_boon_table(palette); }
    // The table drawn this frame under `id`, or null.
    static ImGuiTable* table(const char* id)
    {
        ImGuiTable* t = ImGui::TableFindByID(ImGui::GetID(id));
        return t && t->LastFrameActive == ImGui::GetFrameCount() ? t : nullptr;
    }
};

} // namespace

TEST_F(BoonTable, CellFollowsTheShownNumber)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        bool light;
        int32_t bbg, bfg, bbar;
        double v;
        int32_t buff;
        const char* text; // null: empty cell
        uint32_t text_colour, background;
        bool as_bar;
    };
    const MeterPalette p = view_test_palette();
    const Case cases[] = {
        {"Might 19.5 medium", true, 0, 0, 0, 19.5, 740, "19,5", 0xff8cdcfa, 0x5f3caad7, false},
        {"Might reading 20,0 is good", true, 0, 0, 0, 19.96, 740, "20,0", 0xffb9f0aa, 0x5f5faf46, false},
        {"Quickness 74.4 low", true, 0, 0, 0, 74.4, 1187, "74", 0xffa0aafa, 0x693c46c8, false},
        {"Quickness reading 75 medium", true, 0, 0, 0, 74.6, 1187, "75", 0xff8cdcfa, 0x5f3caad7, false},
        {"Quickness reading 90 good", true, 0, 0, 0, 89.6, 1187, "90", 0xffb9f0aa, 0x5f5faf46, false},
        {"Might 0 in the light", true, 0, 0, 0, 0, 740, "-", 0xff8c96eb, 0x463c46c8, false},
        {"Protection has no light", true, 0, 0, 0, 95, 717, "95", p.accent, 0x616ab2d8, false},
        {"Protection reading 0", true, 0, 0, 0, 0.4, 717, "-", 0xff525a5d, 0, false},
        {"Fury 50 plain", false, 0, 0, 0, 50, 725, "50", p.cell_text, 0x3a6ab2d8, false},
        {"class colour bar", false, 2, 2, 1, 50, 725, "50", 0xffe08d8d, 0xc0c83030, true},
        {"subgroup colour, white text", false, 3, 4, 0, 50, 725, "50", 0xfff5f5f5, 0x783030c8, false},
        {"no background", false, 4, 0, 0, 50, 725, "50", p.cell_text, 0, false},
        {"light bar", true, 0, 0, 1, 95, 1187, "95", 0xffb9f0aa, 0x985faf46, true},
        {"no value", true, 0, 0, 0, -1, 740, nullptr, 0, 0, false},
        {"not a number", true, 0, 0, 0, nan, 740, nullptr, 0, 0, false},
    };
    for (const Case& c : cases) {
        g_settings.bbg = c.bbg;
        g_settings.bfg = c.bfg;
        g_settings.bbar = c.bbar;
        BoonCellContext ctx;
        ctx.palette = &p;
        ctx.traffic_light = c.light;
        const BoonCellLook look = boon_cell_look(ctx, c.v, c.buff == 740, 0, c.buff, 0xffc83030u, 1);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(look.empty, c.text == nullptr);
        if (!c.text)
            continue;
        EXPECT_EQ(look.text, c.text);
        EXPECT_EQ(look.text_colour, c.text_colour);
        EXPECT_EQ(look.has_background, c.background != 0);
        if (c.background) {
            EXPECT_EQ(look.background, c.background);
        }
        EXPECT_EQ(look.as_bar, c.as_bar);
    }
}

TEST_F(BoonTable, ColumnOrderAndWidthTexts)
{
    struct Order {
        const char* bord;
        std::vector<int> shown;
        const char* result;
    };
    const Order orders[] = {
        {"", {1, 0}, "1,0,2,3,4,5,6,7,8,9,10,11"},                        // Fury before Might
        {"", {2, 1, 3}, "0,2,1,3,4,5,6,7,8,9,10,11"},                     // Might hidden stays first
        {"11,10,9,8,7,6,5,4,3,2,1,0", {11, 0}, "11,10,9,8,7,6,5,4,3,2,1,0"}, // shown as before
    };
    for (const Order& o : orders) {
        int32_t cur[12], out[12];
        parse_column_order(o.bord, cur);
        merge_boon_order(cur, o.shown, out);
        char text[40];
        format_column_order(out, text, sizeof text);
        EXPECT_STREQ(text[0] ? text : "0,1,2,3,4,5,6,7,8,9,10,11", o.result) << o.bord;
    }

    int32_t w[13];
    EXPECT_FALSE(parse_boon_widths("80,23,23,23,23,23,23,23,23,23,23,23", w)); // 12 numbers: automatic
    EXPECT_TRUE(parse_boon_widths("0,10,20,30,40,50,60,70,80,90,100,110,120", w));
    EXPECT_EQ(w[12], 120);
    int32_t c[13] = {0, -5, 401, 1, 400, 23, 23, 23, 23, 23, 23, 23, 23};
    clamp_boon_widths(c);
    EXPECT_EQ(format_boon_widths(c), "80,23,400,1,400,23,23,23,23,23,23,23,23");

    // Columns without a slot sort after the slotted ones; equal ranks keep the model order.
    std::vector<BoonColumn> cols(4);
    cols[0].buff_id = 9999;
    cols[1].buff_id = 1187;
    cols[2].buff_id = 8888;
    cols[3].buff_id = 740;
    std::vector<int> idx = {0, 1, 2, 3};
    int32_t order[12];
    parse_column_order("", order);
    sort_boon_columns(idx, cols, order);
    EXPECT_EQ(idx, (std::vector<int>{3, 1, 0, 2}));
}

TEST_F(BoonTable, RowsPerSubgroupHiddenColumnsAndTrafficLightMode)
{
    struct Case {
        const char* what;
        const char* bmode;
        int32_t bhide, bgo;
        uint8_t grp;
        int rows;        // header, group and member rows
        int columns;     // 0: no table, the hint instead
        bool good_light; // some text in the traffic light's good colour
    };
    const Case cases[] = {
        {"both groups, Carl without group row", "recv", 0, 0, 0, 1 + 2 + 3, 5, true},
        {"own subgroup only", "recv", 0, 0, 1, 1 + 1 + 2, 5, true},
        {"group rows only", "recv", 0, 1, 0, 1 + 2, 5, true},
        {"generation has no light", "gen", 0, 0, 0, 1 + 2 + 3, 5, false},
        {"Might hidden", "recv", 1, 0, 0, 1 + 2 + 3, 4, true},
        {"every boon hidden", "recv", 4095, 0, 0, 0, 0, false},
    };
    model(k_text);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SET_TEXT(bmode, c.bmode);
        g_settings.bhide = c.bhide;
        g_settings.bgo = c.bgo;
        g_settings.grp = c.grp;
        begin_frame();
        draw();
        ImGuiTable* t = table("boons");
        EXPECT_EQ(t != nullptr, c.columns > 0);
        if (t) {
            EXPECT_EQ(t->ColumnsCount, c.columns);
            EXPECT_EQ(t->CurrentRow + 1, c.rows);
        }
        ImGuiWindow* inner = t ? t->InnerWindow : ImGui::GetCurrentWindow();
        int good = 0;
        for (int i = 0; i < inner->DrawList->VtxBuffer.Size; ++i)
            good += inner->DrawList->VtxBuffer[i].col == 0xffb9f0aau;
        EXPECT_EQ(good > 0, c.good_light);
        end_frame();
    }
}

TEST_F(BoonTable, HostileColumnCountStaysWithinImGuiLimit)
{
    std::string text = "BG\t1";
    std::string cols;
    for (int i = 0; i < 100; ++i) {
        cols += "BL\t" + std::to_string(50000 + i) + "\tX\t0\tX\n";
        text += "\t50";
    }
    model(cols + text + "\nBR\t1\tA\t#ffffff\t1\t0\n");
    begin_frame();
    draw();
    ImGuiTable* t = table("boonsx");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ColumnsCount, 64);
    end_frame();
}

TEST_F(BoonTable, NameClickAsTheUserDoes)
{
    struct Case {
        int32_t pwclick;
        uint8_t locked;
        const char* tab;       // afterwards
        const char* selected;  // g_selected_player afterwards
        int32_t window_owner;  // g_player_window_owner afterwards
    };
    const Case cases[] = {
        {1, 0, "dmg", "1001", -1},
        {0, 0, "boons", "", 0},
        {1, 1, "boons", "", -1}, // locked click-through: ignored
    };
    model(k_text);
    for (const Case& c : cases) {
        reset_view_services();
        g_selected_player.clear();
        SET_TEXT(tab, "boons");
        g_settings.pwclick = c.pwclick;
        g_settings.locked = c.locked;
        g_settings.clickthru = 1;
        g_settings_dirty = 0;
        // Header (2 x 2 + 1.35 x 13 pixels) and group 1's row (17 pixels) lie above Alice's row.
        click(ImVec2(60, 18 + 21.5f + 17 + 8), [&] { draw(); });
        EXPECT_STREQ(g_settings.tab, c.tab) << c.pwclick << c.locked;
        EXPECT_EQ(g_selected_player, c.selected);
        EXPECT_EQ(g_player_window_owner, c.window_owner);
        if (c.window_owner == 0) {
            EXPECT_EQ(g_player_window_player, "1001");
        }
    }
}

TEST_F(BoonTable, BorderDragWritesWidthsAndHeaderDragWritesOrder)
{
    model(k_text);
    g_settings.bhide = 1 << 4; // Protection hidden: its width stays what it was
    SET_TEXT(bcw, "100,30,31,32,33,34,35,36,37,38,39,40,41");
    frame([&] { draw(); });
    float border = 0, fury_mid = 0, might_min = 0;
    begin_frame();
    draw();
    ImGuiTable* t = table("boonsm");
    ASSERT_NE(t, nullptr);
    border = t->Columns[0].MaxX;
    fury_mid = (t->Columns[2].MinX + t->Columns[2].MaxX) / 2;
    might_min = t->Columns[1].MinX;
    end_frame();

    g_settings_dirty = 0;
    drag(ImVec2(border, 30), ImVec2(border + 26, 30), 4, [&] { draw(); });
    EXPECT_TRUE(g_settings_dirty);
    int32_t w[13];
    ASSERT_TRUE(parse_boon_widths(g_settings.bcw, w));
    EXPECT_NEAR(w[0], 120, 1); // 130 + 26 pixels at a 13-pixel font
    EXPECT_EQ(w[5], 34);       // hidden Protection keeps its number
    EXPECT_EQ(w[2], 31);       // Fury measured again: 40.3 pixels

    // Fury's header dragged left past Might.
    g_settings_dirty = 0;
    drag(ImVec2(fury_mid + 26, 28), ImVec2(might_min + 26 + 3, 28), 8, [&] { draw(); });
    EXPECT_TRUE(g_settings_dirty);
    EXPECT_EQ(std::string(g_settings.bord).rfind("1,0,", 0), 0u) << g_settings.bord;
}

namespace {

// Four boons, one group and two players whose names are longer than a narrow window.
std::string small_window_text(const char* theme)
{
    return std::string("T\t") + theme +
           "\nS\t1\t5\nPV\t31\n"
           "F\tVale Guardian\t1\t85000\t1\t1\t900000\t10588\t\t0\t5000\t-1\n"
           "BL\t740\tMig\t1\tMight\nBL\t725\tFur\t0\tFury\nBL\t1187\tQui\t0\tQuickness\nBL\t717\tPro\t0\tProtection\n"
           "BG\t1\t18.2\t81\t91\t41\n"
           "BR\t1001\tAurelia Dawnguard\t#72C1D9\t1\t1\t19.5\t82\t92\t42\tFirebrand\n"
           "BR\t1002\tBrakk Ironhide the Unbroken\t#FFD166\t1\t0\t17.3\t83\t93\t43\tBerserker\n";
}

// The boon table inside a whole meter window.
class BoonTableInMeter : public MeterViewFrames {
protected:
    // The boon table drawn in the last frame, null when none.
    static ImGuiTable* boon_table()
    {
        ImGuiContext& g = *GImGui;
        for (const auto& pair : g.Tables.Map.Data) {
            if (pair.val_i < 0)
                continue;
            ImGuiTable* t = g.Tables.GetByIndex(pair.val_i);
            if (t->LastFrameActive == ImGui::GetFrameCount() && t->OuterWindow &&
                std::strcmp(t->OuterWindow->RootWindow->Name, meter_window_name(0)) == 0 &&
                std::strstr(t->InnerWindow->Name, "boons"))
                return t;
        }
        return nullptr;
    }
    // The texts the table's rows show in full.
    static std::vector<std::string> shown(const ImGuiTable* t)
    {
        std::vector<std::string> out;
        for (const drawn_text::PlacedRun& r : drawn_text::placed_runs(t->InnerWindow->DrawList))
            out.push_back(r.text);
        return out;
    }
    static bool shows(const ImGuiTable* t, const std::string& text)
    {
        const std::vector<std::string> all = shown(t);
        return std::find(all.begin(), all.end(), drawn_text::without_spaces(text)) != all.end();
    }
    // The mouse wheel turned over the table's rows.
    void wheel(const ImGuiTable* t, float v, float h)
    {
        MeterViewFrames::wheel(ImVec2(0.5f * (t->OuterRect.Min.x + t->OuterRect.Max.x), t->OuterRect.Max.y - 30), v, h);
    }
};

// The smallest window at the largest size, in every design: the frozen name column leaves room for
// a whole boon column at every scroll position, and after its border is dragged past the window's
// edge; the names it cannot hold end in dots, none is cut at the column's edge.
TEST_F(BoonTableInMeter, SmallestWindowShowsABoonBesideTheNames)
{
    for (int d = 0; d < k_design_count; ++d) {
        const char* theme = k_design_keys[d];
        SCOPED_TRACE(theme);
        show(theme, "boons", small_window_text(theme), 260, 180, 28, 2);
        ImGuiTable* t = boon_table();
        ASSERT_NE(t, nullptr);
        wheel(t, 20, 20); // back to the top left, where the design before left the table
        t = boon_table();
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(shows(t, "18.2")) << "no Might value of the group row beside its name; shown: "
                                      << ::testing::PrintToString(shown(t));

        // Down to the last player, then right to the last boon.
        wheel(t, -5, 0);
        t = boon_table();
        ASSERT_NE(t, nullptr);
        bool dotted = false;
        for (const std::string& r : shown(t))
            dotted = dotted || (r.rfind("Brakk", 0) == 0 && r.size() > 3 && r.compare(r.size() - 3, 3, "...") == 0);
        EXPECT_TRUE(dotted) << "the long name is not cut with dots; shown: " << ::testing::PrintToString(shown(t));
        for (const std::string& cut : drawn_text::cut_at_a_side(t->InnerWindow->DrawList))
            EXPECT_NE(cut.rfind("Br", 0), 0u) << "a name cut at the column's edge: " << cut;
        EXPECT_TRUE(shows(t, "17.3")) << ::testing::PrintToString(shown(t));
        wheel(t, 0, -20);
        t = boon_table();
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(shows(t, "43")) << "the last boon is not shown at the scroll's end; shown: "
                                    << ::testing::PrintToString(shown(t));

        // The name column's border dragged far right: a boon still stands beside it.
        wheel(t, 0, 20);
        t = boon_table();
        ASSERT_NE(t, nullptr);
        const float border = t->Columns[0].MaxX;
        const float y = t->OuterRect.Min.y + 8;
        mouse = ImVec2(border, y);
        frame();
        mouse_down = true;
        frame();
        for (int i = 1; i <= 8; ++i) {
            mouse = ImVec2(border + 30.0f * static_cast<float>(i), y);
            frame();
        }
        mouse_down = false;
        frame();
        frame();
        t = boon_table();
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(shows(t, "17.3")) << "no boon beside the dragged name column; shown: "
                                      << ::testing::PrintToString(shown(t));
    }
}

} // namespace
