// Write, parse and compare: a fixture boss fight goes through the writer and the parser, and every
// value the views read is checked against what the engine holds, computed here on its own.
#include <cmath>

#include "feed/fight_lifecycle.h"
#include "liveview/live_view_format.h"
#include "liveview/live_view_parser.h"
#include "tests/liveview/test_writer_support.h"

namespace {

// The boss's skill under a Chinese name as long as a name record carries (255 bytes, 85 characters):
// every view shows it whole.
std::string long_skill_name()
{
    // Twelve times 21 bytes are 252, and the last character adds three to reach 255.
    std::string name;
    for (int i = 0; i < 12; ++i)
        name += "不稳定魔法尖刺"; // 21 bytes
    return name + "击";
}

// SetUp plays one complete fight into the history, and the tests only read it. The helpers repeat
// the arithmetic of the views apart from the writer, so that an error there cannot confirm itself.
class WriterRoundTrip : public WriterTest {
protected:
    void SetUp() override
    {
        WriterTest::SetUp();
        member(k_p1, "Ann", 1, true, 1, 62, ":Ann.1111");
        member(k_p2, "Bob", 2, false, 9, 0, ":Bob.2222");
        member(k_p3, "Cid", 2, false, 6, 56, ":Cid.3333");
        feed(npc_name_record(k_boss, k_boss_species, "Vale Guardian"));
        feed(npc_name_record(k_add, k_add_species, "Seeker"));
        feed(skill_name_record(555, long_skill_name().c_str()));
        log_start(99000);
        for (uint64_t s = 0; s <= 30; ++s) {
            const uint64_t t = 100000 + s * 1000;
            // No strikes on the boss in seconds 12 to 16, which splits the fight into two phases.
            // Cid's hits on the add go on throughout and must not close that gap.
            if (s < 12 || s > 16) {
                strike(t, k_p1, int32_t(900 + s * 7));
                strike(t + 100, k_p2, int32_t(1200 - s * 5));
            }
            strike(t + 200, k_p3, int32_t(400 + s), k_add, k_add_species);
            // Every fourth second the boss strikes one of three consecutive ids. Bob is hit at
            // seconds 4, 16 and 28, for 2,004 + 2,016 + 2,028 = 6,048.
            if (s % 4 == 0)
                feed(Combat().at(t + 300).from(k_boss).to_player(k_p1 + s % 3).val(int32_t(2000 + s)).sk(555));
            // Seven ticks go to Bob alone, 1,155 in total, so his strikes rank ahead of the
            // condition in the taken view.
            if (s % 5 == 0)
                feed(Combat().at(t + 400).from(k_boss).to_player(k_p2).tick_dmg(int32_t(150 + s), 736));
            // The clock has to move along with the event times.
            advance(1000);
        }
        // These three are fed after the loop but carry times inside the fight, and they must come
        // before the log ends. This one counts as breakbar damage for Cid, not as damage to the
        // boss.
        feed(Combat().at(110000).from(k_p3).to_npc(k_boss).val(55).res(10));
        // Counted as Ann's one dodge in the defence view.
        feed(Combat().at(111000).from(k_p1).act(1).sk(65001));
        feed(Combat().at(112000).from(k_boss).to_player(k_p2).res(4));
        log_end(131000);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so history(0) is not read
        // without a fight.
        ASSERT_EQ(history_size(), 1u);
        ASSERT_FALSE(running());
    }

