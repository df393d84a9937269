// The food and utility check, the defence table and the two drill-downs, drawn from fixture texts:
// times left and their colours, the counts, the group filter and sums, and the back button that a
// user clicks.
#include "tests/views/view_frame.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <imgui_internal.h>

#include "tests/support/drawn_text.h"
#include "tests/support/logged_text.h"
#include "core/ui_text.h"
#include "views/content_area.h"
#include "views/raid_check.h"
#include "views/table_helpers.h"
#include "views/view_dispatch.h"

namespace {

class TableViews : public ViewFrame {
protected:
    // Vertices in every draw list of this frame's windows with exactly `colour`.
    static int colour_count(ImU32 colour)
    {
        int n = 0;
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (w->Active || w->WasActive)
                for (int i = 0; i < w->DrawList->VtxBuffer.Size; ++i)
                    n += w->DrawList->VtxBuffer[i].col == colour;
        return n;
    }
    int drawn_with(ImU32 colour, const std::function<void()>& view)
    {
        begin_frame();
        view();
        const int n = colour_count(colour);
        end_frame();
        return n;
    }
};

const char* const k_raid =
    "S\t1\t2\n"
    "RH\t2\t2\t1\n"
    "RC\t1\tAlice\tDruid\t#ff0000\t1\t1\t100\tBraised Meat\t299999\t200\tStone\t3900000\tali.1\n"
    "RC\t2\tBob\tWarrior\t#00ff00\t2\t0\t101\tSoup\t3900000\t0\t\t0\tbob.2\n";

} // namespace

TEST_F(TableViews, MinutesLeft)
{
    struct Case {
        double ms;
        const char* text;
    };
    const Case cases[] = {{299999, "4 min"}, {300000, "5 min"}, {59999, "<1 min"}, {3900000, "1 h 05"},
                          {0, "fehlt"},      {-5, "fehlt"},     {720000, "12 min"}, {1e300, "277777777 h 46"}};
    for (const Case& c : cases)
        EXPECT_EQ(format_minutes_left(c.ms), c.text) << c.ms;
}

TEST_F(TableViews, RaidCheckCountsColoursAndNarrowColumns)
{
    model(k_raid);
    // Two players, Bob without utility: food 2/2 complete, utility 1/2 incomplete, Bob's row tinted.
    EXPECT_GT(drawn_with(0xff82dc82u, [&] { draw_raid_check_view(palette); }), 0);
    EXPECT_GT(drawn_with(0xff606effu, [&] { draw_raid_check_view(palette); }), 0);
    // Alice's food (4 min) shows orange.
    EXPECT_GT(drawn_with(0xff6ebeffu, [&] { draw_raid_check_view(palette); }), 0);

    struct Width {
        float em;
        bool wide;
    };
    for (const Width w : {Width{25, false}, Width{30, true}}) {
        g_content_width_em = w.em;
        begin_frame();
        draw_raid_check_view(palette);
        ImGuiTable* t = ImGui::TableFindByID(ImGui::GetID("rck"));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ((t->Columns[1].Flags & ImGuiTableColumnFlags_WidthStretch) != 0, w.wide) << w.em;
        if (!w.wide) {
            EXPECT_NEAR(t->Columns[1].WidthGiven, 3.9f * 13, 1.0f); // ImGui keeps whole pixels
        }
        end_frame();
    }
    g_content_width_em = 99;

    // The own subgroup only: Alice alone, so utility reads 1/1 complete and nothing is red.
    g_settings.grp = 1;
    EXPECT_EQ(drawn_with(0xff606effu, [&] { draw_raid_check_view(palette); }), 0);
    g_settings.grp = 0;

    // The header counts a buff only while time is left on it.
    struct Count {
        const char* bob; // Bob's row after his name and colour
        const char* head;
    };
    const Count counts[] = {
        {"2\t0\t101\tSoup\t3900000\t0\t\t0", "Essen 2/2 \xC2\xB7 Utility 1/2"},
        {"2\t0\t101\tSoup\t0\t0\t\t0", "Essen 1/2 \xC2\xB7 Utility 1/2"},     // the food ran out
        {"2\t0\t101\tSoup\t-1\t202\tStone\t0", "Essen 1/2 \xC2\xB7 Utility 1/2"}, // so did the stone
        {"2\t0\t0\t\t3900000\t202\tStone\t60000", "Essen 1/2 \xC2\xB7 Utility 2/2"}, // time without a food
    };
    g_settings.lang = 1;
    for (const Count& c : counts) {
        model(std::string("S\t1\t2\nRH\t2\t2\t1\n"
                          "RC\t1\tAlice\tDruid\t#ff0000\t1\t1\t100\tBraised Meat\t299999\t200\tStone\t3900000\tali.1\n"
                          "RC\t2\tBob\tWarrior\t#00ff00\t") +
              c.bob + "\tbob.2\n");
        begin_frame();
        ImGui::LogToBuffer();
        draw_raid_check_view(palette);
        const std::string drawn = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
        end_frame();
        EXPECT_NE(drawn.find(c.head), std::string::npos) << c.bob << "\n" << drawn;
    }
}

