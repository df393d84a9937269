// [SECTION] Scenarios
// [SECTION] Build time per view
// [SECTION] Longest lock hold
// [SECTION] Ingest wait while windows rebuild
//
// The live view text writer: how long one build takes, and so how long it holds the engine lock
// (the whole build runs under it), with the text's size, for a 5-player one-minute fight, a
// 50-player ten-minute boss fight and a two-hour session of 50 players (15 fights in the history, a
// running fight and the overall total); and what the event threads pay for it: the time one
// ingest_record call takes (waiting for the lock included) while four windows rebuild every 100 ms;
// and, apart from the build's own time, the longest stretch for which one writer operation keeps the
// engine lock from the event threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "feed/arc_types.h"
#include "feed/fight_lifecycle.h"
#include "feed/forward_records.h"
#include "feed/live_engine.h"
#include "liveview/live_view_writer.h"
#include "tests/support/squad_session.h"

// [SECTION] Scenarios -------------------------------------------------------------------------------

namespace {

using namespace squad_session;
using Scenario = Session;

Scenario& small_fight()
{
    static Scenario s = make_small_fight();
    return s;
}

Scenario& raid_fight()
{
    static Scenario s = make_raid_fight();
    return s;
}

Scenario& session()
{
    static Scenario s = make_two_hour_session();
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
    {"total_rebuilt", "dmg", "g", "boss", false}, {"total_first", "dmg", "g", "boss", false},
    {"detail", "dmg", "", "boss", true},      {"deaths", "deaths", "", "boss", false},
    {"tskill", "tskill", "", "boss", false},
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
    const bool first = std::strcmp(v.name, "total_first") == 0;
    std::string text;
    // The same tick throughout: a later one would close the running fight as stale.
    const uint64_t now = sc.now;
    build_live_view_text(text, r, now);
    for (auto _ : state) {
        if (rebuild)
            sc.engine->total_view_invalid = 1; // as after the cache's second: the build merges it anew
        if (first) {
            // No kept view yet: the build makes one (freeing the old one is not part of the build).
            state.PauseTiming();
            sc.engine->total_view.reset();
            state.ResumeTiming();
        }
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

// [SECTION] Longest lock hold -----------------------------------------------------------------------

// A thread that tries the engine lock over and over and keeps the longest time it found it taken:
// what an event thread arriving at the worst moment would wait. A stretch in which the probe itself
// was not running (the machine is shared) says nothing about the lock and restarts the count.
class LockProbe {
public:
    explicit LockProbe(std::mutex& lock) : lock_(lock), thread_([this] { run(); }) {}
    ~LockProbe() { stop(); }
    double stop()
    {
        if (thread_.joinable()) {
            running_ = false;
            thread_.join();
        }
        return longest_us_;
    }

private:
    void run()
    {
        using clock = std::chrono::steady_clock;
        auto free_at = clock::now();
        auto last = free_at;
        while (running_.load(std::memory_order_relaxed)) {
            const auto now = clock::now();
            if (now - last > std::chrono::microseconds(200))
                free_at = now; // the probe was descheduled: what happened meanwhile is unknown
            last = now;
            if (lock_.try_lock()) {
                lock_.unlock();
                free_at = clock::now();
            } else {
                longest_us_ = std::max(longest_us_, std::chrono::duration<double, std::micro>(now - free_at).count());
            }
        }
    }

    std::mutex& lock_;
    std::atomic<bool> running_{true};
    double longest_us_ = 0;
    std::thread thread_;
};

// One writer operation on the two-hour session, timed by the probe: the cached total view made
// anew (the next second's rebuild), made for the first time (no copy of the overall total kept), a
// map change with a new overall total, and the meter's reset. The last two drop the session, which
// is made again for every run (outside the timing).
void LockHold(benchmark::State& state)
{
    const int op = int(state.range(0));
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Scenario fresh;
        Scenario& sc = op >= 2 ? (fresh = make_two_hour_session()) : session();
        g_live_engine = sc.engine;
        ViewRequest r;
        r.fight = "g";
        r.player = sc.player;
        std::string text;
        build_live_view_text(text, r, sc.now);
        if (op == 0)
            sc.engine->total_view_invalid = 1;
        if (op == 1) {
            sc.engine->total_view.reset();
            sc.engine->total_work = TotalViewWork();
        }
        if (op == 2) {
            r.map = 10;
            build_live_view_text(text, r, sc.now);
            r.map = 11;
            r.mapnew = 1;
        }
        state.ResumeTiming();
        LockProbe probe(sc.engine->engine_lock);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (op <= 2)
            build_live_view_text(text, r, sc.now);
        else
            reset_live_engine();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        longest = std::max(longest, probe.stop());
        if (op >= 2) {
            state.PauseTiming();
            destroy_live_engine();
            state.ResumeTiming();
        }
        g_live_engine = nullptr;
    }
    state.counters["hold_max_us"] = longest;
}
BENCHMARK(LockHold)
    ->ArgName("total_rebuilt_first_map_reset")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Iterations(1)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
