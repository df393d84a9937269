// Real recorded fights replayed through the add-on's callbacks on the loader's bus, held against
// what their raw events say (tests/support/recorded_fight_reader.h). One player's fight: the squad
// feed's damage, every own hit once when own values come from the local feed, the boons received,
// and the cleanse and strip counts. Whole squad fights: every player's damage on the boss and in the
// overall total, the player window's targets, every player's boons, and the boss's conditions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "feed/buff_tracking.h"
#include "feed/combat_callbacks.h"
#include "feed/fight_lifecycle.h"
#include "feed/live_engine.h"
#include "feed/skill_casts.h"
#include "liveview/live_view_parser.h"
#include "liveview/live_view_writer.h"
#include "liveview/row_orders.h"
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
        if (b.id == k_might_id) {
            EXPECT_NEAR(m.boon_rows[0].values[i], expected.average_stacks, 1.0);
        } else if (b.id != k_regeneration) {
            EXPECT_NEAR(m.boon_rows[0].values[i], expected.uptime_percent, 2.0);
        }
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

// [SECTION] Squad fights ----------------------------------------------------------------------------
// Three whole boss fights of ten players, made from the combat add-on's logs (squad feed only): boon
// extensions, up to ten stacks of a duration condition on the boss, gadgets as targets, and a boss
// whose second phase is another species of its name. The recordings are big: each is replayed once
// per test program run, and the views its cases read are built right after the replay.

struct SquadFight {
    const char* file;
    const char* boss; // the name the boss's species bear
    size_t callbacks;
};

// The recording's name in the case's description, not the struct's bytes.
void PrintTo(const SquadFight& s, std::ostream* os) { *os << s.file; }

const SquadFight k_squad_fights[] = {
    {"strike_ankka.xevtc", "Ankka", 163300},
    {"strike_dragonvoid.xevtc", "The Dragonvoid", 131238},
    {"raid_xera.xevtc", "Xera", 163670},
};

struct ReplayedSquadFight {
    bool present = false;
    bool unreadable = false; // there, but not a recording this reader takes
    Recording recording;
    std::vector<uint64_t> squad;
    size_t fights = 0; // fights the engine holds after the replay
    int64_t start = 0; // the newest fight's own time
    int64_t end = 0;
    std::vector<uint64_t> bodies; // the newest fight's boss bodies, the main one first
    double replay_ms = 0;
    std::map<std::string, std::string> texts; // by view: "boss", "all", "total boss", "total all", ...
};

class RecordedSquadFight : public LoadedAddon, public ::testing::WithParamInterface<SquadFight> {
protected:
    static std::map<std::string, std::unique_ptr<ReplayedSquadFight>>& replays()
    {
        static std::map<std::string, std::unique_ptr<ReplayedSquadFight>> all;
        return all;
    }

    std::string view_text(const std::string& tab, const std::string& fight, const std::string& scope,
                          const std::string& bmode = "recv", const std::string& player = "")
    {
        ViewRequest r;
        r.tab = tab;
        r.fight = fight;
        r.scope = scope;
        r.metric = "total";
        r.bmode = bmode;
        r.player = player;
        return build_live_view_text(r, platform::tick_ms64());
    }

