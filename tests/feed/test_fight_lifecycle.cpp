// Fight lifecycle: the keep test, the "Trash" rule, the segment gap, the history cap, the log rules,
// the idle end and the fight names.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/live_view_model.h"
#include "feed/fight_lifecycle.h"
#include "liveview/live_view_parser.h"
#include "liveview/live_view_writer.h"
#include "tests/feed/record_builder.h"

namespace {

class Lifecycle : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        feed(squad_add(k_p1));
        feed(squad_add(k_p2));
    }
    void log_start(uint64_t t, uint32_t species = k_boss_species) { feed(Combat().at(t).from(species).state(9)); }
    void log_end(uint64_t t) { feed(Combat().at(t).state(10)); }
};

TEST_F(Lifecycle, KeepTestAtThreeSeconds)
{
    struct Case {
        uint64_t length;
        bool kept;
    };
    for (const Case c : {Case{2999, false}, Case{3000, true}}) {
        reset_live_engine();
        const int64_t closed_before = engine().fights_closed;
        fight(100000, 100000 + c.length);
        idle_out();
        EXPECT_FALSE(running());
        EXPECT_EQ(history_size(), c.kept ? 1u : 0u) << c.length;
        EXPECT_EQ(bool(engine().overall_total), c.kept) << c.length;
        EXPECT_EQ(engine().fights_closed - closed_before, c.kept ? 1 : 0) << c.length;
        // The end is known either way: the next fight's combat start may not reach behind it.
        EXPECT_EQ(engine().last_fight_end, int64_t(100000 + c.length));
    }
}

TEST_F(Lifecycle, IdleEndRunsOnTheTickAfterEveryRecord)
{
    strike(100000, k_p1, 100);
    advance(8000);
    feed(skill_name_record(1, "x"));
    EXPECT_TRUE(running());
    advance(1);
    feed(Bytes{'H', 2, 29, 0, 0, 0, 0, 0, 0, 0, 0}); // a skipped record still runs the idle test
    EXPECT_FALSE(running());
}

TEST_F(Lifecycle, AHitPastTheTimeoutInEventTimeStartsANewFight)
{
    fight(100000, 104000);
    // The ticks say nothing passed, the event times say 8001 ms.
    strike(112001, k_p1, 100);
    ASSERT_TRUE(running());
    EXPECT_EQ(running()->start, 112001);
    EXPECT_EQ(history_size(), 1u);
}

TEST_F(Lifecycle, OlderHitsLeaveTheEndAlone)
{
    strike(100000, k_p1, 100);
    const int64_t first_tick = running()->last_hit_tick;
    advance(500);
    strike(99000, k_p1, 100);
    EXPECT_EQ(running()->end, 100000);
    EXPECT_EQ(running()->last_hit_tick, first_tick);
    EXPECT_EQ(running()->players[0].total, 200);
}

TEST_F(Lifecycle, TrashMergesOneToThree)
{
    engine().segment_gap_ms = 1800000;
    fight(100000, 105000);
    idle_out();
    ASSERT_EQ(history_size(), 1u);
    EXPECT_EQ(history(0).kind, k_fight_plain);

    fight(125000, 130000);
    idle_out();
    ASSERT_EQ(history_size(), 1u);
    EXPECT_EQ(history(0).kind, k_fight_trash);
    EXPECT_EQ(history(0).name, "Trash");
    EXPECT_EQ(history(0).merged_count, 2);
    EXPECT_EQ(history(0).start, 100000);
    EXPECT_EQ(history(0).end, 130000);

    fight(150000, 155000);
    idle_out();
    ASSERT_EQ(history_size(), 1u);
    EXPECT_EQ(history(0).merged_count, 3);
    EXPECT_EQ(history(0).players[0].total, 600);

    ASSERT_TRUE(engine().overall_total);
    EXPECT_EQ(engine().overall_total->name, "Gesamt");
    EXPECT_EQ(engine().overall_total->merged_count, 3);
    EXPECT_EQ(engine().overall_total->start, 100000);
    EXPECT_EQ(engine().fights_closed, 3);
}

