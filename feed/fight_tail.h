// [SECTION] Held events
// [SECTION] Entry points
//
// A fight counts what happens within its own time: from its first squad hit to its last. While it is
// open, the feeds go on delivering what happens after the last squad hit so far (the squad feed comes
// one to five seconds late, and the fight stays open for the idle time). What lies past the fight's
// end is held here, in arrival order, and counts once a later squad hit reaches past it; when the
// fight closes without one, it is dropped. Under the engine lock, like everything of the engine.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "feed/buff_tracking.h"

struct LiveEngine;

// [SECTION] Held events -----------------------------------------------------------------------------

enum class TailKind : uint8_t { taken, dodge, block, evade, invulnerable };

struct TailEvent {
    int64_t time = 0;
    int64_t amount = 0; // damage taken
    uint64_t agent = 0; // the squad member it happened to
    uint32_t skill_id = 0;
    TailKind kind = TailKind::taken;
    uint8_t condition = 0;
};

// A tracker's run past the fight's end: the stacks as they stood at `from`, run forward over
// [from, to) when the end reaches into it.
struct TailBuffRun {
    uint64_t agent = 0;
    const BuffTableRow* row = nullptr;
    uint64_t from = 0;
    uint64_t to = 0;
    std::vector<BuffStack> stacks;
};

// Caps: the tail of a log's long idle time (a boss phase the squad cannot hit) can hold many events;
// past a cap the newest are not held and never count.
constexpr size_t k_max_tail_events = 65536;
constexpr size_t k_max_tail_buff_runs = 16384;

struct FightTail {
    std::vector<TailEvent> events;
    int64_t earliest_event = 0; // of the held events
    // The first buff_run_count entries are held; the rest keep their stack vectors for reuse.
    std::vector<TailBuffRun> buff_runs;
    size_t buff_run_count = 0;
    uint64_t earliest_run = 0; // smallest `from` of the held runs
};

// [SECTION] Entry points ----------------------------------------------------------------------------

// Damage taken by a squad member, and its dodges, blocks, evades and invulnerable hits, at an event
// time: counted in the running fight when the time lies within it, held when it lies past its end,
// ignored before its start or without a fight.
void count_damage_taken(LiveEngine& engine, int64_t time, uint64_t agent, uint32_t skill_id, uint8_t condition,
                        int64_t amount);
void count_defence(LiveEngine& engine, int64_t time, uint64_t agent, TailKind kind);

// A stack run of [from, to) past the running fight's end, held with the stacks as they were at from.
void hold_buff_run(LiveEngine& engine, const BuffTableRow* row, uint64_t agent, uint64_t from, uint64_t to,
                   const std::vector<BuffStack>& stacks);
// The held runs that the moved end reaches into, booked up to it (buff_tracking.cpp).
void book_held_buff_runs(LiveEngine& engine, uint64_t end);

// The running fight's end moved forward: what it now covers counts.
void book_fight_tail(LiveEngine& engine);
// The running fight closed (or went): nothing held counts any more.
void drop_fight_tail(LiveEngine& engine);
