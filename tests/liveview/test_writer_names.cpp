// The field writers and the name lookups: agent columns with their fallbacks, specialisation names
// from the table, the profession or a published label, skill and species names learned or built in,
// and names carrying TAB, LF or CR.
#include <algorithm>
#include <mutex>

#include "data/name_tables.h"
#include "liveview/writer_fields.h"
#include "tests/liveview/test_writer_support.h"

namespace {

// Field writers put the TAB in front of a field, except for the first one after a record ends, and
// one expected string pins down the whole layout.
TEST(WriterFields, SeparatorsAndNumberForms)
{
    SnapshotText t;
    append_text_field(t, "R");
    // TAB and LF each turn into a blank while CR is dropped, so this reads "a b cd" and cannot add
    // a column or a line.
    append_string_field(t, "a\tb\nc\rd");
    append_integer_field(t, -42);
    // The largest 64-bit value needs the unsigned path; as a signed number it would print as -1.
    append_unsigned_field(t, UINT64_MAX);
    // 12.25 is exact in binary, a true tie that goes to the even digit, 12.2. The 0.05 below is
    // stored slightly above its decimal value and so becomes 0.1.
    append_real_field(t, 12.25);
    append_real_field(t, 0.05);
    // An empty text still takes up its column, which is why the expected line ends in a TAB before
    // the LF.
    append_text_field(t, "");
    end_record(t);
    append_text_field(t, "X");
    end_record(t);
    EXPECT_EQ(t.out, "R\ta b cd\t-42\t18446744073709551615\t12.2\t0.1\t\nX\n");
    // Ending a record must set this flag again, otherwise the next record would begin with a TAB.
    EXPECT_EQ(t.at_line_start, 1);
}

TEST(WriterFields, Tables)
{
    ASSERT_EQ(k_profession_count, 10u);
    // Entry 0 has an empty name, so the ten entries hold nine named professions and the profession
    // number is the index.
    EXPECT_STREQ(k_profession_table[0].name, "");
    EXPECT_STREQ(k_profession_table[9].name, "Revenant");
    EXPECT_STREQ(k_profession_table[1].colour, "#72C1D9");
    ASSERT_EQ(k_elite_spec_count, 27u);
    // Strictly ascending ids rule out duplicates as well as disorder.
    for (size_t i = 1; i < k_elite_spec_count; ++i)
        EXPECT_LT(k_elite_spec_table[i - 1].id, k_elite_spec_table[i].id) << i;
    EXPECT_EQ(k_elite_spec_table[0].id, 5u);
    EXPECT_EQ(k_elite_spec_table[26].id, 72u);
    ASSERT_GT(k_skill_name_count, 0u);
    for (size_t i = 1; i < k_skill_name_count; ++i)
        EXPECT_LT(k_skill_name_table[i - 1].id, k_skill_name_table[i].id) << i;
    EXPECT_EQ(k_skill_name_table[0].id, 717u);
}

class WriterNames : public WriterTest {
protected:
    void TearDown() override
    {
        // The custom names are global and would leak into the next test. The lock is held until
        // the function returns, so the base TearDown must not take this mutex.
        std::lock_guard<std::mutex> lock(g_custom_name_lock);
        g_custom_name_map.clear();
        WriterTest::TearDown();
    }
};

TEST_F(WriterNames, AgentColumnsFromTheAgentsTable)
{
    // The arguments are id, name, subgroup, self flag, profession and specialisation. The five
    // members cover a specialisation from the table, a bare profession, a profession outside the
    // table, a published label and an empty label that falls back to the profession.
    member(1, "Fire", 2, true, 1, 62);
    member(2, "Rev", 3, false, 9, 0);
    member(3, "Odd", 4, false, 12, 0);
    member(4, "Custom", 1, false, 6, 99);
    member(5, "Core", 1, false, 6, 98);
    {
        // The inner block gives the lock back before the columns are written; a lookup taking the
        // same mutex would otherwise deadlock.
        std::lock_guard<std::mutex> lock(g_custom_name_lock);
        g_custom_name_map[99] = "Tempest-ish";
        g_custom_name_map[98] = "";
    }
    struct Case {
        uint64_t id;
        const char* line;
    };
    for (const Case c : {Case{1, "1\tFire\tFirebrand\t#72C1D9\t2\t1\n"}, Case{2, "2\tRev\tRevenant\t#D16E5A\t3\t0\n"},
                         Case{3, "3\tOdd\t\t#9aa3b5\t4\t0\n"}, Case{4, "4\tCustom\tTempest-ish\t#F68A87\t1\t0\n"},
                         Case{5, "5\tCore\tElementalist\t#F68A87\t1\t0\n"}, Case{77, "77\t?\t\t#9aa3b5\t0\t0\n"}}) {
        SnapshotText t;
        append_agent_columns(t, engine(), c.id);
        end_record(t);
        EXPECT_EQ(t.out, c.line) << c.id;
        // The display name on its own must equal the third column, so the two ways to the name
        // cannot drift apart.
        EXPECT_EQ(get_spec_display_name(find_agent_info(engine(), c.id)), records_of(t.out).at(0).at(2)) << c.id;
    }
    // The addresses are compared: an unknown id yields the shared default agent itself, whose
    // columns are the "?" line above.
    EXPECT_EQ(&find_agent_info(engine(), 77), &g_default_agent);
    EXPECT_EQ(format_agent_id(18446744073709551615ull), "18446744073709551615");
}

TEST_F(WriterNames, SkillAndSpeciesNames)
{
    feed(skill_name_record(9999, "Learned Strike"));
    // 740 also has a built-in name, which shows that a learned name wins.
    feed(skill_name_record(740, "Might (learned)"));
    feed(npc_name_record(1, 15438, "Vale Guardian"));
    // Only skill_name turns id 0 into "?"; the lookup underneath it gives "Skill #0", as the last
    // check of this group shows.
    EXPECT_EQ(skill_name(engine(), 0), "?");
    EXPECT_EQ(skill_name(engine(), 717), "Protection");
    EXPECT_EQ(skill_name(engine(), 81331), "Dismounting Potion");
    EXPECT_EQ(skill_name(engine(), 740), "Might (learned)");
    EXPECT_EQ(skill_name(engine(), 9999), "Learned Strike");
    EXPECT_EQ(skill_name(engine(), 12345), "Skill #12345");
    EXPECT_EQ(skill_name(engine(), 4294967295u), "Skill #4294967295");
    EXPECT_EQ(builtin_skill_name(740), "Might");
    // 717 is the first id of the table, so 716 falls just below it and gets the numbered fallback.
    EXPECT_EQ(builtin_skill_name(716), "Skill #716");
    EXPECT_EQ(builtin_skill_name(81332), "Skill #81332");
    EXPECT_EQ(learned_or_builtin_skill_name(engine(), 0), "Skill #0");

    EXPECT_EQ(species_name(engine(), 15438), "Vale Guardian");
    EXPECT_EQ(species_name(engine(), 777), "#777");
    EXPECT_EQ(species_name(engine(), 0), "?");
    // The stub the feed sends for an agent it could not resolve names nothing.
    feed(npc_name_record(3, 0, "0"));
    EXPECT_EQ(species_name(engine(), 0), "?");
    feed(npc_name_record(2, 0, "Nameless Thing"));
    EXPECT_EQ(species_name(engine(), 0), "Nameless Thing");
    // A stub arriving after a real name must not overwrite it.
    feed(npc_name_record(4, 0, "0"));
    EXPECT_EQ(species_name(engine(), 0), "Nameless Thing");
    // A gadget's prof carries bit 31; its name is found by its species key all the same.
    feed(npc_name_record(5, 0xFFFF4626u, "Rifle Turret"));
    EXPECT_EQ(species_name(engine(), species_key_of(0xFFFF4626u)), "Rifle Turret");
}

TEST_F(WriterNames, SeparatorsInNamesBecomeBlanksAndCrDisappears)
{
    member(k_p1, "Tab\tLine\nCar\rriage", 1, false, 4, 55, ":Acc\tount\r.1234");
    feed(npc_name_record(k_boss, k_boss_species, "Boss\twith\nbreaks\r"));
    // The names reach the text only through a fight, which supplies the F and R records checked
    // below.
    fight(100000, 104000);
    const std::string text = build();
    const auto r = records_with(text, "R");
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(r[0].size(), 13u);
    EXPECT_EQ(r[0][2], "Tab Line Carriage");
    // The account also loses its leading colon, besides the TAB and the CR.
    EXPECT_EQ(r[0][12], "Acc ount.1234");
    EXPECT_EQ(records_with(text, "F").at(0).at(1), "Boss with breaks");
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // An LF left in a name would split its record, and the rest of the name would open a line with
    // an unknown code.
    for (const Fields& f : records_of(text))
        EXPECT_TRUE(f[0] == "V" || f[0] == "X" || f[0] == "LG" || f[0] == "T" || f[0] == "S" || f[0] == "FL" ||
                    f[0] == "FG" || f[0] == "PH" || f[0] == "F" || f[0] == "R")
            << f[0];
}

} // namespace
