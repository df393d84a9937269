// The event views from fixture texts: death labels, the deaths table by width and group, the recap
// page, enemy skills and their victims, the cleanse ranking, the chosen condition on the boss and
// its head in every window size, the detail window opened and closed by a user's clicks, and lists
// capped at the writer's limits.
#include "tests/views/view_frame.h"

#include <algorithm>
#include <string>
#include <vector>

#include <imgui_internal.h>

#include "core/options_window.h"
#include "core/ui_text.h"
#include "feed/live_engine.h"
#include "liveview/live_view_parser.h"
#include "liveview/live_view_writer.h"
#include "tests/support/drawn_text.h"
#include "tests/support/logged_text.h"
#include "tests/support/squad_session.h"
#include "tests/views/meter_view_frame.h"
#include "views/content_area.h"
#include "views/event_views.h"
#include "views/view_dispatch.h"

namespace {

std::string xl(int index, int fight, double ms, int dead, const char* id, const char* name, int subgroup, int self,
               const char* skill = "Slam", const char* source = "Boss", int condition = 0)
{
    return "XL\t" + std::to_string(index) + "\t" + std::to_string(fight) + "\t" + std::to_string(ms) + "\t" +
           std::to_string(dead) + "\t" + id + "\t" + name + "\tDruid\t#ff8040\t" + std::to_string(subgroup) + "\t" +
           std::to_string(self) + "\t" + skill + "\t" + source + "\t" + std::to_string(condition) + "\n";
}

// Alice's player row tells the own subgroup (1).
const std::string k_deaths = "S\t1\t3\nF\tBoss\t1\t90000\t1\t1\t1000\t100\n"
                             "R\t1\tAlice\tDruid\t#ff0000\t1\t1\t100\t100\t1000\t50\t-1\tali.1\n" + xl(0, 0, 12000, 0, "1", "Alice", 1, 1) +
                             xl(1, 0, 67000, 0, "2", "Bob", 2, 0) + xl(2, 0, 70000, 1, "2", "Bob", 2, 0, "?", "?");

const std::string k_recap = k_deaths + "XR\t2\t0\t70000\t1\t2\tBob\tDruid\t#ff8040\tSlam\tBoss\t24000\n"
                                       "XH\t-4300\t0\tSlam\t12000\tBoss\n"
                                       "XH\t-4100\t1\tBurning\t2000\tBoss\n"
                                       "XH\t-900\t0\tSlam\t10000\tBoss\n"
                                       "XP\t-10000\t10000\nXP\t-4300\t3700\nXP\t-900\t0\n";

const std::string k_skills = "S\t1\t3\nF\tBoss\t1\t90000\t1\t1\t1000\t100\n"
                             "KS\t736\t1\tBurning\t5000\t25\t40\t3\t0\t0\t300\n"
                             "KS\t736\t0\tFlame Wave\t15000\t75\t5\t3\t1\t2\t6000\n"
                             "KP\t1\tAlice\tDruid\t#ff0000\t1\t1\t9000\t3\t0\t1\t4000\n"
                             "KP\t2\tBob\tWarrior\t#00ff00\t2\t0\t6000\t2\t1\t1\t3500\n";

class EventViews : public ViewFrame {
protected:
    void SetUp() override
    {
        ViewFrame::SetUp();
        g_settings.lang = 1; // German texts and numbers, whatever the machine's language
        g_death_selection = -1;
        g_selected_skill.clear();
        g_condition_column = 0;
        g_content_width_em = 99;
    }
    void TearDown() override
    {
        g_death_selection = -1;
        g_selected_skill.clear();
        g_condition_column = 0;
        g_content_width_em = 99;
        ViewFrame::TearDown();
    }
    // The texts a frame of `view` drew as items, one per line.
    std::string texts(const std::function<void()>& view, ImVec2 size = ImVec2(400, 300))
    {
        begin_frame(size);
        ImGui::LogToBuffer();
        view();
        ImGuiContext& g = *ImGui::GetCurrentContext();
        std::string out = g.LogBuffer.c_str();
        ImGui::LogFinish();
        end_frame();
        return out;
    }
    static bool has(const std::string& haystack, const std::string& needle)
    {
        return haystack.find(needle) != std::string::npos;
    }
    static ImGuiTable* table(const char* id)
    {
        ImGuiTable* t = ImGui::TableFindByID(ImGui::GetID(id));
        return t && t->LastFrameActive == ImGui::GetFrameCount() ? t : nullptr;
    }
    static bool window_open(const char* name)
    {
        ImGuiWindow* w = ImGui::FindWindowByName(name);
        return w && w->Active;
    }
    // Vertices of exactly `colour` in every window drawn in the frame just rendered.
    static int drawn_vertices(ImU32 colour)
    {
        int n = 0;
        for (ImGuiWindow* w : GImGui->Windows)
            if (w->LastFrameActive == ImGui::GetFrameCount())
                for (const ImDrawVert& v : w->DrawList->VtxBuffer)
                    n += v.col == colour;
        return n;
    }
    // One frame of the detail window of window 1 on `tab`; the texts it drew as items.
    std::string detail_window_frame(const char* tab)
    {
        SET_TEXT(tab, tab);
        g_detail_window_owner = 0;
        ImGui::GetIO().DisplaySize = ImVec2(1200, 800);
        ImGui::GetIO().MousePos = ImVec2(-1000, -1000);
        ImGui::NewFrame();
        const std::string out = logged_text(draw_deaths_window);
        ImGui::Render();
        return out;
    }
    // The lines of text that every window drew in the frame just rendered, each its runs left to
    // right joined by "|" (drawn_text::lines): bar rows draw straight into the draw list, so this is
    // where their names and values are seen.
    static std::vector<std::string> drawn_lines()
    {
        std::vector<std::string> out;
        for (ImGuiWindow* w : GImGui->Windows)
            if (w->LastFrameActive == ImGui::GetFrameCount() && !w->IsFallbackWindow)
                for (std::string& l : drawn_text::lines(w->DrawList))
                    out.push_back(std::move(l));
        return out;
    }
    // The lines of one frame of `view`, and them joined for a failure message.
    std::vector<std::string> lines_of(const std::function<void()>& view, ImVec2 size = ImVec2(400, 300))
    {
        frame(view, size);
        return drawn_lines();
    }
    static bool has_line(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    static std::string joined(const std::vector<std::string>& lines)
    {
        std::string out;
        for (const std::string& l : lines)
            out += l + "\n";
        return out;
    }
    static constexpr ImU32 k_down = 0xff6ebeffu, k_death = 0xff606effu, k_subtitle = 0xff96d6ecu;
};

} // namespace

TEST_F(EventViews, TimeLabelsAndSeconds)
{
    struct Case {
        int fight;
        double ms;
        bool narrow;
        const char* label;
    };
    for (const Case& c : {Case{3, 67000, false, "Kampf 3 · 1:07"}, Case{3, 67000, true, "3 · 1:07"},
                          Case{0, 67000, false, "1:07"}})
        EXPECT_EQ(format_death_time_label(c.fight, c.ms, c.narrow), c.label);
    EXPECT_EQ(format_recap_seconds(-3200), "-3,2 s");
    std::vector<RecapPoint> pts = {{-10000, 10000}, {-4300, 3700}, {-900, 0}};
    EXPECT_EQ(recap_health_at(pts, -4200), 3700);
    EXPECT_EQ(recap_health_at(pts, -12000), 10000);
    EXPECT_EQ(recap_health_at({}, -1), -1);
}

TEST_F(EventViews, DeathsTableByWidthAndGroup)
{
    model(k_deaths);
    struct Case {
        float em;
        uint8_t grp;
        int columns, rows;
        const char* head;
    };
    const Case cases[] = {
        {30, 0, 5, 1 + 3, "2 Downs"}, {22, 0, 4, 1 + 3, "1 Tod"}, {30, 1, 5, 1 + 1, "1 Down"}, // own subgroup 1: Alice
    };
    for (const Case& c : cases) {
        g_content_width_em = c.em;
        g_settings.grp = c.grp;
        begin_frame();
        ImGui::LogToBuffer();
        draw_deaths_view(palette);
        const std::string log = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGuiTable* t = table("dth");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->ColumnsCount, c.columns) << c.em;
        EXPECT_EQ(t->CurrentRow + 1, c.rows) << c.em;
        EXPECT_TRUE(has(log, c.head)) << log;
        end_frame();
    }
    g_settings.grp = 1;
    EXPECT_TRUE(has(texts([&] { draw_deaths_view(palette); }), "0 Tode"));
}

