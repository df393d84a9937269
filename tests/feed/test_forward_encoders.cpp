// The two encoders: which records they write and in which order, the sent-name sets, the agent
// slots, and what happens when the write buffer has no room or was never allocated.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/feed/test_forward_support.h"
#include "tests/support/fixtures.h"

namespace {

using ForwardEncoders = StreamTest;

// Only the skill and the destination vary. The default destination 5001 is the id of the boss most
// tests pass alongside, so the event and the agent agree.
ArcCombatEvent strike(uint32_t skill, uint64_t dst = 5001)
{
    return EventBuilder().time(100).from(1001).to(dst).value(500).skill(skill).build();
}

// The two calls are identical. The first writes S and N ahead of its E and remembers both names,
// so the second adds only an E.
TEST_F(ForwardEncoders, SkillAndNpcNamesComeOnceBeforeTheirCombatRecord)
{
    const ArcAgent src = player_agent(1001, true, "Me");
    const ArcAgent boss = npc_agent(5001, 15438, "Vale Guardian");
    const ArcCombatEvent ev = strike(5491);
    encode_combat_event(&ev, &src, &boss, "Fireball");
    encode_combat_event(&ev, &src, &boss, "Fireball");
    const auto records = written();
    ASSERT_EQ(kinds_of(records), "SNEE");

    // A skill name record is the kind byte, the id at 1 to 4, the name length at 5 and the text
    // from 6.
    EXPECT_EQ(read_le<uint32_t>(records[0], 1), 5491u);
    EXPECT_EQ(std::string(records[0].begin() + 6, records[0].end()), "Fireball");
    // An NPC name record has the agent id at 1 to 8, the species at 9 to 12, the name length at 13
    // and the text from 14.
    EXPECT_EQ(read_le<uint64_t>(records[1], 1), 5001u);
    EXPECT_EQ(read_le<uint32_t>(records[1], 9), 15438u);
    EXPECT_EQ(std::string(records[1].begin() + 14, records[1].end()), "Vale Guardian");
    // The event's 64 bytes follow the kind byte unchanged. Four 32-bit fields come after them at
    // 65, 69, 73 and 77, which makes 81 bytes.
    EXPECT_EQ(Bytes(records[2].begin() + 1, records[2].begin() + 65), bytes_of(&ev, 64));
    EXPECT_EQ(read_le<uint32_t>(records[2], 65), src.prof);
    EXPECT_EQ(read_le<uint32_t>(records[2], 69), src.elite);
    // For an NPC the prof field carries the species, here 15438, and the elite field carries the
    // marker k_arc_non_player.
    EXPECT_EQ(read_le<uint32_t>(records[2], 73), 15438u);
    EXPECT_EQ(read_le<uint32_t>(records[2], 77), k_arc_non_player);
    // Counts combat events, not records: two calls wrote four records.
    EXPECT_EQ(encoded(), 2u);
}

// What the encoders hand to the live engine, in order, with the tick of each hand-off.
struct Handed {
    // A copy of the bytes, so the comparison does not depend on the buffer behind the pointer
    // handed over.
    Bytes record;
    uint64_t tick;
};
// The hook has no context argument, so it collects into this global. Clear it before each call
// that is to be measured.
std::vector<Handed> g_handed;
void record_hand_off(const uint8_t* record, size_t length, uint64_t tick)
{
    g_handed.push_back({bytes_of(record, length), tick});
}

TEST_F(ForwardEncoders, TheEngineGetsTheRecordsInTheStreamsOrderWithOneTick)
{
    g_handed.clear();
    // From here the recorder stands in for ingest_record, so the records of this test do not reach
    // the live engine.
    g_record_ingest = record_hand_off;
    const ArcAgent src = player_agent(1001, true, "Me");
    const ArcAgent boss = npc_agent(5001, 15438, "Vale Guardian");
    const ArcAgent adds = npc_agent(5002, 15439, "Seeker");
    // The rows depend on their order, because clear_written empties the stream but not the
    // remembered names. Row one makes skill 5491 and NPC 5001 known, so row two writes only E;
    // rows three and four each bring one new name.
    struct Case {
        const char* what;
        ArcCombatEvent ev;
        const ArcAgent* dst;
        const char* skill_name;
        const char* kinds;
    } cases[] = {
        {"new skill on a new NPC", strike(5491), &boss, "Fireball", "SNE"},
        {"both known", strike(5491), &boss, "Fireball", "E"},
        {"known skill on a new NPC", strike(5491, adds.id), &adds, "Fireball", "NE"},
        {"new skill on a known NPC", strike(5492, adds.id), &adds, "Meteor", "SE"},
    };
    for (const Case& c : cases) {
        clear_written();
        g_handed.clear();
        encode_combat_event(&c.ev, &src, c.dst, c.skill_name);
        const auto records = written();
        ASSERT_EQ(kinds_of(records), c.kinds) << c.what;
        // Must stop the test on a mismatch, since the loop below indexes g_handed by the record's
        // position.
        ASSERT_EQ(g_handed.size(), records.size()) << c.what;
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(g_handed[i].record, records[i]) << c.what << ", record " << i;
            EXPECT_EQ(g_handed[i].tick, g_handed[0].tick) << c.what << ": one tick for the whole call";
        }
    }
    // An agent record goes the same way, also without a destination.
    g_handed.clear();
    // The fields are name, id, prof, elite, self and team. Elite 5 makes this a target
    // notification rather than an add.
    const ArcAgent target{"Boss", 9001, 1, 5, 0, 0};
    encode_agent_record(&target, nullptr);
    ASSERT_EQ(g_handed.size(), 1u);
    EXPECT_EQ(g_handed[0].record, written().back());
    // The hook is a global, so the real ingest function has to go back in.
    g_record_ingest = ingest_record;
}

