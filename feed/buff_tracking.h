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
#include <array>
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
    uint64_t since = 0;     // event time it was made at: ids are reused, and a late event names an older stack
    // A duration stack's time left when it last waited: an activation that names no time left (an
    // older feed's) starts it with this, however long the queue thought it had run already.
    int64_t parked = 0;
};

constexpr uint64_t k_still_empty = ~uint64_t(0);

struct BuffTrack {
    uint64_t last_update = 0;
    const BuffTableRow* row = nullptr;
    // Intensity: parallel, in insertion order. Duration: a queue whose first stack runs.
    std::vector<BuffStack> stacks;
    // The last span without stacks, [empty_from, empty_to) (k_still_empty: none since). A late event
    // books the part of its stack's run that fell into it; a new tracker was empty since ever.
    uint64_t empty_from = 0;
    uint64_t empty_to = k_still_empty;
    // The running stack of a duration queue was reset at this time (it waits again with the time left
    // the reset named): the stack applied in that moment is the one that runs.
    uint64_t reset_at = 0;
    bool reset_waiting = false;
    // The source of the last duration stack that ran out: when an older feed's activation shows the
    // next stack started later than the queue thought, that source ran the time between.
    uint64_t drained_source = 0;
    bool drained = false;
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

// An agent with condition trackers and the time of the last event that named it. Its conditions
// count in the running fight only up to that time: a body of a boss that leaves takes its stacks
// with it, whether or not the feed removes them.
struct ConditionTarget {
    uint64_t named = 0;
    uint32_t trackers = 0;
};
using ConditionTargetMap = std::unordered_map<uint64_t, ConditionTarget>;

// One credit of an advance: stack time run by one source.
struct BuffCredit {
    uint64_t source = 0;
    int64_t ms = 0;
};

// The removals of the last moments that named a stack, by the form they came in. One removal can
// arrive twice, as a state change and as an ordinary event with the same stack id; the second is
// the same removal and must neither count again nor take off another stack.
struct BuffRemovalMemo {
    struct Entry {
        uint64_t time = 0;
        uint64_t agent = 0;
        uint32_t buff = 0;
        uint32_t stack_id = 0; // 0: a free entry
        bool state_change = false;
    };
    std::array<Entry, 64> entries{};
    size_t next = 0;
};

// [SECTION] Caps ------------------------------------------------------------------------------------
// Agents and stacks come from outside; past a cap the new tracker, stack or target is dropped. At the
// tracker cap, room is made first: condition trackers without stacks and the boon trackers of agents
// who left the squad go. A current squad member's boons are always tracked (at most 12 trackers per
// member), whatever the cap.

constexpr size_t k_max_buff_trackers = 8192;
// After a sweep at the cap that freed nothing, this many new trackers wait before the next sweep, so
// that a cap full of live trackers costs one pass over the map per this many events, not one per event.
constexpr size_t k_buff_tracker_sweep_interval = 1024;
constexpr size_t k_max_buff_stacks = 262144;        // over all trackers
// A duration queue: the game's own queues hold ten stacks at most and it sends a removal for every
// stack it replaces, so this only bounds a runaway stream.
constexpr size_t k_max_queued_stacks = 64;
constexpr size_t k_max_condition_targets = 4096;    // per fight
// How long after a stack reset an application still counts as the moment's: the feed sends the
// stack that takes over in the same millisecond or the next.
constexpr uint64_t k_stack_reset_window_ms = 50;

// [SECTION] Operations ------------------------------------------------------------------------------

// The intake's buff hook: state changes 18, 27, 28 and 69 to 72, and ordinary buff events.
void track_buff_record(LiveEngine& engine, const CombatFields& ev);

void on_buff_applied(LiveEngine& engine, uint64_t time, uint64_t source, uint16_t source_master, uint64_t target,
                     uint32_t buff_id, int32_t duration_ms, uint32_t overstack_ms, bool extend, uint32_t stack_id);
// `agent` lost the buff, `remover` removed it.
void on_buff_removed(LiveEngine& engine, uint64_t time, uint64_t agent, uint64_t remover, uint32_t buff_id,
                     uint8_t kind, int32_t removed_ms, uint8_t iff, uint32_t stack_id);
// The stack with this id becomes the running stack of a duration-stacking tracker, with the time
// left the event names (a held stack takes it over; one run out by now goes). A stack the
// tracker does not hold is created with its time left (running first, or in parallel for intensity
// stacking): some boons reach the feeds only this way.
void activate_buff_stack(LiveEngine& engine, uint64_t time, uint64_t agent, uint32_t buff_id, uint32_t stack_id,
                         int32_t time_left_ms);
// A stack reset (state change 28): the stack with this id stops running and waits with the time
// left the event names; the stack applied in the same moment runs in its place.
void reset_buff_stack(LiveEngine& engine, uint64_t time, uint64_t agent, uint32_t buff_id, uint32_t stack_id,
                      int32_t time_left_ms);
void apply_buff_stack(LiveEngine& engine, uint64_t time, uint64_t agent, uint32_t buff_id, uint64_t source,
                      int32_t duration_ms, uint32_t overstack_ms, bool extend, uint32_t stack_id);
// The pair's tracker run forward to the time, created when missing; nullptr for a buff outside the
// tables or when the tracker cap is reached.
BuffTrack* advance_buff_tracker(LiveEngine& engine, uint64_t agent, uint32_t buff_id, uint64_t time);
void remove_buff_stack(LiveEngine& engine, uint64_t time, uint64_t agent, uint32_t buff_id, uint8_t kind,
                       int32_t removed_ms, uint32_t stack_id);
void credit_buff_source(std::vector<BuffCredit>& credits, uint64_t source, int64_t ms);
// Runs every tracker forward and deletes the condition trackers left without stacks. While a fight
// runs, a condition tracker runs only up to the last event that named its agent.
void prune_condition_trackers(LiveEngine& engine, int64_t time);
// Every combat record, before it is applied: the condition targets it names were there at its time.
void note_named_agents(LiveEngine& engine, const CombatFields& ev);
