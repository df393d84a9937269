// Downs and deaths: the 10 s windows of incoming hits and health samples, the recap copied at a down
// or death, and the caps.
#include "feed/death_recap.h"
#include "tests/feed/record_builder.h"

namespace {

// SetUp opens a fight at 100000 with k_p1 in the squad. The tests then feed hits or health samples
// on k_p1, let it go down or die, and read the recap from the running fight.
class Recap : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        feed(squad_add(k_p1));
        // Gives the boss agent its species, which HitWindowEdges expects to find as the source of
        // the killing hit.
        feed(npc_name_record(k_boss, k_boss_species, "Boss"));
        strike(100000, k_p1, 100); // the fight runs from 100000
        engine().log_running = 1;  // keeps it running across the long event-time steps below
    }
    void incoming(uint64_t t, int32_t value, uint32_t skill = 9)
    {
        feed(Combat().at(t).from(k_boss).to_player(k_p1).val(value).sk(skill));
    }
    // State change 4 is a death and 5 a down. Both append to the same list and differ in the dead
    // field, so last_death() returns downs too.
    void dies(uint64_t t, bool dead = true) { feed(Combat().at(t).from(k_p1).state(dead ? 4 : 5)); }
    // Needs a running fight with at least one record, as back() on an empty vector is undefined.
    const DeathRecord& last_death() { return running()->deaths.back(); }
};

TEST_F(Recap, HitWindowEdges)
{
    const uint64_t t = 150000;
    // The window includes both ends. The hit 10001 ms before the death falls out, the one at
    // exactly 10000 stays as time -10000, and the one at the moment of death has time 0. Times in
    // the recap are relative to the death.
    incoming(t - 10001, 1, 11);
    incoming(t - 10000, 2, 12);
    incoming(t, 3, 13);
    dies(t);
    const DeathRecord& d = last_death();
    ASSERT_EQ(d.hits.size(), 2u);
    EXPECT_EQ(d.hits[0].time, -10000);
    EXPECT_EQ(d.hits[0].damage, 2);
    EXPECT_EQ(d.hits[1].time, 0);
    // The newest hit in the window is the one that names the skill and the source.
    EXPECT_EQ(d.skill_id, 13);
    EXPECT_EQ(d.source_species, int32_t(k_boss_species));
    EXPECT_EQ(d.dead, 1);
    EXPECT_EQ(d.agent, k_p1);
    EXPECT_EQ(d.time_from_start, 50000);
    // A fight's own record leaves the number at 0; merging into an aggregate numbers the deaths.
    EXPECT_EQ(d.fight_number, 0);
    const DefenceCounters* def = find_agent_row(running()->defence, k_p1);
    ASSERT_TRUE(def);
    EXPECT_EQ(def->deaths, 1);
}

TEST_F(Recap, HitsAfterTheDeathTimeAreNotInItsRecap)
{
    incoming(145000, 1, 11);
    incoming(150001, 2, 12); // arrives before the death record, with a later event time
    dies(150000);
    ASSERT_EQ(last_death().hits.size(), 1u);
    EXPECT_EQ(last_death().hits[0].time, -5000);
    EXPECT_EQ(last_death().skill_id, 11);
}

TEST_F(Recap, NewestThirtyHits)
{
    // The 45 hits lie from 9000 to 200 ms before the down, all inside the window, so only the cap
    // of 30 cuts. The oldest 15 go, which leaves skills 1015 to 1044.
    const uint64_t t = 150000;
    for (uint32_t i = 0; i < 45; ++i)
        incoming(t - 9000 + i * 200, 1, 1000 + i);
    dies(t, false);
    const DeathRecord& d = last_death();
    ASSERT_EQ(d.hits.size(), 30u);
    EXPECT_EQ(d.hits.front().skill_id, 1015);
    EXPECT_EQ(d.hits.back().skill_id, 1044);
    EXPECT_EQ(d.skill_id, 1044);
    EXPECT_EQ(d.dead, 0);
    EXPECT_EQ(row_of(running()->defence, k_p1).downs, 1);
}

TEST_F(Recap, ConditionKillingHit)
{
    feed(Combat().at(120000).from(k_boss).to_player(k_p1).tick_dmg(700, 737));
    dies(120000);
    EXPECT_EQ(last_death().skill_id, 737);
    EXPECT_EQ(last_death().condition, 1);
}

