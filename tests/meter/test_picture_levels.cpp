// The picture design's levels, driven as the add-on sees them: the companion answers with a fight
// header and stage pictures, the meter window draws headless frames on a manual clock, and the tests
// read the level state and the window's draw list (badge, flash, shade, level bar) and the test
// loader's texture calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "addon/frame.h"
#include "core/frame_state.h"
#include "core/settings.h"
#include "core/window_records.h"
#include "liveview/number_format.h"
#include "meter/meter_window.h"
#include "meter/picture_levels.h"
#include "platform/clock.h"
#include "tests/meter/header_test_support.h"

using namespace header_test;

namespace {

// One companion answer, filled by position: duration in ms, the value the levels are judged by,
// whether the fight is still running, and whether a fight header is sent at all. With `present`
// false the other three fields never reach the add-on.
struct Fight {
    double duration = 10000;
    double value = 0;
    bool current = true;
    bool present = true;
};

// Bounding box of the vertices of one exact colour in a draw list.
struct Box {
    // The corners start inverted, so the first matching vertex sets both. With no match, width()
    // gives about -2e9; tests therefore look at `count` before they rely on the extent.
    int count = 0;
    ImVec2 min{1e9f, 1e9f}, max{-1e9f, -1e9f};
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
};

Box vertices_of(const ImDrawList* dl, ImU32 colour)
{
    // The match is on the whole 32-bit colour, alpha included. Asking for an expected alpha is
    // thus itself the check: a shape drawn one alpha step off gives a count of 0.
    Box b;
    for (const ImDrawVert& v : dl->VtxBuffer)
        if (v.col == colour) {
            ++b.count;
            b.min = ImVec2(std::min(b.min.x, v.pos.x), std::min(b.min.y, v.pos.y));
            b.max = ImVec2(std::max(b.max.x, v.pos.x), std::max(b.max.y, v.pos.y));
        }
    return b;
}

// Vertices whose colour is `bgr` at any alpha above 0.
int vertices_of_any_alpha(const ImDrawList* dl, ImU32 bgr)
{
    // ImGui gives the anti-aliasing fringe the shape's colour at alpha 0, so those vertices are
    // left out. Each true comparison adds 1.
    int n = 0;
    for (const ImDrawVert& v : dl->VtxBuffer)
        n += (v.col & 0xffffffu) == bgr && (v.col >> 24) != 0;
    return n;
}

// The characters of the glyph quads in a draw list, in drawing order, without blanks (a blank has
// no quad); only those of `colour` unless it is 0.
std::string drawn_glyphs(const ImDrawList* dl, ImU32 colour = 0)
{
    // Glyphs are looked up by the top left corner of their atlas rectangle. Only ASCII is entered,
    // so an umlaut would be missing from the result; expected texts have to do without one.
    std::map<std::pair<float, float>, const ImFontGlyph*> by_uv;
    for (const ImFont* font : ImGui::GetIO().Fonts->Fonts)
        for (const ImFontGlyph& g : font->Glyphs)
            if (g.Visible && g.Codepoint < 128)
                by_uv.emplace(std::make_pair(g.U0, g.V0), &g);
    std::string out;
    const ImVector<ImDrawVert>& v = dl->VtxBuffer;
    // ImGui writes a glyph as four vertices, top left first and bottom right third, so i and i + 2
    // must both match one atlas entry. Other shapes have varying vertex counts, which is why a
    // miss moves on by a single vertex, while a hit skips the whole quad (3 here and 1 in the
    // loop).
    for (int i = 0; i + 3 < v.Size; ++i) {
        auto it = by_uv.find(std::make_pair(v[i].uv.x, v[i].uv.y));
        if (it == by_uv.end() || v[i + 2].uv.x != it->second->U1 || v[i + 2].uv.y != it->second->V1)
            continue;
        if (colour == 0 || v[i].col == colour)
            out += static_cast<char>(it->second->Codepoint);
        i += 3;
    }
    return out;
}

std::string without_blanks(std::string s)
{
    // drawn_glyphs returns no blanks, so an expected text must lose its own before the two are
    // compared: "Stufe 2 ab 25k" becomes "Stufe2ab25k".
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// The companion's designs folder lives under the user's roaming folder.
#ifdef _WIN32
constexpr const char* k_roaming_variable = "APPDATA";
// _putenv_s with an empty value removes the variable, so an empty path means "unset" here just as
// in the other branch.
void set_roaming_folder(const std::string& path) { _putenv_s(k_roaming_variable, path.c_str()); }
#else
constexpr const char* k_roaming_variable = "XDG_CONFIG_HOME";
void set_roaming_folder(const std::string& path)
{
    // An empty path stands for "was not set before", so the variable is removed, not left behind
    // as an empty string.
    if (path.empty())
        unsetenv(k_roaming_variable);
    else
        setenv(k_roaming_variable, path.c_str(), 1);
}
#endif

// Alpha sits in the top byte of ImU32, so `bgr` must leave that byte 0. For example, 0xc86eff with
// alpha 117 (0x75) becomes 0x75c86eff.
ImU32 rgba(ImU32 bgr, int alpha) { return bgr | (static_cast<ImU32>(alpha) << 24); }

} // namespace

// Runs the meter with the picture design against a designs folder inside the test's own directory.
// A test sets `paths`, `versions`, `effects` or the global settings first and then calls show(),
// because text() reads the members at that moment.
class PictureLevels : public HeaderFrames {
protected:
    void SetUp() override
    {
        HeaderFrames::SetUp();
        // The pointer from getenv may become invalid once the environment changes, so the value is
        // copied into `old_roaming` before the folder is redirected.
        const char* old = std::getenv(k_roaming_variable);
        old_roaming = old ? old : "";
        set_roaming_folder(dir.path);
        designs = dir.file("QEL Dravenloom/designs/zevuzizuvo");
        std::filesystem::create_directories(designs);
        // The files only have to exist, their content is no real image. Each temporary stream
        // closes at the end of its statement, so the file is complete before the first frame.
        for (int k = 1; k <= 3; ++k)
            std::ofstream(stage(k)) << "png";
        reset_companion_picture_versions();
        std::strcpy(g_settings.theme, "zevuzizuvo");
        g_settings.images = 1;
        g_settings.lang = 1; // the German source texts
        g_first_damage_window = 0; // the frame driver's choice: window 1 shows damage
        // The level state is a global and would otherwise carry a level or a running badge over
        // from the test before.
        g_level_state = fresh_level_state();
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so it is put back here for the tests that
        // follow.
        set_roaming_folder(old_roaming);
        g_first_damage_window = -1;
        reset_companion_picture_versions();
        HeaderFrames::TearDown();
    }

