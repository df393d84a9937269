// What the combat callbacks hand to the encoders: the damage test, the own-hit de-duplication between
// the two feeds, the local feed's sign flip and destinations, joins, and the join replay.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "feed/combat_callbacks.h"
#include "feed/forward_stream.h"
#include "platform/clock.h"
#include "tests/support/fixtures.h"

namespace {

// The names are copied into strings because the pointers in a payload need not outlive the
// callback. After the call, read dst_name and not dst.name, which is still the sender's pointer.
// Fields that a kind does not fill stay zero or empty.
struct Seen {
    char kind; // 'A' agent, 'E' combat, 'C' cast
    ArcCombatEvent ev;
    bool has_dst;
    ArcAgent dst;
    std::string dst_name;
    std::string src_name;
    uint32_t cast_skill;
    bool cast_hit;
    uint8_t cast_activation;
    std::string skill_name; // of a combat event or a cast
};
// Holds the records in the order the sinks were called, so tests may index it as a timeline. A
// count covers what came since the last clear.
std::vector<Seen> g_seen;

// Seen has no source agent, so the source id is kept in ev.src_agent. A missing name, source or
// destination ends up as an empty string here.
void seen_agent(const ArcAgent* src, const ArcAgent* dst)
{
    Seen s{};
    s.kind = 'A';
    s.has_dst = dst != nullptr;
    if (dst) {
        s.dst = *dst;
        s.dst_name = dst->name ? dst->name : "";
    }
    s.src_name = src && src->name ? src->name : "";
    if (src)
        s.ev.src_agent = src->id;
    g_seen.push_back(s);
}

// A destination that exists but has a null name is recorded as "(null)", while a missing
// destination leaves dst_name empty. LocalFeedDestinationChoice relies on that difference.
void seen_combat(const ArcCombatEvent* ev, const ArcAgent* src, const ArcAgent* dst, const char* skill_name)
{
    Seen s{};
    s.kind = 'E';
    s.ev = *ev;
    s.skill_name = skill_name ? skill_name : "";
    s.src_name = src && src->name ? src->name : "";
    s.has_dst = dst != nullptr;
    if (dst) {
        s.dst = *dst;
        s.dst_name = dst->name ? dst->name : "(null)";
    }
    g_seen.push_back(s);
}

void seen_cast(uint32_t skill, const char* name, uint8_t activation, bool hit)
{
    Seen s{};
    s.kind = 'C';
    s.cast_skill = skill;
    s.cast_hit = hit;
    s.cast_activation = activation;
    s.skill_name = name ? name : "";
    g_seen.push_back(s);
}

// Returns copies in arrival order, so a result stays usable after g_seen is cleared.
// CastsComeFromWhicheverFeedCarriesThemAndHitsFromTheSameFeed keeps one across such a clear.
std::vector<Seen> only(char kind)
{
    std::vector<Seen> out;
    for (const Seen& s : g_seen)
        if (s.kind == kind)
            out.push_back(s);
    return out;
}

size_t count(char kind)
{
    size_t n = 0;
    for (const Seen& s : g_seen)
        n += s.kind == kind;
    return n;
}

constexpr uint64_t k_self = 2001;
constexpr uint64_t k_boss = 9001;

// The add-on loaded, with a recorder in place of the encoders.
class CombatCallbacks : public LoadedAddon {
protected:
    // The load has to come first: the recorder and the state set below then replace whatever the
    // load left, and each test starts with no own id and no local hit time.
    void SetUp() override
    {
        LoadedAddon::SetUp();
        load();
        g_seen.clear();
        g_combat_sink = {seen_agent, seen_combat, seen_cast};
        // With inst on, own hits of the local feed are forwarded and their squad copies dropped.
        // Tests of the other mode set it to 0 themselves.
        g_settings.inst = 1;
        g_self_agent_id = 0;
        g_last_local_hit_ms = 0;
        g_tracked_agent_count = 1; // a squad member is known: no replay requests in these tests
    }
    // Undoes SetUp in reverse: the default sink is back before the base class tears down, so
    // nothing sent from there on reaches the recorder.
    void TearDown() override
    {
        g_combat_sink = default_combat_sink();
        g_tracked_agent_count = 0;
        LoadedAddon::TearDown();
    }

