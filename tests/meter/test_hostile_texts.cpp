// A companion text with names and titles of thousands of characters, and numbers near the largest
// double, in every design and view of the meter window, its drill-downs and pages, the player
// window, the deaths window and the side overlays: every text drawn beside a short name is still
// drawn beside a long one, no text draws over another, and the classic sub-title keeps its numbers
// on one line. Whole frames of the add-on, read back from the draw lists as a user reads the screen.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "addon/frame.h"
#include "core/view_services.h"
#include "meter/side_overlays.h"
#include "services/companion_link.h"
#include "tests/meter/header_test_support.h"
#include "tests/support/drawn_text.h"
#include "tests/support/test_server.h"
#include "tests/support/text_room.h"

using namespace header_test;

namespace {

// One text with a record of every kind that carries a name or a title, each of them `name`; the
// fight's total and per-second value and the second row's values as given. Both players are
// druids, so the player window offers the second for comparison.
std::string every_record(const std::string& name, const char* design, const std::string& fight_total = "900000",
                         const std::string& fight_per_second = "10588", const std::string& bo_values = "4000\t4000\t340000",
                         const std::string& boon_values = "14.5\t97")
{
    const std::string& N = name;
    std::string t = std::string("T\t") + design + "\nS\t1\t3\t" + N + "\t" + N + "\nPV\t31\n";
    t += "F\t" + N + "\t1\t85000\t1\t1\t" + fight_total + "\t" + fight_per_second + "\t" + N + "\t90000\t5000\t-1\n";
    t += "FL\t0\t1\t" + N + "\t85000\t1\t1\nFL\t1\t0\t" + N + "\t120000\t1\t1\nFG\t235000\t5\t0\n";
    t += "PH\t0\t0\t40000\nPH\t1\t40000\t85000\n";
    t += "R\t7\t" + N + "\tDruid\t#20c020\t1\t1\t5000\t5000\t425000\t47\t80\t" + N + "\n";
    t += "R\t8\tBo\tDruid\t#c02020\t1\t0\t" + bo_values + "\t38\t-1\tbo.2\n";
    t += "DR\t7\t" + N + "\t#20c020\t1\t1\t3\t4\t5\t6\t7\t8\tDruid\n";
    t += "XL\t0\t0\t21000\t1\t7\t" + N + "\tDruid\t#20c020\t1\t1\t" + N + "\t" + N + "\t0\n";
    t += "XR\t0\t0\t21000\t1\t7\t" + N + "\tDruid\t#20c020\t" + N + "\t" + N + "\t31840\n";
    t += "XH\t-9400\t0\t" + N + "\t2100\t" + N + "\nXP\t-10000\t9200\nXP\t0\t0\n";
    t += "BL\t740\t" + N + "\t1\t" + N + "\nBL\t725\tFur\t0\tFury\nBG\t1\t12.5\t80\n";
    t += "BR\t7\t" + N + "\t#20c020\t1\t1\t" + boon_values + "\tDruid\n";
    t += "CL\t7\t" + N + "\tDruid\t#20c020\t1\t1\t61\t4\t2\t1900\t1400\t3100\t" + N + "\n";
    t += "DH\t" + N + "\t0\t85000\nDB\t736\t" + N + "\t" + N + "\t1\t14.2\n";
    t += "DU\t7\t" + N + "\tDruid\t#20c020\t1\t1\t420\t4.5\t" + N + "\n";
    t += "RH\t1\t1\t1\nRC\t7\t" + N + "\tDruid\t#20c020\t1\t1\t12345\t" + N + "\t1800000\t9443\t" + N + "\t2400000\t" + N + "\n";
    t += "KS\t5\t1\t" + N + "\t77777\t60\t12\t3\t1\t1\t9999\n";
    t += "KP\t7\t" + N + "\tDruid\t#20c020\t1\t1\t55555\t13\t2\t1\t8888\n";
    t += "D\t7\t" + N + "\tDruid\t" + N + "\t1\t#20c020\t5000\t425000\n";
    t += "DK\t" + N + "\t" + N + "\nDK\tKrit\t41 %\n";
    t += "DS\t0\t" + N + "\t210000\t49\t2470\t25\t35\t60\t21000\t0\n";
    t += "DT\t" + N + "\t1\t300000\t70\t3530\nDP\t0\t200000\t5000\t44\n";
    t += "DC\t100,2000,3000,4000\n";
    t += "TD\t7\t" + N + "\tDruid\t" + N + "\t1\t#20c020\t700\t59500\t40000\t19500\t77\t6100\n";
    t += "TS\t0\t" + N + "\t33333\t56\t392\t17\t4100\n";
    t += "CD\t8\t" + N + "\tWeaver\t\t\t#c02020\t4000\t340000\n";
    t += "CS\t0\t" + N + "\t150000\t44\t1760\t20\t30\t50\t15000\t0\n";
    t += "CB\t736\t0\t" + N + "\t9\t4400\n";
    t += "CU\t31000\t12000\t40\n";
    t += "SU\t3\t1\t0\t85000\t1\t900000\t10588\t3\t1\t1\t" + N + "\n";
    t += "SP\t1\t7\t" + N + "\tDruid\t#20c020\t425000\t5000\t47\t1\n";
    return t;
}

// A name of 5,000 characters with blanks (it can wrap), and one without.
std::string long_name_with_blanks()
{
    std::string n;
    for (int i = 0; i < 500; ++i)
        n += "Wxyzabcde ";
    return n;
}

// The texts the windows drew in the last frame, leaving out the pieces of `name`: those with its
// first four characters in them, and single letters. With `gaps_part`, two texts in one shade on one
// line are two where their glyphs start more than twice the font size apart (a name cut short and
// the value after it, both black on a light bar).
std::set<std::string> texts_drawn(const std::string& name, bool gaps_part = false)
{
    const std::string key = name.substr(0, 4);
    std::set<std::string> out;
    auto add = [&](const std::string& r) {
        if (r.find(key) == std::string::npos && !(r.size() == 1 && std::isalpha(static_cast<unsigned char>(r[0]))))
            out.insert(r);
    };
    for (const ImGuiWindow* w : GImGui->Windows)
        if (w->LastFrameActive == ImGui::GetFrameCount())
            for (const drawn_text::PlacedRun& r : drawn_text::placed_runs(w->DrawList)) {
                std::string part;
                for (size_t g = 0; g < r.glyphs.size(); ++g) {
                    if (gaps_part && g > 0 && r.glyphs[g].min.x - r.glyphs[g - 1].min.x > 2 * r.font_size) {
                        add(part);
                        part.clear();
                    }
                    drawn_text::append_utf8(part, r.glyphs[g].codepoint);
                }
                add(part);
            }
    return out;
}

// Texts that draw over each other in the windows of the last frame, with the window's name.
std::vector<std::string> collisions_drawn()
{
    std::vector<std::string> out;
    for (const ImGuiWindow* w : GImGui->Windows)
        if (w->LastFrameActive == ImGui::GetFrameCount())
            for (const std::string& c : text_room::collisions(w->DrawList))
                out.push_back(std::string(w->Name) + ": " + c);
    return out;
}

const char* const k_designs[] = {"details", "classic", "zevuzizuvo", "fairy"};

} // namespace

