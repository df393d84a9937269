// [SECTION] Aggregates
//
// "Trash" aggregates and the overall total hold the sums of several fights. Merging lays the merged
// fights' seconds and deaths end to end and marks the target species of a merged boss fight with
// bit 31 in every species key. An aggregate only grows. All under the engine lock.
#pragma once
#include <cstdint>
#include <string>

#include "feed/fight_record.h"

struct LiveEngine;

// [SECTION] Aggregates ------------------------------------------------------------------------------

FightPtr create_aggregate_fight(int32_t kind, int64_t time, const std::string& name);

// Adds fight (plain or itself an aggregate) into aggregate; fight is left unchanged.
void merge_fight_into(const LiveEngine& engine, FightRecord& aggregate, const FightRecord& fight);

// What a merge reads from the engine about the merged fight besides the fight itself: taken under
// the lock, it lets the merge run without it (on records no other thread changes).
struct MergeTargets {
    uint32_t boss_target = 0; // a plain boss fight's target species, else 0
    BossBodies boss_bodies;   // a plain boss fight's bodies of its target, the main one first; else none
    // The fight's rows point at per-second runs only when they hold seconds (a copy of a running
    // fight, whose runs the event threads keep filling, is checked under the lock instead).
    bool seconds_checked = false;
};
MergeTargets merge_targets(const LiveEngine& engine, const FightRecord& fight);
void merge_fight_into(const MergeTargets& targets, FightRecord& aggregate, const FightRecord& fight);

// Makes `view` what a new "Gesamt" aggregate started at the running fight's start would be after
// merging the overall total (when there is one) and then the running fight, but by assigning the
// overall total's tables over the view's own (their storage is reused, the per-second runs are
// shared) instead of merging them: the cost follows the players and the running fight, not the
// session. Every table merge_fight_into adds must be one that plain assignment copies.
void refill_total_view(const LiveEngine& engine, FightRecord& view, const FightRecord* overall,
                       const FightRecord& running);
// The same with the running fight's merge targets taken before; reads nothing of the engine.
void refill_total_view(const MergeTargets& running_targets, FightRecord& view, const FightRecord* overall,
                       const FightRecord& running);

// `dst` becomes a copy of `src` without its two player tables, which both keep (`src`'s are moved
// aside and back, so it is unchanged afterwards; `dst`'s keep their rows and storage).
void assign_fight_but_players(FightRecord& dst, FightRecord& src);

// What one merge needs to know about the merged fight.
struct MergeContext {
    bool plain = false;       // the merged fight is a plain fight
    uint32_t boss_target = 0; // its target species when it is a plain boss fight, else 0
    int64_t second_offset = 0; // the aggregate's seconds before this merge
    bool seconds_checked = false; // see MergeTargets
};

inline uint32_t mark_species_key(const MergeContext& m, uint32_t key)
{
    return (m.plain && m.boss_target != 0 && key == m.boss_target) ? (key | k_boss_species_bit) : key;
}

void merge_agent_stats(PlayerDamage& dst, const PlayerDamage& src, const MergeContext& m);
