// Record intake: squad and names from their records, malformed records, hit owners, the combat test,
// defence counters and the reset.
#include <atomic>

#include "feed/fight_lifecycle.h"
#include "platform/thread.h"
#include "tests/feed/record_builder.h"

namespace {

using Intake = EngineTest;

TEST_F(Intake, AgentRecordsBuildTheSquad)
{
    // Exactly 34 bytes: a squad member with empty names.
    Bytes bare = squad_add(k_p1, "", "");
    // With empty names an agent record is 36 bytes, its last two being the name length bytes. The
    // cut takes both away, so intake has to accept the member without reading a length.
    bare.resize(34);
    feed(bare);
    // The count check comes first because operator[] on a map would itself create the missing
    // entry.
    ASSERT_TRUE(engine().agents.count(k_p1));
    EXPECT_EQ(engine().agents[k_p1].name, "");
    EXPECT_EQ(engine().agents[k_p1].account, "");

    feed(squad_add(k_p2, "Zwei", "::Konto.1", 3, true, 6, 0));
    const AgentInfo& a = engine().agents[k_p2];
    EXPECT_EQ(a.name, "Zwei");
    // Both leading colons are gone, not just the first. The next case shows that an account of
    // nothing but colons ends up empty.
    EXPECT_EQ(a.account, "Konto.1");
    EXPECT_EQ(a.subgroup, 3);
    EXPECT_EQ(a.self, 1);
    EXPECT_EQ(a.profession, 6u);

    feed(squad_add(k_p3, "Drei", ":::"));
    EXPECT_EQ(engine().agents[k_p3].account, "");

    // A later announcement replaces the entry.
    feed(squad_add(k_p2, "Zwei", ":Neu.2", 5));
    EXPECT_EQ(engine().agents[k_p2].account, "Neu.2");
    EXPECT_EQ(engine().agents[k_p2].subgroup, 5);
}

TEST_F(Intake, NotificationsThatAreNotSquadAddsChangeNothing)
{
    AgentRecordFields target;
    target.id = 77;
    target.prof = 3;
    target.elite = 1; // a target notification
    target.destination = true;
    target.name = "Ziel";
    feed(agent_record(target));
    // Unlike the first record, this one leaves elite and destination at their defaults, so it
    // tests the other way of not being a squad add.
    AgentRecordFields no_dst;
    no_dst.id = 78;
    no_dst.prof = 3;
    feed(agent_record(no_dst));
    feed(squad_remove(79)); // never a squad member
    EXPECT_TRUE(engine().agents.empty());
    EXPECT_TRUE(engine().left_agents.empty());
}

TEST_F(Intake, RemovalKeepsTheMemberButNotInLaterRosters)
{
    feed(squad_add(k_p1));
    feed(squad_add(k_p2));
    feed(squad_remove(k_p2));
    EXPECT_TRUE(engine().agents.count(k_p2));
    // The first squad hit opens the fight and fixes its roster. k_p2 is still in agents at this
    // point, so the roster has to go by who has left and not by agents alone.
    strike(100000, k_p1, 500);
    ASSERT_TRUE(running());
    EXPECT_TRUE(running()->roster.count(k_p1));
    EXPECT_FALSE(running()->roster.count(k_p2));
    // Announced again during the fight: back in the roster and out of the left set.
    feed(squad_add(k_p2));
    EXPECT_TRUE(running()->roster.count(k_p2));
    EXPECT_FALSE(engine().left_agents.count(k_p2));
}

TEST_F(Intake, NameRecords)
{
    // A name of digits only is not stored, while a single letter after the same digits is enough
    // to make it a name.
    feed(skill_name_record(10, "12345"));
    EXPECT_FALSE(engine().skill_names.count(10));
    feed(skill_name_record(10, "12345a"));
    EXPECT_EQ(engine().skill_names[10], "12345a");
    feed(skill_name_record(11, ""));
    EXPECT_FALSE(engine().skill_names.count(11));

    feed(npc_name_record(k_boss, k_boss_species, "Vale Guardian"));
    EXPECT_EQ(engine().npc_names[k_boss].name, "Vale Guardian");
    EXPECT_EQ(engine().npc_names[k_boss].species, int32_t(k_boss_species));
    EXPECT_EQ(engine().species_names[k_boss_species], "Vale Guardian");
    // npc_names is keyed by agent and species_names by species, so a second agent of the same
    // species overwrites the species name and the newest record wins.
    feed(npc_name_record(k_add, k_boss_species, "Other"));
    EXPECT_EQ(engine().species_names[k_boss_species], "Other");
}

TEST_F(Intake, ShortAndMalformedRecordsAreSkipped)
{
    const Bytes agent = squad_add(k_p1, "Name", ":Acc");
    // One byte short of the 34 that an agent record needs at least.
    feed(Bytes(agent.begin(), agent.begin() + 33));
    EXPECT_TRUE(engine().agents.empty());

    // A name length that runs past the record's end is cut at the end.
    Bytes cut = agent;
    // The name starts at byte 35, so the cut name swallows the rest of the record: 4 bytes of
    // "Name", the account's length byte and 4 bytes of ":Acc", 9 in all. Nothing is left for the
    // account, which stays empty.
    cut[34] = 200;
    feed(cut);
    ASSERT_TRUE(engine().agents.count(k_p1));
    EXPECT_EQ(engine().agents[k_p1].name.size(), cut.size() - 35);
    EXPECT_EQ(engine().agents[k_p1].account, "");

    Bytes npc = npc_name_record(k_boss, 1, "Boss");
    // Byte 13 is the name length, after the kind byte, 8 bytes of id and 4 of species. The name is
    // last in the record, so cutting at the end still gives "Boss".
    npc[13] = 250;
    feed(npc);
    EXPECT_EQ(engine().npc_names[k_boss].name, "Boss");
    feed(Bytes(npc.begin(), npc.begin() + 13));

    feed(squad_add(k_p2));
    const Bytes hit = Combat().at(1000).from(k_p2).to_npc(k_boss).val(100).bytes();
    // A combat record is 81 bytes, so this is one byte short. The same hit fed whole at the end
    // does start a fight, which shows that only the length kept this one out.
    feed(Bytes(hit.begin(), hit.begin() + 80));
    EXPECT_FALSE(running());
    feed(Bytes{'H', 2, 29, 0, 0, 0, 0, 0, 0, 0, 0});
    feed(Bytes{'Z'});
    // The pointer leads to a good hit but the length is 0, so the length alone must decide.
    ingest_record(hit.data(), 0, tick);
    EXPECT_FALSE(running());
    feed(hit);
    EXPECT_TRUE(running());
}

TEST_F(Intake, PetHitsCountForTheirMaster)
{
    feed(squad_add(k_p1));
    // Any record of the member with its instance id teaches the owner table.
    feed(Combat().at(1000).from(k_p1).inst(42).state(8));
    // The source 9000 is no squad member. Its master instance 42 leads to k_p1 through the owner
    // table, so the 300 are booked there and the skill group is marked as a minion's.
    feed(Combat().at(1000).from_pet(9000, 42).to_npc(k_boss).val(300));
    ASSERT_TRUE(running());
    ASSERT_EQ(running()->players.size(), 1u);
    EXPECT_EQ(running()->players[0].agent, k_p1);
    EXPECT_EQ(running()->players[0].total, 300);
    EXPECT_EQ(running()->players[0].skill_groups.at(0).minion, 1);

    // Master instance 0 and a stranger as source: no squad hit.
    feed(Combat().at(1100).from(9001).to_npc(k_boss).val(999));
    // No member has been seen with instance 43, so this hit finds no owner and the total stays at
    // 300.
    feed(Combat().at(1100).from_pet(9002, 43).to_npc(k_boss).val(999));
    EXPECT_EQ(running()->players[0].total, 300);
}

TEST_F(Intake, ResetForgetsInstanceOwners)
{
    feed(squad_add(k_p1));
    feed(Combat().at(1000).from(k_p1).inst(42).state(8));
    reset_live_engine();
    EXPECT_TRUE(engine().agents.count(k_p1));
    // The instance id now belongs to someone else's pet.
    feed(Combat().at(2000).from_pet(9000, 42).to_npc(k_boss).val(300));
    // The squad outlives the reset but the link from 42 to k_p1 does not. Without an owner the
    // pet's hit is no squad hit and opens no fight.
    EXPECT_FALSE(running());
}

TEST_F(Intake, ResetDropsFightsAndWindowsButKeepsTheSquad)
{
    feed(squad_add(k_p1));
    feed(npc_name_record(k_boss, k_boss_species, "Boss"));
    fight(100000, 105000);
    idle_out();
    // The first fight is already in the history. This strike opens a second one, and the two
    // records after it fill the hit window and the enter-combat entries, so the reset has
    // something to clear in each place checked below.
    strike(200000, k_p1, 100);
    feed(Combat().at(200000).from(k_boss).to_player(k_p1).val(50));
    feed(Combat().at(200000).from(k_p1).state(1));
    ASSERT_EQ(history_size(), 1u);
    ASSERT_TRUE(engine().overall_total);
    reset_live_engine();
    EXPECT_FALSE(running());
    EXPECT_EQ(history_size(), 0u);
    EXPECT_FALSE(engine().overall_total);
    EXPECT_TRUE(engine().recent_hits.empty());
    EXPECT_TRUE(engine().enter_combat_ticks.empty());
    // One enter-combat record fills both maps: enter_combat_ticks with the arrival tick,
    // enter_combat_times with the event time. Only the ticks are dropped by a reset.
    EXPECT_EQ(engine().enter_combat_times.size(), 1u);
    EXPECT_EQ(engine().last_fight_end_known, 0);
    // Counts the fight that ended by idling. The running one thrown away by the reset adds
    // nothing, and the reset does not set the counter back.
    EXPECT_EQ(engine().fights_closed, 1);
    EXPECT_TRUE(engine().agents.count(k_p1));
    EXPECT_EQ(engine().npc_names[k_boss].name, "Boss");
}

struct CombatCase {
    const char* name;
    int64_t hit_ago;    // tick of the fight's last hit before now; -1 for no fight
    int64_t enter_ago;  // enter-combat tick before now; -1 for nobody in combat
    bool expected;
};

class CombatTimers : public EngineTest, public ::testing::WithParamInterface<CombatCase> {};

TEST_P(CombatTimers, IsInCombat)
{
    const CombatCase& c = GetParam();
    feed(squad_add(k_p1));
    // Far enough ahead that even the 60000 ms case lies after the fixture's starting tick.
    const uint64_t now = tick + 100000;
    // The enter-combat record goes first because, in the rows that have both, it is the older one;
    // the tick then only moves forward.
    if (c.enter_ago >= 0) {
        tick = now - uint64_t(c.enter_ago);
        feed(Combat().at(500).from(k_p1).state(1));
    }
    if (c.hit_ago >= 0) {
        tick = now - uint64_t(c.hit_ago);
        // The event times are the same in every row and only the arrival tick varies, so the
        // result can depend on nothing but ticks.
        strike(1000, k_p1, 100);
    }
    EXPECT_EQ(is_in_combat(now), c.expected) << c.name;
}

// Both limits are exclusive: a hit alone counts for less than 2000 ms, an enter-combat tick alone
// for less than 15000 ms. Together they last longer: with a fight hit 2000 or 5000 ms ago, an
// enter-combat tick 60000 or 15000 ms old still counts.
INSTANTIATE_TEST_SUITE_P(Table, CombatTimers,
                         ::testing::Values(CombatCase{"hit 1999 ms ago", 1999, -1, true},
                                           CombatCase{"hit 2000 ms ago, nobody in combat", 2000, -1, false},
                                           CombatCase{"hit 2000 ms ago, in combat long ago", 2000, 60000, true},
                                           CombatCase{"entered 14999 ms ago", -1, 14999, true},
                                           CombatCase{"entered 15000 ms ago", -1, 15000, false},
                                           CombatCase{"entered 15000 ms ago, hit 5000 ms ago", 5000, 15000, true},
                                           CombatCase{"nothing", -1, -1, false}));

TEST_F(Intake, ExitCombatEndsTheTimerAndStrangersDoNotCount)
{
    feed(squad_add(k_p1));
    feed(Combat().at(500).from(k_p1).state(1));
    feed(Combat().at(500).from(9999).state(1));
    EXPECT_EQ(engine().enter_combat_ticks.size(), 1u);
    EXPECT_TRUE(is_in_combat(tick + 10));
    feed(Combat().at(600).from(k_p1).state(2));
    EXPECT_FALSE(is_in_combat(tick + 10));
    // Leaving combat removes the tick that drives the timer but keeps the event time of the entry.
    EXPECT_EQ(engine().enter_combat_times.at(k_p1), 500);
}

TEST_F(Intake, DefenceCountersOnlyWhileAFightRuns)
{
    feed(squad_add(k_p1));
    auto defend = [&](uint64_t t) {
        feed(Combat().at(t).from(k_boss).to_player(k_p1).res(3));
        feed(Combat().at(t).from(k_boss).to_player(k_p1).res(4));
        feed(Combat().at(t).from(k_boss).to_player(k_p1).res(6));
        // Four activations go in and dodges ends at 2, so the skill id and activation value rule
        // out the other two.
        feed(Combat().at(t).from(k_p1).sk(65001).act(1));
        feed(Combat().at(t).from(k_p1).sk(23275).act(2));
        feed(Combat().at(t).from(k_p1).sk(65001).act(3));
        feed(Combat().at(t).from(k_p1).sk(12345).act(1));
        feed(Combat().at(t).from(k_boss).to_npc(k_add).res(3)); // not a squad member
    };
    // No fight runs yet, so this round is lost and is not credited later either: after the second
    // round blocks is 1, not 2.
    defend(1000);
    strike(2000, k_p1, 100);
    ASSERT_TRUE(running());
    EXPECT_TRUE(running()->defence.rows.empty());
    defend(2000); // at the fight's last squad hit: within the fight
    const DefenceCounters* d = find_agent_row(running()->defence, k_p1);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->blocks, 1);
    EXPECT_EQ(d->evades, 1);
    EXPECT_EQ(d->invulnerable, 1);
    EXPECT_EQ(d->dodges, 2);
    EXPECT_EQ(running()->defence.rows.size(), 1u);
}

