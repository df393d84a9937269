// [SECTION] Allocation counter
// [SECTION] A boon-heavy squad
// [SECTION] Intake
// [SECTION] Pruning
// [SECTION] Writers
// [SECTION] Memory per hour
//
// The buff trackers on the event path (a 50-player stream in which every player keeps boons on its
// subgroup and conditions on the targets), pruning 2,000 trackers, the buff views and side records
// written at 50 players, and the memory an hour of such a session leaves in the engine.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "feed/buff_tracking.h"
#include "feed/live_engine.h"
#include "feed/live_engine_hooks.h"
#include "liveview/live_view_writer.h"

// [SECTION] Allocation counter ----------------------------------------------------------------------

namespace {
std::atomic<int64_t> g_allocations{0};
std::atomic<int64_t> g_live_bytes{0};
constexpr size_t k_header = 16;
} // namespace

void* operator new(size_t n)
{
    auto* p = static_cast<unsigned char*>(std::malloc(n + k_header));
    if (!p)
        throw std::bad_alloc();
    std::memcpy(p, &n, sizeof n);
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_live_bytes.fetch_add(int64_t(n), std::memory_order_relaxed);
    return p + k_header;
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* q) noexcept
{
    if (!q)
        return;
    auto* p = static_cast<unsigned char*>(q) - k_header;
    size_t n;
    std::memcpy(&n, p, sizeof n);
    g_live_bytes.fetch_sub(int64_t(n), std::memory_order_relaxed);
    std::free(p);
}
void operator delete[](void* q) noexcept { operator delete(q); }
void operator delete(void* q, size_t) noexcept { operator delete(q); }
void operator delete[](void* q, size_t) noexcept { operator delete(q); }

// [SECTION] A boon-heavy squad ----------------------------------------------------------------------

