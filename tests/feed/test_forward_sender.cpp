// The sender without its thread: datagram packing of a batch, and the passes with their heartbeat,
// slot re-sends and name-set resets, driven by hand-set 32-bit ticks.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/feed/test_forward_support.h"
#include "tests/support/fixtures.h"

namespace {

// [SECTION] Packing

struct Packed {
    std::vector<Bytes> datagrams;
    uint32_t counter = 0;
    size_t consumed = 0;
};

void collect(void* context, const uint8_t* datagram, size_t size)
{
    static_cast<std::vector<Bytes>*>(context)->push_back(bytes_of(datagram, size));
}

// The batch is packed from a copy of exactly its size, so a read past its end is an overflow the
// sanitizers catch.
Packed pack(const Bytes& batch, uint32_t counter = 0)
{
    Packed p;
    p.counter = counter;
    std::vector<uint8_t> exact(batch);
    p.consumed = pack_forward_batch(exact.data(), exact.size(), p.counter, collect, &p.datagrams);
    return p;
}

Bytes combat(uint8_t tag)
{
    ArcCombatEvent ev{};
    ev.time = tag;
    uint8_t out[k_combat_record_length];
    return bytes_of(out, build_combat_record(out, ev, nullptr, nullptr));
}
Bytes skill(uint32_t id, size_t name_length)
{
    const std::string name(name_length, 'k');
    uint8_t out[k_skill_name_record_max];
    return bytes_of(out, build_skill_name_record(out, id, name.c_str()));
}
Bytes npc(uint64_t id, size_t name_length)
{
    const std::string name(name_length, 'n');
    uint8_t out[k_npc_name_record_max];
    return bytes_of(out, build_npc_name_record(out, id, 7, name.c_str()));
}
Bytes agent(uint64_t id, size_t l1, size_t l2, bool with_dst = true)
{
    const std::string n1(l1, 'a'), n2(l2, 'b');
    const ArcAgent src{n1.c_str(), id, 1, 0, 0, 0};
    const ArcAgent dst{n2.c_str(), 1, 2, 3, 0, 4};
    uint8_t out[k_agent_record_max];
    return bytes_of(out, build_agent_record(out, src, with_dst ? &dst : nullptr));
}
Bytes heartbeat(uint32_t encoded, uint32_t dropped = 0)
{
    uint8_t out[k_heartbeat_record_length];
    return bytes_of(out, build_heartbeat_record(out, encoded, dropped));
}
Bytes join(const std::vector<Bytes>& records)
{
    Bytes out;
    for (const Bytes& r : records)
        out.insert(out.end(), r.begin(), r.end());
    return out;
}

TEST(ForwardPacking, FifteenCombatRecordsFitOneDatagramSixteenNeedTwo)
{
    std::vector<Bytes> records;
    for (uint8_t i = 0; i < 16; ++i)
        records.push_back(combat(i));

    Packed p = pack(join({records.begin(), records.begin() + 15}), 41);
    ASSERT_EQ(p.datagrams.size(), 1u);
    EXPECT_EQ(p.datagrams[0].size(), 1224u);
    EXPECT_EQ(p.counter, 42u);

    p = pack(join(records), 41);
    ASSERT_EQ(p.datagrams.size(), 2u);
    EXPECT_EQ(p.datagrams[0].size(), 1224u);
    EXPECT_EQ(p.datagrams[1].size(), 9u + 81u);
    const auto first = decode_datagram(p.datagrams[0].data(), p.datagrams[0].size());
    const auto second = decode_datagram(p.datagrams[1].data(), p.datagrams[1].size());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->counter, 41u);
    EXPECT_EQ(second->counter, 42u);
    EXPECT_EQ(second->records[0], records[15]);
    EXPECT_EQ(p.counter, 43u);
}

TEST(ForwardPacking, TheLargestDatagramIs1745Bytes)
{
    // 9 + 14 * 81 + 56 = 1199 bytes: still under the limit, so a largest agent record goes in too.
    std::vector<Bytes> records;
    for (uint8_t i = 0; i < 14; ++i)
        records.push_back(combat(i));
    records.push_back(skill(1, 50));
    records.push_back(agent(2, 255, 255));
    records.push_back(combat(99));
    const Packed p = pack(join(records));
    ASSERT_EQ(p.datagrams.size(), 2u);
    EXPECT_EQ(p.datagrams[0].size(), k_datagram_max);
    EXPECT_EQ(p.datagrams[1].size(), 90u);
}

