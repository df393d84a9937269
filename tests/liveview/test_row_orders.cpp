// The row orders: name keys, the zero rows of the damage view through a whole build, and every sort
// the writers use, with their tie-breaks and the ties that keep the order the rows were made in.
#include "liveview/row_orders.h"
#include "tests/liveview/test_writer_support.h"

namespace {

// Runs the row sorts on short hand-made lists and compares the order that comes out, mostly as a
// list of ids. Tests on this fixture fill the engine through member(), because their sorts need an
// agent's name or group, found by id or through an info pointer. The plain tests need no engine,
// since their rows hold the compared values themselves. Two name orders appear: one folds ASCII
// case and leaves ties to the id or to the starting order, the other compares the bytes as they
// stand.
class RowOrders : public WriterTest {
protected:
    // Widens each projected value to uint64_t, so ids and combined keys of different types can all
    // be compared with a U list.
    template <class T, class F>
    static std::vector<uint64_t> project(const std::vector<T>& rows, F f)
    {
        std::vector<uint64_t> out;
        for (const T& r : rows)
            out.push_back(uint64_t(f(r)));
        return out;
    }
};

using U = std::vector<uint64_t>;

TEST(RowOrderNames, NameKeys)
{
    EXPECT_EQ(compare_name_keys("anna", "ANNA"), 0);
    // After folding, the first three letters are equal, so the shorter name comes first.
    EXPECT_LT(compare_name_keys("Ann", "anna"), 0);
    EXPECT_LT(compare_name_keys("", "a"), 0) << "an empty name sorts as ?";
    EXPECT_EQ(compare_name_keys("", "?"), 0);
    // Needs an unsigned byte comparison: z is 0x7A and the first byte of the other name is 0xC3,
    // which as a signed char would be negative and sort first.
    EXPECT_LT(compare_name_keys("Zed", "\xC3\x84rger"), 0) << "UTF-8 bytes stay as they are, above ASCII";
    // The exact comparison puts Z (0x5A) before a (0x61); the folded one below compares z with a
    // and gives the opposite result.
    EXPECT_LT(compare_names_exact("Zed", "adam"), 0);
    EXPECT_GT(compare_name_keys("Zed", "adam"), 0);
    EXPECT_EQ(lower_name_key("MiXeD \xC3\x84"), "mixed \xC3\x84");
    EXPECT_EQ(lower_name_key(""), "?");
}

TEST_F(RowOrders, ZeroRowsOfTheDamageViewByNameAsItStands)
{
    member(1, "adam");
    member(2, "Zed");
    member(3, "Anna");
    member(4, "Ann");
    member(5, "");
    member(6, "Ann");
    member(9, "Hitter");
    strike(100000, 9, 100);
    const auto rows = records_with(build(), "R");
    std::vector<std::string> ids;
    for (const Fields& f : rows)
        ids.push_back(f[1]);
    // Hitter leads as the one player with damage. The zero rows follow by exact bytes: the empty
    // name, both Ann rows with id 4 before 6, Anna, then Zed before adam because capitals sort
    // first.
    EXPECT_EQ(ids, (std::vector<std::string>{"9", "5", "4", "6", "3", "2", "1"}));
}

TEST_F(RowOrders, IdListsByNameAndByGroup)
{
    member(1, "bob", 1);
    member(2, "Bob", 1);
    member(3, "adam", 1);
    member(4, "Zed", 0);
    U ids = {1, 2, 3, 4, 77};
    sort_player_ids_by_name(engine(), ids);
    EXPECT_EQ(ids, (U{77, 2, 4, 3, 1})) << "missing agent 77 sorts as ?";
    ids = {2, 1, 3, 4};
    stable_sort_ids_by_group(engine(), ids);
    // Group 0 comes first, then adam. bob and Bob are equal once folded, so id 1 goes before 2
    // although the list started with 2; exact bytes would have put Bob first.
    EXPECT_EQ(ids, (U{4, 3, 1, 2}));
    EXPECT_TRUE(agent_group_name_less(engine(), 1, 2));
    EXPECT_FALSE(agent_group_name_less(engine(), 2, 1));
    EXPECT_TRUE(player_id_name_less(engine(), 2, 1)) << "B before b";
}

TEST_F(RowOrders, RaidCheckMostMissingFirst)
{
    member(1, "anna", 2);
    member(2, "Anna", 2);
    member(3, "ANNA", 2);
    member(4, "", 3);
    member(5, "Zoe", 1);
    auto tally = [&](uint64_t id, int32_t missing) {
        RaidCheckTally t;
        t.agent = id;
        t.info = &engine().agents.at(id);
        t.missing = missing;
        t.lower_name = lower_name_key(t.info->name);
        return t;
    };
    std::vector<RaidCheckTally> rows = {tally(3, 1), tally(5, 1), tally(1, 1), tally(4, 2), tally(2, 1)};
    sort_raid_check_rows(rows);
    // Two missing put agent 4 on top despite its group 3. Of those with one missing, group 1
    // (agent 5) precedes group 2, where the three folded names are equal and the ids decide.
    EXPECT_EQ(project(rows, [](const RaidCheckTally& t) { return t.agent; }), (U{4, 5, 1, 2, 3}));
}

TEST(RowOrderSorts, SquadRowsByValueThenId)
{
    std::vector<SquadDamageTally> rows = {{7, nullptr, 50}, {3, nullptr, 90}, {5, nullptr, 50}, {1, nullptr, 10}};
    stable_sort_squad_rows(rows);
    std::vector<uint64_t> ids;
    for (const auto& r : rows)
        ids.push_back(r.agent);
    // The two rows of 50 start as 7, 5 and end as 5, 7, so the id decides this tie and not the
    // starting order.
    EXPECT_EQ(ids, (U{3, 5, 7, 1}));
}

TEST(RowOrderSorts, DamageRowsByTheirFourKeysKeepTableOrderOnTies)
{
    PlayerDamage d[4];
    // total, total/s, target, target/s
    std::vector<PlayerValueTally> table = {{&d[0], nullptr, 100, 10, 50, 5},
                                           {&d[1], nullptr, 300, 10, 50, 9},
                                           {&d[2], nullptr, 200, 30, 70, 5},
                                           {&d[3], nullptr, 300, 20, 10, 1}};
    struct Case {
        bool boss;
        bool dps;
        std::vector<int> order;
    };
    // The two flags choose the one column that is compared; the other columns do not break ties.
    // By total, rows 1 and 3 both have 300 and stay in table order although row 3 has the higher
    // total/s. By total/s, rows 0 and 1 tie at 10 and row 0 stays first despite its smaller total.
    for (const Case& c : {Case{false, false, {1, 3, 2, 0}}, Case{false, true, {2, 3, 0, 1}},
                          Case{true, false, {2, 0, 1, 3}}, Case{true, true, {1, 0, 2, 3}}}) {
        // Each case sorts a new copy, because the result of an earlier case would change the order
        // that ties have to keep.
        std::vector<PlayerValueTally> rows = table;
        stable_sort_damage_rows(rows, c.boss, c.dps);
        std::vector<int> order;
        for (const auto& r : rows)
            order.push_back(int(r.damage - d));
        EXPECT_EQ(order, c.order) << c.boss << c.dps;
    }
}

TEST(RowOrderSorts, ValueRowsPerSecondTiesKeepTableOrder)
{
    // Over 3000 ms, 999 and 1000 both come to 333 per second in whole numbers, so agents 1 and 2
    // tie and keep their order. Sorted by the amounts themselves, 1000 goes before 999.
    std::vector<AgentValueTally> rows = {{1, 999}, {2, 1000}, {3, 1400}, {4, 1500}};
    stable_sort_value_rows(rows, true, 3000);
    std::vector<uint64_t> ids;
    for (const auto& r : rows)
        ids.push_back(r.agent);
    EXPECT_EQ(ids, (U{4, 3, 1, 2}));
    stable_sort_value_rows(rows, false, 3000);
    ids.clear();
    for (const auto& r : rows)
        ids.push_back(r.agent);
    EXPECT_EQ(ids, (U{4, 3, 2, 1}));

    // With true the last value decides: 7 comes first, and the two rows of 5 keep 10 before 20.
    // With false the amount decides, so 20 leads.
    std::vector<PhaseValueTally> phase = {{nullptr, 10, 5}, {nullptr, 20, 5}, {nullptr, 5, 7}};
    stable_sort_phase_rows(phase, true);
    EXPECT_EQ(phase[0].amount, 5);
    EXPECT_EQ(phase[1].amount, 10);
    stable_sort_phase_rows(phase, false);
    EXPECT_EQ(phase[0].amount, 20);
}

TEST(RowOrderSorts, EnemySkillsAndTheirVictims)
{
    std::vector<TakenBySkillTally> ks(5);
    auto set = [](TakenBySkillTally& t, uint32_t id, uint8_t cond, int64_t dmg, int64_t downs, int64_t deaths) {
        t.skill_id = id;
        t.condition = cond;
        t.damage = dmg;
        t.downs_caused = downs;
        t.deaths_caused = deaths;
    };
    set(ks[0], 20, 1, 100, 0, 0);
    set(ks[1], 30, 0, 100, 1, 0);
    set(ks[2], 20, 0, 100, 0, 0);
    set(ks[3], 10, 0, 100, 0, 0);
    set(ks[4], 40, 0, 500, 0, 0);
    stable_sort_taken_skill_rows(ks);
    std::vector<std::pair<uint32_t, int>> got;
    for (const auto& t : ks)
        got.emplace_back(t.skill_id, t.condition);
    // Damage comes first, so 500 leads although skill 30 caused a down. That down lifts 30 above
    // the other rows of 100. Among these, 10 precedes 20, and the row of 20 with condition 0
    // precedes the one with condition 1, which was made first.
    EXPECT_EQ(got, (std::vector<std::pair<uint32_t, int>>{{40, 0}, {30, 0}, {10, 0}, {20, 0}, {20, 1}}));

    std::vector<SkillVictimTally> kp = {{9, 50, 0, 0, 0, 0}, {4, 50, 0, 0, 0, 0}, {6, 70, 0, 0, 0, 0}};
    stable_sort_skill_player_rows(kp);
    EXPECT_EQ(kp[0].agent, 6u);
    // Agents 9 and 4 tie at 50, and the lower id moves ahead of the row made before it.
    EXPECT_EQ(kp[1].agent, 4u);
}

TEST(RowOrderSorts, DetailRowsKeepTheirOrderOnTies)
{
    std::vector<PlayerSkillTally> ds(4);
    for (uint32_t i = 0; i < 4; ++i) {
        ds[i].skill_id = i;
        ds[i].damage = i == 2 ? 90 : 40;
    }
    stable_sort_detail_skill_rows(ds);
    EXPECT_EQ(ds[0].skill_id, 2u);
    EXPECT_EQ(ds[1].skill_id, 0u);
    EXPECT_EQ(ds[2].skill_id, 1u);
    EXPECT_EQ(ds[3].skill_id, 3u);

    std::vector<TargetDamageTally> dt = {{"a", 0, 5}, {"b", 1, 5}, {"c", 0, 6}};
    stable_sort_target_rows(dt);
    EXPECT_EQ(dt[0].name + dt[1].name + dt[2].name, "cab");

    std::vector<TakenSkillTally> ts(3);
    ts[0].skill_id = 1;
    ts[0].damage = 5;
    ts[1].skill_id = 2;
    ts[1].damage = 5;
    ts[2].skill_id = 3;
    ts[2].damage = 6;
    stable_sort_taken_detail_rows(ts);
    // Packs the three one-digit ids into one number: 3 leads with 6 damage, then 1 and 2 in the
    // order they were made.
    EXPECT_EQ(ts[0].skill_id * 100 + ts[1].skill_id * 10 + ts[2].skill_id, 312u);
}

TEST_F(RowOrders, CleansesByCountsThenNameThenId)
{
    member(1, "bea");
    member(2, "Bea");
    member(3, "al");
    member(4, "zu");
    auto tally = [](uint64_t id, int64_t others, int64_t own, int64_t strips) {
        CleanseTally t;
        t.agent = id;
        t.count = {others, own, strips};
        return t;
    };
    std::vector<CleanseTally> rows = {tally(2, 1, 1, 0), tally(1, 2, 0, 0), tally(3, 0, 2, 0), tally(4, 1, 1, 5)};
    stable_sort_cleanse_players(engine(), rows);
    // Each player has 2 cleanses, however they split into others and own. The 5 strips put agent 4
    // first, then the folded names put al before bea and Bea, whose tie goes to the lower id.
    EXPECT_EQ(project(rows, [](const CleanseTally& t) { return t.agent; }), (U{4, 3, 1, 2}));

    std::vector<CleanseBuffTally> cb = {{736, 1, 3, 0}, {736, 0, 3, 0}, {720, 1, 3, 0}, {1, 2, 9, 0}};
    stable_sort_cleanse_entries(cb);
    // The last digit is the kind, the rest the buff id. The count of 9 leads; among the counts of
    // 3 the kind is compared before the id, so 736 of kind 0 precedes 720 of kind 1.
    EXPECT_EQ(project(cb, [](const CleanseBuffTally& t) { return t.buff_id * 10 + uint32_t(t.kind); }),
              (U{12, 7360, 7201, 7361}));
}

TEST_F(RowOrders, DebuffRowsByScoreThenNameThenId)
{
    member(1, "mo");
    member(2, "Mo");
    member(3, "al");
    std::vector<DebuffPlayerTally> rows = {{2, {}, 1.5}, {3, {}, 0.5}, {1, {}, 1.5}, {3, {}, 2.0}};
    rows[3].source = 4; // missing from the agents table: "?"
    member(4, "");
    sort_debuff_rows(engine(), rows);
    // The score outranks the name: al is last with 0.5. mo and Mo tie at 1.5 and fold to the same
    // key, so id 1 passes id 2.
    EXPECT_EQ(project(rows, [](const DebuffPlayerTally& t) { return t.source; }), (U{4, 1, 2, 3}));
}

TEST_F(RowOrders, BoonPlayersByGroupAndNameKeepAscendingIds)
{
    member(1, "Kai", 2);
    member(2, "kai", 2);
    member(3, "Ada", 2);
    member(4, "Zed", 1);
    std::vector<BoonPlayerTally> rows;
    // Rows are made in ascending id, and Kai and kai in group 2 rely on that: their folded names
    // tie, and the stable sort leaves 1 before 2.
    for (uint64_t id : {1, 2, 3, 4}) {
        BoonPlayerTally t;
        t.agent = id;
        t.info = &engine().agents.at(id);
        rows.push_back(t);
    }
    stable_sort_boon_players(rows);
    EXPECT_EQ(project(rows, [](const BoonPlayerTally& t) { return t.agent; }), (U{4, 3, 1, 2}));
}

} // namespace
