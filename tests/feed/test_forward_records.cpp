// The byte layouts the companion program reads: every record kind and the datagram header against
// hand-written bytes, and the record length taken from the bytes alone.
#include <gtest/gtest.h>

#include <string>

#include "feed/forward_records.h"
#include "tests/feed/test_forward_support.h"

namespace {

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(ForwardRecords, AgentRecordGoldenBytes)
{
    const ArcAgent src{"Ab", 0x0102030405060708ull, 1, 0, 0, 0x0A0B};
    const ArcAgent dst{"c.1", 77, 6, 56, 1, 3};
    uint8_t out[k_agent_record_max];
    const size_t n = build_agent_record(out, src, &dst);
    const Bytes expected = concat({
        {'A', 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}, // source id
        {1, 0, 0, 0},                                          // source prof: added
        {0, 0, 0, 0},                                          // source elite
        {0x0B, 0x0A},                                          // source team
        {1},                                                   // destination present
        {6, 0, 0, 0, 56, 0, 0, 0, 1, 0, 0, 0, 3, 0},           // prof, elite, self, subgroup
        {2}, text("Ab"), {3}, text("c.1"),
    });
    EXPECT_EQ(bytes_of(out, n), expected);
    EXPECT_EQ(n, k_agent_record_fixed + 5);
}

// Every number field with a value of its own, so a field written from its neighbour, or a field
// narrowed to a flag, shows.
TEST(ForwardRecords, AgentRecordFieldsEachFromTheirOwnSource)
{
    const ArcAgent src{"S", 0x1112131415161718ull, 0x21222324, 0x31323334, 1, 0x4142};
    const ArcAgent dst{"D", 99, 0x51525354, 0x61626364, 0x71727374, 0x8182};
    uint8_t out[k_agent_record_max];
    const size_t n = build_agent_record(out, src, &dst);
    const Bytes b = bytes_of(out, n);
    EXPECT_EQ(read_le<uint64_t>(b, 1), 0x1112131415161718ull);
    EXPECT_EQ(read_le<uint32_t>(b, 9), 0x21222324u) << "source prof";
    EXPECT_EQ(read_le<uint32_t>(b, 13), 0x31323334u) << "source elite";
    EXPECT_EQ(read_le<uint16_t>(b, 17), 0x4142u) << "source team";
    EXPECT_EQ(b[19], 1);
    EXPECT_EQ(read_le<uint32_t>(b, 20), 0x51525354u) << "destination prof";
    EXPECT_EQ(read_le<uint32_t>(b, 24), 0x61626364u) << "destination elite";
    EXPECT_EQ(read_le<uint32_t>(b, 28), 0x71727374u) << "destination self";
    EXPECT_EQ(read_le<uint16_t>(b, 32), 0x8182u) << "destination team";
    EXPECT_EQ(n, k_agent_record_fixed + 2);
}

TEST(ForwardRecords, AgentRecordWithoutDestinationAndWithLongOrMissingNames)
{
    const std::string long_name(300, 'x');
    const ArcAgent src{long_name.c_str(), 9, 0, 0, 0, 0};
    uint8_t out[k_agent_record_max];
    size_t n = build_agent_record(out, src, nullptr);
    ASSERT_EQ(n, k_agent_record_fixed + 255);
    for (size_t i = 19; i <= 33; ++i)
        EXPECT_EQ(out[i], 0) << "offset " << i;
    EXPECT_EQ(out[34], 255);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out + 35), 255), long_name.substr(0, 255));
    EXPECT_EQ(out[35 + 255], 0); // L2

    // A destination without a name and a source with a null name: both lengths 0.
    const ArcAgent nameless{nullptr, 9, 1, 0, 0, 0};
    const ArcAgent dst{nullptr, 1, 2, 3, 0, 4};
    n = build_agent_record(out, nameless, &dst);
    EXPECT_EQ(n, k_agent_record_fixed);
    EXPECT_EQ(out[19], 1);
    EXPECT_EQ(out[34], 0);
    EXPECT_EQ(out[35], 0);

    // Both names at their cap: the largest record.
    const ArcAgent both{long_name.c_str(), 9, 1, 0, 0, 0};
    const ArcAgent dst_long{long_name.c_str(), 1, 2, 3, 0, 4};
    EXPECT_EQ(build_agent_record(out, both, &dst_long), k_agent_record_max);
}