TEST_F(TableViews, DefenceSumsAndColours)
{
    g_settings.lang = 1;
    model("DR\t1\tAlice\t#ff0000\t1\t1\t2\t0\t5\t3\t4\t1\tDruid\n"
          "DR\t2\tBob\t#00ff00\t2\t0\t0\t1\t0\t0\t0\t0\tWarrior\n"
          "DR\t3\tCarl\t#0000ff\t2\t0\t0\t1\t0\t0\t0\t0\tMesmer\n");
    auto rows_drawn = [&] {
        begin_frame();
        draw_defence_view(palette);
        ImGuiTable* t = ImGui::TableFindByID(ImGui::GetID("def"));
        const int rows = t ? t->CurrentRow + 1 : 0;
        end_frame();
        return rows;
    };
    EXPECT_EQ(rows_drawn(), 1 + 3 + 1); // header, players, sum
    // Each counter under its own heading: downs, deaths, dodges, blocked, evaded, invulnerable.
    begin_frame();
    ImGui::LogToBuffer();
    draw_defence_view(palette);
    const std::string drawn = ImGui::GetCurrentContext()->LogBuffer.c_str();
    ImGui::LogFinish();
    end_frame();
    EXPECT_NE(drawn.find(logged_cells({"Geblockt", "Ausgew.", "Unverw."})), std::string::npos) << drawn;
    EXPECT_NE(drawn.find(logged_cells({"Alice", "2", "-", "5", "3", "4", "1"})), std::string::npos) << drawn;
    g_settings.grp = 1;
    EXPECT_EQ(rows_drawn(), 1 + 1 + 1);
    g_settings.grp = 0;
    // Downs in orange, deaths in red; the bright fairy look's darker red, in the shade of it that reads
    // on this body.
    EXPECT_GT(drawn_with(0xff6ebeffu, [&] { draw_defence_view(palette); }), 0);
    EXPECT_GT(drawn_with(0xff6478ffu, [&] { draw_defence_view(palette); }), 0);
    g_fairy_look = 1;
    EXPECT_GT(drawn_with(readable_in_table(0xff3a28ceu, palette, 0, ImVec2(0, 0), ImVec2(0, 0)),
                         [&] { draw_defence_view(palette); }),
              0);
    g_fairy_look = 0;
}

