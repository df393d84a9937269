// Choosing the fight from the selector, the cached total view of "g", phases on the target, the
// selected phase, and the values of the fight header.
#include "tests/liveview/test_writer_support.h"

namespace {

// Ann is fed as the own player and Bob is not. The top value in the header depends on that
// difference, so a test that needs other roles resets the engine and feeds its members again.
class WriterFightChoice : public WriterTest {
protected:
    void SetUp() override
    {
        WriterTest::SetUp();
        member(k_p1, "Ann", 1, true);
        member(k_p2, "Bob");
    }
    // Target damage by k_p1 in each listed second of a fight starting at event time t0.
    void hits_in_seconds(uint64_t t0, std::initializer_list<std::pair<int, int>> ranges)
    {
        // Both ends of a range count: {0, 10} gives eleven hits, at t0, t0 + 1000 and so on up to
        // t0 + 10000.
        for (auto [from, to] : ranges)
            for (int s = from; s <= to; ++s)
                strike(t0 + uint64_t(s) * 1000, k_p1, 100);
    }
    // at(0) throws when the text has no F record, so a missing header fails the test instead of
    // reading past the end.
    Fields header(const ViewRequest& r) { return records_with(build(r), "F").at(0); }
};

TEST_F(WriterFightChoice, PhasesSplitAtThreeSecondsWithoutTargetDamage)
{
    // Seconds 11, 12 and 13 stay empty, which is just enough for a split. A phase ends one second
    // after its last second with damage, hence 11000 for second 10 and 21000 for second 20.
    hits_in_seconds(100000, {{0, 10}, {14, 20}});
    auto ph = records_with(build(), "PH");
    ASSERT_EQ(ph.size(), 2u);
    EXPECT_EQ(ph[0], (Fields{"PH", "0", "0", "11000"}));
    EXPECT_EQ(ph[1], (Fields{"PH", "1", "14000", "21000"}));

    // This hit falls in second 13, so only 11 and 12 are left empty.
    strike(113000, k_p1, 100); // a two-second pause stays inside the phase
    ph = records_with(build(), "PH");
    ASSERT_EQ(ph.size(), 1u);
    EXPECT_EQ(ph[0], (Fields{"PH", "0", "0", "21000"}));

    // Damage to another species does not bridge a pause.
    reset_live_engine();
    hits_in_seconds(200000, {{0, 2}, {6, 7}});
    // The hit is in second 4, the middle of the empty seconds 3 to 5. If it counted as target
    // damage, no pause would reach three seconds and one phase would remain.
    strike(204000, k_p2, 100, k_add, k_add_species);
    EXPECT_EQ(records_with(build(), "PH").size(), 2u);
}

TEST_F(WriterFightChoice, ShortFightHasSecondsZeroAndOne)
{
    // Both hits lie in second 0, 900 ms apart. The phase still runs to the end of that second, and
    // the header's duration is raised from 900 to 1000.
    strike(100000, k_p1, 100);
    strike(100900, k_p1, 100);
    const auto ph = records_with(build(), "PH");
    ASSERT_EQ(ph.size(), 1u);
    EXPECT_EQ(ph[0], (Fields{"PH", "0", "0", "1000"}));
    EXPECT_EQ(header(view()).at(3), "1000") << "floored duration";
}

TEST_F(WriterFightChoice, PhaseSelection)
{
    // This gives three phases: seconds 0 to 2, 8 to 9, and 15 alone.
    hits_in_seconds(100000, {{0, 2}, {8, 9}, {15, 15}});
    struct Case {
        const char* scope;
        const char* phase;
        const char* selected;
    };
    // An empty or not wholly numeric phase picks the last one, while a number out of range is
    // clamped to the nearest end: -4 gives 0 and 99 gives 2. Outside the phase scope the field is
    // -1 whatever the request asks for.
    for (const Case c : {Case{"phase", "", "2"}, Case{"phase", "1x", "2"}, Case{"phase", "0", "0"},
                         Case{"phase", "1", "1"}, Case{"phase", "-4", "0"}, Case{"phase", "99", "2"},
                         Case{"boss", "1", "-1"}, Case{"all", "1", "-1"}}) {
        ViewRequest r;
        r.scope = c.scope;
        r.phase = c.phase;
        EXPECT_EQ(header(r).at(11), c.selected) << c.scope << " " << c.phase;
    }
    ViewRequest r;
    r.scope = "phase";
    r.phase = "1";
    r.metric = "total";
    const Fields f = header(r);
    // Phase 1 holds the hits of seconds 8 and 9, so 2 * 100 = 200, and 200 over 2 seconds is 100.
    EXPECT_EQ(f[6], "200");
    EXPECT_EQ(f[7], "100") << "over the phase's 2 seconds";
    EXPECT_EQ(f[3], "15000") << "the written duration stays the target duration";
}

TEST_F(WriterFightChoice, FightSelectors)
{
    // With merging off the three short fights stay separate entries, which the numbered selectors
    // rely on.
    engine().merge_trash = 0;
    const char* names[] = {"Oldest", "Middle", "Newest"};
    for (int i = 0; i < 3; ++i) {
        const uint64_t npc = 6000 + uint64_t(i);
        const uint32_t species = 900 + uint32_t(i);
        feed(npc_name_record(npc, species, names[i]));
        const uint64_t t0 = 100000 + uint64_t(i) * 20000;
        fight(t0, t0 + 4000, k_p1, npc, species);
        // Each fight has to be closed before the next begins, or the later hits would join the
        // running one.
        idle_out();
    }
    struct Case {
        const char* selector;
        const char* name;
    };
    // Numbers count back from the newest fight and are clamped at both ends. Only the leading
    // digits are read, so "2x" is 2 and "abc" is 0. Only the lower-case "g" selects the total; "G"
    // reads as 0 and gives the newest fight.
    for (const Case c : {Case{"", "Newest"}, Case{"0", "Newest"}, Case{"1", "Middle"}, Case{"2", "Oldest"},
                         Case{"3", "Oldest"} /* the list's length */, Case{"7", "Oldest"},
                         Case{"-3", "Newest"}, Case{"abc", "Newest"}, Case{"G", "Newest"}, Case{"2x", "Oldest"},
                         Case{"99999999999999999999999", "Oldest"}, Case{"g", "Gesamt"}}) {
        ViewRequest r;
        r.fight = c.selector;
        const Fields f = header(r);
        EXPECT_EQ(f.at(1), c.name) << c.selector;
        EXPECT_EQ(f.at(2), "0") << c.selector;
    }
}

TEST_F(WriterFightChoice, TotalViewIsReusedForLessThanASecond)
{
    fight(100000, 105000);
    idle_out();
    fight(120000, 124000);
    // The cached view matters only while a fight runs, because it joins the closed fights with the
    // running one.
    ASSERT_TRUE(running());
    ViewRequest r;
    r.fight = "g";
    r.metric = "total";
    r.scope = "all";
    const uint64_t t0 = tick;
    Fields f = header(r);
    EXPECT_EQ(f[1], "Gesamt");
    EXPECT_EQ(f[2], "1");
    // Each call of fight() brings 200 damage, so the closed and the running fight make 400.
    EXPECT_EQ(f[6], "400");
    EXPECT_EQ(engine().total_view_tick, int64_t(t0));

    strike(124500, k_p1, 1000); // lands in the running fight, not yet in the cached view
    // At an age of 999 ms the view is reused: the new 1000 damage is missing and the stored tick
    // does not move.
    f = records_with(build_live_view_text(r, t0 + 999), "F").at(0);
    EXPECT_EQ(f[6], "400");
    EXPECT_EQ(engine().total_view_tick, int64_t(t0));

    // At exactly 1000 ms the view is built anew, giving 400 + 1000 = 1400 and a new stored tick.
    f = records_with(build_live_view_text(r, t0 + 1000), "F").at(0);
    EXPECT_EQ(f[6], "1400");
    EXPECT_EQ(engine().total_view_tick, int64_t(t0 + 1000));

    // Without a running fight the overall total itself is shown.
    tick = t0 + 1000;
    idle_out();
    f = header(r);
    EXPECT_EQ(f[1], "Gesamt");
    EXPECT_EQ(f[2], "0");
    EXPECT_EQ(f[6], "1400");
}

TEST_F(WriterFightChoice, NothingToChoose)
{
    member(k_p3, "");
    feed(squad_remove(k_p2));
    ViewRequest r;
    // No fight has taken place, so "g" finds no total and the text has no FL, FG or F record.
    r.fight = "g";
    std::string text = build(r);
    const auto codes = codes_of(text);
    // The own squad member's RC row stands in every text but the raid check's own list.
    EXPECT_EQ(codes, (std::vector<std::string>{"V", "X", "LG", "T", "S", "RC", "R", "R"}));
    const auto rows = records_with(text, "R");
    // The member fed without a name is written as "?". Bob has left the squad and gets no row,
    // which leaves two.
    EXPECT_EQ(rows[0], (Fields{"R", "1003", "?", "Soulbeast", "#8CDC82", "1", "0", "0", "0", "0", "0", "-1",
                               "Acc.1234"}));
    EXPECT_EQ(rows[1][2], "Ann");
    r.tab = "taken";
    r.player = std::to_string(k_p1);
    // Only the six records before the player rows remain: a selected player brings no detail
    // without a fight.
    EXPECT_EQ(codes_of(build(r)).size(), 6u);
}

TEST_F(WriterFightChoice, OverallTotalCountsMarkedBossTargets)
{
    engine().merge_trash = 0;
    // The log start and end around this fight make it a boss fight. The later one on k_add has no
    // log and counts only in the scope "all".
    log_start(99500);
    fight(100000, 106000); // boss fight on k_boss_species
    log_end(106500);
    strike(120000, k_p2, 700, k_add, k_add_species);
    advance(6000);
    strike(126000, k_p2, 300, k_add, k_add_species);
    idle_out();
    ASSERT_FALSE(running());
    ViewRequest r;
    r.fight = "g";
    r.metric = "total";
    Fields f = header(r);
    // Only the boss fight counts here: 200 damage over 6000 ms is 33 per second.
    EXPECT_EQ(f, (Fields{"F", "Gesamt", "0", "6000", "1", "1", "200", "33", "", "0", "33", "-1"}));
    r.scope = "all";
    f = header(r);
    // Both fights count now: 6000 + 6000 ms, and 200 + 1000 damage, which is 100 per second.
    EXPECT_EQ(f[3], "12000");
    EXPECT_EQ(f[6], "1200");
    EXPECT_EQ(f[7], "100");
    EXPECT_EQ(f[10], "33") << "Ann's target per second, though she is not the best";
}

TEST_F(WriterFightChoice, TopValueIsTheOwnRowElseTheBest)
{
    strike(100000, k_p1, 100);
    strike(100000, k_p2, 900);
    advance(1000);
    strike(102000, k_p1, 100);
    // Over 2 seconds Ann deals 200 and Bob 900. The own row wins with 100 although Bob reaches
    // 450.
    EXPECT_EQ(header(view()).at(10), "100") << "Ann is the own player";
    reset_live_engine();
    member(k_p1, "Ann", 1, false);
    strike(100000, k_p1, 100);
    strike(100000, k_p2, 900);
    strike(102000, k_p1, 100);
    // With no own player in the squad the best row supplies the value: 900 over 2 seconds.
    EXPECT_EQ(header(view()).at(10), "450");
}

} // namespace