    ArcAgent self_src = player_agent(k_self, true);
    ArcAgent boss = npc_agent(k_boss);

    // The payload lives on the stack and is gone when the callback returns, so whatever a test
    // checks later must have been copied by the recorder.
    void squad(const ArcCombatEvent& ev, const ArcAgent* src, const ArcAgent* dst, const char* name = "Skill")
    {
        ArcCombatPayload p{&ev, src, dst, name};
        on_squad_combat_event(&p);
    }
    // The helper does not touch the sign. Callers pass own hits with a negative amount, as the
    // local feed reports them.
    void local(const ArcCombatEvent& ev, const ArcAgent* src, const ArcAgent* dst, const char* name = "Skill")
    {
        ArcCombatPayload p{&ev, src, dst, name};
        on_local_combat_event(&p);
    }
    // Gives the same skill, target and default event time on each call, so own_strike(-1200) on
    // the local feed and own_strike(1200) on the squad feed count as two copies of one hit.
    ArcCombatEvent own_strike(int32_t value) { return EventBuilder().from(k_self).to(k_boss).value(value).skill(5).build(); }
};

} // namespace

// Needs no fixture, as is_damage_hit looks at the event alone. Strikes need a positive value and
// one of the results 0, 1, 2, 5, 8 or 9. Buff events need a positive buff_dmg and a value of zero,
// since a value marks an application and not a tick.
TEST(DamageHit, Table)
{
    struct Case {
        const char* what;
        ArcCombatEvent ev;
        bool hit;
    };
    const Case cases[] = {
        {"normal strike", EventBuilder().value(100).result(0).build(), true},
        {"critical", EventBuilder().value(100).result(1).build(), true},
        {"glancing", EventBuilder().value(100).result(2).build(), true},
        {"block", EventBuilder().value(100).result(3).build(), false},
        {"evade", EventBuilder().value(100).result(4).build(), false},
        {"interrupt", EventBuilder().value(100).result(5).build(), true},
        {"absorb", EventBuilder().value(100).result(6).build(), false},
        {"blind", EventBuilder().value(100).result(7).build(), false},
        {"killing blow", EventBuilder().value(100).result(8).build(), true},
        {"downed", EventBuilder().value(100).result(9).build(), true},
        {"breakbar", EventBuilder().value(100).result(10).build(), false},
        {"result above the table", EventBuilder().value(100).result(40).build(), false},
        {"zero strike", EventBuilder().value(0).build(), false},
        {"negative strike", EventBuilder().value(-100).build(), false},
        {"condition tick", EventBuilder().buff(1).buff_dmg(50).build(), true},
        {"tick with value set (a buff application)", EventBuilder().buff(1).buff_dmg(50).value(3000).build(), false},
        {"tick of zero", EventBuilder().buff(1).buff_dmg(0).build(), false},
        {"state change", EventBuilder().value(100).statechange(8).build(), false},
        {"activation", EventBuilder().value(100).activation(1).build(), false},
        {"buff removal", EventBuilder().buff(1).buff_dmg(50).buffremove(1).build(), false},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the label names the row that
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(is_damage_hit(c.ev), c.hit) << c.what;
}

// Each step is one copy of an own hit from one feed; the table says whether it is handed on.
TEST_F(CombatCallbacks, OwnHitCopiesOfTheTwoFeedsPairOnce)
{
    // The cases fill these fields by position, so their order matters and a new field belongs at
    // the end with a default. A step that changes only the wait still has to spell out skill,
    // target, tick and amount.
    struct Step {
        char feed; // 'L' local, 'S' squad
        // This is the time inside the event, which decides how far apart two copies may be: under
        // 400 ms for strikes and under 1000 ms for ticks. It is independent of wait_ms, which
        // moves the platform clock and tests how long an unpaired copy is kept, less than 8000 ms.
        uint64_t time;
        bool forwarded;
        uint32_t skill = 5;
        uint64_t target = k_boss;
        bool tick = false;    // a condition tick instead of a strike
        int32_t amount = 1200; // the squad feed's amount; the local feed reports it negative
        uint64_t wait_ms = 0;  // the clock moves on before this step
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool inst = true;
    };
    // In "the nearest copy wins", 1290 is 290 ms from the first local hit and 10 ms from the
    // second, so it takes 1300. That leaves 1000 for the copy at 700, 300 ms away. Had 1290 taken
    // 1000, the copy at 700 would face 1300, 600 ms away, and be counted as a new hit. The swapped
    // ticks work the same way: 1600 takes 2100 and 500 takes 1000, leaving two hits in total.
    // Amounts play no part in pairing, as 310 and 287 show.
    const Case cases[] = {
        {"local first, squad copy dropped", {{'L', 1000, true}, {'S', 1000, false}}},
        {"squad first, local copy dropped", {{'S', 1000, true}, {'L', 1000, false}}},
        {"a local-only hit", {{'L', 1000, true}, {'L', 1000, true}}},
        {"a squad-only hit (8 s after a local hit too)",
         {{'L', 1000, true}, {'S', 5000, true}, {'S', 9000, true, 5, k_boss, false, 1200, 8000}}},
        {"condition tick with other amounts",
         {{'L', 1000, true, 736, k_boss, true, 310}, {'S', 1000, false, 736, k_boss, true, 287}}},
        {"event times 399 ms apart pair", {{'L', 1000, true}, {'S', 1399, false}}},
        {"event times 400 ms apart do not", {{'L', 1000, true}, {'S', 1400, true}, {'S', 600, true}}},
        {"other skill or target", {{'L', 1000, true}, {'S', 1000, true, 6}, {'S', 1000, true, 5, 9002}}},
        {"condition ticks 999 ms apart pair (the food's off-cycle ticks)",
         {{'L', 1000, true, 57409, k_boss, true}, {'S', 1999, false, 57409, k_boss, true}}},
        {"condition ticks 1000 ms apart do not",
         {{'L', 1000, true, 736, k_boss, true}, {'S', 2000, true, 736, k_boss, true}}},
        {"ticks that swap partners still count once each",
         {{'L', 1000, true, 57409, k_boss, true},
          {'L', 2100, true, 57409, k_boss, true},
          {'S', 1600, false, 57409, k_boss, true},
          {'S', 500, false, 57409, k_boss, true}}},
        {"a strike and a tick of one id do not pair", {{'L', 1000, true, 736}, {'S', 1000, true, 736, k_boss, true}}},
        {"a copy waits 7999 ms", {{'L', 1000, true}, {'S', 1000, false, 5, k_boss, false, 1200, 7999}}},
        {"but not 8000 ms", {{'S', 1000, true}, {'L', 1000, true, 5, k_boss, false, 1200, 8000}}},
        {"each copy pairs once", {{'L', 1000, true}, {'S', 1000, false}, {'S', 1000, true}}},
        {"the nearest copy wins", {{'L', 1000, true}, {'L', 1300, true}, {'S', 1290, false}, {'S', 700, false}}},
        {"interleaved burst",
         {{'L', 1000, true},
          {'S', 2000, true},
          {'L', 2000, false},
          {'S', 1000, false},
          {'L', 3000, true, 736, k_boss, true},
          {'L', 3000, true},
          {'S', 3000, false},
          {'S', 3000, false, 736, k_boss, true},
          {'S', 4000, true}}},
        {"instant values off: the squad feed carries everything", {{'L', 1000, false}, {'S', 1000, true}}, false},
    };
    for (const Case& c : cases) {
        // Without this, an unpaired copy from the previous case could swallow a step of the next
        // one, as most cases reuse skill 5, the boss and time 1000. The clock is not set back,
        // which is fine because only the time passed between steps matters.
        reset_combat_callback_state(); // what a load does: an empty ring
        g_settings.inst = c.inst;
        g_last_local_hit_ms = 0;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            platform::manual_clock().advance(s.wait_ms);
            // The table holds positive amounts; the local feed's copy is negated here, so the
            // check on the forwarded amount below also proves the sign flip.
            const int32_t amount = s.feed == 'L' ? -s.amount : s.amount;
            EventBuilder b;
            b.from(k_self).to(s.target).skill(s.skill).time(s.time);
            if (s.tick)
                b.buff(1).buff_dmg(amount);
            else
                b.value(amount);
            ArcAgent target = npc_agent(s.target);
            // Cleared for each step, so the count is 0 or 1 for this copy alone. The ring of
            // waiting copies is untouched and carries on through the case.
            g_seen.clear();
            if (s.feed == 'L')
                local(b.build(), &self_src, &target);
            else
                squad(b.build(), &self_src, &target);
            // ASSERT and not EXPECT, because the next lines read the first record, and because
            // after one wrong decision the later steps of the case would pair differently. A
            // failure ends the whole test, including the cases after it.
            ASSERT_EQ(count('E'), s.forwarded ? 1u : 0u) << c.what << ", step " << i;
            if (s.forwarded) {
                const ArcCombatEvent out = only('E')[0].ev;
                // A tick carries its amount in buff_dmg and a strike in value. The unary plus
                // makes a temporary, so the macro does not bind a reference to the event's own
                // field.
                EXPECT_EQ(s.tick ? +out.buff_dmg : +out.value, s.amount) << c.what << ", step " << i;
            }
        }
    }
}

