// The local player's newest skill casts for the streamer bar. (Start-up subset.)
#pragma once
#include <cstdint>
#include <mutex>

extern std::mutex g_skill_casts_lock;

void track_own_skill_cast(uint32_t skill_id, const char* skill_name, uint8_t activation, bool hit);