TEST_F(ForwardEncoders, WhatNeverMakesANameRecord)
{
    const ArcAgent src = player_agent(1001);
    const ArcAgent unnamed_empty = npc_agent(5001, 1, "");
    const ArcAgent unnamed_null = npc_agent(5002, 1, nullptr);
    const ArcAgent player = player_agent(1002, false, "Other");
    // Skill 77 is new and its row passes a name, so the state change alone is what keeps the S
    // record away.
    ArcCombatEvent state = strike(77);
    state.is_statechange = 5;
    // Each row leaves only one possible source of a name record: skill 0 rules out the S in the
    // NPC rows, and a null destination rules out the N in the skill rows.
    struct Case {
        const char* what;
        ArcCombatEvent ev;
        const ArcAgent* dst;
        const char* skill_name;
    } cases[] = {
        {"npc with empty name", strike(0), &unnamed_empty, nullptr},
        {"npc with null name", strike(0), &unnamed_null, nullptr},
        {"a player destination", strike(0), &player, nullptr},
        {"no destination", strike(0), nullptr, nullptr},
        {"skill id 0", strike(0), nullptr, "Name"},
        {"state change", state, nullptr, "Name"},
        {"null skill name", strike(78), nullptr, nullptr},
        {"empty skill name", strike(79), nullptr, ""},
    };
    for (const Case& c : cases) {
        clear_written();
        encode_combat_event(&c.ev, &src, c.dst, c.skill_name);
        EXPECT_EQ(kinds_of(written()), "E") << c.what;
    }
    // The skills refused above were not remembered: with a name they get their record now.
    clear_written();
    // Skill 78 was refused for its null name. Had it been remembered then, this call would write
    // only E.
    const ArcCombatEvent later = strike(78);
    encode_combat_event(&later, &src, nullptr, "Named now");
    EXPECT_EQ(kinds_of(written()), "SE");
}