// A local hit that is not forwarded must not be left waiting for a partner: the squad copy would
// then be dropped as well and the hit would be lost from both feeds. The own id is still learned
// from such a hit.
TEST_F(CombatCallbacks, LocalHitsNotForwardedLeaveTheSquadCopyAlone)
{
    ArcAgent friend_player = player_agent(3002);
    local(EventBuilder().from(k_self).to(3002).value(-50).skill(5).build(), &self_src, &friend_player);
    EXPECT_EQ(count('E'), 0u);
    EXPECT_EQ(g_self_agent_id.load(), k_self);
    EXPECT_EQ(g_last_local_hit_ms.load(), 0u) << "only a forwarded local hit stamps the time";
    squad(EventBuilder().from(k_self).to(3002).value(50).skill(5).build(), &self_src, &friend_player);
    EXPECT_EQ(count('E'), 1u);
}

// Only events that pass is_damage_hit take part in the pairing. The local strike sent first makes
// the own id known and leaves a copy waiting, so the events are tested with de-duplication at
// work.
TEST_F(CombatCallbacks, NonDamageEventsOfTheLocalPlayerAlwaysPassTheSquadFeed)
{
    local(own_strike(-1200), &self_src, &boss);
    const ArcCombatEvent events[] = {
        EventBuilder().from(k_self).to(k_self).buff(1).value(3000).skill(740).build(), // boon application
        EventBuilder().from(k_self).statechange(1).build(),
        EventBuilder().from(k_self).to(k_boss).value(500).result(3).build(),
        EventBuilder().from(k_self).to(k_boss).value(500).result(10).build(),
        EventBuilder().from(k_self).to(k_boss).value(0).build(),
    };
    // Drops the record of the strike, so that the final count covers the squad events alone.
    g_seen.clear();
    for (const ArcCombatEvent& ev : events)
        squad(ev, &self_src, &boss);
    EXPECT_EQ(count('E'), std::size(events));
}

