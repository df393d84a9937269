// The sender thread against a real UDP receiver on 127.0.0.1: what the encoders write arrives as
// datagrams the companion can read, also while four event threads encode at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/thread.h"
#include "tests/feed/test_forward_support.h"
#include "tests/support/fixtures.h"

namespace {

class ForwardLoopback : public StreamTest {
protected:
    // The clock stands still: the sender sends its heartbeat on its first pass and never again, and
    // never resets the sent names, whatever the machine's load.
    void SetUp() override
    {
        platform::install_manual_clock(5'000'000);
        StreamTest::SetUp();
        ASSERT_NE(receiver.port(), 0);
        g_forward_port = receiver.port();
        g_stream_running = 1;
        sender = platform::start_thread(run_forward_sender, nullptr);
        ASSERT_NE(sender, nullptr);
    }
    void TearDown() override
    {
        stop_sender();
        g_forward_port = k_forward_default_port;
        StreamTest::TearDown();
        platform::remove_manual_clock();
    }
    void stop_sender()
    {
        g_stream_running = 0;
        if (sender) {
            platform::wait_thread(sender, platform::k_wait_forever);
            platform::close_thread(sender);
            sender = nullptr;
        }
    }
    // Receives until `done` holds or nothing arrives for quiet_ms.
    template <class Done>
    std::vector<Datagram> receive_until(Done done, uint32_t quiet_ms = 3000)
    {
        std::vector<Datagram> got;
        while (!done(got)) {
            const auto raw = receiver.receive(quiet_ms);
            if (!raw)
                break;
            if (auto d = decode_datagram(raw->data(), raw->size()))
                got.push_back(*d);
        }
        return got;
    }

    CompanionReceiver receiver;
    platform::Thread* sender = nullptr;
};

size_t count_kind(const std::vector<Datagram>& got, uint8_t kind)
{
    size_t n = 0;
    for (const Datagram& d : got)
        for (const Bytes& r : d.records)
            n += r[0] == kind ? 1 : 0;
    return n;
}

TEST_F(ForwardLoopback, EncodedRecordsArriveInOrderInNumberedDatagrams)
{
    const ArcAgent me{"Me", 2001, 1, 0, 0, 0};
    const ArcAgent account{"acc.1234", 101, 6, 56, 1, 2};
    const ArcAgent boss = npc_agent(5001, 15438, "Boss");
    // The sender's first pass sends a heartbeat at once; the next one comes when the clock has moved
    // on by the interval, and then carries the agent record too.
    auto got = receive_until([](const std::vector<Datagram>& g) { return count_kind(g, k_record_heartbeat) >= 1; });
    ASSERT_EQ(count_kind(got, k_record_heartbeat), 1u);
    encode_agent_record(&me, &account);
    for (uint32_t i = 0; i < 40; ++i) {
        const ArcCombatEvent ev = EventBuilder().time(1000 + i).from(2001).to(5001).value(100).skill(5491).build();
        encode_combat_event(&ev, &me, &boss, "Skill");
    }
    platform::manual_clock().advance(k_heartbeat_interval_ms);
    const auto rest = receive_until([](const std::vector<Datagram>& g) {
        return count_kind(g, k_record_combat) >= 40 && count_kind(g, k_record_heartbeat) >= 1;
    });
    got.insert(got.end(), rest.begin(), rest.end());
    ASSERT_EQ(count_kind(got, k_record_combat), 40u);
    std::vector<Bytes> stream; // without the heartbeat and its re-sent agent record
    const Bytes agent_record = [&] {
        uint8_t out[k_agent_record_max];
        return bytes_of(out, build_agent_record(out, me, &account));
    }();
    size_t agent_copies = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].counter, i);
        for (const Bytes& r : got[i].records) {
            if (r[0] == k_record_heartbeat)
                continue;
            if (r[0] == k_record_agent) {
                EXPECT_EQ(r, agent_record);
                ++agent_copies;
                continue;
            }
            stream.push_back(r);
        }
    }
    EXPECT_GE(agent_copies, 2u); // the encoded one and the heartbeat's copy
    ASSERT_EQ(kinds_of(stream), "SN" + std::string(40, 'E'));
    for (uint32_t i = 0; i < 40; ++i)
        EXPECT_EQ(read_le<uint64_t>(stream[2 + i], 1), 1000u + i);
}