class HostileTexts;

namespace {

// A view of the meter window, the saved settings it is shown with, and what a user opened in it.
struct Situation {
    const char* view;
    const char* opened;
    void (*saved)();
    void (*open)(HostileTexts&);
};

} // namespace

class HostileTexts : public HeaderFrames {
public:
    // One frame of the whole add-on, as the loader runs it.
    void add_on_frame()
    {
        new_frame();
        render_frame();
        ImGui::Render();
    }
    // A left click at `p` in whole frames of the add-on: hover, press and release.
    void click_in_add_on(ImVec2 p)
    {
        click_with(p, [this] { add_on_frame(); });
    }
    // Clicks the start of the first text holding `text` (beginning with it when `at_start`) that
    // the last frame drew in a window whose name holds `window_part`; false when none was drawn.
    // A label is found by its start: neighbouring labels in one colour read as one text.
    bool click_drawn(const char* window_part, const std::string& text, bool at_start = false)
    {
        const std::string want = drawn_text::without_spaces(text);
        for (const ImGuiWindow* w : GImGui->Windows)
            if (w->LastFrameActive == ImGui::GetFrameCount() && std::strstr(w->Name, window_part))
                for (const drawn_text::PlacedRun& r : drawn_text::placed_runs(w->DrawList)) {
                    const size_t at = r.text.find(want);
                    if (at != std::string::npos && (at == 0 || !at_start)) {
                        click_in_add_on(ImVec2(r.min.x + 3, r.centre().y));
                        return true;
                    }
                }
        return false;
    }
    // Clicks the first row of the meter window's content where it shows the name of the player,
    // skill or death the text carries (the first row of every list).
    bool click_first_row() { return click_drawn("/content_", name_key); }
    // Clicks the first row of the damage list: with the default settings the player window opens
    // on the first player.
    bool open_player_window()
    {
        if (!click_first_row())
            return false;
        add_on_frame(); // the window appears
        add_on_frame();
        return g_player_window_owner == 0 && g_player_window_player == "7";
    }
    // Clicks the player window's tab whose label begins with `label` (its letters up to the
    // first that reaches below the line: the drawn texts break there).
    bool pick_player_tab(const char* label) { return click_drawn("##qelpw", label, true); }
    // Opens the comparison list of the player window and picks `name` in it.
    bool compare_with(const char* name)
    {
        if (!click_drawn("##qelpw", "nobody", true) || !top_popup())
            return false;
        add_on_frame(); // the list appears
        return click_drawn(top_popup()->Name, name, true);
    }
    // The companion's next answer carries the summary of a fight that just ended.
    void fight_ends()
    {
        std::string text = answer;
        const size_t at = text.find("\nSU\t3\t");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 6, "\nSU\t4\t");
        companion_answers(text);
        add_on_frame();
    }

    std::string name_key; // the first characters of every name in the companion's text
    std::string answer;   // the companion's text

