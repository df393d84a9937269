// The deaths view (XL for every down and death, the recap of the selected one) and the enemy-skill
// view (KS by skill with its order and cap, KP for the skill the strict `tsk` key selects).
#include "liveview/writer_deaths.h"
#include "tests/liveview/test_writer_support.h"

namespace {

class WriterDeaths : public WriterTest {
protected:
    void taken(uint64_t t, uint64_t player, int32_t value, uint32_t skill, bool condition = false)
    {
        if (condition)
            feed(Combat().at(t).from(k_boss).to_player(player).tick_dmg(value, skill));
        else
            feed(Combat().at(t).from(k_boss).to_player(player).val(value).sk(skill));
    }
    void down(uint64_t t, uint64_t player, bool dead) { feed(Combat().at(t).from(player).state(dead ? 4 : 5)); }
    void health(uint64_t t, uint64_t player, uint64_t value) { feed(Combat().at(t).from(player).to_player(value).state(8)); }
    ViewRequest deaths(const std::string& selected)
    {
        ViewRequest r = view("deaths");
        r.death = selected;
        return r;
    }
    ViewRequest skills(const std::string& tsk)
    {
        ViewRequest r = view("tskill");
        r.tsk = tsk;
        return r;
    }
};

TEST_F(WriterDeaths, ListAndTheSelectedRecap)
{
    member(k_p1, "Ann", 2, true);
    member(k_p2, "Bob");
    feed(npc_name_record(k_boss, k_boss_species, "Gorseval"));
    feed(skill_name_record(555, "Hieb"));
    strike(100000, k_p1, 1000);
    health(101000, k_p1, 9000);
    taken(102000, k_p1, 300, 555);
    taken(103000, k_p1, 700, 555);
    down(104000, k_p1, true);
    down(105000, k_p2, false); // no hits: "?" as skill and source
    const std::vector<Fields> xl = records_with(build(deaths("")), "XL");
    ASSERT_EQ(xl.size(), 2u);
    EXPECT_EQ(xl[0], (Fields{"XL", "0", "0", "4000", "1", "1001", "Ann", xl[0][7], xl[0][8], "2", "1", "Hieb",
                             "Gorseval", "0"}));
    EXPECT_EQ((Fields{xl[1][1], xl[1][4], xl[1][6], xl[1][11], xl[1][12]}), (Fields{"1", "0", "Bob", "?", "?"}));

    struct Case {
        const char* death;
        size_t recaps;
    };
    for (const Case& c : {Case{"0", 1}, Case{"1", 1}, Case{"2", 0}, Case{"", 0}, Case{"-1", 0}, Case{"1x", 0},
                          Case{" 1", 0}, Case{"+0", 0}})
        EXPECT_EQ(records_with(build(deaths(c.death)), "XR").size(), c.recaps) << c.death;

    const std::string text = build(deaths("0"));
    const std::vector<Fields> xr = records_with(text, "XR");
    ASSERT_EQ(xr.size(), 1u);
    EXPECT_EQ(xr[0], (Fields{"XR", "0", "0", "4000", "1", "1001", "Ann", xr[0][7], xr[0][8], "Hieb", "Gorseval", "1000"}));
    EXPECT_EQ(records_with(text, "XH"),
              (std::vector<Fields>{{"XH", "-2000", "0", "Hieb", "300", "Gorseval"}, {"XH", "-1000", "0", "Hieb", "700", "Gorseval"}}));
    EXPECT_EQ(records_with(text, "XP"), (std::vector<Fields>{{"XP", "-3000", "9000"}}));
}

TEST_F(WriterDeaths, ThreeHundredDeathsAndTheIndexPastThem)
{
    member(k_p1, "Ann");
    strike(100000, k_p1, 1000);
    for (uint64_t i = 0; i < 301; ++i)
        down(100000 + i, k_p1, false);
    const std::vector<Fields> xl = records_with(build(deaths("299")), "XL");
    ASSERT_EQ(xl.size(), 300u);
    EXPECT_EQ(xl.front()[3], "1"); // the first down was dropped
    EXPECT_EQ(records_with(build(deaths("299")), "XR").size(), 1u);
    EXPECT_EQ(records_with(build(deaths("300")), "XR").size(), 0u);
}

TEST_F(WriterDeaths, EnemySkillsOrderCapAndSelection)
{
    member(k_p1, "Ann");
    member(k_p2, "Bob");
    strike(100000, k_p1, 1000);
    // 70 skills of 10 damage each (ids 2000 to 2069), then the ones that order the top.
    for (uint32_t i = 0; i < 70; ++i)
        taken(100100 + i, k_p2, 10, 2000 + i);
    taken(101000, k_p1, 500, 1234);
    taken(101001, k_p1, 500, 1234, true);
    taken(101002, k_p2, 200, 1234, true);
    taken(101003, k_p1, 700, 900);
    taken(101004, k_p1, 700, 901);
    down(101005, k_p1, true); // newest recap hit: skill 901, direct
    strike(101005, k_p1, 1000); // the squad's last hit: the fight's time covers every hit taken
    const std::string text = build(skills(""));
    const std::vector<Fields> ks = records_with(text, "KS");
    ASSERT_EQ(ks.size(), 60u);
    // 901 before 900 by its death, 900 before 1234 (both 700) by id; then by damage and id.
    EXPECT_EQ((Fields{ks[0][1], ks[1][1], ks[2][1], ks[2][2], ks[3][1], ks[3][2], ks[4][1]}),
              (Fields{"901", "900", "1234", "1", "1234", "0", "2000"}));
    EXPECT_EQ(ks[0], (Fields{"KS", "901", "0", ks[0][3], "700", ks[0][5], "1", "1", "0", "1", "700"}));
    EXPECT_EQ(ks[2][7], "2"); // players hit
    // Percent of every skill's damage, also the ones past the cap: 700 of 3300.
    EXPECT_EQ(ks[0][5], "21.2");

    struct Case {
        const char* tsk;
        std::vector<std::string> victims; // KP agent ids, in order
    };
    const Case cases[] = {
        {"1234:1", {"1001", "1002"}}, {"1234", {"1001"}}, {"1234:0", {"1001"}}, {":1", {}}, {"x:1", {}},
        {"1234:", {}}, {"1234:2", {}}, {" 1234", {}}, {"1234:1:", {}}, {"99999999999", {}}, {"901", {"1001"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> ids;
        for (const Fields& f : records_with(build(skills(c.tsk)), "KP"))
            ids.push_back(f.at(1));
        EXPECT_EQ(ids, c.victims) << c.tsk;
    }
    const std::vector<Fields> kp = records_with(build(skills("901")), "KP");
    ASSERT_EQ(kp.size(), 1u);
    EXPECT_EQ((Fields{kp[0][7], kp[0][8], kp[0][9], kp[0][10], kp[0][11]}), (Fields{"700", "1", "0", "1", "700"}));

    uint32_t id = 0;
    uint8_t condition = 9;
    EXPECT_TRUE(parse_enemy_skill_key("4294967295:1", &id, &condition));
    EXPECT_EQ(id, 4294967295u);
    EXPECT_EQ(condition, 1);
    EXPECT_FALSE(parse_enemy_skill_key("4294967296", &id, &condition));
}

} // namespace