TEST_F(Intake, DamageTakenOnlyFromSourcesWithoutSquadOwner)
{
    feed(squad_add(k_p1));
    feed(squad_add(k_p2));
    feed(npc_name_record(k_boss, k_boss_species, "Boss"));
    strike(1000, k_p1, 100);
    feed(Combat().at(1100).from(k_boss).to_player(k_p1).val(400).sk(7));
    feed(Combat().at(1200).from(k_boss).to_player(k_p1).tick_dmg(60, 737));
    // k_p2 is in the squad, so the 999 are left out and the total is 400 + 60 = 460.
    feed(Combat().at(1300).from(k_p2).to_player(k_p1).val(999));
    strike(1400, k_p1, 100); // the squad's next hit: the fight's time now covers them
    const DamageTakenRow* row = find_agent_row(running()->damage_taken, k_p1);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->total, 460);
    EXPECT_EQ(row->power, 400);
    EXPECT_EQ(row->condition, 60);
    EXPECT_EQ(row->hits, 2);
    const DamageTakenBySkill* by_skill = find_agent_row(running()->damage_taken_by_skill, k_p1);
    ASSERT_TRUE(by_skill);
    ASSERT_EQ(by_skill->entries.size(), 2u);
    // The key is twice the skill id, plus 1 for condition damage: 7 gives 14 and 737 gives 1475. A
    // skill's direct and condition damage therefore stay separate entries.
    EXPECT_EQ(by_skill->entries[0].key, 7u * 2);
    EXPECT_EQ(by_skill->entries[1].key, 737u * 2 + 1);
    const auto& window = engine().recent_hits.at(k_p1);
    ASSERT_EQ(window.size(), 2u);
    EXPECT_EQ(window[0].source_species, int32_t(k_boss_species));
    EXPECT_EQ(window[1].condition, 1);
    // Taking damage neither starts a fight nor moves its end.
    EXPECT_EQ(running()->end, 1400);
}

