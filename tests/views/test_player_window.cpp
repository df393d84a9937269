// The player window from fixture texts: its size by `oscale`, the player list clicked as a user does,
// the close button, the skills table's pairing and order, the curve's time steps and a 20,000-second
// series with 3,000 phases that stays within ImGui's 16-bit indices.
#include "tests/views/view_frame.h"

#include <string>
#include <vector>

#include <imgui_internal.h>

#include "core/frame_state.h"
#include "feed/live_engine.h"
#include "liveview/live_view_writer.h"
#include "tests/support/logged_text.h"
#include "tests/support/squad_session.h"
#include "views/player_window.h"
#include "views/value_series.h"

namespace {

const char* const k_player_text =
    "S\t1\t3\nF\tBoss\t1\t600000\t1\t1\t1000\t100\n"
    "R\t11\tAlice\tDruid\t#ff0000\t1\t1\t6000\t6000\t360000\t60\t-1\tali.1\n"
    "R\t12\tBob\tDruid\t#00ff00\t2\t0\t4000\t4000\t240000\t40\t-1\tbob.2\n"
    "R\t13\tCarl\tWarrior\t#0000ff\t2\t0\t2000\t2000\t120000\t20\t-1\tcarl.3\n"
    "D\t11\tAlice\tDruid\tali.1\t1\t#ff0000\t6000\t360000\n"
    "DK\tKrit\t40 %\n"
    "DC\t1,2,3,4,5,6\n"
    "DS\t0\tSlash\t200000\t55\t3333\t100\t40\t-1\t5000\t0\n"
    "DS\t0\tBurn\t160000\t45\t2666\t50\t0\t0\t900\t1\n";

class PlayerWindow : public ViewFrame {
protected:
    void SetUp() override
    {
        ViewFrame::SetUp();
        g_settings.lang = 1;
        ImGui::GetIO().DisplaySize = ImVec2(1600, 1000);
        model(k_player_text);
        g_player_window_owner = 0;
        g_player_window_player = "11";
        g_player_window_tab = 0;
    }
    void window_frame()
    {
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = 1.0f / 60.0f;
        io.MousePos = mouse;
        io.MouseDown[0] = mouse_down;
        ImGui::NewFrame();
        draw_player_window();
        ImGui::Render();
    }
    void user_click(ImVec2 at)
    {
        mouse = at;
        for (const bool down : {false, true, false}) {
            mouse_down = down;
            window_frame();
        }
    }
    static ImGuiWindow* window() { return ImGui::FindWindowByName("##qelpw"); }
    // One frame of the window; the texts it and its tooltip drew as items.
    std::string logged_frame()
    {
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = 1.0f / 60.0f;
        io.MousePos = mouse;
        io.MouseDown[0] = mouse_down;
        ImGui::NewFrame();
        const std::string out = logged_text(draw_player_window);
        ImGui::Render();
        return out;
    }
    // The window's right part below the list, where the tabs draw.
    static ImGuiWindow* body()
    {
        for (ImGuiWindow* w : GImGui->Windows)
            if (std::string(w->Name).find("##pw_body") != std::string::npos)
                return w;
        return nullptr;
    }
    static bool has(const std::string& haystack, const std::string& needle) { return haystack.find(needle) != std::string::npos; }
};

PlayerSkillRow skill(const char* name, uint8_t minion, double damage, uint8_t condition = 0)
{
    PlayerSkillRow r;
    r.skill = name;
    r.is_minion = minion;
    r.damage = damage;
    r.per_second = damage / 60;
    r.is_condition = condition;
    return r;
}

} // namespace

TEST_F(PlayerWindow, OpensCentredAtItsScaledSize)
{
    for (const float scale : {1.0f, 1.5f}) {
        g_settings.oscale = scale;
        g_player_window_owner = 0;
        window_frame();
        ImGuiWindow* w = window();
        ASSERT_NE(w, nullptr);
        EXPECT_FLOAT_EQ(w->Size.x, 900 * scale);
        EXPECT_FLOAT_EQ(w->Size.y, 560 * scale);
        EXPECT_FLOAT_EQ(w->Pos.x + w->Size.x / 2, 800);
        // Closed for a frame, so it appears anew with the next scale.
        g_player_window_owner = -1;
        ImGui::NewFrame();
        ImGui::Render();
    }
}

