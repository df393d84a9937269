// The window records, the swap and the record operations.
//
// [SECTION] State
// [SECTION] Swap
// [SECTION] Record operations
#include "core/window_records.h"

#include <cstring>
#include <utility>

// [SECTION] State

int32_t g_active_window = 0;

// From here to g_size_reset_pending: the state of whichever window is swapped in. A field added
// here also needs its line in swap_window_state, move_window_record and reset_window_slots, or it
// leaks from one window to the next.
int32_t g_fight_selection = -1;
int32_t g_phase_selection = -1;
std::string g_selected_player;
int32_t g_death_selection = -1;
std::string g_selected_skill;
LevelState g_level_state = fresh_level_state();
BarAnimMap g_bar_anim;
float g_image_panel_width = 0;
int32_t g_live_seq_handled = 0;
uint8_t g_companion_too_old = 0;
std::string g_view_key;
uint64_t g_last_local_build_ms = 0;
uint8_t g_pos_reset_pending = 1;
uint8_t g_size_reset_pending = 1;

// Indexed by slot, and slot 0 is never swapped: window 1 lives in the globals and is parked in
// another slot's record while that slot's window is swapped in.
MeterWindowRecord g_window_slots[k_max_windows];

// [SECTION] Swap

void swap_window_state(uint32_t slot)
{
    if (slot < 1 || slot >= static_cast<uint32_t>(k_max_windows))
        return;
    MeterWindowRecord& r = g_window_slots[slot];

    // The per-window settings are plain bytes, numbers and fixed buffers: one fixed-size exchange.
    std::swap(static_cast<WindowSettings&>(g_settings), r.settings);
    std::swap(g_fight_selection, r.fight_selection);
    std::swap(g_phase_selection, r.phase_selection);
    std::swap(g_death_selection, r.death_selection);

    // Owned texts and the map exchange their buffers and nodes (std::map::swap also mends the
    // header's links back to each map, empty maps included).
    g_selected_player.swap(r.selected_player);
    g_selected_skill.swap(r.selected_skill);
    g_view_key.swap(r.view_key);
    g_bar_anim.swap(r.bar_anim);

    {
        // The temporary takes the global model first, since the next line overwrites it.
        LiveViewModel temp = move_construct_live_view_model(g_live_view);
        move_assign_live_view_model(g_live_view, r.live_view);
        move_assign_live_view_model(r.live_view, temp);
        destroy_live_view_model(temp);
    }

    std::swap(g_level_state, r.level_state);
    std::swap(g_image_panel_width, r.image_panel_width);
    std::swap(g_live_seq_handled, r.live_seq_handled);
    std::swap(g_companion_too_old, r.companion_too_old);
    std::swap(g_last_local_build_ms, r.last_local_build_ms);
    std::swap(g_pos_reset_pending, r.pos_reset_pending);
    std::swap(g_size_reset_pending, r.size_reset_pending);

    // The same call swaps in and back out: slot 2 turns 0 into 2, then 2 into 0. Swap a window out
    // before swapping in another; otherwise window 1's state stays parked in the first slot. The
    // record's used flag is not exchanged and stays with the slot.
    g_active_window = g_active_window == static_cast<int32_t>(slot) ? 0 : static_cast<int32_t>(slot);
}

// [SECTION] Record operations

MeterWindowRecord& move_window_record(MeterWindowRecord& target, MeterWindowRecord& source)
{
    // Without this test, a self-move would reach the clear() calls below and empty the record's
    // own texts.
    if (&target == &source)
        return target;
    target.used = source.used;
    target.settings = source.settings;
    target.fight_selection = source.fight_selection;
    target.phase_selection = source.phase_selection;
    target.selected_player = std::move(source.selected_player);
    // A moved-from string holds an unspecified value, so it is emptied explicitly. Plain numbers
    // are merely copied and stay in the source.
    source.selected_player.clear();
    target.death_selection = source.death_selection;
    target.selected_skill = std::move(source.selected_skill);
    source.selected_skill.clear();
    move_assign_live_view_model(target.live_view, source.live_view);
    target.level_state = source.level_state;
    target.bar_anim = std::move(source.bar_anim);
    source.bar_anim.clear();
    target.image_panel_width = source.image_panel_width;
    target.live_seq_handled = source.live_seq_handled;
    target.companion_too_old = source.companion_too_old;
    target.view_key = std::move(source.view_key);
    source.view_key.clear();
    target.last_local_build_ms = source.last_local_build_ms;
    target.pos_reset_pending = source.pos_reset_pending;
    target.size_reset_pending = source.size_reset_pending;
    return target;
}

