// [SECTION] Published maps
// [SECTION] Publishing and lookups
//
// The two maps that the per-frame driver publishes from the companion's design file: extra food
// and utility slots by buff id for the consumable tracking, and specialisation labels for the live
// view text writer. Each has its own lock; the engine lock may be held while either is taken, never
// the other way round. Both live from the library's load to its unload, whatever the engine does.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// [SECTION] Published maps --------------------------------------------------------------------------

// Buff id -> slot (0 food, 1 utility; below 0 no slot). Guarded by g_buff_slot_lock.
extern std::map<uint32_t, int32_t> g_buff_slot_map;
extern std::mutex g_buff_slot_lock;
// Set while g_buff_slot_map is empty (written under the lock), so that the event threads skip the
// lock for the many buff events of buffs no table knows, which is almost every one.
extern std::atomic<bool> g_buff_slot_map_empty;

// Specialisation id -> label. Guarded by g_custom_name_lock.
extern std::map<uint32_t, std::string> g_custom_name_map;
extern std::mutex g_custom_name_lock;

// [SECTION] Publishing and lookups ------------------------------------------------------------------

// Each replaces its global with a copy of the map under its lock; passing the global itself changes
// nothing. Render thread.
void publish_buff_slot_map(const std::map<uint32_t, int32_t>& map);
void publish_custom_name_map(const std::map<uint32_t, std::string>& map);

// The published slot of the buff, under g_buff_slot_lock; false when the map has none.
bool find_published_buff_slot(uint32_t buff_id, int32_t* slot);