protected:
    void SetUp() override
    {
        HeaderFrames::SetUp();
        ImGui::GetIO().DisplaySize = ImVec2(1280, 900);
        start_over();
    }
    void TearDown() override
    {
        start_over();
        HeaderFrames::TearDown();
    }
    // Default settings in English, nothing opened, no overlay shown.
    static void start_over()
    {
        reset_settings_to_defaults();
        g_settings.lang = 2;
        g_settings.gp_hide = 0;
        g_settings.map_hide = 0;
        g_selected_player.clear();
        g_selected_skill.clear();
        g_death_selection = -1;
        g_player_window_owner = -1;
        g_player_window_compare.clear();
        g_detail_window_owner = -1;
        g_summary_preview_request = 0;
        reset_side_overlays();
        reset_side_window_data();
    }
    static bool shown_anywhere(const char* text)
    {
        for (const ImGuiWindow* w : GImGui->Windows)
            if (w->LastFrameActive == ImGui::GetFrameCount() && drawn_text::shows(w->DrawList, text))
                return true;
        return false;
    }
    // Frames of the whole add-on (meter windows, player and deaths windows, overlays) while the
    // companion answers with `text` (its names beginning with `name`), with the situation's saved
    // settings and after the clicks that open what the situation shows; the mouse then leaves.
    void show(const char* design, const Situation& s, const std::string& text, const std::string& name)
    {
        start_over();
        std::strcpy(g_settings.theme, design);
        std::strcpy(g_settings.tab, s.view);
        if (s.saved)
            s.saved();
        answer = text;
        name_key = name.substr(0, 4);
        SCOPED_TRACE(std::string(design) + " " + s.view + ", " + s.opened + ", names " + name_key);
        companion_answers(text);
        frame(); // the meter windows read the answer
        add_on_frame();
        if (s.open)
            s.open(*this);
        mouse = ImVec2(-1000, -1000);
        for (int i = 0; i < 4; ++i)
            add_on_frame();
    }
};

