// [SECTION] Name keys
// [SECTION] Tallies
// [SECTION] Caps
// [SECTION] Sorts
//
// The order of every list the live view text writer sorts. A reader adds rows in text order and never
// sorts them, so these orders are part of what the writer produces. Every sort runs inside a build,
// under the engine lock, and reads the agents table without changing it.
//
// Where a sort is stable without a total order, equal keys keep the order in which the writer made
// the rows (the fight's table order); that is intended and tested, so never swap in std::sort there.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "feed/live_engine.h"

// [SECTION] Name keys -------------------------------------------------------------------------------

// The name key: the character name ("?" when empty) with ASCII A-Z lower-cased, compared byte by
// byte as unsigned values, a prefix before the longer name. <0, 0 or >0.
int compare_name_keys(std::string_view a, std::string_view b);
// The same without lower-casing (the zero rows of the damage view).
int compare_names_exact(std::string_view a, std::string_view b);
// "?" for an empty name, A-Z lower-cased.
std::string lower_name_key(std::string_view name);

// [SECTION] Tallies ---------------------------------------------------------------------------------
// Writer-internal rows, made and dropped within one build.

struct SquadDamageTally { // SP
    uint64_t agent = 0;
    const AgentInfo* info = nullptr;
    int64_t value = 0;
};

struct RaidCheckTally { // RC
    uint64_t agent = 0;
    const AgentInfo* info = nullptr;
    uint32_t food_id = 0;
    uint32_t utility_id = 0;
    int64_t food_left_ms = 0;
    int64_t utility_left_ms = 0;
    int32_t missing = 0;
    std::string lower_name;
};

struct PlayerValueTally { // R, whole fight
    const PlayerDamage* damage = nullptr;
    const AgentInfo* info = nullptr;
    int64_t total = 0;
    int64_t total_per_second = 0;
    int64_t target = 0;
    int64_t target_per_second = 0;
};

struct PhaseValueTally { // R, selected phase
    const PlayerValueTally* player = nullptr;
    int64_t amount = 0;
    int64_t per_second = 0;
};

struct AgentValueTally { // R of "cc" and "taken"
    uint64_t agent = 0;
    int64_t value = 0;
};

struct TakenSkillTally { // TS
    uint32_t skill_id = 0;
    uint8_t condition = 0;
    int64_t damage = 0;
    int64_t hits = 0;
    int64_t max_hit = 0;
    double percent = 0;
    int64_t per_second = 0;
};

struct TakenBySkillTally { // KS
    uint32_t skill_id = 0;
    uint8_t condition = 0;
    int64_t damage = 0;
    int64_t hits = 0;
    int64_t players_hit = 0;
    int64_t downs_caused = 0;
    int64_t deaths_caused = 0;
    int64_t max_hit = 0;
};

struct SkillVictimTally { // KP
    uint64_t agent = 0;
    int64_t damage = 0;
    int64_t hits = 0;
    int64_t max_hit = 0;
    int64_t downs = 0;
    int64_t deaths = 0;
};

struct PlayerSkillTally { // DS and CS
    uint32_t skill_id = 0;
    uint8_t minion = 0;
    uint8_t condition = 0;
    int64_t damage = 0;
    int64_t hits = 0;
    int64_t crits = 0;
    int64_t glances = 0;
    int64_t flanking = 0;
    int64_t ninety = 0;
    int64_t moving = 0;
    int64_t max_hit = 0;
    double percent = 0;
    int64_t per_second = 0;
};

struct TargetDamageTally { // DT
    std::string name;
    uint8_t is_boss = 0;
    int64_t damage = 0;
};

struct CleanseBuffTally { // CB
    uint32_t buff_id = 0;
    int32_t kind = 0; // 0 cleansed on others, 1 own cleanse, 2 boon strip
    int64_t count = 0;
    int64_t removed_ms = 0;
};

struct CleanseTally { // CL
    uint64_t agent = 0;
    std::array<int64_t, 3> count = {0, 0, 0};      // by kind
    std::array<int64_t, 3> removed_ms = {0, 0, 0}; // by kind
    std::vector<CleanseBuffTally> entries;
};

