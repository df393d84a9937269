// Boon and condition trackers through the record intake: stacking and caps, the duration queue,
// overstack and extensions, removals, activations, crediting the running fight, cleanse counting,
// pruning and the caps on what comes from outside.
#include <algorithm>
#include <vector>

#include "feed/buff_tracking.h"
#include "feed/live_engine_hooks.h"
#include "tests/feed/record_builder.h"

namespace {

constexpr uint32_t k_might = 740, k_fury = 725, k_quickness = 1187;

class BuffTracking : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        add_the_squad();
    }
    void add_the_squad()
    {
        feed(squad_add(k_p1, "Eins"));
        feed(squad_add(k_p2, "Zwei"));
    }
    // A new engine with the squad of two, for each case of a table.
    void fresh_engine()
    {
        destroy_live_engine();
        create_live_engine();
        add_the_squad();
    }

    // An ordinary application event: src puts the buff on dst.
    static Combat application(uint64_t t, uint64_t src, uint64_t dst, uint32_t buff, int32_t duration,
                              uint32_t overstack = 0)
    {
        Combat c = Combat().at(t).from(src).sk(buff).val(duration);
        c.dst = dst;
        c.buff = 1;
        c.overstack = overstack;
        return c;
    }
    // An ordinary removal event: `lost` loses the buff, `remover` removes it.
    static Combat removal(uint64_t t, uint64_t lost, uint64_t remover, uint32_t buff, uint8_t kind, int32_t removed,
                          uint8_t iff = 0)
    {
        Combat c = Combat().at(t).from(lost).sk(buff).val(removed);
        c.dst = remover;
        c.buff = 1;
        c.buffremove = kind;
        c.iff = iff;
        return c;
    }
    void apply(uint64_t t, uint64_t src, uint64_t dst, uint32_t buff, int32_t duration, uint32_t overstack = 0)
    {
        feed(application(t, src, dst, buff, duration, overstack));
    }

    const BuffTrack* track(uint64_t agent, uint32_t buff)
    {
        auto it = engine().buff_trackers.find(BuffTrackKey{agent, buff});
        return it == engine().buff_trackers.end() ? nullptr : &it->second;
    }
    std::vector<int64_t> time_left(uint64_t agent, uint32_t buff)
    {
        std::vector<int64_t> out;
        if (const BuffTrack* t = track(agent, buff))
            for (const BuffStack& s : t->stacks)
                out.push_back(s.time_left);
        return out;
    }
    BuffUptime boon(uint64_t agent, uint32_t buff)
    {
        const FightRecord* f = running();
        if (!f || !f->boon_uptime.count(agent) || !f->boon_uptime.at(agent).count(buff))
            return {};
        return f->boon_uptime.at(agent).at(buff);
    }
    // The trackers run forward to t. A running fight books only its own time, up to its last squad
    // hit: the squad goes on hitting (every 5 s, p1 on the boss) up to t first.
    void run_to(uint64_t t)
    {
        if (const FightRecord* f = running())
            for (uint64_t at = uint64_t(f->end) + 5000; f && f->end < int64_t(t); at += 5000, f = running())
                strike(std::min(at, t), k_p1, 1);
        prune_condition_trackers(engine(), int64_t(t));
    }
    // The stack count the engine keeps against its cap, recounted.
    size_t counted_stacks()
    {
        size_t n = 0;
        for (const auto& [key, t] : engine().buff_trackers)
            n += t.stacks.size();
        return n;
    }
};

TEST_F(BuffTracking, IntensityStacksKeepTheirCapAndDropTheShortest)
{
    strike(1000, k_p1, 10);
    // 30 Might stacks of rising length: the five shortest are dropped, one per application.
    for (int i = 0; i < 30; ++i)
        apply(1000, k_p1, k_p1, k_might, 1000 + 100 * i);
    std::vector<int64_t> left = time_left(k_p1, k_might);
    ASSERT_EQ(left.size(), 25u);
    EXPECT_EQ(left.front(), 1500);
    EXPECT_EQ(left.back(), 3900);

    // Equal lengths: the first of them goes. p2's stacks come after p1's five short ones.
    strike(1000, k_p2, 10);
    for (int i = 0; i < 25; ++i)
        apply(1000, k_p2, k_p2, k_might, 5000);
    apply(1000, k_p1, k_p2, k_might, 5000);
    const BuffTrack* t = track(k_p2, k_might);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->stacks.size(), 25u);
    EXPECT_EQ(t->stacks.back().source, k_p1);
    EXPECT_EQ(t->stacks.front().source, k_p2);

    // Running forward 2000 ms: uptime is the time at least one stack ran, stack time the sum.
    run_to(3000);
    const BuffUptime up = boon(k_p2, k_might);
    EXPECT_EQ(up.uptime_ms, 2000);
    EXPECT_EQ(up.stack_ms, 25 * 2000);
    EXPECT_EQ(running()->boon_by_source.at(k_p1).at(BuffTargetKey{k_might, k_p2}), 2000);
    EXPECT_EQ(running()->buff_time, 3000);
    EXPECT_EQ(engine().buff_stack_count, counted_stacks());
}

TEST_F(BuffTracking, DurationQueueRunsOneStackAtATime)
{
    strike(1000, k_p1, 10);
    for (int i = 0; i < 6; ++i)
        apply(1000, k_p1, k_p1, k_quickness, 2000);
    EXPECT_EQ(time_left(k_p1, k_quickness).size(), 6u);

    // 5000 ms: the first two run out, the third runs 1000 ms of its 2000; no gap between them.
    run_to(6000);
    EXPECT_EQ(time_left(k_p1, k_quickness), (std::vector<int64_t>{1000, 2000, 2000, 2000}));
    EXPECT_EQ(boon(k_p1, k_quickness).uptime_ms, 5000);
    EXPECT_EQ(boon(k_p1, k_quickness).stack_ms, 5000);

    // The same time again credits nothing.
    run_to(6000);
    EXPECT_EQ(boon(k_p1, k_quickness).uptime_ms, 5000);

    // Past the queue's end: uptime only while a stack ran.
    run_to(20000);
    EXPECT_EQ(boon(k_p1, k_quickness).uptime_ms, 12000);
    EXPECT_TRUE(time_left(k_p1, k_quickness).empty());
    EXPECT_NE(track(k_p1, k_quickness), nullptr) << "boon trackers are never pruned";
    EXPECT_EQ(engine().buff_stack_count, 0u);
}