TEST_F(ForwardEncoders, SkillIdsSharingAHomeSlotBothGetTheirRecord)
{
    const uint32_t a = 17, b = 17 + 4096;
    // The slot is the id times 2481, modulo 4096, so ids 4096 apart share it. For 17 that is 42177
    // % 4096 = 1217; the second id finds 1217 taken and goes to 1218.
    const uint32_t home = (a * 2481u) % 4096u;
    const ArcCombatEvent ea = strike(a), eb = strike(b);
    encode_combat_event(&ea, nullptr, nullptr, "A");
    encode_combat_event(&eb, nullptr, nullptr, "B");
    encode_combat_event(&eb, nullptr, nullptr, "B");
    // The third call has to probe past the first id to find the second one; if it stopped at the
    // home slot, another S would appear.
    EXPECT_EQ(kinds_of(written()), "SESEE");
    std::lock_guard<std::mutex> lock(g_stream_lock);
    EXPECT_EQ(g_sent_skill_ids[home], a);
    EXPECT_EQ(g_sent_skill_ids[(home + 1) % 4096], b);
    EXPECT_EQ(g_sent_skill_count, 2u);
}

TEST_F(ForwardEncoders, RememberedSetsStopAtTheirCaps)
{
    // 2048 skills remembered: the next new skill gets no record until the reset.
    for (uint32_t id = 1; id <= k_sent_skill_cap; ++id) {
        // Ids start at 1 because skill 0 never gets a name record. The 2048 pairs take 2048 * (7 +
        // 81) = 180224 bytes, well inside the stream buffer, so none is lost for lack of room.
        const ArcCombatEvent ev = strike(id);
        encode_combat_event(&ev, nullptr, nullptr, "s");
    }
    clear_written();
    const ArcCombatEvent fresh = strike(999999);
    encode_combat_event(&fresh, nullptr, nullptr, "new");
    EXPECT_EQ(kinds_of(written()), "E");

    // 512 NPCs remembered: a further named NPC gets its record every time, and is never remembered.
    for (uint64_t id = 1; id <= k_sent_npc_cap; ++id) {
        const ArcAgent npc = npc_agent(100000 + id, 1, "n");
        // Skill 0 with a null name leaves the NPC name as the only name record these calls can
        // write.
        const ArcCombatEvent ev = strike(0, npc.id);
        encode_combat_event(&ev, nullptr, &npc, nullptr);
    }
    clear_written();
    const ArcAgent extra = npc_agent(777777, 1, "extra");
    const ArcCombatEvent ev = strike(0, extra.id);
    encode_combat_event(&ev, nullptr, &extra, nullptr);
    encode_combat_event(&ev, nullptr, &extra, nullptr);
    EXPECT_EQ(kinds_of(written()), "NENE");
    std::lock_guard<std::mutex> lock(g_stream_lock);
    EXPECT_EQ(g_sent_npc_count, k_sent_npc_cap);
}

// A copy of one slot taken under the stream lock, so a test can compare it after the lock is
// released. The id and the record are copied for a free slot too, so look at used first.
struct SlotView {
    bool used;
    uint64_t id;
    Bytes record;
};
SlotView slot(size_t i)
{
    std::lock_guard<std::mutex> lock(g_stream_lock);
    const AgentSlot& s = g_agent_slots[i];
    return {s.used != 0, s.agent_id, bytes_of(s.record, s.length)};
}