TEST_F(Intake, BreakbarNeedsAnNpcTargetAndAFight)
{
    feed(squad_add(k_p1));
    // Breakbar damage on its own does not open a fight.
    feed(Combat().at(900).from(k_p1).to_npc(k_boss).val(50).res(10));
    EXPECT_FALSE(running());
    strike(1000, k_p1, 100);
    feed(Combat().at(1100).from(k_p1).to_npc(k_boss).val(50).res(10));
    feed(Combat().at(1100).from(k_p1).to_npc(k_boss).val(70).res(10));
    // A player as target is left out, and the zero value below adds nothing, so the sum is 50 + 70
    // = 120.
    feed(Combat().at(1100).from(k_p1).to_player(k_p1).val(70).res(10));
    feed(Combat().at(1100).from(k_p1).to_npc(k_boss).val(0).res(10));
    const BreakbarRow* b = find_agent_row(running()->breakbar, k_p1);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->value, 120);
    EXPECT_EQ(running()->players[0].total, 100); // breakbar is not damage
}

TEST_F(Intake, BogusEventTimesStayArithmeticallySound)
{
    feed(squad_add(k_p1));
    strike(100000, k_p1, 100);
    strike(UINT64_MAX, k_p1, 100); // past the timeout in event time: a new fight
    ASSERT_TRUE(running());
    strike(100000, k_p1, 50); // far older than that fight's start: its second 0
    feed(Combat().at(UINT64_MAX).from(k_p1).state(4));
    feed(Combat().at(0).from(k_p1).state(5));
    feed(Combat().at(UINT64_MAX).from(k_p1).state(9));
    // 100 from the strike that opened this fight and 50 from the old one. The first fight's 100
    // are not in it.
    EXPECT_EQ(running()->players.at(0).total, 150);
    EXPECT_EQ(running()->players.at(0).seconds->at(0).first, 0);
    EXPECT_EQ(running()->deaths.size(), 2u);
    // The death at event time 0 lies before the fight's start and is held at 0 instead of going
    // negative or wrapping.
    EXPECT_EQ(running()->deaths[1].time_from_start, 0);
    EXPECT_EQ(find_combat_start(engine(), 0), 0);
}

