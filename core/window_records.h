// The four meter window records and the state swap.
//
// [SECTION] Per-window state records
// [SECTION] The current-window globals
// [SECTION] Window records
// [SECTION] Swap and record operations
//
// Every drawing and settings routine works on one set of current-window globals: the per-window part
// of `g_settings`, the view selections, `g_live_view` and the few values below. Window 1 always lives
// there; windows 2 to 4 park theirs in slots 1 to 3 of `g_window_slots`, and `swap_window_state(i)`
// exchanges slot i with the globals. So a per-window routine for window i+1 runs between two calls
// with i, and a call with 0 changes nothing, which lets callers treat window 1 like the others.
//
// Outside a pair of swaps the globals hold window 1 and `g_active_window` is 0; every frame ends
// that way. Only the render thread (and load and unload) touches any of this; no lock.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "core/live_view_model.h"
#include "core/settings.h"

constexpr int k_max_windows = 4;

// [SECTION] Per-window state records

// The picture design's level of one window with the times of its pending changes (ticks in ms).
struct LevelState {
    int32_t level = 0;          // 1 to 3 (0 before the first evaluation)
    int32_t pending_level = 0;  // higher level waiting for its rise time, 0 none
    uint64_t pending_since = 0;
    uint64_t below_since = 0;   // fell below 90 % of the level's threshold, 0 none
    uint64_t level_up_time = 0; // drives the badge, 0 none
    uint64_t flash_time = 0;
    double last_fight_duration = 0;
    int32_t shown_picture = 0;    // level whose stage picture is shown, 0 none
    int32_t previous_picture = 0; // picture shown before the last switch
    uint64_t switch_time = 0;
};

// What a window that was never drawn starts with: level 1 and no picture shown yet.
constexpr LevelState fresh_level_state()
{
    LevelState s;
    s.level = 1;
    s.shown_picture = -1;
    s.previous_picture = -1;
    return s;
}

// Player key text to the bar fraction shown, for the bar animation.
using BarAnimMap = std::map<std::string, float, std::less<>>;

// [SECTION] The current-window globals
// The counterparts of the record fields, holding the window swapped in. The per-window settings are
// the `WindowSettings` part of `g_settings`; the model is `g_live_view`.

extern int32_t g_active_window; // 0 to 3: the slot swapped in; 0 means the globals hold window 1

extern int32_t g_fight_selection; // -1 the current fight
extern int32_t g_phase_selection; // -1 none
extern std::string g_selected_player;
extern int32_t g_death_selection; // -1 none
extern std::string g_selected_skill;
extern LevelState g_level_state;
extern BarAnimMap g_bar_anim;
extern float g_image_panel_width;
extern int32_t g_live_seq_handled;
extern uint8_t g_companion_too_old;
extern std::string g_view_key;
extern uint64_t g_last_local_build_ms;
extern uint8_t g_pos_reset_pending; // the next draw places the window at its stored position
extern uint8_t g_size_reset_pending;

// [SECTION] Window records

// The parked state of one window. Every field but `used` has its counterpart above.
struct MeterWindowRecord {
    uint8_t used = 0; // describes window i+1 also while it is swapped in: never exchanged
    WindowSettings settings = fresh_window_settings();
    int32_t fight_selection = -1;
    int32_t phase_selection = -1;
    std::string selected_player;
    int32_t death_selection = -1;
    std::string selected_skill;
    LiveViewModel live_view;
    LevelState level_state = fresh_level_state();
    BarAnimMap bar_anim;
    float image_panel_width = 0;
    int32_t live_seq_handled = 0;
    uint8_t companion_too_old = 0;
    std::string view_key;
    uint64_t last_local_build_ms = 0;
    uint8_t pos_reset_pending = 1; // a fresh window is placed at its stored position and size
    uint8_t size_reset_pending = 1;

    MeterWindowRecord() = default;
    MeterWindowRecord(const MeterWindowRecord&) = delete;
    MeterWindowRecord& operator=(const MeterWindowRecord&) = delete;
};

// Slot i (1 to 3) holds window i+1 while it is not swapped in; slot 0 never holds a window. The slots
// live as long as the library.
extern MeterWindowRecord g_window_slots[k_max_windows];

// The window swapped in as 0..3 (window 1..4); a stray `g_active_window` counts as window 1, so it
// can index the per-window arrays safely.
inline int32_t window_index()
{
    return g_active_window >= 0 && g_active_window < k_max_windows ? g_active_window : 0;
}
// How many windows are open: window 1 always, plus every used slot.
int32_t used_window_count();

// [SECTION] Swap and record operations

// For i of 1 to 3 exchanges every field of slot i except `used` with its counterpart and flips
// `g_active_window` between 0 and i; any other i does nothing. Two calls with the same i restore the
// previous state. Allocates nothing: texts, the model's lists and the maps change owners and the
// rest is a fixed-size copy.
void swap_window_state(uint32_t slot);

// Member-wise move: plain fields copied; texts, the map and the model moved, the source's left empty.
MeterWindowRecord& move_window_record(MeterWindowRecord& target, MeterWindowRecord& source);
// Releases the texts, the map and the model of a temporary record.
void destroy_window_record(MeterWindowRecord& record);

// Slot back to a free, never-used window (closing window i+1 does this to slot i). A slot outside
// 0..3, or the one swapped in, is left alone.
void reset_window_slot(int32_t slot);
// Every slot free, and window 1's view state (selections, model, level, bar animation, bookkeeping)
// as for a window never drawn; the settings are the settings store's. Needs no window swapped in.
void reset_window_slots();

// Makes slot (1 to 3) a new window copied from the window swapped in now: its view, list and
// appearance settings and its fight and phase choice, placed 36 pixels down and right. Not taken:
// boon column widths, dock link, `au`, `ce`, lock and visibility (fresh values), the model, level,
// bar animation, selected player, skill and death. False, with nothing changed, for a slot outside
// 1..3 or the slot swapped in.
bool open_window_from_current(int32_t slot);