// Four event threads encode while the sender ships; run under the thread sanitizer this is the
// race test of the stream lock. Every combat record arrives once, each thread's in its order, and
// every skill and NPC name before the first record that uses it. Nothing here depends on timing: the
// clock stands still, and the threads encode in rounds
// that the receiver releases once it has everything of the round before, so neither the stream
// buffer nor the socket's receive buffer can overflow on a slow machine.
struct Producer {
    uint32_t index;
    std::atomic<uint32_t>* released; // rounds the receiver lets the producers encode
};
constexpr uint32_t k_rounds = 15;
constexpr uint32_t k_events_per_round = 100;
constexpr uint32_t k_events_per_producer = k_rounds * k_events_per_round;

void produce(void* arg)
{
    auto* p = static_cast<Producer*>(arg);
    const ArcAgent account{"acc", 100 + p->index, 6, 56, 0, 1};
    ArcAgent self{"P", 7000 + p->index, 1, 0, 0, 0};
    encode_agent_record(&self, &account);
    static const char* const k_npc_names[4] = {"Boss", "Add", "Turret", "Golem"};
    for (uint32_t i = 0; i < k_events_per_producer; ++i) {
        while (p->released->load() <= i / k_events_per_round)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const ArcAgent npc = npc_agent(9000 + i % 4, 1, k_npc_names[i % 4]);
        const ArcCombatEvent ev = EventBuilder()
                                      .time((uint64_t(p->index) << 32) | i)
                                      .from(self.id)
                                      .to(npc.id)
                                      .value(1)
                                      .skill(1000 * (p->index + 1) + i % 50)
                                      .build();
        encode_combat_event(&ev, &self, &npc, "Skill");
        if (i % 500 == 250) { // leave and join again: the slot is freed and taken
            ArcAgent gone = self;
            gone.prof = 0;
            encode_agent_record(&gone, &account);
            encode_agent_record(&self, &account);
        }
    }
}

TEST_F(ForwardLoopback, FourEventThreadsAndTheSender)
{
    std::atomic<uint32_t> released{1};
    Producer producers[4];
    platform::Thread* threads[4];
    for (uint32_t k = 0; k < 4; ++k) {
        producers[k] = {k, &released};
        threads[k] = platform::start_thread(produce, &producers[k]);
        ASSERT_NE(threads[k], nullptr);
    }
    const uint64_t total = 4ull * k_events_per_producer;
    // The quiet limit only ends a failed run; a round normally arrives within milliseconds.
    const auto got = receive_until(
        [&](const std::vector<Datagram>& g) {
            const size_t combats = count_kind(g, k_record_combat);
            while (released.load() < k_rounds && combats >= released.load() * 4ull * k_events_per_round)
                released.fetch_add(1);
            return combats >= total;
        },
        30000);
    released = k_rounds; // a failed run must not leave the threads waiting
    for (platform::Thread* t : threads) {
        platform::wait_thread(t, platform::k_wait_forever);
        platform::close_thread(t);
    }
    stop_sender();
    EXPECT_EQ(encoded(), total);
    EXPECT_EQ(dropped(), 0u);

    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].counter, i) << "a datagram was lost";
    std::map<uint32_t, int64_t> last_of_thread; // producer -> last event index seen
    std::set<uint32_t> skills_named;
    std::set<uint64_t> npcs_named;
    size_t combats = 0;
    for (const Datagram& d : got) {
        for (const Bytes& r : d.records) {
            if (r[0] == k_record_skill_name) {
                EXPECT_TRUE(skills_named.insert(read_le<uint32_t>(r, 1)).second) << "skill named twice";
            } else if (r[0] == k_record_npc_name) {
                EXPECT_TRUE(npcs_named.insert(read_le<uint64_t>(r, 1)).second) << "npc named twice";
            } else if (r[0] == k_record_combat) {
                ++combats;
                const uint64_t t = read_le<uint64_t>(r, 1);
                const uint32_t producer = uint32_t(t >> 32), index = uint32_t(t);
                auto [it, fresh] = last_of_thread.emplace(producer, -1);
                EXPECT_GT(int64_t(index), it->second) << "producer " << producer;
                it->second = index;
                EXPECT_TRUE(skills_named.count(read_le<uint32_t>(r, 37))) << "combat record before its skill name";
                EXPECT_TRUE(npcs_named.count(read_le<uint64_t>(r, 17))) << "combat record before its npc name";
            }
        }
    }
    EXPECT_EQ(combats, total);
    EXPECT_EQ(skills_named.size(), 200u);
    EXPECT_EQ(npcs_named.size(), 4u);
    EXPECT_GE(count_kind(got, k_record_heartbeat), 1u);
}

} // namespace