TEST_F(Intake, FindCombatStart)
{
    feed(squad_add(k_p1));
    feed(squad_add(k_p2));
    feed(Combat().at(80000).from(k_p1).state(1));
    feed(Combat().at(90000).from(k_p2).state(1));
    // The window reaches back 15000 ms inclusive, to exactly 80000. Both entries lie in it and the
    // earliest wins.
    EXPECT_EQ(find_combat_start(engine(), 95000), 80000);
    EXPECT_EQ(find_combat_start(engine(), 95001), 90000); // 80000 is more than 15 s back
    EXPECT_EQ(find_combat_start(engine(), 90000), 80000); // only times below t
    EXPECT_EQ(find_combat_start(engine(), 80000), 80000); // none: t itself
    engine().last_fight_end_known = 1;
    engine().last_fight_end = 85000;
    // Entries from before the last fight's end are ignored, so 80000 drops out although it is
    // within 15 s.
    EXPECT_EQ(find_combat_start(engine(), 95000), 90000);
    // 80000 is before the last fight's end and 90000 is not below t, which leaves t itself.
    EXPECT_EQ(find_combat_start(engine(), 89000), 89000);
}

TEST_F(Intake, NewestEventTimeOnlyFromItsStateChanges)
{
    feed(squad_add(k_p1));
    feed(Combat().at(5000).from(k_p1).state(8));
    EXPECT_EQ(engine().newest_event_time, 5000);
    feed(Combat().at(9000).from(k_p1).state(1));
    EXPECT_EQ(engine().newest_event_time, 5000);
    // An older time must not move the newest one back.
    feed(Combat().at(4000).from(k_p1).state(8));
    EXPECT_EQ(engine().newest_event_time, 5000);
}

