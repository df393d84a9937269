// [SECTION] Frame state
// [SECTION] Render callbacks
// [SECTION] Game state
// [SECTION] Requests
// [SECTION] Hiding
// [SECTION] The frame
#include "addon/frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include <imgui.h>

#include "addon/addon.h"
#include "core/addon_state.h"
#include "core/frame_state.h"
#include "core/options_window.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "core/view_services.h"
#include "core/window_records.h"
#include "feed/live_engine.h"
#include "meter/docking.h"
#include "meter/meter_window.h"
#include "meter/side_overlays.h"
#include "options/options_frame.h"
#include "options/options_panel.h"
#include "platform/clock.h"
#include "services/companion_link.h"
#include "services/design_file.h"
#include "services/fonts.h"
#include "services/profile_text.h"
#include "uikit/drawing_kit.h"
#include "uikit/palette.h"
#include "views/event_views.h"
#include "views/player_window.h"

// [SECTION] Frame state ------------------------------------------------------------------------------

void reset_frame_state()
{
    // Both link pointers are dropped here and looked up again by the first frame that finds them
    // null, so a new load never reads through an old pointer.
    g_mumble_link = nullptr;
    g_nexus_link = nullptr;
    g_in_combat = g_competitive_map = g_game_running = g_fight_active = 0;
    g_view_fight_running_next = g_view_fight_running = 0;
    g_auto_hide_until_ms = 0;
    g_map_id = 0;
    g_side_feed_window = 0;
    g_first_damage_window = -1;
    g_poll_mask = 0;
    g_requery_all = 0;
    g_tick_seen = 0;
    g_last_ui_tick = 0;
    g_last_ui_tick_change_ms = 0;
    g_gameplay_seen = 0;
    std::memset(g_window_docked, 0, sizeof g_window_docked);
    g_fairy_look = 0;
    reset_options_window_state();
    reset_view_services();
}

// Copying the bytes lets a field be read at any offset without an aligned pointer. The caller must
// pass a non-null block that holds four bytes from `offset` on.
static uint32_t read_u32(const uint8_t* block, size_t offset)
{
    uint32_t v = 0;
    std::memcpy(&v, block + offset, sizeof v);
    return v;
}

// Runs `fn` with window `index` swapped in (window 1 needs no swap), and swaps it back.
template <typename Fn>
static void with_window(int32_t index, Fn&& fn)
{
    // The same call undoes itself: the second swap with the same index puts the earlier state
    // back. `fn` therefore sees the window's values in g_settings and leaves its changes with that
    // window.
    swap_window_state(static_cast<uint32_t>(index));
    fn();
    swap_window_state(static_cast<uint32_t>(index));
}

// Visibility of window `index` without swapping it in.
static bool window_visible(int32_t index)
{
    // Window 0 has no slot; its settings are g_settings itself. The answer is right only while no
    // other window is swapped in.
    if (index == 0)
        return g_settings.visible != 0;
    return window_slot_used(index) && g_window_slots[index].settings.visible != 0;
}

static const char* window_tab(int32_t index)
{
    // Does not check that the slot is in use, so callers test window_visible first.
    return index == 0 ? g_settings.tab : g_window_slots[index].settings.tab;
}

// [SECTION] Render callbacks -------------------------------------------------------------------------

void render_frame_callback()
{
    if (!g_loader_api)
        return;
    // ImGui's current context is per thread: name the loader's before anything draws.
    ImGui::SetCurrentContext(g_loader_api->imgui_context);
    update_cjk_font();
    // The interface's size, as the loader's font draws English; a meter window pushes the font built
    // at its `fsize` around its own rows.
    ImFont* font = chinese_interface_font();
    // The pointer is kept in a local so that push and pop follow the same decision, even if the
    // interface font changes while the frame draws.
    if (font)
        ImGui::PushFont(font);
    render_frame();
    if (font)
        ImGui::PopFont();
}

