// [SECTION] The chosen fight
// [SECTION] Fight list and durations
// [SECTION] Choice, phases and header
//
// Which fight a build shows (from the request's fight selector), its durations, target and phases,
// the per-player values that the damage rows and the fight header share, and the records PH and F.
// Everything runs inside a build, under the engine lock.
#pragma once
#include <cstdint>
#include <vector>

#include "feed/live_engine.h"
#include "liveview/row_orders.h"
#include "liveview/view_request.h"
#include "liveview/writer_fields.h"

// [SECTION] The chosen fight ------------------------------------------------------------------------

// Whole seconds from the fight's start, both ends inclusive.
struct PhaseSpan {
    int64_t start = 0;
    int64_t last = 0;
};

struct ChosenFight {
    const FightRecord* fight = nullptr;
    uint8_t is_current = 0;
    int32_t target = 0;  // target species t; 0 for an aggregate or a fight without target
    int64_t dall = 1000; // all-targets duration, floored
    int64_t dtgt = 1000; // target duration, floored
    uint8_t has_target = 0;
    std::vector<PhaseSpan> phases;
    int32_t selected_phase = -1;
    std::vector<PlayerValueTally> values; // the player table's order
    int64_t sum_total = 0;                // A
    int64_t sum_target = 0;               // B
    // The fight header's choices, which the damage rows follow.
    uint8_t boss_mode = 0;
    int64_t value = 0;      // F value: A, B or the selected phase's target damage
    int64_t divisor = 1000; // of the F value's per-second figure
    int64_t duration = 1000;
    // With a selected phase in boss mode: each player's target damage in it, in table order. Each
    // walks the player's per-second series, so it is summed once for the header and the rows.
    std::vector<int64_t> phase_amounts;
};

// [SECTION] Fight list and durations ----------------------------------------------------------------

// The running fight when there is one, then the history, newest first.
void collect_fight_list(const LiveEngine& engine, std::vector<const FightRecord*>& list);
// Unfloored: a single fight's end minus its first hit (its combat start with the engine's
// durations-from-combat-entry flag), an aggregate's stored sum of either kind.
int64_t fight_duration(const LiveEngine& engine, const FightRecord& fight);
// A fight runs and has player damage.
bool running_fight_counts(const LiveEngine& engine);
// 2 for a "Trash" aggregate, else the boss flag.
int32_t fight_kind_code(const FightRecord& fight);

// [SECTION] Choice, phases and header ---------------------------------------------------------------

// Phases of a single fight on its target species: runs of seconds with target damage, split where
// 3 or more seconds pass without any. The seconds are bounded by the fight's per-second series.
std::vector<PhaseSpan> find_phases(const LiveEngine& engine, const FightRecord& fight, uint32_t target);

// Before a build of `request`, outside the engine lock: when the build will need the total view
// anew, copies what it is made from under short lock holds and refills it, so that the build itself
// only takes it. Render thread only, like the build.
void prepare_total_view(LiveEngine& engine, const ViewRequest& request, uint64_t now_ms);

// Chooses the fight (building or reusing the cached total view for "g"), fills `chosen` and writes
// PH and F. False when there is nothing to choose; the zero rows of "dmg" are then already written.
bool choose_and_write_fight(SnapshotText& text, LiveEngine& engine, const ViewRequest& request, uint64_t now_ms,
                            bool total_available, ChosenFight& chosen);