TEST_F(Intake, WithoutEngineEveryEntryPointReturns)
{
    destroy_live_engine();
    const Bytes b = squad_add(k_p1);
    ingest_record(b.data(), b.size(), tick);
    EXPECT_FALSE(is_in_combat(tick));
    reset_live_engine();
    EXPECT_EQ(live_engine_counters().agent_records, 0u);
    create_live_engine();
    create_live_engine(); // a second create keeps the first
    ingest_record(b.data(), b.size(), tick);
    // The record fed while there was no engine was not counted, so this is 1 and not 2.
    EXPECT_EQ(live_engine_counters().agent_records, 1u);
}

// Argument of one feeding thread. It and the counter it points to are locals of the test, so they
// are valid only until that test returns.
struct Feeder {
    uint64_t player;
    std::atomic<int>* running;
};

void feed_many(void* arg)
{
    const Feeder& f = *static_cast<Feeder*>(arg);
    for (uint64_t i = 0; i < 2000; ++i) {
        const Bytes hit = Combat().at(100000 + i * 10).from(f.player).to_npc(k_boss).val(10).bytes();
        ingest_record(hit.data(), hit.size(), 1000000 + i);
        const Bytes taken = Combat().at(100000 + i * 10).from(k_boss).to_player(f.player).val(5).bytes();
        ingest_record(taken.data(), taken.size(), 1000000 + i);
    }
    // Comes last, so the test's loop keeps running against the feeders until each has handed in
    // its records.
    f.running->fetch_sub(1);
}

