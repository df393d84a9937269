// The skill-cast history: states, the 1200 ms hit rule (from the entry's creation), the 16 entries,
// names of digits, and nothing recorded while the setting is off or before the load.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "feed/skill_casts.h"
#include "platform/clock.h"

namespace {

// Drives the cast history through its public calls, with a manual clock in place of real time.
// SetUp puts the shared globals (clock, settings, history, last cast time, ready flag) into a
// known state. run then plays timed events through track_own_skill_cast and reads the result back
// with copy_skill_casts as id and state pairs. TearDown puts back only the clock and the settings,
// so each test relies on SetUp for an empty history.
class SkillCasts : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::install_manual_clock(100'000);
        reset_settings_to_defaults();
        g_settings.st_on = 1;
        g_skill_casts_lock_ready = 1;
        std::lock_guard<std::mutex> lock(g_skill_casts_lock);
        g_skill_casts.clear();
        g_last_cast_time = 0;
    }
    void TearDown() override
    {
        platform::remove_manual_clock();
        reset_settings_to_defaults();
    }
    struct Event {
        // Gap since the previous event, not an absolute time: run advances the clock by it before
        // it reports the event.
        uint64_t advance_ms;
        uint32_t id;
        uint8_t activation;
        bool hit;
    };
    // The states after the events, oldest first, as (id, state) pairs.
    static std::vector<std::pair<uint32_t, uint32_t>> run(std::initializer_list<Event> events)
    {
        for (const Event& e : events) {
            platform::manual_clock().advance(e.advance_ms);
            track_own_skill_cast(e.id, "Skill", e.activation, e.hit);
        }
        std::vector<SkillCastEntry> copy;
        uint64_t last = 0;
        copy_skill_casts(copy, last);
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const SkillCastEntry& c : copy)
            out.emplace_back(c.skill_id, c.state);
        return out;
    }
};

using States = std::vector<std::pair<uint32_t, uint32_t>>;

} // namespace

TEST_F(SkillCasts, States)
{
    // Case must stay an aggregate: an initializer_list only points at its elements, and aggregate
    // initialization is what keeps them alive as long as the cases array.
    struct Case {
        const char* name;
        std::initializer_list<Event> events;
        States want;
    };
    const Case cases[] = {
        {"two starts then a finish", {{0, 7, 1, false}, {10, 7, 2, false}, {10, 7, 3, false}}, {{7, 0}, {7, 1}}},
        {"cancel and reset", {{0, 7, 1, false}, {10, 7, 4, false}, {0, 8, 1, false}, {10, 8, 5, false}},
         {{7, 2}, {8, 1}}},
        {"an end without a cast", {{0, 7, 3, false}}, {}},
        {"hit while casting", {{0, 7, 1, false}, {2000, 7, 0, true}}, {{7, 0}}},
        {"hit 1199 ms after the start", {{0, 7, 1, false}, {500, 7, 3, false}, {699, 7, 0, true}}, {{7, 1}}},
        {"hit 1200 ms after the start", {{0, 7, 1, false}, {500, 7, 3, false}, {700, 7, 0, true}}, {{7, 1}, {7, 3}}},
        {"hits of one unseen cast", {{0, 9, 0, true}, {300, 9, 0, true}, {1200, 9, 0, true}}, {{9, 3}, {9, 3}}},
        {"a hit flag is needed", {{0, 9, 0, false}}, {}},
        {"id 0", {{0, 0, 1, false}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework calls SetUp once per test, so each case calls it again to start with an
        // empty history.
        SetUp();
        EXPECT_EQ(run(c.events), c.want);
    }
}

TEST_F(SkillCasts, SixteenNewestNamesAndTheSwitch)
{
    // Seventeen starts into sixteen places: id 1 drops out, which leaves 2 at the front and 17 at
    // the back.
    for (uint32_t id = 1; id <= 17; ++id) {
        platform::manual_clock().advance(5);
        track_own_skill_cast(id, id == 17 ? "4711" : "Name", 1, false);
    }
    std::vector<SkillCastEntry> copy;
    uint64_t last = 0;
    copy_skill_casts(copy, last);
    ASSERT_EQ(copy.size(), 16u);
    EXPECT_EQ(copy.front().skill_id, 2u);
    EXPECT_EQ(copy.back().skill_id, 17u);
    EXPECT_EQ(copy.back().name, "") << "a name of digits only";
    EXPECT_EQ(copy[0].name, "Name");
    // Nothing moved the clock after cast 17, so its time is still the current tick, 100000 + 17 *
    // 5 = 100085.
    EXPECT_EQ(last, platform::tick_ms64());

    g_settings.st_on = 0;
    track_own_skill_cast(99, "x", 1, false);
    g_settings.st_on = 1;
    // The cleared flag stands for the time before the load. It is set again before the copy, so
    // only the recording of id 98 is tested without it.
    g_skill_casts_lock_ready = 0;
    track_own_skill_cast(98, "x", 1, false);
    g_skill_casts_lock_ready = 1;
    copy_skill_casts(copy, last);
    EXPECT_EQ(copy.back().skill_id, 17u);
}
