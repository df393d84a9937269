// The meter window's frame in headless frames: window names and size limits, fade and auto-hide,
// the lock overlay with click-through, the drag report, and the style pushes of every design.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/frame_state.h"
#include "core/toast.h"
#include "tests/meter/test_meter_window_fixture.h"
#include "uikit/drawing_kit.h"

namespace {

// Slot indices are one less than window numbers, so slot 1 is window 2. The window's alpha is left
// alone here, and a test that wants the window drawn at full strength sets g_window_alpha itself.
void use_slot(int32_t slot, float x)
{
    g_window_slots[slot].used = 1;
    g_window_slots[slot].settings.x = x;
    g_window_slots[slot].settings.visible = 1;
}

void set_tab(const char* tab) { std::strcpy(g_settings.tab, tab); }

} // namespace

// [SECTION] Names and size limits

TEST_F(MeterFrames, WindowNamesOfAllFourWindows)
{
    // ImGui shows the part before ## as the title and hashes the whole string into the ID, so the
    // windows share a title but stay separate. Index 0 carries no number and index 1 ends in 2,
    // while the overlay names count from 1 at index 0.
    EXPECT_STREQ(meter_window_name(0), "QEL Live-Meter##qellive");
    EXPECT_STREQ(meter_window_name(1), "QEL Live-Meter##qellive2");
    EXPECT_STREQ(meter_window_name(3), "QEL Live-Meter##qellive4");
    EXPECT_STREQ(lock_overlay_name(0), "##qellock1");
    EXPECT_STREQ(lock_overlay_name(3), "##qellock4");

    // Slots 1 and 3 leave a gap at slot 2, which shows that an unused slot is skipped without
    // ending the loop over the windows.
    use_slot(1, 300);
    use_slot(3, 500);
    // SetUp raises the alpha of window 1 alone, and a window at alpha 0 is not begun, so the
    // others are raised here before the frame.
    for (int i = 1; i <= 3; ++i)
        g_window_alpha[i] = 1.0f;
    frame();
    EXPECT_TRUE(drawn("QEL Live-Meter##qellive"));
    EXPECT_TRUE(drawn("QEL Live-Meter##qellive2"));
    EXPECT_FALSE(drawn("QEL Live-Meter##qellive3")) << "slot 2 is not in use";
    ASSERT_TRUE(drawn("QEL Live-Meter##qellive4"));
    EXPECT_FLOAT_EQ(window("QEL Live-Meter##qellive4")->Pos.x, 500) << "window 4 drawn with its own state";
}

TEST_F(MeterFrames, SizeLimitsByView)
{
    struct Case {
        const char* tab;
        float w, h;
        float expect_w, expect_h;
    };
    // The lower limit depends on the view: dmg at 100 x 50 grows to 260 x 180, while compact may
    // shrink to 120 x 48. Sizes inside the limits pass unchanged, as 300 x 200 and 130 x 60 do.
    // The last row meets the upper limit of 4000 on both axes.
    const Case cases[] = {
        {"dmg", 100, 50, 260, 180},
        {"boons", 300, 200, 300, 200},
        {"compact", 50, 20, 120, 48},
        {"compact", 130, 60, 130, 60},
        {"dmg", 5000, 4500, 4000, 4000},
    };
    for (const Case& c : cases) {
        set_tab(c.tab);
        g_settings.w = c.w;
        g_settings.h = c.h;
        // All cases resize the same ImGui window and the frame clears this flag, so it has to be
        // set again for each case.
        g_size_reset_pending = 1;
        frame();
        ImGuiWindow* w = window(meter_window_name(0));
        ASSERT_NE(w, nullptr);
        EXPECT_FLOAT_EQ(w->Size.x, c.expect_w) << c.tab << " " << c.w;
        EXPECT_FLOAT_EQ(w->Size.y, c.expect_h) << c.tab << " " << c.h;
        EXPECT_EQ(g_size_reset_pending, 0) << "the reset is used once";
        EXPECT_FLOAT_EQ(g_settings.w, c.expect_w) << "the settings follow the window";
    }
}

