// [SECTION] Allocation counter
// [SECTION] Records of a busy squad
// [SECTION] Intake
// [SECTION] Closing a fight
// [SECTION] Memory per hour
//
// The live engine on the event path (records per second and the 99th percentile of one record),
// closing a fight into "Trash", and how much memory an hour of a busy 50-player session leaves in it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "feed/fight_lifecycle.h"
#include "feed/live_engine.h"

// [SECTION] Allocation counter ----------------------------------------------------------------------

namespace {
std::atomic<int64_t> g_live_bytes{0};
constexpr size_t k_header = 16;
} // namespace

void* operator new(size_t n)
{
    auto* p = static_cast<unsigned char*>(std::malloc(n + k_header));
    if (!p)
        throw std::bad_alloc();
    std::memcpy(p, &n, sizeof n);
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

// [SECTION] Records of a busy squad -----------------------------------------------------------------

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

Bytes squad_add(uint64_t id)
{
    Bytes b(36 + 6 + 10, 0);
    b[0] = 'A';
    put<uint64_t>(b, 1, id);
    put<uint32_t>(b, 9, 1);
    b[19] = 1;
    put<uint32_t>(b, 20, 4);
    put<uint32_t>(b, 24, 55);
    put<uint16_t>(b, 32, uint16_t(1 + id % 10));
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
    uint8_t buff = 0, result = 0, statechange = 0, flanking = 0;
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
    b[50] = e.buff;
    b[51] = e.result;
    b[57] = e.statechange;
    b[58] = e.flanking;
    put<uint32_t>(b, 73, e.dst_prof);
    put<uint32_t>(b, 77, e.dst_elite);
    return b;
}

// One second of a busy squad: every player strikes 6 times and ticks 2 conditions on one of three
// targets, 2 hits come in per player, and there are health updates and a few state changes.
std::vector<Bytes> one_second_mix(uint32_t seed)
{
    std::vector<Bytes> out;
    uint32_t r = seed * 2654435761u + 1;
    auto next = [&r] { return r = r * 1664525u + 1013904223u; };
    for (int p = 0; p < k_players; ++p) {
        const uint64_t player = k_first_player + uint64_t(p);
        for (int i = 0; i < 6; ++i) {
            Event e;
            e.src = player;
            e.src_instid = uint16_t(100 + p);
            const uint32_t target = next() % 3;
            e.dst = k_first_npc + target;
            e.dst_prof = 15438 + target;
            e.dst_elite = 0xFFFFFFFFu;
            e.value = int32_t(500 + next() % 4000);
            e.overstack = next() % 8 == 0 ? 300 : 0;
            e.skill = 10000 + uint32_t(p) * 40 + next() % 30;
            e.result = next() % 3 == 0 ? 1 : 0;
            e.flanking = uint8_t(next() % 2);
            out.push_back(combat(e));
        }
        for (int i = 0; i < 2; ++i) {
            Event e;
            e.src = player;
            e.dst = k_first_npc + next() % 3;
            e.dst_prof = 15438 + uint32_t(e.dst - k_first_npc);
            e.dst_elite = 0xFFFFFFFFu;
            e.buff = 1;
            e.buff_dmg = int32_t(200 + next() % 800);
            e.skill = 736 + next() % 3;
            out.push_back(combat(e));
        }
        for (int i = 0; i < 2; ++i) {
            Event e;
            e.src = k_first_npc + next() % 3;
            e.dst = player;
            e.value = int32_t(1000 + next() % 3000);
            e.skill = 50000 + next() % 20;
            out.push_back(combat(e));
        }
        Event health;
        health.src = player;
        health.dst = 10000 - next() % 10000;
        health.statechange = 8;
        out.push_back(combat(health));
    }
    Event enter;
    enter.src = k_first_player + next() % k_players;
    enter.statechange = 1;
    out.push_back(combat(enter));
    return out;
}

struct Session {
    std::vector<Bytes> mix;
    uint64_t time = 1000000; // event time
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

    // The record at index i of the mix, stamped with the running event time; the mix spans 4 s.
    Bytes& stamp(size_t i)
    {
        Bytes& b = mix[i % mix.size()];
        const uint64_t step = 4000 / mix.size() + 1;
        time += step;
        tick += step;
        std::memcpy(b.data() + 1, &time, sizeof time);
        return b;
    }
    void feed(size_t i)
    {
        Bytes& b = stamp(i);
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

void BM_ingest_record(benchmark::State& state)
{
    Session s;
    size_t i = 0;
    for (auto _ : state)
        s.feed(i++);
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["records/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ingest_record);

// The latency of single records (each timed on its own) with the median and the 99th percentile.
void BM_ingest_record_latency(benchmark::State& state)
{
    Session s;
    std::vector<double> ns;
    ns.reserve(1 << 20);
    size_t i = 0;
    for (auto _ : state) {
        Bytes& b = s.stamp(i++);
        const auto t0 = std::chrono::steady_clock::now();
        ingest_record(b.data(), b.size(), s.tick);
        const auto t1 = std::chrono::steady_clock::now();
        if (ns.size() < ns.capacity())
            ns.push_back(double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count()));
    }
    if (!ns.empty()) {
        std::sort(ns.begin(), ns.end());
        state.counters["p50_ns"] = ns[ns.size() / 2];
        state.counters["p99_ns"] = ns[std::min(ns.size() - 1, ns.size() * 99 / 100)];
        state.counters["max_ns"] = ns.back();
    }
}
BENCHMARK(BM_ingest_record_latency);

// [SECTION] Closing a fight -------------------------------------------------------------------------

// A 30 s fight of the whole squad, closed into the "Trash" aggregate at the history's front (and the
// overall total).
void BM_close_fight_trash_merge(benchmark::State& state)
{
    Session s;
    size_t i = 0;
    const size_t per_fight = s.mix.size() / 4 * 30;
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t k = 0; k < per_fight; ++k)
            s.feed(i++);
        state.ResumeTiming();
        {
            std::lock_guard<std::mutex> lock(g_live_engine->engine_lock);
            close_current_fight(*g_live_engine);
        }
        state.PauseTiming();
        s.pause(9000);
        state.ResumeTiming();
    }
    std::lock_guard<std::mutex> lock(g_live_engine->engine_lock);
    if (!g_live_engine->fight_history.empty())
        state.counters["trash_merged"] = double(g_live_engine->fight_history.front()->merged_count);
}
BENCHMARK(BM_close_fight_trash_merge)->Unit(benchmark::kMicrosecond);

// [SECTION] Memory per hour -------------------------------------------------------------------------

// An hour of 90 s fights with 20 s breaks; the engine's heap bytes after it, less those before.
void BM_memory_per_hour(benchmark::State& state)
{
    for (auto _ : state) {
        Session s;
        const int64_t before = g_live_bytes.load();
        const size_t per_second = s.mix.size() / 4;
        size_t i = 0;
        for (int fight = 0; fight < 3600 / 110; ++fight) {
            for (size_t k = 0; k < per_second * 90; ++k)
                s.feed(i++);
            s.pause(20000);
        }
        state.counters["bytes_per_hour"] = double(g_live_bytes.load() - before);
        std::lock_guard<std::mutex> lock(g_live_engine->engine_lock);
        state.counters["history"] = double(g_live_engine->fight_history.size());
    }
}
BENCHMARK(BM_memory_per_hour)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