void render_options_tab()
{
    if (!g_loader_api)
        return;
    // ImGui's current context is per thread: name the loader's before anything draws.
    ImGui::SetCurrentContext(g_loader_api->imgui_context);
    update_cjk_font();
    ImFont* font = chinese_interface_font();
    if (font)
        ImGui::PushFont(font);
    ImGui::Text("QEL Kestrix %s", "2.29");
    if (ImGui::Button(translate("Großes Optionsfenster öffnen").c_str())) {
        g_options_open = 1;
        g_options_window = 0;
    }
    // The panel edits the window the options point at; a state already swapped in stays.
    const bool swap = g_active_window == 0;
    // Falls back to window 0 when the chosen slot has been closed: with g_options_window at 2 and
    // slot 2 unused, the panel edits window 0. If another state is already swapped in, the index
    // is not used.
    const int32_t index = swap && (g_options_window == 0 || window_slot_used(g_options_window)) ? g_options_window : 0;
    if (swap)
        swap_window_state(static_cast<uint32_t>(index));
    MeterPalette palette;
    build_theme_palette(palette);
    // Its combos and tooltips may open over a meter window.
    push_opaque_popup_background();
    draw_options_tab_panel(palette);
    // Removes the one colour pushed by push_opaque_popup_background; the two must stay balanced on
    // ImGui's style stack.
    ImGui::PopStyleColor();
    if (swap)
        swap_window_state(static_cast<uint32_t>(index));
    if (font)
        ImGui::PopFont();
}

// [SECTION] Game state -------------------------------------------------------------------------------

static bool competitive_map_type(uint32_t type)
{
    return type == 2 || type == 6 || type == 8 || (type >= 9 && type <= 15) || type == 18;
}

static int32_t first_visible_window()
{
    // A result of 0 also stands for "none visible", so callers cannot tell the two apart.
    if (g_settings.visible)
        return 0;
    for (int32_t i = 1; i <= 3; ++i)
        if (window_visible(i))
            return i;
    return 0;
}

static void read_game_state(uint64_t now)
{
    // The lookup is repeated each frame until it yields a block, then the pointer is kept until
    // the next reset.
    if (!g_mumble_link && g_loader_api->data_link_get)
        g_mumble_link = static_cast<const uint8_t*>(g_loader_api->data_link_get("DL_MUMBLE_LINK"));
    const uint8_t* ml = g_mumble_link;
    // A zero tick counts as no running game, and the other fields of the block are then ignored.
    const bool running = ml && read_u32(ml, k_mumble_ui_tick) != 0;
    uint32_t map_id = 0;
    if (running) {
        // Combat is bit 6 of the state word: 0x41 shifted by 6 gives 1, while 0x01 gives 0.
        g_in_combat = (read_u32(ml, k_mumble_ui_state) >> 6) & 1u;
        g_competitive_map = competitive_map_type(read_u32(ml, k_mumble_map_type));
        map_id = read_u32(ml, k_mumble_map_id);
    } else {
        g_in_combat = 0;
        g_competitive_map = 0;
    }
    // The id is 0 without a running game, so starting and leaving the game count as map changes
    // too. render_frame serves the requery in this same frame.
    if (map_id != g_map_id) {
        g_map_id = map_id;
        g_requery_all = 1;
    }
    const int32_t side = first_visible_window();
    if (side != g_side_feed_window) {
        g_side_feed_window = side;
        g_requery_all = 1;
    }
    // Takes over the flag gathered since the last frame and clears the collector; unless it is set
    // again before the next frame, the fight counts as over.
    g_view_fight_running = g_view_fight_running_next;
    g_view_fight_running_next = 0;
    g_game_running = running;
    g_fight_active = running ? is_in_combat(now) : 0;
    // With the game running the engine decides whether there is a fight; otherwise the flag from
    // the views does.
    const bool busy = g_in_combat || (running ? g_fight_active : g_view_fight_running);
    // Each busy frame moves the deadline, so the delay counts from the last one. With au_dly 5 and
    // now 20000 it becomes 25000; a negative delay counts as 0.
    if (busy)
        g_auto_hide_until_ms = now + static_cast<uint64_t>(g_settings.au_dly > 0 ? g_settings.au_dly : 0) * 1000u;
}

// Older settings counted the row gap on top of ImGui's item spacing; fold the spacing in once.
static void migrate_row_gaps()
{
    if (g_settings.gapv != 0)
        return;
    const int s = static_cast<int>(std::lround(ImGui::GetStyle().ItemSpacing.y));
    // With a stored gap of 2 and a spacing of 4 the new gap is 6. gapv is set below, so the
    // spacing is not added again on the next frame.
    g_settings.rowgap = std::clamp(g_settings.rowgap + s, 0, 20);
    // Only a negative crowgap is replaced. The result lies between 0 and 20, for example 7 for a
    // spacing of 4, so it is not negative afterwards.
    if (g_settings.crowgap < 0)
        g_settings.crowgap = std::clamp(s, -3, 17) + 3;
    g_settings.gapv = 1;
    mark_settings_dirty();
}

