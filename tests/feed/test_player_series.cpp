// Per-second series: dense runs per target species in a plain fight, grown at either end and bounded
// at the fight's last second; segments in aggregates that lay merged fights end to end, mark the
// boss target with bit 31 when read and share the fight's runs instead of copying them.
#include "feed/fight_aggregate.h"
#include "feed/fight_tables.h"
#include "feed/player_series.h"
#include "tests/feed/record_builder.h"

namespace {

constexpr uint32_t k_boss_sp = 1234;
constexpr uint32_t k_add_sp = 77;

struct Hit {
    int64_t second;
    uint32_t species;
    int64_t amount;
};

FightPtr plain_fight(int64_t span_ms, std::initializer_list<Hit> hits, bool boss = false)
{
    auto f = std::make_unique<FightRecord>();
    f->start = f->buff_time = f->combat_start = 1000;
    f->end = 1000 + span_ms;
    f->boss = boss ? 1 : 0;
    f->target_species = boss ? int32_t(k_boss_sp) : 0;
    const uint32_t p = get_player_position(*f, 5001);
    for (const Hit& h : hits) {
        HitContext c;
        c.target_species = h.species;
        c.skill_id = 9;
        c.group_key = skill_group_key(9, 0, 0);
        c.second = h.second;
        register_player_hit(*f, p, c, h.amount, 0);
    }
    return f;
}

std::vector<int64_t> series(const PlayerDamage& pd, size_t n, uint32_t only = 0)
{
    std::vector<int64_t> v;
    collect_player_second_series(pd, n, [only](uint32_t key) { return only == 0 || key == only; }, v);
    return v;
}

TEST(PlayerSeries, RunsGrowAtEitherEndPerSpecies)
{
    FightPtr f = plain_fight(20000, {{5, k_boss_sp, 10}, {7, k_boss_sp, 1}, {2, k_boss_sp, 3}, {4, k_add_sp, 8},
                                     {5, k_boss_sp, 2}, {0, k_add_sp, 1}});
    const PlayerDamage& pd = f->players[0];
    ASSERT_EQ(pd.seconds->size(), 2u); // first-hit order: boss, add
    EXPECT_EQ(pd.seconds->at(0).species, k_boss_sp);
    EXPECT_EQ(pd.seconds->at(0).first, 2);
    EXPECT_EQ(pd.seconds->at(0).values, (std::vector<int64_t>{3, 0, 0, 12, 0, 1}));
    EXPECT_EQ(pd.seconds->at(1).first, 0);
    EXPECT_EQ(pd.seconds->at(1).values, (std::vector<int64_t>{1, 0, 0, 0, 8}));
    EXPECT_EQ(series(pd, 9), (std::vector<int64_t>{1, 0, 3, 0, 8, 12, 0, 1, 0}));
    EXPECT_EQ(series(pd, 3, k_add_sp), (std::vector<int64_t>{1, 0, 0}));

    struct Case {
        uint32_t species;
        int64_t first, last, want;
    };
    for (const Case& c : {Case{k_boss_sp, 0, 100, 16}, Case{k_boss_sp, 5, 5, 12}, Case{k_boss_sp, 6, 5, 0},
                          Case{k_boss_sp, -50, 2, 3}, Case{k_add_sp, 1, 4, 8}, Case{999, 0, 100, 0},
                          Case{k_boss_sp, 8, INT64_MAX / 2, 0}})
        EXPECT_EQ(sum_target_damage_in_seconds(pd, c.species, c.first, c.last), c.want)
            << c.species << " " << c.first << ".." << c.last;
}

TEST(PlayerSeries, AFightAtTheDayBound)
{
    // Second 86,400 is the last a series holds; fight_second_of gives -1 past it.
    FightRecord bounds;
    bounds.start = 0;
    EXPECT_EQ(fight_second_of(bounds, k_max_fight_second * 1000 + 999), k_max_fight_second);
    EXPECT_EQ(fight_second_of(bounds, (k_max_fight_second + 1) * 1000), -1);

    FightPtr f = plain_fight(3 * 86400000LL, {{0, k_boss_sp, 5}, {k_max_fight_second, k_boss_sp, 7}, {-1, k_boss_sp, 9}});
    const PlayerDamage& pd = f->players[0];
    EXPECT_EQ(pd.total, 21); // the hit past the bound counts in the totals only
    EXPECT_EQ(pd.seconds->at(0).values.size(), size_t(k_max_fight_second) + 1);
    EXPECT_EQ(sum_target_damage_in_seconds(pd, k_boss_sp, 0, INT64_MAX / 2), 12);

    // Merged twice, the second copy starts right after the first's 86,401 slots.
    FightPtr a = create_aggregate_fight(k_fight_total, 0, "Gesamt");
    merge_fight_into(LiveEngine(), *a, *f);
    merge_fight_into(LiveEngine(), *a, *f);
    EXPECT_EQ(a->seconds_sum, 2 * (k_max_fight_second + 1));
    const PlayerDamage& ap = a->players[0];
    EXPECT_EQ(sum_target_damage_in_seconds(ap, k_boss_sp, k_max_fight_second, k_max_fight_second + 1), 7 + 5);
    EXPECT_EQ(series(ap, size_t(a->seconds_sum)).back(), 7);
}

TEST(PlayerSeries, ThreeMergedFightsFollowOneAnother)
{
    LiveEngine engine;
    engine.npc_names[1].species = int32_t(k_boss_sp);
    FightPtr f1 = plain_fight(2500, {{0, k_add_sp, 1}, {2, k_add_sp, 2}});                  // 3 seconds
    FightPtr f2 = plain_fight(400, {{0, k_boss_sp, 4}, {0, k_add_sp, 8}}, true);            // 2 seconds, boss
    FightPtr f3 = plain_fight(3000, {{1, k_boss_sp, 16}, {3, k_boss_sp, 32}});               // 4 seconds
    FightPtr trash = create_aggregate_fight(k_fight_trash, 0, "Trash");
    merge_fight_into(engine, *trash, *f1);
    merge_fight_into(engine, *trash, *f2);
    FightPtr total = create_aggregate_fight(k_fight_total, 0, "Gesamt");
    merge_fight_into(engine, *total, *f3);
    merge_fight_into(engine, *total, *trash);
    ASSERT_EQ(total->seconds_sum, 4 + 3 + 2);

    const PlayerDamage& pd = total->players[0];
    const uint32_t marked = k_boss_sp | k_boss_species_bit;
    EXPECT_EQ(series(pd, 9), (std::vector<int64_t>{0, 16, 0, 32, 1, 0, 2, 12, 0}));
    EXPECT_EQ(series(pd, 9, marked), (std::vector<int64_t>{0, 0, 0, 0, 0, 0, 0, 4, 0}));
    EXPECT_EQ(series(pd, 9, k_boss_sp), (std::vector<int64_t>{0, 16, 0, 32, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sum_target_damage_in_seconds(pd, marked, 0, 100), 4);
    EXPECT_EQ(indexed_sum_of(pd.species_damage, marked), 4);

    // Shared, not copied: the segments read the fights' own runs, kept alive by the aggregate.
    ASSERT_EQ(pd.segments.size(), 3u);
    EXPECT_EQ(pd.segments[0].runs, f3->players[0].seconds);
    EXPECT_EQ(pd.segments[2].runs, f2->players[0].seconds);
    EXPECT_EQ(pd.segments[2].offset, 7);
    f1.reset();
    f2.reset();
    trash.reset();
    EXPECT_EQ(series(pd, 9, marked)[7], 4);
}

} // namespace