    std::string stage(int k) const { return designs + "/stage" + std::to_string(k) + ".png"; }

    // The companion's text: the picture design with thresholds 15000/25000/32000, rise 1000 ms, fall
    // 3000 ms, fade `fade_ms`, one fight header and the stage picture lines.
    std::string text(const Fight& f) const
    {
        std::string t = "T\tzevuzizuvo\t15000\t25000\t32000\t" + std::string(effects ? "1" : "0") + "\t50\t50\t50\t" +
                        std::to_string(versions[0]) + "\t" + std::to_string(versions[1]) + "\t" +
                        std::to_string(versions[2]) + "\t1000\t3000\t" + std::to_string(fade_ms) + "\n";
        t += "S\t1\t3\nPV\t31\n";
        if (f.present)
            t += "F\tVale Guardian\t" + std::string(f.current ? "1" : "0") + "\t" + std::to_string(f.duration) +
                 "\t1\t1\t900000\t10588\t\t0\t" + std::to_string(f.value) + "\t-1\n";
        t += "R\t7\tAnna\tDruid\t#20c020\t1\t1\t5000\t5000\t425000\t47\t-1\tanna.1\n";
        // `paths` counts from 0, the TI lines from 1. An empty path sends no line, which is how a
        // test leaves a stage without a picture.
        for (int k = 0; k < 3; ++k)
            if (!paths[static_cast<size_t>(k)].empty())
                t += "TI\t" + std::to_string(k + 1) + "\t" + paths[static_cast<size_t>(k)] + "\n";
        return t;
    }
    // The companion answers with `f`; a frame `advance_ms` later shows it.
    void show(const Fight& f, uint64_t advance_ms = 16)
    {
        // The clock and the fight's duration are independent: `advance_ms` moves only the clock. A
        // caller who wants a fight running in real time must raise both by the same amount, as
        // from 10000 to 11000 with an advance of 1000.
        companion_answers(text(f));
        frame(advance_ms);
    }
    // A finished fight of `value` puts the level where the value is at once.
    void settle_at(double value)
    {
        // A fight that is not current skips the rise and fall times, so one frame is enough.
        // Clearing the start time afterwards removes a badge still running from an earlier rise,
        // which would otherwise add its vertices to the draw list.
        show(Fight{60000, value, false});
        g_level_state.level_up_time = 0;
    }
    // Two frames of a current fight that rise to level 2.
    void rise_to_two()
    {
        // The first frame, already past the opening 5000 ms, sees 26000 above the threshold of
        // 25000 and starts the wait; the second comes exactly 1000 ms later and completes it. The
        // ASSERT leaves only this helper, not the calling test.
        show(Fight{10000, 26000});
        show(Fight{11000, 26000}, 1000);
        ASSERT_EQ(g_level_state.level, 2);
    }
    static uint64_t now() { return platform::tick_ms64(); }
    ImDrawList* meter_draw_list() { return window(meter_window_name(0))->DrawList; }
    ImGuiWindow* meter() { return window(meter_window_name(0)); }
    std::vector<std::string> picture_calls()
    {
        std::vector<std::string> out;
        for (const std::string& c : test_loader_calls(loader))
            if (c.rfind("texture_get_or_create_from_file QEL_WF_", 0) == 0)
                out.push_back(c);
        return out;
    }
    size_t picture_textures()
    {
        // Counts what the loader holds over the whole test, so the number covers earlier pictures
        // as well as the one shown now.
        size_t n = 0;
        for (const auto& [id, tex] : loader->textures)
            n += id.rfind("QEL_WF_", 0) == 0;
        return n;
    }

