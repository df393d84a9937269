// [SECTION] Buff and consumable hooks
#include "feed/live_engine_hooks.h"

// [SECTION] Buff and consumable hooks ----------------------------------------------------------------

void track_consumable_event(LiveEngine&, const CombatFields&, uint64_t) {}

void track_buff_event(LiveEngine&, const CombatFields&, uint64_t) {}

void prune_condition_trackers(LiveEngine&, int64_t) {}
