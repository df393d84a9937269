// [SECTION] Professions
// [SECTION] Elite specialisations
// [SECTION] Skill and buff names
#include "data/name_tables.h"

// [SECTION] Professions -----------------------------------------------------------------------------

const ProfessionRow k_profession_table[k_profession_count] = {
    {"", "#9aa3b5"},
    {"Guardian", "#72C1D9"},
    {"Warrior", "#FFD166"},
    {"Engineer", "#D09C59"},
    {"Ranger", "#8CDC82"},
    {"Thief", "#C08F95"},
    {"Elementalist", "#F68A87"},
    {"Mesmer", "#B679D5"},
    {"Necromancer", "#52A76F"},
    {"Revenant", "#D16E5A"},
};

// [SECTION] Elite specialisations -------------------------------------------------------------------

const EliteSpecRow k_elite_spec_table[k_elite_spec_count] = {
    {5, "Druid"},         {7, "Daredevil"},    {18, "Berserker"},    {27, "Dragonhunter"}, {34, "Reaper"},
    {40, "Chronomancer"}, {43, "Scrapper"},    {48, "Tempest"},      {52, "Herald"},       {55, "Soulbeast"},
    {56, "Weaver"},       {57, "Holosmith"},   {58, "Deadeye"},      {59, "Mirage"},       {60, "Scourge"},
    {61, "Spellbreaker"}, {62, "Firebrand"},   {63, "Renegade"},     {64, "Harbinger"},    {65, "Willbender"},
    {66, "Virtuoso"},     {67, "Catalyst"},    {68, "Bladesworn"},   {69, "Vindicator"},   {70, "Mechanist"},
    {71, "Specter"},      {72, "Untamed"},
};

// [SECTION] Skill and buff names --------------------------------------------------------------------

const SkillNameRow k_skill_name_table[] = {
    {717, "Protection"},
    {718, "Regeneration"},
    {719, "Swiftness"},
    {725, "Fury"},
    {736, "Bleeding"},
    {737, "Burning"},
    {738, "Vulnerability"},
    {740, "Might"},
    {743, "Aegis"},
    {791, "Fear"},
    {873, "Retaliation"},
    {1122, "Stability"},
    {1187, "Quickness"},
    {26766, "Slow"},
    {26980, "Resistance"},
    {30328, "Alacrity"},
    {81331, "Dismounting Potion"},
};

// Derived from the table itself, so adding or removing a row needs no second edit: 17 rows now,
// 272 bytes at 16 bytes a row in a 64-bit build. The header declares this array without a bound,
// so other files see an incomplete type, cannot take its size and need this value as their loop or
// search limit. It has to stay below the definition, where the size is known. The header's extern
// declaration gives this const external linkage; without that include it would be local to this
// file and users would fail to link.
const size_t k_skill_name_count = sizeof k_skill_name_table / sizeof k_skill_name_table[0];
