// A companion text with names and titles of thousands of characters, and numbers near the largest
// double, in every design and view of the meter window: every value drawn for a short name is still
// drawn, no text draws over another, and the classic sub-title keeps its numbers on one line. Read
// back from the draw lists of headless frames, as a user reads the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "tests/meter/header_test_support.h"
#include "tests/support/drawn_text.h"
#include "tests/support/text_room.h"

using namespace header_test;

namespace {

// One text with a record of every kind that carries a name or a title, each of them `name`; the
// fight's total and per-second value and the second row's values as given.
std::string every_record(const std::string& name, const char* design, const std::string& fight_total = "900000",
                         const std::string& fight_per_second = "10588", const std::string& bo_values = "4000\t4000\t340000")
{
    const std::string& N = name;
    std::string t = std::string("T\t") + design + "\nS\t1\t3\t" + N + "\t" + N + "\nPV\t31\n";
    t += "F\t" + N + "\t1\t85000\t1\t1\t" + fight_total + "\t" + fight_per_second + "\t" + N + "\t90000\t5000\t-1\n";
    t += "FL\t0\t1\t" + N + "\t85000\t1\t1\nFL\t1\t0\t" + N + "\t120000\t1\t1\nFG\t235000\t5\t0\n";
    t += "PH\t0\t0\t40000\nPH\t1\t40000\t85000\n";
    t += "R\t7\t" + N + "\tDruid\t#20c020\t1\t1\t5000\t5000\t425000\t47\t80\t" + N + "\n";
    t += "R\t8\tBo\tWeaver\t#c02020\t1\t0\t" + bo_values + "\t38\t-1\tbo.2\n";
    t += "DR\t7\t" + N + "\t#20c020\t1\t1\t3\t4\t5\t6\t7\t8\tDruid\n";
    t += "XL\t0\t0\t21000\t1\t7\t" + N + "\tDruid\t#20c020\t1\t1\t" + N + "\t" + N + "\t0\n";
    t += "XR\t0\t0\t21000\t1\t7\t" + N + "\tDruid\t#20c020\t" + N + "\t" + N + "\t31840\n";
    t += "XH\t-9400\t0\t" + N + "\t2100\t" + N + "\nXP\t-10000\t9200\nXP\t0\t0\n";
    t += "BL\t740\t" + N + "\t1\t" + N + "\nBL\t725\tFur\t0\tFury\nBG\t1\t12.5\t80\n";
    t += "BR\t7\t" + N + "\t#20c020\t1\t1\t14.5\t97\tDruid\n";
    t += "CL\t7\t" + N + "\tDruid\t#20c020\t1\t1\t61\t4\t2\t1900\t1400\t3100\t" + N + "\n";
    t += "DH\t" + N + "\t0\t85000\nDB\t736\t" + N + "\t" + N + "\t1\t14.2\n";
    t += "DU\t7\t" + N + "\tDruid\t#20c020\t1\t1\t420\t4.5\t" + N + "\n";
    t += "RH\t1\t1\t1\nRC\t7\t" + N + "\tDruid\t#20c020\t1\t1\t12345\t" + N + "\t1800000\t9443\t" + N + "\t2400000\t" + N + "\n";
    t += "KS\t5\t0\t" + N + "\t77777\t60\t12\t3\t1\t1\t9999\n";
    return t;
}

const char* const k_designs[] = {"details", "classic", "zevuzizuvo", "fairy"};
const char* const k_views[] = {"dmg", "taken", "cc", "boons", "def", "deaths", "tskill", "cleanse", "debuff", "raid", "compact"};

// A name of 5,000 characters with blanks (it can wrap), and one without.
std::string long_name_with_blanks()
{
    std::string n;
    for (int i = 0; i < 500; ++i)
        n += "Wxyzabcde ";
    return n;
}

// The runs with a digit that the windows drew in the last frame, leaving out those with `name` in them.
std::set<std::string> numbers_drawn(const std::string& name)
{
    std::set<std::string> out;
    for (const ImGuiWindow* w : GImGui->Windows)
        if (w->LastFrameActive == ImGui::GetFrameCount())
            for (const std::string& r : drawn_text::runs(w->DrawList))
                if (r.find_first_of("0123456789") != std::string::npos && r.find(name) == std::string::npos)
                    out.insert(r);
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

} // namespace

class HostileTexts : public HeaderFrames {
protected:
    void SetUp() override
    {
        HeaderFrames::SetUp();
        g_settings.lang = 2;
    }
    static bool shown_in_meter(const char* text)
    {
        for (const ImGuiWindow* w : GImGui->Windows)
            if (w->LastFrameActive == ImGui::GetFrameCount() && drawn_text::shows(w->DrawList, text))
                return true;
        return false;
    }
    void show(const char* design, const char* view, const std::string& text)
    {
        std::strcpy(g_settings.theme, design);
        std::strcpy(g_settings.tab, view);
        companion_answers(text);
        for (int i = 0; i < 3; ++i)
            frame();
    }
};

TEST_F(HostileTexts, LongNamesLeaveEveryValueInViewAndDrawOverNothing)
{
    const std::string long_names[] = {long_name_with_blanks(), std::string(5000, 'M')};
    for (const char* design : k_designs)
        for (const char* view : k_views) {
            show(design, view, every_record("Anna", design));
            const std::set<std::string> numbers = numbers_drawn("Anna");
            for (const std::string& c : collisions_drawn())
                ADD_FAILURE() << design << " " << view << ", short names: " << c;
            for (const std::string& name : long_names) {
                show(design, view, every_record(name, design));
                const std::string what = std::string(design) + " " + view + (name[4] == 'a' ? ", blanks" : ", one word");
                const std::set<std::string> now = numbers_drawn(name.substr(0, 30));
                for (const std::string& n : numbers)
                    EXPECT_TRUE(now.count(n)) << what << ": " << n << " is no longer drawn";
                for (const std::string& c : collisions_drawn())
                    ADD_FAILURE() << what << ": " << c;
            }
        }
}

TEST_F(HostileTexts, NumbersNearTheLargestDoubleStayShortAndOnOneLine)
{
    // The fight's and the second row's numbers near the largest double (a companion can send 1e300).
    for (const char* design : k_designs)
        for (const char* view : {"dmg", "taken", "cc"}) {
            show(design, view, every_record("Anna", design, "1e300", "1e300", "1e300\t1e300\t1e300"));
            const std::string what = std::string(design) + " " + view;
            for (const std::string& c : collisions_drawn())
                ADD_FAILURE() << what << ": " << c;
            const std::set<std::string> numbers = numbers_drawn("Anna");
            auto drawn_in_part = [&](const char* piece) {
                for (const std::string& n : numbers)
                    if (n.find(piece) != std::string::npos)
                        return true;
                return false;
            };
            EXPECT_TRUE(drawn_in_part("5,000") || drawn_in_part("425")) << what << ": the first row's value";
            EXPECT_TRUE(drawn_in_part("1.00e+")) << what << ": the second row's value";
            if (std::strcmp(design, "classic") == 0 && std::strcmp(view, "dmg") == 0) {
                // Each number of the sub-title in one piece on one line.
                EXPECT_TRUE(shown_in_meter("Group 1.00e+300 DPS")) << what;
                EXPECT_TRUE(shown_in_meter("Damage 1.00e+294 M")) << what;
            }
        }
}
