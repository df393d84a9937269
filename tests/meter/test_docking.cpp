// Docking driven by the mouse: windows are dragged through ImGui's input (press, move, release) and
// the docking step runs after them as in the frame driver. Snapping at 12 pixels but not 13, the
// group following a drag, Shift releasing a window, the chain of links turned around on a drop,
// locked groups, the sweep of invalid links, and the `dk` setting through "fenster.ini".
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/frame_state.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "meter/docking.h"
#include "platform/files.h"
#include "tests/meter/test_meter_window_fixture.h"

namespace {

WindowSettings& win(int32_t n) { return n == 0 ? static_cast<WindowSettings&>(g_settings) : g_window_slots[n].settings; }

} // namespace

class DockFrames : public MeterFrames {
protected:
    void SetUp() override
    {
        MeterFrames::SetUp();
        reset_docking_state();
        g_settings.dock = 1;
        g_settings.dockw = 1;
        g_settings.docks = 0;
        place(0, 100, 100, 300, 200);
    }
    void TearDown() override
    {
        ImGui::GetIO().KeyShift = false;
        reset_docking_state();
        MeterFrames::TearDown();
    }

    // Window n at a place and size, in use and visible; applied on its next draw.
    void place(int32_t n, float x, float y, float w, float h, const char* dk = "")
    {
        if (n > 0) {
            g_window_slots[n].used = 1;
            g_window_alpha[n] = 1.0f;
        }
        WindowSettings& s = win(n);
        s.visible = 1;
        s.x = x, s.y = y, s.w = w, s.h = h;
        copy_line_bounded(s.dk, sizeof s.dk, dk);
        (n == 0 ? g_pos_reset_pending : g_window_slots[n].pos_reset_pending) = 1;
        (n == 0 ? g_size_reset_pending : g_window_slots[n].size_reset_pending) = 1;
    }

    // A frame of the meter windows followed by the docking step, as the frame driver runs them.
    void step()
    {
        new_frame();
        draw_every_meter_window();
        run_docking_step();
        for (int32_t i = 0; i < 4; ++i)
            g_window_docked[i] = is_window_docked(i);
        ImGui::Render();
        ASSERT_EQ(GImGui->ColorStack.Size, 0);
    }

    // Drags window n by (dx, dy): grabbed low in its middle (the empty content area), moved in four
    // steps, released; then one more frame.
    void drag(int32_t n, float dx, float dy, bool shift = false)
    {
        const WindowSettings& s = win(n);
        drag_from(ImVec2(s.x + 0.5f * s.w, s.y + s.h - 24.0f), dx, dy, shift);
    }
    // The same from any point: a window's lower right corner is its resize grip.
    void drag_from(ImVec2 grab, float dx, float dy, bool shift = false)
    {
        ImGui::GetIO().KeyShift = shift;
        mouse = grab;
        step();
        mouse_down = true;
        step();
        for (int i = 1; i <= 4; ++i) {
            mouse = ImVec2(grab.x + dx * static_cast<float>(i) / 4.0f, grab.y + dy * static_cast<float>(i) / 4.0f);
            step();
        }
        mouse_down = false;
        step();
        ImGui::GetIO().KeyShift = false;
        mouse = ImVec2(-1000, -1000);
        step();
    }
};

TEST_F(DockFrames, SnapsAtTwelvePixelsNotThirteen)
{
    for (float gap : {12.0f, 13.0f, -12.0f}) {
        place(0, 100, 100, 300, 200);
        place(1, 100, 500, 260, 190);
        step();
        step();
        // Below window 1 (bottom 300), overlapping it horizontally.
        drag(1, 20, (300 + gap) - 500);
        if (gap == 13.0f) {
            EXPECT_STREQ(win(1).dk, "") << gap;
            EXPECT_FLOAT_EQ(win(1).y, 313) << "stays where it was dropped";
            continue;
        }
        EXPECT_STREQ(win(1).dk, "1b") << gap;
        EXPECT_FLOAT_EQ(win(1).x, 100) << gap;
        EXPECT_FLOAT_EQ(win(1).y, 300) << "flush with the bottom edge";
        EXPECT_FLOAT_EQ(win(1).w, 300) << "takes window 1's width";
        EXPECT_TRUE(is_window_docked(0));
        EXPECT_EQ(g_window_docked[1], 1);
    }
}

