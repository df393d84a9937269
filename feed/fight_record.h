// [SECTION] Limits
// [SECTION] Indexed sums and agent tables
// [SECTION] Per-second series
// [SECTION] Damage tables
// [SECTION] Downs and deaths
// [SECTION] Buff and cleanse tables
// [SECTION] FightRecord
//
// One fight, a "Trash" aggregate or the overall total: the same record for all three, so that the
// live view text writer reads them alike. Everything here is guarded by the engine lock.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// [SECTION] Limits ----------------------------------------------------------------------------------

constexpr size_t k_max_deaths_per_fight = 300;
constexpr size_t k_max_recap_hits = 30;
constexpr int64_t k_recap_window_ms = 10000;
// A fight's per-second series ends at this second: an event time a day past the fight's start is
// bogus, and a series indexed that far would make every loop over the seconds of a phase run long.
constexpr int64_t k_max_fight_second = 86400;
// Aggregates lay the seconds of their fights end to end; the same reasoning bounds them at a week.
constexpr int64_t k_max_aggregate_second = 7 * 86400;
// Marks the target species of a merged boss fight in the species keys of an aggregate.
constexpr uint32_t k_boss_species_bit = 0x80000000u;

// The species key of an NPC or gadget from its prof. A gadget's prof is 0xFFFF0000 plus its id, with
// the boss mark's bit set: its key drops that bit (species ids stay far below 0x7FFF0000), so that no
// key ever carries the mark.
constexpr uint32_t species_key_of(uint32_t prof) { return prof & ~k_boss_species_bit; }

enum FightKind : int32_t { k_fight_plain = 0, k_fight_trash = 1, k_fight_total = 2 };

// [SECTION] Indexed sums and agent tables -----------------------------------------------------------

// Sums by key in first-use order. Most instances (one per fight second) hold one or two keys, so
// the hash index is only built once a short scan would get slow; use the functions, not the fields.
template <class Key>
struct IndexedSum {
    struct Entry {
        Key key;
        int64_t sum;
    };
    std::vector<Entry> entries;
    std::unique_ptr<std::unordered_map<Key, uint32_t>> index;

    IndexedSum() = default;
    IndexedSum(IndexedSum&&) noexcept = default;
    IndexedSum& operator=(IndexedSum&&) noexcept = default;
    IndexedSum(const IndexedSum& o) : entries(o.entries)
    {
        if (o.index)
            index = std::make_unique<std::unordered_map<Key, uint32_t>>(*o.index);
    }
    // Reuses this sum's storage: the total view is assigned from the overall total at every rebuild.
    IndexedSum& operator=(const IndexedSum& o)
    {
        if (this == &o)
            return *this;
        entries = o.entries;
        if (!o.index)
            index.reset();
        else if (index)
            *index = *o.index;
        else
            index = std::make_unique<std::unordered_map<Key, uint32_t>>(*o.index);
        return *this;
    }
};
using IndexedSum32 = IndexedSum<uint32_t>;
using IndexedSum64 = IndexedSum<uint64_t>;

void add_to_indexed_sum(IndexedSum32& sums, uint32_t key, int64_t value);
void add_to_indexed_sum64(IndexedSum64& sums, uint64_t key, int64_t value);
// 0 when the key has no entry.
int64_t indexed_sum_of(const IndexedSum32& sums, uint32_t key);
int64_t indexed_sum_of(const IndexedSum64& sums, uint64_t key);
bool indexed_sum_has(const IndexedSum32& sums, uint32_t key);

// Rows keyed by agent in first-use order; positions never change (rows are never removed).
template <class Row>
struct AgentTable {
    std::vector<Row> rows;
    std::unordered_map<uint64_t, uint32_t> index;
};

template <class Row>
Row& get_agent_row(AgentTable<Row>& table, uint64_t agent)
{
    auto it = table.index.find(agent);
    if (it != table.index.end())
        return table.rows[it->second];
    table.index.emplace(agent, static_cast<uint32_t>(table.rows.size()));
    Row& row = table.rows.emplace_back();
    row.agent = agent;
    return row;
}

template <class Row>
const Row* find_agent_row(const AgentTable<Row>& table, uint64_t agent)
{
    auto it = table.index.find(agent);
    return it == table.index.end() ? nullptr : &table.rows[it->second];
}

// [SECTION] Per-second series ----------------------------------------------------------------------