TEST_F(ForwardEncoders, AgentSlotsFollowAddsAndRemovals)
{
    ArcAgent a{"Alpha", 2001, 1, 0, 0, 0};
    ArcAgent b{"Beta", 2002, 1, 0, 0, 0};
    // The second agent of an add is the destination, and an add without one is not cached. Here
    // self is 1 and the team is 2.
    ArcAgent acc_a{"acc.a", 101, 6, 56, 1, 2};
    ArcAgent acc_b{"acc.b", 102, 6, 56, 0, 3};
    encode_agent_record(&a, &acc_a);
    encode_agent_record(&b, &acc_b);
    EXPECT_EQ(g_tracked_agent_count.load(), 2);
    const auto records = written();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(slot(0).record, records[0]);
    EXPECT_EQ(slot(1).record, records[1]);

    // A second add of a cached agent overwrites its own slot.
    acc_a.team = 4;
    encode_agent_record(&a, &acc_a);
    EXPECT_EQ(g_tracked_agent_count.load(), 2);
    EXPECT_EQ(slot(0).record, written().back());
    // Offset 32 is the low byte of the destination's team, so the slot holds the new record and
    // not the first one.
    EXPECT_EQ(slot(0).record[32], 4);

    // A target notification (elite not 0) and an add without destination are written, slots untouched.
    ArcAgent target{"Boss", 9001, 1, 5, 0, 0};
    ArcAgent nodst{"Gamma", 2003, 1, 0, 0, 0};
    encode_agent_record(&target, nullptr);
    encode_agent_record(&nodst, nullptr);
    EXPECT_EQ(kinds_of(written()), "AAAAA");
    EXPECT_EQ(g_tracked_agent_count.load(), 2);

    // A removal (prof 0, elite 0) frees the slot; the next add takes the first free one.
    ArcAgent gone{"Alpha", 2001, 0, 0, 0, 0};
    // The removal is matched by the source id 2001. Beta stays in slot 1, which leaves a gap at
    // slot 0 for the next add.
    encode_agent_record(&gone, &acc_a);
    EXPECT_FALSE(slot(0).used);
    EXPECT_EQ(g_tracked_agent_count.load(), 1);
    ArcAgent c{"Delta", 2004, 1, 0, 0, 0};
    encode_agent_record(&c, &acc_b);
    EXPECT_TRUE(slot(0).used);
    EXPECT_EQ(slot(0).id, 2004u);

    // A null source writes nothing: the count stays at the five records above plus the removal and
    // Delta's add.
    encode_agent_record(nullptr, &acc_b);
    EXPECT_EQ(written().size(), 7u);
}

// Only add and remove notifications (source elite 0) touch the slots; a removal needs no
// destination.
TEST_F(ForwardEncoders, TargetNotificationsLeaveTheSlotsAloneAndRemovalsNeedNoDestination)
{
    const ArcAgent cached{"Alpha", 2001, 1, 0, 0, 0};
    const ArcAgent acc{"acc.a", 101, 6, 56, 1, 2};
    struct Case {
        const char* what;
        ArcAgent src;
        bool with_dst;
        bool cached_kept;  // slot 0 still holds Alpha's first record
        int32_t tracked;
    } cases[] = {
        {"target on a cached agent", {"Alpha", 2001, 1, 5, 0, 0}, true, true, 1},
        {"target on a new agent", {"Boss", 9001, 1, 5, 0, 0}, true, true, 1},
        {"target with prof 0 on a cached agent", {"Alpha", 2001, 0, 5, 0, 0}, true, true, 1},
        {"target with prof 0, no destination", {"Alpha", 2001, 0, 5, 0, 0}, false, true, 1},
        {"removal without destination", {"Alpha", 2001, 0, 0, 0, 0}, false, false, 0},
        {"removal with destination", {"Alpha", 2001, 0, 0, 0, 0}, true, false, 0},
        {"removal of another agent", {"Beta", 2002, 0, 0, 0, 0}, false, true, 1},
    };
    for (const Case& c : cases) {
        // Each row starts with Alpha alone in slot 0, so a removal in one row cannot affect the
        // next.
        reset_agent_slots();
        clear_written();
        encode_agent_record(&cached, &acc);
        // Taken before the row's own call, so an overwritten slot 0 shows up as a difference.
        const Bytes first = written().back();
        encode_agent_record(&c.src, c.with_dst ? &acc : nullptr);
        EXPECT_EQ(kinds_of(written()), "AA") << c.what << ": written either way";
        EXPECT_EQ(slot(0).used, c.cached_kept) << c.what;
        if (c.cached_kept) {
            EXPECT_EQ(slot(0).record, first) << c.what;
        }
        // A target on a new agent must not take the next free slot, and neither may the removal of
        // an agent that was not cached.
        EXPECT_FALSE(slot(1).used) << c.what;
        EXPECT_EQ(g_tracked_agent_count.load(), c.tracked) << c.what;
    }
}

