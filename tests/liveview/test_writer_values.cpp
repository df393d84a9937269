// The value lists: damage rows in boss mode, for all targets and for a phase, with the zero rows of
// "dmg"; breakbar rows rounded to whole units; damage-taken rows by total or per second; the defence
// table; and the taken detail of one player.
#include <map>

#include "tests/liveview/test_writer_support.h"

namespace {

// In an R record the tests read field 1 as the player id, 7 as the value of the chosen metric, 8
// as the per-second value, 9 as the total and 10 as the share in whole percent. Fields are
// compared as text, so rounding is part of what is checked.
class WriterValues : public WriterTest {
protected:
    void taken(uint64_t t, uint64_t player, int32_t value, uint32_t skill = 555)
    {
        feed(Combat().at(t).from(k_boss).to_player(player).val(value).sk(skill));
    }
    void taken_condition(uint64_t t, uint64_t player, int32_t value, uint32_t skill)
    {
        feed(Combat().at(t).from(k_boss).to_player(player).tick_dmg(value, skill));
    }
    // The value is in tenths of a breakbar unit, so 25 here means 2.5 units in the table.
    void breakbar(uint64_t t, uint64_t player, int32_t tenths)
    {
        feed(Combat().at(t).from(player).to_npc(k_boss).val(tenths).res(10));
    }
    // Works for R and DR records alike, since both carry the id in field 1. With at(), a record
    // too short to have an id throws instead of being read out of bounds.
    static std::vector<std::string> ids_of(const std::vector<Fields>& rows)
    {
        std::vector<std::string> ids;
        for (const Fields& f : rows)
            ids.push_back(f.at(1));
        return ids;
    }
};

using Ids = std::vector<std::string>;

// Ann's two hits make 6000 over the 4000 ms between the first and last hit, so 1500 per second.
// Bob and Cid have no damage on the target, yet "dmg" still lists them, with zeros, after the
// value rows.
TEST_F(WriterValues, BossModeRowsAndZeroRows)
{
    member(k_p1, "Ann");
    member(k_p2, "Bob");
    member(k_p3, "Cid"); // in the roster, never hits
    strike(100000, k_p1, 3000);
    strike(101000, k_p2, 500, k_add, k_add_species); // only another target
    advance(3000);
    strike(104000, k_p1, 3000);

    ViewRequest r;
    r.metric = "total";
    std::string text = build(r);
    auto rows = records_with(text, "R");
    EXPECT_EQ(ids_of(rows), (Ids{"1001", "1002", "1003"}));
    EXPECT_EQ(rows[0], (Fields{"R", "1001", "Ann", "Soulbeast", "#8CDC82", "1", "0", "6000", "1500", "6000", "100",
                               "-1", "Acc.1234"}));
    EXPECT_EQ(rows[1], (Fields{"R", "1002", "Bob", "Soulbeast", "#8CDC82", "1", "0", "0", "0", "0", "0", "-1",
                               "Acc.1234"}));
    EXPECT_EQ(records_with(text, "F").at(0),
              (Fields{"F", "Kampf", "1", "4000", "1", "1", "6000", "1500", "", "0", "1500", "-1"}));

    // The fight is unchanged and only the tab differs, so losing Bob and Cid here shows that the
    // tab decides about zero rows.
    r.tab = "raid";
    EXPECT_EQ(ids_of(records_with(build(r), "R")), (Ids{"1001"})) << "no zero rows outside dmg";

    // All targets: everyone who hit is a value row, the F header counts all damage.
    r.tab = "dmg";
    // Bob's 500 on the add now counts: 6000 + 500 = 6500 in the header, and 500 / 6500 = 7.7 %,
    // written as 8.
    r.scope = "all";
    text = build(r);
    rows = records_with(text, "R");
    EXPECT_EQ(ids_of(rows), (Ids{"1001", "1002", "1003"}));
    EXPECT_EQ(rows[1][7], "500");
    EXPECT_EQ(rows[1][10], "8") << "500 of 6500";
    const auto f = records_with(text, "F").at(0);
    EXPECT_EQ(f[4], "0");
    EXPECT_EQ(f[6], "6500");
    EXPECT_EQ(f[10], "1500") << "the top value still follows the target";
}

TEST_F(WriterValues, AllTargetsWriteAZeroTotalAsAValueRow)
{
    member(k_p1, "Ann");
    member(k_p2, "Bob");
    strike(100000, k_p1, 3000);
    // Wholly absorbed by barrier: the player has a row whose total without barrier is 0.
    feed(Combat().at(101000).from(k_p2).to_npc(k_boss).val(800).barrier(800).sk(100));
    advance(3000);
    strike(104000, k_p1, 3000);
    ViewRequest r;
    r.scope = "all";
    // Leaves barrier out of the totals, which turns Bob's 800 into 800 - 800 = 0. He must still be
    // listed, because having a row counts here, not having a total above zero.
    r.nb = 1;
    const auto rows = records_with(build(r), "R");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][1], "1002");
    EXPECT_EQ(rows[1][7], "0");
    r.scope = "boss";
    EXPECT_EQ(ids_of(records_with(build(r), "R")), (Ids{"1001", "1002"})) << "boss mode: Bob is a zero row";
}

