// [SECTION] Records of a squad
// [SECTION] Scenarios
// [SECTION] Build time per view
// [SECTION] Ingest wait while windows rebuild
//
// The live view text writer: how long one build takes, and so how long it holds the engine lock
// (the whole build runs under it), with the text's size, for a 5-player one-minute fight, a
// 50-player ten-minute boss fight and a two-hour session of 50 players (15 fights in the history, a
// running fight and the overall total); and what the event threads pay for it: the time one
// ingest_record call takes (waiting for the lock included) while four windows rebuild every 100 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "feed/arc_types.h"
#include "feed/fight_lifecycle.h"
#include "feed/forward_records.h"
#include "feed/live_engine.h"
#include "liveview/live_view_writer.h"

// [SECTION] Records of a squad ----------------------------------------------------------------------

namespace {

constexpr uint64_t k_first_player = 3001;
constexpr uint64_t k_first_npc = 700001;
constexpr uint32_t k_elites[] = {62, 0, 55, 40, 56, 64, 65, 66, 70, 69, 18, 7, 60, 57};

struct Feeder {
    uint64_t tick = 1000000;
    uint64_t seed = 88172645463325252ull;
    uint8_t buf[k_forward_record_max];

    uint32_t random(uint32_t n)
    {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return uint32_t(seed % n);
    }
    void send(size_t n) { ingest_record(buf, n, tick); }

    void squad(int players)
    {
        for (int i = 0; i < players; ++i) {
            const std::string name = "Player " + std::to_string(i);
            const std::string account = ":Account." + std::to_string(1000 + i);
            const uint32_t elite = k_elites[size_t(i) % (sizeof k_elites / sizeof k_elites[0])];
            const ArcAgent src{name.c_str(), k_first_player + uint64_t(i), 1, 0, 0, 0};
            const ArcAgent dst{account.c_str(), 0, uint32_t(1 + i % 9), elite, i == 0 ? 1u : 0u, uint16_t(1 + i / 5)};
            send(build_agent_record(buf, src, &dst));
        }
    }
    void combat(const ArcCombatEvent& ev, uint32_t dst_prof, uint32_t dst_elite)
    {
        const ArcAgent dst{nullptr, ev.dst_agent, dst_prof, dst_elite, 0, 0};
        send(build_combat_record(buf, ev, nullptr, &dst));
    }
    void strike(uint64_t t, uint64_t player, uint64_t npc, uint32_t species, int32_t value, uint32_t skill,
                bool condition)
    {
        ArcCombatEvent ev{};
        ev.time = t;
        ev.src_agent = player;
        ev.dst_agent = npc;
        ev.skillid = skill;
        if (condition) {
            ev.buff = 1;
            ev.buff_dmg = value;
        } else {
            ev.value = value;
            ev.result = uint8_t(random(3) == 0 ? 1 : 0);
            ev.is_flanking = uint8_t(random(2));
        }
        combat(ev, species, k_arc_non_player);
    }
    void taken(uint64_t t, uint64_t npc, uint64_t player, int32_t value, uint32_t skill)
    {
        ArcCombatEvent ev{};
        ev.time = t;
        ev.src_agent = npc;
        ev.dst_agent = player;
        ev.value = value;
        ev.skillid = skill;
        combat(ev, 4, 55);
    }
    void state(uint64_t t, uint64_t src, uint8_t sc, uint8_t result = 0, int32_t value = 0, uint64_t dst = 0)
    {
        ArcCombatEvent ev{};
        ev.time = t;
        ev.src_agent = src;
        ev.dst_agent = dst;
        ev.is_statechange = sc;
        ev.result = result;
        ev.value = value;
        combat(ev, uint32_t(dst ? 16000 : 0), dst ? k_arc_non_player : 0);
    }
    void npc_name(uint64_t npc, uint32_t species, const std::string& name)
    {
        send(build_npc_name_record(buf, npc, species, name.c_str()));
    }

