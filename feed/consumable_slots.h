// [SECTION] Slots and the built-in table
// [SECTION] Intake and names
//
// The food and utility buff of every squad member, for the raid check: two slots per member, filled
// from the buff events of the combat records. The built-in table says which slot a buff fills; the
// map published from the companion's design file adds ids the table lacks. Engine lock held
// throughout; the published map's lock is taken inside it, and only for buffs the table lacks.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "data/consumable_table.h"

struct LiveEngine;
struct CombatFields;

// [SECTION] Slots and the built-in table ------------------------------------------------------------

// One slot; buff id 0 is an empty slot.
struct BuffSlot {
    uint32_t buff_id = 0;
    int64_t applied_time = 0; // event time of the application
    int64_t duration_ms = 0;  // the application's value
};

constexpr int32_t k_food_slot = 0;
constexpr int32_t k_utility_slot = 1;
using ConsumableSlotMap = std::unordered_map<uint64_t, std::array<BuffSlot, 2>>;
// Squad members come from outside. At this many, the slots of agents who left the squad go first (a
// long session sees many: members get new agent ids on every map instance); a current member always
// gets its slots, one who left gets none while the map stays full.
constexpr size_t k_max_consumable_agents = 4096;

const ConsumableRow* find_consumable_row(uint32_t buff_id);

// [SECTION] Intake and names ------------------------------------------------------------------------

// Applies one combat record to the slots (see the hook's caller in the intake).
void update_consumable_slots(LiveEngine& engine, const CombatFields& ev);

// The table's name; else the learned skill name when not empty; else "Buff #" and the id.
std::string lookup_buff_name(const LiveEngine& engine, uint32_t buff_id);
