// Captures of the forward stream, as qel-liveview replays them: entries with their ticks, a cut
// last entry, records split from an entry's bytes, and a replay that gives the same text as the
// records fed one by one.
#include "tests/liveview/test_writer_support.h"
#include "tools/livetext/capture.h"

namespace {

// Builds capture entries from records laid end to end, then checks the way back: reading the
// entries, splitting an entry's bytes into records, and ingesting them with the entry's tick.
// Entry heads carry the tick and the byte count, while the records inside have no separators, so
// their lengths must come from the records themselves. The replay test compares the final view
// text with that of a direct feed.
std::string entry_bytes(const std::vector<Bytes>& records)
{
    std::string s;
    for (const Bytes& r : records)
        s.append(reinterpret_cast<const char*>(r.data()), r.size());
    return s;
}

TEST(WriterCapture, EntriesAndACutLastEntry)
{
    const std::string a = entry_bytes({squad_add(k_p1, "Ann"), skill_name_record(740, "Might")});
    const std::string b = entry_bytes({Combat().at(5).from(k_p1).to_npc(k_boss).val(10).bytes()});
    std::string cap;
    append_capture_entry(cap, 1000, reinterpret_cast<const uint8_t*>(a.data()), a.size());
    // Eight different bytes in the tick show a swapped or shortened value at once.
    append_capture_entry(cap, 0x1122334455667788ull, reinterpret_cast<const uint8_t*>(b.data()), b.size());
    // An entry without records is still written as a head alone, hence three heads in the size
    // below.
    append_capture_entry(cap, 3000, nullptr, 0);
    EXPECT_EQ(cap.size(), 3 * k_capture_entry_head + a.size() + b.size());
    // 1000 is 0x3E8, so its low byte 0xE8 comes first; the byte count starts after the eight tick
    // bytes.
    EXPECT_EQ(uint8_t(cap[0]), 0xE8u) << "little-endian tick";
    EXPECT_EQ(uint8_t(cap[8]), uint8_t(a.size()));

    std::vector<CaptureEntry> entries;
    ASSERT_TRUE(read_capture(cap, entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].tick_ms, 1000u);
    EXPECT_EQ(entries[0].records, a);
    EXPECT_EQ(entries[1].tick_ms, 0x1122334455667788ull);
    EXPECT_EQ(entries[1].records, b);
    EXPECT_TRUE(entries[2].records.empty());

    // The cuts fall inside the second entry's head, right after the head, and one byte before the
    // end of its records. Each call also replaces what entries held from the call before.
    for (size_t cut : {size_t(1), size_t(k_capture_entry_head), size_t(k_capture_entry_head + b.size() - 1)}) {
        const std::string shorter = cap.substr(0, k_capture_entry_head + a.size() + cut);
        EXPECT_FALSE(read_capture(shorter, entries)) << cut;
        EXPECT_EQ(entries.size(), 1u) << "what came before the cut stays";
    }
}

TEST(WriterCapture, RecordsOfAnEntry)
{
    const std::vector<Bytes> records = {squad_add(k_p1, "Ann"), npc_name_record(k_boss, k_boss_species, "Boss"),
                                        Combat().at(5).from(k_p1).to_npc(k_boss).val(10).bytes(),
                                        skill_name_record(740, "Might")};
    const std::string whole = entry_bytes(records);
    std::vector<size_t> lengths;
    auto collect = [&](const uint8_t*, size_t n) { lengths.push_back(n); };
    EXPECT_EQ(for_each_capture_record(whole, collect), 4u);
    // The combat record's length is given as a number, so a change of its layout shows here even
    // if the builder changes with it.
    EXPECT_EQ(lengths, (std::vector<size_t>{records[0].size(), records[1].size(), 81, records[3].size()}));

    lengths.clear();
    EXPECT_EQ(for_each_capture_record(whole.substr(0, whole.size() - 1), collect), 3u) << "a cut record is left out";
    lengths.clear();
    // The record after Z is whole but is not reached: without a known type there is no length to
    // skip by.
    const std::string unknown = entry_bytes({records[0]}) + "Z" + entry_bytes({records[3]});
    EXPECT_EQ(for_each_capture_record(unknown, collect), 1u) << "an unknown byte ends the entry";
}

class WriterCaptureReplay : public WriterTest {};

TEST_F(WriterCaptureReplay, ReplayGivesTheTextOfTheRecordsFedOneByOne)
{
    struct Step {
        uint64_t tick;
        std::vector<Bytes> records;
    };
    // The name of skill 555 arrives a step after the hit that uses it, and the text must still
    // show Spike.
    std::vector<Step> steps = {
        {1000000, {squad_add(k_p1, "Ann"), squad_add(k_p2, "Bob"), npc_name_record(k_boss, k_boss_species, "Boss")}},
        {1001000, {Combat().at(100000).from(k_p1).to_npc(k_boss).val(500).bytes(),
                   Combat().at(100100).from(k_boss).to_player(k_p2).val(300).sk(555).bytes()}},
        {1005000, {Combat().at(104000).from(k_p2).to_npc(k_boss).val(700).bytes(), skill_name_record(555, "Spike")}},
    };
    ViewRequest r = view("taken");
    r.player = std::to_string(k_p2);
    r.pwin = 1;
    for (const Step& s : steps) {
        // The same tick is stored with these records in the capture, so both runs see equal times.
        tick = s.tick;
        for (const Bytes& b : s.records)
            feed(b);
    }
    const std::string direct = build_live_view_text(r, 1006000);

    std::string cap;
    for (const Step& s : steps) {
        const std::string e = entry_bytes(s.records);
        append_capture_entry(cap, s.tick, reinterpret_cast<const uint8_t*>(e.data()), e.size());
    }
    // A new engine is needed, or the replay would add its hits to the fight already fed.
    destroy_live_engine();
    create_live_engine();
    std::vector<CaptureEntry> entries;
    ASSERT_TRUE(read_capture(cap, entries));
    for (const CaptureEntry& e : entries)
        for_each_capture_record(e.records, [&](const uint8_t* p, size_t n) { ingest_record(p, n, e.tick_ms); });
    EXPECT_EQ(build_live_view_text(r, 1006000), direct);
    // Makes sure the two equal texts really contain the hit on Bob.
    EXPECT_NE(direct.find("TS\t0\tSpike\t300"), std::string::npos);
}

} // namespace