    // One second of a fight: every player hits the target four times and ticks a condition, some
    // hit an add, the boss hits back, now and then a breakbar hit and a dodge.
    void second(uint64_t t, int players, uint64_t boss, uint32_t species, int s)
    {
        for (int i = 0; i < players; ++i) {
            const uint64_t p = k_first_player + uint64_t(i);
            for (int j = 0; j < 4; ++j)
                strike(t + uint64_t(i * 4 + j), p, boss, species, int32_t(600 + random(1800)),
                       uint32_t(10000 + (i % 9) * 40 + random(12)), false);
            strike(t + 500 + uint64_t(i), p, boss, species, int32_t(150 + random(400)), 736 + uint32_t(random(2)), true);
            if ((s + i) % 3 == 0)
                strike(t + 700 + uint64_t(i), p, boss + 1, species + 1, int32_t(300 + random(900)), 10001, false);
            if ((s + i) % 10 == 0) {
                ArcCombatEvent ev{};
                ev.time = t + 800;
                ev.src_agent = p;
                ev.dst_agent = boss;
                ev.result = 10;
                ev.value = int32_t(50 + random(300));
                combat(ev, species, k_arc_non_player);
            }
            if ((s + i) % 7 == 0) {
                ArcCombatEvent ev{};
                ev.time = t + 900;
                ev.src_agent = p;
                ev.is_activation = 1;
                ev.skillid = 65001;
                combat(ev, 0, 0);
            }
        }
        for (int k = 0; k < 6; ++k)
            taken(t + 100 + uint64_t(k), boss, k_first_player + random(uint32_t(players)), int32_t(500 + random(4000)),
                  uint32_t(50000 + random(16)));
    }