TEST_F(MeterFrames, PendingPositionIsForcedOnceElseTheWindowKeepsItsPlace)
{
    g_settings.x = 200;
    g_settings.y = 100;
    g_pos_reset_pending = 1;
    frame();
    EXPECT_FLOAT_EQ(window(meter_window_name(0))->Pos.x, 200);
    // Moves the window by name between two frames, with the test's mouse far outside and its
    // button up. This separates a change of position from a drag by the user.
    ImGui::SetWindowPos(meter_window_name(0), ImVec2(250, 120));
    frame();
    EXPECT_FLOAT_EQ(g_settings.x, 250) << "a move without the mouse is written back";
    EXPECT_EQ(g_dragged_window, -1) << "but not reported as a drag";
    g_settings.x = 400;
    frame();
    EXPECT_FLOAT_EQ(window(meter_window_name(0))->Pos.x, 250) << "the settings' move is not applied without a reset";
    g_pos_reset_pending = 1;
    // A frame writes the window's real position back into the settings, as the check for 250 above
    // shows, so 400 has to be stored again before the reset can apply it.
    g_settings.x = 400;
    frame();
    EXPECT_FLOAT_EQ(window(meter_window_name(0))->Pos.x, 400);
}

// [SECTION] Fade and auto-hide

TEST(MeterFade, StepTowardTheTargetAndSnap)
{
    // The share of the gap closed is six times the frame's seconds: 0.1 s closes 0.6 of the gap of
    // 0.7, so alpha goes from 1.0 to 0.58. At 0.5 s the share would be 3 and is capped at 1, which
    // prevents overshooting the target.
    EXPECT_FLOAT_EQ(step_fade_alpha(1.0f, 0.3f, 0.1f), 1.0f + (0.3f - 1.0f) * 0.6f);
    EXPECT_FLOAT_EQ(step_fade_alpha(1.0f, 0.3f, 0.5f), 0.3f) << "at most the whole gap";
    // The plain step would close just 0.006 of the gap and leave about 0.30895. Without the snap
    // the fade would creep toward its target and not reach it for a long time.
    EXPECT_FLOAT_EQ(step_fade_alpha(0.309f, 0.3f, 0.001f), 0.3f) << "a gap below 0.01 snaps";
    EXPECT_GT(step_fade_alpha(0.32f, 0.3f, 0.001f), 0.3f) << "a gap of 0.02 does not";
    // A frame of zero length must not move the alpha, however large the gap is.
    EXPECT_FLOAT_EQ(step_fade_alpha(0.0f, 1.0f, 0.0f), 0.0f);
}

// Asks for the target directly, without drawing a frame. The settings and flags carry over from
// one check to the next, so each check depends on the lines before it and blocks cannot be
// reordered freely.
TEST_F(MeterFrames, TargetAlphaRules)
{
    const ImVec2 away(-500, -500);
    const ImVec2 over(g_settings.x + 10, g_settings.y + 10);
    const uint64_t now = platform::tick_ms64();
    g_settings.au = 1;
    // au_a is a percentage: 30 gives a target alpha of 0.3.
    g_settings.au_a = 30;
    g_settings.au_hov = 1;
    EXPECT_FLOAT_EQ(meter_target_alpha(now, away), 0.3f);
    EXPECT_FLOAT_EQ(meter_target_alpha(now, over), 1.0f);
    EXPECT_FLOAT_EQ(meter_target_alpha(now, ImVec2(g_settings.x + g_settings.w, g_settings.y + g_settings.h)), 1.0f)
        << "edges included";
    g_settings.au_hov = 0;
    EXPECT_FLOAT_EQ(meter_target_alpha(now, over), 0.3f);
    g_in_combat = 1;
    EXPECT_FLOAT_EQ(meter_target_alpha(now, away), 1.0f);
    g_in_combat = 0;
    // With g_game_running set, g_fight_active decides whether a fight counts. With it cleared,
    // g_view_fight_running decides instead, which is why the same flag gives 0.3 first and 1.0
    // after the next change.
    g_game_running = 1;
    g_fight_active = 1;
    EXPECT_FLOAT_EQ(meter_target_alpha(now, away), 1.0f);
    g_fight_active = 0;
    g_view_fight_running = 1;
    EXPECT_FLOAT_EQ(meter_target_alpha(now, away), 0.3f) << "the listed fight counts only without the game's tick";
    g_game_running = 0;
    EXPECT_FLOAT_EQ(meter_target_alpha(now, away), 1.0f);
    g_view_fight_running = 0;
    // The comparison is strict: an end time of now + 1 still holds the window visible, while an
    // end time equal to now has already passed.
    g_auto_hide_until_ms = now + 1;
    EXPECT_FLOAT_EQ(meter_target_alpha(now, away), 1.0f) << "the delay is still running";
    g_auto_hide_until_ms = now;
    EXPECT_FLOAT_EQ(meter_target_alpha(now, away), 0.3f);
    g_settings.au = 2;
    EXPECT_FLOAT_EQ(meter_target_alpha(now, away), 0.0f);
    g_settings.au = 0;
    EXPECT_FLOAT_EQ(meter_target_alpha(now, away), 1.0f);
    g_settings.au_pvp = 1;
    g_competitive_map = 1;
    EXPECT_FLOAT_EQ(meter_target_alpha(now, away), 0.0f) << "competitive map with au 0";
    g_options_open = 1;
    EXPECT_FLOAT_EQ(meter_target_alpha(now, away), 1.0f) << "the options window shows every window";
}