    std::string designs;
    // Index 0 belongs to stage 1. `versions` uses the same order but travels in the design line,
    // so a stamp can change without its path.
    std::array<std::string, 3> paths;
    std::array<int64_t, 3> versions = {0, 0, 0};
    bool effects = true;
    int fade_ms = 300;
    std::string old_roaming;
};

// [SECTION] Level sequences

TEST_F(PictureLevels, LevelSequencesOnTheManualClock)
{
    struct Step {
        uint64_t advance_ms;
        Fight fight;
        int32_t level;
        bool rise = false; // the badge (and with effects the flash) starts on this frame
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // The shared way to level 2: `up1` only starts the wait and must still show level 1, `up2`
    // ends it. In the dip case the wait starts anew at 10616, so 11615 (999 ms) is still level 1
    // and 11616 is level 2.
    const Step up1{16, {10000, 26000}, 1}, up2{1000, {11000, 26000}, 2, true};
    // The fall limit of level 2 is 90 % of 25000, so 22500: 22000 starts the fall at 11016 and
    // ends it at 14016, while 23000 holds. For a new fight, 60000 to 58500 (1500) and 58500 to
    // 57001 (1499) keep level 3, and 57001 to 55500 (1501) resets it. A frame at exactly 5000 ms
    // still belongs to the blocked opening: the wait begins with the next one, at 6000, and ends
    // at 7000.
    const Case cases[] = {
        {"rises once the value held for the rise time",
         {up1, {999, {10999, 26000}, 1}, {1, {11000, 26000}, 2, true}}},
        {"a dip below the threshold restarts the wait",
         {up1, {600, {10600, 24000}, 1}, {16, {10616, 26000}, 1}, {999, {11615, 26000}, 1}, {1, {11616, 26000}, 2, true}}},
        {"falls after the fall time below 90 % of the threshold",
         {up1, up2, {16, {11016, 22000}, 2}, {2999, {14015, 22000}, 2}, {1, {14016, 22000}, 1}}},
        {"holds at 92 % of the threshold",
         {up1, up2, {16, {11016, 23000}, 2}, {5000, {16016, 23000}, 2}}},
        {"skips from 1 straight to 3",
         {{16, {8000, 10000}, 1}, {16, {8016, 40000}, 1}, {999, {9015, 40000}, 1}, {1, {9016, 40000}, 3, true}}},
        {"falls from 3 straight to 1",
         {{16, {8000, 40000}, 1}, {1000, {9000, 40000}, 3, true}, {16, {9016, 10000}, 3}, {3000, {12016, 10000}, 1}}},
        {"a finished fight follows the value at once",
         {{16, {60000, 40000, false}, 3}, {16, {60000, 26000, false}, 2}, {16, {60000, 1000, false}, 1}}},
        {"a new fight resets only on a drop of more than 1500 ms",
         {{16, {60000, 40000, false}, 3}, {16, {58500, 40000}, 3}, {16, {57001, 40000}, 3}, {16, {55500, 40000}, 1}}},
        {"no rise in the first 5000 ms of a fight",
         {{16, {1000, 40000}, 1}, {2000, {3000, 40000}, 1}, {2000, {5000, 40000}, 1}, {16, {5016, 40000}, 1},
          {1000, {6016, 40000}, 3, true}}},
        {"the rise time counts from the end of the first 5000 ms",
         {{16, {1000, 40000}, 1}, {4000, {5000, 40000}, 1}, {1000, {6000, 40000}, 1}, {999, {6999, 40000}, 1},
          {1, {7000, 40000}, 3, true}}},
        {"no fight shown: level 1",
         {{16, {60000, 40000, false}, 3}, {16, {0, 40000, true, false}, 1}}},
    };
    for (const Case& c : cases) {
        // Each case needs its own start, but the clock runs on from one to the next. Steps
        // therefore give advances, and start times are compared with now(), not with fixed
        // numbers.
        SCOPED_TRACE(c.name);
        g_level_state = fresh_level_state();
        show(Fight{0, 0, true, false}); // no fight: a clean start
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            show(s.fight, s.advance_ms);
            EXPECT_EQ(g_level_state.level, s.level) << "step " << i;
            // The start times must equal the clock of this very frame, so a rise noticed a frame
            // late fails even if the level is right.
            if (s.rise) {
                EXPECT_EQ(g_level_state.level_up_time, now()) << "step " << i;
                EXPECT_EQ(g_level_state.flash_time, now()) << "step " << i;
            } else if (!s.fight.current) {
                EXPECT_EQ(g_level_state.level_up_time, 0u) << "no badge for a finished fight, step " << i;
            }
        }
    }
}

TEST_F(PictureLevels, RiseWithoutEffectsStartsTheBadgeButNoFlash)
{
    // Must come before the rise, since the switch reaches the add-on only inside the companion's
    // text. The badge does not depend on it.
    effects = false;
    rise_to_two();
    EXPECT_EQ(g_level_state.level_up_time, now());
    EXPECT_EQ(g_level_state.flash_time, 0u);
    EXPECT_EQ(vertices_of_any_alpha(meter_draw_list(), 0xebc8ffu), 0);
}

// [SECTION] Badge and flash

TEST_F(PictureLevels, BadgeAlphaAndScaleFollowTheCurveAndClear)
{
    rise_to_two();
    const uint64_t start = g_level_state.level_up_time;
    struct Case {
        uint64_t at_ms;
        int fill_alpha; // trunc(235 a) at level 2
        int outline_alpha;
        float scale;
    };
    // The badge lasts 3400 ms. 204 ms is 6 % of that, half of the growth from scale 0.6 to 1.18:
    // alpha 0.5 gives trunc(117.5) = 117 for the fill and trunc(127.5) = 127 for the outline, at
    // scale 0.89. 442 and 578 ms lie 10 % and 50 % into the settling from 1.18 to 1.0, and 3060 ms
    // is halfway through the fade.
    const Case cases[] = {
        {204, 117, 127, 0.6f + 0.58f * 0.5f}, // growing in
        {442, 235, 255, 1.18f - 0.18f * 0.1f},
        {578, 235, 255, 1.09f},
        {1700, 235, 255, 1.0f},
        {3060, 117, 127, 1.0f}, // fading out
    };
    std::vector<Box> boxes;
    for (const Case& c : cases) {
        // `at_ms` counts from the rise, but frame() takes an advance, so the time already passed
        // is subtracted. The values are unsigned: cases must stay in ascending order or the
        // difference would wrap around.
        frame(start + c.at_ms - now());
        const Box fill = vertices_of(meter_draw_list(), rgba(0xc86effu, c.fill_alpha));
        EXPECT_GT(fill.count, 8) << c.at_ms;
        EXPECT_GT(vertices_of(meter_draw_list(), rgba(0xf5e6ffu, c.outline_alpha)).count, 8) << c.at_ms;
        // The badge keeps its bottom left corner 14 pixels from the window's edges at every scale,
        // so it grows to the right and upwards.
        const ImGuiWindow* w = meter();
        // Anti-aliased: the solid vertices sit half a pixel inside the edge.
        EXPECT_NEAR(fill.min.x, w->Pos.x + 14.0f + 0.5f, 0.01f) << c.at_ms;
        EXPECT_NEAR(fill.max.y, w->Pos.y + w->Size.y - 14.0f - 0.5f, 0.01f) << c.at_ms;
        boxes.push_back(fill);
    }
    // The case at 1700 ms has scale 1.0 and serves as the measure. Adding 1 restores the half
    // pixel lost on either side; without it a shape 20 pixels high at scale 0.89 would read 16.8 /
    // 19 = 0.884 and miss the tolerance of 0.002.
    const Box& unit = boxes[3];
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_NEAR((boxes[i].width() + 1) / (unit.width() + 1), cases[i].scale, 0.002f) << cases[i].at_ms;
        EXPECT_NEAR((boxes[i].height() + 1) / (unit.height() + 1), cases[i].scale, 0.002f) << cases[i].at_ms;
    }
    frame(start + 3400 - now());
    EXPECT_EQ(g_level_state.level_up_time, 0u) << "cleared after 3.4 s";
    EXPECT_EQ(vertices_of_any_alpha(meter_draw_list(), 0xc86effu), 0);
}