// The own engine's text of the deaths view: ten players in subgroups 1 and 2, the local player in 1,
// downs and deaths on both sides. "Only own subgroup" counts and lists subgroup 1 alone, though the
// local player itself may never have gone down.
TEST_F(EventViews, OwnSubgroupFromTheOwnEnginesDeathsText)
{
    squad_session::Session s = squad_session::make_trash_session();
    g_live_engine = s.engine;
    ViewRequest r;
    r.tab = "deaths";
    r.fight = "1";
    const std::string text = build_live_view_text(r, s.now);
    destroy_live_engine();
    model(text);
    int all = 0, own = 0;
    for (const DeathEvent& e : g_live_view.death_list) {
        ++all;
        own += e.subgroup == 1;
    }
    ASSERT_GT(own, 0);
    ASSERT_GT(all, own) << "events of the other subgroup too";
    auto listed = [&] {
        begin_frame(ImVec2(400, 2000));
        draw_deaths_view(palette);
        ImGuiTable* t = table("dth");
        const int rows = t ? t->CurrentRow : -1; // the header row is row 0
        end_frame();
        return rows;
    };
    EXPECT_EQ(listed(), all);
    g_settings.grp = 1;
    EXPECT_EQ(listed(), own);
}

TEST_F(EventViews, ClickOpensTheDetailWindowAndItsCloseButtonClosesIt)
{
    model(k_recap);
    SET_TEXT(tab, "deaths");
    g_content_width_em = 30;
    // Newest first: the header row, then Bob's death (index 2) in the first table row.
    const ImVec2 first_event(40, 18 + 17 + 17 + 8);
    click(first_event, [&] { draw_deaths_view(palette); });
    EXPECT_EQ(g_death_selection, 2);
    EXPECT_EQ(g_detail_window_owner, 0);
    EXPECT_EQ(g_detail_window_raise, 1);

    ImGui::GetIO().DisplaySize = ImVec2(1200, 800);
    begin_frame();
    end_frame();
    ImGui::NewFrame();
    draw_deaths_window();
    ImGui::Render();
    EXPECT_TRUE(window_open("##qeldw"));
    EXPECT_EQ(g_detail_window_raise, 0);
    ImGuiWindow* w = ImGui::FindWindowByName("##qeldw");
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->Size.x, 860);
    // The close button sits at the right end of the title bar.
    const float hb = 1.9f * 13;
    mouse = ImVec2(w->Pos.x + w->Size.x - hb / 2, w->Pos.y + hb / 2);
    for (const bool down : {false, true, false}) {
        mouse_down = down;
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        draw_deaths_window();
        ImGui::Render();
    }
    EXPECT_EQ(g_detail_window_owner, -1);
    EXPECT_EQ(g_death_selection, -1);

    // An owner that names no window, or a view that has no detail window, closes it.
    for (const int32_t owner : {7, 0}) {
        g_detail_window_owner = owner;
        SET_TEXT(tab, owner == 0 ? "dmg" : "deaths");
        ImGui::NewFrame();
        draw_deaths_window();
        ImGui::Render();
        EXPECT_EQ(g_detail_window_owner, -1) << owner;
    }
}

