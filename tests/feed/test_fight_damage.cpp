// Player damage tables: the two damage sets, skill groups and their counters, the per-second series
// and its bounds, and the exchange of the two sets.
#include "feed/fight_lifecycle.h"
#include "feed/fight_tables.h"
#include "tests/feed/record_builder.h"

namespace {

// The tests feed hits of k_p1 and read its row in the running fight's two parallel damage sets.
// One counts the full value of a hit, the other only what is left after barrier.
class Damage : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        feed(squad_add(k_p1));
        // Ties instance 7 to k_p1, so that pet hits can be credited to their owner. This record
        // does not open a fight: the fights below start with their first hit.
        feed(Combat().at(1).from(k_p1).inst(7).state(8));
    }
    // Both accessors need a running fight in which k_p1 was the first player to hit, since they
    // read position 0; at() throws when there is no row yet.
    const PlayerDamage& with_barrier() { return running()->players.at(0); }
    const PlayerDamage& without_barrier() { return running()->players_no_barrier.at(0); }
};

TEST_F(Damage, BarrierSplitsTheTwoSets)
{
    struct Case {
        int32_t value;
        uint32_t barrier;
        int64_t set_a;
        int64_t set_b;
    };
    // The second set gets the value minus barrier, but never less than 0: 1000 with 300 barrier
    // gives 700, and 200 with 300 gives 0, not -100.
    for (const Case c : {Case{1000, 300, 1000, 700}, Case{200, 300, 200, 0}, Case{500, 0, 500, 500}}) {
        // Starts each case without a fight, so that the totals come from one hit alone.
        reset_live_engine();
        feed(Combat().at(100000).from(k_p1).to_npc(k_boss).val(c.value).barrier(c.barrier).sk(5));
        ASSERT_TRUE(running());
        EXPECT_EQ(with_barrier().total, c.set_a);
        EXPECT_EQ(without_barrier().total, c.set_b);
        EXPECT_EQ(indexed_sum_of(running()->species_damage, k_boss_species), c.set_a);
        EXPECT_EQ(indexed_sum_of(running()->species_damage_no_barrier, k_boss_species), c.set_b);
        EXPECT_EQ(indexed_sum_of(running()->agent_damage_no_barrier, k_boss), c.set_b);
        // The hit counts in both sets, also when nothing of it reached health.
        EXPECT_EQ(with_barrier().skill_groups.at(0).targets.at(0).hits, 1);
        EXPECT_EQ(without_barrier().skill_groups.at(0).targets.at(0).hits, 1);
        EXPECT_EQ(without_barrier().skill_groups.at(0).targets.at(0).max_hit, c.set_b);
    }
}

TEST_F(Damage, StrikeCountersAndConditionTicks)
{
    // Result 1 is a critical hit and result 2 below a glancing one. The position flags are set on
    // the first strike only, so each of their counters must be 1 after two strikes.
    Combat crit = Combat().at(100000).from(k_p1).to_npc(k_boss).val(800).sk(5).res(1);
    crit.flanking = 1;
    crit.ninety = 1;
    crit.moving = 1;
    feed(crit);
    feed(Combat().at(100100).from(k_p1).to_npc(k_boss).val(300).sk(5).res(2));
    feed(Combat().at(100200).from(k_p1).to_npc(k_boss).tick_dmg(5000, 736));
    const PlayerDamage& pd = with_barrier();
    // 800 + 300 from strikes is the power part and the tick of 5000 the condition part, together
    // 6100.
    EXPECT_EQ(pd.total, 6100);
    EXPECT_EQ(pd.power, 1100);
    EXPECT_EQ(pd.condition, 5000);
    ASSERT_EQ(pd.skill_groups.size(), 2u);
    const SkillStats& s = pd.skill_groups[0].targets.at(0);
    EXPECT_EQ(s.hits, 2);
    EXPECT_EQ(s.crits, 1);
    EXPECT_EQ(s.glances, 1);
    EXPECT_EQ(s.flanking, 1);
    EXPECT_EQ(s.ninety, 1);
    EXPECT_EQ(s.moving, 1);
    EXPECT_EQ(s.max_hit, 800);
    // Condition damage gets a group of its own under the buff's id. A tick counts as a hit but
    // leaves max_hit at 0, which is kept for strikes.
    const SkillGroup& tick_group = pd.skill_groups[1];
    EXPECT_EQ(tick_group.condition, 1);
    EXPECT_EQ(tick_group.skill_id, 736u);
    EXPECT_EQ(tick_group.targets.at(0).damage, 5000);
    EXPECT_EQ(tick_group.targets.at(0).hits, 1);
    EXPECT_EQ(tick_group.targets.at(0).max_hit, 0);
}

