// [SECTION] Allocation counter
// [SECTION] Benchmarks
//
// encode_combat_event per event, with the heap allocations it makes counted by a replaced global
// operator new. The live engine is left out (none is created) so that the figures are the encoder's
// own: building the records, the sent-name sets and the copies into the stream buffer.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "feed/forward_stream.h"
#include "feed/live_engine.h"

// [SECTION] Allocation counter --------------------------------------------------------------------------

static std::atomic<uint64_t> g_heap_allocations{0};

// g++ sees malloc in new and free in delete and takes them for a mismatch; they are the pair here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    g_heap_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    g_heap_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

// [SECTION] Benchmarks ------------------------------------------------------------------------------

namespace {

struct StreamSetup {
    StreamSetup()
    {
        destroy_live_engine();
        allocate_stream_buffers();
        reset_agent_slots();
        std::lock_guard<std::mutex> lock(g_stream_lock);
        reset_sent_npc_ids_locked();
        reset_sent_skill_ids_locked();
    }
    ~StreamSetup() { free_stream_buffers(); }
};

// Stands in for the sender: empties the write buffer before it fills, so every record is appended.
inline void drain_when_full()
{
    std::lock_guard<std::mutex> lock(g_stream_lock);
    if (g_stream_length > k_stream_buffer_size - 4096)
        g_stream_length = 0;
}

// The replaced operator new is really the one in use (a zero would otherwise prove nothing).
bool allocation_counter_works()
{
    const uint64_t before = g_heap_allocations.load();
    int* probe = new int(1);
    benchmark::DoNotOptimize(probe);
    delete probe;
    return g_heap_allocations.load() == before + 1;
}

void report(benchmark::State& state, uint64_t allocations, bool must_be_zero = true)
{
    if (!allocation_counter_works())
        state.SkipWithError("the allocation counter does not see operator new");
    const double per_event = double(allocations) / double(state.iterations());
    state.counters["allocs_per_event"] = per_event;
    state.SetItemsProcessed(int64_t(state.iterations()));
    if (must_be_zero && allocations != 0)
        state.SkipWithError("heap allocation on the event path");
}

// The same skill on the same named NPC: after the first event only the 'E' record is written.
void BM_encode_combat_event_steady(benchmark::State& state)
{
    StreamSetup setup;
    const ArcAgent src{"Player", 2001, 1, 62, 0, 0};
    const ArcAgent dst{"Vale Guardian", 9001, 15438, k_arc_non_player, 0, 0};
    ArcCombatEvent ev{};
    ev.src_agent = 2001;
    ev.dst_agent = 9001;
    ev.value = 1234;
    ev.skillid = 9137;
    encode_combat_event(&ev, &src, &dst, "Valiant Bulwark");
    const uint64_t before = g_heap_allocations.load();
    for (auto _ : state) {
        ++ev.time;
        encode_combat_event(&ev, &src, &dst, "Valiant Bulwark");
        if ((ev.time & 1023) == 0)
            drain_when_full();
    }
    report(state, g_heap_allocations.load() - before);
}
BENCHMARK(BM_encode_combat_event_steady);

// The same with the live engine taking every record, for comparison; the engine's own allocations
// are counted but not held against the encoder.
void BM_encode_combat_event_steady_with_engine(benchmark::State& state)
{
    StreamSetup setup;
    create_live_engine();
    const ArcAgent src{"Player", 2001, 1, 62, 0, 0};
    const ArcAgent dst{"Vale Guardian", 9001, 15438, k_arc_non_player, 0, 0};
    ArcCombatEvent ev{};
    ev.src_agent = 2001;
    ev.dst_agent = 9001;
    ev.value = 1234;
    ev.skillid = 9137;
    encode_combat_event(&ev, &src, &dst, "Valiant Bulwark");
    const uint64_t before = g_heap_allocations.load();
    for (auto _ : state) {
        ++ev.time;
        encode_combat_event(&ev, &src, &dst, "Valiant Bulwark");
        if ((ev.time & 1023) == 0)
            drain_when_full();
    }
    report(state, g_heap_allocations.load() - before, false);
    destroy_live_engine();
}
BENCHMARK(BM_encode_combat_event_steady_with_engine);

// A new skill and a new named NPC with every event: 'S', 'N' and 'E'. The sets are emptied when they
// reach their caps, as the sender's resets would.
void BM_encode_combat_event_first_sighting(benchmark::State& state)
{
    StreamSetup setup;
    const ArcAgent src{"Player", 2001, 1, 62, 0, 0};
    ArcAgent dst{"Vale Guardian", 9001, 15438, k_arc_non_player, 0, 0};
    ArcCombatEvent ev{};
    ev.src_agent = 2001;
    ev.value = 1234;
    uint32_t n = 0;
    const uint64_t before = g_heap_allocations.load();
    for (auto _ : state) {
        ++n;
        ev.skillid = 10000 + n;
        dst.id = ev.dst_agent = 9001 + n;
        encode_combat_event(&ev, &src, &dst, "A skill with a name of ordinary length");
        if ((n & 511) == 0) {
            std::lock_guard<std::mutex> lock(g_stream_lock);
            reset_sent_npc_ids_locked();
            if ((n & 2047) == 0)
                reset_sent_skill_ids_locked();
            if (g_stream_length > k_stream_buffer_size - 512 * 400)
                g_stream_length = 0;
        }
    }
    report(state, g_heap_allocations.load() - before);
}
BENCHMARK(BM_encode_combat_event_first_sighting);

// A squad member's agent record (appended and cached in its slot).
void BM_encode_agent_record(benchmark::State& state)
{
    StreamSetup setup;
    const ArcAgent src{"Character Name", 2001, 1, 0, 0, 0};
    const ArcAgent dst{":account.1234", 101, 6, 56, 0, 3};
    uint32_t n = 0;
    const uint64_t before = g_heap_allocations.load();
    for (auto _ : state) {
        encode_agent_record(&src, &dst);
        if ((++n & 1023) == 0)
            drain_when_full();
    }
    report(state, g_heap_allocations.load() - before);
}
BENCHMARK(BM_encode_agent_record);

} // namespace
