// The combat add-on's event callbacks: which events become forward records, the local feed's own
// hits, NPC species, and the join replay while no squad member is known.
#pragma once
#include <atomic>
#include <cstdint>

#include "feed/arc_types.h"

extern std::atomic<uint64_t> g_self_agent_id;
extern std::atomic<uint64_t> g_last_local_hit_ms;
extern std::atomic<uint64_t> g_last_replay_request_ms;
extern std::atomic<int32_t> g_join_callbacks_in_flight;
extern std::atomic<int32_t> g_combat_callbacks_in_flight; // every callback, join ones included
extern std::atomic<uint8_t> g_arcdps_seen;
extern std::atomic<int32_t> g_arcdps_present; // -1 undecided, 0 absent, 1 present
// Which feed carried the local player's casts (reset at load): the cast history takes casts, and the
// hits it checks against them, from the local feed once it carried one, else from the squad feed
// once that carried one, else hits from the local feed.
extern std::atomic<uint8_t> g_local_feed_casts;
extern std::atomic<uint8_t> g_squad_feed_casts;

// The two feeds deliver many own hits twice. A copy waits in a small ring for its twin: same skill,
// same target, event times less than k_own_hit_pair_ms apart for strikes (the feeds differ by up to
// about 50 ms) and k_own_tick_pair_ms for condition ticks (the food's off-cycle ticks differ by up to
// about 0.7 s); the nearest waiting copy wins and each copy pairs once, so two ticks that swap partners
// still count once each. Amounts are not compared: the local feed reports some condition ticks with
// other amounts than the squad feed. A copy waits at most k_own_hit_wait_ms.
constexpr uint64_t k_own_hit_wait_ms = 8000;
constexpr uint64_t k_own_hit_pair_ms = 400;
constexpr uint64_t k_own_tick_pair_ms = 1000;
constexpr size_t k_own_hit_ring_size = 256;
constexpr uint64_t k_join_replay_interval_ms = 10000;
constexpr uint32_t k_npc_species_cap = 4096;

// Where kept events go: the encoders. Tests put a recorder here to see exactly what the callbacks
// hand on.
struct CombatSink {
    void (*agent)(const ArcAgent* src, const ArcAgent* dst);
    void (*combat)(const ArcCombatEvent* ev, const ArcAgent* src, const ArcAgent* dst, const char* skill_name);
    void (*cast)(uint32_t skill_id, const char* skill_name, uint8_t activation, bool hit);
};
extern CombatSink g_combat_sink;
CombatSink default_combat_sink();

void on_squad_combat_event(void* payload);
void on_local_combat_event(void* payload);
void on_agent_join_event(void* payload);

bool is_damage_hit(const ArcCombatEvent& ev);
bool own_values_instant();
void mark_arcdps_seen();

// Raises the two join-replay events and stamps the request time.
void request_join_replay(uint64_t now_ms);
// Load: the replay time and the own-hit ring are reset (the species map and self id live on).
void reset_combat_callback_state();
// Unload: waits until no callback runs, at most timeout_ms; the number still running when it gave
// up, 0 when none runs.
int32_t wait_for_combat_callbacks(uint32_t timeout_ms);

// Species of an NPC agent remembered from the squad feed (under the stream lock).
bool find_npc_species(uint64_t agent_id, uint64_t& packed);
size_t npc_species_count();
