// The sandbox's built-in fight drives the real add-on: through the event bus, the callbacks and the
// encoders into the live engine, which must see the squad of two subgroups, a boss fight with a down
// and a death, boons, conditions on the boss, cleanses and strips, and the trash after it.
#include <gtest/gtest.h>

#include <mutex>

#include "feed/live_engine.h"
#include "platform/clock.h"
#include "tests/support/fixtures.h"
#include "tools/sandbox/scripted_fight.h"

namespace {
class ScriptedFightRun : public LoadedAddon {};
} // namespace

TEST_F(ScriptedFightRun, BossFightThenTrash)
{
    load();
    ScriptedFight fight = make_scripted_fight();
    ASSERT_GT(fight.events.size(), 1000u);
    const uint64_t start = platform::tick_ms64();
    for (uint64_t t = 0; t <= fight.length_ms + 10000; t += 50) {
        platform::manual_clock().set(start + t);
        play_scripted_fight(fight, loader, t);
    }
    EXPECT_EQ(fight.next, fight.events.size());

    ASSERT_NE(g_live_engine, nullptr);
    std::lock_guard<std::mutex> lock(g_live_engine->engine_lock);
    const LiveEngine& e = *g_live_engine;
    EXPECT_EQ(e.agents.size(), 10u);
    ASSERT_GE(e.fight_history.size(), 1u);
    const FightRecord* boss = nullptr;
    for (const FightPtr& f : e.fight_history)
        if (f->target_species == 15438)
            boss = f.get();
    ASSERT_NE(boss, nullptr) << "the boss fight was kept";
    EXPECT_EQ(boss->players.size(), 10u);
    EXPECT_GE(boss->end - boss->start, 55000);
    EXPECT_LE(boss->end - boss->start, 62000);
    int downs = 0, deaths = 0;
    for (const DeathRecord& d : boss->deaths)
        (d.dead ? deaths : downs) += 1;
    EXPECT_GE(downs, 1);
    EXPECT_GE(deaths, 1);
    // The defence view has something in every counter: dodges, blocks, evades and invulnerable hits.
    int64_t dodges = 0, blocks = 0, evades = 0, invulnerable = 0;
    for (const DefenceCounters& c : boss->defence.rows) {
        dodges += c.dodges;
        blocks += c.blocks;
        evades += c.evades;
        invulnerable += c.invulnerable;
    }
    EXPECT_GE(dodges, 5);
    EXPECT_GE(blocks, 1);
    EXPECT_GE(evades, 1);
    EXPECT_GE(invulnerable, 1);
    EXPECT_GT(boss->damage_taken.rows.size(), 0u);
    // The boon, condition and cleanse views have something to show: boons on every player, five
    // kinds of condition on the boss, cleanses of others, own cleanses and strips.
    EXPECT_EQ(boss->boon_uptime.size(), 10u);
    size_t boon_givers = 0;
    for (const auto& [source, targets] : boss->boon_by_source)
        boon_givers += targets.empty() ? 0 : 1;
    EXPECT_GE(boon_givers, 6u);
    const auto on_boss = boss->condition_uptime.find(9001);
    ASSERT_NE(on_boss, boss->condition_uptime.end());
    EXPECT_GE(on_boss->second.size(), 5u);
    int64_t per_kind[3] = {0, 0, 0};
    for (const CleanseCounters& c : boss->cleanses.rows)
        for (const CleanseEntry& entry : c.entries)
            per_kind[entry.key % 4] += entry.count;
    EXPECT_GE(per_kind[0], 5) << "cleanses of others";
    EXPECT_GE(per_kind[1], 1) << "own cleanses";
    EXPECT_GE(per_kind[2], 5) << "strips";
    EXPECT_NE(e.overall_total, nullptr);
    // The trash is a fight of its own; it closes on the next record or build after its idle time.
    const bool trash_kept = e.fight_history.size() >= 2 || (e.current_fight && e.current_fight->players.size() >= 3);
    EXPECT_TRUE(trash_kept);
}
