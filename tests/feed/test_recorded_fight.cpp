// A real recorded fight replayed through the add-on's callbacks on the loader's bus, held against
// what its raw events say (tests/support/recorded_fight_reader.h): the squad feed's damage, every own
// hit once when own values come from the local feed, the boons received, and the cleanse and strip
// counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "feed/buff_tracking.h"
#include "feed/combat_callbacks.h"
#include "feed/live_engine.h"
#include "feed/skill_casts.h"
#include "liveview/live_view_parser.h"
#include "liveview/live_view_writer.h"
#include "platform/clock.h"
#include "tests/support/fixtures.h"
#include "tests/support/recorded_fight_reader.h"
#include "tests/support/recording.h"

namespace {

constexpr uint64_t k_player = 2000; // "Rook Vantal", the recording's one player
// The only record of the player's Regeneration in the fight's first 1.8 s is a buff-initial record
// that arrives some 70 s late, after the fight has closed: no live meter can show that part (the view
// reads 97.3 against 100.0).
constexpr uint64_t k_regeneration = 718;

class RecordedFight : public LoadedAddon {
protected:
    Recording recording;

    void replay(bool own_values_instant)
    {
        ASSERT_TRUE(load_recording(recording_path("renegade_golem.xevtc"), &recording));
        ASSERT_EQ(recording.callbacks.size(), 7381u);
        load();
        g_settings.inst = own_values_instant ? 1 : 0;
        replay_recording(loader, recording);
    }

    LiveViewModel view(const char* tab)
    {
        ViewRequest r;
        r.tab = tab;
        r.bmode = "recv";
        LiveViewModel m;
        parse_live_view_text(build_live_view_text(r, platform::tick_ms64()), m);
        return m;
    }

    // The player's row in the one fight of the recording: damage and hits, with the fight's start.
    struct PlayerFigures {
        size_t fights = 0;
        int64_t start = 0;
        int64_t damage = 0;
        int64_t hits = 0;
    };
    PlayerFigures figures()
    {
        PlayerFigures out;
        LiveEngine& e = *g_live_engine;
        std::lock_guard<std::mutex> lock(e.engine_lock);
        auto add = [&](const FightRecord& f) {
            ++out.fights;
            out.start = f.start;
            auto it = f.player_index.find(k_player);
            if (it == f.player_index.end())
                return;
            const PlayerDamage& pd = f.players[it->second];
            out.damage += pd.total;
            for (const SkillGroup& g : pd.skill_groups)
                for (const SkillStats& s : g.targets)
                    out.hits += s.hits;
        };
        if (e.current_fight)
            add(*e.current_fight);
        for (const FightPtr& f : e.fight_history)
            add(*f);
        return out;
    }
};

TEST_F(RecordedFight, SquadFeedDamageIsExactWithOwnValuesFromTheSquadFeed)
{
    replay(false);
    const PlayerFigures f = figures();
    ASSERT_EQ(f.fights, 1u);
    EXPECT_EQ(f.damage, read_squad_damage(recording, k_player));
}

TEST_F(RecordedFight, EveryOwnHitCountsOnceWithOwnValuesFromTheLocalFeed)
{
    replay(true);
    const PlayerFigures f = figures();
    ASSERT_EQ(f.fights, 1u);
    EXPECT_EQ(f.hits, read_own_hits(recording, k_player));
}

TEST_F(RecordedFight, BoonsReceivedMatchTheRawBuffEvents)
{
    replay(true);
    const LiveViewModel m = view("boons");
    const int64_t start = figures().start;
    const int64_t basis = int64_t(m.boon_duration_ms);
    ASSERT_GT(basis, 50000) << "the fight runs about a minute";
    ASSERT_EQ(m.boon_rows.size(), 1u);
    const BoonRow& row = m.boon_rows[0];
    ASSERT_EQ(row.id, std::to_string(k_player));
    ASSERT_EQ(row.values.size(), k_boon_count);
    for (size_t i = 0; i < k_boon_count; ++i) {
        const BuffTableRow& b = k_boon_table[i];
        SCOPED_TRACE(b.name);
        const BoonReading expected = read_boon(recording, k_player, uint32_t(b.id), start, start + basis);
        if (b.id == k_might_id) {
            EXPECT_NEAR(row.values[i], expected.average_stacks, 1.0);
        } else if (b.id != k_regeneration) {
            EXPECT_NEAR(row.values[i], expected.uptime_percent, 2.0);
        }
    }
}

TEST_F(RecordedFight, CleanseAndStripCountsMatchTheRawRemovals)
{
    replay(true);
    const LiveViewModel m = view("cleanse");
    const int64_t start = figures().start;
    const int64_t basis = int64_t(view("boons").boon_duration_ms);
    const RemovalReading expected = read_removals(recording, k_player, start, start + basis);
    int64_t others = 0, own = 0, strips = 0;
    for (const CleanseRow& r : m.cleanse_rows) {
        if (r.id != std::to_string(k_player))
            continue;
        others += r.others_count;
        own += r.own_count;
        strips += r.strip_count;
    }
    EXPECT_EQ(others, expected.cleanses_of_others);
    EXPECT_EQ(own, expected.own_cleanses);
    EXPECT_EQ(strips, expected.strips);
}

// [SECTION] The fight's own time --------------------------------------------------------------------
// Damage taken, the enemy skills, the defence counters and the boons of the fight count what happens
// between its first and its last squad hit, however late the squad feed delivers it and whatever comes
// after the target died while the fight is still open.

class RecordedFightTime : public RecordedFight {
protected:
    // The one fight of the recording, closed by the build of a view once the replay is over.
    const FightRecord& only_fight()
    {
        view("dmg");
        LiveEngine& e = *g_live_engine;
        EXPECT_EQ(e.current_fight, nullptr);
        EXPECT_EQ(e.fight_history.size(), 1u);
        static const FightRecord none;
        return e.fight_history.empty() ? none : *e.fight_history.front();
    }