TEST_F(MeterFrames, HoverOverAnotherWindowOnlyWithAuHova)
{
    use_slot(1, 600); // window 2
    use_slot(2, 1100); // window 3, clear of window 2
    // Written to the slot because window 2's settings live there until the swap below brings them
    // into g_settings.
    g_window_slots[1].settings.au = 1;
    g_settings.au_hov = 1;
    g_settings.au_a = 30;
    const ImVec2 over_window3(g_window_slots[2].settings.x + 5, g_window_slots[2].settings.y + 5);
    // From here g_settings belongs to window 2, while window 3's rectangle and visible flag can
    // still be reached through slot 2. The second swap at the end restores window 1, so the two
    // calls must stay paired.
    swap_window_state(1);
    g_settings.au_hova = 0;
    EXPECT_FLOAT_EQ(meter_target_alpha(platform::tick_ms64(), over_window3), 0.3f);
    g_settings.au_hova = 1;
    EXPECT_FLOAT_EQ(meter_target_alpha(platform::tick_ms64(), over_window3), 1.0f);
    g_window_slots[2].settings.visible = 0;
    EXPECT_FLOAT_EQ(meter_target_alpha(platform::tick_ms64(), over_window3), 0.3f) << "a hidden window does not count";
    swap_window_state(1);
}

TEST_F(MeterFrames, FadeToAuAOutOfCombatAndTheVerticesCarryIt)
{
    g_settings.au = 1;
    g_settings.au_a = 30;
    g_settings.au_hov = 0;
    g_window_alpha[0] = 1.0f;
    // The clock advances 16 ms but ImGui is told 0.1 s. The expected 0.58 therefore shows that the
    // fade follows ImGui's frame time and not the manual clock.
    frame(16, 0.1f);
    EXPECT_NEAR(g_window_alpha[0], 1.0f - 0.7f * 0.6f, 1e-5);
    // Each frame leaves 40 % of the gap: 0.28 after the first, then 0.112, 0.045, 0.018 and 0.007,
    // which is below the snap limit. Thirty more frames leave ample room.
    for (int i = 0; i < 30; ++i)
        frame(16, 0.1f);
    EXPECT_FLOAT_EQ(g_window_alpha[0], 0.3f) << "snapped to the target";
    EXPECT_TRUE(drawn(meter_window_name(0)));
    // The body gradient is opaque in the palette; after the fade every vertex of the window is at most
    // 30 % of full alpha.
    ImGuiWindow* w = window(meter_window_name(0));
    // Guards the loop below, which would pass without checking anything if the draw list were
    // empty. The limit of 77 is 0.3 * 255 = 76.5 rounded up.
    ASSERT_GT(w->DrawList->VtxBuffer.Size, 0);
    for (int i = 0; i < w->DrawList->VtxBuffer.Size; ++i)
        EXPECT_LE((w->DrawList->VtxBuffer[i].col >> IM_COL32_A_SHIFT) & 0xff, 77u);
}

