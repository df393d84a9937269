// The boon, cleanse and boss-condition views of the writer: values and rounding in each boon mode,
// the group rows, the cleanse breakdown of the selected player, and the boss-condition columns and
// shares. The fight tables are filled by hand where exact figures matter, and by buff events once.
#include <string>
#include <vector>

#include "tests/liveview/test_writer_support.h"

namespace {

constexpr uint32_t k_might = 740, k_fury = 725, k_quickness = 1187, k_protection = 717;
constexpr uint32_t k_vulnerability = 738, k_bleeding = 736, k_weakness = 742, k_blind = 720;
constexpr uint64_t k_p4 = 1004, k_p5 = 1005;

class BuffViews : public WriterTest {
protected:
    // A boss fight from 100000 to 110000 of Ann, Bob and Cid (subgroup 1) and Dan (subgroup 2).
    void squad_fight()
    {
        member(k_p1, "Ann");
        member(k_p2, "bob");
        member(k_p3, "Cid");
        member(k_p4, "Dan", 2);
        feed(npc_name_record(k_boss, k_boss_species, "Golem"));
        ten_seconds();
    }
    // Ann's hits at 100000, 105000 and 110000: gaps below the idle timeout.
    void ten_seconds()
    {
        for (uint64_t t = 100000; t <= 110000; t += 5000) {
            strike(t, k_p1, 10);
            advance(5000);
        }
    }
    FightRecord& f() { return *engine().current_fight; }
    std::vector<Fields> rows(const ViewRequest& r, const char* code) { return records_with(build(r), code); }
    static ViewRequest boons(const char* mode)
    {
        ViewRequest r = view("boons");
        r.bmode = mode;
        return r;
    }
};

// Values from field 6 on of a BR, or from field 2 on of a BG: the column of the boon.
std::string column(const Fields& f, size_t first, size_t boon_row) { return f.at(first + boon_row); }

TEST_F(BuffViews, BoonColumnsAndBasis)
{
    squad_fight();
    const std::string text = build(boons("recv"));
    const std::vector<Fields> bl = records_with(text, "BL");
    ASSERT_EQ(bl.size(), 12u);
    EXPECT_EQ(bl[0], (Fields{"BL", "740", "Mgt", "1", "Might"}));
    EXPECT_EQ(bl[2], (Fields{"BL", "1187", "Quik", "0", "Quickness"}));
    EXPECT_EQ(bl[11], (Fields{"BL", "873", "Rslv", "0", "Resolution"}));
    // No boon ran in the fight: the basis is still the fight's own time.
    EXPECT_EQ(records_with(text, "BD").at(0), (Fields{"BD", "10000"}));
    // Only Ann dealt damage, so only she is listed, with 0.0 for every boon.
    const std::vector<Fields> br = records_with(text, "BR");
    ASSERT_EQ(br.size(), 1u);
    EXPECT_EQ(br[0].size(), 19u);
    EXPECT_EQ(br[0][2], "Ann");
    EXPECT_EQ(br[0][6], "0.0");
    EXPECT_EQ(br[0][18], "Soulbeast");
}

TEST_F(BuffViews, BoonValuesInEachMode)
{
    squad_fight();
    f().buff_time = f().start + 10000; // basis 10000 ms
    f().boon_uptime[k_p1][k_might] = {10000, 123400};
    f().boon_uptime[k_p1][k_fury] = {10000, 10000};
    f().boon_uptime[k_p2][k_fury] = {20000, 20000}; // above the basis
    f().boon_uptime[k_p1][k_protection] = {3330, 3330};
    f().boon_uptime[k_p2][k_protection] = {3330, 3330};
    f().boon_uptime[k_p3][k_protection] = {3340, 3340};
    for (uint64_t src : {k_p1, k_p2, k_p3})
        for (uint64_t dst : {k_p1, k_p2, k_p3})
            f().boon_by_source[src][BuffTargetKey{k_quickness, dst}] = 3000;
    f().boon_by_source[k_p1][BuffTargetKey{k_quickness, k_p4}] = 6000;
    f().boon_by_source[k_p4][BuffTargetKey{k_quickness, k_p4}] = 20000;
    f().boon_uptime[k_p4][k_quickness] = {1000, 1000}; // lists Dan, who dealt no damage
    f().boon_by_source[k_p1][BuffTargetKey{k_might, k_p2}] = 50000;

    struct Case {
        const char* mode;
        size_t boon_row;
        std::vector<std::string> bg;                // subgroup 1, subgroup 2
        std::vector<std::string> br;                // Ann, bob, Cid, Dan
    };
    const Case cases[] = {
        {"recv", 0, {"4.1", "0.0"}, {"12.3", "0.0", "0.0", "0.0"}},     // Might in stacks, never capped
        {"recv", 1, {"66.7", "0.0"}, {"100.0", "100.0", "0.0", "0.0"}}, // uptime capped at the basis
        {"recv", 4, {"33.3", "0.0"}, {"33.3", "33.3", "33.4", "0.0"}},  // the average of rounded values
        {"gen", 2, {"90.0", "100.0"}, {"30.0", "30.0", "30.0", "200.0"}},
        {"gen", 0, {"1.7", "0.0"}, {"1.7", "0.0", "0.0", "0.0"}},
        {"gensq", 2, {"-1", "-1"}, {"37.5", "22.5", "22.5", "50.0"}},
        {"xyz", 0, {"-1", "-1"}, {"1.2", "0.0", "0.0", "0.0"}}, // 1.25 exactly: half to even
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " column " + std::to_string(c.boon_row));
        const std::string text = build(boons(c.mode));
        EXPECT_EQ(records_with(text, "BD").at(0), (Fields{"BD", "10000"}));
        const std::vector<Fields> bg = records_with(text, "BG");
        ASSERT_EQ(bg.size(), 2u);
        EXPECT_EQ(bg[0][1], "1");
        EXPECT_EQ(bg[1][1], "2");
        for (size_t g = 0; g < 2; ++g)
            EXPECT_EQ(column(bg[g], 2, c.boon_row), c.bg[g]) << "group " << g;
        const std::vector<Fields> br = records_with(text, "BR");
        ASSERT_EQ(br.size(), 4u);
        const char* names[] = {"Ann", "bob", "Cid", "Dan"};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(br[i][2], names[i]);
            EXPECT_EQ(column(br[i], 6, c.boon_row), c.br[i]) << names[i];
        }
    }
    // Each group's BR rows follow its BG.
    EXPECT_EQ(codes_of(build(boons("recv"))).back(), "BR");
    const std::vector<std::string> codes = codes_of(build(boons("recv")));
    const auto bg2 = std::find(codes.rbegin(), codes.rend(), "BG");
    EXPECT_EQ(std::distance(codes.rbegin(), bg2), 1) << "Dan's row alone after the second BG";
}

