// [SECTION] Published maps
// [SECTION] Publishing and lookups
#include "feed/design_maps.h"

// [SECTION] Published maps --------------------------------------------------------------------------

std::map<uint32_t, int32_t> g_buff_slot_map;
std::mutex g_buff_slot_lock;
std::atomic<bool> g_buff_slot_map_empty{true};
std::map<uint32_t, std::string> g_custom_name_map;
std::mutex g_custom_name_lock;

// [SECTION] Publishing and lookups ------------------------------------------------------------------

void publish_buff_slot_map(const std::map<uint32_t, int32_t>& map)
{
    if (&map == &g_buff_slot_map)
        return;
    // Copied outside the lock: the event threads wait on it while they hold the engine lock.
    std::map<uint32_t, int32_t> copy(map);
    std::lock_guard<std::mutex> lock(g_buff_slot_lock);
    g_buff_slot_map.swap(copy);
    g_buff_slot_map_empty.store(g_buff_slot_map.empty(), std::memory_order_release);
}

void publish_custom_name_map(const std::map<uint32_t, std::string>& map)
{
    if (&map == &g_custom_name_map)
        return;
    std::map<uint32_t, std::string> copy(map);
    std::lock_guard<std::mutex> lock(g_custom_name_lock);
    g_custom_name_map.swap(copy);
}

bool find_published_buff_slot(uint32_t buff_id, int32_t* slot)
{
    if (g_buff_slot_map_empty.load(std::memory_order_acquire))
        return false;
    std::lock_guard<std::mutex> lock(g_buff_slot_lock);
    auto it = g_buff_slot_map.find(buff_id);
    if (it == g_buff_slot_map.end())
        return false;
    *slot = it->second;
    return true;
}