TEST_F(MeterFrames, AuTwoHidesCompletelyAndCombatBringsItBack)
{
    g_settings.au = 2;
    g_settings.au_hov = 0;
    int frames = 0;
    // At 0.05 s a frame closes 30 % of the gap, so alpha falls through 0.7 and 0.49 and snaps to 0
    // after some dozen frames. The cap of 100 turns a fade that never ends into a failed check
    // instead of a hang.
    while (g_window_alpha[0] > 0.0f && frames < 100) {
        frame(16, 0.05f);
        ++frames;
    }
    EXPECT_FLOAT_EQ(g_window_alpha[0], 0.0f);
    EXPECT_FALSE(drawn(meter_window_name(0))) << "a window at alpha 0 is not begun";
    EXPECT_EQ(g_live_view.filled, 1) << "its live data is still refreshed";
    g_in_combat = 1;
    frame(16, 0.05f);
    // One step from 0 toward 1 at 0.05 s gives 0.3, so the window comes back by fading in and is
    // begun again in that same frame.
    EXPECT_NEAR(g_window_alpha[0], 0.3f, 1e-5);
    EXPECT_TRUE(drawn(meter_window_name(0)));
}

TEST_F(MeterFrames, HiddenWindowIsNotDrawnButRefreshed)
{
    g_settings.visible = 0;
    frame();
    EXPECT_FALSE(drawn(meter_window_name(0)));
    EXPECT_EQ(g_live_view.filled, 1);
    EXPECT_EQ(g_live_view.is_local, 1);
}

// [SECTION] Lock overlay and click-through

TEST_F(MeterFrames, LockedClickThroughIgnoresTheMouseAndTheOverlayUnlocks)
{
    std::strcpy(g_settings.theme, "classic");
    g_settings.locked = 1;
    g_settings.clickthru = 1;
    frame();
    frame();
    ImGuiWindow* meter = window(meter_window_name(0));
    ASSERT_NE(meter, nullptr);
    // NoInputs combines several ImGui flags, so the masked value is compared with the whole mask.
    // A plain truth check would pass with just one of the bits set.
    EXPECT_EQ(meter->Flags & ImGuiWindowFlags_NoInputs, ImGuiWindowFlags_NoInputs);
    EXPECT_TRUE(meter->Flags & ImGuiWindowFlags_NoMove);
    ASSERT_EQ(meter->DC.ChildWindows.Size, 1);
    EXPECT_EQ(meter->DC.ChildWindows[0]->Flags & ImGuiWindowFlags_NoInputs, ImGuiWindowFlags_NoInputs)
        << "the content region ignores the mouse too";

    ASSERT_TRUE(drawn("##qellock1"));
    ImGuiWindow* lock = window("##qellock1");
    const float s = ImGui::GetFrameHeight();
    // The classic design has no header strip, so the overlay takes its own place: a square as high
    // as an ImGui frame, 10 px from the window's right edge and 6 px below its top.
    EXPECT_FLOAT_EQ(lock->Pos.x, g_settings.x + g_settings.w - s - 10);
    EXPECT_FLOAT_EQ(lock->Pos.y, g_settings.y + 6);
    EXPECT_FLOAT_EQ(lock->Size.x, s);

    // Hover, press and release each get their own frame, because an ImGui button normally reports
    // its click when the mouse is released over it.
    mouse = ImVec2(lock->Pos.x + s / 2, lock->Pos.y + s / 2);
    frame();
    mouse_down = true;
    frame();
    mouse_down = false;
    frame();
    EXPECT_EQ(g_settings.locked, 0) << "a click on the overlay unlocks";
    EXPECT_EQ(g_settings_dirty, 1);
    // The overlay was still begun in the frame that handled the release, so it takes one more
    // frame to see it gone and the meter's flags cleared.
    frame();
    EXPECT_FALSE(drawn("##qellock1"));
    EXPECT_EQ(window(meter_window_name(0))->Flags & (ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoMove), 0);
}