TEST_F(BuffViews, BoonUptimeFromBuffEvents)
{
    member(k_p1, "Ann");
    strike(100000, k_p1, 10);
    Combat fury = Combat().at(100000).from(k_p1).sk(k_fury).val(20000);
    fury.dst = k_p1;
    fury.buff = 1;
    feed(fury);
    ten_seconds();
    const std::string text = build(boons("recv"));
    EXPECT_EQ(records_with(text, "BD").at(0), (Fields{"BD", "10000"})) << "the build runs the trackers to the end";
    EXPECT_EQ(column(records_with(text, "BR").at(0), 6, 1), "100.0");
    EXPECT_EQ(column(records_with(build(boons("gensq")), "BR").at(0), 6, 1), "100.0");
}

TEST_F(BuffViews, CleanseRowsAndTheSelectedPlayersBreakdown)
{
    squad_fight();
    AgentTable<CleanseCounters>& t = f().cleanses;
    // Ann: 45 distinct entries with counts 1 to 45, kind 0.
    for (uint32_t i = 0; i < 45; ++i) {
        CleanseEntry& e = get_cleanse_entry(get_cleanse_counters(t, k_p1), uint64_t(2000 + i) * 4);
        e.count = i + 1;
        e.removed_ms = 10;
    }
    // bob: Bleeding from others 3 times, from himself 2, and two strips; Cid: strips only.
    CleanseCounters& bob = get_cleanse_counters(t, k_p2);
    get_cleanse_entry(bob, uint64_t(k_bleeding) * 4 + 1) = {uint64_t(k_bleeding) * 4 + 1, 2, 800};
    get_cleanse_entry(bob, uint64_t(k_bleeding) * 4 + 0) = {uint64_t(k_bleeding) * 4 + 0, 3, 1200};
    get_cleanse_entry(bob, uint64_t(k_fury) * 4 + 2) = {uint64_t(k_fury) * 4 + 2, 2, 5000};
    get_cleanse_entry(get_cleanse_counters(t, k_p3), uint64_t(k_might) * 4 + 2) = {uint64_t(k_might) * 4 + 2, 9, 7};
    get_cleanse_entry(get_cleanse_counters(t, 777777), uint64_t(k_bleeding) * 4) = {uint64_t(k_bleeding) * 4, 1, 1};

    ViewRequest r = view("cleanse");
    r.player = std::to_string(k_p2);
    const std::vector<Fields> all = records_of(build(r));
    std::vector<Fields> rest;
    for (const Fields& x : all)
        if (x[0] == "CL" || x[0] == "CB")
            rest.push_back(x);
    ASSERT_EQ(rest.size(), 6u) << "Ann, bob, his three CB rows, Cid; the unknown agent is left out";
    EXPECT_EQ(rest[0][2], "Ann");
    EXPECT_EQ(rest[1], (Fields{"CL", std::to_string(k_p2), "bob", "Soulbeast", rest[1][4], "1", "0", "3", "2", "2",
                               "1200", "800", "5000", "Acc.1234"}));
    EXPECT_EQ(rest[2], (Fields{"CB", "736", "0", "Bleeding", "3", "1200"}));
    EXPECT_EQ(rest[3], (Fields{"CB", "736", "1", "Bleeding", "2", "800"}));
    EXPECT_EQ(rest[4], (Fields{"CB", "725", "2", "Fury", "2", "5000"}));
    EXPECT_EQ(rest[5][2], "Cid");
    EXPECT_EQ(rest[5][7], "0");
    EXPECT_EQ(rest[5][9], "9");

    struct Case {
        std::string player;
        size_t cb;
    };
    const Case cases[] = {{std::to_string(k_p1), 40}, {"0" + std::to_string(k_p1), 0}, {"", 0}, {"777777", 0}};
    for (const Case& c : cases) {
        r.player = c.player;
        const std::vector<Fields> cb = records_with(build(r), "CB");
        EXPECT_EQ(cb.size(), c.cb) << "player '" << c.player << "'";
        if (c.cb == 40) {
            EXPECT_EQ(cb.front()[4], "45");
            EXPECT_EQ(cb.back()[4], "6") << "the 40 highest counts";
            EXPECT_EQ(cb.front()[3], "") << "a buff outside the tables has no name";
        }
    }
}