// Ann leads the first phase and Bob the second, so rows taken from the wrong phase, or from the
// whole fight, would show in both order and values.
TEST_F(WriterValues, SelectedPhaseRows)
{
    member(k_p1, "Ann");
    member(k_p2, "Bob");
    for (uint64_t s = 0; s <= 4; ++s)
        strike(100000 + s * 1000, k_p1, 100);
    strike(100500, k_p2, 50);
    // The pause from 104000 to 110000 separates the two phases. The second holds 2 x 1000 from Bob
    // and 2 x 10 from Ann: 2020 in all, of which Bob's 2000 is 99 %.
    for (uint64_t s = 10; s <= 11; ++s) {
        strike(100000 + s * 1000, k_p2, 1000);
        strike(100000 + s * 1000, k_p1, 10);
    }
    ViewRequest r;
    r.scope = "phase";
    r.metric = "total";
    r.phase = "1";
    std::string text = build(r);
    ASSERT_EQ(records_with(text, "PH").size(), 2u);
    auto f = records_with(text, "F").at(0);
    EXPECT_EQ(f[11], "1");
    EXPECT_EQ(f[6], "2020");
    EXPECT_EQ(f[7], "1010") << "over the phase's 2 seconds";
    auto rows = records_with(text, "R");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (Fields{"R", "1002", "Bob", "Soulbeast", "#8CDC82", "1", "0", "2000", "1000", "2000", "99",
                               "-1", "Acc.1234"}));
    EXPECT_EQ(rows[1][7], "20");

    // The first phase covers seconds 0 to 4, counted as 5 seconds: Ann's 500 gives 100 per second
    // and Bob's 50 gives 10.
    r.phase = "0";
    r.metric = "dps";
    rows = records_with(build(r), "R");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][1], "1001");
    EXPECT_EQ(rows[0][7], "100") << "500 over 5 seconds";
    EXPECT_EQ(rows[1][7], "10");
}

// The inputs cover halves on both sides: 2.5 goes down to 2, while 3.5 and 1.5 go up to 4 and 2.
// 2.6 and 0.4 are the ordinary cases, and the player who rounds to 0 keeps a row.
TEST_F(WriterValues, BreakbarRoundsHalfwayToEven)
{
    const std::map<uint64_t, std::string> expected = {{1, "2"}, {2, "4"}, {3, "2"}, {4, "3"}, {5, "0"}};
    const std::map<uint64_t, int32_t> tenths = {{1, 25}, {2, 35}, {3, 15}, {4, 26}, {5, 4}};
    for (const auto& [id, v] : tenths)
        member(id, "P" + std::to_string(id));
    strike(100000, 1, 100);
    for (const auto& [id, v] : tenths)
        breakbar(100100, id, v);
    ViewRequest r = view("cc");
    const auto rows = records_with(build(r), "R");
    ASSERT_EQ(rows.size(), 5u);
    for (const Fields& row : rows)
        EXPECT_EQ(row[7], expected.at(std::stoull(row[1]))) << row[1];
    EXPECT_EQ(ids_of(rows), (Ids{"2", "4", "1", "3", "5"})) << "2 and 2 keep table order";
    EXPECT_EQ(rows[0][9], "4");
    // The share is taken from the rounded values, 4 / (2 + 4 + 2 + 3 + 0) = 36 %. The raw tenths
    // would give 35 / 105 = 33 %.
    EXPECT_EQ(rows[0][10], "36") << "4 of 11";
    r.metric = "dps"; // no part in "cc"
    EXPECT_EQ(records_with(build(r), "R").at(0).at(7), "4");
}

// Ordering uses the value as displayed. 999 and 1000 over 3 s both show 333 per second, so they
// tie and Ann stays first; by total, 1000 beats 999 and Bob leads.
TEST_F(WriterValues, TakenOrdersAndTies)
{
    struct Case {
        int32_t first;
        int32_t second;
        const char* metric;
        Ids order;
        const char* first_value;
    };
    // The third case has to stay last, because the check after the loop reads the fight it leaves
    // behind.
    for (const Case& c : {Case{999, 1000, "dps", {"1001", "1002"}, "333"},
                          Case{999, 1000, "total", {"1002", "1001"}, "1000"},
                          Case{1400, 1500, "dps", {"1002", "1001"}, "500"}}) {
        // Each case needs an empty engine, or damage taken in the previous case would add to this
        // one.
        reset_live_engine();
        member(k_p1, "Ann");
        member(k_p2, "Bob");
        strike(100000, k_p1, 100);
        taken(100500, k_p1, c.first);
        taken(101000, k_p2, c.second);
        strike(103000, k_p1, 100); // Dall 3000 ms
        ViewRequest r = view("taken");
        r.metric = c.metric;
        const auto rows = records_with(build(r), "R");
        EXPECT_EQ(ids_of(rows), c.order) << c.first << " " << c.metric;
        EXPECT_EQ(rows.at(0).at(7), c.first_value);
    }
    // Uses the last case, 1400 and 1500 taken, with the default metric: Bob has 1500 / 3 s = 500
    // and 1500 / 2900 = 52 %.
    const auto rows = records_with(build(view("taken")), "R");
    EXPECT_EQ(rows.at(0), (Fields{"R", "1002", "Bob", "Soulbeast", "#8CDC82", "1", "0", "500", "500", "1500", "52",
                                  "-1", "Acc.1234"}));
}