    void expect_taken_and_defence_within_the_fight()
    {
        const FightRecord& f = only_fight();
        ASSERT_GT(f.end - f.start, 50000) << "the fight runs about a minute";
        const TakenReading taken = read_damage_taken(recording, k_player, f.start, f.end);
        ASSERT_GT(taken.hits, 0);
        const DamageTakenRow* row = find_agent_row(f.damage_taken, k_player);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->total, taken.damage);
        EXPECT_EQ(row->hits, taken.hits);
        // The enemy skills, skill by skill.
        std::map<uint64_t, int64_t> by_skill;
        if (const DamageTakenBySkill* skills = find_agent_row(f.damage_taken_by_skill, k_player))
            for (const TakenSkillEntry& s : skills->entries)
                by_skill[s.key] += s.damage;
        EXPECT_EQ(by_skill, taken.by_skill);

        // The recording holds no dodge, block, evade or absorbed hit on the player: all counters stay 0.
        const DefenceReading defence = read_defence(recording, k_player, f.start, f.end);
        DefenceCounters none;
        const DefenceCounters* d = find_agent_row(f.defence, k_player);
        if (!d)
            d = &none;
        EXPECT_EQ(d->dodges, defence.dodges);
        EXPECT_EQ(d->blocks, defence.blocks);
        EXPECT_EQ(d->evades, defence.evades);
        EXPECT_EQ(d->invulnerable, defence.invulnerable);
    }
};

TEST_F(RecordedFightTime, DamageTakenAndDefenceWithinTheFightWithOwnValuesFromTheSquadFeed)
{
    replay(false);
    expect_taken_and_defence_within_the_fight();
}

TEST_F(RecordedFightTime, DamageTakenAndDefenceWithinTheFightWithOwnValuesFromTheLocalFeed)
{
    replay(true);
    expect_taken_and_defence_within_the_fight();
}

TEST_F(RecordedFightTime, BoonBasisIsTheFightsOwnTime)
{
    replay(true);
    const FightRecord& f = only_fight();
    const int64_t start = f.start, end = f.end;
    const LiveViewModel m = view("boons");
    EXPECT_EQ(int64_t(m.boon_duration_ms), end - start) << "the span the damage is divided by";
    ASSERT_EQ(m.boon_rows.size(), 1u);
    for (size_t i = 0; i < k_boon_count; ++i) {
        const BuffTableRow& b = k_boon_table[i];
        SCOPED_TRACE(b.name);
        const BoonReading expected = read_boon(recording, k_player, uint32_t(b.id), start, end);
        if (b.id == k_might_id)
            EXPECT_NEAR(m.boon_rows[0].values[i], expected.average_stacks, 1.0);
        else if (b.id != k_regeneration)
            EXPECT_NEAR(m.boon_rows[0].values[i], expected.uptime_percent, 2.0);
    }
}

// [SECTION] The cast history ------------------------------------------------------------------------
// On a real stream the local player's casts reach only the squad feed.

struct HandedCast {
    uint32_t skill;
    uint8_t activation;
    bool hit;
    bool pushed; // the history made an entry for it
};
std::vector<HandedCast> g_handed_casts;

void record_handed_cast(uint32_t skill, const char* name, uint8_t activation, bool hit)
{
    std::vector<SkillCastEntry> before, after;
    uint64_t last = 0;
    copy_skill_casts(before, last);
    track_own_skill_cast(skill, name, activation, hit);
    copy_skill_casts(after, last);
    const auto same = [](const SkillCastEntry& a, const SkillCastEntry& b) {
        return a.skill_id == b.skill_id && a.time == b.time && a.state == b.state && a.name == b.name;
    };
    const bool changed =
        before.size() != after.size() || !std::equal(before.begin(), before.end(), after.begin(), same);
    g_handed_casts.push_back({skill, activation, hit, changed && activation <= 2});
}