namespace {

using Bytes = std::vector<uint8_t>;

template <class T>
void put(Bytes& b, size_t at, T v)
{
    std::memcpy(b.data() + at, &v, sizeof v);
}

constexpr uint64_t k_first_player = 2001;
constexpr int k_players = 50;
constexpr uint64_t k_first_npc = 90001;
constexpr uint32_t k_boons[] = {740, 725, 1187, 30328, 717, 718, 726, 1122, 719, 26980};
constexpr uint32_t k_conditions[] = {738, 737, 736, 19426, 723, 742, 721};

Bytes squad_add(uint64_t id)
{
    Bytes b(36 + 6 + 10, 0);
    b[0] = 'A';
    put<uint64_t>(b, 1, id);
    put<uint32_t>(b, 9, 1);
    b[19] = 1;
    put<uint32_t>(b, 20, 4);
    put<uint32_t>(b, 24, 55);
    put<uint16_t>(b, 32, uint16_t(1 + (id - k_first_player) / 5)); // ten subgroups of five
    b[34] = 6;
    std::memcpy(b.data() + 35, "Player", 6);
    b[41] = 10;
    std::memcpy(b.data() + 42, ":Acc.12345", 10);
    return b;
}

struct Event {
    uint64_t src = 0, dst = 0;
    int32_t value = 0, buff_dmg = 0;
    uint32_t overstack = 0, skill = 0;
    uint16_t src_instid = 0;
    uint8_t iff = 0, buff = 0, buffremove = 0, statechange = 0;
    uint32_t dst_prof = 0, dst_elite = 0;
};

Bytes combat(const Event& e)
{
    Bytes b(81, 0);
    b[0] = 'E';
    put<uint64_t>(b, 9, e.src);
    put<uint64_t>(b, 17, e.dst);
    put<int32_t>(b, 25, e.value);
    put<int32_t>(b, 29, e.buff_dmg);
    put<uint32_t>(b, 33, e.overstack);
    put<uint32_t>(b, 37, e.skill);
    put<uint16_t>(b, 41, e.src_instid);
    b[49] = e.iff;
    b[50] = e.buff;
    b[53] = e.buffremove;
    b[57] = e.statechange;
    put<uint32_t>(b, 73, e.dst_prof);
    put<uint32_t>(b, 77, e.dst_elite);
    return b;
}

// One second: per player 4 strikes, 2 boon applications on each of its 5 subgroup mates, 2
// condition applications and 2 condition ticks on one of three targets; now and then a cleanse, a
// strip and a food.
std::vector<Bytes> one_second_mix(uint32_t seed)
{
    std::vector<Bytes> out;
    uint32_t r = seed * 2654435761u + 1;
    auto next = [&r] { return r = r * 1664525u + 1013904223u; };
    for (int p = 0; p < k_players; ++p) {
        const uint64_t player = k_first_player + uint64_t(p);
        const uint64_t group_first = k_first_player + uint64_t(p / 5 * 5);
        const uint32_t target = next() % 3;
        for (int i = 0; i < 4; ++i) {
            Event e;
            e.src = player;
            e.src_instid = uint16_t(100 + p);
            e.dst = k_first_npc + target;
            e.dst_prof = 15438 + target;
            e.dst_elite = 0xFFFFFFFFu;
            e.value = int32_t(500 + next() % 4000);
            e.skill = 10000 + uint32_t(p) * 40 + next() % 30;
            out.push_back(combat(e));
        }
        for (int i = 0; i < 2; ++i) {
            const uint32_t boon = k_boons[next() % std::size(k_boons)];
            const int32_t duration = int32_t(2000 + next() % 6000);
            for (uint64_t mate = group_first; mate < group_first + 5; ++mate) {
                Event e;
                e.src = player;
                e.dst = mate;
                e.buff = 1;
                e.skill = boon;
                e.value = duration;
                e.overstack = next() % 4 == 0 ? uint32_t(duration / 3) : 0;
                out.push_back(combat(e));
            }
        }
        for (int i = 0; i < 2; ++i) {
            Event e;
            e.src = player;
            e.dst = k_first_npc + target;
            e.buff = 1;
            e.skill = k_conditions[next() % std::size(k_conditions)];
            e.value = int32_t(3000 + next() % 8000);
            out.push_back(combat(e));
            Event tick = e;
            tick.value = 0;
            tick.buff_dmg = int32_t(200 + next() % 800);
            tick.dst_prof = 15438 + target;
            tick.dst_elite = 0xFFFFFFFFu;
            out.push_back(combat(tick));
        }
        if (next() % 8 == 0) {
            Event cleanse; // a condition cleansed from a mate
            cleanse.src = group_first + next() % 5;
            cleanse.dst = player;
            cleanse.buff = 1;
            cleanse.buffremove = 1;
            cleanse.skill = 736;
            cleanse.value = 1500;
            out.push_back(combat(cleanse));
            Event strip = cleanse; // a boon stripped from a foe
            strip.src = k_first_npc + target;
            strip.skill = 1122;
            strip.iff = 1;
            out.push_back(combat(strip));
        }
        if (next() % 50 == 0) {
            Event food;
            food.src = player;
            food.dst = player;
            food.buff = 1;
            food.skill = 9733;
            food.value = 1800000;
            out.push_back(combat(food));
        }
    }
    return out;
}

struct Session {
    std::vector<Bytes> mix;
    uint64_t time = 1000000;
    uint64_t tick = 5000000;

    Session()
    {
        destroy_live_engine();
        create_live_engine();
        for (int p = 0; p < k_players; ++p) {
            const Bytes b = squad_add(k_first_player + uint64_t(p));
            ingest_record(b.data(), b.size(), tick);
        }
        for (uint32_t s = 0; s < 4; ++s) {
            std::vector<Bytes> second = one_second_mix(s);
            mix.insert(mix.end(), second.begin(), second.end());
        }
    }
    ~Session() { destroy_live_engine(); }