namespace {

const Situation k_situations[] = {
    {"dmg", "", nullptr, nullptr},
    {"taken", "", nullptr, nullptr},
    {"cc", "", nullptr, nullptr},
    {"boons", "", nullptr, nullptr},
    {"def", "", nullptr, nullptr},
    {"deaths", "", nullptr, nullptr},
    {"tskill", "", nullptr, nullptr},
    {"cleanse", "", nullptr, nullptr},
    {"debuff", "", nullptr, nullptr},
    {"raid", "", nullptr, nullptr},
    {"compact", "", nullptr, nullptr},
    {"dmg", "column chart", [] { g_settings.orient = 1; }, nullptr},
    {"dmg", "player's skills", [] { g_settings.pwclick = 1; },
     [](HostileTexts& t) { EXPECT_TRUE(t.click_first_row() && g_selected_player == "7") << "no player opened"; }},
    {"taken", "player's hits", [] { g_settings.pwclick = 1; },
     [](HostileTexts& t) { EXPECT_TRUE(t.click_first_row() && g_selected_player == "7") << "no player opened"; }},
    {"cleanse", "player's cleanses", nullptr,
     [](HostileTexts& t) { EXPECT_TRUE(t.click_first_row() && g_selected_player == "7") << "no player opened"; }},
    {"tskill", "skill's players", [] { g_settings.dwclick = 1; },
     [](HostileTexts& t) { EXPECT_TRUE(t.click_first_row() && !g_selected_skill.empty()) << "no skill opened"; }},
    {"deaths", "recap", [] { g_settings.dwclick = 1; },
     [](HostileTexts& t) { EXPECT_TRUE(t.click_first_row() && g_death_selection == 0) << "no death opened"; }},
    {"deaths", "deaths window", [] { g_settings.dwclick = 0; },
     [](HostileTexts& t) {
         EXPECT_TRUE(t.click_first_row() && g_death_selection == 0 && g_detail_window_owner == 0) << "no deaths window";
     }},
    {"tskill", "skills window", [] { g_settings.dwclick = 0; },
     [](HostileTexts& t) {
         EXPECT_TRUE(t.click_first_row() && !g_selected_skill.empty() && g_detail_window_owner == 0) << "no skills window";
     }},
    {"dmg", "player window, skills", nullptr,
     [](HostileTexts& t) { EXPECT_TRUE(t.open_player_window() && g_player_window_tab == 0) << "no player window"; }},
    {"dmg", "player window, compared", nullptr,
     [](HostileTexts& t) {
         EXPECT_TRUE(t.open_player_window()) << "no player window";
         EXPECT_TRUE(t.compare_with("Bo") && g_player_window_compare == "8") << "Bo not compared";
     }},
    {"dmg", "player window, targets", nullptr,
     [](HostileTexts& t) {
         EXPECT_TRUE(t.open_player_window() && t.pick_player_tab("Tar") && g_player_window_tab == 1) << "no targets";
     }},
    {"dmg", "player window, phases", nullptr,
     [](HostileTexts& t) {
         EXPECT_TRUE(t.open_player_window() && t.pick_player_tab("Phases") && g_player_window_tab == 2) << "no phases";
     }},
    {"dmg", "player window, taken", nullptr,
     [](HostileTexts& t) {
         EXPECT_TRUE(t.open_player_window() && t.pick_player_tab("Taken") && g_player_window_tab == 4) << "no taken";
     }},
    {"dmg", "side overlays",
     [] {
         g_settings.cd_on = 1;
         g_settings.su_on = 1;
     },
     [](HostileTexts& t) {
         t.fight_ends();
         EXPECT_NE(g_summary_shown_since, 0u) << "no summary shown";
     }},
};

} // namespace

