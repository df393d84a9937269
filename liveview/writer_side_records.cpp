// [SECTION] Current DPS
// [SECTION] Fight-end summary
// [SECTION] Food and utility check
#include "liveview/writer_side_records.h"

#include <algorithm>
#include <vector>

#include "feed/consumable_slots.h"
#include "feed/fight_lifecycle.h"
#include "feed/player_series.h"
#include "liveview/row_orders.h"
#include "liveview/writer_fight_choice.h"

// [SECTION] Current DPS -----------------------------------------------------------------------------

namespace {

// All target species over the fight seconds first..last (inclusive).
int64_t damage_in_seconds(const PlayerDamage& pd, int64_t first, int64_t last)
{
    // Each run holds consecutive seconds from run_first on, and the window is clipped to it. A run
    // over seconds 10 to 14 with the window 12 to 16 adds indices 2 to 4; without overlap lo
    // exceeds hi and nothing is added.
    int64_t sum = 0;
    for_each_series_run(pd, [&](uint32_t, int64_t run_first, const int64_t* values, size_t count) {
        const int64_t lo = std::max(first, run_first);
        const int64_t hi = std::min(last, run_first + int64_t(count) - 1);
        for (int64_t s = lo; s <= hi; ++s)
            sum += values[s - run_first];
    });
    return sum;
}

} // namespace

void write_current_dps(SnapshotText& text, const LiveEngine& engine)
{
    // Without a running fight, or before its first player entry, no CU record is written at all.
    const FightRecord* f = engine.current_fight.get();
    if (!f || f->players.empty())
        return;
    const int64_t secs = (f->end - f->start) / 1000;
    // The window is the last five seconds, shorter at the start of a fight. With secs 2 it is 3
    // and covers seconds 0 to 2; with secs 9 it covers 5 to 9. The second in progress counts as a
    // full one.
    const int64_t win = secs < 4 ? secs + 1 : 5;
    int64_t squad = 0, own = 0;
    for (const PlayerDamage& pd : f->players) {
        const int64_t d = damage_in_seconds(pd, secs - win + 1, secs);
        squad += d;
        auto it = engine.agents.find(pd.agent);
        // A player without an agent entry still counts for the squad, just not as the own player.
        if (it != engine.agents.end() && it->second.self)
            own += d;
    }
    append_text_field(text, "CU");
    append_integer_field(text, squad / win);
    append_integer_field(text, own / win);
    append_integer_field(text, win);
    end_record(text);
}

// [SECTION] Fight-end summary -----------------------------------------------------------------------

void write_fight_summary(SnapshotText& text, const LiveEngine& engine)
{
    // The history is newest first, so the front is the fight that ended last.
    if (engine.fight_history.empty())
        return;
    const FightRecord& f = *engine.fight_history.front();
    const bool plain = f.kind == k_fight_plain;
    // Only a boss fight sums the damage to its target; any other fight counts all its damage, as
    // the label "Gruppe" says (its most-damaged species is one kind of foe among several).
    const int32_t t = plain && f.boss ? get_fight_target_id(engine, f) : 0;
    std::vector<SquadDamageTally> rows;
    rows.reserve(f.players.size());
    int64_t target_sum = 0;
    for (const PlayerDamage& pd : f.players) {
        // Stays 0 for a single fight without a boss target; the fallback below then replaces the
        // values of all rows.
        int64_t v = 0;
        if (!plain) {
            for (const auto& e : pd.species_damage.entries)
                if (e.key & k_boss_species_bit)
                    v += e.sum;
        } else if (t != 0) {
            v = indexed_sum_of(pd.species_damage, uint32_t(t));
        }
        target_sum += v;
        rows.push_back(SquadDamageTally{pd.agent, &find_agent_info(engine, pd.agent), v});
    }
    // An aggregate has no single target species, so its stored flag answers instead.
    const bool target_data = plain ? t != 0 : f.has_boss_target != 0;
    // Falls back to total damage for the whole squad at once, so target and total values never mix
    // in one ranking. This must run before the sort, because rows[i] still pairs with f.players[i]
    // by index here.
    if (!target_data || target_sum < 1)
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i].value = f.players[i].total;
    stable_sort_squad_rows(rows);

    int64_t sum = 0;
    for (const SquadDamageTally& r : rows)
        sum += r.value;
    // In milliseconds and the divisor of the per-second figures below, which is why the floored
    // value is used.
    const int64_t d = floored_duration(fight_duration(engine, f));
    int64_t downs = 0, deaths = 0;
    for (const DefenceCounters& c : f.defence.rows) {
        downs += c.downs;
        deaths += c.deaths;
    }
    append_text_field(text, "SU");
    append_integer_field(text, engine.fights_closed);
    append_integer_field(text, fight_kind_code(f));
    append_integer_field(text, f.merged_count);
    append_integer_field(text, d);
    // The exact opposite of the fallback condition above: 1 means the values are target damage, 0
    // means they are total damage.
    append_integer_field(text, target_sum > 0 && target_data ? 1 : 0);
    append_integer_field(text, sum);
    // Multiplied by 1000 before dividing, because d is in milliseconds: 1500000 damage in 60000 ms
    // gives 25000. Dividing first would lose the remainder.
    append_integer_field(text, sum * 1000 / d);
    append_integer_field(text, int64_t(rows.size()));
    append_integer_field(text, downs);
    append_integer_field(text, deaths);
    append_string_field(text, get_fight_name(engine, f, t));
    end_record(text);

    for (size_t i = 0; i < rows.size(); ++i) {
        const SquadDamageTally& r = rows[i];
        const int64_t rank = int64_t(i) + 1;
        // Skips instead of ending the loop, so the own player is written with the real rank even
        // when it lies below the top ranks.
        if (rank > int64_t(k_summary_top_ranks) && !r.info->self)
            continue;
        append_text_field(text, "SP");
        append_integer_field(text, rank);
        append_unsigned_field(text, r.agent);
        append_string_field(text, display_name(*r.info));
        append_spec_field(text, *r.info);
        append_text_field(text, profession_colour(r.info->profession));
        append_integer_field(text, r.value);
        append_integer_field(text, r.value * 1000 / d);
        // A whole percent, cut off rather than rounded, and 0 when nobody did damage.
        append_integer_field(text, sum != 0 ? r.value * 100 / sum : 0);
        append_integer_field(text, r.info->self ? 1 : 0);
        end_record(text);
    }
}