TEST_F(RecordedFightTime, CastHistoryTakesEachOwnCastOnceFromTheFeedThatCarriesIt)
{
    ASSERT_TRUE(load_recording(recording_path("renegade_golem.xevtc"), &recording));
    load();
    g_settings.inst = 1;
    g_settings.st_on = 1;
    {
        std::lock_guard<std::mutex> lock(g_skill_casts_lock);
        g_skill_casts.clear();
        g_last_cast_time = 0;
    }
    g_handed_casts.clear();
    g_combat_sink.cast = record_handed_cast;
    replay_recording(loader, recording);
    g_combat_sink = default_combat_sink();

    const std::vector<CastReading> casts = read_casts(recording, k_player);
    ASSERT_GT(casts.size(), 100u);
    std::vector<uint32_t> starts, expected_starts;
    size_t hit_entries = 0;
    for (const HandedCast& c : g_handed_casts) {
        if (c.activation == 1 || c.activation == 2) {
            EXPECT_TRUE(c.pushed);
            starts.push_back(c.skill);
        }
        hit_entries += c.hit && c.pushed ? 1 : 0;
    }
    for (const CastReading& c : casts)
        expected_starts.push_back(c.skill);
    EXPECT_EQ(starts, expected_starts) << "every cast once, in stream order";

    // The newest entries: each cast with its end, and no entry for a hit of a cast that was seen.
    std::vector<SkillCastEntry> history;
    uint64_t last = 0;
    copy_skill_casts(history, last);
    ASSERT_EQ(history.size(), k_skill_cast_capacity);
    size_t next_cast = casts.size();
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        if (it->state == k_cast_hit_only)
            continue;
        ASSERT_GT(next_cast, 0u);
        const CastReading& c = casts[--next_cast];
        EXPECT_EQ(it->skill_id, c.skill);
        const uint32_t state = c.end == 0 ? k_cast_casting : c.end == 4 ? k_cast_cancelled : k_cast_finished;
        EXPECT_EQ(it->state, state) << "skill " << c.skill;
    }
    // Hits without a seen cast are left: procs and traits the player never casts, and a few late hits
    // of a cast past the history's window.
    EXPECT_LT(hit_entries, casts.size());
}

// Durations from entering combat and the player's own boon generation: the squad feed's
// enter-combat event arrives after the local copy of the first hit, and most boons on the player run
// on stacks that only activations name.
class RecordedFightCombatStartAndGeneration : public RecordedFight, public ::testing::WithParamInterface<bool> {
protected:
    LiveViewModel build(const char* tab, const char* bmode, bool from_combat_entry)
    {
        ViewRequest r;
        r.tab = tab;
        r.bmode = bmode;
        r.ce = from_combat_entry ? 1 : 0;
        LiveViewModel m;
        parse_live_view_text(build_live_view_text(r, platform::tick_ms64()), m);
        return m;
    }
};

TEST_P(RecordedFightCombatStartAndGeneration, DurationFromEnteringCombatMatchesTheRawEvents)
{
    replay(GetParam());
    ASSERT_EQ(figures().fights, 1u);
    const LiveViewModel m = build("dmg", "recv", true);
    // The two feeds' copies of one strike lie up to 43 ms apart, and with own values from the local
    // feed the fight's last hit is the local copy.
    EXPECT_NEAR(m.fight_duration_ms, double(read_combat_duration(recording)), 43.0);
}

TEST_P(RecordedFightCombatStartAndGeneration, OwnBoonGenerationMatchesTheRawBuffEvents)
{
    replay(GetParam());
    const LiveViewModel m = build("boons", "gensq", false);
    const int64_t start = figures().start;
    const int64_t basis = int64_t(m.boon_duration_ms);
    ASSERT_EQ(m.boon_rows.size(), 1u);
    const BoonRow& row = m.boon_rows[0];
    ASSERT_EQ(row.values.size(), k_boon_count);
    for (size_t i = 0; i < k_boon_count; ++i) {
        const BuffTableRow& b = k_boon_table[i];
        SCOPED_TRACE(b.name);
        const double ms = double(read_boon_generation_ms(recording, k_player, uint32_t(b.id), start, start + basis));
        const double expected = b.id == k_might_id ? ms / double(basis) : 100.0 * ms / double(basis);
        EXPECT_NEAR(row.values[i], expected, b.id == k_might_id ? 0.2 : 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(OwnValues, RecordedFightCombatStartAndGeneration, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Instant" : "SquadFeed"; });

} // namespace
