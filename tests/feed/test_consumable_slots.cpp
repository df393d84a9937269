// Food and utility slots from the buff events, the built-in table, the published slot map and the
// buff names of the raid check.
#include <map>
#include <string>

#include "feed/consumable_slots.h"
#include "feed/design_maps.h"
#include "tests/feed/record_builder.h"

namespace {

// The ids differ in what the table holds for them: 9733 is a food with a name, 9734 a food whose
// name has to come from the stream, 9963 a utility item, and 4242 has no row at all until a test
// publishes a slot for it.
constexpr uint32_t k_stirfry = 9733, k_other_food = 9734, k_stone = 9963, k_unlisted = 4242;

// Each test feeds records into the engine and then reads the slots the engine keeps for each
// agent. k_p1 is in the squad from the start, because slots are kept for squad members only.
class ConsumableSlots : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The published map is a global outside the engine, so it is emptied before and after each
        // test. Otherwise ids published by one test would fill slots in the next.
        publish_buff_slot_map({});
        feed(squad_add(k_p1, "Eins"));
    }
    void TearDown() override
    {
        publish_buff_slot_map({});
        EngineTest::TearDown();
    }
    // Applications name the receiver in dst, while removals and state change 18 name the holder in
    // src, so callers swap the two agents. The duration of an application travels in value.
    static Combat buff_event(uint64_t t, uint64_t src, uint64_t dst, uint32_t buff, int32_t value,
                             uint8_t statechange = 0, uint8_t remove = 0)
    {
        Combat c = Combat().at(t).from(src).sk(buff).val(value).state(statechange);
        c.dst = dst;
        c.buff = 1;
        c.buffremove = remove;
        return c;
    }
    // Copies the time in value into buff_dmg as well, which makes a removal look like one that
    // carries damage. The record is taken by value, so the caller's own stays as it was.
    static Combat taken_off(Combat c)
    {
        c.buff_dmg = c.value;
        return c;
    }
    // Uses find, not operator[], so that reading creates no entry. An agent without an entry reads
    // the same as one with an empty slot.
    BuffSlot slot(uint64_t agent, int32_t which)
    {
        auto it = engine().consumable_slots.find(agent);
        return it == engine().consumable_slots.end() ? BuffSlot{} : it->second[size_t(which)];
    }
};

TEST(ConsumableTable, SortedWithTheExpectedRows)
{
    size_t food = 0, utility = 0;
    for (size_t i = 0; i < k_consumable_count; ++i) {
        // The strict comparison also rules out duplicate ids. Each row with a slot other than 0
        // counts as utility, so the two sums cover the whole table: 433 + 179 = 612 rows.
        if (i > 0) {
            ASSERT_LT(k_consumable_table[i - 1].buff_id, k_consumable_table[i].buff_id) << i;
        }
        (k_consumable_table[i].slot == 0 ? food : utility) += 1;
    }
    EXPECT_EQ(food, 433u);
    EXPECT_EQ(utility, 179u);
    struct Telling {
        uint32_t id;
        int32_t slot;
        const char* name;
    };
    // A null name stands for a row that gives a slot but no name. It is compared as "(none)",
    // since a std::string must not be built from a null pointer.
    const Telling rows[] = {{937, 0, "Nourishment (Guild Banquet Table)"}, {9733, 0, "Bowl of Simple Stirfry"},
                            {9963, 1, "Superior Sharpening Stone"},       {79575, 1, "Super Sharpening Polygon"},
                            {81331, 1, "Dismounted"},                      {80194, 0, nullptr},
                            {9830, 1, nullptr}};
    for (const Telling& t : rows) {
        const ConsumableRow* r = find_consumable_row(t.id);
        ASSERT_NE(r, nullptr) << t.id;
        EXPECT_EQ(r->slot, t.slot) << t.id;
        EXPECT_EQ(r->name ? std::string(r->name) : std::string("(none)"), t.name ? t.name : "(none)");
    }
    // Apart from 0 these are direct neighbours of listed ids, such as 936 before 937, so a lookup
    // that settles for the nearest row fails here.
    for (uint32_t absent : {0u, 936u, 9735u, 9831u, 81332u})
        EXPECT_EQ(find_consumable_row(absent), nullptr) << absent;
}

