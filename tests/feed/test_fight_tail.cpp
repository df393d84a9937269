// What comes past a running fight's last squad hit (the squad feed is late, and the fight stays open
// for its idle time): it counts once a later squad hit reaches past it and is dropped when the fight
// closes without one; what lies before the fight's start never counts. Damage taken, the defence
// counters, and the boons and conditions the trackers book.
#include "tests/feed/record_builder.h"

namespace {

constexpr uint32_t k_tail_fury = 725, k_tail_bleeding = 736;

class FightTimeTail : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        feed(squad_add(k_p1, "Eins"));
    }
    void taken(uint64_t t, int32_t value, uint32_t skill) { feed(Combat().at(t).from(k_boss).to_player(k_p1).val(value).sk(skill)); }
    void defended(uint64_t t, uint8_t result) { feed(Combat().at(t).from(k_boss).to_player(k_p1).res(result).sk(9)); }
    void dodged(uint64_t t) { feed(Combat().at(t).from(k_p1).sk(65001).act(1)); }
    void buff(uint64_t t, uint64_t dst, uint32_t id, int32_t duration)
    {
        Combat c = Combat().at(t).from(k_p1).sk(id).val(duration);
        c.dst = dst;
        c.buff = 1;
        feed(c);
    }
    void all_removed(uint64_t t, uint64_t lost, uint32_t id)
    {
        Combat c = Combat().at(t).from(lost).sk(id).val(1);
        c.dst = k_p1;
        c.buff = 1;
        c.buffremove = 1;
        feed(c);
    }
    static DefenceCounters defence_of(const FightRecord& f)
    {
        const DefenceCounters* d = find_agent_row(f.defence, k_p1);
        return d ? *d : DefenceCounters{};
    }
    static DamageTakenRow taken_of(const FightRecord& f)
    {
        const DamageTakenRow* r = find_agent_row(f.damage_taken, k_p1);
        return r ? *r : DamageTakenRow{};
    }
};

TEST_F(FightTimeTail, TakenAndDefenceCountOnceALaterSquadHitReachesPastThem)
{
    strike(1000, k_p1, 100);
    taken(900, 50, 6); // before the fight's first hit
    strike(4000, k_p1, 100);
    taken(4500, 400, 7);
    defended(4600, 3);
    dodged(4700);
    defended(4800, 4);
    defended(4900, 6);
    taken(5000, 800, 8);
    ASSERT_TRUE(running());
    EXPECT_EQ(taken_of(*running()).hits, 0) << "past the last squad hit: not yet";
    EXPECT_EQ(defence_of(*running()).blocks, 0);

    strike(4800, k_p1, 100); // reaches past the first four, not the last two
    DamageTakenRow t = taken_of(*running());
    EXPECT_EQ(t.total, 400);
    EXPECT_EQ(t.hits, 1);
    DefenceCounters d = defence_of(*running());
    EXPECT_EQ(d.blocks, 1);
    EXPECT_EQ(d.dodges, 1);
    EXPECT_EQ(d.evades, 1);
    EXPECT_EQ(d.invulnerable, 0);
    const DamageTakenBySkill* skills = find_agent_row(running()->damage_taken_by_skill, k_p1);
    ASSERT_NE(skills, nullptr);
    ASSERT_EQ(skills->entries.size(), 1u);
    EXPECT_EQ(skills->entries[0].key, 7u * 2);

    // The fight closes without another squad hit: the rest never counts.
    idle_out();
    ASSERT_EQ(running(), nullptr);
    ASSERT_EQ(history_size(), 1u);
    t = taken_of(history(0));
    EXPECT_EQ(t.total, 400);
    EXPECT_EQ(t.hits, 1);
    d = defence_of(history(0));
    EXPECT_EQ(d.invulnerable, 0);
    EXPECT_EQ(d.blocks + d.dodges + d.evades, 3);

    // Nor does it reach into the next fight.
    strike(20000, k_p1, 100);
    strike(24000, k_p1, 100);
    EXPECT_EQ(taken_of(*running()).hits, 0);
    EXPECT_EQ(defence_of(*running()).invulnerable, 0);
}

TEST_F(FightTimeTail, BoonsAndConditionsAreBookedOverTheFightsOwnTime)
{
    strike(1000, k_p1, 100);
    buff(1000, k_p1, k_tail_fury, 10000);
    buff(1000, k_boss, k_tail_bleeding, 10000);
    strike(3000, k_p1, 100);
    // Both trackers run to 6000: only up to the last squad hit so far is booked.
    all_removed(6000, k_p1, k_tail_fury);
    all_removed(6000, k_boss, k_tail_bleeding);
    ASSERT_TRUE(running());
    EXPECT_EQ(running()->boon_uptime.at(k_p1).at(k_tail_fury).uptime_ms, 2000);
    EXPECT_EQ(running()->condition_uptime.at(k_boss).at(k_tail_bleeding).uptime_ms, 2000);

    strike(5000, k_p1, 100); // the fight's time grows to 5000; 5000 to 6000 never gets a hit
    EXPECT_EQ(running()->boon_uptime.at(k_p1).at(k_tail_fury).uptime_ms, 4000);
    idle_out();
    ASSERT_EQ(history_size(), 1u);
    const FightRecord& f = history(0);
    EXPECT_EQ(f.end - f.start, 4000);
    EXPECT_EQ(f.boon_uptime.at(k_p1).at(k_tail_fury).uptime_ms, 4000);
    EXPECT_EQ(f.boon_by_source.at(k_p1).at(BuffTargetKey{k_tail_fury, k_p1}), 4000);
    EXPECT_EQ(f.condition_uptime.at(k_boss).at(k_tail_bleeding).stack_ms, 4000);
    EXPECT_EQ(f.condition_by_source.at(k_p1).at(BuffTargetKey{k_tail_bleeding, k_boss}), 4000);
}

// A tracker that moves on twice past the last squad hit holds two runs; a hit that reaches into the
// first of them books it up to the hit, though the second starts later.
TEST_F(FightTimeTail, AHitBetweenTwoHeldRunsBooksTheEarlierOne)
{
    strike(1000, k_p1, 100);
    buff(1000, k_p1, k_tail_fury, 10000);
    strike(3000, k_p1, 100);
    buff(5000, k_p1, k_tail_fury, 10000); // holds 3000 to 5000
    buff(7000, k_p1, k_tail_fury, 10000); // holds 5000 to 7000
    ASSERT_EQ(engine().fight_tail.buff_run_count, 2u);
    EXPECT_EQ(running()->boon_uptime.at(k_p1).at(k_tail_fury).uptime_ms, 2000);

    strike(4000, k_p1, 100);
    EXPECT_EQ(running()->boon_uptime.at(k_p1).at(k_tail_fury).uptime_ms, 3000);
    idle_out();
    ASSERT_EQ(history_size(), 1u);
    const FightRecord& f = history(0);
    EXPECT_EQ(f.end - f.start, 3000);
    EXPECT_EQ(f.boon_uptime.at(k_p1).at(k_tail_fury).uptime_ms, 3000);
    EXPECT_EQ(f.boon_by_source.at(k_p1).at(BuffTargetKey{k_tail_fury, k_p1}), 3000);
}

} // namespace