TEST_F(BuffTracking, OverstackAndExtensions)
{
    struct Before {
        uint64_t source;
        int64_t duration;
    };
    struct Case {
        const char* what;
        std::vector<Before> before; // Fury stacks, applied first
        int32_t duration;            // then p1's application of this
        uint32_t overstack;
        uint8_t offcycle;
        std::vector<int64_t> after;
    };
    const Case cases[] = {
        // A new duration stack runs its whole duration whatever the overstack field holds (the
        // recorded squad fights: its removal shows the full duration run).
        {"overstack as long as the duration", {}, 5000, 5000, 0, {5000}},
        {"overstack below the duration", {}, 5000, 4000, 0, {5000}},
        {"overstack above the duration", {{k_p1, 3000}}, 1000, 4000, 0, {3000, 1000}},
        {"an extension without stacks is a new stack", {}, 2000, 0, 1, {2000}},
        {"an extension adds to the first of the source's stacks", {{k_p1, 3000}, {k_p1, 4000}}, 1500, 0, 1,
         {4500, 4000}},
        {"an extension passes another player's stack for the source's", {{k_p2, 3000}, {k_p1, 4000}}, 1500, 0, 1,
         {3000, 5500}},
    };
    uint64_t agent = k_p1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        feed(squad_add(++agent, "X"));
        for (const Before& b : c.before)
            apply(1000, b.source, agent, k_fury, int32_t(b.duration));
        Combat ev = application(1000, k_p1, agent, k_fury, c.duration, c.overstack);
        ev.offcycle = c.offcycle;
        feed(ev);
        EXPECT_EQ(time_left(agent, k_fury), c.after);
    }

    // An extension never pushes a stack and so never drops one at the cap.
    for (int i = 0; i < 25; ++i)
        apply(1000, k_p1, k_p1, k_might, 1000);
    Combat ext = application(1000, k_p2, k_p1, k_might, 700);
    ext.offcycle = 1;
    feed(ext);
    std::vector<int64_t> left = time_left(k_p1, k_might);
    ASSERT_EQ(left.size(), 25u);
    EXPECT_EQ(left.front(), 1700) << "no stack of the source: the first stack";
}

TEST_F(BuffTracking, RemovalsMatchTheStackIdOrTheNearestTime)
{
    struct Case {
        const char* what;
        std::vector<int32_t> stacks; // Bleeding on the boss
        uint32_t first_id;           // the stacks' ids count up from it; 0: no ids
        uint8_t kind;
        int32_t removed;             // the removal carries no stack id
        std::vector<int64_t> left;
    };
    const Case cases[] = {
        {"4100 matches 4000 (100 away), not 3700", {3700, 4000}, 0, 2, 4100, {3700}},
        {"4100 does not match 3700 (300 away)", {3700}, 0, 2, 4100, {3700}},
        {"199 away still matches", {3901}, 0, 3, 4100, {}},
        {"200 away does not", {3900}, 0, 2, 4100, {3900}},
        {"the earliest of equal distances", {4200, 4000, 3000}, 0, 2, 4100, {4000, 3000}},
        {"kind 1 removes all", {1000, 2000}, 0, 1, 0, {}},
        {"any other kind removes nothing", {4100}, 0, 4, 4100, {4100}},
        {"a stack with an id goes by its time too", {4000}, 7, 2, 4000, {}},
        {"the nearest of stacks with ids", {3700, 4000}, 7, 3, 4100, {3700}},
    };
    uint64_t target = k_boss;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++target;
        uint32_t id = c.first_id;
        for (int32_t d : c.stacks) {
            Combat a = application(1000, k_p1, target, k_bleeding, d);
            a.pad = id;
            feed(a);
            id += c.first_id != 0 ? 1 : 0;
        }
        feed(removal(1000, target, k_p1, k_bleeding, c.kind, c.removed));
        EXPECT_EQ(time_left(target, k_bleeding), c.left);
    }

    // The stack-id forms: application 69 and removal 71 with the id in the pad bytes.
    Combat a = Combat().at(1000).from(k_p1).sk(k_bleeding).val(3000).state(69);
    a.dst = 9000;
    for (uint32_t id : {11u, 12u}) {
        a.pad = id;
        feed(a);
    }
    Combat r = Combat().at(1000).from(9000).sk(k_bleeding).val(1).state(71);
    r.pad = 12;
    feed(r);
    ASSERT_NE(track(9000, k_bleeding), nullptr);
    ASSERT_EQ(track(9000, k_bleeding)->stacks.size(), 1u);
    EXPECT_EQ(track(9000, k_bleeding)->stacks[0].stack_id, 11u);
    EXPECT_EQ(engine().buff_stack_count, counted_stacks());
}

TEST_F(BuffTracking, ActivationMovesTheStackToTheFront)
{
    Combat a = Combat().at(1000).from(k_p1).sk(k_quickness).val(3000).state(69);
    a.dst = k_p1;
    for (uint32_t id : {1u, 2u, 3u}) {
        a.pad = id;
        feed(a);
    }
    // 27: the agent is src, the stack id the low half of dst.
    Combat act = Combat().at(1500).from(k_p1).sk(k_quickness).state(27);
    act.dst = (uint64_t(7) << 32) | 3;
    feed(act);
    const BuffTrack* t = track(k_p1, k_quickness);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->stacks.size(), 3u);
    EXPECT_EQ(t->stacks[0].stack_id, 3u);
    EXPECT_EQ(t->stacks[1].stack_id, 1u);
    EXPECT_EQ(t->stacks[1].time_left, 2500) << "advanced before the move";
    EXPECT_EQ(t->stacks[2].stack_id, 2u);

    // No tracker: the activation creates none.
    act.from(k_p2);
    feed(act);
    EXPECT_EQ(track(k_p2, k_quickness), nullptr);
}

