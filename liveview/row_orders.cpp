// [SECTION] Name keys
// [SECTION] Comparators
// [SECTION] Sorts
#include "liveview/row_orders.h"

#include <algorithm>

#include "liveview/writer_fields.h"

// [SECTION] Name keys -------------------------------------------------------------------------------

namespace {

// Folds only A to Z ('A' 0x41 becomes 0x61). Bytes from 0x80 up, such as those of UTF-8 letters,
// pass unchanged, so the result does not depend on the locale.
inline unsigned char lower_byte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + 0x20) : u;
}

// A nameless agent sorts exactly like one named "?".
inline std::string_view name_or_mark(std::string_view name) { return name.empty() ? std::string_view("?") : name; }

// Three-way comparison giving -1, 0 or 1; `Lower` decides at compile time whether case is folded.
// "b" against "C" gives -1 folded (0x62 before 0x63) but 1 exact (0x62 after 0x43).
template <bool Lower>
int compare_bytes(std::string_view a, std::string_view b)
{
    a = name_or_mark(a);
    b = name_or_mark(b);
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned bytes: with a signed char, 0xC3 would be negative and sort before
        // every ASCII letter instead of after them.
        const unsigned char x = Lower ? lower_byte(a[i]) : static_cast<unsigned char>(a[i]);
        const unsigned char y = Lower ? lower_byte(b[i]) : static_cast<unsigned char>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With the common part equal, the shorter name comes first: "Ann" before "Anna".
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace

// 0 does not mean the same spelling: "Anna" and "ANNA" are equal here. Callers that need a fixed
// order add the id as a last key.
int compare_name_keys(std::string_view a, std::string_view b) { return compare_bytes<true>(a, b); }
int compare_names_exact(std::string_view a, std::string_view b) { return compare_bytes<false>(a, b); }

// Uses the same folding and the same "?" as `compare_name_keys`, so comparing two of these keys
// gives the same order as comparing the names.
std::string lower_name_key(std::string_view name)
{
    name = name_or_mark(name);
    std::string s(name);
    for (char& c : s)
        c = static_cast<char>(lower_byte(c));
    return s;
}

// [SECTION] Comparators -----------------------------------------------------------------------------

namespace {

// Tallies may carry a null info; they then sort with the default agent's group and name.
const AgentInfo& info_or_default(const AgentInfo* info) { return info ? *info : g_default_agent; }

} // namespace

// The id settles equal names, so two different ids never compare as equal.
bool player_id_name_less(const LiveEngine& engine, uint64_t a, uint64_t b)
{
    const int c = compare_names_exact(find_agent_info(engine, a).name, find_agent_info(engine, b).name);
    return c != 0 ? c < 0 : a < b;
}

// Lower subgroup first, then the name without regard to case, then the id.
bool agent_group_name_less(const LiveEngine& engine, uint64_t a, uint64_t b)
{
    const AgentInfo& x = find_agent_info(engine, a);
    const AgentInfo& y = find_agent_info(engine, b);
    if (x.subgroup != y.subgroup)
        return x.subgroup < y.subgroup;
    const int c = compare_name_keys(x.name, y.name);
    return c != 0 ? c < 0 : a < b;
}

// The first two counts are added and the larger sum leads; the third only breaks ties. Counts {3,
// 2, 0} come before {4, 0, 9}, because 5 beats 4.
bool cleanse_player_less(const LiveEngine& engine, const CleanseTally& a, const CleanseTally& b)
{
    const int64_t ca = a.count[0] + a.count[1];
    const int64_t cb = b.count[0] + b.count[1];
    if (ca != cb)
        return ca > cb;
    if (a.count[2] != b.count[2])
        return a.count[2] > b.count[2];
    const int c = compare_name_keys(find_agent_info(engine, a.agent).name, find_agent_info(engine, b.agent).name);
    return c != 0 ? c < 0 : a.agent < b.agent;
}

// Higher score first, then the name without regard to case, then the source id.
bool debuff_row_less(const LiveEngine& engine, const DebuffPlayerTally& a, const DebuffPlayerTally& b)
{
    if (a.score != b.score)
        return a.score > b.score;
    const int c = compare_name_keys(find_agent_info(engine, a.source).name, find_agent_info(engine, b.source).name);
    return c != 0 ? c < 0 : a.source < b.source;
}

// Has no id as a last key: two players with the same group and folded name compare as equal, and
// their order is left to the sort.
bool boon_player_less(const BoonPlayerTally& a, const BoonPlayerTally& b)
{
    const AgentInfo& x = info_or_default(a.info);
    const AgentInfo& y = info_or_default(b.info);
    if (x.subgroup != y.subgroup)
        return x.subgroup < y.subgroup;
    return compare_name_keys(x.name, y.name) < 0;
}

// [SECTION] Sorts -----------------------------------------------------------------------------------

void stable_sort_squad_rows(std::vector<SquadDamageTally>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const SquadDamageTally& a, const SquadDamageTally& b) {
        // Larger value first; equal values go by ascending agent id.
        return a.value != b.value ? a.value > b.value : a.agent < b.agent;
    });
}