struct DebuffPlayerTally { // DU
    uint64_t source = 0;
    std::vector<double> values; // one per column
    double score = 0;
};

constexpr size_t k_boon_column_count = 12;

struct BoonPlayerTally { // BR
    uint64_t agent = 0;
    const AgentInfo* info = nullptr;
    std::array<double, k_boon_column_count> received = {};
    std::array<double, k_boon_column_count> generated_group = {};
    std::array<double, k_boon_column_count> generated_squad = {};
};

// [SECTION] Caps ------------------------------------------------------------------------------------
// Applied by the writers after sorting.

constexpr size_t k_summary_top_ranks = 3;    // SP: ranks 1 to 3, plus the own row
constexpr size_t k_taken_detail_rows = 40;   // TS
constexpr size_t k_taken_skill_rows = 60;    // KS
constexpr size_t k_detail_skill_rows = 40;   // DS and CS, each
constexpr size_t k_detail_target_rows = 20;  // DT
constexpr size_t k_cleanse_entry_rows = 40;  // CB

// [SECTION] Sorts -----------------------------------------------------------------------------------

// Comparators that decide by names look the agents up in the engine's agents table.
bool player_id_name_less(const LiveEngine& engine, uint64_t a, uint64_t b);
bool agent_group_name_less(const LiveEngine& engine, uint64_t a, uint64_t b);
bool cleanse_player_less(const LiveEngine& engine, const CleanseTally& a, const CleanseTally& b);
bool debuff_row_less(const LiveEngine& engine, const DebuffPlayerTally& a, const DebuffPlayerTally& b);
bool boon_player_less(const BoonPlayerTally& a, const BoonPlayerTally& b);

// SP: value, larger first; agent id.
void stable_sort_squad_rows(std::vector<SquadDamageTally>& rows);
// RC: missing count, larger first; subgroup; name key; agent id.
void sort_raid_check_rows(std::vector<RaidCheckTally>& rows);
// Zero rows: character name as it stands ("?" when empty); agent id.
void sort_player_ids_by_name(const LiveEngine& engine, std::vector<uint64_t>& ids);
// Whole-fight R rows by one of four keys, larger first; ties keep table order.
void stable_sort_damage_rows(std::vector<PlayerValueTally>& rows, bool boss_mode, bool dps);
// Phase R rows: per second (dps) or amount, larger first; ties keep table order.
void stable_sort_phase_rows(std::vector<PhaseValueTally>& rows, bool dps);
// "cc" and "taken" R rows: value, or its per-second value over dall; ties keep table order.
void stable_sort_value_rows(std::vector<AgentValueTally>& rows, bool per_second, int64_t dall);
// DR: subgroup; name key; agent id.
void stable_sort_ids_by_group(const LiveEngine& engine, std::vector<uint64_t>& ids);
// TS: damage, larger first; ties keep entry order.
void stable_sort_taken_detail_rows(std::vector<TakenSkillTally>& rows);
// KS: damage, larger first; downs plus deaths caused, larger first; skill id; condition flag.
void stable_sort_taken_skill_rows(std::vector<TakenBySkillTally>& rows);
// KP: damage, larger first; agent id.
void stable_sort_skill_player_rows(std::vector<SkillVictimTally>& rows);
// DS and CS: damage, larger first; ties keep the skill groups' order.
void stable_sort_detail_skill_rows(std::vector<PlayerSkillTally>& rows);
// DT: damage, larger first; ties keep the order the rows were made in.
void stable_sort_target_rows(std::vector<TargetDamageTally>& rows);
// CL: cleanses of others plus own, larger first; strips, larger first; name key; agent id.
void stable_sort_cleanse_players(const LiveEngine& engine, std::vector<CleanseTally>& rows);
// CB: count, larger first; kind; buff id.
void stable_sort_cleanse_entries(std::vector<CleanseBuffTally>& rows);
// DU: score, larger first; name key; source agent id.
void sort_debuff_rows(const LiveEngine& engine, std::vector<DebuffPlayerTally>& rows);
// BR: subgroup; name key; ties keep the input order (ascending agent id).
void stable_sort_boon_players(std::vector<BoonPlayerTally>& rows);
