// The player drill-down: the German number texts, the header and key figures, the per-second series
// with its length and bound, the skill and target rows with their caps, the comparison player, the
// phase rows, the strict player key, and a round trip through the parser.
#include "liveview/live_view_parser.h"
#include "liveview/writer_player_detail.h"
#include "tests/liveview/test_writer_support.h"

namespace {

// Each test feeds combat events, builds the text for one selected player and picks records out by
// their code.
class WriterDetail : public WriterTest {
protected:
    // The defaults make a plain strike on the boss. In the tests below result 1 is a critical hit
    // and 2 a glancing one; npc and species are separate because several agents may share a
    // species.
    void hit(uint64_t t, uint64_t player, int32_t value, uint32_t skill, uint8_t result = 0, bool flank = false,
             uint64_t npc = k_boss, uint32_t species = k_boss_species)
    {
        Combat c = Combat().at(t).from(player).to_npc(npc, species).val(value).sk(skill).res(result);
        c.flanking = flank ? 1 : 0;
        feed(c);
    }
    void tick(uint64_t t, uint64_t player, int32_t value, uint32_t skill)
    {
        // Condition damage has its own event form, and these ticks go to the boss.
        feed(Combat().at(t).from(player).to_npc(k_boss).tick_dmg(value, skill));
    }
    ViewRequest detail(const std::string& player, const std::string& scope = "all")
    {
        // The scope defaults to "all", so damage to other foes counts unless a test asks for
        // "boss".
        ViewRequest r = view("dmg");
        r.player = player;
        r.scope = scope;
        return r;
    }
    // Joins label and value of each DK record in the order written, so a test can rely on
    // position; the largest hit comes last.
    static std::vector<std::string> key_figures(const std::string& text)
    {
        std::vector<std::string> out;
        for (const Fields& f : records_with(text, "DK"))
            out.push_back(f.at(1) + "=" + f.at(2));
        return out;
    }
    static size_t series_length(const std::string& text)
    {
        const std::vector<Fields> dc = records_with(text, "DC");
        // A missing or doubled DC record gives 0, which no expected length equals, so either one
        // fails the test.
        if (dc.size() != 1)
            return 0;
        const std::string& s = dc[0].at(1);
        // The values are separated by commas, so there is one more value than commas; an empty
        // field has to be caught first or it would count as one.
        return s.empty() ? 0 : size_t(std::count(s.begin(), s.end(), ',')) + 1;
    }
};

TEST(FormatNumberDe, GroupsAndDecimals)
{
    struct Case {
        double value;
        int decimals;
        const char* want;
    };
    // 999.96 with one decimal becomes "1.000,0", so rounding has to come before the grouping.
    // 12.25 is an exact tie and goes to the even digit. -5 and 999 are too short for a separator.
    for (const Case& c : {Case{1234567, 0, "1.234.567"}, Case{1234.5, 1, "1.234,5"}, Case{-1234.56, 1, "-1.234,6"},
                          Case{999.96, 1, "1.000,0"}, Case{0, 1, "0,0"}, Case{999, 0, "999"}, Case{100000, 0, "100.000"},
                          Case{-5, 0, "-5"}, Case{12.25, 1, "12,2"}, Case{1e15, 0, "1.000.000.000.000.000"}})
        EXPECT_EQ(format_number_de(c.value, c.decimals), c.want) << c.value;
    EXPECT_EQ(fixed1(66.66666), 66.7);
    EXPECT_EQ(fixed1(0.05), 0.1); // 0.05 is just above it in binary
}

// Four events within two seconds cover the different kinds of damage, so that each column of the
// skill rows can be worked out by hand.
TEST_F(WriterDetail, HeaderKeyFiguresAndSkillRows)
{
    member(k_p1, "Ann", 3, true, 4, 55, ":Ann.1234");
    feed(skill_name_record(100, "Pfeil"));
    hit(100000, k_p1, 4000, 100, 1, true); // critical from the flank
    hit(101000, k_p1, 2000, 100);
    hit(101500, k_p1, 1000, 101, 2);       // glancing
    tick(102000, k_p1, 3000, 736);         // condition damage: -1 as its rates
    const std::string text = build(detail("1001"));
    const std::vector<Fields> d = records_with(text, "D");
    ASSERT_EQ(d.size(), 1u);
    // 10,000 damage over 2 s.
    EXPECT_EQ(d[0], (Fields{"D", "1001", "Ann", d[0][3], "Ann.1234", "3", d[0][6], "5000", "10000"}));
    // The rates are taken over the three strikes and leave the tick out: one critical of three is
    // 33,3 %. The power share does include it: 7,000 of 10,000 against 3,000 gives 70 / 30.
    EXPECT_EQ(key_figures(text), (std::vector<std::string>{"Krit=33,3 %", "Flanke=33,3 %", "Über 90 %=0,0 %",
                                                           "Bewegung=0,0 %", "Streifschuss=33,3 %",
                                                           "Power / Condi=70 / 30", "Begleiter=0,0 %",
                                                           "Größter Treffer=4k"}));
    // Rows are sorted by damage. Skill 100 has 6,000 of 10,000, so 60.0 %, 3,000 per second over 2
    // s, and one critical and one flanking hit of two, 50 each. The condition row has -1 for both
    // rates and 0 as its largest hit. Skill 101 has no name and shows its number.
    EXPECT_EQ(records_with(text, "DS"),
              (std::vector<Fields>{{"DS", "0", "Pfeil", "6000", "60.0", "3000", "2", "50", "50", "4000", "0"},
                                   {"DS", "0", records_with(text, "DS")[1][2], "3000", "30.0", "1500", "1", "-1", "-1", "0", "1"},
                                   {"DS", "0", "Skill #101", "1000", "10.0", "500", "1", "0", "0", "1000", "0"}}));
    // One sum per second since the start: 4,000, then 2,000 + 1,000 together in second 1, then the
    // tick.
    EXPECT_EQ(records_with(text, "DC"), (std::vector<Fields>{{"DC", "4000,3000,3000"}}));
    // No name was learned for the boss, so its row shows the species number; the 1 after it marks
    // the target.
    EXPECT_EQ(records_with(text, "DT"), (std::vector<Fields>{{"DT", "#15438", "1", "10000", "100.0", "5000"}}));
}

TEST_F(WriterDetail, LargestHitTexts)
{
    struct Case {
        int32_t hit;
        const char* want;
    };
    uint64_t t = 100000;
    // The unit is chosen before rounding: 999,600 is still below a million, so it rounds to 1000
    // thousands and reads "1.000k". The last value still fits into the signed 32-bit field of the
    // event.
    for (const Case& c : {Case{999, "999"}, Case{12345, "12k"}, Case{999600, "1.000k"}, Case{1234567, "1,2 Mio"},
                          Case{2000000000, "2,0 Mrd"}}) {
        // Setting up again gives each case a new fight, which matters because all of them use the
        // same time.
        SetUp();
        member(k_p1, "Ann");
        hit(t, k_p1, c.hit, 100);
        EXPECT_EQ(key_figures(build(detail("1001"))).back(), std::string("Größter Treffer=") + c.want) << c.hit;
    }
}

TEST_F(WriterDetail, SeriesLengthsAndTheirBound)
{
    struct Case {
        uint64_t span_ms;
        size_t values;
    };
    // 3,500 ms touch seconds 0 to 3, so four values. A fight under one second counts as 1,000 ms,
    // which gives seconds 0 and 1, so both 900 ms and 0 ms yield two.
    for (const Case& c : {Case{3500, 4}, Case{900, 2}, Case{0, 2}}) {
        // Without a fresh start the longer fight of the first case would carry over into the
        // shorter ones.
        SetUp();
        member(k_p1, "Ann");
        hit(100000, k_p1, 10, 100);
        hit(100000 + c.span_ms, k_p1, 10, 100);
        EXPECT_EQ(series_length(build(detail("1001"))), c.values) << c.span_ms;
    }
    // A fight kept running for more than a day (a hit every 80 s inside a log) stops at the bound.
    SetUp();
    member(k_p1, "Ann");
    // With the log marked as running, the pauses of 80 s do not end the fight.
    engine().log_running = 1;
    // 1,100 steps of 80 s make 88,000,000 ms, clearly beyond the 86,401,000 checked below.
    for (uint64_t k = 0; k <= 1100; ++k)
        hit(100000 + k * 80000, k_p1, 1, 100);
    // Makes sure the hits formed one long fight; a split one would never reach the bound.
    ASSERT_GT(running()->end - running()->start, 86401000);
    // The extra one is second 0.
    EXPECT_EQ(series_length(build(detail("1001"))), size_t(k_max_fight_second) + 1);
}

TEST_F(WriterDetail, CapsComparisonAndPlayerKey)
{
    member(k_p1, "Ann");
    member(k_p2, "Bob");
    feed(npc_name_record(k_add, k_add_species, "Geist"));
    feed(npc_name_record(k_add + 1, k_add_species + 1, "Geist"));
    // 45 skills here and skill 300 below make 46 for the cap of 40. The boss, 25 further species
    // and the shared name make 27 target rows for the cap of 20.
    for (uint32_t i = 0; i < 45; ++i)
        hit(100000 + i, k_p1, int32_t(100 + i), 200 + i);
    for (uint32_t i = 0; i < 25; ++i)
        hit(100100 + i, k_p1, 5, 300, 0, false, 6000 + i, 9000 + i);
    // Two species of one learned name, neither the target: one row.
    hit(100200, k_p1, 7, 300, 0, false, k_add, k_add_species);
    hit(100201, k_p1, 8, 300, 0, false, k_add + 1, k_add_species + 1);
    // The comparison player needs damage in this fight to get a row of skills.
    hit(100300, k_p2, 50, 400);

    ViewRequest r = detail("1001");
    r.cmp = "1002";
    const std::string text = build(r);
    EXPECT_EQ(records_with(text, "DS").size(), 40u);
    const std::vector<Fields> dt = records_with(text, "DT");
    ASSERT_EQ(dt.size(), 20u);
    // The boss leads, and "Geist" follows with 7 + 8 = 15 against 5 for each of the others. Names
    // must therefore be merged before sorting and capping, or the two halves would be ranked
    // apart.
    EXPECT_EQ((Fields{dt[0][1], dt[0][2], dt[1][1], dt[1][3]}), (Fields{"#15438", "1", "Geist", "15"}));
    EXPECT_EQ(records_with(text, "CD").size(), 1u);
    EXPECT_EQ(records_with(text, "CS").size(), 1u);
    EXPECT_EQ(codes_of(text).back(), "CS"); // CD and CS last, and no second DK, DC or DT for the comparison
    EXPECT_EQ(records_with(text, "DK").size(), 8u);

    struct Case {
        const char* tab;
        const char* player;
        uint8_t pwin;
        size_t d;
    };
    // The key has to be the plain number: a trailing letter or a leading blank is refused, not
    // parsed as far as it goes. "1003" is no member here. The taken tab writes the drill-down only
    // with pwin set, whereas def writes it without.
    for (const Case& c : {Case{"dmg", "1001", 0, 1}, Case{"dmg", "1001x", 0, 0}, Case{"dmg", " 1001", 0, 0},
                          Case{"dmg", "", 0, 0}, Case{"dmg", "1003", 0, 0}, Case{"taken", "1001", 0, 0},
                          Case{"taken", "1001", 1, 1}, Case{"def", "1001", 0, 1}}) {
        ViewRequest q = view(c.tab);
        q.player = c.player;
        q.pwin = c.pwin;
        q.cmp = "1002";
        const std::string s = build(q);
        EXPECT_EQ(records_with(s, "D").size(), c.d) << c.tab << " " << c.player;
        // The comparison record does not depend on the selected player and appears even where no D
        // record does.
        EXPECT_EQ(records_with(s, "CD").size(), 1u) << c.tab << " " << c.player;
    }
}

// Target rows are merged by name and boss flag together, so an equal name alone does not mix the
// boss's damage with that of another foe.
TEST_F(WriterDetail, TwoSpeciesOfOneNameWithOneOfThemTheTargetGiveTwoRows)
{
    member(k_p1, "Ann");
    feed(npc_name_record(k_boss, k_boss_species, "Golem"));
    feed(npc_name_record(k_add, k_add_species, "Golem"));
    hit(100000, k_p1, 900, 100); // the fight's target
    hit(100100, k_p1, 100, 100, 0, false, k_add, k_add_species);
    const std::vector<Fields> dt = records_with(build(detail("1001")), "DT");
    ASSERT_EQ(dt.size(), 2u);
    EXPECT_EQ((Fields{dt[0][1], dt[0][2], dt[0][3]}), (Fields{"Golem", "1", "900"}));
    EXPECT_EQ((Fields{dt[1][1], dt[1][2], dt[1][3]}), (Fields{"Golem", "0", "100"}));
}

TEST_F(WriterDetail, AFightWithoutATargetFlagsNoTargetRowAsTheBoss)
{
    // Only species 0 was hit (an agent without a species): the fight has no target.
    member(k_p1, "Ann");
    // Two agents, one species: their 300 and 200 have to end up in a single row of 500.
    hit(100000, k_p1, 300, 100, 0, false, k_add, 0);
    hit(100500, k_p1, 200, 100, 0, false, k_add + 1, 0);
    // With no target to narrow down to, the boss scope shows the same row as "all". Species 0 must
    // not be taken for a match with the absent target.
    for (const char* scope : {"all", "boss"}) {
        const std::vector<Fields> dt = records_with(build(detail("1001", scope)), "DT");
        ASSERT_EQ(dt.size(), 1u) << scope;
        EXPECT_EQ((Fields{dt[0][1], dt[0][2], dt[0][3]}), (Fields{"#0", "0", "500"})) << scope;
    }
}

TEST_F(WriterDetail, PhaseRowsAndARoundTrip)
{
    member(k_p1, "Ann");
    member(k_p2, "Bob");
    log_start(99000);
    // Ann hits in seconds 0 to 10 and again from 14 to 20, and nobody hits in between; that pause
    // separates the two phases.
    for (uint64_t s = 0; s <= 10; ++s)
        hit(100000 + s * 1000, k_p1, 100, 100);
    for (uint64_t s = 14; s <= 20; ++s) {
        hit(100000 + s * 1000, k_p1, 100, 100);
        hit(100000 + s * 1000 + 1, k_p2, 300, 100);
    }
    const std::string text = build(detail("1001", "boss"));
    EXPECT_EQ(records_with(text, "PH").size(), 2u);
    // The first phase has 11 hits of 100 over 11 s. In the second Ann deals 700 and Bob 2,100, so
    // her share is 700 of 2,800, 25.0 %.
    EXPECT_EQ(records_with(text, "DP"),
              (std::vector<Fields>{{"DP", "0", "1100", "100", "100.0"}, {"DP", "1", "700", "100", "25.0"}}));

    LiveViewModel m;
    parse_live_view_text(text, m);
    EXPECT_EQ(m.detail_present, 1);
    EXPECT_EQ(m.detail_id, "1001");
    EXPECT_EQ(m.detail_total, 1800);
    // Seconds 0 to 20 give 21 values.
    EXPECT_EQ(m.detail_series.size(), 21u);
    // Seconds without damage are kept as 0, so that the index stays equal to the second.
    EXPECT_EQ(m.detail_series.at(12), 0);
    EXPECT_EQ(m.detail_series.at(14), 100);
    ASSERT_EQ(m.detail_key_figures.size(), 8u);
    EXPECT_EQ(m.detail_key_figures[5].value, "100 / 0");
    ASSERT_EQ(m.detail_skills.size(), 1u);
    // 0 and not -1, because these are strikes that could have been critical.
    EXPECT_EQ(m.detail_skills[0].crit_percent, 0);
    ASSERT_EQ(m.detail_phases.size(), 2u);
    EXPECT_EQ(m.detail_phases[1].squad_percent, 25.0);
    ASSERT_EQ(m.detail_targets.size(), 1u);
    EXPECT_EQ(m.detail_targets[0].is_boss, 1);
}

} // namespace