TEST_F(ConsumableSlots, EventsFillAndEmptyTheSlots)
{
    struct Step {
        const char* what;
        Combat ev;
        BuffSlot food;
        BuffSlot utility;
    };
    // All steps run on one engine and each starts from the slots the one before left, so their
    // order matters. The last two columns are the complete expected state: {k_stirfry, 100,
    // 1800000} is the buff, the event time and 30 minutes in milliseconds, and {} is an empty
    // slot.
    const Step steps[] = {
        {"an application fills the food slot", buff_event(100, k_p2, k_p1, k_stirfry, 1800000), {k_stirfry, 100, 1800000}, {}},
        {"value 0 changes nothing", buff_event(200, k_p2, k_p1, k_other_food, 0), {k_stirfry, 100, 1800000}, {}},
        {"a second food replaces the first", buff_event(300, k_p2, k_p1, k_other_food, 600000), {k_other_food, 300, 600000}, {}},
        {"state change 18 applies to the source", buff_event(400, k_p1, 0, k_stone, 3600000, 18), {k_other_food, 300, 600000}, {k_stone, 400, 3600000}},
        {"a single-stack removal keeps the slot", buff_event(500, k_p1, 0, k_stone, 0, 0, 2), {k_other_food, 300, 600000}, {k_stone, 400, 3600000}},
        {"removing another buff of the slot keeps it", buff_event(600, k_p1, 0, k_stirfry, 0, 0, 1), {k_other_food, 300, 600000}, {k_stone, 400, 3600000}},
        {"removing the slot's buff empties it", buff_event(700, k_p1, 0, k_other_food, 0, 0, 1), {}, {k_stone, 400, 3600000}},
        {"state change 72 removes from the source", buff_event(800, k_p1, 0, k_stone, 0, 72), {}, {}},
        {"state change 69 applies to the destination", buff_event(900, k_p2, k_p1, k_stone, 5000, 69), {}, {k_stone, 900, 5000}},
        {"an unlisted buff is ignored", buff_event(1000, k_p2, k_p1, k_unlisted, 5000), {}, {k_stone, 900, 5000}},
        {"a removal that took time off (buff_dmg set) empties the slot", taken_off(buff_event(1100, k_p1, 0, k_stone, 4100, 0, 1)), {}, {}},
        {"a late application wrapped in state change 41 fills the slot", buff_event(1200, k_p2, k_p1, k_stirfry, 900000, 41), {k_stirfry, 1200, 900000}, {}},
        {"a late removal wrapped in state change 41 empties it", buff_event(1300, k_p1, 0, k_stirfry, 0, 41, 1), {}, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        feed(s.ev);
        // Both slots are checked after each step, so an event that also disturbs the other slot is
        // caught.
        for (int which : {0, 1}) {
            const BuffSlot want = which == 0 ? s.food : s.utility;
            const BuffSlot have = slot(k_p1, which);
            EXPECT_EQ(have.buff_id, want.buff_id) << "slot " << which;
            EXPECT_EQ(have.applied_time, want.applied_time) << "slot " << which;
            EXPECT_EQ(have.duration_ms, want.duration_ms) << "slot " << which;
        }
    }
    // Not a squad member: no slots at all.
    feed(buff_event(100, k_p1, k_p3, k_stirfry, 1000));
    // Asks the map itself, because slot() would return an empty slot for a missing entry and for
    // an empty one alike.
    EXPECT_FALSE(engine().consumable_slots.count(k_p3));
}

TEST_F(ConsumableSlots, ALongSessionKeepsShowingTheSquadsFood)
{
    // Members come and go with new agent ids, each with food, far past the cap of agents with slots.
    for (uint64_t i = 0; i < k_max_consumable_agents + 100; ++i) {
        feed(squad_add(100000 + i, "Gast"));
        feed(buff_event(100, 100000 + i, 100000 + i, k_stirfry, 1800000));
        feed(squad_remove(100000 + i));
    }
    EXPECT_LE(engine().consumable_slots.size(), k_max_consumable_agents);
    EXPECT_EQ(slot(k_p1, 0).buff_id, 0u);
    feed(buff_event(200, k_p1, k_p1, k_other_food, 600000));
    EXPECT_EQ(slot(k_p1, 0).buff_id, k_other_food) << "a current member always gets its slots";
    feed(squad_add(999999, "Neu"));
    feed(buff_event(300, 999999, 999999, k_stirfry, 600000));
    EXPECT_EQ(slot(999999, 0).buff_id, k_stirfry);
}

TEST_F(ConsumableSlots, PublishedSlotsAddIdsButNeverOverrideTheTable)
{
    // 4242 is new and goes to utility. 9733 is already a food in the table and stays one. The
    // slots -1 and 7 lie outside the pair 0 and 1, so their later events at time 200 must not
    // replace what the first two stored.
    publish_buff_slot_map({{k_unlisted, 1}, {k_stirfry, 1}, {4343, -1}, {4444, 7}});
    EXPECT_FALSE(g_buff_slot_map_empty.load());
    feed(buff_event(100, k_p2, k_p1, k_unlisted, 1000));
    feed(buff_event(100, k_p2, k_p1, k_stirfry, 2000));
    feed(buff_event(200, k_p2, k_p1, 4343, 3000));
    feed(buff_event(200, k_p2, k_p1, 4444, 3000));
    EXPECT_EQ(slot(k_p1, 1).buff_id, k_unlisted);
    EXPECT_EQ(slot(k_p1, 0).buff_id, k_stirfry);

    // Publishing the global itself changes nothing; an empty map sets the flag again.
    publish_buff_slot_map(g_buff_slot_map);
    // The argument was the global itself, so clearing it before reading the argument would leave
    // nothing. The count of 4 also shows that the entries with slots -1 and 7 are stored and only
    // turned away when an event uses them.
    EXPECT_EQ(g_buff_slot_map.size(), 4u);
    publish_buff_slot_map({});
    EXPECT_TRUE(g_buff_slot_map_empty.load());
    feed(buff_event(300, k_p2, k_p1, k_unlisted, 9000));
    // With the map emptied, 4242 is unknown again and the event at 300 is ignored. The slot filled
    // at 100 stays, as emptying the map does not touch slots already set.
    EXPECT_EQ(slot(k_p1, 1).applied_time, 100);

    // The name map gets the same check of being published from itself. The test empties it at its
    // end because TearDown clears only the slot map.
    publish_custom_name_map({{99, "Label"}});
    EXPECT_EQ(g_custom_name_map.at(99), "Label");
    publish_custom_name_map(g_custom_name_map);
    EXPECT_EQ(g_custom_name_map.size(), 1u);
    publish_custom_name_map({});
}

TEST_F(ConsumableSlots, BuffNamesFromTheTableTheStreamOrTheId)
{
    // All three names are streamed so that the precedence shows: the table's name wins, then the
    // streamed one, and an id with neither, such as 9735, is written as a number.
    feed(skill_name_record(k_other_food, "Learned Food"));
    feed(skill_name_record(k_unlisted, "Streamed"));
    feed(skill_name_record(k_stirfry, "Not This"));
    EXPECT_EQ(lookup_buff_name(engine(), k_stirfry), "Bowl of Simple Stirfry");
    EXPECT_EQ(lookup_buff_name(engine(), k_other_food), "Learned Food");
    EXPECT_EQ(lookup_buff_name(engine(), k_unlisted), "Streamed");
    EXPECT_EQ(lookup_buff_name(engine(), 9735), "Buff #9735");
}

} // namespace
