// [SECTION] Hit context
// [SECTION] Damage sets
// [SECTION] Damage taken
#include "feed/fight_tables.h"

#include <algorithm>

#include "feed/player_series.h"

// [SECTION] Hit context -----------------------------------------------------------------------------

int64_t fight_second_of(const FightRecord& fight, int64_t event_time)
{
    if (event_time <= fight.start)
        return 0;
    // Whole seconds with the rest cut off: start 5000 and time 7999 give 2999 / 1000 = 2.
    const int64_t second = (event_time - fight.start) / 1000;
    return second > k_max_fight_second ? -1 : second;
}

// [SECTION] Damage sets -----------------------------------------------------------------------------

void add_hit_to_player(const HitContext& hit, PlayerDamage& pd, IndexedSum32& species_table,
                       IndexedSum64& agent_table, int64_t amount)
{
    pd.total += amount;
    if (hit.condition)
        pd.condition += amount;
    else
        pd.power += amount;
    // The player's own table and the two passed in take the same amount, so the caller must pass
    // tables of the same damage set as pd.
    add_to_indexed_sum(pd.species_damage, hit.target_species, amount);
    add_to_indexed_sum(species_table, hit.target_species, amount);
    add_to_indexed_sum64(agent_table, hit.target_agent, amount);

    SkillGroup* group;
    auto git = pd.skill_group_index.find(hit.group_key);
    if (git != pd.skill_group_index.end()) {
        group = &pd.skill_groups[git->second];
    } else {
        // The size is read before emplace_back, so it is the position the new group gets: with 3
        // groups, 3 is stored and the group lands at index 3.
        pd.skill_group_index.emplace(hit.group_key, static_cast<uint32_t>(pd.skill_groups.size()));
        group = &pd.skill_groups.emplace_back();
        // Set by the first hit of a key only, so hits sharing a group_key must agree in these
        // three fields.
        group->skill_id = hit.skill_id;
        group->minion = hit.minion;
        group->condition = hit.condition;
    }
    SkillStats* stats = nullptr;
    for (SkillStats& s : group->targets)
        if (s.target_species == hit.target_species) {
            stats = &s;
            break;
        }
    if (!stats) {
        stats = &group->targets.emplace_back();
        stats->target_species = hit.target_species;
    }
    stats->damage += amount;
    stats->hits += 1;
    // Condition hits stop at damage and hits; the counters below and max_hit cover power hits
    // only.
    if (!hit.condition) {
        if (hit.result == 1)
            stats->crits += 1;
        else if (hit.result == 2)
            stats->glances += 1;
        if (hit.flanking)
            stats->flanking += 1;
        if (hit.ninety)
            stats->ninety += 1;
        if (hit.moving)
            stats->moving += 1;
        stats->max_hit = std::max(stats->max_hit, amount);
    }
    // A second of -1 or a player without a series skips only this step; the sums above already
    // hold the hit.
    if (hit.second >= 0 && pd.seconds)
        add_to_second_runs(*pd.seconds, hit.target_species, hit.second, amount);
}

void add_to_second_runs(SecondRuns& runs, uint32_t species, int64_t second, int64_t amount)
{
    SecondRun* run = nullptr;
    for (SecondRun& r : runs)
        if (r.species == species) {
            run = &r;
            break;
        }
    if (!run) {
        run = &runs.emplace_back();
        run->species = species;
        run->first = second;
    }
    if (second < run->first) {
        // An event older than the run's first: rare (events arrive nearly in order), so a shift.
        run->values.insert(run->values.begin(), size_t(run->first - second), 0);
        // Moved only after the insert, which needs the old first: 10 with a hit in second 8 puts
        // two zeros in front.
        run->first = second;
    }
    const size_t i = size_t(second - run->first);
    // Seconds without damage stay 0: a run from 10 with 3 values and a hit in second 15 gives i =
    // 5 and grows to 6 values.
    if (i >= run->values.size())
        run->values.resize(i + 1, 0);
    run->values[i] += amount;
}

void register_player_hit(FightRecord& fight, uint32_t position, const HitContext& hit, int64_t amount,
                         uint32_t to_barrier)
{
    add_hit_to_player(hit, fight.players[position], fight.species_damage, fight.agent_damage, amount);
    // 500 with 200 to barrier leaves 300; with 800 to barrier it leaves 0.
    const int64_t rest = std::max<int64_t>(0, amount - int64_t(to_barrier));
    add_hit_to_player(hit, fight.players_no_barrier[position], fight.species_damage_no_barrier,
                      fight.agent_damage_no_barrier, rest);
}

int64_t sum_target_damage_in_seconds(const PlayerDamage& pd, uint32_t species, int64_t first, int64_t last)
{
    if (last < first)
        return 0;
    // Walks only the runs of that key, clipped to the range, however wide the range.
    int64_t sum = 0;
    for_each_series_run(pd, [&](uint32_t key, int64_t run_first, const int64_t* values, size_t count) {
        if (key != species)
            return;
        const int64_t lo = std::max(first, run_first);
        // A run from 10 with 5 values ends at 14, so a range of 12 to 20 adds seconds 12 to 14.
        // Without overlap hi falls below lo and nothing is added.
        const int64_t hi = std::min(last, run_first + int64_t(count) - 1);
        for (int64_t s = lo; s <= hi; ++s)
            sum += values[s - run_first];
    });
    return sum;
}

// [SECTION] Damage taken ----------------------------------------------------------------------------

void add_damage_taken(FightRecord& fight, uint64_t agent, uint32_t skill_id, uint8_t condition, int64_t amount)
{
    DamageTakenRow& row = get_agent_row(fight.damage_taken, agent);
    row.total += amount;
    if (condition)
        row.condition += amount;
    else
        row.power += amount;
    row.hits += 1;
    // Each skill has two keys, so its power and condition damage stay apart: skill 700 uses 1400
    // and 1401. Widening before doubling keeps a large id from wrapping.
    TakenSkillEntry& e =
        get_taken_skill_entry(get_agent_row(fight.damage_taken_by_skill, agent), uint64_t(skill_id) * 2 + (condition ? 1 : 0));
    e.damage += amount;
    e.hits += 1;
    e.max_hit = std::max(e.max_hit, amount);
}