TEST_F(EventViews, LockedClickThroughShowsTheTooltipButIgnoresTheClick)
{
    model(k_deaths);
    SET_TEXT(tab, "deaths");
    g_settings.locked = 1;
    g_settings.clickthru = 1;
    g_settings.sb = 0;
    const ImVec2 first_event(40, 18 + 17 + 17 + 8);
    click(first_event, [&] { draw_meter_content(palette, 1); });
    EXPECT_EQ(g_death_selection, -1);
    EXPECT_TRUE(window_open("##Tooltip_00"));
}

TEST_F(EventViews, RecapPage)
{
    model(k_recap);
    g_death_selection = 2;
    g_settings.dwclick = 1;
    const std::string page = texts([&] { draw_deaths_view(palette); });
    EXPECT_TRUE(has(page, "Tod durch Slam · Boss")) << page;
    EXPECT_TRUE(has(page, "Schaden in den letzten 10 s: 24,0k · 3 Treffer")) << page;
    EXPECT_TRUE(has(page, "-0,9 s")) << page; // newest hit first in the table
    g_death_selection = 1;                      // the text still carries event 2
    EXPECT_TRUE(has(texts([&] { draw_deaths_view(palette); }), "..."));

    // Hovering the health chart lists the hits within 350 ms of the pointer's time.
    g_death_selection = 2;
    frame([&] { draw_deaths_view(palette); });
    ImVec2 lo(1e9f, 1e9f), hi(-1e9f, -1e9f); // the chart's dark background
    for (ImGuiWindow* w : GImGui->Windows)
        if (w->LastFrameActive == ImGui::GetFrameCount())
            for (const ImDrawVert& v : w->DrawList->VtxBuffer)
                if (v.col == 0x64000000u) {
                    lo = ImVec2(std::min(lo.x, v.pos.x), std::min(lo.y, v.pos.y));
                    hi = ImVec2(std::max(hi.x, v.pos.x), std::max(hi.y, v.pos.y));
                }
    ASSERT_LT(lo.x, hi.x);
    // The filled rectangle's inner vertices sit half a pixel inside it; the chart's time runs from
    // 6 pixels inside its left edge to 6 inside its right. ImGui floors the pointer to whole pixels.
    const float L = lo.x - 0.5f + 6, W = hi.x + 0.5f - (lo.x - 0.5f) - 12;
    ASSERT_FLOAT_EQ(W, 372); // 27 ms a pixel
    struct Hover {
        float dx;            // pixels from the chart's left end
        bool slam, burning; // Slam at -4,3 s, Burning at -4,1 s
    };
    const Hover hovers[] = {
        {200, true, false},  // -4624 ms: Slam 324 ms away
        {198, false, false}, // -4677 ms: Slam 377 ms away
        {231, false, true},  // -3790 ms: Burning 310 ms away
        {233, false, false}, // -3737 ms: Burning 363 ms away
        {215, true, true},   // -4220 ms
    };
    for (const Hover h : hovers) {
        mouse = ImVec2(L + h.dx, (lo.y + hi.y) / 2);
        frame([&] { draw_deaths_view(palette); });
        begin_frame();
        const std::string t = logged_text([&] { draw_deaths_view(palette); }); // the tooltip ends the log
        end_frame();
        EXPECT_EQ(has(t, "\nSlam  12,0k"), h.slam) << h.dx << "\n" << t;
        EXPECT_EQ(has(t, "\nBurning  "), h.burning) << h.dx << "\n" << t;
    }
}

