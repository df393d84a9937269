// [SECTION] Hit context
// [SECTION] Damage sets
// [SECTION] Damage taken, breakbar and defence
//
// The per-player tables of one fight, filled hit by hit under the engine lock.
#pragma once
#include <cstdint>

#include "feed/fight_record.h"

// [SECTION] Hit context -----------------------------------------------------------------------------

struct HitContext {
    uint8_t condition = 0;
    uint32_t target_species = 0;
    uint64_t target_agent = 0;
    uint64_t group_key = 0;
    uint32_t skill_id = 0;
    uint8_t minion = 0;
    uint8_t result = 0;
    uint8_t flanking = 0;
    uint8_t ninety = 0;
    uint8_t moving = 0;
    int64_t second = 0; // fight second; -1 when past the end of the series (the hit still counts)
};

// The fight second of an event time: hits older than the start count in second 0, and an event time
// past k_max_fight_second gives -1 (no series entry).
int64_t fight_second_of(const FightRecord& fight, int64_t event_time);

// [SECTION] Damage sets -----------------------------------------------------------------------------

void add_hit_to_player(const HitContext& hit, PlayerDamage& pd, IndexedSum32& species_table,
                       IndexedSum64& agent_table, int64_t amount);

// Adds the amount at the second (0 to k_max_fight_second) to the species' run, made or widened.
void add_to_second_runs(SecondRuns& runs, uint32_t species, int64_t second, int64_t amount);

// Both sets: the whole amount into the set counting damage to barrier, the amount less what went to
// barrier (never below 0, but still a hit) into the other.
void register_player_hit(FightRecord& fight, uint32_t position, const HitContext& hit, int64_t amount,
                         uint32_t to_barrier);

// Damage on one species key over the fight seconds first..last (inclusive); 0 when last < first. In an
// aggregate the key of a merged boss fight's target carries bit 31.
int64_t sum_target_damage_in_seconds(const PlayerDamage& pd, uint32_t species, int64_t first, int64_t last);

// [SECTION] Damage taken, breakbar and defence --------------------------------------------------------

void add_damage_taken(FightRecord& fight, uint64_t agent, uint32_t skill_id, uint8_t condition, int64_t amount);
