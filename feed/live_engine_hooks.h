// [SECTION] Buff and consumable hooks
//
// Where the record intake hands buff events on to the buff and condition trackers and to the
// consumable slots. Until those trackers exist the hooks do nothing; the intake already calls them
// at their places, with the engine lock held.
#pragma once
#include <cstdint>

#include "feed/live_engine_records.h"

struct LiveEngine;

// [SECTION] Buff and consumable hooks ----------------------------------------------------------------

// Every combat record, after the instance owners and the newest event time are taken.
void track_consumable_event(LiveEngine& engine, const CombatFields& ev, uint64_t tick_ms);
// State changes 18, 27, 69, 70, 71 and 72, and ordinary buff events (buff set, no activation, and
// buff_dmg 0 or a removal), which the intake does not look at further.
void track_buff_event(LiveEngine& engine, const CombatFields& ev, uint64_t tick_ms);
// Runs the trackers forward to the event time and drops empty condition trackers: before a new fight
// opens (at its first hit) and when a fight closes (at the later of its end and buff time).
void prune_condition_trackers(LiveEngine& engine, int64_t time);