TEST_F(BuffTracking, CleansesAndStripsAreCountedByKind)
{
    struct Case {
        const char* what;
        uint32_t buff;
        uint64_t lost, remover;
        uint8_t kind, iff;
        int32_t removed;
        bool counted;
        uint64_t key;
        int64_t ms;
    };
    const Case cases[] = {
        {"a condition cleansed from another", k_bleeding, k_p2, k_p1, 1, 0, 900, true, k_bleeding * 4 + 0, 900},
        {"a condition cleansed from oneself", k_bleeding, k_p1, k_p1, 1, 0, 400, true, k_bleeding * 4 + 1, 400},
        {"a negative removed time counts 0 ms", k_weakness, k_p2, k_p1, 1, 0, -50, true, k_weakness * 4 + 0, 0},
        {"a single-stack removal is no cleanse", k_bleeding, k_p2, k_p1, 2, 0, 900, false, 0, 0},
        {"a boon removed from a foe is a strip", k_fury, k_boss, k_p1, 1, 1, 3000, true, k_fury * 4 + 2, 3000},
        {"a boon removed with iff 0 is no strip", k_fury, k_boss, k_p1, 1, 0, 3000, false, 0, 0},
        {"a remover outside the squad counts nothing", k_bleeding, k_p2, k_boss, 1, 0, 900, false, 0, 0},
        {"a condition removed from a foe is no cleanse", k_bleeding, k_boss, k_p1, 1, 0, 900, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_engine();
        strike(1000, k_p1, 10);
        feed(removal(1500, c.lost, c.remover, c.buff, c.kind, c.removed, c.iff));
        const FightRecord& f = *running();
        if (!c.counted) {
            EXPECT_TRUE(f.cleanses.rows.empty());
            continue;
        }
        const CleanseCounters& row = row_of(f.cleanses, c.remover);
        ASSERT_EQ(row.entries.size(), 1u);
        EXPECT_EQ(row.entries[0].key, c.key);
        EXPECT_EQ(row.entries[0].count, 1);
        EXPECT_EQ(row.entries[0].removed_ms, c.ms);
    }
}

TEST_F(BuffTracking, WhoGetsATrackerAndWhoIsCredited)
{
    strike(1000, k_p1, 10);
    apply(1000, k_p1, k_boss, k_fury, 3000);     // a boon on a foe
    apply(1000, k_boss, k_p1, k_bleeding, 3000); // a condition on a squad member
    apply(1000, k_p1, 0, k_bleeding, 3000);      // a condition on no agent
    apply(1000, k_p1, k_p1, 12345, 3000);        // a buff neither table knows
    EXPECT_TRUE(engine().buff_trackers.empty());

    // A pet's conditions credit its master; an unknown source is source 0.
    Combat pet = application(1000, 7777, k_boss, k_bleeding, 2000);
    pet.src_master = 42;
    feed(Combat().at(1000).from(k_p2).inst(42).to_npc(k_add, k_add_species).val(5)); // p2 is instance 42
    feed(pet);
    apply(1000, 8888, k_boss, k_bleeding, 1000);
    run_to(4000);
    const FightRecord& f = *running();
    EXPECT_EQ(f.condition_by_source.at(k_p2).at(BuffTargetKey{k_bleeding, k_boss}), 2000);
    EXPECT_EQ(f.condition_by_source.at(0).at(BuffTargetKey{k_bleeding, k_boss}), 1000);
    EXPECT_EQ(f.condition_uptime.at(k_boss).at(k_bleeding).uptime_ms, 2000);
    EXPECT_EQ(f.condition_uptime.at(k_boss).at(k_bleeding).stack_ms, 3000);
    EXPECT_EQ(f.buff_time, 1000) << "conditions do not move the buff time";
}

TEST_F(BuffTracking, PruningDeletesEmptyConditionTrackersOnly)
{
    apply(1000, k_p1, k_boss, k_bleeding, 2000);
    apply(1000, k_p1, k_boss, k_weakness, 5000);
    apply(1000, k_p1, k_p1, k_fury, 1000);
    // Without a fight the stacks run down and nothing is booked.
    run_to(3000);
    EXPECT_EQ(track(k_boss, k_bleeding), nullptr);
    ASSERT_NE(track(k_boss, k_weakness), nullptr);
    EXPECT_EQ(time_left(k_boss, k_weakness), (std::vector<int64_t>{3000}));
    ASSERT_NE(track(k_p1, k_fury), nullptr);
    EXPECT_EQ(running(), nullptr);
    run_to(6000);
    EXPECT_EQ(track(k_boss, k_weakness), nullptr);
    EXPECT_EQ(engine().buff_trackers.size(), 1u);
    EXPECT_EQ(engine().buff_stack_count, 0u);
}

TEST_F(BuffTracking, CapsOnTrackersStacksAndTargets)
{
    // Trackers: conditions on ever new agents stop at the cap.
    for (uint64_t i = 0; i < k_max_buff_trackers + 10; ++i)
        apply(1000, k_p1, 100000 + i, k_weakness, 1000);
    EXPECT_EQ(engine().buff_trackers.size(), k_max_buff_trackers);
    run_to(5000);
    EXPECT_TRUE(engine().buff_trackers.empty());
    EXPECT_TRUE(engine().condition_targets.empty()) << "the agents go with their last tracker";

    // A duration queue without a cap of its own stops at 64 stacks.
    for (size_t i = 0; i < k_max_queued_stacks + 5; ++i)
        apply(5000, k_p1, k_p1, k_fury, 1000);
    EXPECT_EQ(time_left(k_p1, k_fury).size(), k_max_queued_stacks);

    // Condition targets of one fight.
    strike(10000, k_p1, 10);
    for (uint64_t i = 0; i < k_max_condition_targets + 10; ++i)
        apply(10000, k_p1, 200000 + i, k_weakness, 1000);
    for (uint64_t i = 0; i < k_max_condition_targets + 10; ++i)
        strike(10500, k_p1, 1, 200000 + i, k_add_species); // all of them are still there
    run_to(10500);
    EXPECT_EQ(running()->condition_uptime.size(), k_max_condition_targets);
    EXPECT_EQ(engine().buff_stack_count, counted_stacks());
}

// A running fight counts a foe's conditions up to the last event that names it, as target or as
// source: a foe the squad no longer hits may still be there, casting or invulnerable. The squad hits
// the add from 1 s to 10 s and the boss on to 20 s; Bleeding on the add from 6 s for 20 s.
TEST_F(BuffTracking, AFoesConditionsCountUpToTheLastEventThatNamesIt)
{
    struct Case {
        const char* what;
        bool weakness_first; // Weakness on the add from 2 s to 5 s, run out before its last hit
        uint64_t casts_at;   // the add casts a skill then (0: never)
        int64_t bleeding;
    };
    const Case cases[] = {
        {"up to its last hit", false, 0, 4000},
        {"another condition ran out before its last hit", true, 0, 4000},
        {"it casts after its last hit", false, 15000, 9000},
        {"another condition ran out, then it casts", true, 15000, 9000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_engine();
        for (uint64_t t = 1000; t <= 10000; t += 1000) {
            strike(t, k_p1, 10, k_add, k_add_species);
            if (t == 2000 && c.weakness_first)
                apply(t, k_p2, k_add, k_weakness, 3000);
            if (t == 6000)
                apply(t, k_p2, k_add, k_bleeding, 20000);
            if (t == 8000)
                run_to(t); // the Weakness tracker, empty, goes; the Bleeding one lives on
        }
        if (c.casts_at != 0)
            feed(Combat().at(c.casts_at).from(k_add).sk(4711).act(1));
        run_to(20000);
        ASSERT_NE(running(), nullptr);
        EXPECT_EQ(running()->condition_uptime.at(k_add).at(k_bleeding).uptime_ms, c.bleeding);
        idle_out();
        ASSERT_EQ(history_size(), 1u);
        EXPECT_EQ(history(0).condition_uptime.at(k_add).at(k_bleeding).uptime_ms, c.bleeding) << "once it closed";
    }
}

} // namespace

// What real streams send besides the plain forms: stacks that only activations name, removals that
// took time off, stack ids on ordinary events, late events wrapped in state change 41.
class RealStreamForms : public BuffTracking {
protected:
    static Combat with_id(Combat c, uint32_t id)
    {
        c.pad = id;
        return c;
    }
    static Combat activation(uint64_t t, uint64_t agent, uint32_t buff, uint32_t id, int32_t left)
    {
        Combat c = Combat().at(t).from(agent).sk(buff).val(left).state(27);
        c.dst = (uint64_t(0xABCD) << 32) | id;
        return c;
    }
    // A removal that took time off: the removed time in value, the longest removed stack's in buff_dmg.
    static Combat taken_off(Combat c)
    {
        c.buff_dmg = c.value;
        return c;
    }
    static Combat wrapped(Combat c, uint8_t buff_byte = 1)
    {
        c.statechange = 41;
        c.buff = buff_byte;
        return c;
    }
    // Stack time the running fight credits to the source on the target.
    int64_t credited(uint64_t source, uint64_t target, uint32_t buff)
    {
        const FightRecord* f = running();
        if (!f)
            return 0;
        auto by = f->boon_by_source.find(source);
        if (by == f->boon_by_source.end())
            return 0;
        auto it = by->second.find(BuffTargetKey{buff, target});
        return it == by->second.end() ? 0 : it->second;
    }
    std::vector<uint32_t> ids(uint64_t agent, uint32_t buff)
    {
        std::vector<uint32_t> out;
        if (const BuffTrack* t = track(agent, buff))
            for (const BuffStack& s : t->stacks)
                out.push_back(s.stack_id);
        return out;
    }
};

constexpr uint32_t k_stability = 1122;

TEST_F(RealStreamForms, AnActivationCreatesTheStackItNamesWithItsTimeLeft)
{
    // Quickness queued as stacks 1 and 2; an activation of stack 9 nobody applied runs it first.
    for (uint32_t id : {1u, 2u})
        feed(with_id(application(1000, k_p1, k_p1, k_quickness, 3000), id));
    feed(activation(1000, k_p1, k_quickness, 9, 1500));
    EXPECT_EQ(ids(k_p1, k_quickness), (std::vector<uint32_t>{9, 1, 2}));
    EXPECT_EQ(time_left(k_p1, k_quickness).front(), 1500);
    EXPECT_EQ(track(k_p1, k_quickness)->stacks.front().source, 0u) << "no squad source";

    // Without any tracker, and for intensity stacking: stacks run side by side, each named once.
    feed(activation(1000, k_p2, k_stability, 4, 3000));
    feed(activation(1000, k_p2, k_stability, 5, 2000));
    feed(activation(1200, k_p2, k_stability, 4, 2800));
    EXPECT_EQ(ids(k_p2, k_stability), (std::vector<uint32_t>{4, 5}));
    EXPECT_EQ(time_left(k_p2, k_stability), (std::vector<int64_t>{2800, 1800}));

    // In a fight a boon kept up only by activations has its full uptime.
    strike(2000, k_p1, 10);
    for (uint64_t t = 2000; t < 12000; t += 2000)
        feed(activation(t, k_p2, k_fury, uint32_t(100 + t / 1000), 2000));
    run_to(12000);
    EXPECT_EQ(boon(k_p2, k_fury).uptime_ms, 10000);

    // A buff-initial record names its stack: the activation of that id that follows is the same stack.
    uint64_t t = 12000;
    for (const BuffTableRow* b : {find_buff_table_row(k_quickness), find_buff_table_row(k_stability)}) {
        SCOPED_TRACE(b->name);
        const uint32_t buff = uint32_t(b->id);
        Combat initial = Combat().at(t).from(k_boss).sk(buff).val(3000).state(18);
        initial.dst = k_p2;
        const int64_t before = boon(k_p2, buff).stack_ms;
        feed(with_id(initial, 21));
        feed(activation(t, k_p2, buff, 21, 3000));
        EXPECT_EQ(ids(k_p2, buff), (std::vector<uint32_t>{21}));
        t += 4000;
        run_to(t);
        EXPECT_EQ(boon(k_p2, buff).stack_ms - before, 3000);
    }
    EXPECT_EQ(engine().buff_stack_count, counted_stacks());
}

TEST_F(RealStreamForms, AnOlderFeedsActivationStartsTheStackWithTheTimeItWaitedWith)
{
    // An older feed's activations carry no time left. p1's Swiftness stack ran longer than its
    // application said (to 4000, where the activation of p2's stack says p2's began): p2's stack
    // starts there with all of its time, and the time between was p1's.
    constexpr uint32_t k_swiftness = 719;
    strike(1000, k_p1, 10);
    feed(with_id(application(1000, k_p1, k_p2, k_swiftness, 2000), 1));
    feed(with_id(application(1000, k_p2, k_p2, k_swiftness, 2000), 2));
    run_to(4000);
    EXPECT_EQ(time_left(k_p2, k_swiftness), (std::vector<int64_t>{1000})) << "the queue ran stack 2 from 3000";
    feed(activation(4000, k_p2, k_swiftness, 2, 0));
    EXPECT_EQ(time_left(k_p2, k_swiftness), (std::vector<int64_t>{2000}));
    EXPECT_EQ(credited(k_p1, k_p2, k_swiftness), 3000);
    EXPECT_EQ(credited(k_p2, k_p2, k_swiftness), 0);
    run_to(7000);
    EXPECT_EQ(credited(k_p2, k_p2, k_swiftness), 2000);
    EXPECT_EQ(boon(k_p2, k_swiftness).uptime_ms, 5000);

    // Buff-initial records do not say which of their stacks runs. An extension of a waiting one that
    // names less time left than it had shows it was the running one: it runs on, and the time the
    // queue gave the first stack was its own. Less than 250 ms less is the feed's own jitter: the
    // stack waited. p1's stack 5 and p2's stack 6 come at 8000, the queue runs stack 5; at 11000
    // stack 6 is extended by 3000 ms, naming its new time left.
    struct Case {
        const char* what;
        uint32_t named_left;
        std::vector<uint32_t> queue;
        std::vector<int64_t> left;
        int64_t p1, p2; // credited by 11000
    };
    const Case cases[] = {
        {"its time left as it waited", 10000 + 3000, {5, 6}, {7000, 13000}, 3000, 0},
        {"250 ms less: it waited", 10000 + 3000 - 250, {5, 6}, {7000, 13000}, 3000, 0},
        {"251 ms less: it ran since 10749", 10000 + 3000 - 251, {6, 5}, {12749, 7251}, 3000 - 251, 251},
        {"it ran from the start", 7000 + 3000, {6, 5}, {10000, 10000}, 0, 3000},
    };
    constexpr uint32_t k_fury_id = 725;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineTest::TearDown();
        SetUp();
        strike(8000, k_p1, 10);
        for (uint32_t id : {5u, 6u}) {
            Combat initial = Combat().at(8000).from(id == 5 ? k_p1 : k_p2).sk(k_fury_id).val(10000).state(18);
            initial.dst = k_p1;
            feed(with_id(initial, id));
        }
        run_to(11000);
        Combat ext = application(11000, 0, k_p1, k_fury_id, 3000, c.named_left);
        ext.offcycle = 1;
        feed(with_id(ext, 6));
        EXPECT_EQ(ids(k_p1, k_fury_id), c.queue);
        EXPECT_EQ(time_left(k_p1, k_fury_id), c.left);
        EXPECT_EQ(credited(k_p1, k_p1, k_fury_id), c.p1);
        EXPECT_EQ(credited(k_p2, k_p1, k_fury_id), c.p2);
    }
}