    // The replay of the case's recording, made on the first use in this run.
    const ReplayedSquadFight& replayed()
    {
        const SquadFight& s = GetParam();
        std::unique_ptr<ReplayedSquadFight>& slot = replays()[s.file];
        if (slot)
            return *slot;
        slot = std::make_unique<ReplayedSquadFight>();
        ReplayedSquadFight& out = *slot;
        const std::string path = shared_recording_path(s.file);
        if (!std::filesystem::exists(path))
            return out;
        if (!load_recording(path, &out.recording)) {
            out.unreadable = true;
            return out;
        }
        out.present = true;
        EXPECT_EQ(out.recording.callbacks.size(), s.callbacks);
        out.squad = read_squad(out.recording);
        load();
        g_settings.inst = 0; // a log has no local feed
        const auto began = std::chrono::steady_clock::now();
        replay_recording(loader, out.recording);
        out.replay_ms = double(ms_since(began));
        out.texts["boss"] = view_text("dmg", "", "boss");
        out.texts["all"] = view_text("dmg", "", "all");
        out.texts["total boss"] = view_text("dmg", "g", "boss");
        out.texts["total all"] = view_text("dmg", "g", "all");
        out.texts["recv"] = view_text("boons", "", "all", "recv");
        out.texts["gensq"] = view_text("boons", "", "all", "gensq");
        out.texts["debuff"] = view_text("debuff", "", "all");
        for (uint64_t p : out.squad)
            out.texts["detail " + std::to_string(p)] = view_text("dmg", "", "all", "recv", std::to_string(p));
        out.texts["deaths"] = view_text("deaths", "", "all");
        LiveViewModel deaths;
        parse_live_view_text(out.texts["deaths"], deaths);
        for (size_t i = 0; i < deaths.death_list.size(); ++i) {
            ViewRequest r;
            r.tab = "deaths";
            r.death = std::to_string(i);
            out.texts["death " + std::to_string(i)] = build_live_view_text(r, platform::tick_ms64());
        }
        {
            LiveEngine& e = *g_live_engine;
            std::lock_guard<std::mutex> lock(e.engine_lock);
            out.fights = e.fight_history.size() + (e.current_fight ? 1 : 0);
            const FightRecord* f = e.current_fight ? e.current_fight.get()
                                   : e.fight_history.empty() ? nullptr
                                                             : e.fight_history.front().get();
            if (f) {
                out.start = f->start;
                out.end = f->end;
                const BossBodies bodies = find_boss_bodies(e, *f);
                out.bodies.assign(bodies.agents, bodies.agents + bodies.count);
            }
        }
        unload();
        std::printf("[ replay   ] %s: %zu callbacks in %.0f ms\n", s.file, out.recording.callbacks.size(),
                    out.replay_ms);
        return out;
    }

    // The replay, or a skip when the shared recordings are not beside the tree.
    const ReplayedSquadFight* replay_or_skip()
    {
        const ReplayedSquadFight& r = replayed();
        // A recording that is there but cut short or of another format fails every case, not skips it.
        if (r.unreadable)
            ADD_FAILURE() << shared_recording_path(GetParam().file) << " is there but could not be read";
        return r.present ? &r : nullptr;
    }

    static LiveViewModel model(const ReplayedSquadFight& r, const std::string& view)
    {
        LiveViewModel m;
        auto it = r.texts.find(view);
        if (it != r.texts.end())
            parse_live_view_text(it->second, m);
        return m;
    }

    // The agent notifications and the events of one buff: all that the boon readers look at, so that
    // reading a boon for every player does not go through the whole recording each time.
    static Recording events_of_buff(const Recording& r, uint32_t buff_id)
    {
        Recording out;
        for (const RecordedCallback& cb : r.callbacks)
            if (!cb.has_event || cb.ev.skillid == buff_id)
                out.callbacks.push_back(cb);
        return out;
    }

    static double row_total(const LiveViewModel& m, uint64_t player)
    {
        for (const PlayerRow& row : m.player_rows)
            if (row.id == std::to_string(player))
                return row.total;
        return 0;
    }
};

#define SKIP_WITHOUT_SHARED_RECORDINGS(r)                                                                     \
    if (!(r))                                                                                                 \
        GTEST_SKIP() << "no " << GetParam().file << " in " << KESTRIX_SHARED_RECORDINGS                      \
                     << " (the shared recordings folder beside the tree; set KESTRIX_SHARED_RECORDINGS)"