TEST_F(Intake, EventThreadsAndTheRenderThreadShareTheEngine)
{
    const uint64_t players[] = {k_p1, k_p2, k_p3, 1004};
    for (uint64_t p : players)
        feed(squad_add(p));
    // Set to the full count before a thread starts; counting up inside the threads could let the
    // loop below end before they begin.
    std::atomic<int> running_feeders{4};
    Feeder feeders[4];
    platform::Thread* threads[4];
    for (int i = 0; i < 4; ++i) {
        feeders[i] = Feeder{players[i], &running_feeders};
        threads[i] = platform::start_thread(feed_many, &feeders[i]);
        ASSERT_TRUE(threads[i]);
    }
    int resets = 0;
    // This tick lies inside the feeders' range of 1000000 to 1001999, so the question is also
    // asked with a tick older than the latest hit.
    while (running_feeders.load() > 0) {
        (void)is_in_combat(1000500);
        // Resets are spread out so that fights can build up between them and be dropped while hits
        // are still coming in.
        if (++resets % 64 == 0)
            reset_live_engine();
        (void)live_engine_counters();
    }
    // A count of 0 only says that the feeding is done; the threads may still be returning, so they
    // are waited for before being closed.
    for (platform::Thread* t : threads) {
        ASSERT_TRUE(platform::wait_thread(t, platform::k_wait_forever));
        platform::close_thread(t);
    }
    // 4 threads with 2 records in each of 2000 rounds make 16000. The counter is not touched by
    // the resets, so a lost record would show here.
    EXPECT_EQ(live_engine_counters().combat_records, 4u * 2 * 2000);
    EXPECT_EQ(engine().agents.size(), 4u);
}

} // namespace