// [SECTION] Requests ---------------------------------------------------------------------------------

static void serve_new_window()
{
    const int32_t from = g_new_window_request;
    // Cleared before the checks, so a refused request is not tried again every frame.
    g_new_window_request = -1;
    if (from < 0 || from > 3 || (from > 0 && !window_slot_used(from)))
        return;
    int32_t slot = 1;
    // The bound is tested before the slot is read; with all slots taken the search ends at 4.
    while (slot <= 3 && g_window_slots[slot].used)
        ++slot;
    if (slot > 3)
        return; // no free slot: dropped without a message
    // The source window is swapped in while the new one is made from it. The request path is then
    // built with the new slot swapped in, since it belongs to that window.
    with_window(from, [&] { open_window_from_current(slot); });
    with_window(slot, [] { update_view_request_path(); });
    if (g_options_open)
        g_options_window = slot;
    mark_settings_dirty();
}

static void serve_close_window()
{
    const int32_t i = g_close_window_request;
    g_close_window_request = -1;
    if (i < 1 || i > 3)
        return; // window 1 cannot be closed
    // Everything that refers to this window by index is released, because the slot can later be
    // given to a different window.
    if (g_player_window_owner == i)
        g_player_window_owner = -1;
    undock_window(i);
    if (g_detail_window_owner == i)
        g_detail_window_owner = -1;
    reset_window_slot(i);
    {
        std::lock_guard<std::mutex> lock(g_link_lock);
        g_view_request_paths[i].clear();
    }
    if (g_options_window == i)
        g_options_window = 0;
    mark_settings_dirty();
}

static void serve_toggle_and_lock()
{
    // Reading and clearing are one atomic step, so a key press from on_input_bind is not lost
    // between them. Several presses before one frame count as one.
    if (g_toggle_request.exchange(0) != 0) {
        bool any = false;
        for (int32_t i = 0; i < 4; ++i)
            any = any || window_visible(i);
        // One visible window is enough to hide them all: with only window 2 shown, the first press
        // hides it and the next shows every window in use.
        const uint8_t show = any ? 0 : 1;
        g_settings.visible = show;
        for (int32_t i = 1; i <= 3; ++i)
            if (window_slot_used(i))
                g_window_slots[i].settings.visible = show;
        mark_settings_dirty();
    }
    if (g_lock_request.exchange(0) != 0) {
        // Window 0 sets the direction for all: if it is unlocked and window 2 is locked, the press
        // locks both.
        const uint8_t locked = g_settings.locked ? 0 : 1;
        g_settings.locked = locked;
        for (int32_t i = 1; i <= 3; ++i)
            g_window_slots[i].settings.locked = locked;
        mark_settings_dirty();
    }
}

static void publish_window_state()
{
    if (g_options_window < 0 || g_options_window > 3 || (g_options_window > 0 && !window_slot_used(g_options_window)))
        g_options_window = 0;
    // Cleared before drawing; render_frame tests it after the windows are drawn to see whether a
    // tooltip still needs its data.
    g_tooltip_shown = 0;
    g_first_damage_window = -1;
    // Takes the lowest visible index on the "dmg" tab, or stays -1 if there is none.
    for (int32_t i = 0; i < 4 && g_first_damage_window < 0; ++i)
        if (window_visible(i) && std::strcmp(window_tab(i), "dmg") == 0)
            g_first_damage_window = i;
    uint32_t mask = 0;
    for (int32_t i = 0; i < 4; ++i)
        if (window_visible(i))
            mask |= 1u << i;
    // The mask is built locally and published in one atomic write, so a reader never sees it half
    // filled. Windows 0 and 2 visible give 1 + 4 = 5.
    g_poll_mask.exchange(mask);
}

// [SECTION] Hiding -----------------------------------------------------------------------------------