// Rows go by subgroup first: 0 (zed), 1 (both Bobs), 2 (Hitter). "bob" and "Bob" count as equal
// names, so 10 stays before 11; a case-sensitive order would put "Bob" first. Idle did nothing and
// has no row.
TEST_F(WriterValues, DefenceRosterAndOrder)
{
    member(10, "bob", 1);
    member(11, "Bob", 1);
    member(12, "zed", 0);
    member(13, "Hitter", 2);
    member(14, "Idle", 1);
    strike(100000, 13, 100);
    taken(100100, 10, 50);            // only took damage
    feed(Combat().at(100200).from(11).act(1).sk(65001)); // only dodged
    feed(Combat().at(100300).from(k_boss).to_player(12).res(3)); // blocked
    strike(100300, 13, 100); // the squad's last hit: the fight's time covers all three
    // A row for an agent outside the squad is not shown.
    engine().current_fight->damage_taken.index.emplace(999, uint32_t(engine().current_fight->damage_taken.rows.size()));
    // The index entry has to be made before this push, since it stores the row count as the
    // position the new row will take. The other way round it would point one past the end.
    engine().current_fight->damage_taken.rows.push_back(DamageTakenRow{999, 5, 5, 0, 1});
    const auto rows = records_with(build(view("def")), "DR");
    EXPECT_EQ(ids_of(rows), (Ids{"12", "10", "11", "13"}));
    EXPECT_EQ(rows[0], (Fields{"DR", "12", "zed", "#8CDC82", "0", "0", "0", "0", "0", "1", "0", "0", "Soulbeast"}));
    // Row 2 is player 11, whose single dodge is counted in field 8; the block of player 12 is in
    // field 9 above.
    EXPECT_EQ(rows[2][8], "1");
}

// A skill is listed once for direct hits and once for conditions, so 1043 appears twice. With 44
// direct entries and one condition entry there are 45, more than the 40 the list holds.
TEST_F(WriterValues, TakenDetailOfOnePlayer)
{
    member(k_p1, "Ann", 2, true);
    member(k_p2, "Bob");
    strike(100000, k_p1, 100);
    // 45 skills: 41 direct of 100 + id, and the same id 500 also as a condition.
    for (uint32_t i = 0; i < 44; ++i)
        taken(100100 + i, k_p1, int32_t(100 + i), 1000 + i);
    taken_condition(100200, k_p1, 143, 1043);
    taken(100300, k_p1, 300, 1000); // skill 1000 now has 400 and a largest hit of 300
    strike(104000, k_p1, 100);      // Dall 4000 ms

    ViewRequest r = view("dmg");
    r.player = std::to_string(k_p1);
    EXPECT_TRUE(records_with(build(r), "TD").empty()) << "only for taken or the player window";
    r.pwin = 1;
    const std::string text = build(r);
    const auto td = records_with(text, "TD");
    ASSERT_EQ(td.size(), 1u);
    int64_t total = 0;
    for (uint32_t i = 0; i < 44; ++i)
        total += 100 + i;
    total += 143 + 300;
    // The hits 100 to 143 add up to 5346, and 143 + 300 makes 5789. Adding half the divisor rounds
    // to nearest: 5789 over 4 s is 1447.25, written as 1447. Then come the direct part, the
    // condition part, 44 + 1 + 1 = 46 hits and the largest hit.
    EXPECT_EQ(td[0], (Fields{"TD", "1001", "Ann", "Soulbeast", "Acc.1234", "2", "#8CDC82",
                             std::to_string((total * 1000 + 2000) / 4000), std::to_string(total),
                             std::to_string(total - 143), "143", "46", "300"}));
    const auto ts = records_with(text, "TS");
    ASSERT_EQ(ts.size(), 40u);
    // 400 of 5789 taken.
    EXPECT_EQ(ts[0], (Fields{"TS", "0", "Skill #1000", "400", "6.9", "100", "2", "300"}));
    // Equal damage (143): the direct entry was made first.
    EXPECT_EQ(ts[1][1], "0");
    EXPECT_EQ(ts[1][2], "Skill #1043");
    EXPECT_EQ(ts[2][1], "1");
    EXPECT_EQ(ts[2][2], "Skill #1043");
    // After 400, 143 and 143 the damage falls by one per entry, so entry i holds 145 - i and the
    // last one, 39, holds 106. The values 101 to 105 are left out.
    EXPECT_EQ(ts[39][3], "106") << "the six smallest are cut";

    // An id without a damage-taken row gives neither the header record nor an empty skill list.
    r.player = "424242"; // no damage-taken row
    EXPECT_TRUE(records_with(build(r), "TD").empty());
    EXPECT_TRUE(records_with(build(r), "TS").empty());
}

} // namespace