// The recap starts near full health, so its line runs along the chart's top, through the place of
// the "-10 s" label: the label stands clear of it. A player who dies from high health (a last
// hit from above 75 %) has the line run along the top at the right too: the death label ("Tod",
// "Death"; a label of any width is placed by its measured width) stands clear of it in German and
// English, and so it does when health ends low; where
// the chart leaves a place, no label meets the marks of the hits at its foot either.
TEST_F(EventViews, RecapLabelsStandClearOfTheHealthLine)
{
    struct Case {
        int32_t lang;
        const char* end_health; // the last health sample, at -900 ms
        bool room_beside_hits;  // the label fits between the hits' marks ("Death" reaches the one at -900 ms)
    };
    const Case cases[] = {{1, "0", true}, {1, "9300", true}, {2, "9300", false}, {1, "7600", true}};
    for (const Case& at : cases) {
        g_settings.lang = at.lang;
        std::string text = k_recap;
        text.replace(text.find("XP\t-4300"), 0, "XP\t-9900\t9300\n");
        text.replace(text.find("XP\t-900\t0"), std::string("XP\t-900\t0").size(), std::string("XP\t-900\t") + at.end_health);
        model(text);
        g_death_selection = 2;
        g_settings.dwclick = 1;
        frame([&] { draw_deaths_view(palette); });
        const std::string what = "language " + std::to_string(at.lang) + " health at the end " + at.end_health;
        int labels = 0;
        bool death_label = false;
        for (ImGuiWindow* w : GImGui->Windows) {
            if (w->LastFrameActive != ImGui::GetFrameCount())
                continue;
            // The chart: the box the health line and the green below it cover.
            const ImDrawList* dl = w->DrawList;
            ImVec2 chart_lo(1e9f, 1e9f), chart_hi(-1e9f, -1e9f);
            for (int i = 0; i < dl->VtxBuffer.Size; ++i)
                if (dl->VtxBuffer[i].col == 0xff82dc78u || dl->VtxBuffer[i].col == 0x2878c86eu) {
                    chart_lo = ImVec2(std::min(chart_lo.x, dl->VtxBuffer[i].pos.x), std::min(chart_lo.y, dl->VtxBuffer[i].pos.y));
                    chart_hi = ImVec2(std::max(chart_hi.x, dl->VtxBuffer[i].pos.x), std::max(chart_hi.y, dl->VtxBuffer[i].pos.y));
                }
            for (const drawn_text::PlacedRun& run : drawn_text::placed_runs(dl)) {
                // "-10 s", and the death label: in the death colour, in the chart's right half.
                const bool death = run.colour == 0xff606effu && run.min.x > 0.5f * (chart_lo.x + chart_hi.x) &&
                                   run.min.y >= chart_lo.y - 8 && run.max.y <= chart_hi.y + 8;
                if (run.text != "-10s" && !death)
                    continue;
                ++labels;
                if (death) {
                    death_label = true;
                    EXPECT_EQ(run.text, translate("Tod")) << what;
                }
                // The line and the hits' marks are drawn as triangles between their corners: a
                // triangle whose box meets the label's ink runs through it.
                for (int k = 0; k + 2 < dl->IdxBuffer.Size; k += 3) {
                    const ImDrawVert* v[3] = {&dl->VtxBuffer[dl->IdxBuffer[k]], &dl->VtxBuffer[dl->IdxBuffer[k + 1]],
                                              &dl->VtxBuffer[dl->IdxBuffer[k + 2]]};
                    const ImU32 col = v[0]->col;
                    const bool hit = col == 0xd8606effu || col == 0xd8ec8cc4u;
                    if ((col != 0xff82dc78u && !(hit && at.room_beside_hits)) || v[1]->col != col || v[2]->col != col)
                        continue;
                    ImVec2 lo = v[0]->pos, hi = v[0]->pos;
                    for (const ImDrawVert* p : v) {
                        lo = ImVec2(std::min(lo.x, p->pos.x), std::min(lo.y, p->pos.y));
                        hi = ImVec2(std::max(hi.x, p->pos.x), std::max(hi.y, p->pos.y));
                    }
                    EXPECT_FALSE(lo.x < run.max.x && hi.x > run.min.x && lo.y < run.max.y && hi.y > run.min.y)
                        << what << ": " << run.text << " at y " << run.min.y << ".." << run.max.y
                        << " meets the line or a hit at y " << lo.y << ".." << hi.y;
                }
            }
        }
        EXPECT_GE(labels, 2) << what;
        EXPECT_TRUE(death_label) << what;
    }
}

