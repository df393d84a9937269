// Packing throughput: a full 1 MiB stream buffer cut into datagrams (no socket; the sink only
// touches each datagram), for a plain run of combat records and for a mix with names and agents.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "feed/forward_stream.h"

namespace {

// Fills a batch with whole records until the next one would pass k_stream_buffer_size, so the
// result may end a little short of it but never inside a record.
std::vector<uint8_t> make_batch(bool mixed)
{
    std::vector<uint8_t> batch;
    batch.reserve(k_stream_buffer_size);
    uint8_t record[k_forward_record_max];
    const std::string name(24, 'n');
    const ArcAgent src{name.c_str(), 2001, 1, 0, 0, 0};
    const ArcAgent dst{name.c_str(), 101, 6, 56, 0, 3};
    ArcCombatEvent ev{};
    for (uint32_t i = 0;; ++i) {
        size_t n = 0;
        // In a mixed batch, 20 records in a row hold one skill name, one NPC name, one agent and
        // 17 combat records; the constant 1 always falls through to combat.
        const uint32_t pick = mixed ? i % 20 : 1;
        if (pick == 0)
            n = build_skill_name_record(record, i, name.c_str());
        else if (pick == 10)
            n = build_npc_name_record(record, i, 7, name.c_str());
        else if (pick == 15)
            n = build_agent_record(record, src, &dst);
        else {
            ev.time = i;
            n = build_combat_record(record, ev, &src, &dst);
        }
        if (batch.size() + n > k_stream_buffer_size)
            break;
        batch.insert(batch.end(), record, record + n);
    }
    return batch;
}

// Reads the last byte, so a datagram must not be empty; the context must point to a uint64_t.
void touch(void* context, const uint8_t* datagram, size_t size)
{
    *static_cast<uint64_t*>(context) += size + datagram[size - 1];
}

void run(benchmark::State& state, bool mixed)
{
    const std::vector<uint8_t> batch = make_batch(mixed);
    // Carries on across iterations, so dividing it by their number gives the datagrams of one
    // batch: 3000 after 3 iterations means 1000.
    uint32_t counter = 0;
    uint64_t sink = 0;
    for (auto _ : state) {
        const size_t done = pack_forward_batch(batch.data(), batch.size(), counter, touch, &sink);
        benchmark::DoNotOptimize(done);
    }
    benchmark::DoNotOptimize(sink);
    // Throughput counts the record bytes fed in, not the bytes of the finished datagrams.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(batch.size()));
    state.counters["datagrams_per_batch"] = double(counter) / double(state.iterations());
}

void BM_pack_full_buffer_combat(benchmark::State& state) { run(state, false); }
void BM_pack_full_buffer_mixed(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_pack_full_buffer_combat);
BENCHMARK(BM_pack_full_buffer_mixed);

} // namespace
