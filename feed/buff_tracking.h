// [SECTION] Tables
// [SECTION] Trackers
// [SECTION] Caps
// [SECTION] Operations
//
// The boons on squad members and the conditions on everyone else, each (agent, buff) pair a small
// stack model that runs forward in event time whenever an event, a fight's open or close, or a
// build of the live view text asks for it. Running forward credits the running fight: uptime and
// stack time per target, stack time per source. Removals also count cleanses and boon strips.
// Everything runs with the engine lock held and takes no lock of its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct LiveEngine;
struct CombatFields;

// [SECTION] Tables ----------------------------------------------------------------------------------

struct BuffTableRow {
    uint64_t id;
    const char* name;
    const char* short_name;
    uint32_t stacking; // 1 stacks in intensity, 0 in duration
    uint32_t cap;      // most stacks, 0 none
};

constexpr size_t k_boon_count = 12;
constexpr size_t k_condition_count = 13;
// Column orders of the boon view and of the boss-condition view.
extern const BuffTableRow k_boon_table[k_boon_count];
extern const BuffTableRow k_condition_table[k_condition_count];
constexpr uint32_t k_might_id = 740;

// The row of either table, or nullptr for any other buff.
const BuffTableRow* find_buff_table_row(uint32_t buff_id);
bool is_boon_row(const BuffTableRow* row);

// [SECTION] Trackers --------------------------------------------------------------------------------

struct BuffStack {
    int64_t time_left = 0;  // above 0 while stored
    uint64_t source = 0;    // credited squad player, 0 none
    uint32_t stack_id = 0;  // 0 when the event carried none
};

struct BuffTrack {
    uint64_t last_update = 0;
    const BuffTableRow* row = nullptr;
    // Intensity: parallel, in insertion order. Duration: a queue whose first stack runs.
    std::vector<BuffStack> stacks;
};

struct BuffTrackKey {
    uint64_t agent = 0;
    uint32_t buff = 0;
    friend bool operator==(const BuffTrackKey& a, const BuffTrackKey& b) { return a.agent == b.agent && a.buff == b.buff; }
};

struct BuffTrackKeyHash {
    size_t operator()(const BuffTrackKey& k) const { return size_t((k.agent * 1000003u) ^ uint64_t(k.buff)); }
};

using BuffTrackerMap = std::unordered_map<BuffTrackKey, BuffTrack, BuffTrackKeyHash>;

// One credit of an advance: stack time run by one source.
struct BuffCredit {
    uint64_t source = 0;
    int64_t ms = 0;
};

// [SECTION] Caps ------------------------------------------------------------------------------------
// Agents and stacks come from outside; past a cap the new tracker, stack or target is dropped.

constexpr size_t k_max_buff_trackers = 8192;
constexpr size_t k_max_buff_stacks = 262144;        // over all trackers
constexpr size_t k_max_queued_stacks = 64;          // duration-stacking buffs without a cap of their own
constexpr size_t k_max_condition_targets = 4096;    // per fight

// [SECTION] Operations ------------------------------------------------------------------------------

// The intake's buff hook: state changes 27 and 69 to 72, and ordinary buff events.
void track_buff_record(LiveEngine& engine, const CombatFields& ev);

void on_buff_applied(LiveEngine& engine, uint64_t time, uint64_t source, uint16_t source_master, uint64_t target,
                     uint32_t buff_id, int32_t duration_ms, uint32_t overstack_ms, bool extend, uint32_t stack_id);
// `agent` lost the buff, `remover` removed it.
void on_buff_removed(LiveEngine& engine, uint64_t time, uint64_t agent, uint64_t remover, uint32_t buff_id,
                     uint8_t kind, int32_t removed_ms, uint8_t iff, uint32_t stack_id);
void activate_buff_stack(LiveEngine& engine, uint64_t time, uint64_t agent, uint32_t buff_id, uint32_t stack_id);
void apply_buff_stack(LiveEngine& engine, uint64_t time, uint64_t agent, uint32_t buff_id, uint64_t source,
                      int32_t duration_ms, uint32_t overstack_ms, bool extend, uint32_t stack_id);
// The pair's tracker run forward to the time, created when missing; nullptr for a buff outside the
// tables or when the tracker cap is reached.
BuffTrack* advance_buff_tracker(LiveEngine& engine, uint64_t agent, uint32_t buff_id, uint64_t time);
void remove_buff_stack(LiveEngine& engine, uint64_t time, uint64_t agent, uint32_t buff_id, uint8_t kind,
                       int32_t removed_ms, uint32_t stack_id);
void credit_buff_source(std::vector<BuffCredit>& credits, uint64_t source, int64_t ms);
// Runs every tracker forward and deletes the condition trackers left without stacks.
void prune_condition_trackers(LiveEngine& engine, int64_t time);