void sort_raid_check_rows(std::vector<RaidCheckTally>& rows)
{
    // A plain sort is enough here, because the agent id at the end of the chain separates rows
    // that tie on missing count, group and name.
    std::sort(rows.begin(), rows.end(), [](const RaidCheckTally& a, const RaidCheckTally& b) {
        if (a.missing != b.missing)
            return a.missing > b.missing;
        const uint16_t ga = info_or_default(a.info).subgroup;
        const uint16_t gb = info_or_default(b.info).subgroup;
        if (ga != gb)
            return ga < gb;
        const int c = compare_name_keys(a.lower_name, b.lower_name);
        return c != 0 ? c < 0 : a.agent < b.agent;
    });
}

namespace {

// The lists of ids are sorted by keys taken from the agents table once, not at every comparison.
struct IdKey {
    uint64_t id;
    uint16_t subgroup;
    // A view into the agent's stored name, not a copy. The keys must not outlive a change to the
    // agents table, which is why they are built and dropped within one sort call.
    std::string_view name;
};

// One lookup per id here replaces two per comparison during the sort. The keys keep the order of
// `ids`, which the stable sort starts from.
std::vector<IdKey> id_keys(const LiveEngine& engine, const std::vector<uint64_t>& ids)
{
    std::vector<IdKey> keys;
    keys.reserve(ids.size());
    for (uint64_t id : ids) {
        const AgentInfo& info = find_agent_info(engine, id);
        keys.push_back({id, info.subgroup, info.name});
    }
    return keys;
}

// Overwrites `ids` in place and does not resize it; both callers built `keys` from the same
// vector, so the sizes match.
void store_ids(const std::vector<IdKey>& keys, std::vector<uint64_t>& ids)
{
    for (size_t i = 0; i < keys.size(); ++i)
        ids[i] = keys[i].id;
}

} // namespace

// Same order as `player_id_name_less`. Case counts: "Zed" comes before "anna", since 'Z' is 0x5A
// and 'a' is 0x61.
void sort_player_ids_by_name(const LiveEngine& engine, std::vector<uint64_t>& ids)
{
    std::vector<IdKey> keys = id_keys(engine, ids);
    std::sort(keys.begin(), keys.end(), [](const IdKey& a, const IdKey& b) {
        const int c = compare_names_exact(a.name, b.name);
        return c != 0 ? c < 0 : a.id < b.id;
    });
    store_ids(keys, ids);
}

// Same order as `agent_group_name_less`, on keys fetched beforehand.
void stable_sort_ids_by_group(const LiveEngine& engine, std::vector<uint64_t>& ids)
{
    std::vector<IdKey> keys = id_keys(engine, ids);
    std::stable_sort(keys.begin(), keys.end(), [](const IdKey& a, const IdKey& b) {
        if (a.subgroup != b.subgroup)
            return a.subgroup < b.subgroup;
        const int c = compare_name_keys(a.name, b.name);
        return c != 0 ? c < 0 : a.id < b.id;
    });
    store_ids(keys, ids);
}

void stable_sort_damage_rows(std::vector<PlayerValueTally>& rows, bool boss_mode, bool dps)
{
    // `boss_mode` chooses the target's figures over the totals, and `dps` the rate over the
    // amount. The rows are thus ordered by one of four fields.
    auto key = [boss_mode, dps](const PlayerValueTally& t) {
        return boss_mode ? (dps ? t.target_per_second : t.target) : (dps ? t.total_per_second : t.total);
    };
    // The comparison must stay a strict `>`: with `>=` equal rows would each come before the
    // other, which the standard sorts do not allow. Ties keep their incoming order.
    std::stable_sort(rows.begin(), rows.end(),
                     [&key](const PlayerValueTally& a, const PlayerValueTally& b) { return key(a) > key(b); });
}