TEST_F(Lifecycle, WithoutTrashMergeEveryFightIsItsOwnEntry)
{
    engine().merge_trash = 0;
    fight(100000, 105000);
    idle_out();
    fight(125000, 130000);
    idle_out();
    ASSERT_EQ(history_size(), 2u);
    EXPECT_EQ(history(0).start, 125000); // newest first
}

TEST_F(Lifecycle, SegmentGap)
{
    engine().segment_gap_ms = 60000;
    fight(100000, 105000);
    idle_out();
    // 61 s after the previous entry's end (and the overall total's end).
    fight(166000, 170000);
    ASSERT_TRUE(running());
    EXPECT_FALSE(engine().overall_total); // dropped at the fight start
    idle_out();
    ASSERT_EQ(history_size(), 2u);
    EXPECT_EQ(history(0).kind, k_fight_plain);
    EXPECT_EQ(history(1).kind, k_fight_plain);
    ASSERT_TRUE(engine().overall_total);
    EXPECT_EQ(engine().overall_total->merged_count, 1);
    EXPECT_EQ(engine().overall_total->start, 166000);

    // 60 s after: merged into trash, and the total goes on.
    fight(230000, 234000);
    idle_out();
    ASSERT_EQ(history_size(), 2u);
    EXPECT_EQ(history(0).kind, k_fight_trash);
    EXPECT_EQ(engine().overall_total->merged_count, 2);

    // Gap 0: never exceeded.
    engine().segment_gap_ms = 0;
    fight(9000000, 9004000);
    idle_out();
    EXPECT_EQ(history(0).merged_count, 3);
    EXPECT_EQ(engine().overall_total->merged_count, 3);
}

TEST_F(Lifecycle, BossFightsStayOutOfTrash)
{
    fight(100000, 105000);
    idle_out();
    log_start(120000);
    fight(120500, 130000);
    log_end(130500);
    ASSERT_EQ(history_size(), 2u);
    EXPECT_EQ(history(0).boss, 1);
    EXPECT_EQ(history(0).kind, k_fight_plain);
    // A non-boss fight after the boss fight is inserted on its own.
    fight(140000, 145000);
    idle_out();
    ASSERT_EQ(history_size(), 3u);
    EXPECT_EQ(history(0).kind, k_fight_plain);
    EXPECT_EQ(history(1).boss, 1);
}

TEST_F(Lifecycle, HistoryHoldsFifteen)
{
    engine().merge_trash = 0;
    for (uint64_t i = 0; i < 16; ++i) {
        fight(100000 + i * 20000, 104000 + i * 20000);
        idle_out();
    }
    ASSERT_EQ(history_size(), 15u);
    EXPECT_EQ(history(0).start, int64_t(100000 + 15 * 20000));
    EXPECT_EQ(history(14).start, int64_t(100000 + 1 * 20000));
    EXPECT_EQ(engine().overall_total->merged_count, 16);
}

TEST_F(Lifecycle, LogStartAfterTheFirstHit)
{
    struct Case {
        uint64_t after;
        bool same_fight_is_boss;
    };
    for (const Case c : {Case{900, true}, Case{1000, true}, Case{1100, false}}) {
        reset_live_engine();
        log_end(1); // clears the log state of the previous case
        strike(100000, k_p1, 100);
        log_start(100000 + c.after);
        EXPECT_EQ(engine().log_running, 1);
        EXPECT_EQ(engine().log_target_species, int32_t(k_boss_species));
        if (c.same_fight_is_boss) {
            ASSERT_TRUE(running()) << c.after;
            EXPECT_EQ(running()->boss, 1);
            EXPECT_EQ(running()->start, 100000);
            EXPECT_EQ(running()->target_species, int32_t(k_boss_species));
        } else {
            EXPECT_FALSE(running()) << c.after;
            strike(100000 + c.after + 10, k_p1, 100);
            ASSERT_TRUE(running());
            EXPECT_EQ(running()->boss, 1);
            EXPECT_EQ(running()->target_species, int32_t(k_boss_species));
        }
    }
}