TEST_P(RecordedSquadFight, EveryPlayersDamageOnTheBossAndInTheOverallTotal)
{
    const ReplayedSquadFight* r = replay_or_skip();
    SKIP_WITHOUT_SHARED_RECORDINGS(r);
    ASSERT_EQ(r->squad.size(), 10u);
    const LiveViewModel boss = model(*r, "boss"), all = model(*r, "all");
    const LiveViewModel total_boss = model(*r, "total boss"), total_all = model(*r, "total all");
    ASSERT_EQ(r->fights, 1u);
    EXPECT_EQ(boss.fight_name, GetParam().boss);
    int64_t squad_on_boss = 0;
    for (uint64_t p : r->squad) {
        SCOPED_TRACE(p);
        const std::map<std::string, int64_t> by_target = read_squad_damage_by_target(r->recording, p);
        int64_t on_all = 0;
        for (const auto& [name, damage] : by_target)
            on_all += damage;
        const auto on_boss = by_target.count(GetParam().boss) ? by_target.at(GetParam().boss) : 0;
        squad_on_boss += on_boss;
        EXPECT_EQ(row_total(boss, p), double(on_boss));
        EXPECT_EQ(row_total(all, p), double(on_all));
        EXPECT_EQ(row_total(total_boss, p), double(on_boss)) << "the overall total counts the boss alone";
        EXPECT_EQ(row_total(total_all, p), double(on_all));
    }
    EXPECT_EQ(boss.fight_total, double(squad_on_boss));
    EXPECT_EQ(total_boss.fight_total, double(squad_on_boss));
}

TEST_P(RecordedSquadFight, PlayerWindowTargetRowsByName)
{
    const ReplayedSquadFight* r = replay_or_skip();
    SKIP_WITHOUT_SHARED_RECORDINGS(r);
    for (uint64_t p : r->squad) {
        SCOPED_TRACE(p);
        const std::map<std::string, int64_t> by_target = read_squad_damage_by_target(r->recording, p);
        const LiveViewModel m = model(*r, "detail " + std::to_string(p));
        ASSERT_EQ(m.detail_targets.size(), std::min(by_target.size(), k_detail_target_rows));
        std::set<std::string> names;
        for (const TargetDamageRow& t : m.detail_targets) {
            SCOPED_TRACE(t.name);
            EXPECT_TRUE(names.insert(t.name).second) << "one row per name";
            auto it = by_target.find(t.name);
            ASSERT_NE(it, by_target.end()) << "a name the targets bear";
            EXPECT_EQ(t.damage, double(it->second));
            EXPECT_EQ(t.is_boss, t.name == GetParam().boss ? 1 : 0);
        }
    }
}

TEST_P(RecordedSquadFight, RecapHitsOfAnAgentTheFeedCouldNotResolveHaveNoSourceName)
{
    const ReplayedSquadFight* r = replay_or_skip();
    SKIP_WITHOUT_SHARED_RECORDINGS(r);
    const LiveViewModel deaths = model(*r, "deaths");
    ASSERT_FALSE(deaths.death_list.empty()) << "players went down";
    // Every recording holds such an agent (prof 0, named "0"); in the raid its hits reach the recaps.
    size_t unknown = 0;
    for (size_t i = 0; i < deaths.death_list.size(); ++i) {
        const LiveViewModel m = model(*r, "death " + std::to_string(i));
        for (const RecapHit& h : m.recap_hits) {
            EXPECT_NE(h.source, "0") << h.skill;
            unknown += h.source == "?" ? 1 : 0;
        }
    }
    if (std::string(GetParam().file) == "raid_xera.xevtc") {
        EXPECT_GT(unknown, 0u);
    }
}