void stable_sort_phase_rows(std::vector<PhaseValueTally>& rows, bool dps)
{
    std::stable_sort(rows.begin(), rows.end(), [dps](const PhaseValueTally& a, const PhaseValueTally& b) {
        return dps ? a.per_second > b.per_second : a.amount > b.amount;
    });
}

void stable_sort_value_rows(std::vector<AgentValueTally>& rows, bool per_second, int64_t dall)
{
    // `dall` matters only for the per-second order. There both values are converted before
    // comparing, so rows whose rates come out equal keep their incoming order even if the raw
    // values differ.
    if (!per_second) {
        std::stable_sort(rows.begin(), rows.end(),
                         [](const AgentValueTally& a, const AgentValueTally& b) { return a.value > b.value; });
        return;
    }
    std::stable_sort(rows.begin(), rows.end(), [dall](const AgentValueTally& a, const AgentValueTally& b) {
        return per_second_value(a.value, dall) > per_second_value(b.value, dall);
    });
}

void stable_sort_taken_detail_rows(std::vector<TakenSkillTally>& rows)
{
    // Damage is the only key, so equal rows stay as they were collected.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TakenSkillTally& a, const TakenSkillTally& b) { return a.damage > b.damage; });
}

void stable_sort_taken_skill_rows(std::vector<TakenBySkillTally>& rows)
{
    // Equal damage is settled by downs and deaths together: 1 down and 1 death (2) come before 1
    // down alone. Skill id and then the condition flag, lower first, separate what is left.
    std::stable_sort(rows.begin(), rows.end(), [](const TakenBySkillTally& a, const TakenBySkillTally& b) {
        if (a.damage != b.damage)
            return a.damage > b.damage;
        const int64_t fa = a.downs_caused + a.deaths_caused;
        const int64_t fb = b.downs_caused + b.deaths_caused;
        if (fa != fb)
            return fa > fb;
        if (a.skill_id != b.skill_id)
            return a.skill_id < b.skill_id;
        return a.condition < b.condition;
    });
}

void stable_sort_skill_player_rows(std::vector<SkillVictimTally>& rows)
{
    // The victim's agent id orders equal damage, so the result does not hang on the incoming order
    // of different agents.
    std::stable_sort(rows.begin(), rows.end(), [](const SkillVictimTally& a, const SkillVictimTally& b) {
        return a.damage != b.damage ? a.damage > b.damage : a.agent < b.agent;
    });
}

void stable_sort_detail_skill_rows(std::vector<PlayerSkillTally>& rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const PlayerSkillTally& a, const PlayerSkillTally& b) { return a.damage > b.damage; });
}

void stable_sort_target_rows(std::vector<TargetDamageTally>& rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TargetDamageTally& a, const TargetDamageTally& b) { return a.damage > b.damage; });
}

void stable_sort_cleanse_players(const LiveEngine& engine, std::vector<CleanseTally>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [&engine](const CleanseTally& a, const CleanseTally& b) {
        return cleanse_player_less(engine, a, b);
    });
}

void stable_sort_cleanse_entries(std::vector<CleanseBuffTally>& rows)
{
    // Most frequent first; equal counts are grouped by ascending kind, and within a kind by buff
    // id.
    std::stable_sort(rows.begin(), rows.end(), [](const CleanseBuffTally& a, const CleanseBuffTally& b) {
        if (a.count != b.count)
            return a.count > b.count;
        if (a.kind != b.kind)
            return a.kind < b.kind;
        return a.buff_id < b.buff_id;
    });
}

void sort_debuff_rows(const LiveEngine& engine, std::vector<DebuffPlayerTally>& rows)
{
    // Not stable, but `debuff_row_less` ends with the source id, so rows of different sources have
    // one fixed order.
    std::sort(rows.begin(), rows.end(), [&engine](const DebuffPlayerTally& a, const DebuffPlayerTally& b) {
        return debuff_row_less(engine, a, b);
    });
}

void stable_sort_boon_players(std::vector<BoonPlayerTally>& rows)
{
    // Stability matters here: `boon_player_less` can call two players equal, and they then keep
    // their incoming order instead of an arbitrary one.
    std::stable_sort(rows.begin(), rows.end(), boon_player_less);
}