// A narrow window: long names end in "..." instead of a glyph cut in half and keep at least their
// first eight characters; each of the six columns of one-digit counters is only as wide as its
// header or its numbers need, and a header cut to its column ends in "..." with its whole name in
// the tooltip that the mouse over it opens.
TEST_F(TableViews, DefenceNamesEllipsizedAndNumberColumnsNarrowInANarrowWindow)
{
    struct Width {
        int32_t lang;
        float w;
    };
    const Width widths[] = {{1, 300}, {1, 360}, {1, 420}, {0, 300}, {2, 300}};
    const char* const names[2] = {"Aurelia Dawnguard", "Brakk Ironhide the Unbroken"};
    const char* const heads[6] = {"Downs", "Tode", "Rollen", "Geblockt", "Ausgew.", "Unverw."};
    const char* const tips[6] = {"Downs", "Tode", "Ausweichrollen", "Geblockt", "Ausgewichen", "Unverwundbar"};
    for (const Width& at : widths) {
        g_settings.lang = at.lang;
        model("DR\t1\tAurelia Dawnguard\t#ff0000\t1\t1\t2\t0\t5\t3\t4\t1\tFirebrand\n"
              "DR\t2\tBrakk Ironhide the Unbroken\t#00ff00\t2\t0\t0\t1\t0\t0\t0\t0\tBerserker\n");
        const float w = at.w;
        mouse = ImVec2(-100, -100);
        frame([&] { draw_defence_view(palette); }, ImVec2(w, 200));
        begin_frame(ImVec2(w, 200));
        draw_defence_view(palette);
        ImGuiTable* t = ImGui::TableFindByID(ImGui::GetID("def"));
        ASSERT_NE(t, nullptr);
        const ImDrawList* dl = t->InnerWindow->DrawList;
        const float pad = t->CellPaddingX;
        const float digit_w = ImGui::CalcTextSize("5").x;
        std::string head[6];
        float head_w[6];
        ImRect head_rect[6];
        for (int i = 0; i < 6; ++i) {
            head[i] = translate(heads[i]);
            head_w[i] = ImGui::CalcTextSize(head[i].c_str()).x;
            head_rect[i] = ImRect(t->Columns[i + 1].MinX, t->InnerWindow->Pos.y, t->Columns[i + 1].MaxX,
                                  t->InnerWindow->Pos.y + ImGui::GetFontSize());
        }
        end_frame();
        const std::string what = "language " + std::to_string(at.lang) + " width " + std::to_string(static_cast<int>(w));
        const auto runs = drawn_text::placed_runs(dl);
        // Each header whole, or its start and "..." with the whole name in the tooltip.
        for (int i = 0; i < 6; ++i) {
            const std::string whole = drawn_text::without_spaces(head[i]);
            if (drawn_text::shows(dl, whole))
                continue;
            bool cut = false;
            for (const drawn_text::PlacedRun& r : runs)
                cut = cut || (r.text.size() > 3 && r.text.substr(r.text.size() - 3) == "..." &&
                              whole.compare(0, r.text.size() - 3, r.text, 0, r.text.size() - 3) == 0 &&
                              r.min.x >= head_rect[i].Min.x - 1 && r.max.x <= head_rect[i].Max.x + 1);
            EXPECT_TRUE(cut) << what << ": header " << head[i] << " neither whole nor cut with \"...\"";
            mouse = head_rect[i].GetCenter();
            frame([&] { draw_defence_view(palette); }, ImVec2(w, 200));
            begin_frame(ImVec2(w, 200));
            const std::string tip = logged_text([&] { draw_defence_view(palette); });
            end_frame();
            EXPECT_NE(tip.find(translate(tips[i])), std::string::npos) << what << ": tooltip of " << head[i] << ": " << tip;
            mouse = ImVec2(-100, -100);
        }
        for (const char* name : names) {
            const std::string whole = drawn_text::without_spaces(name);
            const drawn_text::PlacedRun* run = nullptr;
            for (const drawn_text::PlacedRun& r : runs)
                if (r.text.size() > 3 && whole.compare(0, 3, r.text, 0, 3) == 0)
                    run = &r;
            ASSERT_NE(run, nullptr) << what << ": no part of " << name << " shows";
            const std::string& shown = run->text;
            const std::string first_eight = drawn_text::without_spaces(std::string(name).substr(0, 8));
            ASSERT_GE(shown.size(), first_eight.size() + 3) << what << ": " << shown;
            EXPECT_EQ(shown.substr(shown.size() - 3), "...") << what << ": " << name << " cut as " << shown;
            EXPECT_EQ(whole.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0) << what << ": " << shown;
        }
        // Aurelia's counters "2 - 5 3 4 1": from one column's start to the next.
        float line = -1;
        for (const drawn_text::PlacedRun& r : runs)
            if (r.text.compare(0, 3, "Aur") == 0)
                line = r.baseline;
        std::vector<float> starts;
        for (const drawn_text::PlacedRun& r : runs)
            if (std::abs(r.baseline - line) < 0.5f && r.text.size() == 1)
                starts.push_back(r.min.x);
        ASSERT_EQ(starts.size(), 6u) << what;
        for (size_t i = 0; i + 1 < starts.size(); ++i)
            EXPECT_LE(starts[i + 1] - starts[i], std::max(head_w[i], digit_w) + 2 * pad + 2)
                << what << ": the column " << head[i] << " of one digit";
    }
}