TEST_F(BuffViews, BossConditionColumnsSharesAndScore)
{
    squad_fight();
    auto& on_boss = f().condition_uptime[k_boss];
    on_boss[k_vulnerability] = {10000, 300000}; // 30 stacks on average: written as 25.0
    on_boss[k_bleeding] = {10000, 30000};       // 3.0
    on_boss[k_weakness] = {2500, 2500};         // 25.0
    on_boss[k_blind] = {4, 4};                  // 0.04 %: no column
    auto& by = f().condition_by_source;
    by[k_p1][BuffTargetKey{k_vulnerability, k_boss}] = 300000;
    by[k_p1][BuffTargetKey{k_bleeding, k_boss}] = 15000;
    by[k_p1][BuffTargetKey{k_weakness, k_boss}] = 1000;
    by[k_p1][BuffTargetKey{k_blind, k_boss}] = 4;
    by[k_p2][BuffTargetKey{k_bleeding, k_boss}] = 15000;
    by[k_p2][BuffTargetKey{k_bleeding, k_add}] = 99000; // another target
    by[k_p3][BuffTargetKey{k_bleeding, k_boss}] = 1;    // rounds to 0.0: no row
    by[0][BuffTargetKey{k_bleeding, k_boss}] = 5000;    // no squad source

    const std::string text = build("debuff");
    EXPECT_EQ(records_with(text, "DH").at(0), (Fields{"DH", "Golem", "0", "10000"}));
    const std::vector<Fields> db = records_with(text, "DB");
    ASSERT_EQ(db.size(), 3u);
    EXPECT_EQ(db[0], (Fields{"DB", "738", "Vuln", "Vulnerability", "1", "25.0"}));
    EXPECT_EQ(db[1], (Fields{"DB", "736", "Bleed", "Bleeding", "1", "3.0"}));
    EXPECT_EQ(db[2], (Fields{"DB", "742", "Weak", "Weakness", "0", "25.0"}));
    const std::vector<Fields> du = records_with(text, "DU");
    ASSERT_EQ(du.size(), 2u);
    // Ann: 120 % of the capped Vulnerability, 50 % of Bleeding, 40 % of Weakness.
    EXPECT_EQ(du[0], (Fields{"DU", std::to_string(k_p1), "Ann", "Soulbeast", du[0][4], "1", "0", "210.0", "30.0", "1.5",
                             "10.0", "Acc.1234"}));
    EXPECT_EQ(du[1][2], "bob");
    EXPECT_EQ(du[1][7], "50.0");
    EXPECT_EQ(du[1].size(), 12u) << "as many values as DB columns";

    // Every column rounds to 0.0: DH alone.
    on_boss.clear();
    on_boss[k_blind] = {4, 4};
    const std::vector<std::string> codes = codes_of(build("debuff"));
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "DH"), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "DB") + std::count(codes.begin(), codes.end(), "DU"), 0);
    // No entry for the target at all: nothing.
    f().condition_uptime.clear();
    const std::vector<std::string> none = codes_of(build("debuff"));
    EXPECT_EQ(std::count(none.begin(), none.end(), "DH"), 0);
}