    size_t per_second() const { return mix.size() / 4; }
    // The record at index i, stamped with the running event time; the mix spans 4 s.
    void feed(size_t i)
    {
        Bytes& b = mix[i % mix.size()];
        const uint64_t step = 4000 / mix.size() + 1;
        time += step;
        tick += step;
        std::memcpy(b.data() + 1, &time, sizeof time);
        ingest_record(b.data(), b.size(), tick);
    }
    void pause(uint64_t ms)
    {
        time += ms;
        tick += ms;
        const Bytes h{'H', 2, 29, 0, 0, 0, 0, 0, 0, 0, 0};
        ingest_record(h.data(), h.size(), tick);
    }
};

// [SECTION] Intake ----------------------------------------------------------------------------------

// Ten minutes of warm-up first, so that the fight's tables and the stack lists hold what they will
// hold; then allocations per record in the steady state.
void BM_ingest_boon_heavy(benchmark::State& state)
{
    Session s;
    size_t i = 0;
    for (size_t k = 0; k < s.per_second() * 600; ++k)
        s.feed(i++);
    const int64_t before = g_allocations.load();
    for (auto _ : state)
        s.feed(i++);
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["allocs_per_record"] =
        double(g_allocations.load() - before) / double(std::max<int64_t>(1, int64_t(state.iterations())));
    std::lock_guard<std::mutex> lock(g_live_engine->engine_lock);
    state.counters["trackers"] = double(g_live_engine->buff_trackers.size());
    state.counters["stacks"] = double(g_live_engine->buff_stack_count);
}
BENCHMARK(BM_ingest_boon_heavy);

// [SECTION] Pruning ---------------------------------------------------------------------------------

// 2,000 trackers (1,400 conditions on 200 foes, 600 boons on 50 players), each with a few stacks,
// run forward 100 ms per call.
void BM_prune_2000_trackers(benchmark::State& state)
{
    destroy_live_engine();
    create_live_engine();
    LiveEngine& e = *g_live_engine;
    for (int p = 0; p < k_players; ++p) {
        const Bytes b = squad_add(k_first_player + uint64_t(p));
        ingest_record(b.data(), b.size(), 1);
    }
    std::lock_guard<std::mutex> lock(e.engine_lock);
    uint64_t t = 1000;
    for (uint64_t foe = 0; foe < 200; ++foe)
        for (size_t c = 0; c < std::size(k_conditions); ++c)
            for (int s = 0; s < 3; ++s)
                on_buff_applied(e, t, k_first_player + foe % k_players, 0, k_first_npc + foe, k_conditions[c],
                                1000000000, 0, false, 0);
    for (int p = 0; p < k_players; ++p)
        for (size_t b = 0; b < 12; ++b)
            on_buff_applied(e, t, k_first_player, 0, k_first_player + uint64_t(p), uint32_t(k_boon_table[b].id),
                            1000000000, 0, false, 0);
    for (auto _ : state) {
        t += 100;
        prune_condition_trackers(e, int64_t(t));
    }
    state.counters["trackers"] = double(e.buff_trackers.size());
}
BENCHMARK(BM_prune_2000_trackers)->Unit(benchmark::kMicrosecond);

// [SECTION] Writers ---------------------------------------------------------------------------------

// A ten-minute fight of the boon-heavy squad, then one whole build per iteration: the engine lock is
// held for all of it, so this is the lock hold of the view.
void BM_write_view(benchmark::State& state, const char* query)
{
    Session s;
    size_t i = 0;
    for (size_t k = 0; k < s.per_second() * 600; ++k)
        s.feed(i++);
    ViewRequest request;
    apply_view_request_query(query, request);
    request.player = std::to_string(k_first_player);
    std::string out;
    for (auto _ : state) {
        build_live_view_text(out, request, s.tick);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(out.size());
}
BENCHMARK_CAPTURE(BM_write_view, boons_recv, "tab=boons&bmode=recv")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_write_view, boons_gen, "tab=boons&bmode=gen")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_write_view, boons_gensq_total, "tab=boons&bmode=gensq&fight=g")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_write_view, cleanse, "tab=cleanse")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_write_view, debuff, "tab=debuff")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_write_view, raid_cu_su, "tab=raid&cu=1&su=1")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_write_view, dmg_for_comparison, "tab=dmg")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_write_view, raid, "tab=raid")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_write_view, dmg_cu, "tab=dmg&cu=1")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_write_view, dmg_su, "tab=dmg&su=1")->Unit(benchmark::kMicrosecond);

// [SECTION] Memory per hour -------------------------------------------------------------------------

// An hour of 90 s fights with 20 s breaks; the engine's heap bytes after it, less those before.
void BM_memory_per_hour_with_buffs(benchmark::State& state)
{
    for (auto _ : state) {
        Session s;
        const int64_t before = g_live_bytes.load();
        size_t i = 0;
        for (int fight = 0; fight < 3600 / 110; ++fight) {
            for (size_t k = 0; k < s.per_second() * 90; ++k)
                s.feed(i++);
            s.pause(20000);
        }
        state.counters["bytes_per_hour"] = double(g_live_bytes.load() - before);
    }
}
BENCHMARK(BM_memory_per_hour_with_buffs)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