TEST_F(Recap, HealthSamplesKeepOneBeforeTheWindow)
{
    const uint64_t t = 150000;
    // Two samples are older than the window. Only the newer one stays, moved to the window's edge
    // at -10000, so that the health is known from the beginning of the recap.
    for (uint64_t ago : {15000, 12000, 5000}) {
        Combat c = Combat().at(t - ago).from(k_p1).state(8);
        // In state change 8 the health is carried in dst: 12000 ms before the death gives 10000 -
        // 1200 = 8800.
        c.dst = 10000 - ago / 10;
        feed(c);
    }
    dies(t);
    const DeathRecord& d = last_death();
    ASSERT_EQ(d.health.size(), 2u);
    EXPECT_EQ(d.health[0].time, -10000);
    EXPECT_EQ(d.health[0].health, 10000 - 1200);
    EXPECT_EQ(d.health[1].time, -5000);
    EXPECT_EQ(d.health[1].health, 10000 - 500);
}

TEST_F(Recap, NoHitsNoSamples)
{
    dies(130000);
    EXPECT_TRUE(last_death().hits.empty());
    EXPECT_TRUE(last_death().health.empty());
    EXPECT_EQ(last_death().skill_id, 0);
}

TEST_F(Recap, DownBeforeTheStartAndOutsideAFight)
{
    // One millisecond before the fight's start would give -1; the offset is held at 0.
    dies(99999);
    EXPECT_EQ(last_death().time_from_start, 0);
    // While the log flag is set the fight outlasts idle time, so it has to be cleared before
    // idle_out() can end the fight.
    engine().log_running = 0;
    idle_out();
    ASSERT_FALSE(running());
    dies(130000); // no fight: nothing to record into
    EXPECT_FALSE(running());
}

TEST_F(Recap, ThreeHundredDeathsPerFight)
{
    // The offsets run from 1 to 301. The cap drops the oldest record, so the list begins at 2,
    // while the death counter still reaches 301.
    for (uint64_t i = 0; i < 301; ++i)
        dies(100001 + i);
    ASSERT_EQ(running()->deaths.size(), 300u);
    EXPECT_EQ(running()->deaths.front().time_from_start, 2);
    EXPECT_EQ(running()->deaths.back().time_from_start, 301);
    EXPECT_EQ(row_of(running()->defence, k_p1).deaths, 301);
}

TEST(RecapWindows, PruneOnPush)
{
    std::vector<HitSample> hits;
    push_recent_hit(hits, HitSample{1000, 1, 1, 0, 0}, 1000);
    push_recent_hit(hits, HitSample{5000, 2, 1, 0, 0}, 5000);
    push_recent_hit(hits, HitSample{11000, 3, 1, 0, 0}, 11000); // 1000 is exactly at the edge
    EXPECT_EQ(hits.size(), 3u);
    // At 11001 the hit from 1000 is 10001 ms old and goes as the new one comes in, so the size
    // stays 3.
    push_recent_hit(hits, HitSample{11001, 4, 1, 0, 0}, 11001);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits.front().skill_id, 2);

    std::vector<HealthSample> samples;
    for (int64_t t : {1000, 2000, 3000})
        push_health_sample(samples, HealthSample{t, t}, t);
    push_health_sample(samples, HealthSample{11500, 1}, 11500); // one old sample: it stays
    EXPECT_EQ(samples.size(), 4u);
    // The edge is now 3500, so 1000 and 2000 go, and 3000, 11500 and 13500 remain.
    push_health_sample(samples, HealthSample{13500, 1}, 13500); // three old: the newest of them stays
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples.front().time, 3000);
}

TEST_F(Recap, SquadAndPetHitsAreNotInTheWindow)
{
    feed(squad_add(k_p2));
    // Ties instance 9 to k_p2, so that the pet's hit below, which names only its owner's instance,
    // can be traced to the squad.
    feed(Combat().at(1).from(k_p2).inst(9).state(8));
    feed(Combat().at(120000).from(k_p2).to_player(k_p1).val(50));
    feed(Combat().at(120000).from_pet(7777, 9).to_player(k_p1).val(50));
    // The squad's hits must not even create an entry for k_p1.
    EXPECT_FALSE(engine().recent_hits.count(k_p1));
}

} // namespace