// Edges in event time: a hit or a log start exactly 8000 ms after the fight's end keeps the fight, one
// more closes it; a log start long after the start of a fight that is already a boss fight keeps it
// and its target.
TEST_F(Lifecycle, EventTimeEdgesOfHitsAndLogStarts)
{
    struct Case {
        const char* what;
        bool boss_first; // a log already runs when the fight starts
        bool by_log;     // the late event is a log start, else a hit
        int64_t after_end;
        bool same_fight;
    };
    const Case cases[] = {
        {"hit 8000 ms after the end", false, false, 8000, true},
        {"hit 8001 ms after the end", false, false, 8001, false},
        {"log start 8000 ms after the end of a boss fight", true, true, 8000, true},
        {"log start 8001 ms after the end of a boss fight", true, true, 8001, false},
        {"log start 1500 ms after the start of a boss fight", true, true, 1500 - 4000, true},
    };
    constexpr uint32_t k_other_species = 4242;
    for (const Case& c : cases) {
        reset_live_engine();
        log_end(1);
        if (c.boss_first)
            log_start(99000);
        fight(100000, 104000);
        ASSERT_TRUE(running()) << c.what;
        const uint64_t t = uint64_t(104000 + c.after_end);
        if (c.by_log)
            log_start(t, k_other_species);
        else
            strike(t, k_p1, 100);
        if (c.same_fight) {
            ASSERT_TRUE(running()) << c.what;
            EXPECT_EQ(running()->start, 100000) << c.what;
            EXPECT_EQ(history_size(), 0u) << c.what;
            if (c.boss_first) {
                EXPECT_EQ(running()->boss, 1) << c.what;
                EXPECT_EQ(running()->target_species, int32_t(k_boss_species)) << c.what << ": the target stays";
            }
        } else {
            EXPECT_EQ(history_size(), 1u) << c.what;
            if (c.by_log) {
                EXPECT_FALSE(running()) << c.what;
            }
        }
        if (c.by_log) {
            EXPECT_EQ(engine().log_running, 1) << c.what;
            EXPECT_EQ(engine().log_target_species, int32_t(k_other_species)) << c.what;
        }
    }
}

TEST_F(Lifecycle, LogStartLongAfterTheLastHitClosesFirst)
{
    fight(100000, 104000);
    log_start(112001);
    EXPECT_FALSE(running());
    EXPECT_EQ(history_size(), 1u);
    EXPECT_EQ(history(0).boss, 0);
}

TEST_F(Lifecycle, IdleTimeoutWhileALogRuns)
{
    log_start(99000);
    strike(100000, k_p1, 100);
    advance(60000);
    feed(skill_name_record(1, "x"));
    EXPECT_TRUE(running());
    advance(30000);
    feed(skill_name_record(1, "x"));
    EXPECT_TRUE(running()); // 90000 is not more than 90000
    advance(1);
    feed(skill_name_record(1, "x"));
    EXPECT_FALSE(running());
    EXPECT_EQ(engine().log_running, 0);
    EXPECT_EQ(engine().log_target_species, int32_t(k_boss_species)); // only a log end clears it
}

TEST_F(Lifecycle, LogEndClosesTheFight)
{
    log_start(99000);
    fight(100000, 110000);
    log_end(110500);
    EXPECT_FALSE(running());
    EXPECT_EQ(engine().log_running, 0);
    EXPECT_EQ(engine().log_target_species, 0);
    ASSERT_EQ(history_size(), 1u);
    EXPECT_EQ(history(0).boss, 1);
}

