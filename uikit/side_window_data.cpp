// [SECTION] State
// [SECTION] Copies
#include "uikit/side_window_data.h"

// [SECTION] State

SideWindowData g_side_window_data;

// [SECTION] Copies

void copy_side_window_data(const LiveViewModel& model, SideWindowData& out)
{
    // The flag is copied, not tested: an unfilled model still overwrites every field below, so
    // readers have to look at from_model first.
    out.from_model = model.filled;
    out.current_present = model.current_present;
    out.group_dps_now = model.current_squad_per_second;
    out.own_dps_now = model.current_own_per_second;
    out.window_seconds = model.current_seconds;
    out.summary_present = model.summary_present;
    // Meaningful only together with summary_local: stamp 5 with local 0 and stamp 5 with local 1
    // come from different counters.
    out.summary_stamp = model.summary_fights;
    out.summary_local = model.is_local;
    out.fight_kind = model.summary_kind;
    out.merged_count = model.summary_merged;
    out.players = model.summary_players;
    out.downs = model.summary_downs;
    out.deaths = model.summary_deaths;
    out.boss_damage_used = model.summary_boss_damage;
    out.duration_ms = model.summary_duration_ms;
    out.total_damage = model.summary_total;
    out.dps = model.summary_per_second;
    out.fight_name.assign(model.summary_name);
    // Replaces the whole list, so a model without rows leaves it empty instead of keeping the
    // previous fight's players.
    out.top_players.assign(model.summary_squad.begin(), model.summary_squad.end());
}

// `filled` and `is_local` are left out, so both keep describing `to`. The two models must be
// different objects, because assigning a vector from its own range is undefined.
void copy_side_values(const LiveViewModel& from, LiveViewModel& to)
{
    to.current_present = from.current_present;
    to.current_squad_per_second = from.current_squad_per_second;
    to.current_own_per_second = from.current_own_per_second;
    to.current_seconds = from.current_seconds;
    to.summary_present = from.summary_present;
    to.summary_fights = from.summary_fights;
    to.summary_kind = from.summary_kind;
    to.summary_merged = from.summary_merged;
    to.summary_players = from.summary_players;
    to.summary_downs = from.summary_downs;
    to.summary_deaths = from.summary_deaths;
    to.summary_boss_damage = from.summary_boss_damage;
    to.summary_duration_ms = from.summary_duration_ms;
    to.summary_total = from.summary_total;
    to.summary_per_second = from.summary_per_second;
    to.summary_name.assign(from.summary_name);
    to.summary_squad.assign(from.summary_squad.begin(), from.summary_squad.end());
}

void reset_side_window_data()
{
    // The fresh record replaces the text and row buffers too, so the next copy may have to
    // allocate again.
    g_side_window_data = SideWindowData{};
}