TEST(ForwardPacking, ABadOrCutRecordEndsTheBatch)
{
    const Bytes e1 = combat(1), e2 = combat(2);
    const Bytes whole_npc = npc(3, 40);
    const Bytes cut_npc(whole_npc.begin(), whole_npc.end() - 1); // declares one byte more than is there
    const Bytes a = agent(4, 20, 10);
    struct Case {
        const char* what;
        Bytes batch;
        std::vector<Bytes> delivered; // records of the one datagram sent, none for no datagram
        size_t consumed;
    } cases[] = {
        {"first byte no known kind", join({Bytes{'Z'}, e1}), {}, 0},
        {"unknown kind after two records", join({e1, e2, Bytes{0}, e1}), {e1, e2}, 162},
        {"tail cut short", join({e1, cut_npc}), {e1}, 81},
        {"agent head cut before its first length byte", join({e1, Bytes(a.begin(), a.begin() + 30)}), {e1}, 81},
        {"agent head cut before its second length byte", join({e1, Bytes(a.begin(), a.begin() + 40)}), {e1}, 81},
        {"agent tail cut", join({e1, Bytes(a.begin(), a.end() - 1)}), {e1}, 81},
        {"skill head cut", join({e1, Bytes{'S', 1, 0, 0, 0}}), {e1}, 81},
        {"lone combat kind byte", join({e1, Bytes{'E'}}), {e1}, 81},
    };
    for (const Case& c : cases) {
        const Packed p = pack(c.batch, 7);
        EXPECT_EQ(p.counter, 8u) << c.what; // one datagram begun, sent or not
        EXPECT_EQ(p.consumed, c.consumed) << c.what;
        if (c.delivered.empty()) {
            EXPECT_TRUE(p.datagrams.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(p.datagrams.size(), 1u) << c.what;
        const auto d = decode_datagram(p.datagrams[0].data(), p.datagrams[0].size());
        ASSERT_TRUE(d) << c.what;
        EXPECT_EQ(d->records, c.delivered) << c.what;
    }
    // A bad byte in the second datagram's worth still lets the full first datagram go.
    std::vector<Bytes> many(20, e1);
    many[17] = Bytes{'?'};
    const Packed p = pack(join(many));
    ASSERT_EQ(p.datagrams.size(), 2u);
    EXPECT_EQ(p.datagrams[1].size(), 9u + 2 * 81u);
    EXPECT_EQ(p.counter, 2u);
}

// Random record runs, packed and cut apart again: the same records in the same order, none split,
// every datagram filled up to the limit before the next one begins, none above 1745 bytes.
TEST(ForwardPacking, PackedRecordsComeBackWholeAndInOrder)
{
    std::mt19937 rng(20240611);
    for (int round = 0; round < 300; ++round) {
        std::vector<Bytes> records;
        const int count = std::uniform_int_distribution<int>(1, 120)(rng);
        for (int i = 0; i < count; ++i) {
            auto len = [&](int max) { return static_cast<size_t>(std::uniform_int_distribution<int>(0, max)(rng)); };
            switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
            case 0: records.push_back(agent(uint64_t(i), len(255), len(255), len(1) == 1)); break;
            case 1: records.push_back(combat(uint8_t(i))); break;
            case 2: records.push_back(heartbeat(uint32_t(i))); break;
            case 3: records.push_back(npc(uint64_t(i), len(255))); break;
            default: records.push_back(skill(uint32_t(i), len(255))); break;
            }
        }
        const Bytes batch = join(records);
        const Packed p = pack(batch, 1000);
        ASSERT_EQ(p.consumed, batch.size());
        std::vector<Bytes> back;
        for (size_t i = 0; i < p.datagrams.size(); ++i) {
            const Bytes& g = p.datagrams[i];
            ASSERT_GE(g.size(), 10u);
            ASSERT_LE(g.size(), k_datagram_max);
            const auto d = decode_datagram(g.data(), g.size());
            ASSERT_TRUE(d);
            EXPECT_EQ(d->counter, 1000u + i);
            ASSERT_FALSE(d->records.empty());
            const size_t before_last = g.size() - d->records.back().size();
            EXPECT_LT(before_last, k_datagram_soft_limit); // the last record went in while under the limit
            if (i + 1 < p.datagrams.size()) {
                EXPECT_GE(g.size(), k_datagram_soft_limit); // and no datagram ends while there is room
            }
            back.insert(back.end(), d->records.begin(), d->records.end());
        }
        ASSERT_EQ(back, records) << "round " << round;
        EXPECT_EQ(p.counter, 1000u + p.datagrams.size());
    }
}

// [SECTION] Passes

using ForwardPasses = StreamTest;

ArcAgent member(const char* name, uint64_t id) { return ArcAgent{name, id, 1, 0, 0, 0}; }

TEST_F(ForwardPasses, HeartbeatAtOnceThenEveryTwoSecondsWithTheCachedAgentsInSlotOrder)
{
    const ArcAgent acc{"acc", 1, 6, 56, 0, 2};
    for (uint64_t id : {2001, 2002, 2003}) {
        const ArcAgent a = member("P", id);
        encode_agent_record(&a, &acc);
    }
    const ArcAgent gone{"P", 2001, 0, 0, 0, 0};
    encode_agent_record(&gone, &acc);
    const ArcAgent late = member("P", 2004); // takes the freed first slot
    encode_agent_record(&late, &acc);
    const ArcCombatEvent ev = EventBuilder().skill(0).build();
    encode_combat_event(&ev, nullptr, nullptr, nullptr);

    ForwardSenderState state;
    const uint32_t t0 = 0xFFFFFC00u; // the 32-bit tick wraps during this test
    start_forward_sender_state(state, t0);
    ForwardBatch b = take_forward_batch(state, t0);
    auto records = split_records(b.data, b.length);
    // What the encoders wrote first, then the heartbeat and the slots 0, 1, 2.
    ASSERT_EQ(kinds_of(records), "AAAAAEHAAA");
    EXPECT_EQ(records[6], heartbeat(encoded_before + 1, dropped_before));
    EXPECT_EQ(read_le<uint64_t>(records[7], 1), 2004u);
    EXPECT_EQ(read_le<uint64_t>(records[8], 1), 2002u);
    EXPECT_EQ(read_le<uint64_t>(records[9], 1), 2003u);

    uint32_t now = t0;
    for (int pass = 1; pass < 100; ++pass) { // up to 1980 ms: no heartbeat
        now += 20;
        b = take_forward_batch(state, now);
        ASSERT_EQ(b.length, 0u) << "pass " << pass;
    }
    b = take_forward_batch(state, now + 20);
    records = split_records(b.data, b.length);
    EXPECT_EQ(kinds_of(records), "HAAA");
    b = take_forward_batch(state, now + 40);
    EXPECT_EQ(b.length, 0u);
    EXPECT_EQ(dropped(), 0u);
}

TEST_F(ForwardPasses, HeartbeatCarriesTheCountersAndNeedsItsElevenBytes)
{
    ForwardSenderState state;
    start_forward_sender_state(state, 50000);
    {
        std::lock_guard<std::mutex> lock(g_stream_lock);
        g_stream_length = k_stream_buffer_size - 11;
    }
    ForwardBatch b = take_forward_batch(state, 50000);
    EXPECT_EQ(b.length, k_stream_buffer_size);
    EXPECT_EQ(Bytes(b.data + b.length - 11, b.data + b.length), heartbeat(encoded_before, dropped_before));
    EXPECT_EQ(dropped(), 0u);

    {
        std::lock_guard<std::mutex> lock(g_stream_lock);
        g_stream_length = k_stream_buffer_size - 10;
    }
    b = take_forward_batch(state, 52000);
    EXPECT_EQ(b.length, k_stream_buffer_size - 10);
    EXPECT_EQ(dropped(), 1u);

    // The next heartbeat reports the drop (the count as it was before its own append).
    b = take_forward_batch(state, 54000);
    const auto records = split_records(b.data, b.length);
    ASSERT_EQ(kinds_of(records), "H");
    EXPECT_EQ(read_le<uint32_t>(records[0], 7), dropped_before + 1);
}

TEST_F(ForwardPasses, NpcNamesRepeatAfterEightSecondsAndSkillNamesAfterTwenty)
{
    const ArcAgent boss = npc_agent(5001, 15438, "Boss");
    const ArcCombatEvent ev = EventBuilder().from(1001).to(5001).value(10).skill(5491).build();
    auto encode = [&] { encode_combat_event(&ev, nullptr, &boss, "Skill"); };
    ForwardSenderState state;
    const uint32_t t0 = 100000;
    start_forward_sender_state(state, t0);
    auto kinds_after = [&](uint32_t now) {
        encode();
        state.last_heartbeat_ms = now; // keep heartbeats out of these batches
        const ForwardBatch b = take_forward_batch(state, now);
        return kinds_of(split_records(b.data, b.length));
    };
    EXPECT_EQ(kinds_after(t0 + 7980), "SNE");
    EXPECT_EQ(kinds_after(t0 + 8000), "E"); // the reset runs in this pass, after the encode
    EXPECT_EQ(kinds_after(t0 + 8020), "NE");
    EXPECT_EQ(kinds_after(t0 + 16000), "E");
    EXPECT_EQ(kinds_after(t0 + 19980), "NE");
    EXPECT_EQ(kinds_after(t0 + 20000), "E");
    EXPECT_EQ(kinds_after(t0 + 20020), "SE");
    std::lock_guard<std::mutex> lock(g_stream_lock);
    EXPECT_EQ(g_sent_skill_count, 1u);
}

} // namespace