TEST_F(PlayerWindow, ListPickAndCloseAsTheUserDoes)
{
    g_player_window_compare = "12";
    window_frame();
    ImGuiWindow* w = window();
    ASSERT_NE(w, nullptr);
    const float fs = 13, h = 1.9f * fs;
    // The list starts below the heading: entry i at y = top + line height + i * (fs + 4 + item spacing).
    const float top = w->Pos.y + h + 8 + fs + 4;
    user_click(ImVec2(w->Pos.x + 40, top + (fs + 8) + 6)); // Bob, the comparison player
    EXPECT_EQ(g_player_window_player, "12");
    EXPECT_TRUE(g_player_window_compare.empty());

    g_requery_all = 0;
    user_click(ImVec2(w->Pos.x + w->Size.x - h / 2, w->Pos.y + h / 2));
    EXPECT_EQ(g_player_window_owner, -1);
    EXPECT_EQ(g_requery_all, 1);
    EXPECT_EQ(g_player_window_player, "12"); // the key and tab stay
}

TEST_F(PlayerWindow, PlayerListFallsBackToBoonAndDefenceRows)
{
    LiveViewModel m;
    std::vector<PlayerListEntry> list;
    parse_live_view_text("BR\t5\tEve\t#ffffff\t1\t0\nDR\t6\tFinn\t#ffffff\t1\t0\t0\t0\t0\t0\t0\t0\n", m);
    build_player_list(m, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Eve");
    parse_live_view_text("DR\t6\tFinn\t#ffffff\t1\t0\t0\t0\t0\t0\t0\t0\n", m);
    build_player_list(m, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Finn");
}

TEST_F(PlayerWindow, ComparisonPairingAndOrder)
{
    const std::vector<PlayerSkillRow> own = {skill("Slash", 0, 100), skill("Slash", 0, 50), skill("Bite", 1, 30),
                                             skill("Only Mine", 0, 10)};
    const std::vector<PlayerSkillRow> other = {skill("Slash", 0, 90, 1), skill("Slash", 0, 40), skill("Bite", 0, 20),
                                               skill("Theirs", 0, 70)};
    std::vector<SkillCompareRow> rows;
    build_skill_compare_rows(own, &other, rows);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].compared, &other[0]); // the condition flag plays no part
    EXPECT_EQ(rows[1].compared, &other[1]);
    EXPECT_EQ(rows[2].compared, nullptr);   // minion flags differ
    EXPECT_EQ(rows[4].compared, &other[2]); // appended: own Bite is a minion's
    EXPECT_EQ(rows[4].own, nullptr);
    EXPECT_EQ(rows[5].name, "Theirs");

    // "Unterschied" descending: the player's own rows first, the other's only rows last.
    std::vector<int> order = {0, 1, 2, 3, 4, 5};
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare_skill_rows(rows[a], rows[b], 3, false, true); });
    EXPECT_EQ(rows[order.front()].name, "Bite"); // own minion Bite has no counterpart: +1e9 (first of two)
    EXPECT_EQ(rows[order[1]].name, "Only Mine");
    EXPECT_EQ(rows[order.back()].own, nullptr);

    // By name ascending, a prefix first.
    SkillCompareRow a{"Slash", 0, 0, &own[0], nullptr}, b{"Slashing", 0, 0, &own[0], nullptr};
    EXPECT_TRUE(compare_skill_rows(a, b, 0, true, false));
    EXPECT_FALSE(compare_skill_rows(a, b, 0, false, false));
}

TEST_F(PlayerWindow, CurveStepsAndPercentTexts)
{
    struct Step {
        size_t n;
        int step;
    };
    for (const Step s : {Step{240, 30}, Step{241, 60}, Step{600, 60}, Step{601, 120}, Step{1200, 120}, Step{1201, 300}})
        EXPECT_EQ(curve_time_step(s.n), s.step) << s.n;
    EXPECT_EQ(format_percent_digits(12.345, 1), "12,3 %");
    EXPECT_EQ(format_percent_digits(12.345, 0), "12 %");
}

