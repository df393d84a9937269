// [SECTION] Squad and names
// [SECTION] LiveEngine
// [SECTION] Entry points
// [SECTION] Queries under the engine lock
//
// The add-on's own statistics: squad, names, fights and their tables, fed only by the forward
// records. One instance, g_live_engine, from load to unload. Every field is guarded by engine_lock;
// the writer and the per-frame driver read it under that lock, the event threads write it through
// ingest_record. The stream lock is never held while engine_lock is taken.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "feed/buff_tracking.h"
#include "feed/consumable_slots.h"
#include "feed/design_maps.h"
#include "feed/fight_record.h"
#include "feed/fight_tail.h"

// [SECTION] Squad and names -------------------------------------------------------------------------

// A squad member, as the last agent record announced it.
struct AgentInfo {
    std::string name;    // character name
    std::string account; // account name without its leading ':'
    uint32_t profession = 0;
    uint32_t elite = 0;
    uint16_t subgroup = 0;
    uint8_t self = 0;
};

struct NpcInfo {
    std::string name;
    int32_t species = 0;
};

// The writer's stand-in for agents missing from the squad table.
extern const AgentInfo g_default_agent;

// [SECTION] LiveEngine ------------------------------------------------------------------------------

constexpr int64_t k_idle_timeout_ms = 8000;
constexpr int64_t k_idle_timeout_log_ms = 90000;
constexpr int64_t k_min_kept_fight_ms = 3000;
constexpr size_t k_fight_history_cap = 15;

// The writer's work on the total view outside the engine lock: render thread only, never touched by
// the event threads, so read and written without the lock. The overall total is copied into `base`
// a few players per lock hold whenever it changed, the running fight under one short hold, and the
// view is refilled from both after the lock is released (liveview/writer_fight_choice.h).
struct TotalViewWork {
    FightPtr base;                    // the overall total as of base_version (null: there was none)
    uint64_t base_version = ~0ull;    // never an overall_version before the first copy
    FightRecord running;              // the running fight as of the preparation
    bool ready = false;               // total_view was refilled for the next build
    uint64_t ready_version = 0;       // overall_version and total_view_invalidations it was made at
    uint64_t ready_invalidations = 0;
};

struct LiveEngine {
    std::mutex engine_lock;
    std::unordered_map<uint64_t, AgentInfo> agents; // a squad member is an agent in this map
    std::unordered_map<uint16_t, uint64_t> instance_owners;
    std::unordered_map<uint64_t, NpcInfo> npc_names;
    std::unordered_map<uint32_t, std::string> species_names;
    std::unordered_map<uint32_t, std::string> skill_names;
    BuffTrackerMap buff_trackers;
    ConditionTargetMap condition_targets; // the agents of the condition trackers
    size_t buff_stack_count = 0; // stacks in all trackers, against k_max_buff_stacks
    // The credit list of one tracker advance, kept so that a busy stream stops allocating for it
    // once it has seen its widest list (a thread_local would outlive the unloaded library).
    std::vector<BuffCredit> buff_credits;
    BuffRemovalMemo buff_removals;
    size_t buff_tracker_sweep_wait = 0; // new trackers at the cap before the next sweep
    std::unordered_map<uint64_t, std::vector<HitSample>> recent_hits;
    std::unordered_map<uint64_t, std::vector<HealthSample>> health_samples;
    FightPtr current_fight;
    FightTail fight_tail; // what came past the running fight's end
    std::vector<FightPtr> fight_history; // newest first, at most 15
    FightPtr overall_total;
    FightPtr total_view; // built by the live view text writer, kept and refilled
    // Fights dropped under the lock by the writer, freed by it after the lock is released.
    std::vector<FightPtr> released_fights;
    int64_t total_view_tick = 0;
    uint8_t total_view_invalid = 1;
    uint64_t total_view_invalidations = 0; // counts invalidate_total_view
    uint64_t overall_version = 0;          // counts every change of overall_total (a merge, a drop)
    TotalViewWork total_work;
    // View settings that the writer sets.
    int64_t segment_gap_ms = 1800000; // 0: no gap
    uint8_t merge_trash = 1;
    int32_t map_id = 0;
    int64_t fights_closed = 0;
    int32_t log_target_species = 0;
    std::unordered_map<uint64_t, int64_t> enter_combat_times;
    std::unordered_map<uint64_t, int64_t> enter_combat_ticks;
    int64_t last_fight_end = 0;
    uint8_t last_fight_end_known = 0;
    uint8_t durations_from_combat_start = 0;
    uint8_t damage_sets_swapped = 0;
    uint8_t log_running = 0;
    int64_t last_record_tick = 0;
    uint8_t record_seen = 0;
    ConsumableSlotMap consumable_slots;
    std::unordered_set<uint64_t> left_agents;
    int64_t newest_event_time = 0;
    // Records applied (read by live_engine_counters).
    uint32_t agent_records = 0;
    uint32_t combat_records = 0;
};

extern LiveEngine* g_live_engine;

// [SECTION] Entry points ----------------------------------------------------------------------------

// Start-up construction of the unit's process-wide globals.
void init_statistics_globals();
// Both do nothing when there is nothing to do; destroy takes no lock (the feed has stopped).
void create_live_engine();
void destroy_live_engine();
// Drops every fight, the overall total and the recap windows; the squad, names and timers stay.
void reset_live_engine();
// One forward record with the tick of its arrival. Short or malformed records are skipped.
void ingest_record(const uint8_t* record, size_t length, uint64_t tick_ms);
bool is_in_combat(uint64_t now_ms);

struct LiveEngineCounters {
    uint32_t agent_records;
    uint32_t combat_records;
};
LiveEngineCounters live_engine_counters();

// [SECTION] Queries under the engine lock -------------------------------------------------------------

inline bool is_squad_member(const LiveEngine& engine, uint64_t agent) { return engine.agents.count(agent) != 0; }
// A squad member not announced as gone since it was last added.
inline bool is_current_squad_member(const LiveEngine& engine, uint64_t agent)
{
    return is_squad_member(engine, agent) && engine.left_agents.count(agent) == 0;
}

// The squad member a hit belongs to: the source itself, or the member whose instance id is the
// source's master instance. False when neither applies.
bool resolve_hit_owner(const LiveEngine& engine, uint64_t source, uint16_t master_instid, uint64_t* owner);

// The earliest enter-combat time within 15 s before t (not before the last fight's end); t when none.
int64_t find_combat_start(const LiveEngine& engine, int64_t t);

// Closes the running fight when its last squad hit is more than the idle timeout behind the tick.
void close_idle_fight(LiveEngine& engine, int64_t now_ms);

inline int64_t idle_timeout_ms(const LiveEngine& engine)
{
    return engine.log_running ? k_idle_timeout_log_ms : k_idle_timeout_ms;
}