void destroy_window_record(MeterWindowRecord& record)
{
    // Swapping with a temporary releases the buffer, which clear() may keep. Numbers, settings and
    // the used flag are left as they were.
    std::string().swap(record.view_key);
    BarAnimMap().swap(record.bar_anim);
    destroy_live_view_model(record.live_view);
    std::string().swap(record.selected_skill);
    std::string().swap(record.selected_player);
}

namespace {

void make_fresh(MeterWindowRecord& r)
{
    // Releases what the record owns, then moves a default record over it, which also resets the
    // numbers and flags that the release leaves alone.
    destroy_window_record(r);
    MeterWindowRecord fresh;
    move_window_record(r, fresh);
}

} // namespace

int32_t used_window_count()
{
    // Starts at 1 for window 1, which has no slot to test: with slots 1 and 3 used, the result is
    // 3.
    int32_t n = 1;
    for (int32_t slot = 1; slot < k_max_windows; ++slot)
        n += g_window_slots[slot].used ? 1 : 0;
    return n;
}

void reset_window_slot(int32_t slot)
{
    // The swapped-in slot is refused because its record holds window 1's parked state. Slot 0 is
    // exempt, as a g_active_window of 0 means that nothing is swapped in.
    if (slot < 0 || slot >= k_max_windows || (slot != 0 && slot == g_active_window))
        return;
    make_fresh(g_window_slots[slot]);
}

void reset_window_slots()
{
    if (g_active_window != 0)
        return;
    for (int32_t slot = 0; slot < k_max_windows; ++slot)
        make_fresh(g_window_slots[slot]);
    // The globals get the same values as their initializers above, so change both together.
    // g_settings is not reset here.
    g_fight_selection = -1;
    g_phase_selection = -1;
    std::string().swap(g_selected_player);
    g_death_selection = -1;
    std::string().swap(g_selected_skill);
    init_live_view_model(g_live_view);
    g_level_state = fresh_level_state();
    BarAnimMap().swap(g_bar_anim);
    g_image_panel_width = 0;
    g_live_seq_handled = 0;
    g_companion_too_old = 0;
    std::string().swap(g_view_key);
    g_last_local_build_ms = 0;
    g_pos_reset_pending = 1;
    g_size_reset_pending = 1;
}

bool open_window_from_current(int32_t slot)
{
    // The swapped-in slot is both the source and window 1's parking place, so it cannot be the
    // target. A slot already in use is not refused and loses its content.
    if (slot < 1 || slot >= k_max_windows || slot == g_active_window)
        return false;
    MeterWindowRecord& r = g_window_slots[slot];
    make_fresh(r);
    const WindowSettings& from = g_settings;
    WindowSettings& to = r.settings;
    to.clickthru = from.clickthru;
    to.opacity = from.opacity;
    // Shifted so that the new window does not cover its source exactly: 100, 200 becomes 136, 236.
    to.x = from.x + 36.0f;
    to.y = from.y + 36.0f;
    to.w = from.w;
    to.h = from.h;
    // Fields are copied one by one, and a setting not listed, such as ce, keeps its fresh value. A
    // new per-window setting is inherited only if it is added here.
    std::memcpy(to.tab, from.tab, sizeof to.tab);
    std::memcpy(to.metric, from.metric, sizeof to.metric);
    std::memcpy(to.scope, from.scope, sizeof to.scope);
    std::memcpy(to.bmode, from.bmode, sizeof to.bmode);
    std::memcpy(to.wmode, from.wmode, sizeof to.wmode);
    to.bhide = from.bhide;
    to.bamps = from.bamps;
    to.bgo = from.bgo;
    std::memcpy(to.bord, from.bord, sizeof to.bord);
    to.bbg = from.bbg;
    to.bfg = from.bfg;
    to.bbar = from.bbar;
    to.top = from.top;
    to.grp = from.grp;
    to.who = from.who;
    to.hl = from.hl;
    to.bcol = from.bcol;
    to.mini = from.mini;
    to.orient = from.orient;
    to.sort = from.sort;
    to.frame = from.frame;
    // The new window opens on the same fight and phase, while the player, death and skill
    // selections stay fresh.
    r.fight_selection = g_fight_selection;
    r.phase_selection = g_phase_selection;
    r.used = 1;
    return true;
}