// With the class pictures on, a window too narrow for a picture beside a name's first letter and
// "..." shows the class stripe instead: every row keeps the start of its name.
TEST_F(TableViews, DefenceNamesKeepTheirFirstLetterBesideTheClassPicture)
{
    static int texture = 0;
    loader->make_texture = [](const void*, size_t, uint32_t& w, uint32_t& h) -> void* {
        w = h = 32;
        return &texture;
    };
    g_settings.sicon = 1;
    g_settings.lang = 1;
    model("DR\t1\tAurelia Dawnguard\t#ff0000\t1\t1\t2\t0\t5\t3\t4\t1\tFirebrand\n"
          "DR\t2\tBrakk Ironhide the Unbroken\t#00ff00\t2\t0\t0\t1\t0\t0\t0\t0\tBerserker\n");
    struct Width {
        float w;
        bool picture;
    };
    const char* const names[2] = {"Aurelia Dawnguard", "Brakk Ironhide the Unbroken"};
    for (const Width at : {Width{150, false}, Width{170, false}, Width{180, true}, Width{300, true}}) {
        frame([&] { draw_defence_view(palette); }, ImVec2(at.w, 200));
        begin_frame(ImVec2(at.w, 200));
        draw_defence_view(palette);
        ImGuiTable* t = ImGui::TableFindByID(ImGui::GetID("def"));
        ASSERT_NE(t, nullptr);
        const ImDrawList* dl = t->InnerWindow->DrawList;
        end_frame();
        bool picture = false;
        for (const ImDrawCmd& cmd : dl->CmdBuffer)
            picture = picture || cmd.TextureId == static_cast<ImTextureID>(&texture);
        EXPECT_EQ(picture, at.picture) << at.w;
        const std::vector<std::string> lines = drawn_text::lines(dl);
        for (const char* name : names) {
            const std::string whole = drawn_text::without_spaces(name);
            bool named = false;
            for (const std::string& l : lines) {
                const std::string first = l.substr(0, l.find('|'));
                named = named || (first.size() > 3 && first.compare(first.size() - 3, 3, "...") == 0 &&
                                  whole.compare(0, first.size() - 3, first, 0, first.size() - 3) == 0);
            }
            std::string all;
            for (const std::string& l : lines)
                all += "\n" + l;
            EXPECT_TRUE(named) << at.w << ": no start of " << name << all;
        }
    }
}

TEST_F(TableViews, DrilldownsWaitAndGoBack)
{
    struct Case {
        const char* tab;
        const char* text;
        bool back_button; // at the top left, 4 pixels in
    };
    const Case cases[] = {
        {"taken", "", true},                                        // no "TD": back button and the empty text
        {"taken", "TD\t7\tAlice\tDruid\tali.1\t1\t#ff0000\t100\t6000\t5000\t1000\t10\t900\n"
                  "TS\t1\tBurning\t1000\t16.7\t16\t4\t400\n",
         true},
        {"dmg", "", false},                                         // no "D": only "..."
        {"dmg", "D\t7\tAlice\tDruid\tali.1\t1\t#ff0000\t1000\t60000\nDK\tKrit\t40 %\nDC\t1,2,3\n"
                "DS\t0\tSlash\t1000\t100\t16\t10\t-1\t0\t300\t0\n",
         true},
    };
    for (const Case& c : cases) {
        model(c.text);
        SET_TEXT(tab, c.tab);
        g_selected_player = "7";
        auto view = [&] {
            if (std::string(c.tab) == "taken")
                draw_taken_drilldown(palette);
            else
                draw_skill_drilldown(palette);
        };
        click(ImVec2(22, 22), view);
        EXPECT_EQ(g_selected_player.empty(), c.back_button) << c.tab << " " << c.text;
    }
}