// One target species' damage by fight second, dense from `first` (the run grows at either end).
struct SecondRun {
    uint32_t species = 0;
    int64_t first = 0;
    std::vector<int64_t> values;
};
using SecondRuns = std::vector<SecondRun>; // one player in one damage set, first-hit order

// The runs of a plain fight's rows (two per player, one per damage set). Shared by every aggregate
// the fight is merged into, so the runs outlive the fight and are never copied; a deque keeps each
// row's address while rows are added.
struct SeriesStore {
    std::deque<SecondRuns> rows;
};

// One merged fight's seconds in an aggregate: its runs, read at `offset` onwards, with the merged
// boss fight's target species, whose key gains bit 31 when read (0: none).
struct SeriesSegment {
    int64_t offset = 0;
    uint32_t boss_target = 0;
    const SecondRuns* runs = nullptr;
};

// [SECTION] Damage tables ---------------------------------------------------------------------------

struct SkillStats {
    uint32_t target_species = 0;
    int64_t damage = 0;
    int64_t hits = 0;
    // Strikes only, from here on.
    int64_t crits = 0;
    int64_t glances = 0;
    int64_t flanking = 0;
    int64_t ninety = 0;
    int64_t moving = 0;
    int64_t max_hit = 0;
};

struct SkillGroup {
    uint32_t skill_id = 0;
    uint8_t minion = 0;
    uint8_t condition = 0;
    std::vector<SkillStats> targets; // first-hit order
};

inline uint64_t skill_group_key(uint32_t skill_id, uint8_t minion, uint8_t condition)
{
    return uint64_t(skill_id) * 4 + uint64_t(minion ? 2 : 0) + uint64_t(condition ? 1 : 0);
}

// One squad member in one damage set of one fight.
struct PlayerDamage {
    uint64_t agent = 0;
    int64_t total = 0;
    int64_t power = 0;
    int64_t condition = 0;
    IndexedSum32 species_damage;
    std::vector<SkillGroup> skill_groups;
    std::unordered_map<uint64_t, uint32_t> skill_group_index;
    // Damage by second and target species; read through feed/player_series.h.
    SecondRuns* seconds = nullptr;       // plain fights: this row's runs in the fight's SeriesStore
    std::vector<SeriesSegment> segments; // aggregates: one per merged fight
};

struct DamageTakenRow {
    uint64_t agent = 0;
    int64_t total = 0;
    int64_t power = 0;
    int64_t condition = 0;
    int64_t hits = 0;
};

struct TakenSkillEntry {
    uint64_t key = 0; // skill id * 2 + condition flag
    int64_t damage = 0;
    int64_t hits = 0;
    int64_t max_hit = 0;
};

struct DamageTakenBySkill {
    uint64_t agent = 0;
    std::vector<TakenSkillEntry> entries;
    std::unordered_map<uint64_t, uint32_t> index;
};

struct BreakbarRow {
    uint64_t agent = 0;
    int64_t value = 0;
};

struct DefenceCounters {
    uint64_t agent = 0;
    int64_t downs = 0;
    int64_t deaths = 0;
    int64_t dodges = 0;
    int64_t blocks = 0;
    int64_t evades = 0;
    int64_t invulnerable = 0;
};

// [SECTION] Downs and deaths ------------------------------------------------------------------------

// An incoming hit. Absolute event time in the engine's window, relative (0 or below) in a recap.
struct HitSample {
    int64_t time = 0;
    int32_t skill_id = 0;
    int64_t damage = 0;
    uint8_t condition = 0;
    int32_t source_species = 0;
};

// The health value is the combat add-on's health-update field, unchanged.
struct HealthSample {
    int64_t time = 0;
    int64_t health = 0;
};

struct DeathRecord {
    int64_t time_from_start = 0;
    int64_t fight_number = 0; // 0 in a plain fight; 1-based merged fight in an aggregate
    uint64_t agent = 0;
    int32_t dead = 0;         // 1 dead, 0 downed
    int32_t skill_id = 0;     // of the newest recap hit
    uint8_t condition = 0;
    int32_t source_species = 0;
    std::vector<HitSample> hits;      // oldest first, at most 30
    std::vector<HealthSample> health; // oldest first
};

// [SECTION] Buff and cleanse tables -----------------------------------------------------------------

struct BuffUptime {
    int64_t uptime_ms = 0;
    int64_t stack_ms = 0;
};

// (buff id, target agent), ordered by buff id, then target.
struct BuffTargetKey {
    uint32_t buff = 0;
    uint64_t target = 0;
    friend bool operator<(const BuffTargetKey& a, const BuffTargetKey& b)
    {
        return a.buff != b.buff ? a.buff < b.buff : a.target < b.target;
    }
};