TEST_F(RealStreamForms, AnActivationOfAHeldStackSetsItsTimeLeft)
{
    // Quickness on p2: stack 9 only ever named by activations (no squad source), p1's stack 1 queued
    // behind it. Stack 9 is refreshed: it runs to 6500, and p1's stack waits until then.
    strike(1000, k_p1, 10);
    feed(activation(1000, k_p2, k_quickness, 9, 2000));
    feed(with_id(application(1000, k_p1, k_p2, k_quickness, 3000), 1));
    feed(activation(2500, k_p2, k_quickness, 9, 4000));
    EXPECT_EQ(time_left(k_p2, k_quickness), (std::vector<int64_t>{4000, 3000}));
    run_to(6500);
    EXPECT_EQ(ids(k_p2, k_quickness), (std::vector<uint32_t>{1}));
    EXPECT_EQ(time_left(k_p2, k_quickness), (std::vector<int64_t>{3000})) << "p1's stack has not run yet";
    EXPECT_EQ(credited(k_p1, k_p2, k_quickness), 0);

    // p1's stack becomes active and keeps its source; the uptime has no gap.
    feed(activation(6500, k_p2, k_quickness, 1, 3000));
    run_to(9500);
    EXPECT_EQ(credited(k_p1, k_p2, k_quickness), 3000);
    EXPECT_EQ(boon(k_p2, k_quickness).uptime_ms, 8500);

    // A late activation of a held stack: what ran since its time is gone, and a stack run out by now
    // is no longer held.
    feed(with_id(application(9500, k_p1, k_p2, k_quickness, 5000), 2));
    feed(with_id(application(9500, k_p1, k_p2, k_quickness, 5000), 3));
    run_to(10500);
    feed(activation(10000, k_p2, k_quickness, 3, 2000));
    EXPECT_EQ(ids(k_p2, k_quickness), (std::vector<uint32_t>{3, 2}));
    EXPECT_EQ(time_left(k_p2, k_quickness), (std::vector<int64_t>{1500, 4000}));
    feed(activation(10000, k_p2, k_quickness, 2, 300));
    EXPECT_EQ(ids(k_p2, k_quickness), (std::vector<uint32_t>{3}));
    EXPECT_EQ(engine().buff_stack_count, counted_stacks());
}