TEST_F(HostileTexts, LongNamesLeaveEveryTextInViewAndDrawOverNothing)
{
    const std::string long_names[] = {long_name_with_blanks(), std::string(5000, 'M')};
    for (const char* design : k_designs)
        for (const Situation& s : k_situations) {
            const std::string where = std::string(design) + " " + s.view + (*s.opened ? ", " : "") + s.opened;
            show(design, s, every_record("Anna", design), "Anna");
            const std::set<std::string> texts = texts_drawn("Anna");
            for (const std::string& c : collisions_drawn())
                ADD_FAILURE() << where << ", short names: " << c;
            for (const std::string& name : long_names) {
                show(design, s, every_record(name, design), name);
                const std::string what = where + (name[4] == 'a' ? ", names with blanks" : ", names of one word");
                const std::set<std::string> now = texts_drawn(name);
                for (const std::string& t : texts)
                    EXPECT_TRUE(now.count(t)) << what << ": \"" << t << "\" is no longer drawn";
                for (const std::string& c : collisions_drawn())
                    ADD_FAILURE() << what << ": " << c;
            }
        }
}

TEST_F(HostileTexts, NumbersNearTheLargestDoubleStayShortAndOnOneLine)
{
    // The fight's and the second row's numbers near the largest double (a companion can send 1e300).
    for (const char* design : k_designs)
        for (const Situation& s : k_situations) {
            const bool boons = std::strcmp(s.view, "boons") == 0;
            if (*s.opened || !(std::strcmp(s.view, "dmg") == 0 || std::strcmp(s.view, "taken") == 0 ||
                               std::strcmp(s.view, "cc") == 0 || boons))
                continue;
            show(design, s, every_record("Anna", design, "1e300", "1e300", "1e300\t1e300\t1e300", "1e300\t1e300"), "Anna");
            const std::string what = std::string(design) + " " + s.view;
            for (const std::string& c : collisions_drawn())
                ADD_FAILURE() << what << ": " << c;
            const std::set<std::string> texts = texts_drawn("Anna");
            auto drawn_in_part = [&](const char* piece) {
                for (const std::string& t : texts)
                    if (t.find(piece) != std::string::npos)
                        return true;
                return false;
            };
            if (boons) {
                EXPECT_TRUE(texts.count("1.00e+300")) << what << ": the row's Might";
                continue;
            }
            EXPECT_TRUE(drawn_in_part("5,000") || drawn_in_part("425")) << what << ": the first row's value";
            EXPECT_TRUE(drawn_in_part("1.00e+")) << what << ": the second row's value";
            if (std::strcmp(design, "classic") == 0 && std::strcmp(s.view, "dmg") == 0) {
                // Each number of the sub-title in one piece on one line.
                EXPECT_TRUE(shown_anywhere("Group 1.00e+300 DPS")) << what;
                EXPECT_TRUE(shown_anywhere("Damage 1.00e+294 M")) << what;
            }
        }
}

TEST_F(HostileTexts, FightListsKeepEachFightsDurationInView)
{
    // The toolbar's fight combo of the classic design, opened with the mouse.
    for (const std::string& name : {std::string("Anna"), std::string(5000, 'M')}) {
        start_over();
        std::strcpy(g_settings.theme, "classic");
        std::strcpy(g_settings.tab, "dmg");
        companion_answers(every_record(name, "classic"));
        frame();
        ImGuiWindow* meter = window(meter_window_name(0));
        ASSERT_NE(meter, nullptr);
        ImVec2 at;
        ASSERT_TRUE(point_at(id_in(meter->ID, "##fight"), meter, at)) << name.size();
        click(at);
        frame();
        ImGuiWindow* list = top_popup();
        ASSERT_NE(list, nullptr) << name.size();
        EXPECT_LE(list->Size.x, ImGui::GetIO().DisplaySize.x) << name.size();
        for (const char* duration : {"1:25", "2:00"})
            EXPECT_TRUE(drawn_text::shows(list->DrawList, duration)) << name.size() << ": " << duration;
        for (const std::string& c : collisions_drawn())
            ADD_FAILURE() << name.size() << ": " << c;
        mouse = ImVec2(5, 5);
        click(mouse);
    }
}