TEST_F(MeterFrames, OverlayAtTheHeaderStripsLockButtonInTableDesigns)
{
    std::strcpy(g_settings.theme, "details");
    g_live_view.design_name = "details";
    g_settings.locked = 1;
    g_settings.clickthru = 1;
    frame();
    frame();
    // ImGui keeps a window object between frames, so this pointer can be read again after the
    // design changes below and then shows the new position.
    ImGuiWindow* lock = window("##qellock1");
    ASSERT_TRUE(drawn("##qellock1"));
    ASSERT_TRUE(is_table_design());
    // With a 13 px font, for example, the strip is floor(22) = 22 px high and the button side is
    // 19 px. The overlay must match this square exactly to cover the strip's own lock button.
    const float side = std::floor(ImGui::GetFontSize() + 9.0f) - 3.0f;
    EXPECT_FLOAT_EQ(g_lock_button_rects[0][2], side) << "the strip offers the place of its last button";
    EXPECT_FLOAT_EQ(lock->Pos.x, g_settings.x + g_settings.w - 3.0f - side);
    EXPECT_FLOAT_EQ(lock->Pos.y, std::floor(g_settings.y + 1.5f));
    EXPECT_FLOAT_EQ(lock->Size.x, side);
    std::strcpy(g_settings.theme, "classic"); // no strip: the overlay's own place
    frame();
    frame();
    EXPECT_FLOAT_EQ(lock->Pos.x, g_settings.x + g_settings.w - ImGui::GetFrameHeight() - 10);
}

TEST_F(MeterFrames, LockedWithoutClickThroughTakesClicksButDoesNotMove)
{
    g_settings.locked = 1;
    g_settings.clickthru = 0;
    frame();
    ImGuiWindow* meter = window(meter_window_name(0));
    EXPECT_EQ(meter->Flags & ImGuiWindowFlags_NoInputs, 0);
    EXPECT_TRUE(meter->Flags & ImGuiWindowFlags_NoMove);
    EXPECT_TRUE(meter->Flags & ImGuiWindowFlags_NoResize);
    EXPECT_FALSE(drawn("##qellock1"));
    // The window is still locked and click-through is switched on, which would bring up the
    // overlay; test mode is thus the one thing holding it back.
    g_test_mode = 1;
    g_settings.clickthru = 1;
    frame();
    EXPECT_FALSE(drawn("##qellock1")) << "no overlay in test mode";
}

// [SECTION] Drag report

TEST_F(MeterFrames, MouseMoveAndResizeAreReported)
{
    g_settings.x = 100;
    g_settings.y = 100;
    g_settings.w = 400;
    g_settings.h = 300;
    frame();
    frame();
    // Drag from an empty spot of the content.
    mouse = ImVec2(300, 250);
    frame();
    mouse_down = true;
    frame();
    mouse = ImVec2(340, 270);
    frame();
    // The mouse went 40 px right and 20 px down with the button held, so the window moves from
    // (100, 100) to (140, 120). The report names window index 0.
    EXPECT_EQ(g_dragged_window, 0);
    EXPECT_EQ(g_drag_moved, 1);
    EXPECT_EQ(g_drag_resized, 0);
    EXPECT_FLOAT_EQ(g_settings.x, 140);
    EXPECT_FLOAT_EQ(g_settings.y, 120);
    mouse_down = false;
    frame();

    // No docking step runs in these frames, so the report of the move would linger into the second
    // drag. The alpha is set again afterwards, as SetUp does after the same reset.
    reset_meter_window_state();
    g_window_alpha[0] = 1;
    // The resize grip at the lower right corner.
    mouse = ImVec2(g_settings.x + g_settings.w - 3, g_settings.y + g_settings.h - 3);
    frame();
    mouse_down = true;
    frame();
    mouse = ImVec2(mouse.x + 30, mouse.y + 20);
    frame();
    EXPECT_EQ(g_dragged_window, 0);
    EXPECT_EQ(g_drag_resized, 1);
    EXPECT_FLOAT_EQ(g_settings.w, 430);
    EXPECT_FLOAT_EQ(g_settings.h, 320);
    mouse_down = false;
    frame();
}