TEST_F(EventViews, EnemySkillsAndTheirVictims)
{
    model(k_skills);
    EXPECT_EQ(make_skill_key(g_live_view.taken_by_skill[0]), "736:1");
    EXPECT_EQ(make_skill_key(g_live_view.taken_by_skill[1]), "736:0");
    SET_TEXT(tab, "tskill");
    g_settings.dwclick = 1;
    click(ImVec2(60, 18 + 1.45f * 13 + 8), [&] { draw_enemy_skills_view(palette); });
    EXPECT_EQ(g_selected_skill, "736:0");
    EXPECT_EQ(g_detail_window_owner, -1); // inline page

    struct Width {
        float em;
        int columns;
    };
    for (const Width w : {Width{16, 4}, Width{20, 5}, Width{21, 6}}) {
        g_content_width_em = w.em;
        begin_frame();
        draw_enemy_skills_view(palette);
        ImGuiTable* t = table("tskw");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->ColumnsCount, w.columns) << w.em;
        end_frame();
    }
    // The victims of the chosen skill: the own subgroup only when `grp` asks for it. Each row's
    // downs and deaths read "-" when zero: Alice died without going down, Bob went down and died.
    model(k_skills + "R\t1\tAlice\tDruid\t#ff0000\t1\t1\t100\t100\t1000\t50\t-1\tali.1\n");
    g_selected_skill = "736:0";
    struct Victims {
        uint8_t grp;
        std::vector<std::string> rows; // the header, then the players
    };
    for (const Victims& c : {Victims{0, {"Spieler|Schaden|Treffer|Max|Downs|Tode", "Alice|9,0k|3|4,0k|-|1", "Bob|6,0k|2|3,5k|1|1"}},
                             Victims{1, {"Spieler|Schaden|Treffer|Max|Downs|Tode", "Alice|9,0k|3|4,0k|-|1"}}}) {
        g_settings.grp = c.grp;
        begin_frame();
        draw_enemy_skills_view(palette);
        ImGuiTable* t = table("tskw");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->CurrentRow + 1, static_cast<int>(c.rows.size())) << "grp " << int(c.grp);
        end_frame();
        const std::vector<std::string> drawn = drawn_lines();
        const auto head = std::find(drawn.begin(), drawn.end(), c.rows.front());
        ASSERT_EQ(drawn.end() - head, static_cast<std::ptrdiff_t>(c.rows.size())) << "grp " << int(c.grp) << "\n" << joined(drawn);
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(head[static_cast<std::ptrdiff_t>(i)], c.rows[i]) << "grp " << int(c.grp);
    }
    g_settings.grp = 0;
    g_selected_skill = "999:0";
    // Beside the back button the note wraps: its line breaks read as blanks (ImGui's log ends a line
    // with "\r\n" on Windows).
    std::string note = texts([&] { draw_enemy_skills_view(palette); });
    note.erase(std::remove(note.begin(), note.end(), '\r'), note.end());
    std::replace(note.begin(), note.end(), '\n', ' ');
    EXPECT_TRUE(has(note, "Dieser Skill kommt im gewählten Kampf nicht vor.")) << note;

    // The skull badge after a skill: red once a death followed it, orange for downs alone; in the
    // view and in the detail window's list alike.
    struct Badge {
        const char* downs_deaths;
        ImU32 shown, absent;
    };
    g_content_width_em = 30;
    for (const Badge b : {Badge{"1\t0", k_down, k_death}, Badge{"1\t2", k_death, k_down}, Badge{"0\t1", k_death, k_down}}) {
        model(std::string("S\t1\t3\nKS\t736\t0\tFlame Wave\t15000\t75\t5\t3\t") + b.downs_deaths + "\t6000\n");
        g_selected_skill.clear();
        g_settings.dwclick = 1;
        frame([&] { draw_enemy_skills_view(palette); });
        EXPECT_GT(drawn_vertices(b.shown), 0) << b.downs_deaths;
        EXPECT_EQ(drawn_vertices(b.absent), 0) << b.downs_deaths;
        g_settings.dwclick = 0;
        detail_window_frame("tskill");
        EXPECT_GT(drawn_vertices(b.shown), 0) << "detail window " << b.downs_deaths;
        EXPECT_EQ(drawn_vertices(b.absent), 0) << "detail window " << b.downs_deaths;
    }
}

// A skill's row in a narrow window: the name keeps its first letter and "..."; where the row lacks
// the room for that, the hits give way first, then the share, and the damage stays.
TEST_F(EventViews, EnemySkillRowsGiveWayInANarrowWindow)
{
    model(k_skills);
    SET_TEXT(tab, "tskill");
    struct Width {
        float w;
        const char* burning;     // the condition's row: 40 hits
        const char* flame_wave;  // the skill's: a skull badge of 3 before its numbers
    };
    const Width widths[] = {
        {300, "Burning|5,0k25,0%40x", "FlameWave|3|15,0k75,0%5x"},
        {240, "Burning|5,0k25,0%40x", "Flame...|3|15,0k75,0%5x"},
        {200, "Bur...|5,0k25,0%40x", "Fla...|3|15,0k75,0%"},   // the skill's hits gave way
        {160, "Bur...|5,0k25,0%", "Flame...|3|15,0k"},         // the skill's share too, the condition's hits
        {140, "Burning|5,0k", "Fl...|3|15,0k"},
    };
    for (const Width& at : widths) {
        const std::vector<std::string> l = lines_of([&] { draw_enemy_skills_view(palette); }, ImVec2(at.w, 300));
        EXPECT_TRUE(has_line(l, at.burning)) << at.w << ":\n" << joined(l);
        EXPECT_TRUE(has_line(l, at.flame_wave)) << at.w << ":\n" << joined(l);
    }
}