TEST_F(CombatCallbacks, LocalFeedStrikeArrivesPositiveAndTheSquadCopyIsDropped)
{
    local(own_strike(-1200), &self_src, &boss);
    ASSERT_EQ(count('E'), 1u);
    EXPECT_EQ(+only('E')[0].ev.value, 1200);
    EXPECT_EQ(g_self_agent_id.load(), k_self);
    // Exact equality works because the test does not advance the manual clock between the hit and
    // this check.
    EXPECT_EQ(g_last_local_hit_ms.load(), platform::tick_ms64());

    // For a tick the flip applies to buff_dmg, and value has to stay 0: with any other value the
    // encoders would be given a buff application.
    ArcCombatEvent tick = EventBuilder().from(k_self).to(k_boss).buff(1).buff_dmg(-300).skill(736).build();
    local(tick, &self_src, &boss);
    ASSERT_EQ(count('E'), 2u);
    EXPECT_EQ(+only('E')[1].ev.buff_dmg, 300);
    EXPECT_EQ(+only('E')[1].ev.value, 0);

    // The strike from the start of the test is still waiting although a tick was forwarded in
    // between, so this copy finds it and the count stays at 2.
    squad(own_strike(1200), &self_src, &boss);
    EXPECT_EQ(count('E'), 2u);
}