// [SECTION] Food and utility check ------------------------------------------------------------------

namespace {

// The food and utility of one squad member as the check counts them: a slot whose buff has run out
// is missing, like a slot never filled.
RaidCheckTally raid_check_tally(const LiveEngine& engine, uint64_t agent, const AgentInfo& info)
{
    RaidCheckTally r;
    r.agent = agent;
    // Points at the caller's entry in engine.agents, so a tally must not outlive that entry.
    r.info = &info;
    r.lower_name = lower_name_key(info.name);
    auto slots = engine.consumable_slots.find(agent);
    if (slots == engine.consumable_slots.end()) {
        // No entry at all means that both food and utility are missing.
        r.missing = 2;
        return r;
    }
    for (int32_t which : {k_food_slot, k_utility_slot}) {
        const BuffSlot& s = slots->second[size_t(which)];
        // Measured against the newest event's time, not a wall clock. Applied at 10000 for 1800000
        // ms with the newest event at 1000000 leaves 810000 ms.
        const int64_t left = s.applied_time + s.duration_ms - engine.newest_event_time;
        // Exactly 0 ms left already counts as run out. The tally's id then stays unset, which the
        // counts and the RC row read as no buff.
        if (s.buff_id == 0 || left <= 0) {
            r.missing += 1;
        } else if (which == k_food_slot) {
            r.food_id = s.buff_id;
            r.food_left_ms = left;
        } else {
            r.utility_id = s.buff_id;
            r.utility_left_ms = left;
        }
    }
    return r;
}

void write_raid_check_row(SnapshotText& text, const LiveEngine& engine, const RaidCheckTally& r)
{
    append_text_field(text, "RC");
    append_agent_columns(text, r.agent, *r.info);
    append_integer_field(text, r.food_id);
    // The name is looked up only for a set id; otherwise the field stays empty.
    append_string_field(text, r.food_id ? lookup_buff_name(engine, r.food_id) : std::string());
    append_integer_field(text, r.food_left_ms);
    append_integer_field(text, r.utility_id);
    append_string_field(text, r.utility_id ? lookup_buff_name(engine, r.utility_id) : std::string());
    append_integer_field(text, r.utility_left_ms);
    append_string_field(text, r.info->account);
    end_record(text);
}

} // namespace

void write_raid_check(SnapshotText& text, const LiveEngine& engine)
{
    std::vector<RaidCheckTally> rows;
    rows.reserve(engine.agents.size());
    int64_t with_food = 0, with_utility = 0;
    // All tallies are collected before anything is written, since RH carries the counts and
    // precedes the RC rows. Agents who have left are neither counted nor listed.
    for (const auto& [agent, info] : engine.agents) {
        if (engine.left_agents.count(agent))
            continue;
        const RaidCheckTally& r = rows.emplace_back(raid_check_tally(engine, agent, info));
        with_food += r.food_id != 0;
        with_utility += r.utility_id != 0;
    }
    sort_raid_check_rows(rows);

    append_text_field(text, "RH");
    append_integer_field(text, int64_t(rows.size()));
    append_integer_field(text, with_food);
    append_integer_field(text, with_utility);
    end_record(text);
    for (const RaidCheckTally& r : rows)
        write_raid_check_row(text, engine, r);
}

// Writes the own player's RC row alone, without an RH header. Nothing is written when no present
// agent is marked as self.
void write_own_squad_row(SnapshotText& text, const LiveEngine& engine)
{
    for (const auto& [agent, info] : engine.agents)
        if (info.self && !engine.left_agents.count(agent)) {
            write_raid_check_row(text, engine, raid_check_tally(engine, agent, info));
            return;
        }
}