TEST_F(EventViews, DetailWindowListFollowsTheGroupAndNamesItsWindow)
{
    model(k_deaths);
    // Bob (subgroup 2) is drawn in his colour; Alice is the own row.
    const ImU32 bob = 0xff4080ffu;
    struct Case {
        uint8_t grp;
        const char* counts;
        bool bob_listed;
    };
    for (const Case c : {Case{0, "2 Downs \xC2\xB7 1 Tod", true}, Case{1, "1 Down \xC2\xB7 0 Tode", false}}) {
        g_settings.grp = c.grp;
        const std::string t = detail_window_frame("deaths");
        EXPECT_TRUE(has(t, c.counts)) << t;
        EXPECT_EQ(drawn_vertices(bob) > 0, c.bob_listed) << "grp " << int(c.grp);
    }
    g_settings.grp = 0;
    // With more than one window the subtitle begins with the owner's number ("#1 · ").
    detail_window_frame("tskill");
    const int alone = drawn_vertices(k_subtitle);
    g_window_slots[1].used = 1;
    detail_window_frame("tskill");
    const int two = drawn_vertices(k_subtitle);
    g_window_slots[1].used = 0;
    EXPECT_GT(alone, 0);
    EXPECT_EQ(two - alone, 3 * 4) << "three glyphs: #, 1 and the dot";
}

TEST_F(EventViews, CleanseRankingOrderAndValues)
{
    model("CL\t1\tAlice\tDruid\t#ff0000\t1\t0\t12\t3\t5\t1000\t500\t800\n"
          "CL\t2\tBob\tWarrior\t#00ff00\t1\t0\t0\t0\t20\t0\t0\t900\n"
          "CL\t3\tCarl\tMesmer\t#0000ff\t1\t0\t15\t0\t0\t100\t0\t0\n");
    struct Case {
        int32_t mode;
        const char* first;
        const char* alice;
    };
    for (const Case& c : {Case{0, "Alice", "15 / 5"}, Case{1, "Alice", "12 (+3)"}, Case{2, "Bob", "5"}}) {
        std::vector<const CleanseRow*> rows;
        for (const CleanseRow& r : g_live_view.cleanse_rows)
            if (cleanse_mode_value(r, c.mode) > 0)
                rows.push_back(&r);
        stable_sort_cleanse_view_rows(rows, c.mode);
        EXPECT_EQ(rows.front()->name, c.first) << c.mode;
        // As drawn: the chips' line, then the bar rows, each the name and its value.
        g_settings.clmode = c.mode;
        const std::vector<std::string> drawn = lines_of([&] { draw_cleanses_view(palette); });
        ASSERT_GT(drawn.size(), 1u) << c.mode;
        EXPECT_EQ(drawn[1].substr(0, drawn[1].find('|')), c.first) << c.mode << "\n" << joined(drawn);
        EXPECT_TRUE(has_line(drawn, "Alice|" + drawn_text::without_spaces(c.alice))) << c.mode << "\n" << joined(drawn);
    }
    g_settings.clmode = 0;
    // Equal values keep the text's order: Alice and Carl both have 15 in mode 1.
    std::vector<const CleanseRow*> rows = {&g_live_view.cleanse_rows[2], &g_live_view.cleanse_rows[0]};
    stable_sort_cleanse_view_rows(rows, 1);
    EXPECT_EQ(rows.front()->name, "Carl");

    // The "Strips" chip, clicked as a user does, ranks by strips and is written to `clmode`.
    const float f = 13;
    begin_frame();
    const float w_beides = ImGui::CalcTextSize("Beides").x + 12, w_cleanses = ImGui::CalcTextSize("Cleanses").x + 12;
    end_frame();
    click(ImVec2(18 + w_beides + 4 + w_cleanses + 4 + 10, 18 + 0.6f * f), [&] { draw_cleanses_view(palette); });
    EXPECT_EQ(g_settings.clmode, 2);
    EXPECT_TRUE(g_settings_dirty);
    EXPECT_TRUE(has(texts([&] { draw_cleanses_view(palette); }), "Strips 25"));

    // The own subgroup only when `grp` asks for it; Alice's player row tells it (1). The footer
    // sums the listed rows alone.
    model("R\t1\tAlice\tDruid\t#ff0000\t1\t1\t100\t100\t1000\t50\t-1\tali.1\n"
          "CL\t1\tAlice\tDruid\t#ff0000\t1\t1\t12\t3\t5\t1000\t500\t800\n"
          "CL\t2\tBob\tWarrior\t#00ff00\t2\t0\t0\t0\t20\t0\t0\t900\n"
          "CL\t3\tCarl\tMesmer\t#0000ff\t1\t0\t15\t0\t0\t100\t0\t0\n");
    g_settings.clmode = 0;
    struct Group {
        uint8_t grp;
        std::vector<std::string> rows;
        const char* footer;
    };
    for (const Group& c : {Group{0, {"Alice|15/5", "Bob|0/20", "Carl|15/0"}, "Cleanses27(+3selbst)·Strips25"},
                           Group{1, {"Alice|15/5", "Carl|15/0"}, "Cleanses27(+3selbst)·Strips5"}}) {
        g_settings.grp = c.grp;
        const std::vector<std::string> drawn = lines_of([&] { draw_cleanses_view(palette); });
        ASSERT_GE(drawn.size(), 1 + c.rows.size() + 1) << int(c.grp);
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(drawn[1 + i], c.rows[i]) << "grp " << int(c.grp) << "\n" << joined(drawn);
        EXPECT_EQ(drawn[1 + c.rows.size()], c.footer) << "grp " << int(c.grp) << "\n" << joined(drawn);
    }
    g_settings.grp = 0;
}

