// Window-record tests: every window gets a state of its own (settings, selections, texts, model, level,
// bar animation, bookkeeping), so that a swap that loses or mixes up any field shows.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/settings.h"
#include "core/window_records.h"
#include "liveview/live_view_parser.h"

namespace window_test {

// Long enough that the texts live on the heap, where a copy instead of a move would allocate.
inline std::string long_text(const char* what, int window)
{
    // The fixed tail alone is 45 characters, well over the 15 to 22 that the common standard
    // libraries keep inside the string object.
    return std::string(what) + " of window " + std::to_string(window) + " (a text longer than the short-string buffer)";
}

// Builds the tab-separated text that parse_live_view_text reads. Window 2 gets the title design-2
// and 20 rows with the ids 2000 to 2019; no id occurs in two windows, so mixed models differ in
// both content and size.
inline std::string model_text(int window)
{
    std::string text = "T\tdesign-" + std::to_string(window) + "\nF\tFight " + std::to_string(window) + "\t1\t60000\n";
    for (int i = 0; i < 10 * window; ++i)
        text += "R\t" + std::to_string(window * 1000 + i) + "\t" + long_text("Player", window) + "\n";
    text += "DC\t1,2,3," + std::to_string(window) + "\n";
    return text;
}

// The expected model goes through the same parser as the one in the globals, so a comparison shows
// whether the model survived the swap, not whether the parser is right.
inline LiveViewModel model_of(int window)
{
    LiveViewModel m;
    parse_live_view_text(model_text(window), m);
    return m;
}

// Every per-window setting as its file text, so all 33 are compared.
inline std::string settings_text(const WindowSettings& s)
{
    std::string out;
    // One line of key=value per setting, so a failed comparison shows which setting differs.
    for (const char* key : k_window_setting_keys) {
        out += key;
        out += '=';
        append_window_setting_value(out, s, key);
        out += '\n';
    }
    return out;
}

// Sets only some of the settings and leaves the others as they are. A comparison with a
// default-constructed WindowSettings filled the same way therefore holds only if the target
// started from the defaults.
inline void fill_settings(WindowSettings& s, int window)
{
    s.visible = window % 2;
    s.locked = 1;
    s.x = 100.0f * window;
    s.y = 10.0f * window;
    s.w = 300.0f + window;
    s.h = 200.0f + window;
    std::snprintf(s.tab, sizeof s.tab, "v%d", window);
    std::snprintf(s.bcw, sizeof s.bcw, "%d,%d,%d", window, window, window);
    std::snprintf(s.dk, sizeof s.dk, "%dr", window);
    s.au = window;
    s.ce = 1;
    s.frame = 10 + window;
}

// The globals become window `window`'s state.
inline void fill_current(int window)
{
    fill_settings(g_settings, window);
    g_fight_selection = window;
    g_phase_selection = 20 + window;
    g_selected_player = long_text("player", window);
    g_death_selection = 30 + window;
    g_selected_skill = long_text("skill", window);
    parse_live_view_text(model_text(window), g_live_view);
    // Only the level, the duration and the switch time depend on the window, and expect_level
    // checks these three; window 2 has 2, 15.0 and 1002.
    g_level_state = LevelState{window, 2, 3, 4, 5, 6, 7.5 * window, 1, 2, 1000u + static_cast<uint64_t>(window)};
    // Without the clear, the keys of the window filled before would stay. Window 1 has the four
    // keys 10 to 13 and window 4 the seven keys 40 to 46, so no two windows share a key.
    g_bar_anim.clear();
    for (int i = 0; i < 3 + window; ++i)
        g_bar_anim[long_text("bar", window * 10 + i)] = 0.1f * static_cast<float>(i);
    g_image_panel_width = 50.0f * window;
    g_live_seq_handled = 40 + window;
    g_companion_too_old = static_cast<uint8_t>(window % 2);
    g_view_key = long_text("view key", window);
    g_last_local_build_ms = 5000u + static_cast<uint64_t>(window);
    g_pos_reset_pending = static_cast<uint8_t>(window % 2);
    // The opposite of the position flag, so a swap that mixes up the two flags shows.
    g_size_reset_pending = static_cast<uint8_t>((window + 1) % 2);
}

// Must stay the same as the loop in fill_current; the same float expression gives the same bits,
// so the maps can be compared exactly.
inline BarAnimMap bar_anim_of(int window)
{
    BarAnimMap m;
    for (int i = 0; i < 3 + window; ++i)
        m[long_text("bar", window * 10 + i)] = 0.1f * static_cast<float>(i);
    return m;
}

inline void expect_level(const LevelState& s, int window)
{
    EXPECT_EQ(s.level, window);
    EXPECT_EQ(s.last_fight_duration, 7.5 * window);
    EXPECT_EQ(s.switch_time, 1000u + static_cast<uint64_t>(window));
}

// The globals hold window `window`'s state.
inline void expect_current_is(int window)
{
    SCOPED_TRACE("globals should hold window " + std::to_string(window));
    WindowSettings expected;
    fill_settings(expected, window);
    EXPECT_EQ(settings_text(g_settings), settings_text(expected));
    EXPECT_EQ(g_fight_selection, window);
    EXPECT_EQ(g_phase_selection, 20 + window);
    EXPECT_EQ(g_selected_player, long_text("player", window));
    EXPECT_EQ(g_death_selection, 30 + window);
    EXPECT_EQ(g_selected_skill, long_text("skill", window));
    EXPECT_TRUE(g_live_view == model_of(window));
    expect_level(g_level_state, window);
    EXPECT_EQ(g_bar_anim, bar_anim_of(window));
    EXPECT_EQ(g_image_panel_width, 50.0f * window);
    EXPECT_EQ(g_live_seq_handled, 40 + window);
    EXPECT_EQ(g_companion_too_old, window % 2);
    EXPECT_EQ(g_view_key, long_text("view key", window));
    EXPECT_EQ(g_last_local_build_ms, 5000u + static_cast<uint64_t>(window));
    EXPECT_EQ(g_pos_reset_pending, window % 2);
    EXPECT_EQ(g_size_reset_pending, (window + 1) % 2);
}

// A slot holds window `window`'s state.
inline void expect_record_is(const MeterWindowRecord& r, int window)
{
    // The used flag is not checked here, because it belongs to the slot and not to the window that
    // is swapped; tests look at it separately.
    SCOPED_TRACE("record should hold window " + std::to_string(window));
    WindowSettings expected;
    fill_settings(expected, window);
    EXPECT_EQ(settings_text(r.settings), settings_text(expected));
    EXPECT_EQ(r.fight_selection, window);
    EXPECT_EQ(r.phase_selection, 20 + window);
    EXPECT_EQ(r.selected_player, long_text("player", window));
    EXPECT_EQ(r.death_selection, 30 + window);
    EXPECT_EQ(r.selected_skill, long_text("skill", window));
    EXPECT_TRUE(r.live_view == model_of(window));
    expect_level(r.level_state, window);
    EXPECT_EQ(r.bar_anim, bar_anim_of(window));
    EXPECT_EQ(r.image_panel_width, 50.0f * window);
    EXPECT_EQ(r.live_seq_handled, 40 + window);
    EXPECT_EQ(r.companion_too_old, window % 2);
    EXPECT_EQ(r.view_key, long_text("view key", window));
    EXPECT_EQ(r.last_local_build_ms, 5000u + static_cast<uint64_t>(window));
    EXPECT_EQ(r.pos_reset_pending, window % 2);
    EXPECT_EQ(r.size_reset_pending, (window + 1) % 2);
}

// Window 1 in the globals, windows 2 to 4 in slots 1 to 3, each with its own state; slots 1 and 2
// in use. Put back to fresh slots and default settings afterwards.
class FourWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The index comes first, since a test may have ended with a window swapped in and both the
        // swap and the single-slot reset depend on it.
        g_active_window = 0;
        reset_settings_to_defaults();
        reset_window_slots();
        fill_current(1);
        // Each slot is filled through the swap itself: slot 1 comes into the globals, is filled as
        // window 2 and goes back. Window 1, filled before the loop, must come back unharmed from
        // all three pairs.
        for (uint32_t slot = 1; slot <= 3; ++slot) {
            swap_window_state(slot);
            fill_current(static_cast<int>(slot) + 1);
            swap_window_state(slot);
        }
        // Set directly, because the swap never carries this flag; slot 3 stays at 0 so that tests
        // have an unused slot with a state of its own.
        g_window_slots[1].used = 1;
        g_window_slots[2].used = 1;
    }
    void TearDown() override
    {
        // If a window is still swapped in, it is not swapped back; the index is simply set to 0
        // and the resets then overwrite the globals and the slots.
        g_active_window = 0;
        reset_window_slots();
        reset_settings_to_defaults();
    }
};

} // namespace window_test