TEST_F(PlayerWindow, LongCurveWithManyPhasesStaysWithinSixteenBitIndices)
{
    std::vector<double> series(20000);
    for (size_t i = 0; i < series.size(); ++i)
        series[i] = 1000.0 + static_cast<double>((i * 7919) % 5000);
    std::vector<PhaseEntry> phases(3000);
    for (size_t i = 0; i < phases.size(); ++i)
        phases[i] = PhaseEntry{static_cast<int32_t>(i), static_cast<double>(i) * 6600.0, 0};
    begin_frame(ImVec2(900, 500));
    const int before = vertex_count();
    draw_dps_curve_chart(draw_list(), ImVec2(20, 20), 860, 400, 13, series, &phases, 0xff3070c0u);
    EXPECT_LT(vertex_count() - before, 65536);
    end_frame(); // ImGui asserts here when a draw list outgrows its 16-bit indices
}

TEST_F(PlayerWindow, EveryTabDrawsFromTheModel)
{
    // What only each tab draws; the fifth is the last tab and any later index shows it too.
    const char* const skills = "Slash", *targets = "Schaden auf jeden Gegner", *phases = "keine Phasen",
                      *taken = "Noch kein erlittener Schaden.";
    struct Case {
        int tab;
        const char* shows;
    };
    const Case cases[] = {{0, skills}, {1, targets}, {2, phases}, {3, nullptr}, {4, taken}, {5, taken}};
    for (const Case& c : cases) {
        g_player_window_tab = c.tab;
        window_frame();
        const std::string t = logged_frame();
        EXPECT_EQ(g_player_window_owner, 0) << c.tab;
        for (const char* marker : {skills, targets, phases, taken})
            EXPECT_EQ(has(t, marker), c.shows == marker) << c.tab << " " << marker << "\n" << t;
        // The curve's running average line only on the curve tab.
        int curve = 0;
        if (ImGuiWindow* b = body())
            for (const ImDrawVert& v : b->DrawList->VtxBuffer)
                curve += v.col == 0xff6ab2d8u;
        EXPECT_EQ(curve > 0, c.tab == 3) << c.tab;
    }
}

TEST_F(PlayerWindow, HeaderLineAndPhaseNoteFollowTheViewAndFight)
{
    struct Case {
        const char* tab;
        const char* fight;
        bool group_share;
        const char* phase_note;
    };
    const Case cases[] = {
        {"dmg", "Boss", true, "In diesem Kampf gibt es (noch) keine Phasen."},
        {"taken", "Boss", false, "In diesem Kampf gibt es (noch) keine Phasen."},
        {"def", "Trash", false, "Phasen gibt es nur bei einzelnen Boss-K\xC3\xA4mpfen."},
        {"dmg", "Trash", true, "Phasen gibt es nur bei einzelnen Boss-K\xC3\xA4mpfen."},
    };
    for (const Case& c : cases) {
        std::string text = k_player_text;
        text.replace(text.find("F\tBoss"), 6, std::string("F\t") + c.fight);
        model(text);
        SET_TEXT(tab, c.tab);
        g_player_window_tab = 2;
        window_frame();
        const std::string t = logged_frame();
        EXPECT_EQ(has(t, "60 % der Gruppe"), c.group_share) << c.tab << "\n" << t;
        EXPECT_TRUE(has(t, c.phase_note)) << c.fight << "\n" << t;
    }
}

