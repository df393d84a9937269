// Headless frames of the meter window behind the test loader with a manual clock: the add-on is
// loaded (live engine, settings), a MumbleLink block is offered, and each frame draws the meter
// window of window 1 (and of every used window 2 to 4, with its state swapped in) between NewFrame
// and Render, so the drag report and the window flags can be read before the docking step would
// clear them. ImGui's own stack checks run at every End and at the end of every frame; the frame
// also checks that no colour, style value or font is left pushed.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "addon/frame.h"
#include "core/frame_state.h"
#include "core/options_window.h"
#include "core/settings.h"
#include "core/window_records.h"
#include "feed/combat_callbacks.h"
#include "liveview/live_view_parser.h"
#include "meter/meter_live_data.h"
#include "meter/meter_window.h"
#include "platform/clock.h"
#include "tests/support/fixtures.h"
#include "views/content_area.h"

// Inside an ImGui frame: the meter window of window 1, then of every used window 2 to 4 with its
// state swapped in, as the frame driver draws them; the fairy look is cleared after the last one.
inline void draw_every_meter_window()
{
    draw_meter_window();
    for (uint32_t slot = 1; slot <= 3; ++slot)
        if (g_window_slots[slot].used) {
            swap_window_state(slot);
            draw_meter_window();
            swap_window_state(slot);
        }
    g_fairy_look = 0;
}

class MeterFrames : public LoadedAddon {
protected:
    void SetUp() override
    {
        LoadedAddon::SetUp();
        mumble = test_loader_add_data_link(loader, "DL_MUMBLE_LINK", 5460);
        set_mumble(k_mumble_ui_tick, 1);
        load();
        reset_meter_live_data();
        g_companion_answer_reader = read_empty_link_state;
        reset_meter_window_state();
        reset_content_area();
        g_arcdps_seen.store(0);
        g_arcdps_present.store(-1);
        g_options_open = 0;
        g_in_combat = g_game_running = g_fight_active = g_competitive_map = 0;
        g_view_fight_running = 0;
        g_auto_hide_until_ms = 0;
        g_side_feed_window = 0;
        g_window_alpha[0] = 1.0f;
    }
    void TearDown() override
    {
        g_companion_answer_reader = read_empty_link_state;
        reset_meter_window_state();
        LoadedAddon::TearDown();
    }

    void set_mumble(size_t offset, uint32_t v) { std::memcpy(mumble + offset, &v, 4); }
    void set_in_combat(bool on) { set_mumble(k_mumble_ui_state, on ? 0x40u : 0u); }

    // Begins an ImGui frame `advance_ms` after the last one, `dt` seconds long, with the test's mouse.
    void new_frame(uint64_t advance_ms = 16, float dt = 1.0f / 60.0f)
    {
        platform::manual_clock().advance(advance_ms);
        ImGui::SetCurrentContext(loader->context);
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = dt;
        io.MousePos = mouse;
        io.MouseDown[0] = mouse_down;
        ImGui::NewFrame();
    }
    // A left click at `p`: hover, press and release in three frames, each one call of `step`.
    template <class Step>
    void click_with(ImVec2 p, Step step)
    {
        mouse = p;
        step();
        mouse_down = true;
        step();
        mouse_down = false;
        step();
    }

    // One frame `advance_ms` after the last one, `dt` seconds long for ImGui.
    void frame(uint64_t advance_ms = 16, float dt = 1.0f / 60.0f)
    {
        new_frame(advance_ms, dt);
        draw_every_meter_window();
        ImGui::Render();
        ImGuiContext& g = *GImGui;
        EXPECT_EQ(g.ColorStack.Size, 0) << "a colour was left pushed";
        EXPECT_EQ(g.StyleVarStack.Size, 0) << "a style value was left pushed";
        EXPECT_EQ(g.FontStack.Size, 0) << "a font was left pushed";
        EXPECT_EQ(g_active_window, 0);
    }

    static ImGuiWindow* window(const char* name) { return ImGui::FindWindowByName(name); }
    // Begun in the frame just drawn.
    static bool drawn(const char* name)
    {
        ImGuiWindow* w = window(name);
        return w && w->LastFrameActive == ImGui::GetFrameCount();
    }

    uint8_t* mumble = nullptr;
    ImVec2 mouse = ImVec2(-1000, -1000);
    bool mouse_down = false;
};