TEST_F(PictureLevels, BadgeAtLevelThreeAndInTheCompactView)
{
    show(Fight{8000, 40000});
    show(Fight{9000, 40000}, 1000);
    ASSERT_EQ(g_level_state.level, 3);
    frame(1000);
    EXPECT_GT(vertices_of(meter_draw_list(), rgba(0x3caaf0u, 240)).count, 8) << "the gold badge";

    // By the second of these frames the first badge has run out, so a new one is needed: 3000 ms
    // at 10000 bring the level down to 1, and another 1000 ms at 40000 raise it to 3 again.
    show(Fight{10000, 10000});
    show(Fight{13000, 10000}, 3000);
    show(Fight{14000, 40000}, 1000);
    show(Fight{15000, 40000}, 1000);
    ASSERT_NE(g_level_state.level_up_time, 0u);
    std::strcpy(g_settings.tab, "compact");
    // Only 300 ms after the rise the badge would still be running, so a start time of 0 here comes
    // from the compact view and not from the 3400 ms limit.
    frame(300);
    EXPECT_EQ(g_level_state.level_up_time, 0u) << "the compact view drops the badge";
    EXPECT_EQ(vertices_of(meter_draw_list(), rgba(0x3caaf0u, 240)).count, 0) << "no badge";
}

