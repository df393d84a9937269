// [SECTION] Professions
// [SECTION] Elite specialisations
// [SECTION] Skill and buff names
//
// The built-in name tables of the live view text writer. Read-only; indexes and ids as the combat
// add-on reports them.
#pragma once
#include <cstddef>
#include <cstdint>

// [SECTION] Professions -----------------------------------------------------------------------------

struct ProfessionRow {
    const char* name;   // English profession name; "" for index 0
    const char* colour; // "#RRGGBB"
};

constexpr size_t k_profession_count = 10;
// By profession index 0 to 9.
extern const ProfessionRow k_profession_table[k_profession_count];
// What an index past the table gets.
constexpr const char* k_unknown_profession_colour = "#9aa3b5";

// [SECTION] Elite specialisations -------------------------------------------------------------------

struct EliteSpecRow {
    uint64_t id;
    const char* name;
};

constexpr size_t k_elite_spec_count = 27;
// Sorted by id ascending.
extern const EliteSpecRow k_elite_spec_table[k_elite_spec_count];

// [SECTION] Skill and buff names --------------------------------------------------------------------

struct SkillNameRow {
    uint32_t id;
    const char* name;
};

// Sorted by id ascending without duplicates. Only the boons, conditions and few buffs that the meter
// names without help; every other name is learned at run time from the forward stream's skill-name
// records (the game's full list of names is not shipped).
extern const SkillNameRow k_skill_name_table[];
extern const size_t k_skill_name_count;
