// The local player's newest skill casts for the streamer bar: casting, finished, cancelled, or a hit
// whose cast was not seen. Written on the loader's event threads, read on the render thread, both
// only inside g_skill_casts_lock.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct SkillCastEntry {
    uint32_t skill_id = 0;
    std::string name; // empty when the event had none or only digits
    uint64_t time = 0; // 64-bit tick when the entry was made
    uint32_t state = 0;
};

constexpr uint32_t k_cast_casting = 0;
constexpr uint32_t k_cast_finished = 1;
constexpr uint32_t k_cast_cancelled = 2;
constexpr uint32_t k_cast_hit_only = 3;
constexpr size_t k_skill_cast_capacity = 16;
// A hit within this long of an entry of its skill belongs to that entry.
constexpr uint64_t k_cast_hit_window_ms = 1200;

extern std::mutex g_skill_casts_lock;
extern std::atomic<uint8_t> g_skill_casts_lock_ready; // set by the load; nothing is recorded before
extern std::vector<SkillCastEntry> g_skill_casts;  // oldest first; under the lock
extern uint64_t g_last_cast_time;                  // under the lock

// Inside the lock: appends one entry made now and drops the oldest past 16.
void push_skill_cast(uint32_t skill_id, const std::string& name, uint64_t now, uint32_t state);
void track_own_skill_cast(uint32_t skill_id, const char* skill_name, uint8_t activation, bool hit);
// The reader's copy (render thread).
void copy_skill_casts(std::vector<SkillCastEntry>& out, uint64_t& last_cast_time);