TEST_F(Lifecycle, FightNames)
{
    // Nothing known: "Kampf".
    fight(100000, 104000, k_p1, k_boss, k_boss_species);
    idle_out();
    EXPECT_EQ(history(0).name, "Kampf");
    EXPECT_EQ(history(0).closed, 1);

    // The NPC that took the most damage, by its own name.
    engine().merge_trash = 0;
    feed(npc_name_record(k_add, k_add_species, "Add"));
    strike(200000, k_p1, 100, k_boss, k_boss_species);
    strike(200100, k_p1, 500, k_add, k_add_species);
    advance(4000);
    strike(204100, k_p1, 1, k_boss, k_boss_species);
    const FightRecord& f = *running();
    EXPECT_EQ(get_fight_target_id(engine(), f), int32_t(k_add_species));
    EXPECT_EQ(get_fight_name(engine(), f, get_fight_target_id(engine(), f)), "Add");
    EXPECT_EQ(find_main_target_agent(engine(), f), k_add);
    idle_out();
    EXPECT_EQ(history(0).name, "Add");

    // The log target wins over the most damaged species once it took damage.
    feed(npc_name_record(k_boss, k_boss_species, "Wächter"));
    log_start(299500);
    strike(300000, k_p1, 10, k_boss, k_boss_species);
    strike(300100, k_p1, 500, k_add, k_add_species);
    EXPECT_EQ(get_fight_target_id(engine(), *running()), int32_t(k_boss_species));
    EXPECT_EQ(get_fight_name(engine(), *running(), int32_t(k_boss_species)), "Wächter");
    // An add of another name took more damage: the boss stays the main target, and its only body.
    EXPECT_EQ(find_main_target_agent(engine(), *running()), k_boss);
    const BossBodies bodies = find_boss_bodies(engine(), *running());
    ASSERT_EQ(bodies.count, 1u);
    EXPECT_EQ(bodies.agents[0], k_boss);
    // A closed record keeps its stored name.
    FightRecord closed;
    closed.closed = 1;
    closed.name = "Fest";
    EXPECT_EQ(get_fight_name(engine(), closed, int32_t(k_boss_species)), "Fest");
}

TEST_F(Lifecycle, FightStartTakesLogStateRosterAndCombatStart)
{
    feed(Combat().at(95000).from(k_p1).state(1));
    log_start(99500, 4242);
    strike(100000, k_p1, 100);
    const FightRecord& f = *running();
    EXPECT_EQ(f.start, 100000);
    EXPECT_EQ(f.end, 100000);
    EXPECT_EQ(f.buff_time, 100000);
    EXPECT_EQ(f.boss, 1);
    EXPECT_EQ(f.target_species, 4242);
    EXPECT_EQ(f.combat_start, 95000);
    EXPECT_EQ(f.last_hit_tick, int64_t(tick));
    EXPECT_EQ(f.merged_count, 1);
    EXPECT_EQ(f.roster.size(), 2u);
}