TEST_F(RealStreamForms, RemovalsThatTookTimeOffCountOnceInEitherForm)
{
    struct Case {
        const char* what;
        std::vector<Combat> events;
        int64_t count;
        int64_t ms;
    };
    const Combat ordinary = taken_off(removal(1500, k_p2, k_p1, k_bleeding, 1, 900));
    const Combat state = [] {
        Combat c = Combat().at(1500).from(k_p2).sk(k_bleeding).val(900).state(72);
        c.dst = k_p1;
        return c;
    }();
    const Case cases[] = {
        {"an ordinary removal with buff_dmg set", {ordinary}, 1, 900},
        {"state change 72", {state}, 1, 900},
        {"both forms of one stack", {with_id(ordinary, 7), with_id(state, 7)}, 1, 900},
        {"both forms, the state change first", {with_id(state, 7), with_id(ordinary, 7)}, 1, 900},
        {"two stacks", {with_id(ordinary, 7), with_id(state, 8)}, 2, 1800},
        {"the same stack id a while later is another removal",
         {with_id(ordinary, 7), with_id(state, 7).at(3000)}, 2, 1800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_engine();
        strike(1000, k_p1, 10);
        for (const Combat& ev : c.events)
            feed(ev);
        const CleanseCounters& row = row_of(running()->cleanses, k_p1);
        ASSERT_EQ(row.entries.size(), 1u);
        EXPECT_EQ(row.entries[0].count, c.count);
        EXPECT_EQ(row.entries[0].removed_ms, c.ms);
    }

    // On a tracker the twin takes nothing off: the stack of unknown id beside it stays.
    feed(with_id(application(1000, k_p1, k_boss, k_bleeding, 3000), 7));
    apply(1000, k_p1, k_boss, k_bleeding, 3000);
    feed(with_id(taken_off(removal(1500, k_boss, k_p1, k_bleeding, 3, 2500)), 7));
    Combat twin = Combat().at(1500).from(k_boss).sk(k_bleeding).val(2500).state(71);
    twin.buffremove = 3;
    feed(with_id(twin, 7));
    EXPECT_EQ(time_left(k_boss, k_bleeding), (std::vector<int64_t>{2500}));
}

TEST_F(RealStreamForms, OrdinaryEventsCarryStackIds)
{
    // Might at its cap, each stack with its id; the cap pushes out the least time left.
    for (uint32_t id = 1; id <= 25; ++id)
        feed(with_id(application(1000, k_p1, k_p1, k_might, int32_t(5000 + id)), id));
    // The pushing stack's overstack field holds the time left of the stack it pushed out; the new
    // stack still runs its whole duration.
    feed(with_id(application(1000, k_p1, k_p1, k_might, 10000, 5001), 26));
    ASSERT_EQ(time_left(k_p1, k_might).size(), 25u);
    EXPECT_EQ(time_left(k_p1, k_might).back(), 10000);
    EXPECT_EQ(ids(k_p1, k_might).front(), 2u);
    // The removal of the pushed-out stack arrives: it names a stack the tracker no longer holds and
    // takes nothing, though a held stack's time is close.
    feed(with_id(taken_off(removal(1000, k_p1, 0, k_might, 2, 5001)), 1));
    EXPECT_EQ(time_left(k_p1, k_might).size(), 25u);
    // A removal by id takes that stack, not the one nearest in time.
    feed(with_id(removal(1000, k_p1, 0, k_might, 2, 5002), 20));
    const std::vector<uint32_t> left = ids(k_p1, k_might);
    EXPECT_EQ(left.size(), 24u);
    EXPECT_EQ(std::count(left.begin(), left.end(), 20u), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), 2u), 1);
    EXPECT_EQ(engine().buff_stack_count, counted_stacks());
}