TEST_F(CombatCallbacks, LocalFeedDestinationChoice)
{
    // The squad feed teaches the species of an NPC the local feed later names without an NPC agent.
    ArcAgent ally = player_agent(3001);
    // The teaching hit comes from another player, so it is neither an own hit nor able to set the
    // own id.
    ArcCombatEvent teach = EventBuilder().from(3001).to(9100).value(10).build();
    ArcAgent npc = npc_agent(9100, 16199, "Golem");
    squad(teach, &ally, &npc);
    g_seen.clear();

    // The agent has prof and elite 0, so by itself it looks like a player and not an NPC. The id
    // 9100 is looked up in what the squad feed taught, and the forwarded destination gets species
    // 16199 and the non-player mark while keeping its name.
    ArcAgent as_player{"Golem", 9100, 0, 0, 0, 0};
    ArcCombatEvent known = EventBuilder().from(k_self).to(9100).value(-50).build();
    local(known, &self_src, &as_player);
    ASSERT_EQ(count('E'), 1u);
    EXPECT_EQ(only('E').back().dst.prof, 16199u);
    EXPECT_EQ(only('E').back().dst.elite, k_arc_non_player);
    EXPECT_EQ(only('E').back().dst_name, "Golem");

    // Looks the same to the callback as the case before, except that the id 3002 was never taught
    // as an NPC. That alone keeps the hit from being forwarded.
    ArcAgent friend_player = player_agent(3002);
    local(EventBuilder().from(k_self).to(3002).value(-50).build(), &self_src, &friend_player);
    EXPECT_EQ(count('E'), 1u) << "an own hit on a player is not forwarded";

    local(EventBuilder().from(k_self).to(9200).value(-50).iff(1).build(), &self_src, nullptr);
    ASSERT_EQ(count('E'), 2u);
    EXPECT_EQ(only('E').back().dst.prof, 0u);
    EXPECT_EQ(only('E').back().dst_name, "(null)");

    local(EventBuilder().from(k_self).to(9300).value(-50).iff(0).build(), &self_src, nullptr);
    EXPECT_EQ(count('E'), 2u) << "no destination, not a foe";

    local(EventBuilder().from(k_self).to(k_boss).value(-50).build(), &self_src, &boss);
    EXPECT_EQ(count('E'), 3u) << "an NPC destination is used as it is";
}

// With inst off the squad feed carries the combat events, so a local hit must not be forwarded too
// or it would count twice. It still goes to the cast sink, with the hit flag set for damage and
// clear for an activation.
TEST_F(CombatCallbacks, LocalFeedOnlyFeedsCastsWithInstantValuesOff)
{
    g_settings.inst = 0;
    local(own_strike(-1200), &self_src, &boss);
    EXPECT_EQ(count('E'), 0u);
    ASSERT_EQ(count('C'), 1u);
    EXPECT_TRUE(g_seen[0].cast_hit);

    g_seen.clear();
    local(EventBuilder().from(k_self).to(k_boss).skill(5).activation(1).build(), &self_src, &boss);
    local(EventBuilder().from(k_self).statechange(1).build(), &self_src, nullptr);
    ASSERT_EQ(count('C'), 1u) << "state changes never reach the cast history";
    EXPECT_FALSE(g_seen[0].cast_hit);
}

TEST_F(CombatCallbacks, LocalFeedIgnoresWhatIsNotAnOwnDamageHit)
{
    ArcAgent other = player_agent(3001, false);
    // Each row breaks one condition of a forwardable own hit. The positive strike is dropped
    // because the local feed reports damage dealt as negative.
    const struct {
        const char* what;
        ArcCombatEvent ev;
        const ArcAgent* src;
    } cases[] = {
        {"not the local player", EventBuilder().from(3001).to(k_boss).value(-100).build(), &other},
        {"positive strike", EventBuilder().from(k_self).to(k_boss).value(100).build(), &self_src},
        {"on itself", EventBuilder().from(k_self).to(k_self).value(-100).build(), &self_src},
        {"tick with value", EventBuilder().from(k_self).to(k_boss).buff(1).buff_dmg(-5).value(10).build(), &self_src},
        {"activation", EventBuilder().from(k_self).to(k_boss).value(-100).activation(1).build(), &self_src},
        {"removal", EventBuilder().from(k_self).to(k_boss).value(-100).buffremove(1).build(), &self_src},
    };
    for (const auto& c : cases) {
        g_seen.clear();
        local(c.ev, c.src, &boss);
        EXPECT_EQ(count('E'), 0u) << c.what;
    }
    // A payload without an event is an agent notification. The local feed passes none of them on,
    // and a null payload is ignored without being read.
    ArcCombatPayload notification{nullptr, &self_src, &boss, nullptr};
    on_local_combat_event(&notification);
    on_local_combat_event(nullptr);
    EXPECT_EQ(count('A'), 0u);
}