TEST_F(Lifecycle, EnterCombatAfterTheFirstHitStillSetsTheCombatStart)
{
    // The own first hit comes from the local feed; the squad feed's enter-combat event follows.
    struct Case {
        const char* what;
        uint64_t agent;
        uint64_t entered; // event time of the enter-combat event, arriving after the hit at 100000
        int64_t last_end; // end of the previous fight, 0 none
        int64_t combat_start;
    };
    const Case cases[] = {
        {"before the first hit", k_p1, 99800, 0, 99800},
        {"15 s before", k_p2, 85000, 0, 85000},
        {"more than 15 s before", k_p1, 84999, 0, 100000},
        {"at the first hit", k_p1, 100000, 0, 100000},
        {"after it", k_p2, 100500, 0, 100000},
        {"after the previous fight's end", k_p1, 90001, 90000, 90001},
        {"not at the previous fight's end", k_p1, 90000, 90000, 100000},
        {"no squad member", 9999, 99800, 0, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        destroy_live_engine();
        create_live_engine();
        feed(squad_add(k_p1));
        feed(squad_add(k_p2));
        engine().last_fight_end_known = c.last_end != 0 ? 1 : 0;
        engine().last_fight_end = c.last_end;
        strike(100000, k_p1, 100);
        feed(Combat().at(c.entered).from(c.agent).state(1));
        EXPECT_EQ(running()->combat_start, c.combat_start);
    }
    // An earlier enter-combat of another member moves it further back; a later one leaves it.
    feed(Combat().at(99000).from(k_p2).state(1));
    EXPECT_EQ(running()->combat_start, 99000);
    feed(Combat().at(99500).from(k_p1).state(1));
    EXPECT_EQ(running()->combat_start, 99000);
}

TEST_F(Lifecycle, NonSquadEventsNeverStartAFight)
{
    feed(Combat().at(1000).from(k_boss).to_player(k_p1).val(100));
    feed(Combat().at(1000).from(k_p1).to_player(k_p2).val(100));
    feed(Combat().at(1000).from(k_p1).state(4));
    feed(Combat().at(1000).from(9999).to_npc(k_boss).val(100));
    EXPECT_FALSE(running());
}

TEST_F(Lifecycle, ClosingMarksTheCachedTotalViewForARebuild)
{
    // The view is kept (the next build refills it in place), never freed here under the lock.
    fight(100000, 104000);
    engine().total_view = std::make_unique<FightRecord>();
    const FightRecord* kept = engine().total_view.get();
    engine().total_view_invalid = 0;
    close_current_fight(engine());
    EXPECT_EQ(engine().total_view.get(), kept);
    EXPECT_EQ(engine().total_view_invalid, 1);
    engine().total_view_invalid = 0;
    close_current_fight(engine()); // no fight: marked all the same
    EXPECT_EQ(engine().total_view.get(), kept);
    EXPECT_EQ(engine().total_view_invalid, 1);
}

// [SECTION] A boss of several bodies --------------------------------------------------------------
// The bodies are the agents of the target's name that the squad fought one after the other, each
// from its first squad hit to its last; a body's conditions count while it is there, up to the last
// event that names it. A meter builds its view every 100 ms while the fight runs, and that runs the
// trackers forward: the fight must read the same with views as without.

class BossOfSeveralBodies : public Lifecycle {
protected:
    // The script's events in time order, a view built whenever `view_every` ms of event time passed
    // since the last (0: none); the tick moves with the event time.
    void play(std::vector<Combat> script, uint64_t view_every)
    {
        std::stable_sort(script.begin(), script.end(), [](const Combat& a, const Combat& b) { return a.time < b.time; });
        uint64_t now = script.front().time, viewed = now;
        for (const Combat& c : script) {
            advance(c.time - now);
            now = c.time;
            if (view_every != 0 && now - viewed >= view_every) {
                viewed = now;
                ViewRequest r;
                r.tab = "debuff";
                build_live_view_text(r, tick);
            }
            feed(c);
        }
    }
    std::string debuff_text(const std::string& fight)
    {
        ViewRequest r;
        r.tab = "debuff";
        r.fight = fight;
        return build_live_view_text(r, tick);
    }
    static BuffUptime uptime(const FightRecord& f, uint64_t agent, uint32_t condition)
    {
        auto a = f.condition_uptime.find(agent);
        if (a == f.condition_uptime.end())
            return {};
        auto c = a->second.find(condition);
        return c == a->second.end() ? BuffUptime{} : c->second;
    }
    static int64_t share(const FightRecord& f, uint64_t source, uint64_t agent, uint32_t condition)
    {
        auto s = f.condition_by_source.find(source);
        if (s == f.condition_by_source.end())
            return 0;
        auto it = s->second.find(BuffTargetKey{condition, agent});
        return it == s->second.end() ? 0 : it->second;
    }
    static std::vector<uint64_t> agents_of(const BossBodies& b) { return {b.agents, b.agents + b.count}; }
    static std::map<std::string, double> columns(const std::string& text)
    {
        LiveViewModel m;
        parse_live_view_text(text, m);
        std::map<std::string, double> out;
        for (const DebuffColumn& c : m.debuff_columns)
            out[c.name] = c.value;
        return out;
    }
};

TEST_F(BossOfSeveralBodies, EachBodyWhileItWasThereWhateverTheViewsDid)
{
    // Phase 1 (species k_boss_species) fought from 100 s to 110 s; phase 2, another species of the
    // name, from 120 s to 160 s. A third agent of the name took hits while phase 2 was fought: no body.
    constexpr uint32_t k_phase2_species = 15439;
    constexpr uint64_t k_phase1 = k_boss, k_phase2 = 5003, k_beside = 5004;
    std::vector<Combat> script;
    for (uint64_t t = 100000; t <= 110000; t += 1000)
        script.push_back(Combat().at(t).from(k_p1).to_npc(k_phase1, k_boss_species).val(1000));
    for (uint64_t t = 120000; t <= 160000; t += 1000)
        script.push_back(Combat().at(t).from(k_p1).to_npc(k_phase2, k_phase2_species).val(2000));
    for (uint64_t t : {140000, 141000})
        script.push_back(Combat().at(t).from(k_p2).to_npc(k_beside, k_phase2_species).val(500));
    // Phase 1's last stacks outlive it unremoved: they count up to its last hit at 110 s.
    script.push_back(Combat().at(105000).from(k_p1).applies(k_bleeding, k_phase1, 3000));
    script.push_back(Combat().at(109000).from(k_p2).applies(k_bleeding, k_phase1, 6000));
    script.push_back(Combat().at(108000).from(k_p1).applies(k_weakness, k_phase1, 10000));
    script.push_back(Combat().at(125000).from(k_p1).applies(k_bleeding, k_phase2, 10000));
    script.push_back(Combat().at(130000).from(k_p2).applies(k_weakness, k_phase2, 5000));
    script.push_back(Combat().at(140000).from(k_p2).applies(k_bleeding, k_beside, 8000));

    struct Case {
        const char* what;
        uint64_t view_every;
    };
    std::string fight_text, total_text;
    for (const Case c : {Case{"no view during the fight", 0}, Case{"a view every second", 1000},
                         Case{"a view every 100 ms", 100}}) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        feed(npc_name_record(k_phase1, k_boss_species, "Wächter"));
        feed(npc_name_record(k_phase2, k_phase2_species, "Wächter"));
        feed(npc_name_record(k_beside, k_phase2_species, "Wächter"));
        log_start(99500);
        play(script, c.view_every);
        log_end(160500);
        ASSERT_EQ(history_size(), 1u);
        const FightRecord& f = history(0);
        EXPECT_EQ(agents_of(find_boss_bodies(engine(), f)), (std::vector<uint64_t>{k_phase2, k_phase1}));
        EXPECT_EQ(uptime(f, k_phase1, k_bleeding).stack_ms, 3000 + 1000);
        EXPECT_EQ(share(f, k_p2, k_phase1, k_bleeding), 1000);
        EXPECT_EQ(uptime(f, k_phase1, k_weakness).uptime_ms, 2000);
        EXPECT_EQ(uptime(f, k_phase2, k_bleeding).stack_ms, 10000);
        EXPECT_EQ(uptime(f, k_phase2, k_weakness).uptime_ms, 5000);
        // The overall total holds both bodies' conditions under target 0, and nothing of the agent beside.
        ASSERT_TRUE(engine().overall_total);
        const FightRecord& total = *engine().overall_total;
        EXPECT_EQ(uptime(total, 0, k_bleeding).stack_ms, 14000);
        EXPECT_EQ(uptime(total, 0, k_weakness).uptime_ms, 7000);
        EXPECT_EQ(share(total, k_p2, 0, k_bleeding), 1000);
        EXPECT_EQ(share(total, k_p1, 0, k_weakness), 2000);

        // The view over the fight's 60 s: 7 s of Weakness, 14 s of Bleeding stacks.
        const std::string text = debuff_text(""), overall = debuff_text("g");
        EXPECT_EQ(columns(text), (std::map<std::string, double>{{"Weakness", 11.7}, {"Bleeding", 0.2}}));
        EXPECT_EQ(columns(overall), columns(text));
        if (fight_text.empty()) {
            fight_text = text;
            total_text = overall;
        }
        EXPECT_EQ(text, fight_text) << "the same as without views";
        EXPECT_EQ(overall, total_text);
    }
}