TEST_P(RecordedSquadFight, EveryPlayersBoonUptimeAndGeneration)
{
    const ReplayedSquadFight* r = replay_or_skip();
    SKIP_WITHOUT_SHARED_RECORDINGS(r);
    const LiveViewModel recv = model(*r, "recv"), gensq = model(*r, "gensq");
    const int64_t basis = int64_t(recv.boon_duration_ms);
    ASSERT_EQ(basis, r->end - r->start);
    ASSERT_EQ(recv.boon_rows.size(), r->squad.size());
    ASSERT_EQ(gensq.boon_rows.size(), r->squad.size());
    for (size_t i = 0; i < k_boon_count; ++i) {
        const BuffTableRow& b = k_boon_table[i];
        SCOPED_TRACE(b.name);
        const Recording events = events_of_buff(r->recording, uint32_t(b.id));
        for (size_t row = 0; row < recv.boon_rows.size(); ++row) {
            const uint64_t p = std::stoull(recv.boon_rows[row].id);
            SCOPED_TRACE(recv.boon_rows[row].name);
            ASSERT_EQ(gensq.boon_rows[row].id, recv.boon_rows[row].id);
            const BoonReading got = read_boon(events, p, uint32_t(b.id), r->start, r->start + basis);
            const bool might = b.id == k_might_id;
            EXPECT_NEAR(recv.boon_rows[row].values[i], might ? got.average_stacks : got.uptime_percent, 0.5);
            const double ms =
                double(read_boon_generation_ms(events, p, uint32_t(b.id), r->start, r->start + basis));
            const double generated = ms / double(basis) / double(r->squad.size()) * (might ? 1.0 : 100.0);
            EXPECT_NEAR(gensq.boon_rows[row].values[i], generated, 0.3);
        }
    }
}

TEST_P(RecordedSquadFight, BossConditionColumnsAndShares)
{
    const ReplayedSquadFight* r = replay_or_skip();
    SKIP_WITHOUT_SHARED_RECORDINGS(r);
    const LiveViewModel m = model(*r, "debuff");
    ASSERT_EQ(m.debuff_present, 1);
    // The boss is read on each of its bodies in turn: a boss of phases is another body in each.
    const std::vector<BossBody> bodies = read_boss_bodies(r->recording, GetParam().boss);
    ASSERT_FALSE(bodies.empty());
    if (std::string(GetParam().file) == "raid_xera.xevtc") {
        EXPECT_EQ(bodies.size(), 2u) << "both phases";
    }
    std::vector<uint64_t> agents;
    for (const BossBody& b : bodies)
        agents.push_back(b.agent);
    EXPECT_EQ(r->bodies, agents) << "the add-on takes the bodies the squad fought";
    const int64_t basis = int64_t(m.debuff_duration_ms);
    ASSERT_EQ(basis, r->end - r->start);
    ASSERT_FALSE(m.debuff_columns.empty());
    for (size_t i = 0; i < m.debuff_columns.size(); ++i) {
        const DebuffColumn& c = m.debuff_columns[i];
        SCOPED_TRACE(c.name);
        BoonReading got;
        for (const BossBody& body : bodies) {
            // A body's conditions count while it is there, up to the last event that names it.
            const int64_t lived = std::min(r->start + basis, int64_t(body.last_event));
            const BoonReading on_body = read_boon(r->recording, body.agent, uint32_t(c.condition_id), r->start, lived);
            const double part = double(lived - r->start) / double(basis); // of the fight's time
            got.uptime_percent += on_body.uptime_percent * part;
            got.average_stacks += on_body.average_stacks * part;
        }
        const BuffTableRow* row = find_buff_table_row(uint32_t(c.condition_id));
        ASSERT_NE(row, nullptr);
        if (c.is_stacking)
            EXPECT_NEAR(c.value, std::min(got.average_stacks, double(row->cap)), 0.3);
        else
            EXPECT_NEAR(c.value, got.uptime_percent, 1.0);
        // Every stack that ran came from a squad member: the column is its players' sum.
        double shares = 0;
        for (const DebuffRow& p : m.debuff_rows)
            shares += p.values.at(i);
        EXPECT_NEAR(shares, c.value, 0.05 * double(m.debuff_rows.size()) + (c.is_stacking ? 0.3 : 1.0));
    }
}

INSTANTIATE_TEST_SUITE_P(Recordings, RecordedSquadFight, ::testing::ValuesIn(k_squad_fights),
                         [](const ::testing::TestParamInfo<SquadFight>& p) {
                             std::string name = p.param.file;
                             name = name.substr(0, name.find('.'));
                             std::string out;
                             bool upper = true;
                             for (char c : name) {
                                 if (c == '_') {
                                     upper = true;
                                     continue;
                                 }
                                 out.push_back(upper ? char(std::toupper(static_cast<unsigned char>(c))) : c);
                                 upper = false;
                             }
                             return out;
                         });

} // namespace