TEST_F(PictureLevels, FlashFadesOverTheWindowFor800Ms)
{
    rise_to_two();
    const uint64_t start = g_level_state.flash_time;
    struct Case {
        uint64_t at_ms;
        int alpha; // 0: nothing drawn
    };
    // Alpha falls in a line from 150 to 0 over 800 ms and is truncated: at 200 ms 112.5 gives 112,
    // at 700 ms 18.75 gives 18. At 799 ms 0.19 gives 0, so nothing is visible although the time is
    // not quite up.
    const Case cases[] = {{0, 150}, {200, 112}, {400, 75}, {700, 18}, {799, 0}, {800, 0}};
    for (const Case& c : cases) {
        // The case at 0 ms reads the frame in which the level rose; another frame would already
        // move the clock.
        if (c.at_ms > 0)
            frame(start + c.at_ms - now());
        const ImDrawList* dl = meter_draw_list();
        if (c.alpha == 0) {
            EXPECT_EQ(vertices_of_any_alpha(dl, 0xebc8ffu), 0) << c.at_ms;
            continue;
        }
        const Box flash = vertices_of(dl, rgba(0xebc8ffu, c.alpha));
        const ImGuiWindow* w = meter();
        // Four vertices mean a plain rectangle without an anti-aliasing fringe, so its edges can
        // be compared exactly, without the half pixel the badge needs.
        EXPECT_EQ(flash.count, 4) << c.at_ms;
        EXPECT_FLOAT_EQ(flash.min.x, w->Pos.x) << c.at_ms;
        EXPECT_FLOAT_EQ(flash.max.x, w->Pos.x + w->Size.x) << c.at_ms;
        EXPECT_FLOAT_EQ(flash.max.y, w->Pos.y + w->Size.y) << c.at_ms;
    }
}