namespace {

// A boss of two species of its name (a later phase), two gadgets of one name among the targets (a
// gadget's prof is 0xFFFF0000 plus its id) and one other foe: the boss scope of the fight and of the
// overall total counts both boss species and no gadget, and the targets are shown by name.
TEST_F(WriterDetail, BossOfSeveralSpeciesAndGadgetTargets)
{
    // k_later_phase shares its name with the boss, while k_knight is an ordinary species that must
    // stay out of the boss scope although it is no gadget.
    constexpr uint32_t k_later_phase = 4242, k_turret_a = 0xFFFF4626u, k_turret_b = 0xFFFF85A6u, k_knight = 777;
    member(k_p1, "Ann");
    feed(npc_name_record(k_boss, k_boss_species, "Xera"));
    feed(npc_name_record(2, k_later_phase, "Xera"));
    feed(npc_name_record(3, k_turret_a, "Rifle Turret"));
    feed(npc_name_record(4, k_turret_b, "Rifle Turret"));
    feed(npc_name_record(5, k_knight, "Knight"));
    log_start(99000);
    hit(100000, k_p1, 1000, 5, 0, false, k_boss, k_boss_species);
    hit(101000, k_p1, 2000, 5, 0, false, 2, k_later_phase);
    hit(102000, k_p1, 300, 5, 0, false, 3, k_turret_a);
    hit(103000, k_p1, 200, 5, 0, false, 4, k_turret_b);
    hit(104000, k_p1, 50, 5, 0, false, 5, k_knight);
    log_end(105000);

    // The empty string selects the fight and "g" the overall total. There is only one fight, so
    // both must give the same figures.
    for (const char* fight : {"", "g"}) {
        SCOPED_TRACE(fight);
        ViewRequest r = detail("1001", "boss");
        r.fight = fight;
        r.metric = "total";
        LiveViewModel m;
        parse_live_view_text(build(r), m);
        ASSERT_EQ(m.player_rows.size(), 1u);
        // 1,000 on the first species plus 2,000 on the later one.
        EXPECT_EQ(m.player_rows[0].total, 3000) << "both boss species, no gadget";
        ASSERT_EQ(m.detail_targets.size(), 3u);
        // The target rows list all foes even in the boss scope, so the shares refer to 3,550:
        // 3,000 is 84.5 %, 500 is 14.1 % and 50 is 1.4 %. The per-second values are copied from
        // the parsed model, so this comparison is about the other columns.
        const std::vector<TargetDamageRow> want = {{"Xera", 1, 3000, 84.5, m.detail_targets[0].per_second},
                                                   {"Rifle Turret", 0, 500, 14.1, m.detail_targets[1].per_second},
                                                   {"Knight", 0, 50, 1.4, m.detail_targets[2].per_second}};
        EXPECT_EQ(m.detail_targets, want);
    }
}

} // namespace