TEST_F(EventViews, ChosenConditionOnTheBoss)
{
    const std::string head = "DH\tBoss\t0\t90000\n";
    const std::string bleed_burn_poison = "DB\t736\tBlu\tBleeding\t1\t3.26\nDB\t737\tBrn\tBurning\t1\t2\n"
                                          "DB\t723\tPsn\tPoison\t0\t47.5\n"
                                          "DU\t1\tAlice\tDruid\t#ff0000\t1\t0\t9\t2\t1\t0\n"
                                          "DU\t2\tBob\tWarrior\t#00ff00\t1\t0\t3\t1.26\t1\t0\n";
    const std::string poison_burn = "DB\t723\tPsn\tPoison\t0\t47.5\nDB\t737\tBrn\tBurning\t1\t2\n"
                                    "DU\t1\tAlice\tDruid\t#ff0000\t1\t0\t9\t10\t1\n";
    const std::string poison_only = "DB\t723\tPsn\tPoison\t0\t47.5\nDB\t724\tX\tX\t0\t1\n"
                                    "DU\t1\tAlice\tDruid\t#ff0000\t1\t0\t9\t10\t1\n";
    struct Case {
        const char* what;
        std::string text;
        int32_t dbid;
        int32_t column;
        std::vector<std::string> shows; // the listed rows top to bottom, or the empty text
    };
    const Case cases[] = {
        // Of Bleeding's 3,26 average stacks on the boss Alice put 2 there, Bob 1,26: each row shows
        // the player's part and its share of the whole.
        {"first column before any choice", head + bleed_burn_poison, 0, 0,
         {"Alice|2,0  (61,3 %)", "Bob|1,3  (38,7 %)"}},
        {"Burning by its id", head + bleed_burn_poison, 737, 1, {"Alice|1,0  (50,0 %)", "Bob|1,0  (50,0 %)"}},
        {"Burning moved to index 1", head + poison_burn, 737, 1, {"Alice|1,0  (50,0 %)"}},
        {"all conditions: the two largest shares, largest first", head + bleed_burn_poison, -1, -1,
         {"Alice|Blu 61,3 % · Brn 50,0 %", "Bob|Brn 50,0 % · Blu 38,7 %"}},
        {"missing condition selects nothing", head + poison_only, 737, k_no_condition_column,
         {"Niemand aus der Gruppe hat diesen Zustand angelegt."}},
    };
    for (const Case& c : cases) {
        model(c.text);
        g_settings.dbid = c.dbid;
        g_condition_column = 0;
        // Bar rows draw their name and value straight into the draw list: read them as drawn.
        const std::vector<std::string> drawn = lines_of([&] { draw_boss_conditions_view(palette); });
        EXPECT_EQ(g_condition_column, c.column) << c.what;
        EXPECT_EQ(g_settings.dbid, c.dbid) << c.what;
        const auto first = std::find(drawn.begin(), drawn.end(), drawn_text::without_spaces(c.shows.front()));
        ASSERT_NE(first, drawn.end()) << c.what << "\n" << joined(drawn);
        ASSERT_EQ(drawn.end() - first, static_cast<std::ptrdiff_t>(c.shows.size())) << c.what << "\n" << joined(drawn);
        for (size_t i = 0; i < c.shows.size(); ++i)
            EXPECT_EQ(first[static_cast<std::ptrdiff_t>(i)], drawn_text::without_spaces(c.shows[i])) << c.what << "\n" << joined(drawn);
    }
    EXPECT_EQ(format_condition_value(DebuffColumn{0, "", "", 1, 0}, 3.26), "3,3");
    EXPECT_EQ(format_condition_value(DebuffColumn{0, "", "", 0, 0}, 47.5), "47,5 %");
}

namespace {

using BossConditionsInMeter = MeterViewFrames;

} // namespace

