// A headless frame for the table and event views: the live view model from a fixture text, a test
// palette, settings back to their defaults around every test, and a mouse that moves, presses and
// releases across frames as a user's does.
#pragma once
#include "tests/meter/headless_frame.h"

#include <cstdio>
#include <functional>
#include <string>

#include "addon/frame.h"
#include "core/frame_state.h"
#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/view_services.h"
#include "core/window_records.h"
#include "liveview/live_view_parser.h"
#include "meter/meter_window.h"
#include "uikit/drawing_kit.h"
#include "uikit/image_table.h"
#include "uikit/palette.h"

inline void set_setting_text(char* dst, size_t size, const char* src) { std::snprintf(dst, size, "%s", src); }
#define SET_TEXT(field, value) set_setting_text(g_settings.field, sizeof(g_settings.field), value)

inline MeterPalette view_test_palette()
{
    MeterPalette p;
    p.text = 0xffe0e0e0u;
    p.dim_text = 0xff909090u;
    p.accent = 0xff40ccffu;
    p.bar_track = 0xff102030u;
    p.cell_text = 0xfffefefeu;
    return p;
}

class ViewFrame : public HeadlessFrame {
protected:
    void SetUp() override
    {
        HeadlessFrame::SetUp();
        clear_image_texture_cache();
        reset_settings_to_defaults();
        init_live_view_model(g_live_view);
        reset_view_services();
        g_selected_player.clear();
        g_fairy_look = 0;
        g_test_mode = 0;
        g_bar_anim.clear();
        g_settings.anim = 0;
        palette = view_test_palette();
    }
    void TearDown() override
    {
        if (in_frame)
            end_frame();
        init_live_view_model(g_live_view);
        reset_view_services();
        g_selected_player.clear();
        reset_settings_to_defaults();
        g_requery_all = 0;
        g_fairy_look = 0;
        clear_image_texture_cache();
        HeadlessFrame::TearDown();
    }
    // Lines joined with "\n", fields given with "\t" already in them.
    static void model(const std::string& text) { parse_live_view_text(text, g_live_view); }

    // One whole frame that draws `view` into the window "kit".
    void frame(const std::function<void()>& view, ImVec2 size = ImVec2(400, 300))
    {
        begin_frame(size);
        view();
        end_frame();
    }
    // A user's click at `at`: move there, press, release (three frames, the click lands in the last).
    void click(ImVec2 at, const std::function<void()>& view, ImVec2 size = ImVec2(400, 300))
    {
        mouse = at;
        mouse_down = false;
        frame(view, size);
        mouse_down = true;
        frame(view, size);
        mouse_down = false;
        frame(view, size);
    }
    // A drag with the left button from `from` to `to` in `steps` moves, then the release.
    void drag(ImVec2 from, ImVec2 to, int steps, const std::function<void()>& view, ImVec2 size = ImVec2(400, 300))
    {
        mouse = from;
        mouse_down = false;
        frame(view, size);
        mouse_down = true;
        frame(view, size);
        for (int i = 1; i <= steps; ++i) {
            mouse = ImVec2(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
            frame(view, size);
        }
        mouse_down = false;
        frame(view, size);
        frame(view, size);
    }
    // Texts drawn in the window this frame with exactly `colour` (glyph vertices counted).
    MeterPalette palette;
};
