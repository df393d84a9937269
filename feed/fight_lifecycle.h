// [SECTION] Fight start and end
// [SECTION] Log rules
// [SECTION] Targets and names
// [SECTION] Damage sets
//
// The running fight from its first squad hit on an NPC to its close, where it is kept (overall
// total, and the history or the "Trash" aggregate at its front) or dropped. All under the engine lock.
#pragma once
#include <cstdint>
#include <string>

#include "feed/fight_record.h"

struct LiveEngine;

// [SECTION] Fight start and end ---------------------------------------------------------------------

// A squad hit on an NPC at event time t and tick now, owned by the squad member owner: closes a
// fight that idled past the timeout in event time, opens one when none runs, moves the fight's end
// and returns the owner's position in both damage sets of the running fight.
uint32_t register_fight_hit(LiveEngine& engine, int64_t t, int64_t now_ms, uint64_t owner);

// Ends the running fight; the cached total view is marked for a rebuild. Without `into_total` the
// kept fight is not merged into the overall total (which the caller is about to drop).
void close_current_fight(LiveEngine& engine, bool into_total = true);
void invalidate_total_view(LiveEngine& engine);

// [SECTION] Log rules -------------------------------------------------------------------------------

// A log start at event time t for the encounter species: marks the running fight as a boss fight
// when it began at most 1000 ms before, else closes it first.
void on_log_start(LiveEngine& engine, int64_t t, int32_t species);
void on_log_end(LiveEngine& engine);

// [SECTION] Targets and names -----------------------------------------------------------------------

// The damage set that counts damage to barrier, wherever the writer has swapped it to.
const IndexedSum32& species_damage_with_barrier(const LiveEngine& engine, const FightRecord& fight);
const IndexedSum64& agent_damage_with_barrier(const LiveEngine& engine, const FightRecord& fight);

// The log target when it took damage, else the species with the most damage; 0 for none.
int32_t get_fight_target_id(const LiveEngine& engine, const FightRecord& fight);
std::string get_fight_name(const LiveEngine& engine, const FightRecord& fight, int32_t target);
uint64_t find_main_target_agent(const LiveEngine& engine, const FightRecord& fight);
// The target's bodies the squad fought one after the other (a boss of phases, an event's adds of one
// name): the main target first, then, by damage taken, each other agent of the target's name, gadgets
// too, whose squad hits (from the first to the last) all fell outside those of the bodies taken
// before. Empty without a main target.
BossBodies find_boss_bodies(const LiveEngine& engine, const FightRecord& fight);

// [SECTION] Damage sets -----------------------------------------------------------------------------

// Exchanges the two damage sets in every stored fight; twice restores them. The caller keeps
// engine.damage_sets_swapped.
void swap_damage_sets(LiveEngine& engine);
