// Fight aggregation: durations and second offsets, fight numbers on deaths, the boss-species bit,
// the summed tables, and the merges that close_current_fight performs.
#include "feed/fight_aggregate.h"
#include "feed/fight_lifecycle.h"
#include "feed/fight_tables.h"
#include "feed/player_series.h"
#include "tests/feed/record_builder.h"

namespace {

class Aggregate : public EngineTest {
protected:
    // A plain fight of the given span with one player hit in its second 0 and its last second.
    static FightPtr plain_fight(int64_t start, int64_t span, uint64_t player = k_p1, uint32_t species = k_add_species)
    {
        auto f = std::make_unique<FightRecord>();
        f->start = f->buff_time = f->combat_start = start;
        f->end = start + span;
        const uint32_t p = get_player_position(*f, player);
        HitContext hit;
        hit.target_species = species;
        hit.target_agent = k_add;
        hit.skill_id = 5;
        hit.group_key = skill_group_key(5, 0, 0);
        hit.second = 0;
        register_player_hit(*f, p, hit, 100, 0);
        hit.second = fight_second_of(*f, f->end);
        register_player_hit(*f, p, hit, 10, 0);
        return f;
    }
    // A hit of the fight's first player on another agent, in the fight's second 0.
    static void hit_other(FightRecord& f, uint64_t agent, uint32_t species, uint32_t skill, int64_t amount)
    {
        HitContext hit;
        hit.target_species = species;
        hit.target_agent = agent;
        hit.skill_id = skill;
        hit.group_key = skill_group_key(skill, 0, 0);
        register_player_hit(f, 0, hit, amount, 0);
    }
    static DeathRecord death(int64_t at)
    {
        DeathRecord d;
        d.time_from_start = at;
        d.agent = k_p1;
        d.dead = 1;
        return d;
    }
};

TEST_F(Aggregate, DurationsAndSecondOffsets)
{
    FightPtr a = create_aggregate_fight(k_fight_trash, 5000, "Trash");
    EXPECT_EQ(a->merged_count, 0);
    EXPECT_EQ(a->closed, 1);
    EXPECT_EQ(a->buff_time, 5000);

    FightPtr short_fight = plain_fight(10000, 400);
    merge_fight_into(engine(), *a, *short_fight);
    EXPECT_EQ(a->duration_sum, 1000);
    EXPECT_EQ(a->seconds_sum, 2);
    EXPECT_EQ(a->combat_duration_sum, 1000);
    EXPECT_EQ(a->buff_time_sum, 400); // the fight's own time, whatever time its boons were booked to

    FightPtr longer = plain_fight(20000, 12345);
    merge_fight_into(engine(), *a, *longer);
    EXPECT_EQ(a->duration_sum, 1000 + 12345);
    EXPECT_EQ(a->seconds_sum, 2 + 13);
    EXPECT_EQ(a->merged_count, 2);
    EXPECT_EQ(a->start, 5000);
    EXPECT_EQ(a->end, 32345);

    // The first fight's seconds sit at 0, the second's from 2 on (its second 12 at 14).
    const PlayerDamage& pd = a->players.at(0);
    std::vector<int64_t> series;
    collect_player_second_series(pd, size_t(a->seconds_sum), [](uint32_t) { return true; }, series);
    std::vector<int64_t> want(15, 0);
    want[0] = 110; // the 400 ms fight's first and last hit share its second 0
    want[2] = 100;
    want[14] = 10;
    EXPECT_EQ(series, want);
    EXPECT_EQ(sum_target_damage_in_seconds(pd, k_add_species, 0, 0), 110);
    EXPECT_EQ(pd.total, 220);

    // An aggregate merged into another brings its own sums.
    FightPtr total = create_aggregate_fight(k_fight_total, 0, "Gesamt");
    merge_fight_into(engine(), *total, *a);
    merge_fight_into(engine(), *total, *a); // twice is twice
    EXPECT_EQ(total->duration_sum, 2 * (1000 + 12345));
    EXPECT_EQ(total->seconds_sum, 30);
    EXPECT_EQ(total->merged_count, 4);
    EXPECT_EQ(total->players.at(0).total, 440);
    EXPECT_EQ(sum_target_damage_in_seconds(total->players.at(0), k_add_species, 15 + 14, 15 + 14), 10);
    EXPECT_EQ(sum_target_damage_in_seconds(total->players.at(0), k_add_species, 0, 1000), 440);
    EXPECT_EQ(total->start, 0);
    // The merged aggregate is left as it was.
    EXPECT_EQ(a->players.at(0).total, 220);
}

TEST_F(Aggregate, FightNumbersOnDeaths)
{
    FightPtr trash = create_aggregate_fight(k_fight_trash, 0, "Trash");
    for (int n = 0; n < 3; ++n) {
        FightPtr f = plain_fight(10000 * (n + 1), 4000);
        f->deaths.push_back(death(100));
        f->deaths.push_back(death(200));
        merge_fight_into(engine(), *trash, *f);
    }
    ASSERT_EQ(trash->deaths.size(), 6u);
    EXPECT_EQ(trash->deaths[5].fight_number, 3); // the third fight's second death
    EXPECT_EQ(trash->deaths[5].time_from_start, 200);
    EXPECT_EQ(trash->deaths[0].fight_number, 1);

    FightPtr total = create_aggregate_fight(k_fight_total, 0, "Gesamt");
    FightPtr before = plain_fight(0, 4000);
    before->deaths.push_back(death(1));
    merge_fight_into(engine(), *total, *before);
    merge_fight_into(engine(), *total, *trash);
    ASSERT_EQ(total->deaths.size(), 7u);
    EXPECT_EQ(total->deaths[0].fight_number, 1);
    EXPECT_EQ(total->deaths[1].fight_number, 1 + 1);
    EXPECT_EQ(total->deaths[6].fight_number, 3 + 1);

    // The aggregate keeps its newest 300.
    FightPtr many = plain_fight(0, 4000);
    for (int i = 0; i < 299; ++i)
        many->deaths.push_back(death(1000 + i));
    merge_fight_into(engine(), *total, *many);
    ASSERT_EQ(total->deaths.size(), 300u);
    EXPECT_EQ(total->deaths.back().time_from_start, 1298);
}

TEST_F(Aggregate, BossTargetCarriesBit31)
{
    FightPtr boss = plain_fight(0, 5000, k_p1, 1234);
    boss->boss = 1;
    boss->target_species = 1234;
    hit_other(*boss, k_add, k_add_species, 6, 50);

    FightPtr total = create_aggregate_fight(k_fight_total, 0, "Gesamt");
    merge_fight_into(engine(), *total, *boss);
    const uint32_t marked = 1234u | 0x80000000u;
    EXPECT_EQ(indexed_sum_of(total->species_damage, marked), 110);
    EXPECT_EQ(indexed_sum_of(total->species_damage, 1234), 0);
    EXPECT_EQ(indexed_sum_of(total->species_damage, k_add_species), 50);
    EXPECT_EQ(indexed_sum_of(total->species_damage_no_barrier, marked), 110);
    const PlayerDamage& pd = total->players.at(0);
    EXPECT_EQ(indexed_sum_of(pd.species_damage, marked), 110);
    EXPECT_EQ(pd.skill_groups.at(0).targets.at(0).target_species, marked);
    EXPECT_EQ(pd.skill_groups.at(1).targets.at(0).target_species, k_add_species);
    EXPECT_EQ(sum_target_damage_in_seconds(pd, marked, 0, 10), 110);
    EXPECT_EQ(total->has_boss_target, 1);
    EXPECT_EQ(total->boss_duration_sum, 5000);
    EXPECT_EQ(total->boss_combat_duration_sum, 5000);

    // Merged on as part of an aggregate, the keys stay as they are (no second marking).
    FightPtr outer = create_aggregate_fight(k_fight_total, 0, "Gesamt");
    merge_fight_into(engine(), *outer, *total);
    EXPECT_EQ(indexed_sum_of(outer->species_damage, marked), 110);
    EXPECT_EQ(outer->has_boss_target, 1);
    EXPECT_EQ(outer->boss_duration_sum, 5000);

    // The same fight without a log: no mark.
    boss->boss = 0;
    FightPtr plain_total = create_aggregate_fight(k_fight_total, 0, "Gesamt");
    merge_fight_into(engine(), *plain_total, *boss);
    EXPECT_EQ(indexed_sum_of(plain_total->species_damage, 1234), 110);
    EXPECT_EQ(plain_total->has_boss_target, 0);
    EXPECT_EQ(plain_total->boss_duration_sum, 0);
}

TEST_F(Aggregate, TablesAreSummed)
{
    FightPtr f = plain_fight(0, 4000);
    add_damage_taken(*f, k_p1, 9, 0, 300);
    add_damage_taken(*f, k_p1, 9, 0, 500);
    get_agent_row(f->breakbar, k_p1).value = 40;
    get_agent_row(f->defence, k_p1).dodges = 2;
    CleanseEntry& ce = get_cleanse_entry(get_cleanse_counters(f->cleanses, k_p1), 736 * 4 + 0);
    ce.count = 1;
    ce.removed_ms = 3000;
    f->boon_uptime[k_p1][740] = BuffUptime{1000, 5000};
    f->boon_by_source[k_p2][BuffTargetKey{740, k_p1}] = 700;
    f->roster = {k_p1, k_p2};

    FightPtr a = create_aggregate_fight(k_fight_total, 0, "Gesamt");
    merge_fight_into(engine(), *a, *f);
    merge_fight_into(engine(), *a, *f);
    EXPECT_EQ(row_of(a->damage_taken, k_p1).total, 1600);
    EXPECT_EQ(row_of(a->damage_taken, k_p1).hits, 4);
    const TakenSkillEntry& t = row_of(a->damage_taken_by_skill, k_p1).entries.at(0);
    EXPECT_EQ(t.damage, 1600);
    EXPECT_EQ(t.max_hit, 500);
    EXPECT_EQ(row_of(a->breakbar, k_p1).value, 80);
    EXPECT_EQ(row_of(a->defence, k_p1).dodges, 4);
    EXPECT_EQ(row_of(a->cleanses, k_p1).entries.at(0).removed_ms, 6000);
    EXPECT_EQ(a->boon_uptime[k_p1][740].stack_ms, 10000);
    EXPECT_EQ((a->boon_by_source[k_p2][BuffTargetKey{740, k_p1}]), 1400);
    EXPECT_EQ(a->roster.size(), 2u);
    // No boss fight merged: no boss-condition entry.
    EXPECT_FALSE(a->condition_uptime.count(0));
    EXPECT_EQ(a->boss_condition_basis, 0);
}

TEST_F(Aggregate, BossConditionsGoUnderTargetZero)
{
    feed(npc_name_record(k_add, k_add_species, "Ziel"));
    FightPtr f = plain_fight(0, 400);
    f->boss = 1;
    f->condition_uptime[k_add][736] = BuffUptime{300, 900};
    f->condition_uptime[k_boss][736] = BuffUptime{1, 1};
    f->condition_by_source[k_p1][BuffTargetKey{736, k_add}] = 600;
    f->condition_by_source[k_p1][BuffTargetKey{736, k_boss}] = 5;
    FightPtr a = create_aggregate_fight(k_fight_total, 0, "Gesamt");
    merge_fight_into(engine(), *a, *f);
    EXPECT_EQ(a->condition_uptime.at(0).at(736).stack_ms, 900);
    EXPECT_EQ((a->condition_by_source[k_p1][BuffTargetKey{736, 0}]), 600);
    EXPECT_EQ(a->boss_condition_basis, 1000);
    FightPtr outer = create_aggregate_fight(k_fight_total, 0, "Gesamt");
    merge_fight_into(engine(), *outer, *a);
    EXPECT_EQ(outer->condition_uptime.at(0).at(736).uptime_ms, 300);
    EXPECT_EQ(outer->boss_condition_basis, 1000);

    // A boss of two phases, each a body of its name that the squad fought in turn: both bodies'
    // conditions and shares go under target 0.
    constexpr uint64_t k_second_phase = 5003;
    feed(npc_name_record(k_second_phase, k_add_species, "Ziel"));
    FightPtr phases = plain_fight(0, 20000);
    phases->boss = 1;
    hit_other(*phases, k_second_phase, k_add_species, 5, 500);
    get_agent_row(phases->hit_spans, k_add) = HitSpan{k_add, 0, 8000};
    get_agent_row(phases->hit_spans, k_second_phase) = HitSpan{k_second_phase, 12000, 20000};
    phases->condition_uptime[k_add][736] = BuffUptime{3000, 6000};
    phases->condition_uptime[k_second_phase][736] = BuffUptime{4000, 4000};
    phases->condition_by_source[k_p1][BuffTargetKey{736, k_add}] = 6000;
    phases->condition_by_source[k_p2][BuffTargetKey{736, k_second_phase}] = 4000;
    FightPtr total = create_aggregate_fight(k_fight_total, 0, "Gesamt");
    merge_fight_into(engine(), *total, *phases);
    EXPECT_EQ(total->condition_uptime.at(0).at(736).uptime_ms, 3000 + 4000);
    EXPECT_EQ(total->condition_uptime.at(0).at(736).stack_ms, 6000 + 4000);
    EXPECT_EQ((total->condition_by_source[k_p1][BuffTargetKey{736, 0}]), 6000);
    EXPECT_EQ((total->condition_by_source[k_p2][BuffTargetKey{736, 0}]), 4000);
    EXPECT_EQ(total->boss_condition_basis, 20000);
}

TEST_F(Aggregate, AggregateSeriesAreBounded)
{
    // A plain fight never takes more slots than its series can hold.
    FightPtr huge = plain_fight(0, 3 * 86400000LL);
    FightPtr a = create_aggregate_fight(k_fight_total, 0, "Gesamt");
    merge_fight_into(engine(), *a, *huge);
    EXPECT_EQ(a->seconds_sum, k_max_fight_second + 1);
    EXPECT_EQ(a->duration_sum, 3 * 86400000LL);
    // Past a week of merged seconds the aggregate's series stops growing; totals go on.
    a->seconds_sum = k_max_aggregate_second - 1;
    FightPtr next = plain_fight(0, 5000);
    merge_fight_into(engine(), *a, *next);
    // The next fight's second 0 is the last second kept; its last hit (second 5) is cut.
    EXPECT_EQ(sum_target_damage_in_seconds(a->players.at(0), k_add_species, k_max_aggregate_second - 1,
                                           k_max_aggregate_second + 10),
              100);
    EXPECT_EQ(a->players.at(0).total, 220);
}

TEST_F(Aggregate, ClosingWhileTheSetsAreSwappedStaysConsistent)
{
    feed(squad_add(k_p1));
    feed(Combat().at(100000).from(k_p1).to_npc(k_boss).val(1000).barrier(400));
    advance(4000);
    feed(Combat().at(104000).from(k_p1).to_npc(k_boss).val(1000).barrier(400));
    swap_damage_sets(engine());
    engine().damage_sets_swapped = 1;
    close_current_fight(engine());
    swap_damage_sets(engine());
    engine().damage_sets_swapped = 0;
    ASSERT_TRUE(engine().overall_total);
    EXPECT_EQ(engine().overall_total->players.at(0).total, 2000);
    EXPECT_EQ(engine().overall_total->players_no_barrier.at(0).total, 1200);
    EXPECT_EQ(history(0).players.at(0).total, 2000);
}

} // namespace