TEST_F(RealStreamForms, AnExtensionAddsItsTimeToTheStackItNames)
{
    // Aegis on p2 from p1 as stack 5, then extended 1 s later in the shape the feed sends: the added
    // time in value, the stack's new time left in the overstack field, no source.
    constexpr uint32_t k_aegis = 743;
    strike(1000, k_p1, 10);
    feed(with_id(application(1000, k_p1, k_p2, k_aegis, 4000), 5));
    Combat ext = application(2000, 0, k_p2, k_aegis, 3000, 3000 + 3000);
    ext.offcycle = 1;
    feed(with_id(ext, 5));
    EXPECT_EQ(time_left(k_p2, k_aegis), (std::vector<int64_t>{6000}));
    run_to(10000);
    EXPECT_EQ(boon(k_p2, k_aegis).uptime_ms, 7000);
    EXPECT_EQ(credited(k_p1, k_p2, k_aegis), 7000) << "the extended stack keeps its source";

    // An extension of a stack the tracker never saw starts it with the time left the event names.
    Combat unseen = application(10000, 0, k_p1, k_aegis, 3000, 5500);
    unseen.offcycle = 1;
    feed(with_id(unseen, 8));
    EXPECT_EQ(time_left(k_p1, k_aegis), (std::vector<int64_t>{5500}));
}