// [SECTION] Toast

TEST_F(MeterFrames, ToastOnlyInItsOwnWindowAndForItsTime)
{
    use_slot(1, 700);
    g_window_alpha[1] = 1.0f;
    // The toast belongs to the window whose state is swapped in when it is shown, here window 2.
    // Swapping back at once lets the frame start with window 1, as it must.
    swap_window_state(1);
    show_toast("Kopiert");
    swap_window_state(1);
    float left = 1e9f;
    // Finds the toast by its fill colour in the foreground list and records its leftmost x. The
    // lambda resets left on every call, so a frame without a toast leaves it at 1e9.
    auto toast_vertices = [&left] {
        const ImDrawList* fg = ImGui::GetForegroundDrawList();
        int n = 0;
        left = 1e9f;
        for (int i = 0; i < fg->VtxBuffer.Size; ++i)
            if (fg->VtxBuffer[i].col == 0xeb0c0a0au) {
                ++n;
                left = std::min(left, fg->VtxBuffer[i].pos.x);
            }
        return n;
    };
    // Advances the clock by nothing, so the toast is drawn at age 0. The later steps of 3499 ms
    // and 1 ms then pin its end: visible at 3499 ms, gone at 3500 ms.
    frame(0);
    EXPECT_GT(toast_vertices(), 0);
    EXPECT_GT(left, 700.0f) << "drawn at window 2 only (window 1 ends at x 640)";
    {
        // The box: centred in the window, 8 px above its bottom edge, the text's size plus (16, 8).
        // The fill's inner vertices sit half a pixel inside the box (anti-aliased fringe).
        const ImGuiWindow* w = window(meter_window_name(1));
        const ImVec2 ts = ImGui::CalcTextSize(g_toast_text.c_str());
        const ImDrawList* fg = ImGui::GetForegroundDrawList();
        ImVec2 lo(1e9f, 1e9f), hi(-1e9f, -1e9f);
        for (int i = 0; i < fg->VtxBuffer.Size; ++i)
            if (fg->VtxBuffer[i].col == 0xeb0c0a0au) {
                lo = ImVec2(std::min(lo.x, fg->VtxBuffer[i].pos.x), std::min(lo.y, fg->VtxBuffer[i].pos.y));
                hi = ImVec2(std::max(hi.x, fg->VtxBuffer[i].pos.x), std::max(hi.y, fg->VtxBuffer[i].pos.y));
            }
        // The 16 px are 8 px of vertical padding plus the 8 px gap. With text 13 px high the box
        // starts 29 px above the window's bottom, is 21 px high and so ends 8 px above it.
        const float x0 = w->Pos.x + (w->Size.x - ts.x) / 2 - 8, y0 = w->Pos.y + w->Size.y - ts.y - 16;
        EXPECT_NEAR(lo.x, x0 + 0.5f, 0.01f);
        EXPECT_NEAR(hi.x, x0 + ts.x + 16 - 0.5f, 0.01f);
        EXPECT_NEAR(lo.y, y0 + 0.5f, 0.01f);
        EXPECT_NEAR(hi.y, y0 + ts.y + 8 - 0.5f, 0.01f);
        // The text starts 8 px in and 4 px down from the box's corner.
        float text_left = 1e9f, text_top = 1e9f;
        for (int i = 0; i < fg->VtxBuffer.Size; ++i)
            if (fg->VtxBuffer[i].col == 0xfff0f0f0u) {
                text_left = std::min(text_left, fg->VtxBuffer[i].pos.x);
                text_top = std::min(text_top, fg->VtxBuffer[i].pos.y);
            }
        // Glyph quads may begin slightly right of and below the text's origin, so the position is
        // checked as a range and not as an exact value.
        EXPECT_GE(text_left, x0 + 8);
        EXPECT_LT(text_left, x0 + 8 + 2);
        EXPECT_GE(text_top, y0 + 4);
        EXPECT_LT(text_top, y0 + 4 + ts.y / 2);
    }
    frame(3499);
    EXPECT_GT(toast_vertices(), 0);
    frame(1);
    EXPECT_EQ(toast_vertices(), 0);
}