    static LiveViewModel parse(const std::string& text)
    {
        LiveViewModel m;
        parse_live_view_text(text, m);
        return m;
    }
    // d is in milliseconds, hence the factor 1000. nearbyint sends ties to the even number in the
    // default rounding mode, and the expected values depend on that.
    static int64_t per_second(int64_t v, int64_t d) { return int64_t(std::nearbyint(double(v) / double(d) * 1000.0)); }
    // A sum of 0 gives 0 % and avoids the division.
    static int32_t percent(int64_t v, int64_t sum) { return sum ? int32_t(std::nearbyint(double(v) / double(sum) * 100.0)) : 0; }
    uint32_t colour_of(uint64_t id) const
    {
        // Indexed by profession number, with the grey for an unknown one at 0; a profession above
        // 9 would read past the end, so members must stay within the table.
        static const char* colours[] = {"#9aa3b5", "#72C1D9", "#FFD166", "#D09C59", "#8CDC82",
                                        "#C08F95", "#F68A87", "#B679D5", "#52A76F", "#D16E5A"};
        return parse_hex_colour(colours[g_live_engine->agents.at(id).profession]);
    }
};

TEST_F(WriterRoundTrip, DamageViewMatchesTheEngine)
{
    const FightRecord& f = history(0);
    // Short fights count as at least one second, which keeps the rates finite.
    const int64_t dall = std::max<int64_t>(1000, f.end - f.start);
    const uint32_t target = uint32_t(get_fight_target_id(engine(), f));
    ASSERT_EQ(target, k_boss_species);

    const LiveViewModel m = parse(build(view("dmg")));
    EXPECT_TRUE(m.is_local);
    EXPECT_EQ(m.known_players, 3);
    ASSERT_EQ(m.fight_list.size(), 1u);
    EXPECT_EQ(m.fight_list[0].name, "Vale Guardian");
    EXPECT_EQ(m.fight_list[0].duration_ms, double(dall));
    EXPECT_EQ(m.fight_list[0].kind, 1);
    EXPECT_EQ(m.total_present, 1);
    EXPECT_EQ(m.total_fights, 1);

    // The view is in boss mode, so the total covers only damage to the target species and leaves
    // out Cid's hits on the add.
    int64_t b = 0;
    for (const PlayerDamage& p : f.players)
        b += indexed_sum_of(p.species_damage, target);
    EXPECT_EQ(m.fight_present, 1);
    EXPECT_EQ(m.fight_name, "Vale Guardian");
    EXPECT_EQ(m.fight_is_current, 0);
    EXPECT_EQ(m.fight_boss_mode, 1);
    EXPECT_EQ(m.fight_has_target, 1);
    EXPECT_EQ(m.fight_duration_ms, double(dall));
    EXPECT_EQ(m.fight_total, double(b));
    EXPECT_EQ(m.fight_per_second, double(per_second(b, dall)));
    // The expected value is the rate of Ann, the member marked as self; it is not worked out as a
    // maximum over the rows.
    EXPECT_EQ(m.fight_top_value, double(per_second(indexed_sum_of(f.players[f.player_index.at(k_p1)].species_damage, target), dall)));
    // -1 means that no phase is selected.
    EXPECT_EQ(m.selected_phase, -1);
    ASSERT_EQ(m.phase_list.size(), 2u);
    // Times count from the fight's start. The last strikes before the pause fall in second 11 and
    // the phase runs to the end of that second; the next one begins with the strikes of second 17.
    EXPECT_EQ(m.phase_list[0].end_ms, 12000);
    EXPECT_EQ(m.phase_list[1].start_ms, 17000);

    // Bob hits harder than Ann early and weaker late; Cid only hits the add and is a zero row.
    ASSERT_EQ(m.player_rows.size(), 3u);
    std::vector<uint64_t> order;
    for (const PlayerRow& row : m.player_rows) {
        const uint64_t id = std::stoull(row.id);
        order.push_back(id);
        const AgentInfo& info = engine().agents.at(id);
        const PlayerDamage& p = f.players[f.player_index.at(id)];
        const int64_t dmg = indexed_sum_of(p.species_damage, target);
        EXPECT_EQ(row.name, info.name);
        EXPECT_EQ(row.account, info.account);
        EXPECT_EQ(row.colour, colour_of(id));
        EXPECT_EQ(row.subgroup, info.subgroup);
        EXPECT_EQ(row.is_self, info.self);
        EXPECT_EQ(row.per_second, double(per_second(dmg, dall))) << id;
        // Without a chosen metric this view sorts by the rate; the taken view below asks for
        // "total" and sorts by that.
        EXPECT_EQ(row.sort_value, row.per_second);
        EXPECT_EQ(row.total, double(dmg));
        // Whole percent of the boss damage of all players, so Cid gets 0.
        EXPECT_EQ(row.percent, percent(dmg, b));
        // -1 marks a row without a comparison value.
        EXPECT_EQ(row.compare_percent, -1);
    }
    EXPECT_EQ(order.back(), k_p3);
    EXPECT_GE(m.player_rows[0].sort_value, m.player_rows[1].sort_value);
    EXPECT_EQ(m.player_rows[0].spec, order[0] == k_p1 ? "Firebrand" : "Revenant");
}

TEST_F(WriterRoundTrip, TakenDefenceAndBreakbarMatchTheEngine)
{
    const FightRecord& f = history(0);
    const int64_t dall = std::max<int64_t>(1000, f.end - f.start);

    ViewRequest r = view("taken");
    r.metric = "total";
    r.player = std::to_string(k_p2);
    LiveViewModel m = parse(build(r));
    int64_t sum = 0;
    for (const DamageTakenRow& row : f.damage_taken.rows)
        sum += row.total;
    // Only players with a row in the engine's table are listed here, unlike in the defence view.
    ASSERT_EQ(m.player_rows.size(), f.damage_taken.rows.size());
    for (const PlayerRow& row : m.player_rows) {
        const DamageTakenRow& t = row_of(f.damage_taken, std::stoull(row.id));
        EXPECT_EQ(row.total, double(t.total));
        EXPECT_EQ(row.sort_value, double(t.total));
        EXPECT_EQ(row.per_second, double(per_second(t.total, dall)));
        EXPECT_EQ(row.percent, percent(t.total, sum));
    }
    const DamageTakenRow& bob = row_of(f.damage_taken, k_p2);
    EXPECT_EQ(m.taken_present, 1);
    EXPECT_EQ(m.taken_id, std::to_string(k_p2));
    EXPECT_EQ(m.taken_name, "Bob");
    EXPECT_EQ(m.taken_spec, "Revenant");
    EXPECT_EQ(m.taken_account, "Bob.2222");
    EXPECT_EQ(m.taken_subgroup, 2);
    EXPECT_EQ(m.taken_total, double(bob.total));
    EXPECT_EQ(m.taken_strike, double(bob.power));
    EXPECT_EQ(m.taken_condition, double(bob.condition));
    EXPECT_EQ(m.taken_hits, double(bob.hits));
    EXPECT_EQ(m.taken_per_second, double(per_second(bob.total, dall)));
    const DamageTakenBySkill& skills = row_of(f.damage_taken_by_skill, k_p2);
    ASSERT_EQ(m.taken_skills.size(), skills.entries.size());
    int64_t max_hit = 0;
    for (const PlayerTakenSkillRow& row : m.taken_skills) {
        // The engine's key is twice the skill id, plus one for a condition: 555 gives 1110 and 736
        // gives 1473. The lowest bit therefore tells whether the row is a condition, and one skill
        // can hold both kinds apart.
        const uint64_t key = row.skill == long_skill_name() ? 555 * 2 : 736 * 2 + 1;
        const TakenSkillEntry& e = skills.entries[skills.index.at(key)];
        max_hit = std::max(max_hit, e.max_hit);
        EXPECT_EQ(row.is_condition, key % 2);
        EXPECT_EQ(row.damage, double(e.damage));
        EXPECT_EQ(row.hits, e.hits);
        EXPECT_EQ(row.max_hit, double(e.max_hit));
        EXPECT_EQ(row.per_second, double(per_second(e.damage, dall)));
        // Shares within the drill-down keep one decimal and refer to Bob's own total, while the
        // player rows above use whole percent of the squad's.
        EXPECT_EQ(row.percent, round_to_one_decimal(double(e.damage) / double(bob.total) * 100.0));
    }
    EXPECT_EQ(m.taken_skills.at(0).skill, long_skill_name());
    EXPECT_EQ(m.taken_skills.at(1).skill, "Bleeding");
    // The player's largest hit must be the largest across the skill rows, which the loop has
    // gathered.
    EXPECT_EQ(m.taken_max_hit, double(max_hit));

    m = parse(build(view("def")));
    ASSERT_EQ(m.defence_rows.size(), 3u);
    EXPECT_EQ(m.defence_rows[0].id, std::to_string(k_p1)) << "subgroup 1 first";
    for (const DefenceRow& row : m.defence_rows) {
        const DefenceCounters* d = find_agent_row(f.defence, std::stoull(row.id));
        // All three members get a row, even one the engine holds no counters for; such a row has
        // to show zeros.
        const DefenceCounters none{};
        if (!d)
            d = &none;
        EXPECT_EQ(row.dodges, d->dodges);
        EXPECT_EQ(row.evaded, d->evades);
        EXPECT_EQ(row.blocked, d->blocks);
        EXPECT_EQ(row.colour, colour_of(std::stoull(row.id)));
    }
    EXPECT_EQ(m.defence_rows[0].dodges, 1);
    EXPECT_EQ(m.defence_rows[2].spec, "Weaver");

    m = parse(build(view("cc")));
    // Only Cid did breakbar damage, so there is just his row.
    ASSERT_EQ(m.player_rows.size(), 1u);
    // The engine holds tenths: 55 becomes 5.5, and the tie goes to the even 6.
    EXPECT_EQ(m.player_rows[0].total, std::nearbyint(double(row_of(f.breakbar, k_p3).value) / 10.0));
}

} // namespace