// The event times of the squad's first and last hit on one NPC or gadget in a plain fight: which of a
// boss's bodies the squad fought when.
struct HitSpan {
    uint64_t agent = 0;
    int64_t first = 0;
    int64_t last = 0;
};

// The bodies of a fight's boss that the squad fought one after the other, the main one first.
constexpr size_t k_max_boss_bodies = 8;
struct BossBodies {
    uint64_t agents[k_max_boss_bodies] = {};
    size_t count = 0;
};

using BuffUptimeTable = std::unordered_map<uint64_t, std::unordered_map<uint32_t, BuffUptime>>;
using BuffBySourceTable = std::unordered_map<uint64_t, std::map<BuffTargetKey, int64_t>>;

struct CleanseEntry {
    uint64_t key = 0; // buff id * 4 + kind (0 others, 1 own, 2 strip)
    int64_t count = 0;
    int64_t removed_ms = 0;
};

struct CleanseCounters {
    uint64_t agent = 0;
    std::vector<CleanseEntry> entries;
    std::unordered_map<uint64_t, uint32_t> index;
};

// [SECTION] FightRecord -----------------------------------------------------------------------------

struct FightRecord {
    std::vector<DeathRecord> deaths;
    AgentTable<DamageTakenRow> damage_taken;
    AgentTable<DamageTakenBySkill> damage_taken_by_skill;
    AgentTable<BreakbarRow> breakbar;
    AgentTable<DefenceCounters> defence;
    AgentTable<CleanseCounters> cleanses;
    BuffUptimeTable condition_uptime;
    BuffBySourceTable condition_by_source;
    int64_t boss_condition_basis = 0;
    int64_t start = 0;
    int64_t end = 0;
    int64_t last_hit_tick = 0;
    int64_t buff_time = 0;
    int32_t target_species = 0;
    int64_t combat_start = 0;
    std::unordered_set<uint64_t> roster;
    std::string name;
    uint8_t closed = 0;
    uint8_t boss = 0;
    uint8_t has_boss_target = 0;
    int32_t kind = k_fight_plain;
    int64_t merged_count = 1;
    int64_t duration_sum = 0;
    int64_t buff_time_sum = 0;
    int64_t seconds_sum = 0;
    int64_t combat_duration_sum = 0;
    std::vector<PlayerDamage> players;
    std::unordered_map<uint64_t, uint32_t> player_index; // same position in both sets
    IndexedSum32 species_damage;
    IndexedSum64 agent_damage;
    AgentTable<HitSpan> hit_spans; // plain fights: every agent of agent_damage
    std::vector<PlayerDamage> players_no_barrier;
    IndexedSum32 species_damage_no_barrier;
    IndexedSum64 agent_damage_no_barrier;
    int64_t boss_duration_sum = 0;
    int64_t boss_combat_duration_sum = 0;
    BuffUptimeTable boon_uptime;
    BuffBySourceTable boon_by_source;
    std::shared_ptr<SeriesStore> series;                       // plain fights
    std::vector<std::shared_ptr<const SeriesStore>> series_kept; // aggregates: what their segments read
};

using FightPtr = std::unique_ptr<FightRecord>;

// Frees the fight and all its tables; the pointer is null afterwards.
void destroy_fight(FightPtr& fight);

// The player's position in both damage sets, appending a row to each when the player has none (in a
// plain fight with its runs in the fight's SeriesStore).
uint32_t get_player_position(FightRecord& fight, uint64_t agent);

inline TakenSkillEntry& get_taken_skill_entry(DamageTakenBySkill& row, uint64_t key)
{
    auto it = row.index.find(key);
    if (it != row.index.end())
        return row.entries[it->second];
    row.index.emplace(key, static_cast<uint32_t>(row.entries.size()));
    TakenSkillEntry& e = row.entries.emplace_back();
    e.key = key;
    return e;
}

inline CleanseEntry& get_cleanse_entry(CleanseCounters& counters, uint64_t key)
{
    auto it = counters.index.find(key);
    if (it != counters.index.end())
        return counters.entries[it->second];
    counters.index.emplace(key, static_cast<uint32_t>(counters.entries.size()));
    CleanseEntry& e = counters.entries.emplace_back();
    e.key = key;
    return e;
}

inline CleanseCounters& get_cleanse_counters(AgentTable<CleanseCounters>& cleanses, uint64_t agent)
{
    return get_agent_row(cleanses, agent);
}
