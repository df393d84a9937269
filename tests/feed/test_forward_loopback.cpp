// The sender thread against a real UDP receiver on 127.0.0.1: what the encoders write arrives as
// datagrams the companion can read, also while four event threads encode at once.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <string>

#include "platform/clock.h"
#include "platform/thread.h"
#include "tests/feed/test_forward_support.h"
#include "tests/support/fixtures.h"

namespace {

class ForwardLoopback : public StreamTest {
protected:
    void SetUp() override
    {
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
    encode_agent_record(&me, &account);
    for (uint32_t i = 0; i < 40; ++i) {
        const ArcCombatEvent ev = EventBuilder().time(1000 + i).from(2001).to(5001).value(100).skill(5491).build();
        encode_combat_event(&ev, &me, &boss, "Skill");
    }

    const auto got = receive_until([](const std::vector<Datagram>& g) {
        return count_kind(g, k_record_combat) >= 40 && count_kind(g, k_record_heartbeat) >= 1;
    });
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
// every skill and NPC name before the first record that uses it.
struct Producer {
    uint32_t index;
    std::atomic<int>* finished;
};
constexpr uint32_t k_events_per_producer = 1500;

void produce(void* arg)
{
    auto* p = static_cast<Producer*>(arg);
    const ArcAgent account{"acc", 100 + p->index, 6, 56, 0, 1};
    ArcAgent self{"P", 7000 + p->index, 1, 0, 0, 0};
    encode_agent_record(&self, &account);
    static const char* const k_npc_names[4] = {"Boss", "Add", "Turret", "Golem"};
    for (uint32_t i = 0; i < k_events_per_producer; ++i) {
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
        if (i % 100 == 0)
            platform::sleep_ms(1);
    }
    p->finished->fetch_add(1);
}

TEST_F(ForwardLoopback, FourEventThreadsAndTheSender)
{
    std::atomic<int> finished{0};
    const uint64_t started = platform::tick_ms64();
    Producer producers[4];
    platform::Thread* threads[4];
    for (uint32_t k = 0; k < 4; ++k) {
        producers[k] = {k, &finished};
        threads[k] = platform::start_thread(produce, &producers[k]);
        ASSERT_NE(threads[k], nullptr);
    }
    const uint64_t total = 4ull * k_events_per_producer;
    const auto got = receive_until([&](const std::vector<Datagram>& g) {
        return finished.load() == 4 && count_kind(g, k_record_combat) >= total;
    });
    for (platform::Thread* t : threads) {
        platform::wait_thread(t, platform::k_wait_forever);
        platform::close_thread(t);
    }
    stop_sender();
    // Names repeat after the sender's 8 s reset; a run that slow checks no name uniqueness.
    const bool within_one_reset = platform::tick_ms64() - started < 7500;
    EXPECT_EQ(encoded(), total);
    EXPECT_EQ(dropped(), 0u);

    bool complete = within_one_reset; // no reset and no datagram lost
    for (size_t i = 0; i < got.size(); ++i)
        complete = complete && got[i].counter == i;
    std::map<uint32_t, int64_t> last_of_thread; // producer -> last event index seen
    std::set<uint32_t> skills_named;
    std::set<uint64_t> npcs_named;
    size_t combats = 0;
    for (const Datagram& d : got) {
        for (const Bytes& r : d.records) {
            if (r[0] == k_record_skill_name) {
                const bool fresh = skills_named.insert(read_le<uint32_t>(r, 1)).second;
                EXPECT_TRUE(fresh || !within_one_reset) << "skill named twice";
            } else if (r[0] == k_record_npc_name) {
                const bool fresh = npcs_named.insert(read_le<uint64_t>(r, 1)).second;
                EXPECT_TRUE(fresh || !within_one_reset) << "npc named twice";
            } else if (r[0] == k_record_combat) {
                ++combats;
                const uint64_t t = read_le<uint64_t>(r, 1);
                const uint32_t producer = uint32_t(t >> 32), index = uint32_t(t);
                auto [it, fresh] = last_of_thread.emplace(producer, -1);
                EXPECT_GT(int64_t(index), it->second) << "producer " << producer;
                it->second = index;
                if (complete) {
                    EXPECT_TRUE(skills_named.count(read_le<uint32_t>(r, 37))) << "combat record before its skill name";
                    EXPECT_TRUE(npcs_named.count(read_le<uint64_t>(r, 17))) << "combat record before its npc name";
                }
            }
        }
    }
    if (complete) {
        EXPECT_EQ(combats, total);
        EXPECT_EQ(skills_named.size(), 200u);
        EXPECT_EQ(npcs_named.size(), 4u);
    } else {
        // The socket lost datagrams (loopback under load): only order and uniqueness were checked.
        EXPECT_LE(combats, total);
    }
    EXPECT_GE(count_kind(got, k_record_heartbeat), 1u);
}

} // namespace
