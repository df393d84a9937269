// LiveViewModel: the parsed live view of one meter window, the only thing the views draw from.
//
// [SECTION] Row records
// [SECTION] The model
// [SECTION] Construction, moves and release
// [SECTION] The model of the window being drawn
//
// A model owns all its texts, lists and its label map by value; nothing in it points into the live
// engine, the settings or another model. Models are moved, never copied: a copy would duplicate every
// row list each frame, so the copy operations do not exist. Every move empties its source explicitly,
// so a moved-from model never carries stale rows into the next parse or window.
//
// Render thread only; no lock.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// [SECTION] Row records
// One per row-bearing record code; every member starts at 0, false or empty unless noted.

struct FightEntry { // "FL"
    int32_t index = 0;
    uint8_t is_current = 0;
    std::string name;
    double duration_ms = 0;
    int32_t kind = 0;   // 0 fight, 1 boss fight, 2 trash aggregate
    int32_t merged = 1; // fights merged into this entry

    bool operator==(const FightEntry&) const = default;
};

struct PlayerRow { // "R"
    std::string id;
    std::string name;
    std::string spec;
    std::string account;
    uint32_t colour = 0;
    int32_t subgroup = 0;
    uint8_t is_self = 0;
    double sort_value = 0;
    double per_second = 0;
    double total = 0;
    int32_t percent = 0;
    int32_t compare_percent = 0; // -1: no comparison

    bool operator==(const PlayerRow&) const = default;
};

struct BoonColumn { // "BL"
    int32_t buff_id = 0;
    std::string short_name;
    std::string name;
    uint8_t is_might = 0;

    bool operator==(const BoonColumn&) const = default;
};

struct BoonGroupRow { // "BG"
    int32_t subgroup = 0;
    std::vector<double> values; // one per boon column; below 0: no value for this boon mode

    bool operator==(const BoonGroupRow&) const = default;
};

struct BoonRow { // "BR"
    std::string id;
    std::string name;
    std::string spec;
    uint32_t colour = 0;
    int32_t subgroup = 0;
    uint8_t is_self = 0;
    std::vector<double> values; // one per boon column before the row, as far as the line has them

    bool operator==(const BoonRow&) const = default;
};

struct KeyFigure { // "DK"
    std::string label; // a German source text
    std::string value;

    bool operator==(const KeyFigure&) const = default;
};

struct PlayerSkillRow { // "DS" and "CS"
    uint8_t is_minion = 0;
    std::string skill;
    double damage = 0;
    double percent = 0;
    double per_second = 0;
    int32_t hits = 0;
    int32_t crit_percent = 0;  // -1 none
    int32_t flank_percent = 0; // -1 none
    double max_hit = 0;
    uint8_t is_condition = 0;

    bool operator==(const PlayerSkillRow&) const = default;
};

struct PhaseEntry { // "PH"
    int32_t index = 0;
    double start_ms = 0;
    double end_ms = 0;

    bool operator==(const PhaseEntry&) const = default;
};

struct DefenceRow { // "DR"
    std::string id;
    std::string name;
    std::string spec;
    uint32_t colour = 0;
    int32_t subgroup = 0;
    uint8_t is_self = 0;
    int32_t downs = 0;
    int32_t deaths = 0;
    int32_t dodges = 0;
    int32_t blocked = 0;
    int32_t evaded = 0;
    int32_t invulnerable = 0;

    bool operator==(const DefenceRow&) const = default;
};

struct PlayerTakenSkillRow { // "TS"
    uint8_t is_condition = 0;
    std::string skill;
    double damage = 0;
    double percent = 0;
    double per_second = 0;
    double max_hit = 0;
    int32_t hits = 0;

    bool operator==(const PlayerTakenSkillRow&) const = default;
};

struct TargetDamageRow { // "DT"
    std::string name;
    uint8_t is_boss = 0;
    double damage = 0;
    double percent = 0;
    double per_second = 0;

