// [SECTION] Zero rows and rosters
// [SECTION] Value lists and defence
// [SECTION] Taken detail
//
// The rows of the value views (damage, breakbar, damage taken), the defence table and the damage
// a selected player took, written for the fight the build chose. Under the engine lock.
#pragma once
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "feed/live_engine.h"
#include "liveview/view_request.h"
#include "liveview/writer_fields.h"
#include "liveview/writer_fight_choice.h"

// [SECTION] Zero rows and rosters -------------------------------------------------------------------

// Sorts the ids by character name as it stands, then id, and writes an R row of zeros for each.
void append_zero_damage_rows(SnapshotText& text, const LiveEngine& engine, std::vector<uint64_t>& ids);
// The fight's roster members without a row in its player table, in the roster's order.
std::vector<uint64_t> collect_players_without_damage(const FightRecord& fight);

struct DefenceRoster {
    std::vector<uint64_t> ids; // first-seen order
    std::unordered_set<uint64_t> taken;
};
// Adds a squad member once; ids missing from the agents table are left out.
void add_known_agent_once(const LiveEngine& engine, DefenceRoster& roster, uint64_t agent);

// [SECTION] Value lists and defence -----------------------------------------------------------------

// R rows of damage (whole fight or the selected phase); for "dmg" the zero rows after them.
void write_damage_rows(SnapshotText& text, const LiveEngine& engine, const ViewRequest& request,
                       const ChosenFight& chosen);
// R rows of breakbar damage ("cc") or damage taken ("taken").
void write_agent_value_rows(SnapshotText& text, const LiveEngine& engine, const ViewRequest& request,
                            const ChosenFight& chosen);
// DR rows.
void write_defence_rows(SnapshotText& text, const LiveEngine& engine, const ChosenFight& chosen);

// [SECTION] Taken detail ----------------------------------------------------------------------------

// TD and up to 40 TS rows of one player; nothing when the fight has no damage-taken row for it.
void write_taken_detail(SnapshotText& text, const LiveEngine& engine, const ChosenFight& chosen, uint64_t player);