TEST_F(CombatCallbacks, AgentNotificationsAreAllEncoded)
{
    ArcAgent src{"Char", 2001, 1, 0, 0, 0};
    ArcAgent dst{"acc.1234", 101, 1, 62, 1, 2};
    // A null event is what marks the payload as an agent notification. The destination may be
    // missing too, and the second notification must reach the sink with it still null.
    ArcCombatPayload add{nullptr, &src, &dst, nullptr};
    on_squad_combat_event(&add);
    ArcAgent target{"Boss", 9001, 1, 5, 0, 0};
    ArcCombatPayload target_change{nullptr, &target, nullptr, nullptr};
    on_squad_combat_event(&target_change);
    ASSERT_EQ(count('A'), 2u);
    EXPECT_EQ(g_seen[0].dst_name, "acc.1234");
    EXPECT_FALSE(g_seen[1].has_dst);
    EXPECT_EQ(g_arcdps_seen.load(), 1);
    EXPECT_EQ(g_arcdps_present.load(), 1);
}

TEST_F(CombatCallbacks, JoinPayloads)
{
    // Builds a fresh valid payload for each use, so a case changes just the field it is about.
    // team and subgroup differ (7 and 3) to show which one is carried over.
    auto join = [] {
        ArcAgentUpdate u{};
        std::strcpy(u.account, "acc.1234");
        std::strcpy(u.character, "Char Name");
        u.id = 2001;
        u.instance_id = 101;
        u.added = 1;
        u.self = 1;
        u.prof = 6;
        u.elite = 56;
        u.team = 7;
        u.subgroup = 3;
        return u;
    };
    ArcAgentUpdate good = join();
    on_agent_join_event(&good);
    ASSERT_EQ(count('A'), 1u);
    EXPECT_EQ(g_seen[0].src_name, "Char Name");
    EXPECT_EQ(g_seen[0].dst_name, "acc.1234");
    // The destination takes the instance id (101) and not the agent id (2001), and its team is the
    // subgroup (3) and not the payload's team (7).
    EXPECT_EQ(g_seen[0].dst.id, 101u);
    EXPECT_EQ(g_seen[0].dst.prof, 6u);
    EXPECT_EQ(g_seen[0].dst.elite, 56u);
    EXPECT_EQ(g_seen[0].dst.team, 3u);

    ArcAgentUpdate full = join();
    // Fills 64 bytes and leaves no terminator among them. The name has to be bounded by its
    // length, since a plain string read would run on into the fields behind it.
    std::memset(full.character, 'x', 64);
    g_seen.clear();
    on_agent_join_event(&full);
    ASSERT_EQ(count('A'), 1u);
    EXPECT_EQ(g_seen[0].src_name, std::string(64, 'x'));

    // Each entry breaks one requirement: an account name, a character name, added set, target
    // clear and a non-zero id. One of them failing is enough for the join to be ignored.
    ArcAgentUpdate bad[5] = {join(), join(), join(), join(), join()};
    bad[0].account[0] = 0;
    bad[1].character[0] = 0;
    bad[2].added = 0;
    bad[3].target = 1;
    bad[4].id = 0;
    g_seen.clear();
    for (ArcAgentUpdate& u : bad)
        on_agent_join_event(&u);
    on_agent_join_event(nullptr);
    EXPECT_EQ(count('A'), 0u);
    // The rejected and null joins have to lower the counter as well as the accepted ones, so it
    // must be back at 0 whichever way the callback returned.
    EXPECT_EQ(g_join_callbacks_in_flight.load(), 0);
}