// [SECTION] Panel and shade

TEST_F(PictureLevels, PanelWidthAndShadeFollowWidthPictureAndLayout)
{
    struct Case {
        const char* name;
        float width;
        int picture; // the only stage picture configured, 0 none
        double value;
        int orient = 0;
        bool images = true;
        int32_t first_damage = 0;
        bool panel = true; // else 0
    };
    // A lower picture stands in for a missing higher one (level 3 shows picture 1), but not the
    // other way round: level 1 with only picture 2 has no panel.
    const Case cases[] = {
        {"420 wide: the 280 pixel minimum", 420, 1, 0},
        {"800 wide: 55 % of the inner width", 800, 1, 0},
        {"380 wide: no panel, shade over the whole width", 380, 1, 0, 0, true, 0, false},
        {"700 wide without a picture: shade to 52 %, fading to 78 %", 700, 0, 0, 0, true, 0, false},
        {"level 1 with only picture 2: no picture", 800, 2, 0, 0, true, 0, false},
        {"level 3 with only picture 1: picture 1", 800, 1, 40000},
        {"the column chart shows its own picture", 800, 1, 0, 1, true, 0, false},
        {"pictures switched off", 800, 1, 0, 0, false, 0, false},
        {"not the first damage window", 800, 1, 0, 0, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The members outlive a loop pass, so the picture of the previous case has to be cleared
        // first.
        paths = {};
        if (c.picture)
            paths[static_cast<size_t>(c.picture - 1)] = stage(c.picture);
        g_settings.w = c.width;
        g_size_reset_pending = 1;
        g_settings.orient = c.orient;
        g_settings.images = c.images ? 1 : 0;
        g_first_damage_window = c.first_damage;
        settle_at(c.value);
        frame();
        const ImGuiWindow* w = meter();
        ASSERT_FLOAT_EQ(w->Size.x, c.width);
        const float pad = w->WindowPadding.x;
        const float inner = c.width - 2 * pad;
        // 55 % of the inner width, at least 280 and never more than the inner width. With a
        // padding of 8, a window 420 wide has 404 inside: 222.2 is raised to 280. At 800 wide, 784
        // inside give 431.2.
        const float panel = c.panel ? std::min(std::max(0.55f * inner, 280.0f), inner) : 0.0f;
        EXPECT_FLOAT_EQ(g_image_panel_width, panel);

        const ImDrawList* dl = meter_draw_list();
        // The shade's left edge and the point where its fade begins share one colour but differ in
        // alpha, so the exact match in vertices_of tells the two groups of vertices apart.
        const int a1 = static_cast<int>(215 * g_settings.opacity), a2 = static_cast<int>(150 * g_settings.opacity);
        const Box solid_left = vertices_of(dl, rgba(0x200812u, a1));
        const Box solid_right = vertices_of(dl, rgba(0x200812u, a2));
        const Box faded = vertices_of(dl, rgba(0x200812u, 0));
        const bool drawn = c.images && c.first_damage == 0 && c.orient == 0;
        if (!drawn) {
            EXPECT_EQ(solid_left.count + solid_right.count, 0) << "no shade outside the picture path";
            continue;
        }
        const float x = w->Pos.x, right = x + c.width;
        // Up to `s` the shade is visible throughout, from there it fades out at `fade`. Both start
        // at the right edge, which is the case of a narrow window without a panel: no fade. At 700
        // wide without a picture they become 364 and 546 from the left.
        float s = right, fade = right;
        if (panel > 0) {
            s = std::min(x + pad + panel + 6, right);
            fade = std::min(s + 0.18f * c.width, right);
        } else if (c.width >= 620) {
            s = x + 0.52f * c.width;
            fade = x + 0.78f * c.width;
        }
        EXPECT_FLOAT_EQ(solid_left.min.x, x);
        EXPECT_FLOAT_EQ(solid_left.max.x, x);
        EXPECT_FLOAT_EQ(solid_right.min.x, s);
        if (fade > s) {
            EXPECT_FLOAT_EQ(faded.min.x, fade);
            EXPECT_FLOAT_EQ(solid_right.max.x, s);
        } else {
            // With no room left for a fade, no vertex of the shade may have alpha 0.
            EXPECT_EQ(faded.count, 0);
        }
    }
}

// [SECTION] Level bar

TEST_F(PictureLevels, ClassicLevelBarTextsBarAndDots)
{
    struct Case {
        double value;
        int32_t level;
        const char* goal;
        float progress;
        ImU32 fill_from;
    };
    // Progress runs from the current level's threshold to the next one: 20000 is (20000 - 15000) /
    // 10000 = 0.5, and 28500 is (28500 - 25000) / 7000 = 0.5. 10000 lies below the first threshold
    // and is held at 0; at level 3 the bar is full and changes colour.
    const Case cases[] = {
        {20000, 1, "Stufe 2 ab 25k", 0.5f, 0xffc76effu},
        {10000, 1, "Stufe 2 ab 25k", 0.0f, 0xffc76effu},
        {28500, 2, "Stufe 3 ab 32k", 0.5f, 0xffc76effu},
        {40000, 3, "Max. Stufe erreicht!", 1.0f, 0xff3caaf0u},
    };
    g_settings.w = 700;
    g_size_reset_pending = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.goal);
        settle_at(c.value);
        ASSERT_EQ(g_level_state.level, c.level);
        frame();
        const ImDrawList* dl = meter_draw_list();
        const std::string texts = drawn_glyphs(dl);
        EXPECT_NE(texts.find("DeineDPS" + without_blanks(format_grouped_integer(c.value))), std::string::npos) << texts;
        // Filtering by the goal text's own colour allows a comparison of the whole text, where the
        // line above can only search among everything the window draws.
        EXPECT_EQ(drawn_glyphs(dl, IM_COL32(255, 194, 230, 255)), without_blanks(c.goal));

        // Anti-aliased shapes keep their solid vertices half a pixel inside the edge.
        const Box track = vertices_of(dl, 0x24ffffffu);
        const float bar_width = track.width() + 1.0f;
        EXPECT_NEAR(track.height() + 1.0f, 7.0f, 0.01f);
        EXPECT_NEAR(bar_width, 7.0f * ImGui::GetFontSize(), 0.01f);
        const Box from = vertices_of(dl, c.fill_from);
        if (c.progress > 0) {
            // The fill is a horizontal gradient: two vertices carry the left colour and two the
            // right one, so the distance between the two colours is the filled width. It has no
            // fringe and starts at the true edge, half a pixel left of the track's solid vertices.
            ASSERT_EQ(from.count, 2);
            EXPECT_NEAR(from.min.x, track.min.x - 0.5f, 0.01f);
            const ImU32 to = c.level == 3 ? 0xff8ad9ffu : 0xffddb3ffu;
            EXPECT_NEAR(vertices_of(dl, to).min.x - from.min.x, c.progress * bar_width, 0.01f);
        } else {
            EXPECT_EQ(from.count, 0) << "an empty bar has no fill";
        }
        const Box lit = vertices_of(dl, 0xffc878ffu);
        const Box unlit = vertices_of(dl, 0x82b46e8cu);
        // The dots have equal vertex counts, so the lit share must be level / 3. Multiplying
        // crosswise avoids a division and needs no knowledge of how many vertices a circle has:
        // with n per dot at level 2, 2n * 3 equals 3n * 2.
        EXPECT_EQ(lit.count * 3, (lit.count + unlit.count) * c.level) << "dots lit up to the level";
        const Box& first = lit;
        EXPECT_NEAR(first.height(), 9.0f, 1.1f) << "radius 4.5";
        if (c.level == 3) {
            // The outer centres are 2 * 13 = 26 apart, and a radius of 4.5 on both ends adds 9.
            EXPECT_NEAR(lit.width(), 26.0f + 9.0f, 1.1f) << "centres 13 pixels apart";
        }
    }
}