    // A fight of `seconds` at event time t0; boss fights run inside a log, others end on the idle time.
    void fight(uint64_t& t, int players, int seconds, bool boss, uint64_t npc, uint32_t species, bool close = true)
    {
        npc_name(npc, species, boss ? "Boss " + std::to_string(species) : "Trash " + std::to_string(species));
        npc_name(npc + 1, species + 1, "Add");
        if (boss)
            state(t - 500, species, 9);
        for (int s = 0; s < seconds; ++s) {
            second(t, players, npc, species, s);
            t += 1000;
            tick += 1000;
        }
        if (!close)
            return;
        if (boss) {
            state(t, 0, 10);
        } else {
            tick += 9000;
            t += 9000;
            state(t, 0, 0); // a record after the idle time closes the fight
        }
    }
};

// [SECTION] Scenarios -------------------------------------------------------------------------------

struct Scenario {
    LiveEngine* engine = nullptr;
    uint64_t now = 0;     // tick of the last record
    std::string player;   // a squad member's id
};

Scenario take_engine(Feeder& f)
{
    Scenario s;
    s.engine = g_live_engine;
    g_live_engine = nullptr;
    s.now = f.tick;
    s.player = std::to_string(k_first_player + 3);
    return s;
}

// A 5-player one-minute fight, still running.
Scenario& small_fight()
{
    static Scenario s = [] {
        create_live_engine();
        Feeder f;
        f.squad(5);
        uint64_t t = 5000000;
        f.fight(t, 5, 60, false, k_first_npc, 16000, false);
        return take_engine(f);
    }();
    return s;
}

// A 50-player ten-minute boss fight, still running.
Scenario& raid_fight()
{
    static Scenario s = [] {
        create_live_engine();
        Feeder f;
        f.squad(50);
        uint64_t t = 5000000;
        f.fight(t, 50, 600, true, k_first_npc, 16000, false);
        return take_engine(f);
    }();
    return s;
}

// Two hours of 50 players: 50 fights (a boss after every four trash fights, 100 s each with a
// 44 s pause), the history full at 15 entries, and a running fight at the end.
Scenario& session()
{
    static Scenario s = [] {
        create_live_engine();
        g_live_engine->merge_trash = 0;
        Feeder f;
        f.squad(50);
        uint64_t t = 5000000;
        for (int i = 0; i < 50; ++i) {
            f.fight(t, 50, 100, i % 5 == 4, k_first_npc + uint64_t(i) * 2, 16000 + uint32_t(i) * 2);
            t += 35000;
            f.tick += 35000;
        }
        f.fight(t, 50, 60, true, k_first_npc + 500, 17000, false);
        return take_engine(f);
    }();
    return s;
}

// [SECTION] Build time per view ---------------------------------------------------------------------

struct ViewCase {
    const char* name;
    const char* tab;
    const char* fight;
    const char* scope;
    bool player;
};

const ViewCase k_views[] = {
    {"dmg", "dmg", "", "boss", false},    {"dmg_all", "dmg", "", "all", false},
    {"raid", "raid", "", "boss", false},  {"cc", "cc", "", "boss", false},
    {"taken", "taken", "", "boss", true}, {"def", "def", "", "boss", false},
    {"dmg_phase", "dmg", "", "phase", false}, {"total_cached", "dmg", "g", "boss", false},
    {"total_rebuilt", "dmg", "g", "boss", false},
};

void run_view(benchmark::State& state, Scenario& sc, const ViewCase& v)
{
    g_live_engine = sc.engine;
    ViewRequest r;
    r.tab = v.tab;
    r.fight = v.fight;
    r.scope = v.scope;
    if (v.player)
        r.player = sc.player;
    const bool rebuild = std::strcmp(v.name, "total_rebuilt") == 0;
    std::string text;
    // The same tick throughout: a later one would close the running fight as stale.
    const uint64_t now = sc.now;
    build_live_view_text(text, r, now);
    for (auto _ : state) {
        if (rebuild)
            sc.engine->total_view_invalid = 1; // as after the cache's second: the build merges it anew
        build_live_view_text(text, r, now);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = double(text.size());
    state.counters["lines"] = double(std::count(text.begin(), text.end(), '\n'));
    g_live_engine = nullptr;
}

void register_views()
{
    struct Named {
        const char* name;
        Scenario& (*make)();
    };
    for (const Named s : {Named{"5p_1min", small_fight}, Named{"50p_10min_boss", raid_fight},
                          Named{"50p_2h_session", session}}) {
        for (const ViewCase& v : k_views) {
            const std::string name = std::string("Build/") + s.name + "/" + v.name;
            benchmark::RegisterBenchmark(name.c_str(), [s, &v](benchmark::State& st) { run_view(st, s.make(), v); })
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

const int k_registered = (register_views(), 0);

// [SECTION] Ingest wait while windows rebuild -------------------------------------------------------

// Four windows (damage, damage taken, defence and the overall total) rebuild every 100 ms on the
// render thread, while an event thread feeds the running fight at 10,000 records a second.
void IngestWaitWhileWindowsRebuild(benchmark::State& state)
{
    Scenario& sc = state.range(0) == 0 ? raid_fight() : session();
    g_live_engine = sc.engine;
    using clock = std::chrono::steady_clock;
    std::vector<double> waits;
    size_t builds = 0;
    for (auto _ : state) {
        waits.clear();
        builds = 0;
        std::atomic<bool> run{true};
        const auto start = clock::now();
        const uint64_t base_tick = sc.now;
        auto tick_now = [&] {
            return base_tick + uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count());
        };
        std::thread feeder([&] {
            Feeder f;
            uint64_t t = 5000000 + (sc.now - 1000000);
            const uint64_t boss = state.range(0) == 0 ? k_first_npc : k_first_npc + 500;
            const uint32_t species = state.range(0) == 0 ? 16000 : 17000;
            auto next = clock::now();
            while (run.load(std::memory_order_relaxed)) {
                f.tick = tick_now();
                ArcCombatEvent ev{};
                ev.time = t;
                ev.src_agent = k_first_player + f.random(50);
                ev.dst_agent = boss;
                ev.value = 1000;
                ev.skillid = 10000;
                const ArcAgent dst{nullptr, boss, species, k_arc_non_player, 0, 0};
                const size_t n = build_combat_record(f.buf, ev, nullptr, &dst);
                const auto a = clock::now();
                ingest_record(f.buf, n, f.tick);
                waits.push_back(std::chrono::duration<double, std::micro>(clock::now() - a).count());
                t += 1;
                next += std::chrono::microseconds(100);
                std::this_thread::sleep_until(next);
            }
        });
        const char* tabs[4][2] = {{"dmg", ""}, {"taken", ""}, {"def", ""}, {"dmg", "g"}};
        std::string text;
        auto next_round = clock::now();
        while (clock::now() - start < std::chrono::seconds(3)) {
            for (const auto& tab : tabs) {
                ViewRequest r;
                r.tab = tab[0];
                r.fight = tab[1];
                r.player = sc.player;
                build_live_view_text(text, r, tick_now());
                ++builds;
            }
            next_round += std::chrono::milliseconds(100);
            std::this_thread::sleep_until(next_round);
        }
        run = false;
        feeder.join();
    }
    std::sort(waits.begin(), waits.end());
    auto at = [&](double q) { return waits.empty() ? 0.0 : waits[std::min(waits.size() - 1, size_t(q * double(waits.size())))]; };
    state.counters["records"] = double(waits.size());
    state.counters["builds"] = double(builds);
    state.counters["wait_p50_us"] = at(0.50);
    state.counters["wait_p99_us"] = at(0.99);
    state.counters["wait_max_us"] = waits.empty() ? 0.0 : waits.back();
    g_live_engine = nullptr;
}
BENCHMARK(IngestWaitWhileWindowsRebuild)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