TEST_F(CombatCallbacks, NpcSpeciesMapStopsAtItsCap)
{
    ArcAgent ally = player_agent(3001);
    const size_t start = npc_species_count();
    // Runs on the count and not on a fixed number of ids, so entries already in the map do no
    // harm. It ends only because each new NPC id adds an entry.
    for (uint64_t id = 1; npc_species_count() < k_npc_species_cap; ++id) {
        ArcAgent npc = npc_agent(100000 + id, 7);
        squad(EventBuilder().from(3001).to(100000 + id).value(1).build(), &ally, &npc);
    }
    EXPECT_GE(k_npc_species_cap, start);
    uint64_t packed = 0;
    ASSERT_TRUE(find_npc_species(100001, packed));
    // The species sits in the upper 32 bits of the packed value.
    EXPECT_EQ(packed >> 32, 7u);
    // A full map refuses a changed species for a known id just as it refuses a new id: 100001
    // stays at 7 and not 99, and 999999999 is not found.
    ArcAgent changed = npc_agent(100001, 99);
    squad(EventBuilder().from(3001).to(100001).value(1).build(), &ally, &changed);
    ArcAgent fresh = npc_agent(999999999, 5);
    squad(EventBuilder().from(3001).to(999999999).value(1).build(), &ally, &fresh);
    EXPECT_EQ(npc_species_count(), k_npc_species_cap);
    ASSERT_TRUE(find_npc_species(100001, packed));
    EXPECT_EQ(packed >> 32, 7u) << "a full map no longer updates";
    EXPECT_FALSE(find_npc_species(999999999, packed));
}

TEST_F(CombatCallbacks, JoinReplayAtMostEveryTenSecondsWhileNoSquadMemberIsKnown)
{
    // Overrides the 1 from SetUp, which would suppress the requests this test counts.
    g_tracked_agent_count = 0;
    auto replays = [&] {
        size_t n = 0;
        for (const std::string& c : test_loader_calls(loader))
            n += c == "event_raise EV_REPLAY_ARCDPS_SQUAD_JOIN null";
        return n;
    };
    const size_t at_load = replays();
    ASSERT_EQ(at_load, 1u);
    ArcAgent ally = player_agent(3001);
    const ArcCombatEvent ev = EventBuilder().from(3001).to(k_boss).value(1).build();
    squad(ev, &ally, &boss);
    EXPECT_EQ(replays(), 1u) << "within 10 s of the load's request";
    platform::manual_clock().advance(9999);
    squad(ev, &ally, &boss);
    EXPECT_EQ(replays(), 1u);
    // Completes exactly 10000 ms since the load's request, and that is enough. The first event now
    // raises the second request and restarts the interval, so the next event at the same clock
    // time raises none.
    platform::manual_clock().advance(1);
    squad(ev, &ally, &boss);
    squad(ev, &ally, &boss);
    EXPECT_EQ(replays(), 2u);
    EXPECT_EQ(count('E'), 4u) << "the events themselves are processed regardless";
    g_tracked_agent_count = 1;
    platform::manual_clock().advance(60000);
    squad(ev, &ally, &boss);
    EXPECT_EQ(replays(), 2u) << "no requests once a squad member is cached";
}

TEST_F(CombatCallbacks, SquadFeedLearnsTheOwnIdFromTheSelfFlag)
{
    ArcAgent ally = player_agent(3001);
    squad(EventBuilder().from(3001).to(k_boss).value(10).build(), &ally, &boss);
    EXPECT_EQ(g_self_agent_id.load(), 0u);
    // A state change is no damage, so this shows that the id is taken before the damage test. The
    // ally's events around it lack the self flag and neither set nor replace the id.
    squad(EventBuilder().from(k_self).to(k_boss).value(0).statechange(1).build(), &self_src, &boss);
    EXPECT_EQ(g_self_agent_id.load(), k_self) << "any event of the own agent teaches the id";
    squad(EventBuilder().from(3001).to(k_boss).value(10).build(), &ally, &boss);
    EXPECT_EQ(g_self_agent_id.load(), k_self);
}

// [SECTION] Casts from either feed ------------------------------------------------------------------

