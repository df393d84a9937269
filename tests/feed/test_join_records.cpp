// Join events and agent notifications through the callbacks into the stream: the agent record that
// arrives, the payloads that make none, and the slots that follow joins and removals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/feed/test_forward_support.h"

namespace {

class JoinRecords : public StreamTest {
protected:
    void SetUp() override
    {
        StreamTest::SetUp();
        g_stream_running = 1;
    }
};

ArcAgentUpdate join_payload()
{
    ArcAgentUpdate u{};
    std::strcpy(u.account, ":acc.1234");
    std::strcpy(u.character, "Char Name");
    u.id = 2001;
    u.instance_id = 101;
    u.added = 3; // the announcing value goes into the record's source prof, not the profession
    u.self = 1;
    u.prof = 6;
    u.elite = 56;
    u.team = 7;
    u.subgroup = 3;
    return u;
}

TEST_F(JoinRecords, AJoinBecomesOneAgentRecordAndIsCached)
{
    ArcAgentUpdate u = join_payload();
    on_agent_join_event(&u);
    const auto records = written();
    ASSERT_EQ(kinds_of(records), "A");
    const Bytes& r = records[0];
    EXPECT_EQ(read_le<uint64_t>(r, 1), 2001u);
    EXPECT_EQ(read_le<uint32_t>(r, 9), 3u);   // added
    EXPECT_EQ(read_le<uint32_t>(r, 13), 0u);  // elite 0: an add
    EXPECT_EQ(read_le<uint16_t>(r, 17), 7u);  // team
    EXPECT_EQ(r[19], 1);
    EXPECT_EQ(read_le<uint32_t>(r, 20), 6u);  // profession
    EXPECT_EQ(read_le<uint32_t>(r, 24), 56u); // elite specialisation
    EXPECT_EQ(read_le<uint32_t>(r, 28), 1u);  // self
    EXPECT_EQ(read_le<uint16_t>(r, 32), 3u);  // subgroup
    ASSERT_EQ(r[34], 9);
    EXPECT_EQ(std::string(r.begin() + 35, r.begin() + 44), "Char Name");
    ASSERT_EQ(r[44], 9);
    EXPECT_EQ(std::string(r.begin() + 45, r.end()), ":acc.1234");
    EXPECT_EQ(r.size(), 36u + 9 + 9); // the instance id is not carried
    EXPECT_EQ(g_tracked_agent_count.load(), 1);
}

TEST_F(JoinRecords, PayloadsThatMakeNoRecord)
{
    struct Case {
        const char* what;
        void (*change)(ArcAgentUpdate&);
    } cases[] = {
        {"empty character name", [](ArcAgentUpdate& u) { u.character[0] = 0; }},
        {"empty account name", [](ArcAgentUpdate& u) { u.account[0] = 0; }},
        {"added 0 (a departure)", [](ArcAgentUpdate& u) { u.added = 0; }},
        {"target not 0", [](ArcAgentUpdate& u) { u.target = 1; }},
        {"agent id 0", [](ArcAgentUpdate& u) { u.id = 0; }},
    };
    for (const Case& c : cases) {
        ArcAgentUpdate u = join_payload();
        c.change(u);
        on_agent_join_event(&u);
        EXPECT_TRUE(written().empty()) << c.what;
    }
    on_agent_join_event(nullptr);
    g_stream_running = 0;
    ArcAgentUpdate stopped = join_payload();
    on_agent_join_event(&stopped);
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(g_tracked_agent_count.load(), 0);
}

TEST_F(JoinRecords, NamesAreCutToWhatTheirFieldOrTheRecordHolds)
{
    // A character name filling all 64 bytes without a terminator.
    ArcAgentUpdate u = join_payload();
    std::memset(u.character, 'x', sizeof u.character);
    on_agent_join_event(&u);
    auto records = written();
    ASSERT_EQ(kinds_of(records), "A");
    EXPECT_EQ(records[0][34], 64);
    EXPECT_EQ(std::string(records[0].begin() + 35, records[0].begin() + 99), std::string(64, 'x'));
    EXPECT_EQ(records[0][99], 9); // the account name follows intact

    // A 300-byte name of an agent notification from the squad feed is cut to 255.
    clear_written();
    const std::string long_name(300, 'y');
    const ArcAgent src{long_name.c_str(), 2002, 1, 0, 0, 0};
    const ArcAgent dst{long_name.c_str(), 102, 6, 56, 0, 2};
    ArcCombatPayload notification{nullptr, &src, &dst, nullptr};
    on_squad_combat_event(&notification);
    records = written();
    ASSERT_EQ(kinds_of(records), "A");
    EXPECT_EQ(records[0].size(), k_agent_record_max);
    EXPECT_EQ(records[0][34], 255);
    EXPECT_EQ(records[0][35 + 255], 255);
}

TEST_F(JoinRecords, ARemovalNotificationDropsTheSlot)
{
    ArcAgentUpdate u = join_payload();
    on_agent_join_event(&u);
    ArcAgentUpdate other = join_payload();
    other.id = 2002;
    on_agent_join_event(&other);
    EXPECT_EQ(g_tracked_agent_count.load(), 2);

    const ArcAgent removed{"Char Name", 2001, 0, 0, 0, 0};
    const ArcAgent account{":acc.1234", 101, 0, 0, 0, 0};
    ArcCombatPayload notification{nullptr, &removed, &account, nullptr};
    on_squad_combat_event(&notification);
    EXPECT_EQ(g_tracked_agent_count.load(), 1);
    EXPECT_EQ(kinds_of(written()), "AAA");

    // The heartbeat re-sends only the agent still in the squad.
    ForwardSenderState state;
    start_forward_sender_state(state, 10000);
    const ForwardBatch b = take_forward_batch(state, 10000);
    const auto records = split_records(b.data, b.length);
    ASSERT_EQ(kinds_of(records), "AAAHA");
    EXPECT_EQ(read_le<uint64_t>(records[4], 1), 2002u);
}

} // namespace