TEST_F(BossOfSeveralBodies, AnEventsAddsOfOneName)
{
    // Adds of one name and no log: the fight's target is their species, and its conditions are those
    // of every body, each while it was there. A body is fought from its first squad hit to its last;
    // an add counts as a body when the squad fought it apart from every body taken before, most
    // damaged first. Each add takes Weakness from `weak_at` s for `weak_ms`.
    constexpr uint32_t k_brood = 900;
    struct Add {
        uint64_t from_s, to_s;
        int32_t damage; // per hit, one hit a second
        uint64_t weak_at;
        int32_t weak_ms;
    };
    struct Case {
        const char* what;
        std::vector<Add> adds;     // agents 6001, 6002, ...
        size_t bogus;              // agents of the name hit once for 1 at the first add's start, before it
        std::vector<uint64_t> bodies;
        double weakness;
    };
    // One after another: each fought for 10 s with 2 s between them, 4 s of Weakness 2 s before the
    // last hit (2 s of it while the add is there).
    auto in_turn = [](size_t n, size_t most) {
        std::vector<Add> adds;
        for (size_t i = 0; i < n; ++i) {
            const uint64_t from = 100 + 12 * i;
            adds.push_back({from, from + 10, i == most ? 5000 : 1000 + int32_t(i) * 100, from + 8, 4000});
        }
        return adds;
    };
    const Case cases[] = {
        // 10 s of Weakness over the fight's 58 s.
        {"five in turn, the third most damaged", in_turn(5, 2), 0, {6003, 6005, 6004, 6002, 6001}, 17.2},
        // 16 s over 94 s: the eighth is a body too.
        {"eight in turn", in_turn(8, 8), 0, {6008, 6007, 6006, 6005, 6004, 6003, 6002, 6001}, 17.0},
        // The second and third adds are fought at once, each apart from the first but not from each
        // other: the first and the more damaged of the two, 12 s of Weakness over 26 s.
        {"two at once after the first",
         {{100, 110, 5000, 104, 6000}, {112, 122, 3000, 114, 6000}, {116, 126, 2000, 118, 6000}},
         0,
         {6001, 6002},
         46.2},
        // A stream of bogus agents of the name, more than the bodies looked at, each hit once while
        // the add is fought: the add, the most damaged, is still the body.
        {"seventy bogus agents hit first", {{100, 110, 5000, 104, 4000}}, 70, {6001}, 40.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        std::vector<Combat> script;
        for (size_t i = 0; i < c.bogus; ++i) {
            const uint64_t agent = 7001 + i;
            feed(npc_name_record(agent, k_brood, "Brut"));
            script.push_back(Combat().at(c.adds[0].from_s * 1000).from(k_p2).to_npc(agent, k_brood).val(1));
        }
        for (size_t i = 0; i < c.adds.size(); ++i) {
            const Add& a = c.adds[i];
            const uint64_t agent = 6001 + i;
            feed(npc_name_record(agent, k_brood, "Brut"));
            for (uint64_t t = a.from_s; t <= a.to_s; ++t)
                script.push_back(Combat().at(t * 1000).from(k_p1).to_npc(agent, k_brood).val(a.damage));
            script.push_back(Combat().at(a.weak_at * 1000).from(k_p2).applies(k_weakness, agent, a.weak_ms));
        }
        play(script, 0);
        ASSERT_NE(running(), nullptr);
        EXPECT_EQ(agents_of(find_boss_bodies(engine(), *running())), c.bodies);
        EXPECT_EQ(columns(debuff_text("")), (std::map<std::string, double>{{"Weakness", c.weakness}}));
    }
}

} // namespace
