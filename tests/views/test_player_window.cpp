// The player window from fixture texts: its size by `oscale`, the player list clicked as a user does,
// the close button, the skills table's pairing and order, the curve's time steps and a 20,000-second
// series with 3,000 phases that stays within ImGui's 16-bit indices, the curve's two lines and
// value grid for every class, and the comparison note's tooltip wrapped at the help tooltips' width.
#include "tests/views/view_frame.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <imgui_internal.h>

#include "core/cjk_glyphs.h"
#include "core/frame_state.h"
#include "data/name_tables.h"
#include "feed/live_engine.h"
#include "liveview/live_view_writer.h"
#include "tests/support/chinese_font.h"
#include "tests/support/drawn_text.h"
#include "tests/support/fixtures.h"
#include "tests/support/logged_text.h"
#include "tests/support/squad_session.h"
#include "tests/support/table_heads.h"
#include "tests/support/wrapped_lines.h"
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
        if (chinese) { // as the render callback draws: the font upkeep, the window with the Chinese font pushed
            update_cjk_font();
            draw_with_chinese_font([] { draw_player_window(); });
        } else {
            draw_player_window();
        }
        ImGui::Render();
    }
    bool chinese = false;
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

namespace {

// CIE76 colour difference of two 0xAABBGGRR colours (alpha ignored): about 2.3 is the smallest a
// user can see side by side; two thin lines need far more.
double delta_e(uint32_t a, uint32_t b)
{
    auto lab = [](uint32_t c, double out[3]) {
        double rgb[3];
        for (int i = 0; i < 3; ++i) {
            const double v = double((c >> (8 * i)) & 0xffu) / 255.0;
            rgb[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
        const double x = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047;
        const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
        const double z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883;
        auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
        out[0] = 116 * f(y) - 16;
        out[1] = 500 * (f(x) - f(y));
        out[2] = 200 * (f(y) - f(z));
    };
    double p[3], q[3];
    lab(a, p);
    lab(b, q);
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

// "12,5k" or "800" as the number it stands for.
double label_value(const std::string& s)
{
    std::string t = s;
    double unit = 1;
    if (!t.empty() && t.back() == 'k') {
        unit = 1000;
        t.pop_back();
    }
    for (char& c : t)
        if (c == ',')
            c = '.';
    return std::stod(t) * unit;
}

} // namespace

// The curve tab of every class: the five-second line in the class colour and the running average
// stay far apart in colour, and the value grid stands on round numbers (0, 10k, 20k, 30k rather than
// quarters of the scale top).
TEST_F(PlayerWindow, CurveLinesApartForEveryClassAndGridOnRoundNumbers)
{
    g_player_window_tab = 3;
    struct Scale {
        int top;         // the series' highest value
        double step;     // the grid step a user reads
    };
    const Scale scales[] = {{30363, 10000}, {7000, 2000}, {950, 500}, {60000, 20000}};
    for (size_t k = 0; k < k_profession_count; ++k) {
        const std::string hex = k_profession_table[k].colour;
        const uint32_t rgb = static_cast<uint32_t>(std::stoul(hex.substr(1), nullptr, 16));
        const uint32_t colour = 0xff000000u | (rgb & 0xff) << 16 | (rgb & 0xff00) | (rgb >> 16 & 0xff);
        const Scale& sc = scales[k % 4];
        std::string series;
        for (int i = 0; i < 60; ++i)
            series += (i ? "," : "") + std::to_string(i < 30 ? sc.top / 3 : sc.top);
        std::string text = k_player_text;
        text.replace(text.find("#ff0000\t6000"), 7, hex);
        text.replace(text.find("DC\t1,2,3,4,5,6"), 14, "DC\t" + series);
        model(text);
        window_frame();
        ImGuiWindow* b = body();
        ASSERT_NE(b, nullptr);
        const ImDrawList* dl = b->DrawList;
        // The lines: the opaque colours drawn inside the chart's background, text colours left out.
        ImRect chart(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
        for (const ImDrawVert& v : dl->VtxBuffer)
            if (v.col == 0x5a000000u)
                chart.Add(v.pos);
        std::map<uint32_t, int> shapes;
        for (const ImDrawVert& v : dl->VtxBuffer)
            if ((v.col >> 24) == 0xff && chart.Contains(v.pos))
                ++shapes[v.col];
        const auto runs = drawn_text::placed_runs(dl);
        for (const drawn_text::PlacedRun& r : runs)
            shapes.erase(r.colour);
        ASSERT_TRUE(shapes.count(colour)) << hex;
        std::string seen;
        for (const auto& [c, count] : shapes)
            seen += " " + std::to_string(c) + "x" + std::to_string(count);
        ASSERT_EQ(shapes.size(), 2u) << hex << seen;
        const uint32_t average =
            shapes.begin()->first == colour ? std::next(shapes.begin())->first : shapes.begin()->first;
        EXPECT_GE(delta_e(colour, average), 30.0) << hex << ": the two lines look alike";

        // The value labels (axis colour, no ":" as the time labels have), bottom up.
        std::vector<std::pair<float, double>> grid;
        for (const drawn_text::PlacedRun& r : runs)
            if (r.colour == 0xff9c9696u && r.text.find(':') == std::string::npos &&
                r.text.find_first_of("0123456789") == 0)
                grid.emplace_back(-r.baseline, label_value(r.text));
        std::sort(grid.begin(), grid.end());
        ASSERT_GE(grid.size(), 3u) << hex;
        for (size_t i = 0; i < grid.size(); ++i)
            EXPECT_NEAR(grid[i].second, static_cast<double>(i) * sc.step, 0.5) << hex << ": label " << i;
        EXPECT_LE(static_cast<double>(grid.size() - 1) * sc.step, 1.1 * sc.top) << hex << ": a label above the scale";
    }
}

// The player window drawn as the render callback draws it, with the Chinese atlas: the atlases get
// textures of no GPU, and the Chinese font is pushed while there is one.
class PlayerWindowChinese : public PlayerWindow {
protected:
    void SetUp() override
    {
        set_font_texture_factory(&textures);
        PlayerWindow::SetUp();
        g_ui_language_chinese = 0;
        chinese = true;
    }
    void TearDown() override
    {
        release_fonts_at_unload(); // the Chinese atlas and its texture, as unload frees them
        PlayerWindow::TearDown();
        set_font_texture_factory(nullptr);
        g_ui_language_chinese = -1;
        reset_cjk_glyphs_for_test();
    }
    NoGpuTextures textures;
};

// With no second player of the same class to compare with, the note's tooltip says why, wrapped at
// the help tooltips' width (24 font sizes) as every help text is, in German, English and Chinese.
TEST_F(PlayerWindowChinese, NoComparisonTooltipWraps)
{
    const char* const german = "Zum Vergleichen braucht es einen zweiten Spieler mit derselben Spezialisierung in "
                               "diesem Kampf.";
    g_player_window_player = "13"; // Carl, the only warrior
    // The sandbox's loader font, as a user of the loader reads the tooltip, and the Chinese atlas.
    ASSERT_TRUE(use_sandbox_loader_font(loader));
    for (const int32_t lang : {1, 2, 3}) {
        g_settings.lang = lang;
        g_live_view.ui_non_german = lang != 1; // as the next live view text sets it
        mouse = ImVec2(-1000, -1000);
        for (int i = 0; i < 8 && lang == 3 && !chinese_font_to_push(); ++i) {
            window_frame();
            wait_for_font_builds();
        }
        if (lang == 3) {
            ASSERT_NE(chinese_font_to_push(), nullptr);
        }
        const std::vector<const ImFontAtlas*> atlases = text_atlases();
        for (int i = 0; i < 2; ++i)
            window_frame();
        const std::string note = drawn_text::without_spaces(translate("kein zweiter mit gleicher Spec"));
        const std::string what = "lang " + std::to_string(lang);
        bool found = false;
        for (ImGuiWindow* w : GImGui->Windows)
            if (w->RootWindow == window() && w->Active)
                for (const drawn_text::PlacedRun& r : drawn_text::placed_runs(w->DrawList, atlases))
                    if (r.text == note && !found) {
                        mouse = r.centre();
                        found = true;
                    }
        ASSERT_TRUE(found) << what << ": the note is not drawn";
        for (int i = 0; i < 4; ++i)
            window_frame();
        ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
        ASSERT_TRUE(tip && tip->Active) << what << ": no tooltip";
        // The window draws without padding; its tooltips keep one, so no glyph runs into their border
        // or past their clip rectangle.
        const std::vector<wrapped_lines::DrawnLine> lines = wrapped_lines::drawn_lines(0, atlases, "##Tooltip_00");
        ASSERT_FALSE(lines.empty()) << what << ": nothing drawn";
        for (const wrapped_lines::DrawnLine& l : lines) {
            EXPECT_LE(l.right, tip->Pos.x + 24.0f * l.size + 0.5f)
                << what << ": \"" << l.text << "\" runs past the help tooltips' width";
            EXPECT_GE(l.left, std::max(tip->InnerClipRect.Min.x, tip->Pos.x + 3.0f))
                << what << ": \"" << l.text << "\" at the left border";
            EXPECT_LE(l.right, std::min(tip->InnerClipRect.Max.x, tip->Pos.x + tip->Size.x - 3.0f))
                << what << ": \"" << l.text << "\" at the right border";
        }
        EXPECT_LE(lines.back().baseline, std::min(tip->InnerClipRect.Max.y, tip->Pos.y + tip->Size.y - 3.0f))
            << what << ": the last line at the bottom border";
        std::string read;
        for (const wrapped_lines::DrawnLine& l : lines)
            read += l.text;
        EXPECT_EQ(read, drawn_text::without_spaces(translate(german))) << what << ": letters cut at the tooltip's edges";
        EXPECT_LE(tip->ContentSize.x, 24.0f * lines.front().size + 0.5f) << what << ": " << translate(german);
    }
    g_live_view.ui_non_german = 0;
    mouse = ImVec2(-1000, -1000);
    window_frame();
}

// The skills table's heads in the smallest window a user can drag the player window to, at the
// smallest and the usual interface scale, with and without a player to compare with, in German,
// English and Chinese: each whole, or a start of whole characters and the dots, or its first
// character alone, none of its glyphs cut by its cell.
TEST_F(PlayerWindowChinese, SkillHeadsInTheSmallestWindowWholeOrCutWithDots)
{
    ASSERT_TRUE(use_sandbox_loader_font(loader));
    const std::string compare = "CD\t12\tBob Longername-Thornwood\tDruid\tbob.2\t2\t#00ff00\t4000\t240000\n"
                                "CS\t0\tSlash\t60000\t25\t1000\t10\t40\t-1\t900\t0\n"
                                "CS\t0\tBurn\t180000\t75\t3000\t50\t0\t0\t900\t1\n";
    for (const float scale : {0.7f, 1.0f}) {
        g_settings.oscale = scale;
        g_player_window_owner = 0;
        mouse = ImVec2(-1000, -1000);
        window_frame();
        window_frame();
        ASSERT_NE(window(), nullptr);
        // The corner's grip dragged up and left as far as the window lets it shrink.
        const ImVec2 corner(window()->Pos.x + window()->Size.x - 3, window()->Pos.y + window()->Size.y - 3);
        mouse = corner;
        window_frame();
        mouse_down = true;
        window_frame();
        for (int i = 1; i <= 4; ++i) {
            mouse = ImVec2(corner.x - 200.0f * i, corner.y - 120.0f * i);
            window_frame();
        }
        mouse_down = false;
        window_frame();
        EXPECT_FLOAT_EQ(window()->Size.x, 560 * scale);
        EXPECT_FLOAT_EQ(window()->Size.y, 360 * scale);
        for (const bool compared : {false, true})
            for (const int32_t lang : {1, 2, 3}) {
                const std::string what = "oscale " + std::to_string(scale) + " lang " + std::to_string(lang) +
                                         (compared ? " compared" : "");
                model(std::string(k_player_text) + (compared ? compare : ""));
                g_player_window_compare = compared ? "12" : "";
                g_settings.lang = lang;
                g_live_view.ui_non_german = lang != 1;
                mouse = ImVec2(-1000, -1000);
                for (int i = 0; i < 8 && lang == 3 && !chinese_font_to_push(); ++i) {
                    window_frame();
                    wait_for_font_builds();
                }
                if (lang == 3) {
                    ASSERT_NE(chinese_font_to_push(), nullptr) << what;
                }
                for (int i = 0; i < 3; ++i)
                    window_frame();
                // Read where the table starts, then at each turn of the wheel that scrolls it sideways
                // (a narrow window scrolls the number columns beside the skill names) to its end: every
                // head is read.
                std::set<std::string> read;
                for (ImGuiWindow* w : GImGui->Windows)
                    if (w->RootWindow == window() && w->Active && std::strstr(w->Name, "##pw_sk"))
                        mouse = w->InnerRect.GetCenter();
                for (int i = 0; i < 2; ++i) { // back to the table's start
                    ImGui::GetIO().MouseWheelH = 100;
                    window_frame();
                }
                mouse = ImVec2(-1000, -1000);
                window_frame();
                for (int turn = 0; turn < 60; ++turn) {
                    std::vector<ImGuiWindow*> windows;
                    for (ImGuiWindow* w : GImGui->Windows)
                        if (w->RootWindow == window() && w->Active)
                            windows.push_back(w);
                    for (const table_heads::Head& h : table_heads::read(windows, text_atlases())) {
                        read.insert(h.name);
                        EXPECT_TRUE(h.reads()) << what << ": the head \"" << h.name << "\" shows \"" << h.shown << "\"";
                        EXPECT_EQ(h.cut, "") << what << ": the head \"" << h.name << "\" has glyphs cut at its right end";
                    }
                    const ImGuiWindow* table = nullptr;
                    for (ImGuiWindow* w : windows)
                        if (std::strstr(w->Name, "##pw_sk"))
                            table = w;
                    if (!table || table->Scroll.x >= table->ScrollMax.x)
                        break;
                    mouse = table->InnerRect.GetCenter();
                    ImGui::GetIO().MouseWheelH = -1;
                    window_frame();
                }
                EXPECT_EQ(read.size(), compared ? 6u : 8u) << what;
            }
        g_player_window_compare.clear();
        g_live_view.ui_non_german = 0;
        g_player_window_owner = -1;
        ImGui::NewFrame();
        ImGui::Render();
    }
}