    bool operator==(const TargetDamageRow&) const = default;
};

struct PhaseDamageRow { // "DP"
    int32_t phase_index = 0;
    double damage = 0;
    double per_second = 0;
    double squad_percent = 0;

    bool operator==(const PhaseDamageRow&) const = default;
};

struct DeathEvent { // "XL"
    int32_t index = 0;
    int32_t fight_number = 0; // inside an aggregate; 0 in a plain fight
    int32_t is_dead = 0;      // 0 downed, 1 dead
    int32_t subgroup = 0;
    double ms = 0;
    std::string id;
    std::string name;
    std::string spec;
    std::string skill;
    std::string source;
    uint32_t colour = 0;
    uint8_t is_self = 0;
    uint8_t is_condition = 0;

    bool operator==(const DeathEvent&) const = default;
};

struct RecapHit { // "XH"
    double ms_before = 0;
    double damage = 0;
    uint8_t is_condition = 0;
    std::string skill;
    std::string source;

    bool operator==(const RecapHit&) const = default;
};

struct RecapPoint { // "XP"
    double ms = 0;
    double value = 0;

    bool operator==(const RecapPoint&) const = default;
};

struct TakenBySkillRow { // "KS"
    int64_t skill_id = 0;
    uint8_t is_condition = 0;
    std::string name;
    double damage = 0;
    double percent = 0;
    double max_hit = 0;
    int32_t hits = 0;
    int32_t players_hit = 0;
    int32_t downs_caused = 0;
    int32_t deaths_caused = 0;

    bool operator==(const TakenBySkillRow&) const = default;
};

struct SkillVictimRow { // "KP"
    std::string id;
    std::string name;
    std::string spec;
    uint32_t colour = 0;
    int32_t subgroup = 0;
    uint8_t is_self = 0;
    double damage = 0;
    double max_hit = 0;
    int32_t hits = 0;
    int32_t downs = 0;
    int32_t deaths = 0;

    bool operator==(const SkillVictimRow&) const = default;
};

struct CleanseRow { // "CL"
    std::string id;
    std::string name;
    std::string spec;
    std::string account;
    uint32_t colour = 0;
    int32_t subgroup = 0;
    uint8_t is_self = 0;
    int32_t others_count = 0;
    int32_t own_count = 0;
    int32_t strip_count = 0;
    double others_ms = 0;
    double own_ms = 0;
    double strip_ms = 0;

    bool operator==(const CleanseRow&) const = default;
};

struct CleanseBuffRow { // "CB"
    int32_t buff_id = 0;
    int32_t kind = 0; // 0 cleansed on others, 1 on self, 2 stripped
    int32_t count = 0;
    std::string name;
    double ms = 0;

    bool operator==(const CleanseBuffRow&) const = default;
};

struct DebuffColumn { // "DB"
    int32_t condition_id = 0;
    std::string short_name;
    std::string name;
    uint8_t is_stacking = 0;
    double value = 0; // average stacks when stacking, else uptime percent

    bool operator==(const DebuffColumn&) const = default;
};

struct DebuffRow { // "DU"
    std::string id;
    std::string name;
    std::string spec;
    std::string account;
    uint32_t colour = 0;
    int32_t subgroup = 0;
    uint8_t is_self = 0;
    double total = 0;
    std::vector<double> values; // exactly one per debuff column before the row

    bool operator==(const DebuffRow&) const = default;
};

struct RaidCheckRow { // "RC"
    std::string id;
    std::string name;
    std::string spec;
    std::string account;
    std::string food_name;
    std::string utility_name;
    uint32_t colour = 0;
    int32_t subgroup = 0;
    uint8_t is_self = 0;
    int64_t food_id = 0;
    int64_t utility_id = 0;
    double food_ms_left = 0;
    double utility_ms_left = 0;

    bool operator==(const RaidCheckRow&) const = default;
};