TEST_F(DockFrames, SnapTargetsAndTies)
{
    struct Case {
        const char* what;
        uint8_t target_locked, target_visible;
        bool resize; // window 2's lower edge pulled down instead of the window moved
        const char* dk;
    };
    const Case cases[] = {
        {"the nearer of two equal distances: the first window", 0, 1, false, "1b"},
        {"a locked window is no target", 1, 1, false, "3t"},
        {"a hidden window is no target", 0, 0, false, "3t"},
        {"a resize never snaps", 0, 1, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        place(0, 100, 100, 300, 200);
        place(2, 100, 520, 300, 200);
        g_settings.locked = c.target_locked;
        g_settings.visible = c.target_visible;
        if (c.resize) {
            // 20 pixels below window 1; its lower edge pulled to 5 pixels above window 3.
            place(1, 100, 320, 300, 180);
            step();
            step();
            drag_from(ImVec2(100 + 300 - 3, 320 + 180 - 3), 0, 515 - 500);
            EXPECT_FLOAT_EQ(win(1).h, 195) << "resized";
            EXPECT_FLOAT_EQ(win(1).y, 320) << "not moved";
        } else {
            // Dropped 5 pixels below window 1 and 5 pixels above window 3.
            place(1, 600, 305, 260, 210);
            step();
            step();
            drag(1, 120 - 600, 0);
        }
        EXPECT_STREQ(win(1).dk, c.dk);
        EXPECT_STREQ(win(0).dk, "");
        EXPECT_STREQ(win(2).dk, "");
        for (int32_t n : {0, 1, 2})
            copy_line_bounded(win(n).dk, sizeof win(n).dk, "");
    }
    g_settings.locked = 0;
    g_settings.visible = 1;
}

TEST_F(DockFrames, TheGroupFollowsADragAndShiftReleases)
{
    place(1, 100, 300, 300, 200, "1b");
    place(2, 100, 500, 300, 200, "2b");
    step();
    step();
    drag(0, 200, 40);
    EXPECT_FLOAT_EQ(win(0).x, 300);
    EXPECT_FLOAT_EQ(win(1).x, 300) << "the docked windows follow";
    EXPECT_FLOAT_EQ(win(1).y, 340);
    EXPECT_FLOAT_EQ(win(2).y, 540);

    drag(1, 600, 0, true); // Shift: window 2 leaves, window 3 takes over its link
    EXPECT_STREQ(win(1).dk, "");
    EXPECT_FLOAT_EQ(win(1).x, 900) << "dragged alone";
    EXPECT_STREQ(win(2).dk, "1b");
    EXPECT_FLOAT_EQ(win(2).y, 340) << "the rest of the group is laid out again";
    EXPECT_FLOAT_EQ(win(0).x, 300) << "window 1 stays";
    EXPECT_FALSE(is_window_docked(1));
}

TEST_F(DockFrames, DroppingADockedWindowOnAGroupTurnsItsChainAround)
{
    place(0, 600, 50, 300, 200);
    place(1, 600, 250, 300, 200, "1b"); // window 2 below window 1
    place(2, 50, 450, 260, 200);
    place(3, 310, 450, 260, 200, "3r"); // window 4 right of window 3
    step();
    step();
    // Window 2's left edge 5 pixels right of window 4's right edge, overlapping it vertically.
    drag(1, 575 - 600, 470 - 250);
    EXPECT_STREQ(win(1).dk, "1b") << "the dropped window keeps its own link";
    EXPECT_STREQ(win(3).dk, "2l") << "window 4 now sits left of window 2";
    EXPECT_STREQ(win(2).dk, "4l") << "window 3's old chain is turned around";
    EXPECT_FLOAT_EQ(win(1).x, 570);
    EXPECT_FLOAT_EQ(win(1).y, 450);
    EXPECT_FLOAT_EQ(win(0).y, 250) << "window 1 follows above window 2";
    int32_t group[4];
    EXPECT_EQ(collect_dock_group(0, group), 4);
}

TEST_F(DockFrames, LockedWindowLeavesAGroupWithAnUnlockedMember)
{
    place(1, 100, 300, 300, 200, "1b");
    g_settings.locked = 1;
    g_settings.clickthru = 0;
    step();
    EXPECT_STREQ(win(1).dk, "") << "window 2 linked to window 1, which had no link to pass on";
    EXPECT_FALSE(is_window_docked(0));

    place(1, 100, 300, 300, 200, "1b");
    g_window_slots[1].settings.locked = 1; // the whole group locked: it stays
    step();
    EXPECT_STREQ(win(1).dk, "1b");
}

TEST_F(DockFrames, RequestsAndTheSweepOfInvalidLinks)
{
    struct Case {
        const char* dk;
        const char* after;
    };
    const Case cases[] = {
        {"1b", "1b"}, {"2b", ""}, {"4t", ""}, {"0l", ""}, {"xx", ""}, {"1q", "1q"},
    };
    for (const Case& c : cases) {
        place(1, 100, 300, 300, 200, c.dk); // window 4 is not in use
        step();
        EXPECT_STREQ(win(1).dk, c.after) << c.dk;
    }
    EXPECT_FLOAT_EQ(win(1).x, 100) << "an unknown side places like \"l\" only when laid out";

    place(1, 100, 300, 300, 200, "1b");
    place(2, 100, 500, 300, 200, "2b");
    g_undock_request = 1;
    step();
    EXPECT_STREQ(win(1).dk, "");
    EXPECT_STREQ(win(2).dk, "1b");
    EXPECT_EQ(g_undock_request, -1);
    g_undock_all_request = 1;
    step();
    EXPECT_STREQ(win(2).dk, "");
}

TEST_F(DockFrames, DockLinkRoundTripsThroughTheSettingsFile)
{
    place(1, 100, 500, 260, 190);
    step();
    drag(1, 0, 305 - 500);
    ASSERT_STREQ(win(1).dk, "1b");
    std::string text;
    format_settings_file(text);
    EXPECT_NE(text.find("w2.dk=1b\n"), std::string::npos);
    const std::string path = dir.file("dock-fenster.ini");
    ASSERT_TRUE(platform::write_file_replace(path, text));
    std::memset(parked_window_settings(1)->dk, 0, 4);
    ASSERT_TRUE(read_settings_file(path));
    EXPECT_STREQ(parked_window_settings(1)->dk, "1b");
}
