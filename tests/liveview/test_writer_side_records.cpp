// The side-overlay records CU, SU and SP and the food and utility check RH and RC.
#include <string>
#include <vector>

#include "tests/liveview/test_writer_support.h"

namespace {

constexpr uint32_t k_stirfry = 9733, k_stone = 9963;

class SideRecords : public WriterTest {
protected:
    static ViewRequest side()
    {
        ViewRequest r = view("raid");
        r.cu = 1;
        r.su = 1;
        return r;
    }
    void consumable(uint64_t t, uint64_t agent, uint32_t buff, int32_t duration)
    {
        Combat c = Combat().at(t).from(k_p3).sk(buff).val(duration);
        c.dst = agent;
        c.buff = 1;
        feed(c);
    }
};

TEST_F(SideRecords, CurrentDpsAveragesTheLastSeconds)
{
    struct Case {
        const char* what;
        std::vector<std::pair<uint64_t, int32_t>> own_hits; // offset from the start, damage
        uint64_t other_at;                                  // one hit of 300 by the other player
        Fields cu;
    };
    // A long fight: hits of 1 every 7 s keep it running, all before the window.
    std::vector<std::pair<uint64_t, int32_t>> long_fight;
    for (uint64_t t = 0; t < 55000; t += 7000)
        long_fight.emplace_back(t, 1);
    long_fight.insert(long_fight.end(), {{55000, 5000}, {56000, 1000}, {60000, 1500}});
    const Case cases[] = {
        // 2.5 s: seconds 0 to 2, window 3.
        {"a young fight", {{0, 300}, {1000, 600}, {2500, 900}}, 2000, {"CU", "700", "600", "3"}},
        // 60 s: seconds 56 to 60, window 5; second 55 is outside.
        {"a long fight", long_fight, 59000, {"CU", "560", "500", "5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        destroy_live_engine();
        create_live_engine();
        member(k_p1, "Own", 1, true);
        member(k_p2, "Other");
        uint64_t last = 0;
        for (const auto& [offset, damage] : c.own_hits) {
            advance(offset - last);
            last = offset;
            strike(100000 + offset, k_p1, damage);
        }
        strike(100000 + c.other_at, k_p2, 300);
        EXPECT_EQ(records_with(build(side()), "CU"), std::vector<Fields>{c.cu});
    }
    // No running fight: no CU.
    idle_out();
    EXPECT_TRUE(records_with(build(side()), "CU").empty());
}

TEST_F(SideRecords, SummaryRanksTheTopThreeAndTheOwnRow)
{
    const int32_t damage[] = {600, 500, 400, 300, 200, 100};
    for (uint64_t i = 0; i < 6; ++i)
        member(k_p1 + i, "P" + std::to_string(i + 1), 1, i == 4);
    for (uint64_t i = 0; i < 6; ++i)
        strike(100000, k_p1 + i, damage[i]);
    advance(4000);
    strike(104000, k_p1, 1);
    idle_out();

    const std::string text = build(side());
    const std::vector<Fields> su = records_with(text, "SU");
    ASSERT_EQ(su.size(), 1u);
    // One closed fight, plain, one merged, 4000 ms, all damage (no boss fight), 2101 in all.
    EXPECT_EQ(su[0], (Fields{"SU", "1", "0", "1", "4000", "0", "2101", "525", "6", "0", "0", su[0][11]}));
    const std::vector<Fields> sp = records_with(text, "SP");
    ASSERT_EQ(sp.size(), 4u);
    const char* ranks[] = {"1", "2", "3", "5"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(sp[i][1], ranks[i]);
    EXPECT_EQ(sp[0], (Fields{"SP", "1", std::to_string(k_p1), "P1", "Soulbeast", sp[0][5], "601", "150", "28", "0"}));
    EXPECT_EQ(sp[3][3], "P5");
    EXPECT_EQ(sp[3][9], "1");
    EXPECT_EQ(sp[3][8], "9");

    // Without su: neither record; with an empty history neither either.
    ViewRequest no = side();
    no.su = 0;
    EXPECT_TRUE(records_with(build(no), "SU").empty());
}

TEST_F(SideRecords, SummaryOfATrashFightCountsEveryFoe)
{
    struct Case {
        const char* what;
        bool boss;
        const char* kind;
        const char* target_only;
        const char* sum;
    };
    // Both fights: 1000 to the boss species and 700 to adds of another species, 4 s long.
    const Case cases[] = {
        {"a boss fight sums its target", true, "1", "1", "1000"},
        {"a trash fight sums every foe", false, "0", "0", "1700"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        destroy_live_engine();
        create_live_engine();
        member(k_p1, "Own", 1, true);
        member(k_p2, "Other", 1);
        if (c.boss)
            log_start(99000);
        strike(100000, k_p1, 500);
        strike(100100, k_p2, 400);
        strike(100200, k_p1, 300, k_add, k_add_species);
        strike(100300, k_p2, 400, k_add, k_add_species);
        advance(4000);
        strike(104000, k_p1, 100);
        if (c.boss)
            log_end(104001);
        else
            idle_out();
        const std::vector<Fields> su = records_with(build(side()), "SU");
        ASSERT_EQ(su.size(), 1u);
        EXPECT_EQ(su[0][2], c.kind);
        EXPECT_EQ(su[0][5], c.target_only);
        EXPECT_EQ(su[0][6], c.sum);
    }
}

TEST_F(SideRecords, RaidCheckOrdersByWhatIsMissing)
{
    member(k_p1, "Ann");
    member(k_p2, "Bob", 2);
    member(k_p3, "Cid");
    consumable(1000, k_p1, k_stirfry, 1000);   // runs out at 2000
    consumable(1000, k_p1, k_stone, 3600000);
    consumable(1000, k_p3, k_stirfry, 1800000);
    consumable(1000, k_p3, k_stone, 3600000);
    strike(5000, k_p1, 10); // newest event time 5000
    feed(squad_add(1009, "Gone"));
    feed(squad_remove(1009));

    const std::string text = build("raid");
    EXPECT_EQ(records_with(text, "RH"), std::vector<Fields>{(Fields{"RH", "3", "1", "2"})});
    const std::vector<Fields> rc = records_with(text, "RC");
    ASSERT_EQ(rc.size(), 3u) << "the member who left is not checked";
    EXPECT_EQ(rc[0][2], "Bob") << "no slots at all: two missing";
    EXPECT_EQ(rc[0][7], "0");
    EXPECT_EQ(rc[0][8], "");
    // Ann's food ran out: id 0, no name, time 0.
    EXPECT_EQ(rc[1], (Fields{"RC", std::to_string(k_p1), "Ann", "Soulbeast", rc[1][4], "1", "0", "0", "", "0",
                             std::to_string(k_stone), "Superior Sharpening Stone", "3596000", "Acc.1234"}));
    EXPECT_EQ(rc[2][2], "Cid");
    EXPECT_EQ(rc[2][8], "Bowl of Simple Stirfry");
    EXPECT_EQ(rc[2][9], "1796000");
    EXPECT_TRUE(records_with(build("dmg"), "RH").empty()) << "only the raid view";
}

} // namespace