struct SummaryPlayerRow { // "SP"
    int32_t rank = 0;
    std::string id;
    std::string name;
    std::string spec;
    uint32_t colour = 0;
    double damage = 0;
    double per_second = 0;
    int32_t percent = 0;
    uint8_t is_self = 0;

    bool operator==(const SummaryPlayerRow&) const = default;
};

// [SECTION] The model

// German source text to display text; ordered by byte-wise comparison, looked up without a copy.
using LabelOverrideMap = std::map<std::string, std::string, std::less<>>;

// The labels of the companion's design file, shared by every model that the add-on writes itself
// instead of copied into each (the map can hold thousands of entries, and a window writes its text
// every 100 ms). Looked up after the model's own overrides.
struct SharedLabels {
    std::shared_ptr<const LabelOverrideMap> map;

    void clear() { map.reset(); }
    void swap(SharedLabels& other) { map.swap(other.map); }
    bool operator==(const SharedLabels&) const = default;
};

// Every member with its defaults. The move operations of this struct are the plain member-wise ones;
// LiveViewModel below adds the explicit emptying of the source and removes copying.
struct LiveViewModelFields {
    uint8_t filled = 0;        // set by every parse
    uint8_t ui_non_german = 0; // the English text and number style; decided at the end of every parse
    uint8_t is_local = 0;      // written by the add-on's own engine
    std::string design_name = "classic";
    std::array<double, 3> level_thresholds = {15000, 25000, 32000};
    uint8_t effects_on = 1;
    double level_up_ms = 1000;
    double level_down_ms = 3000;
    double fade_ms = 300;
    std::array<int32_t, 3> focus_percent = {50, 50, 50};
    std::array<int64_t, 3> picture_versions = {0, 0, 0};
    std::array<std::string, 3> picture_paths;
    LabelOverrideMap label_overrides;
    SharedLabels design_labels;
    uint8_t receiving = 0;
    int32_t known_players = 0;
    std::array<std::string, 2> status_texts;
    std::vector<FightEntry> fight_list;
    uint8_t fight_present = 0;
    std::string fight_name;
    uint8_t fight_is_current = 0;
    uint8_t fight_boss_mode = 0;
    uint8_t fight_has_target = 0;
    double fight_duration_ms = 0;
    double fight_total = 0;
    double fight_per_second = 0;
    double fight_median_ms = 0;
    double fight_top_value = 0;
    std::string fight_median_label;
    std::vector<PlayerRow> player_rows;
    double boon_duration_ms = 0;
    std::vector<BoonColumn> boon_columns;
    std::vector<BoonGroupRow> boon_groups;
    std::vector<BoonRow> boon_rows;
    uint8_t detail_present = 0;
    std::string detail_id;
    std::string detail_name;
    std::string detail_spec;
    std::string detail_account;
    int32_t detail_subgroup = 0;
    uint32_t detail_colour = 0;
    double detail_per_second = 0;
    double detail_total = 0;
    std::vector<KeyFigure> detail_key_figures;
    std::vector<double> detail_series;
    std::vector<PlayerSkillRow> detail_skills;
    std::vector<PhaseEntry> phase_list;
    int32_t selected_phase = -1;
    std::vector<DefenceRow> defence_rows;
    int32_t protocol_version = 0;
    uint8_t taken_present = 0;
    std::string taken_id;
    std::string taken_name;
    std::string taken_spec;
    std::string taken_account;
    int32_t taken_subgroup = 0;
    uint32_t taken_colour = 0;
    double taken_per_second = 0;
    double taken_total = 0;
    double taken_strike = 0;
    double taken_condition = 0;
    double taken_hits = 0;
    double taken_max_hit = 0;
    std::vector<PlayerTakenSkillRow> taken_skills;
    uint8_t total_present = 0;
    uint8_t total_boss = 0;
    double total_duration_ms = 0;
    int32_t total_fights = 0;
    std::vector<TargetDamageRow> detail_targets;
    std::vector<PhaseDamageRow> detail_phases;
    uint8_t compare_present = 0;
    std::string compare_id;
    std::string compare_name;
    std::string compare_spec;
    uint32_t compare_colour = 0;
    double compare_per_second = 0;
    double compare_total = 0;
    std::vector<PlayerSkillRow> compare_skills;
    std::vector<DeathEvent> death_list;
    uint8_t death_present = 0;
    int32_t death_index = 0;
    int32_t death_fight_number = 0;
    int32_t death_dead = 0;
    double death_ms = 0;
    std::string death_id;
    std::string death_name;
    std::string death_spec;
    std::string death_skill;
    std::string death_source;
    uint32_t death_colour = 0;
    double death_recap_damage = 0;
    std::vector<RecapHit> recap_hits;
    std::vector<RecapPoint> recap_points;
    std::vector<TakenBySkillRow> taken_by_skill;
    std::vector<SkillVictimRow> skill_victims;
    std::vector<CleanseRow> cleanse_rows;
    std::vector<CleanseBuffRow> cleanse_buffs;
    uint8_t debuff_present = 0;
    uint8_t debuff_aggregate = 0;
    std::string debuff_fight_name;
    double debuff_duration_ms = 0;
    std::vector<DebuffColumn> debuff_columns;
    std::vector<DebuffRow> debuff_rows;
    uint8_t raid_present = 0;
    int32_t raid_row_count = 0;
    int32_t raid_with_food = 0;
    int32_t raid_with_utility = 0;
    std::vector<RaidCheckRow> raid_check_rows;
    uint8_t current_present = 0;
    double current_squad_per_second = 0;
    double current_own_per_second = 0;
    int32_t current_seconds = 0;
    uint8_t summary_present = 0;
    int64_t summary_fights = 0; // changes with each new summary
    int32_t summary_kind = 0;
    int32_t summary_merged = 0;
    int32_t summary_players = 0;
    int32_t summary_downs = 0;
    int32_t summary_deaths = 0;
    uint8_t summary_boss_damage = 0;
    double summary_duration_ms = 0;
    double summary_total = 0;
    double summary_per_second = 0;
    std::string summary_name;
    std::vector<SummaryPlayerRow> summary_squad;