// The same text served by a real companion over HTTP: the classic rows keep their values beside a
// name of 5,000 characters, and the sub-title prints a damage of 1e300 in the largest unit on one line.
TEST_F(HostileTexts, ARealCompanionsTextInTheClassicDesign)
{
    TestServer server = TestServer::start();
    ASSERT_NE(server.port, 0) << "no test server (QEL_TEST_SERVER_PORT_FILE)";
    const platform::HttpEndpoint saved = g_companion_endpoint;
    g_companion_endpoint.port = server.port;
    ASSERT_TRUE(server.set_body(every_record(std::string(5000, 'M'), "classic", "1e300", "10588")));
    g_companion_answer_reader = read_companion_answer;
    g_companion_worker_running = 1; // the link's cycle runs on the test's thread, between frames
    std::strcpy(g_settings.theme, "classic");
    std::strcpy(g_settings.tab, "dmg");
    for (int i = 0; i < 4; ++i) {
        add_on_frame();
        run_companion_cycle();
    }
    add_on_frame();
    EXPECT_FALSE(server.requests().empty());
    EXPECT_TRUE(shown_anywhere("Damage 1.00e+294 M"));
    EXPECT_TRUE(shown_anywhere("Group 10,588 DPS"));
    const std::set<std::string> texts = texts_drawn("MMMM", true);
    for (const char* value : {"5,000", "425.0k \xC2\xB7 47 %", "4,000"})
        EXPECT_TRUE(texts.count(drawn_text::without_spaces(value))) << value;
    for (const std::string& c : collisions_drawn())
        ADD_FAILURE() << c;
    server.stop();
    g_companion_worker_running = 0;
    g_companion_endpoint = saved;
    g_companion_answer_reader = read_empty_link_state;
    reset_companion_link_state();
}

TEST_F(HostileTexts, ARowsTooltipKeepsItsLinesAfterALongName)
{
    for (const char* design : {"classic", "zevuzizuvo"}) {
        start_over();
        std::strcpy(g_settings.theme, design);
        std::strcpy(g_settings.tab, "dmg");
        companion_answers(every_record(std::string(5000, 'M'), design));
        frame();
        // The first row, found by pointing at it as a user does.
        ImGuiWindow* content = nullptr;
        for (ImGuiWindow* w : GImGui->Windows)
            if (w->LastFrameActive == ImGui::GetFrameCount() && std::strstr(w->Name, "/content_"))
                content = w;
        ASSERT_NE(content, nullptr) << design;
        ImVec2 at;
        bool found = false;
        for (float y = content->Pos.y + 2; y < content->Pos.y + 60 && !found; y += 3) {
            mouse = ImVec2(content->Pos.x + 40, y);
            frame();
            const ImGuiWindow* tip = window("##Tooltip_00");
            found = tip && tip->Active;
        }
        ASSERT_TRUE(found) << design << ": no tooltip over the first row";
        frame();
        const ImGuiWindow* tip = window("##Tooltip_00");
        EXPECT_TRUE(drawn_text::shows(tip->DrawList, "Druid \xC2\xB7 Group 1")) << design;
        EXPECT_LE(tip->Size.x, ImGui::GetIO().DisplaySize.x) << design;
        mouse = ImVec2(-1000, -1000);
    }
}