TEST_F(PictureLevels, ClassicLevelBarOnlyForTheDamageViewWhenWindowsShare)
{
    struct Case {
        const char* tab;
        bool other_window;
        bool shown;
    };
    const Case cases[] = {{"dmg", false, true}, {"taken", false, true}, {"dmg", true, true}, {"taken", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tab) + (c.other_window ? " with a second window" : " alone"));
        std::strcpy(g_settings.tab, c.tab);
        // The second window is in use but hidden, and the bar still has to vanish from the "taken"
        // view: being in use is what counts, not being visible.
        g_window_slots[1].used = c.other_window ? 1 : 0;
        g_window_slots[1].settings.visible = 0;
        settle_at(20000);
        frame();
        EXPECT_EQ(drawn_glyphs(meter_draw_list(), IM_COL32(255, 194, 230, 255)) == "Stufe2ab25k", c.shown);
        EXPECT_EQ(vertices_of(meter_draw_list(), 0x24ffffffu).count > 0, c.shown);
    }
    // The slots are globals, so both fields are put back for later tests.
    g_window_slots[1].used = 0;
    g_window_slots[1].settings.visible = 1;
}

// [SECTION] Stage picture textures

TEST_F(PictureLevels, CompanionPicturesMakeATextureOnlyWhenTheAcceptedPathChanges)
{
    // The column chart asks the loader for the own column's picture every frame.
    g_settings.orient = 1;
    // The file really exists, so a request that stays out is due to its place and not to a missing
    // file.
    const std::string outside = dir.file("stage1.png");
    std::ofstream(outside) << "png";
    const std::string other = designs + "/other.png";
    std::ofstream(other) << "png";

    struct Case {
        const char* name;
        std::string path;
        int64_t version;
        std::string id_path; // what the loader is asked for, "" nothing
        size_t textures;     // picture textures the loader holds afterwards
    };
    // The order matters, because textures stay in the loader: the count rises only with a path not
    // seen before, and going back to the first path or showing nothing leaves it at 2. The stamp
    // alone changes nothing.
    const Case cases[] = {
        {"outside the designs folder: never asked for", outside, 5, "", 0},
        {"inside: one texture", stage(1), 5, stage(1), 1},
        {"a new stamp on the same path: the same texture", stage(1), 9, stage(1), 1},
        {"a new path with the old stamp: a new texture", other, 5, other, 2},
        {"a new stamp again: still that one", other, 11, other, 2},
        {"back to the first path: its texture", stage(1), 5, stage(1), 2},
        {"outside again: nothing", "/etc/../" + outside, 13, "", 2},
    };
    std::map<std::string, std::string> path_of_id; // an id never stands for two files
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paths = {c.path, "", ""};
        versions = {c.version, 0, 0};
        // The loader's call list grows over the whole test, so its length before the frames marks
        // where this case's calls begin.
        const size_t before = test_loader_calls(loader).size();
        show(Fight{60000, 20000, false});
        frame();
        std::vector<std::string> asked;
        const std::vector<std::string> calls = test_loader_calls(loader);
        for (size_t i = before; i < calls.size(); ++i)
            if (calls[i].find("texture_get_or_create_from_file") == 0)
                asked.push_back(calls[i]);
        for (const std::string& call : asked)
            EXPECT_EQ(call.find(outside), std::string::npos) << call;
        if (c.id_path.empty()) {
            EXPECT_TRUE(asked.empty());
        } else {
            ASSERT_FALSE(asked.empty());
            for (const std::string& call : asked) {
                // A recorded call ends with the file's path, so its tail is compared. The id is
                // the word from "QEL_WF_" up to the next blank.
                EXPECT_EQ(call.substr(call.size() - c.id_path.size()), c.id_path) << call;
                const size_t id_start = call.find("QEL_WF_");
                const std::string id = call.substr(id_start, call.find(' ', id_start) - id_start);
                // emplace leaves an existing entry alone and returns it, so an id met again is
                // compared with the path it was first used for.
                auto [it, fresh] = path_of_id.emplace(id, c.id_path);
                EXPECT_EQ(it->second, c.id_path) << id;
            }
        }
        EXPECT_EQ(picture_textures(), c.textures);
    }
    // Looks once more at every call since the start, including those recorded outside the cases'
    // own ranges.
    for (const std::string& call : test_loader_calls(loader))
        EXPECT_EQ(call.find(outside), std::string::npos) << call;
}