    bool operator==(const LiveViewModelFields&) const = default;
};

struct LiveViewModel : LiveViewModelFields {
    LiveViewModel() = default;
    ~LiveViewModel() = default;
    LiveViewModel(const LiveViewModel&) = delete;
    LiveViewModel& operator=(const LiveViewModel&) = delete;
    // Member-wise: texts, lists and the map change owners and the source's are left empty; flags and
    // numbers are copied and stay as they were in the source. Neither allocates.
    LiveViewModel(LiveViewModel&& other) noexcept;
    LiveViewModel& operator=(LiveViewModel&& other) noexcept;
};

// [SECTION] Construction, moves and release

// The model back to a newly constructed one (design "classic", thresholds 15000/25000/32000, effects
// on, times 1000/3000/300, focus 50/50/50, phase -1, `filled` 0, everything else 0 or empty).
void init_live_view_model(LiveViewModel& model);
// Releases every text, list and the map (their memory too); flags and numbers stay.
void destroy_live_view_model(LiveViewModel& model);
// Replaces every member of `target` by the source's; returns the target.
LiveViewModel& move_assign_live_view_model(LiveViewModel& target, LiveViewModel& source);
// A new model made from the source in the same member-wise way (the swap's temporary).
LiveViewModel move_construct_live_view_model(LiveViewModel& source);

// [SECTION] The model of the window being drawn

// The model of the window whose state is swapped in (window 1 when none is); the other windows park
// theirs in their window records. `translate` reads its label overrides and English flag.
extern LiveViewModel g_live_view;