TEST_F(Damage, StrikeResultsThatAreNotHits)
{
    feed(Combat().at(100000).from(k_p1).to_npc(k_boss).val(100).sk(5));
    // None of these results adds damage or a hit, although each record carries a value of 100; the
    // same goes for the strike with value 0 after them.
    for (uint8_t r : {3, 4, 6, 7, 11, 200})
        feed(Combat().at(100100).from(k_p1).to_npc(k_boss).val(100).sk(5).res(r));
    feed(Combat().at(100100).from(k_p1).to_npc(k_boss).val(0).sk(5));
    // These results do count, at 10 each. With the first strike that makes 100 + 3 * 10 = 130
    // damage in 4 hits.
    for (uint8_t r : {5, 8, 9})
        feed(Combat().at(100100).from(k_p1).to_npc(k_boss).val(10).sk(5).res(r));
    // Neither a cast start nor a buff application (a duration in value, no tick damage) is a strike.
    feed(Combat().at(100100).from(k_p1).to_npc(k_boss).val(900).sk(5).act(1));
    Combat application = Combat().at(100100).from(k_p1).to_npc(k_boss).val(3000).sk(740);
    application.buff = 1;
    feed(application);
    EXPECT_EQ(with_barrier().total, 130);
    // A single group shows that the application of buff 740 did not create an empty one.
    EXPECT_EQ(with_barrier().skill_groups.size(), 1u);
    EXPECT_EQ(with_barrier().skill_groups.at(0).targets.at(0).hits, 4);
}

TEST_F(Damage, FlankingAndPositionCountOnlyOnStrikes)
{
    Combat condition_tick = Combat().at(100000).from(k_p1).to_npc(k_boss).tick_dmg(400, 736);
    condition_tick.flanking = 1;
    condition_tick.ninety = 1;
    condition_tick.moving = 1;
    feed(condition_tick);
    const SkillStats& s = with_barrier().skill_groups.at(0).targets.at(0);
    EXPECT_EQ(s.damage, 400);
    EXPECT_EQ(s.flanking, 0);
    EXPECT_EQ(s.ninety, 0);
    EXPECT_EQ(s.moving, 0);
}

TEST_F(Damage, PetAndOwnerGroupsAndTwoSpecies)
{
    feed(Combat().at(100000).from(k_p1).to_npc(k_boss).val(100).sk(5));
    // The pet names instance 7 as its owner, so its damage goes to k_p1. The skill is the same,
    // but pet hits are kept in a separate group marked minion.
    feed(Combat().at(100000).from_pet(9000, 7).to_npc(k_boss).val(40).sk(5));
    feed(Combat().at(100000).from(k_p1).to_npc(k_add, k_add_species).val(60).sk(5));
    const PlayerDamage& pd = with_barrier();
    ASSERT_EQ(pd.skill_groups.size(), 2u);
    EXPECT_EQ(pd.skill_groups[0].minion, 0);
    EXPECT_EQ(pd.skill_groups[1].minion, 1);
    // Within a group the damage is split by target species, in the order in which they were first
    // hit.
    ASSERT_EQ(pd.skill_groups[0].targets.size(), 2u);
    EXPECT_EQ(pd.skill_groups[0].targets[0].target_species, k_boss_species);
    EXPECT_EQ(pd.skill_groups[0].targets[1].target_species, k_add_species);
    // The index maps a group key to the group's position in skill_groups, so the pet's group,
    // created second, is at 1.
    EXPECT_EQ(pd.skill_group_index.at(skill_group_key(5, 1, 0)), 1u);
    // The NPC learnt from the hit, with its species and no name.
    ASSERT_TRUE(engine().npc_names.count(k_add));
    EXPECT_EQ(engine().npc_names[k_add].species, int32_t(k_add_species));
    EXPECT_EQ(engine().npc_names[k_add].name, "");
}

TEST_F(Damage, SecondsOfTheSeries)
{
    strike(100000, k_p1, 10);
    strike(101500, k_p1, 20);
    strike(99000, k_p1, 5); // older than the start: counts, in second 0
    const PlayerDamage& pd = with_barrier();
    EXPECT_EQ(pd.total, 35);
    ASSERT_TRUE(pd.seconds);
    ASSERT_EQ(pd.seconds->size(), 1u);
    EXPECT_EQ(pd.seconds->at(0).first, 0);
    // Second 0 holds 10 plus the 5 from before the start, and 101500 is 1500 ms in, which is
    // second 1.
    EXPECT_EQ(pd.seconds->at(0).values, (std::vector<int64_t>{15, 20}));
    EXPECT_EQ(sum_target_damage_in_seconds(pd, k_boss_species, 0, 0), 15);
    EXPECT_EQ(sum_target_damage_in_seconds(pd, k_boss_species, 1, 1), 20);
    // A range that ends before it begins sums to 0, and one that reaches beyond the series on both
    // sides is cut to what exists.
    EXPECT_EQ(sum_target_damage_in_seconds(pd, k_boss_species, 2, 1), 0);
    EXPECT_EQ(sum_target_damage_in_seconds(pd, k_add_species, 0, 5), 0);
    EXPECT_EQ(sum_target_damage_in_seconds(pd, k_boss_species, -100, 1000000000), 35);
}