TEST_F(BuffViews, BossConditionsOfAShortFightAndOfAnAggregate)
{
    member(k_p1, "Ann");
    member(k_p5, "Eve");
    fight(100000, 100800); // 800 ms: basis 1000
    f().condition_uptime[k_boss][k_weakness] = {500, 500};
    f().condition_by_source[k_p1][BuffTargetKey{k_weakness, k_boss}] = 500;
    EXPECT_EQ(records_with(build("debuff"), "DH").at(0).at(3), "1000");
    EXPECT_EQ(records_with(build("debuff"), "DB").at(0).at(5), "50.0");

    // An aggregate reads target 0 and its summed basis; its name is empty.
    FightRecord& running = f();
    running.kind = k_fight_trash;
    running.boss_condition_basis = 20000;
    running.condition_uptime[0][k_weakness] = {5000, 5000};
    running.condition_by_source[k_p5][BuffTargetKey{k_weakness, 0}] = 5000;
    const std::string text = build("debuff");
    running.kind = k_fight_plain;
    EXPECT_EQ(records_with(text, "DH").at(0), (Fields{"DH", "", "1", "20000"}));
    EXPECT_EQ(records_with(text, "DB").at(0).at(5), "25.0");
    EXPECT_EQ(records_with(text, "DU").at(0).at(2), "Eve");
}

} // namespace