TEST_F(RealStreamForms, ABossHoldsMoreThanFiveStacksOfCrippled)
{
    // Six Crippled stacks from p1 on the boss, each with its id: the game keeps them all in its queue
    // and sends a removal of its own for any stack it replaces, so every stack runs in turn and is
    // credited to p1.
    constexpr uint32_t k_crippled = 721;
    strike(1000, k_p1, 10);
    for (uint32_t id = 1; id <= 6; ++id)
        feed(with_id(application(1000, k_p1, k_boss, k_crippled, 1000), id));
    EXPECT_EQ(ids(k_boss, k_crippled), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    // The sixth stack becomes the running one later on and is named by its activation.
    feed(activation(6000, k_boss, k_crippled, 6, 1000));
    run_to(8000);
    const FightRecord& f = *running();
    EXPECT_EQ(f.condition_uptime.at(k_boss).at(k_crippled).uptime_ms, 6000);
    EXPECT_EQ(f.condition_by_source.at(k_p1).at(BuffTargetKey{k_crippled, k_boss}), 6000)
        << "the share adds up to the column";
}

TEST_F(RealStreamForms, DurationConditionsQueueEveryStackTheGameSends)
{
    // The game queues up to ten stacks of a duration condition on a boss and sends a removal of its
    // own for a stack it replaces: every stack is kept, also past the few some tables cap them at.
    struct Case {
        uint32_t condition;
        uint32_t stacks;
    };
    const Case cases[] = {{742, 6}, {26766, 10}, {721, 6}, {722, 6}, {720, 10}, {791, 6}, {727, 10}};
    strike(1000, k_p1, 10);
    uint64_t target = k_boss;
    for (const Case& c : cases) {
        const BuffTableRow* row = find_buff_table_row(c.condition);
        ASSERT_NE(row, nullptr);
        SCOPED_TRACE(row->name);
        ++target;
        for (uint32_t id = 1; id <= c.stacks; ++id)
            feed(with_id(application(1000, k_p1, target, c.condition, 1000), id));
        EXPECT_EQ(ids(target, c.condition).size(), size_t(c.stacks));
    }
    EXPECT_EQ(engine().buff_stack_count, counted_stacks());
}

TEST_F(RealStreamForms, AStackResetHandsTheRunToTheStackOfItsMoment)
{
    // Regeneration as the feed sends it when a stronger stack comes: state change 28 names the running
    // stack (its id in the pad bytes, the agent as source) with its time left in value; it waits, and
    // the stack applied in that moment, or up to 50 ms later, runs. p1's stack 1 of 6000 ms from 1000,
    // reset at 2000 with 4000 ms left; p2's stack 2 of 3000 ms.
    constexpr uint32_t k_regeneration = 718;
    auto reset = [](uint64_t t, uint64_t agent, uint32_t id, int32_t left) {
        return with_id(Combat().at(t).from(agent).sk(k_regeneration).val(left).state(28), id);
    };
    struct Case {
        const char* what;
        uint64_t applied_at;   // p2's new stack, after the reset at 2000
        bool applied_first;    // the new stack arrives before the reset of its moment
        int64_t p1_at_4000;    // stack time credited by 4000
        int64_t p2_at_4000;
        std::vector<uint32_t> queue; // at 4000
    };
    const Case cases[] = {
        {"the same moment", 2000, false, 1000, 2000, {2, 1}},
        {"a millisecond later", 2001, false, 1001, 1999, {2, 1}},
        {"50 ms later", 2050, false, 1050, 1950, {2, 1}},
        {"51 ms later: it waits", 2051, false, 3000, 0, {1, 2}},
        {"the new stack first", 2000, true, 1000, 2000, {2, 1}},
        {"a later stack waits", 3000, false, 3000, 0, {1, 2}},
    };
    uint64_t agent = 8000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineTest::TearDown();
        SetUp();
        strike(1000, k_p1, 10);
        feed(squad_add(++agent, "Drei"));
        feed(with_id(application(1000, k_p1, agent, k_regeneration, 6000), 1));
        if (c.applied_first)
            feed(with_id(application(c.applied_at, k_p2, agent, k_regeneration, 3000), 2));
        feed(reset(2000, agent, 1, 4000));
        if (!c.applied_first)
            feed(with_id(application(c.applied_at, k_p2, agent, k_regeneration, 3000), 2));
        run_to(4000);
        EXPECT_EQ(credited(k_p1, agent, k_regeneration), c.p1_at_4000);
        EXPECT_EQ(credited(k_p2, agent, k_regeneration), c.p2_at_4000);
        EXPECT_EQ(ids(agent, k_regeneration), c.queue);
        EXPECT_EQ(boon(agent, k_regeneration).uptime_ms, 3000);
        // The reset stack runs on with the time left the reset named, before or after the new one.
        run_to(20000);
        EXPECT_EQ(credited(k_p1, agent, k_regeneration), 1000 + 4000);
        EXPECT_EQ(credited(k_p2, agent, k_regeneration), 3000);
        EXPECT_EQ(boon(agent, k_regeneration).uptime_ms, 1000 + 4000 + 3000);
        EXPECT_EQ(engine().buff_stack_count, counted_stacks());
    }
}

TEST_F(RealStreamForms, LateEventsWrappedInStateChange41)
{
    feed(wrapped(application(1000, k_p1, k_p1, k_fury, 4000)));
    EXPECT_EQ(time_left(k_p1, k_fury), (std::vector<int64_t>{4000}));
    feed(wrapped(with_id(application(1000, k_p1, k_p1, k_quickness, 4000), 3)));
    feed(wrapped(with_id(removal(1200, k_p1, 0, k_quickness, 2, 0), 3)));
    EXPECT_TRUE(time_left(k_p1, k_quickness).empty());
    // A late removal that took time off (buff_dmg set) takes its stack as well.
    feed(wrapped(taken_off(removal(1500, k_p1, 0, k_fury, 2, 3500))));
    EXPECT_TRUE(time_left(k_p1, k_fury).empty());
    // Buff byte 18: a buff-initial record, its value the time left.
    Combat initial = Combat().at(1000).from(k_boss).sk(k_might).val(2500);
    initial.dst = k_p2;
    feed(wrapped(initial, 18));
    EXPECT_EQ(time_left(k_p2, k_might), (std::vector<int64_t>{2500}));

    // A late one arrives after the tracker moved on: what ran meanwhile is gone from it, and the part
    // that fell where the tracker held nothing is credited to the running fight.
    strike(10000, k_p1, 10);
    apply(13000, k_p1, k_p2, k_quickness, 3000); // the tracker starts at 13000
    Combat late = Combat().at(10000).from(k_p1).sk(k_quickness).val(5000);
    late.dst = k_p2;
    feed(wrapped(late, 18));
    EXPECT_EQ(time_left(k_p2, k_quickness), (std::vector<int64_t>{3000, 2000}));
    run_to(18000);
    EXPECT_EQ(boon(k_p2, k_quickness).uptime_ms, 3000 + 5000) << "10000 to 13000, then 13000 to 18000";
    // Once is all: the same late record again, its stack run out by now, adds and books nothing.
    feed(wrapped(late, 18));
    run_to(18000);
    EXPECT_EQ(boon(k_p2, k_quickness).uptime_ms, 8000);
}

