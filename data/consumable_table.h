// The food and utility buffs that the raid check knows, with the slot each fills. Generated rows
// (data/consumable_table.cpp, from tools/gen/consumables.txt); sorted by buff id, no duplicates.
#pragma once
#include <cstddef>
#include <cstdint>

struct ConsumableRow {
    uint32_t buff_id;
    int32_t slot;     // 0 food, 1 utility
    const char* name; // nullptr: the name comes from the combat feed's skill names
};

constexpr size_t k_consumable_count = 612;
extern const ConsumableRow k_consumable_table[k_consumable_count];