static bool gameplay_hidden(uint64_t now)
{
    if (!g_nexus_link && g_loader_api->data_link_get)
        g_nexus_link = static_cast<const LoaderLinkBlock*>(g_loader_api->data_link_get("DL_NEXUS_LINK"));
    if (!g_mumble_link && g_loader_api->data_link_get)
        g_mumble_link = static_cast<const uint8_t*>(g_loader_api->data_link_get("DL_MUMBLE_LINK"));
    if (g_mumble_link) {
        const uint32_t tick = read_u32(g_mumble_link, k_mumble_ui_tick);
        // The first tick is only a baseline. The change time stays 0, so a counter that stands
        // still is not taken for gameplay.
        if (!g_tick_seen) {
            g_tick_seen = 1;
            g_last_ui_tick = tick;
        } else if (tick != g_last_ui_tick) {
            g_last_ui_tick = tick;
            g_last_ui_tick_change_ms = now;
        }
    }
    if (g_nexus_link && g_nexus_link->is_gameplay) {
        g_gameplay_seen = 1;
        return false;
    }
    // Once the loader's flag has been seen set, it decides alone and the tick no longer matters.
    if (g_nexus_link && g_gameplay_seen)
        return true;
    // Until then a moving tick stands in for the flag. After a change at 10000 the windows stay up
    // to 11500 and hide from 11501.
    if (g_last_ui_tick_change_ms != 0 && now - g_last_ui_tick_change_ms < 1501)
        return false;
    // With neither block there is nothing to judge by, so the windows stay visible.
    if (!g_nexus_link && !g_mumble_link)
        return false;
    return true;
}

static bool map_open()
{
    const uint8_t* ml = g_mumble_link;
    // The map is bit 0 of the state word, and counts only while the tick is non-zero.
    return ml && read_u32(ml, k_mumble_ui_tick) != 0 && (read_u32(ml, k_mumble_ui_state) & 1u);
}

// True when this frame hides everything (outside gameplay, or the map open).
static bool frame_hidden(uint64_t now)
{
    if (g_options_open)
        return false;
    // gameplay_hidden also keeps the tick history, which stands still while gp_hide is off or the
    // options are open.
    bool hidden = g_settings.gp_hide && gameplay_hidden(now);
    if (!hidden && g_settings.map_hide)
        hidden = map_open();
    return hidden;
}

// [SECTION] The frame --------------------------------------------------------------------------------

void render_frame()
{
    const uint64_t now = platform::tick_ms64();
    check_design_file(now);
    read_game_state(now);
    migrate_row_gaps();
    if (g_requery_all) {
        // Cleared before the refresh, so a requery raised during it is kept for the next frame.
        g_requery_all = 0;
        refresh_all_window_requests();
    }
    // New windows come before closed ones: with all slots taken, a close in the same frame does
    // not make room for the new window.
    serve_new_window();
    serve_close_window();
    serve_toggle_and_lock();
    serve_profile_requests();
    // Runs after the requests, so the mask already reflects windows opened, closed or toggled in
    // this frame.
    publish_window_state();
    autosave_settings_if_due(now);

    if (frame_hidden(now)) {
        {
            std::lock_guard<std::mutex> lock(g_link_lock);
            g_single_get_path.clear();
        }
        g_tooltip_player.clear();
        for (float& a : g_window_alpha)
            a = 0;
        draw_options_window(); // a close or a copy to all windows still runs
        return;
    }

    // Window 0 has no used flag and is always passed on; visibility is not tested here for any
    // window.
    for (int32_t i = 0; i < 4; ++i)
        if (i == 0 || window_slot_used(i))
            with_window(i, [] { draw_meter_window(); });
    g_fairy_look = 0;

    draw_options_window();

    if (g_player_window_owner >= 0) {
        const int32_t p = g_player_window_owner;
        if (p == 0 || window_slot_used(p)) {
            with_window(p, [] { draw_player_window(); });
        } else {
            // The owner's slot is gone. This frame's refresh has already run, so the requery takes
            // effect in the next one.
            g_player_window_owner = -1;
            g_requery_all = 1;
        }
    }
    draw_deaths_window();
    draw_streamer_tools();
    if (!g_tooltip_shown) {
        std::lock_guard<std::mutex> lock(g_link_lock);
        g_single_get_path.clear();
        g_tooltip_player.clear();
    }
    // Docking is worked out after all windows are drawn, so the flags stored below are first seen
    // by the next frame's drawing.
    run_docking_step();
    g_window_docked[0] = is_window_docked(0);
    for (int32_t i = 1; i <= 3; ++i)
        g_window_docked[i] = window_slot_used(i) && is_window_docked(i);
}