TEST_F(PlayerWindow, CurveHoverRoundsToTheNearestSecond)
{
    std::string text = k_player_text;
    text.replace(text.find("DC\t1,2,3,4,5,6"), 14, "DC\t1000,2000,3000,4000,5000,6000");
    model(text);
    g_player_window_tab = 3;
    window_frame();
    ImGuiWindow* b = body();
    ASSERT_NE(b, nullptr);
    const float fs = 13, L = b->Pos.x + 3.4f * fs, R = b->Pos.x + b->Size.x - 10;
    struct Case {
        double at; // in seconds along the curve of six points
        const char* tooltip;
    };
    const Case cases[] = {
        {4.6, "0:05\n5-s-Schnitt: 4.000\nSchnitt seit Start: 3.500"}, // the last five of six
        {4.4, "0:04\n5-s-Schnitt: 3.000\nSchnitt seit Start: 3.000"},
        {1.7, "0:02\n5-s-Schnitt: 2.000\nSchnitt seit Start: 2.000"}, // three values so far
    };
    for (const Case& c : cases) {
        mouse = ImVec2(L + static_cast<float>(c.at / 5.0) * (R - L), b->Pos.y + b->Size.y - 4 * fs);
        window_frame();
        const std::string t = logged_frame();
        EXPECT_TRUE(has(t, c.tooltip)) << c.at << "\n" << t;
    }
}

TEST_F(PlayerWindow, SortColumnOfTheWiderTableIsClampedToTheComparison)
{
    model(std::string(k_player_text) + "CD\t12\tBob\tDruid\tbob.2\t2\t#00ff00\t4000\t240000\n"
                                       "CS\t0\tSlash\t60000\t25\t1000\t10\t40\t-1\t900\t0\n"
                                       "CS\t0\tBurn\t180000\t75\t3000\t50\t0\t0\t900\t1\n");
    g_player_window_compare = "12";
    window_frame();
    window_frame();
    ASSERT_TRUE(has(logged_frame(), "Bob"));
    // Column 7 ("Max") of the eight-column table: the comparison has six, so its last one sorts,
    // the other player's DPS descending: Burn (3.000) before Slash (1.000).
    g_player_window_sort_column = 7;
    g_player_window_sort_ascending = 0;
    const std::string t = logged_frame();
    ASSERT_TRUE(has(t, "Slash") && has(t, "Burn")) << t;
    EXPECT_LT(t.find("Burn"), t.find("Slash")) << t;
    g_player_window_sort_column = 1;
}

TEST_F(PlayerWindow, OwnEnginesKeyFiguresInTheInterfacesNumberStyle)
{
    squad_session::Session s = squad_session::make_small_fight();
    g_live_engine = s.engine;
    ViewRequest r;
    r.tab = "dmg";
    r.scope = "all";
    r.metric = "dps";
    r.player = s.player;
    r.pwin = 1;
    const std::string text = build_live_view_text(r, s.now);
    destroy_live_engine();
    g_player_window_player = s.player;

    auto drawn = [&](int32_t lang) {
        g_settings.lang = lang;
        parse_live_view_text(text, g_live_view);
        window_frame();
        return logged_frame();
    };
    const std::string german = drawn(1);
    ASSERT_FALSE(g_live_view.detail_key_figures.empty());
    const std::string crit = g_live_view.detail_key_figures[0].value; // the rate as the writer wrote it
    ASSERT_NE(crit.find(','), std::string::npos) << crit;
    EXPECT_NE(german.find(crit), std::string::npos) << german;
    std::string english_crit = crit;
    english_crit[english_crit.find(',')] = '.';
    const std::string english = drawn(2);
    EXPECT_NE(english.find("Crit"), std::string::npos) << english;
    EXPECT_NE(english.find(english_crit), std::string::npos) << english;
    for (const KeyFigure& k : g_live_view.detail_key_figures)
        EXPECT_EQ(k.value.find(','), std::string::npos) << k.label << ": " << k.value;
}

TEST(NumberStyle, GermanDisplayTextsInTheEnglishStyle)
{
    const std::pair<const char*, const char*> cases[] = {
        {"37,9 %", "37.9 %"},         {"1.234.567", "1,234,567"}, {"1,2 Mio", "1.2 M"},  {"3,0 Mrd", "3.0 B"},
        {"62 / 38", "62 / 38"},       {"12k", "12k"},             {"Mio 5", "Mio 5"},    {"5 Mios", "5 Mios"},
        {"Ende 4.", "Ende 4."},       {"P2,5", "P2,5"},           {"", ""},              {"0,0 %", "0.0 %"},
    };
    for (const auto& [german, english] : cases) {
        std::string t = german;
        restyle_german_numbers(t);
        EXPECT_EQ(t, english) << german;
    }
}