TEST_F(Damage, ASeriesStopsADayAfterTheStart)
{
    // A day-long fight: a hit every 80 s keeps it running while a log runs.
    engine().log_running = 1;
    const uint64_t start = 100000, day = 86400000;
    strike(start, k_p1, 10);
    // 1080 steps of 80 s are exactly one day, so the last of these hits falls in second 86400.
    // Together with the 20 below, that second holds 21.
    for (uint64_t k = 1; k <= 1080; ++k)
        strike(start + k * 80000, k_p1, 1);
    strike(start + day + 999, k_p1, 20);   // second 86400: still in the series
    strike(start + day + 1000, k_p1, 30);  // second 86401: only in the totals
    strike(start + day + 50000, k_p1, 40);
    ASSERT_TRUE(running());
    EXPECT_EQ(running()->start, int64_t(start));
    const PlayerDamage& pd = with_barrier();
    EXPECT_EQ(pd.total, 10 + 1080 + 20 + 30 + 40);
    ASSERT_EQ(pd.seconds->size(), 1u);
    EXPECT_EQ(pd.seconds->at(0).first, 0);
    // Seconds are counted from 0 and the last one is included, hence the one extra value.
    EXPECT_EQ(pd.seconds->at(0).values.size(), size_t(k_max_fight_second) + 1);
    EXPECT_EQ(sum_target_damage_in_seconds(pd, k_boss_species, k_max_fight_second, k_max_fight_second), 21);
}

TEST_F(Damage, SwapDamageSetsTwiceIsTheIdentity)
{
    engine().merge_trash = 0;
    feed(Combat().at(100000).from(k_p1).to_npc(k_boss).val(1000).barrier(300));
    advance(4000);
    feed(Combat().at(104000).from(k_p1).to_npc(k_boss).val(1000).barrier(300));
    idle_out();
    feed(Combat().at(200000).from(k_p1).to_npc(k_boss).val(500).barrier(500));
    // The total view is filled by hand with different totals in its two sets, so that a missed
    // exchange shows.
    engine().total_view = std::make_unique<FightRecord>();
    engine().total_view->players.emplace_back().total = 1;
    engine().total_view->players_no_barrier.emplace_back().total = 2;

    // These are the four places in which the swap must exchange the sets. The pointers are taken
    // once and read before and after it, so the tables have to change places inside the records
    // while the records stay where they are.
    const FightRecord* fights[] = {running(), &history(0), engine().overall_total.get(), engine().total_view.get()};
    auto totals = [&] {
        std::vector<std::pair<int64_t, int64_t>> v;
        for (const FightRecord* f : fights)
            v.emplace_back(f->players.at(0).total, f->players_no_barrier.at(0).total);
        return v;
    };
    const auto before = totals();
    swap_damage_sets(engine());
    const auto swapped = totals();
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(swapped[i].first, before[i].second) << i;
        EXPECT_EQ(swapped[i].second, before[i].first) << i;
    }
    // While swapped, the target is still read from the set that counts barrier.
    engine().damage_sets_swapped = 1;
    EXPECT_EQ(get_fight_target_id(engine(), *running()), int32_t(k_boss_species));
    engine().damage_sets_swapped = 0;
    swap_damage_sets(engine());
    // Two swaps restore each total. The finished fight had two hits of 1000 with 300 barrier each,
    // hence 2000 and 2 * 700 = 1400.
    EXPECT_EQ(totals(), before);
    EXPECT_EQ(indexed_sum_of(history(0).species_damage, k_boss_species), 2000);
    EXPECT_EQ(indexed_sum_of(history(0).species_damage_no_barrier, k_boss_species), 1400);
}

TEST(IndexedSum, KeepsFirstUseOrderPastTheScanLimit)
{
    IndexedSum32 sums;
    for (uint32_t round = 0; round < 3; ++round)
        for (uint32_t k = 40; k-- > 0;)
            add_to_indexed_sum(sums, k * 7, int64_t(k) + round);
    ASSERT_EQ(sums.entries.size(), 40u);
    EXPECT_EQ(sums.entries.front().key, 39u * 7);
    EXPECT_EQ(sums.entries.back().key, 0u);
    EXPECT_EQ(indexed_sum_of(sums, 10 * 7), 3 * 10 + 3);
    // Reading a key that was never added gives 0.
    EXPECT_EQ(indexed_sum_of(sums, 1), 0);
    // A copy has to work on its own entries: adding 100 to it changes its sum for key 35 and
    // leaves the original at 18.
    IndexedSum32 copy = sums;
    add_to_indexed_sum(copy, 5 * 7, 100);
    EXPECT_EQ(indexed_sum_of(copy, 5 * 7), 3 * 5 + 3 + 100);
    EXPECT_EQ(indexed_sum_of(sums, 5 * 7), 3 * 5 + 3);
}

} // namespace