// [SECTION] Border

TEST_F(MeterFrames, BorderByFrameDesignAndOpacity)
{
    struct Case {
        const char* theme;
        int32_t frame_kind;
        float opacity;
        ImU32 colour; // 0: no border at all
    };
    const Case cases[] = {
        {"classic", 1, 0.92f, 0x466ab2d8}, {"classic", 2, 0.92f, 0xe66ab2d8}, {"classic", 0, 0.92f, 0},
        {"classic", 1, 0.0f, 0},           {"details", 1, 0.92f, 0xdc4c4646}, {"details", 2, 0.92f, 0xdc40ccff},
        {"zevuzizuvo", 1, 0.92f, 0x6edca0ff}, {"fairy", 2, 0.92f, 0},
    };
    // Any colour of this list other than the expected one counts as a wrong border. The last entry
    // is expected by no case, so it must not appear at all.
    const ImU32 all[] = {0x466ab2d8, 0xe66ab2d8, 0xdc4c4646, 0xdc40ccff, 0x6edca0ff, 0xebd796ff};
    for (const Case& c : cases) {
        std::strcpy(g_settings.theme, c.theme);
        g_settings.frame = c.frame_kind;
        g_settings.opacity = c.opacity;
        frame();
        frame(); // the model of the first frame carries the design
        const ImDrawList* dl = window(meter_window_name(0))->DrawList;
        int expected = 0, others = 0;
        // With a 13 px font and the window at y 100 this is 121.5, and vertices from 119 to 124
        // are skipped in table designs.
        const float strip_line = g_settings.y + std::floor(ImGui::GetFontSize() + 9.0f) - 0.5f;
        for (int i = 0; i < dl->VtxBuffer.Size; ++i) {
            if (is_table_design() && std::fabs(dl->VtxBuffer[i].pos.y - strip_line) <= 2.5f)
                continue; // the header strip's bottom line shares the thin border's colour
            for (ImU32 col : all)
                if (dl->VtxBuffer[i].col == col)
                    (col == c.colour ? expected : others) += 1;
        }
        // For a case with colour 0 every match lands in others, so this check alone proves that no
        // listed border colour was drawn.
        EXPECT_EQ(others, 0) << c.theme << " frame " << c.frame_kind;
        if (c.colour) {
            EXPECT_GT(expected, 0) << c.theme << " frame " << c.frame_kind;
        }
    }
}

TEST_F(MeterFrames, BodyFillsTheWholeWindowInEveryDesign)
{
    const char* const themes[] = {"classic", "details", "zevuzizuvo", "fairy"};
    for (const char* theme : themes) {
        std::strcpy(g_settings.theme, theme);
        frame();
        frame(); // the model of the first frame carries the design
        ImGuiWindow* w = window(meter_window_name(0));
        const ImVec2 max(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y);
        const ImDrawList* dl = w->DrawList;
        bool found = false;
        // The body is the first filled rectangle that ends at the window's lower right corner.
        for (const ImDrawCmd& cmd : dl->CmdBuffer) {
            for (unsigned i = 0; i < cmd.ElemCount && !found; ++i) {
                // Vertices are reached through the command's indices, because the clip rectangle
                // belongs to the command and has to be the one that applies to this vertex.
                const ImDrawVert& v = dl->VtxBuffer[dl->IdxBuffer[cmd.IdxOffset + i] + cmd.VtxOffset];
                if (v.pos.x != max.x || v.pos.y != max.y)
                    continue;
                found = true;
                // ClipRect holds the minimum in x and y and the maximum in z and w. A clip
                // rectangle smaller than the window would cut the body off at its edges even
                // though its vertices reach the corner.
                EXPECT_LE(cmd.ClipRect.x, w->Pos.x) << theme;
                EXPECT_GE(cmd.ClipRect.z, max.x) << theme;
                EXPECT_LE(cmd.ClipRect.y, w->Pos.y) << theme;
                EXPECT_GE(cmd.ClipRect.w, max.y) << theme;
            }
            if (found)
                break;
        }
        EXPECT_TRUE(found) << theme;
    }
}
