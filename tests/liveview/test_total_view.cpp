// The kept total view ("g"): refilled in place from the overall total at each rebuild, it must be
// what a new aggregate with the overall total and the running fight merged into it would be, with
// the fight still open, after more records, with the other damage set, and after the fight closed
// and the next one started, also while an event thread feeds and closes fights between the lock
// holds the view is made in. Compared through the texts of every view and each player's seconds.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "feed/fight_aggregate.h"
#include "feed/player_series.h"
#include "liveview/live_view_writer.h"
#include "tests/support/squad_session.h"

namespace {

using namespace squad_session;

class TotalView : public ::testing::Test {
protected:
    Session s;
    Feeder feeder;

    void SetUp() override
    {
        s = make_trash_session();
        g_live_engine = s.engine;
        feeder.tick = s.now;
        feeder.downs = true;
    }
    void TearDown() override { destroy_live_engine(); }

    std::string texts(uint8_t nb)
    {
        std::string all;
        for (const char* tab : {"dmg", "cc", "taken", "def", "deaths", "tskill"}) {
            for (const char* scope : {"boss", "all"}) {
                ViewRequest r;
                r.tab = tab;
                r.scope = scope;
                r.fight = "g";
                r.player = s.player;
                r.pwin = 1;
                r.nb = nb;
                all += build_live_view_text(r, feeder.tick);
            }
        }
        return all;
    }

    // Both damage sets' seconds of every player, all keys and marked keys.
    static std::vector<std::vector<int64_t>> seconds_of(const FightRecord& f)
    {
        std::vector<std::vector<int64_t>> out;
        for (const auto* set : {&f.players, &f.players_no_barrier}) {
            for (const PlayerDamage& p : *set) {
                for (bool marked : {false, true}) {
                    std::vector<int64_t> v;
                    collect_player_second_series(p, size_t(f.seconds_sum),
                                                 [marked](uint32_t key) { return !marked || (key & k_boss_species_bit); }, v);
                    out.push_back(std::move(v));
                }
            }
        }
        return out;
    }

    // The kept view rebuilt in place, then a full merge put in its place, and their texts.
    void expect_kept_view_equals_full_merge(const char* when)
    {
        SCOPED_TRACE(when);
        LiveEngine& e = *g_live_engine;
        ASSERT_TRUE(e.current_fight);
        e.total_view_invalid = 1;
        const std::string kept[] = {texts(0), texts(1)};
        ASSERT_TRUE(e.total_view);
        const auto kept_seconds = seconds_of(*e.total_view);

        FightPtr full = create_aggregate_fight(k_fight_total, e.current_fight->start, "Gesamt");
        if (e.overall_total)
            merge_fight_into(e, *full, *e.overall_total);
        merge_fight_into(e, *full, *e.current_fight);
        EXPECT_EQ(seconds_of(*full), kept_seconds);
        e.total_view = std::move(full);
        e.total_view_tick = int64_t(feeder.tick);
        e.total_view_invalid = 0;
        EXPECT_EQ(texts(0), kept[0]);
        EXPECT_EQ(texts(1), kept[1]);
    }
};

TEST_F(TotalView, KeptViewIsTheFullMerge)
{
    expect_kept_view_equals_full_merge("open fight");

    // More of the running fight, with a new add species, then a rebuild of the same kept view.
    uint64_t t = s.time;
    for (int k = 0; k < 5; ++k) {
        feeder.second(t, 10, k_first_npc + 300, 16100, k);
        feeder.strike(t + 3, k_first_player + 1, k_first_npc + 302, 16102, 777, 4242, false);
        t += 1000;
        feeder.tick += 1000;
    }
    expect_kept_view_equals_full_merge("more records");

    // The fight closes into the overall total; the next one is a boss fight.
    feeder.tick += 9000;
    t += 9000;
    feeder.state(t, 0, 0);
    ASSERT_FALSE(g_live_engine->current_fight);
    t += 2000;
    feeder.fight(t, 10, 8, true, k_first_npc + 400, 16200, false);
    expect_kept_view_equals_full_merge("next fight");
}

TEST_F(TotalView, MadeWhileAnEventThreadFeedsAndClosesFights)
{
    // The event thread runs trash fights that close on idle records into the overall total, while the
    // render thread asks for the total view (made anew every time) and the running fight.
    std::atomic<uint64_t> tick{feeder.tick};
    std::atomic<bool> done{false};
    std::thread events([&] {
        uint64_t t = s.time;
        for (int i = 0; i < 6; ++i) {
            feeder.fight(t, 10, 4, false, k_first_npc + 500 + uint64_t(i) * 2, 16300 + uint32_t(i) * 2);
            tick = feeder.tick;
            t += 2000;
            feeder.tick += 2000;
        }
        feeder.fight(t, 10, 5, true, k_first_npc + 600, 16400, false);
        tick = feeder.tick;
        done = true;
    });
    size_t builds = 0;
    while (!done || builds < 8) {
        ViewRequest r;
        r.fight = builds % 2 ? "g" : "";
        r.player = s.player;
        r.nb = uint8_t(builds % 3 == 0);
        {
            std::lock_guard<std::mutex> lock(g_live_engine->engine_lock);
            g_live_engine->total_view_invalid = 1;
        }
        EXPECT_FALSE(build_live_view_text(r, tick.load()).empty());
        ++builds;
    }
    events.join();
    expect_kept_view_equals_full_merge("after the event thread");
}

TEST_F(TotalView, ADroppedTotalAndAResetAreFreedOutsideTheEventThreads)
{
    ViewRequest r;
    r.fight = "g";
    build_live_view_text(r, feeder.tick);
    ASSERT_TRUE(g_live_engine->overall_total);
    // A hit past the segment gap starts a new overall total; the old one waits for the writer.
    g_live_engine->segment_gap_ms = 60000;
    uint64_t t = s.time + 200000;
    feeder.tick += 200000;
    feeder.fight(t, 10, 2, false, k_first_npc + 700, 16500, false);
    EXPECT_FALSE(g_live_engine->overall_total);
    EXPECT_EQ(g_live_engine->released_fights.size(), 1u);
    const std::string text = build_live_view_text(r, feeder.tick);
    EXPECT_TRUE(g_live_engine->released_fights.empty());
    EXPECT_NE(text.find("\nF\tGesamt"), std::string::npos) << text; // the running fight alone

    reset_live_engine();
    EXPECT_FALSE(g_live_engine->current_fight || g_live_engine->overall_total || g_live_engine->total_view);
    EXPECT_FALSE(g_live_engine->total_work.base);
    EXPECT_TRUE(g_live_engine->fight_history.empty());
}

TEST_F(TotalView, RebuildReusesTheViewAndAMapChangeFreesItAfterTheBuild)
{
    ViewRequest r;
    r.fight = "g";
    build_live_view_text(r, feeder.tick);
    const FightRecord* view = g_live_engine->total_view.get();
    ASSERT_TRUE(view);
    build_live_view_text(r, feeder.tick + 1000); // past the cache's second: refilled, not remade
    EXPECT_EQ(g_live_engine->total_view.get(), view);

    r.map = 10;
    build_live_view_text(r, feeder.tick + 1000);
    r.map = 11;
    r.mapnew = 1;
    build_live_view_text(r, feeder.tick + 1000);
    EXPECT_FALSE(g_live_engine->overall_total);
    EXPECT_TRUE(g_live_engine->released_fights.empty());
}

} // namespace