TEST(ForwardRecords, CombatRecordGoldenBytes)
{
    ArcCombatEvent ev{};
    auto* raw = reinterpret_cast<uint8_t*>(&ev);
    for (size_t i = 0; i < sizeof ev; ++i)
        raw[i] = static_cast<uint8_t>(i + 1);
    const ArcAgent src{"P", 1, 4, 55, 1, 0};
    const ArcAgent dst{"Boss", 2, 15438, k_arc_non_player, 0, 0};
    uint8_t out[k_combat_record_length];
    ASSERT_EQ(build_combat_record(out, ev, &src, &dst), 81u);
    Bytes expected{'E'};
    for (size_t i = 0; i < 64; ++i)
        expected.push_back(static_cast<uint8_t>(i + 1));
    const Bytes tail{4, 0, 0, 0, 55, 0, 0, 0, 0x4E, 0x3C, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(bytes_of(out, 81), expected);
    // A few event fields at their record offsets: value at 25, skillid at 37, iff at 49.
    EXPECT_EQ(out[25], 25);
    EXPECT_EQ(out[37], 37);
    EXPECT_EQ(out[49], 49);

    build_combat_record(out, ev, nullptr, nullptr);
    EXPECT_EQ(bytes_of(out + 65, 16), Bytes(16, 0));
}

TEST(ForwardRecords, NameAndHeartbeatRecordsGoldenBytes)
{
    uint8_t out[k_forward_record_max];
    size_t n = build_npc_name_record(out, 0x1122334455667788ull, 15438, "Vale");
    EXPECT_EQ(bytes_of(out, n), concat({{'N', 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x4E, 0x3C, 0, 0, 4},
                                        text("Vale")}));

    n = build_skill_name_record(out, 0x000A0B0C, "Hit");
    EXPECT_EQ(bytes_of(out, n), concat({{'S', 0x0C, 0x0B, 0x0A, 0x00, 3}, text("Hit")}));

    const std::string long_name(300, 'y');
    EXPECT_EQ(build_skill_name_record(out, 1, long_name.c_str()), k_skill_name_record_max);
    EXPECT_EQ(build_npc_name_record(out, 1, 1, long_name.c_str()), k_npc_name_record_max);

    n = build_heartbeat_record(out, 0x01020304, 0x0A0B0C0D);
    EXPECT_EQ(bytes_of(out, n), (Bytes{'H', 2, 29, 0x04, 0x03, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A}));
}

TEST(ForwardRecords, DatagramHeaderGoldenBytes)
{
    ForwardDatagram d;
    write_datagram_header(d, 0x01020304);
    EXPECT_EQ(bytes_of(&d, k_datagram_header_length), (Bytes{'V', 'E', 'Z', 'O', 1, 0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(k_datagram_max, 1745u);
}

// The length comes from the kind and the record's own length bytes, and no byte beyond `available`
// is read to find it.
TEST(ForwardRecords, LengthFromTheBytesStaysInsideWhatIsThere)
{
    uint8_t a[k_agent_record_max] = {'A'};
    a[34] = 3;        // L1
    a[35 + 3] = 7;    // L2
    uint8_t n[20] = {'N'};
    n[13] = 5;
    uint8_t s[10] = {'S'};
    s[5] = 2;
    const uint8_t e[1] = {'E'}, h[1] = {'H'}, junk[1] = {'Z'};
    struct Case {
        const uint8_t* p;
        size_t available;
        size_t expected;
    } cases[] = {
        {a, sizeof a, 36 + 3 + 7}, {a, 39, 36 + 3 + 7}, // tail cut: the declared length is still known
        {a, 38, 0},  // L2 lies beyond: unknown
        {a, 34, 0},  // L1 lies beyond
        {n, 14, 19}, {n, 13, 0},
        {s, 6, 8},   {s, 5, 0},
        {e, 1, 81},  {h, 1, 11},
        {junk, 1, 0}, {a, 0, 0},
    };
    for (const Case& c : cases) {
        // A copy of exactly `available` bytes, so a read past them is an overflow the sanitizers see.
        std::vector<uint8_t> exact(c.p, c.p + c.available);
        EXPECT_EQ(forward_record_length(exact.data(), exact.size()), c.expected)
            << "kind " << char(c.p[0]) << " with " << c.available << " bytes";
    }
}

} // namespace