// The head of the boss conditions, the fight's name and what the numbers mean, in every design and
// language: whole in a wide window; in the smallest one each part is whole or ends in dots, and no
// letter of it is cut at the window's edge. At the largest size there the head may give its line to
// the chips and the first row: then neither part shows and the row does. Where the explanation
// alone (nearly) fills the line (size 22, and 28 in a window tall enough for the head), a cut name
// still keeps half the line: not just its first letter and the dots, nor nothing.
TEST_F(BossConditionsInMeter, HeadIsWholeOrEndsInDots)
{
    // A name that starts on a stem: the region's clip has no room for a letter reaching left of its pen.
    const std::string text = "S\t1\t3\nPV\t31\nF\tKeep Construct\t1\t90000\t1\t1\t1000\t100\n"
                             "DH\tKeep Construct\t0\t90000\n"
                             "DB\t736\tBlu\tBleeding\t1\t3.26\nDB\t737\tBrn\tBurning\t1\t2\n"
                             "DU\t1\tAlice\tDruid\t#ff0000\t1\t0\t9\t2\t1\t0\n";
    struct Size {
        float w, h;
        int32_t fsize;
        bool whole;     // both parts whole
        bool give_way; // the head may be left out for the first row
    };
    const Size sizes[] = {{640, 400, 16, true, false},  {260, 180, 28, false, true}, {260, 180, 16, false, false},
                          {260, 180, 22, false, false}, {260, 420, 28, false, false}};
    for (int d = 0; d < k_design_count; ++d)
        for (const int32_t lang : {1, 2})
            for (const Size& z : sizes) {
                const std::string what = std::string(k_design_keys[d]) + " lang " + std::to_string(lang) + " " +
                                         std::to_string(static_cast<int>(z.w)) + "x" +
                                         std::to_string(static_cast<int>(z.h)) + " size " + std::to_string(z.fsize);
                show(k_design_keys[d], "debuff", text, z.w, z.h, z.fsize, lang);
                const ImGuiWindow* c = content();
                ASSERT_NE(c, nullptr) << what;
                const std::string explanation = drawn_text::without_spaces(translate("Ø Stapel bzw. % der Zeit"));
                const std::string name = drawn_text::without_spaces("Keep Construct");
                // A part as drawn: whole, or a start of it and the dots.
                auto part = [&](const std::string& whole, const std::string& run) {
                    if (run == whole)
                        return 2;
                    return run.size() > 3 && run.compare(run.size() - 3, 3, "...") == 0 &&
                                   whole.compare(0, run.size() - 3, run, 0, run.size() - 3) == 0
                               ? 1
                               : 0;
                };
                int name_seen = 0, explanation_seen = 0;
                float name_width = 0; // the widest run that reads as the name or a start of it
                for (const drawn_text::PlacedRun& r : drawn_text::placed_runs(c->DrawList))
                    if (part(name, r.text) > 0)
                        name_width = std::max(name_width, r.max.x - r.min.x);
                for (const std::string& line : drawn_text::lines(c->DrawList)) {
                    const size_t bar = line.find('|');
                    if (bar == std::string::npos)
                        continue;
                    name_seen = std::max(name_seen, part(name, line.substr(0, bar)));
                    explanation_seen = std::max(explanation_seen, part(explanation, line.substr(bar + 1)));
                }
                if (z.give_way && name_seen == 0 && explanation_seen == 0) {
                    bool row = false; // in the list's own child window
                    for (const ImGuiWindow* w : GImGui->Windows)
                        if (w->ParentWindow == c && w->LastFrameActive == ImGui::GetFrameCount())
                            for (const std::string& line : drawn_text::lines(w->DrawList))
                                row = row || line.rfind("Alice", 0) == 0;
                    EXPECT_TRUE(row) << what << ": neither the head nor the first row\n"
                                     << ::testing::PrintToString(drawn_text::lines(c->DrawList));
                    continue;
                }
                EXPECT_GE(name_seen, z.whole ? 2 : 1) << what << "\n" << ::testing::PrintToString(drawn_text::lines(c->DrawList));
                EXPECT_GE(explanation_seen, z.whole ? 2 : 1)
                    << what << "\n" << ::testing::PrintToString(drawn_text::lines(c->DrawList));
                // A cut name ends less than a letter and the dots short of half the line.
                const float line = c->WorkRect.Max.x - c->WorkRect.Min.x;
                if (name_seen == 1) {
                    EXPECT_GE(name_width, 0.5f * line - 1.5f * static_cast<float>(z.fsize))
                        << what << ": the name keeps less than half the line\n"
                        << ::testing::PrintToString(drawn_text::lines(c->DrawList));
                }
                for (const std::string& cut : drawn_text::cut_at_a_side(c->DrawList))
                    EXPECT_TRUE(cut.rfind(name.substr(0, 1), 0) != 0 && cut.rfind(explanation.substr(0, 2), 0) != 0)
                        << what << ": cut at the window's edge: " << cut;
            }
}

TEST_F(EventViews, ListsAreCappedAtTheWritersLimits)
{
    std::string text;
    for (int i = 0; i < 10000; ++i)
        text += xl(i, 0, i, i % 2, "1", "A", 1, 0);
    for (int i = 0; i < 100; ++i)
        text += "XH\t-1\t0\tS\t1\tB\nKS\t" + std::to_string(i) + "\t0\tS\t1\t1\t1\t1\t0\t0\t1\nDS\t0\tS\t1\t1\t1\t1\nCB\t1\t0\tS\t1\t1\n"
                "TS\t0\tS\t1\t1\t1\t1\t1\nDT\tT\t0\t1\t1\t1\n";
    model(text);
    EXPECT_EQ(g_live_view.death_list.size(), 300u);
    EXPECT_EQ(g_live_view.death_list.front().index, 0); // the first ones are kept
    EXPECT_EQ(g_live_view.recap_hits.size(), 30u);
    EXPECT_EQ(g_live_view.taken_by_skill.size(), 60u);
    EXPECT_EQ(g_live_view.detail_skills.size(), 40u);
    EXPECT_EQ(g_live_view.cleanse_buffs.size(), 40u);
    EXPECT_EQ(g_live_view.taken_skills.size(), 40u);
    EXPECT_EQ(g_live_view.detail_targets.size(), 20u);
    g_content_width_em = 30;
    begin_frame(ImVec2(400, 300));
    draw_deaths_view(palette);
    ImGuiTable* t = table("dth");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->CurrentRow + 1, 301);
    end_frame();
}