namespace {

// A situation whose rows (or columns) show a tooltip with a name or title in it, the window it is
// pointed at in, and a line of that tooltip drawn after the name (none: the name is its only line);
// `across`: the mouse also goes along each line (a table's column headers).
struct TooltipCase {
    const char* design;
    Situation situation;
    const char* window_part;
    const char* later_line;
    bool across = false;
};
const TooltipCase k_tooltip_cases[] = {
    {"details", {"dmg", "top skills", nullptr, nullptr}, "/content_", "Druid \xC2\xB7 Group 1"},
    {"details", {"dmg", "top skills", nullptr, nullptr}, "/content_", "Click: details \xC2\xB7 Right-click: display menu"},
    {"fairy", {"dmg", "top skills", nullptr, nullptr}, "/content_", "Druid \xC2\xB7 Group 1"},
    {"details", {"dmg", "plain", [] { g_settings.tip_sk = 0; }, nullptr}, "/content_", "Druid \xC2\xB7 Group 1"},
    {"fairy", {"taken", "plain", nullptr, nullptr}, "/content_", "Click: which skills did damage"},
    {"details", {"dmg", "column chart", [] { g_settings.orient = 1; }, nullptr}, "/content_", "Druid \xC2\xB7 Group 1"},
    {"fairy", {"taken", "column chart", [] { g_settings.orient = 1; }, nullptr}, "/content_",
     "Click: which skills did damage"},
    {"details", {"cleanse", "", nullptr, nullptr}, "/content_", "Click: which conditions and boons"},
    {"details", {"deaths", "", nullptr, nullptr}, "/content_", "Click: the last 10 s before"},
    {"details",
     {"deaths", "recap", [] { g_settings.dwclick = 1; },
      [](HostileTexts& t) { EXPECT_TRUE(t.click_first_row() && g_death_selection == 0) << "no death opened"; }},
     "/content_", "2.1k"},
    {"details", {"tskill", "", nullptr, nullptr}, "/content_", "Click: whom the skill hit"},
    {"details",
     {"tskill", "skill's players", [] { g_settings.dwclick = 1; },
      [](HostileTexts& t) { EXPECT_TRUE(t.click_first_row() && !g_selected_skill.empty()) << "no skill opened"; }},
     "/content_", "Biggest hit 8.9k"},
    {"details",
     {"deaths", "deaths window", [] { g_settings.dwclick = 0; },
      [](HostileTexts& t) {
          EXPECT_TRUE(t.click_first_row() && g_death_selection == 0 && g_detail_window_owner == 0) << "no deaths window";
      }},
     "##qeldw", nullptr},
    {"details",
     {"tskill", "skills window", [] { g_settings.dwclick = 0; },
      [](HostileTexts& t) {
          EXPECT_TRUE(t.click_first_row() && !g_selected_skill.empty() && g_detail_window_owner == 0) << "no skills window";
      }},
     "##qeldw", "12 hits"},
    {"details", {"debuff", "", nullptr, nullptr}, "/content_", "Click: who applied it"},
    {"details", {"raid", "", nullptr, nullptr}, "/content_", "Group 1"},
    {"details", {"boons", "", nullptr, nullptr}, "/content_", nullptr, true},
};

} // namespace

TEST_F(HostileTexts, TooltipsKeepTheirLinesAfterALongNameInEveryView)
{
    const std::string name(5000, 'M');
    for (const TooltipCase& c : k_tooltip_cases) {
        const Situation& s = c.situation;
        const std::string what = std::string(c.design) + " " + s.view + (*s.opened ? ", " : "") + s.opened;
        show(c.design, s, every_record(name, c.design), name);
        ImGuiWindow* in = nullptr;
        for (ImGuiWindow* w : GImGui->Windows)
            if (!in && w->LastFrameActive == ImGui::GetFrameCount() && std::strstr(w->Name, c.window_part))
                in = w;
        ASSERT_NE(in, nullptr) << what;
        // The mouse goes down the window's left part until a tooltip opens, as a user points at the
        // first row or column.
        const ImGuiWindow* tip = nullptr;
        for (float y = in->Pos.y + 2; y < in->Pos.y + in->Size.y && !tip; y += 4)
            for (float x = in->Pos.x + 30; x < in->Pos.x + (c.across ? in->Size.x : 31.0f) && !tip; x += 10) {
                mouse = ImVec2(x, y);
                add_on_frame();
                const ImGuiWindow* t = window("##Tooltip_00");
                if (t && t->Active)
                    tip = t;
            }
        ASSERT_NE(tip, nullptr) << what << ": no tooltip";
        add_on_frame();
        if (c.later_line) {
            EXPECT_TRUE(drawn_text::shows(tip->DrawList, c.later_line)) << what << ": \"" << c.later_line << "\"";
        }
        EXPECT_LE(tip->Size.x, ImGui::GetIO().DisplaySize.x) << what;
        mouse = ImVec2(-1000, -1000);
        add_on_frame();
    }
}