TEST_F(CombatCallbacks, CastsComeFromWhicheverFeedCarriesThemAndHitsFromTheSameFeed)
{
    // Before any cast: hits from the local feed, as always.
    local(own_strike(-100), &self_src, &boss);
    // The squad copy gives no cast record here, so the hit is checked once, from the local feed.
    squad(own_strike(100), &self_src, &boss);
    ASSERT_EQ(count('C'), 1u);
    EXPECT_TRUE(only('C')[0].cast_hit);

    // The squad feed carries a cast: its starts and ends go on, and from now on its hits too.
    g_seen.clear();
    const ArcCombatEvent start = EventBuilder().from(k_self).to(k_boss).skill(7).activation(1).build();
    const ArcCombatEvent finish = EventBuilder().from(k_self).to(k_boss).skill(7).activation(3).build();
    squad(start, &self_src, &boss);
    local(EventBuilder().from(k_self).to(k_boss).value(-100).skill(7).build(), &self_src, &boss);
    squad(EventBuilder().from(k_self).to(k_boss).value(100).skill(7).build(), &self_src, &boss);
    squad(finish, &self_src, &boss);
    squad(EventBuilder().from(2002).to(k_boss).skill(8).activation(1).build(), &boss, &boss); // not own
    std::vector<Seen> casts = only('C');
    // The four records are the start, the local hit, the squad hit and the end. The local hit is
    // still reported but with its hit flag clear, and the cast of agent 2002 is not reported at
    // all.
    ASSERT_EQ(casts.size(), 4u);
    EXPECT_EQ(casts[0].cast_activation, 1);
    EXPECT_FALSE(casts[1].cast_hit) << "the local copy of the hit is not checked against the squad's casts";
    EXPECT_TRUE(casts[2].cast_hit);
    EXPECT_EQ(casts[2].cast_skill, 7u);
    EXPECT_EQ(casts[3].cast_activation, 3);

    // The local feed carries casts: it is followed alone, and the squad feed's copies are dropped.
    g_seen.clear();
    local(start, &self_src, &boss);
    squad(start, &self_src, &boss);
    squad(EventBuilder().from(k_self).to(k_boss).value(100).skill(7).build(), &self_src, &boss);
    local(EventBuilder().from(k_self).to(k_boss).value(-100).skill(7).build(), &self_src, &boss);
    casts = only('C');
    // Only the local start and the local hit remain. The squad hit arrives before the local one
    // and is still ignored, so the choice rests on which feed is followed and not on arrival
    // order.
    ASSERT_EQ(casts.size(), 2u);
    EXPECT_EQ(casts[0].cast_activation, 1);
    EXPECT_TRUE(casts[1].cast_hit);
}

// [SECTION] Name bounds -----------------------------------------------------------------------------

TEST_F(CombatCallbacks, NamesAreCutAtIntakeToWhatARecordCarries)
{
    const std::string huge(1 << 20, 'n');
    // 255 characters is the longest name kept. The last event uses names of exactly this length,
    // which must pass uncut.
    const std::string kept(255, 'n');
    ArcAgent src = player_agent(k_self, true, huge.c_str());
    ArcAgent dst = npc_agent(k_boss, 15438, huge.c_str());
    ArcAgent fits = npc_agent(k_boss, 15438, kept.c_str());

    squad(EventBuilder().from(k_self).to(k_boss).skill(7).activation(1).build(), &src, &dst, huge.c_str());
    local(EventBuilder().from(k_self).to(k_boss).value(-100).skill(9).build(), &src, &dst, huge.c_str());
    ArcCombatPayload notification{nullptr, &src, &dst, huge.c_str()};
    on_squad_combat_event(&notification);
    squad(EventBuilder().from(k_self).to(k_boss).value(5).skill(10).build(), &src, &fits, kept.c_str());

    // The three combat events each give a cast record and a combat record, and the notification
    // gives the one agent record. The strikes use skills 9 and 10, so they do not pair and neither
    // is dropped.
    ASSERT_EQ(count('C'), 3u);
    ASSERT_EQ(count('E'), 3u);
    ASSERT_EQ(count('A'), 1u);
    for (const Seen& s : g_seen) {
        SCOPED_TRACE(std::string(1, s.kind));
        // Agent records carry no skill name and cast records carry no agents, so each kind is
        // checked only for the names it has.
        if (s.kind != 'A') {
            EXPECT_EQ(s.skill_name, kept);
        }
        if (s.kind != 'C') {
            EXPECT_EQ(s.src_name, kept);
            EXPECT_EQ(s.dst_name, kept);
        }
    }
    // The caller's own agents stay as they were.
    EXPECT_EQ(std::strlen(src.name), huge.size());
    EXPECT_EQ(std::strlen(dst.name), huge.size());
}