TEST_F(ForwardEncoders, SixtyFiveAgentsFillTheSlotsAndTheLastIsNotCached)
{
    // All 65 adds need a destination, or none of them would be cached.
    ArcAgent dst{"acc", 1, 1, 1, 0, 1};
    for (uint64_t i = 0; i < 65; ++i) {
        ArcAgent a{"P", 3000 + i, 1, 0, 0, 0};
        encode_agent_record(&a, &dst);
    }
    EXPECT_EQ(g_tracked_agent_count.load(), 64);
    EXPECT_EQ(written().size(), 65u);
    // The slots fill in order of arrival. Agent 3064, the last one, is written to the stream but
    // pushes none of the earlier ones out.
    for (size_t i = 0; i < k_agent_slot_count; ++i)
        EXPECT_EQ(slot(i).id, 3000 + i);
}

TEST_F(ForwardEncoders, ARecordWithoutRoomIsCountedAndStillReachesTheEngine)
{
    // The record goes through the real ingest function here, and its effect is read from the
    // engine's counters as a difference to the value before.
    create_live_engine();
    const LiveEngineCounters before = live_engine_counters();
    {
        std::lock_guard<std::mutex> lock(g_stream_lock);
        // Leaves 80 free bytes for a record of 81. The block ends before the encoder runs, because
        // the encoder works on the same locked stream state.
        g_stream_length = k_stream_buffer_size - 80; // one byte short of a combat record
    }
    // With skill 0 and no agents the call writes a single record, so the free bytes can be set
    // exactly.
    const ArcCombatEvent ev = strike(0);
    encode_combat_event(&ev, nullptr, nullptr, nullptr);
    EXPECT_EQ(dropped(), 1u);
    EXPECT_EQ(encoded(), 1u);
    EXPECT_EQ(live_engine_counters().combat_records, before.combat_records + 1);
    {
        std::lock_guard<std::mutex> lock(g_stream_lock);
        // A record that does not fit leaves the length untouched; no part of it is written.
        EXPECT_EQ(g_stream_length, k_stream_buffer_size - 80);
        g_stream_length = k_stream_buffer_size - 81; // exactly room for it
    }
    encode_combat_event(&ev, nullptr, nullptr, nullptr);
    EXPECT_EQ(dropped(), 1u);
    std::lock_guard<std::mutex> lock(g_stream_lock);
    // A record that ends exactly at the buffer's end is accepted.
    EXPECT_EQ(g_stream_length, k_stream_buffer_size);
}

TEST_F(ForwardEncoders, WithoutBuffersEveryRecordIsDroppedAndNothingBreaks)
{
    free_stream_buffers();
    const ArcAgent src{"P", 2001, 1, 0, 0, 0};
    const ArcAgent dst{"acc", 1, 1, 1, 0, 1};
    const ArcAgent boss = npc_agent(5001);
    const ArcCombatEvent ev = strike(42);
    encode_agent_record(&src, &dst);
    encode_combat_event(&ev, &src, &boss, "Skill");
    EXPECT_EQ(dropped(), 4u); // A, S, N, E
    EXPECT_EQ(encoded(), 1u);
    // Caching does not depend on room in the stream: the agent took its slot although its record
    // was dropped.
    EXPECT_EQ(g_tracked_agent_count.load(), 1);

    ForwardSenderState state;
    start_forward_sender_state(state, 5000);
    // The first batch is due a heartbeat at once, even at the start time itself, and the cached
    // agent records go with it.
    const ForwardBatch batch = take_forward_batch(state, 5000);
    EXPECT_EQ(batch.length, 0u);
    EXPECT_EQ(dropped(), 6u); // the heartbeat and the cached agent record found no room either
}

} // namespace

// The tests above count against the named caps; this pins the caps themselves, so a changed value
// cannot pass unnoticed through the tests that use it.
TEST(ForwardLimits, CapsAndTheDefaultPort)
{
    // Half of the 4096 slots for skill ids, so a probe for an unknown id still meets an empty slot
    // when the set is full.
    EXPECT_EQ(k_sent_skill_cap, 2048u);
    EXPECT_EQ(k_sent_npc_cap, 512u);
    EXPECT_EQ(k_npc_species_cap, 4096u);
    EXPECT_EQ(k_stream_buffer_size, size_t{1} << 20);
    EXPECT_EQ(k_forward_default_port, 47322);
    EXPECT_EQ(k_agent_slot_count, 64u);
}
