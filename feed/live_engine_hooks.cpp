// [SECTION] Buff and consumable hooks
#include "feed/live_engine_hooks.h"

#include "feed/buff_tracking.h"
#include "feed/consumable_slots.h"

// [SECTION] Buff and consumable hooks ----------------------------------------------------------------

void track_consumable_event(LiveEngine& engine, const CombatFields& ev, uint64_t) { update_consumable_slots(engine, ev); }

void track_buff_event(LiveEngine& engine, const CombatFields& ev, uint64_t) { track_buff_record(engine, ev); }