TEST_F(BuffTracking, TheGapBeforeAFightIsNotCredited)
{
    // Five Might stacks applied long before the fight read 5.0 in it, not the time since they came.
    for (int i = 0; i < 5; ++i)
        apply(1000, k_p1, k_p1, k_might, 60000);
    for (uint64_t t = 30000; t <= 40000; t += 5000)
        strike(t, k_p1, 10);
    run_to(40000);
    const FightRecord& f = *running();
    EXPECT_EQ(f.start, 30000);
    EXPECT_DOUBLE_EQ(double(boon(k_p1, k_might).stack_ms) / double(f.buff_time - f.start), 5.0);
}

TEST_F(BuffTracking, ExtensionsAndRemovalsAsStateChanges)
{
    // 70 extends the stack with its id, though the source has an earlier stack.
    Combat a = Combat().at(1000).from(k_p1).sk(k_fury).val(3000).state(69);
    a.dst = k_p1;
    for (uint32_t id : {1u, 2u}) {
        a.pad = id;
        feed(a);
    }
    Combat ext = a;
    ext.statechange = 70;
    ext.value = 500;
    ext.pad = 2;
    feed(ext);
    EXPECT_EQ(time_left(k_p1, k_fury), (std::vector<int64_t>{3000, 3500}));
    // 70 on a tracker without stacks is a new stack.
    ext.dst = k_p2;
    feed(ext);
    EXPECT_EQ(time_left(k_p2, k_fury), (std::vector<int64_t>{500}));
    // 72 takes every stack.
    Combat all = Combat().at(1200).from(k_p1).sk(k_fury).state(72);
    feed(all);
    EXPECT_TRUE(time_left(k_p1, k_fury).empty());
}

TEST_F(BuffTracking, TrackersInALongSession)
{
    // Squad members come and go with new agent ids, each with all twelve boons, far past the cap.
    uint64_t t = 1000;
    const uint64_t k_first = 100000;
    for (uint64_t i = 0; i < 800; ++i, t += 10) {
        feed(squad_add(k_first + i, "Gast"));
        for (const BuffTableRow& b : k_boon_table)
            apply(t, k_first + i, k_first + i, uint32_t(b.id), 600000);
        feed(squad_remove(k_first + i));
    }
    EXPECT_LE(engine().buff_trackers.size(), k_max_buff_trackers) << "the boons of those who left go first";
    // Conditions on many foes outside a fight: empty ones go when room is needed.
    for (uint64_t i = 0; i < k_max_buff_trackers; ++i)
        apply(t, k_p1, 500000 + i, k_weakness, 1);
    t += 100;
    EXPECT_LE(engine().buff_trackers.size(), k_max_buff_trackers);

    // A member who joins now is tracked, and so are the foes of the next fight.
    const uint64_t k_new = 999999;
    feed(squad_add(k_new, "Neu"));
    strike(t, k_p1, 10);
    apply(t, k_p1, k_new, k_quickness, 5000);
    apply(t, k_p1, k_boss, k_bleeding, 5000);
    run_to(t + 2000);
    EXPECT_EQ(boon(k_new, k_quickness).uptime_ms, 2000);
    EXPECT_EQ(running()->condition_uptime.at(k_boss).at(k_bleeding).uptime_ms, 2000);
    EXPECT_EQ(engine().buff_stack_count, counted_stacks());

    // With the cap full of foes' live conditions a new member's boons are still tracked.
    for (uint64_t i = 0; i < k_max_buff_trackers; ++i)
        apply(t + 2000, k_p1, 700000 + i, k_weakness, 600000);
    feed(squad_add(k_new + 1, "Neuer"));
    apply(t + 2000, k_p1, k_new + 1, k_fury, 5000);
    run_to(t + 3000);
    EXPECT_EQ(boon(k_new + 1, k_fury).uptime_ms, 1000);
}

// A stack whose event comes after the fight opened books only the part of its run inside the fight,
// [start, last squad hit]: not from its own time when that lies before the start, nor past the last
// hit. Fury on p2; the fight's hits, then the tracker moved on (0: the late event makes it), then the
// late application.
TEST_F(BuffTracking, LateStacksBookOnlyTheFightsOwnTime)
{
    struct Case {
        const char* what;
        uint64_t first_hit, last_hit;
        uint64_t tracker_at;
        uint64_t late_at;
        int32_t duration;
        int64_t booked;
    };
    const Case cases[] = {
        {"applied before the start, a new tracker", 10000, 13000, 0, 8000, 10000, 3000},
        {"applied before the start, the tracker ahead", 10000, 13000, 13000, 8000, 10000, 3000},
        {"running past the last hit", 1000, 5000, 8000, 3500, 4500, 1500},
        {"applied before the start and running past the last hit", 10000, 13000, 16000, 8000, 10000, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_engine();
        strike(c.first_hit, k_p1, 10);
        strike(c.last_hit, k_p1, 10);
        if (c.tracker_at != 0)
            apply(c.tracker_at, k_p1, k_p2, k_fury, 100);
        apply(c.late_at, k_p1, k_p2, k_fury, c.duration);
        prune_condition_trackers(engine(), int64_t(std::max(c.last_hit, c.tracker_at)));
        ASSERT_NE(running(), nullptr);
        EXPECT_EQ(boon(k_p2, k_fury).uptime_ms, c.booked)
            << "in a fight of " << running()->end - running()->start << " ms";
        EXPECT_EQ(running()->boon_by_source.at(k_p1).at(BuffTargetKey{k_fury, k_p2}), c.booked);
        idle_out();
        ASSERT_EQ(history_size(), 1u);
        EXPECT_EQ(history(0).boon_uptime.at(k_p2).at(k_fury).uptime_ms, c.booked) << "once the fight closed";
    }
}
