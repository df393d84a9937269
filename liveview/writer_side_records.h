// [SECTION] Side-overlay and raid-check records
//
// The blocks of a build that do not depend on the fight the view shows: the current-DPS record CU,
// the fight-end summary SU with its top rows SP, and the food and utility check RH with its RC rows.
// Under the engine lock, inside a build.
#pragma once
#include "feed/live_engine.h"
#include "liveview/writer_fields.h"

// [SECTION] Side-overlay and raid-check records -----------------------------------------------------

// CU over the last seconds of the running fight; nothing without one or without player rows.
void write_current_dps(SnapshotText& text, const LiveEngine& engine);
// SU and SP of the newest fight of the history; nothing while the history is empty.
void write_fight_summary(SnapshotText& text, const LiveEngine& engine);
// RH and one RC per squad member that has not left.
void write_raid_check(SnapshotText& text, const LiveEngine& engine);
// The local player's RC row alone (nothing while no squad member is the local player), for the
// texts of the other views: every view filters by the own subgroup, and most views' own rows hold
// the local player only when it took part in what they list (a death, a cleanse, a hit).
void write_own_squad_row(SnapshotText& text, const LiveEngine& engine);