// Merges add: the power and condition split of players and of damage taken, and the combat span
// counted from the combat start (which lies before the first hit), not from the fight's start.
TEST_F(Aggregate, MergesAddSplitsAndCountCombatFromItsStart)
{
    FightPtr a = create_aggregate_fight(k_fight_trash, 5000, "Trash");
    for (int64_t start : {10000, 40000}) {
        FightPtr f = plain_fight(start, 10000);
        f->combat_start = start - 2500;
        f->players.at(0).power = 70;
        f->players.at(0).condition = 40;
        DamageTakenRow& taken = get_agent_row(f->damage_taken, k_p1);
        taken.total = 30;
        taken.power = 20;
        taken.condition = 10;
        taken.hits = 3;
        merge_fight_into(engine(), *a, *f);
    }
    EXPECT_EQ(a->duration_sum, 2 * 10000);
    EXPECT_EQ(a->combat_duration_sum, 2 * 12500);
    EXPECT_EQ(a->players.at(0).power, 140);
    EXPECT_EQ(a->players.at(0).condition, 80);
    const DamageTakenRow& taken = get_agent_row(a->damage_taken, k_p1);
    EXPECT_EQ(taken.total, 60);
    EXPECT_EQ(taken.power, 40);
    EXPECT_EQ(taken.condition, 20);
    EXPECT_EQ(taken.hits, 6);
}
