// Boon and condition trackers through the record intake: stacking and caps, the duration queue,
// overstack and extensions, removals, activations, crediting the running fight, cleanse counting,
// pruning and the caps on what comes from outside.
#include <vector>

#include "feed/buff_tracking.h"
#include "feed/live_engine_hooks.h"
#include "tests/feed/record_builder.h"

namespace {

constexpr uint32_t k_might = 740, k_fury = 725, k_quickness = 1187, k_bleeding = 736, k_weakness = 742;

class BuffTracking : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        feed(squad_add(k_p1, "Eins"));
        feed(squad_add(k_p2, "Zwei"));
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
    void run_to(uint64_t t) { prune_condition_trackers(engine(), int64_t(t)); }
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
    struct Case {
        const char* what;
        std::vector<int64_t> before; // Fury stacks from p1, applied first
        int32_t duration;
        uint32_t overstack;
        uint8_t offcycle;
        std::vector<int64_t> after;
    };
    const Case cases[] = {
        {"all overstack adds nothing", {}, 5000, 5000, 0, {}},
        {"the rest of an overstack is a stack", {}, 5000, 4000, 0, {1000}},
        {"overstack above the duration adds nothing", {3000}, 1000, 4000, 0, {3000}},
        {"an extension without stacks is a new stack", {}, 2000, 0, 1, {2000}},
        {"an extension adds to the first of the source's stacks", {3000, 4000}, 1500, 0, 1, {4500, 4000}},
    };
    uint64_t agent = k_p1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        feed(squad_add(++agent, "X"));
        for (int64_t d : c.before)
            apply(1000, k_p1, agent, k_fury, int32_t(d));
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
        uint8_t kind;
        int32_t removed;
        std::vector<int64_t> left;
    };
    const Case cases[] = {
        {"4100 matches 4000 (100 away), not 3700", {3700, 4000}, 2, 4100, {3700}},
        {"4100 does not match 3700 (300 away)", {3700}, 2, 4100, {3700}},
        {"199 away still matches", {3901}, 3, 4100, {}},
        {"200 away does not", {3900}, 2, 4100, {3900}},
        {"the earliest of equal distances", {4200, 4000, 3000}, 2, 4100, {4000, 3000}},
        {"kind 1 removes all", {1000, 2000}, 1, 0, {}},
        {"any other kind removes nothing", {4100}, 4, 4100, {4100}},
    };
    uint64_t target = k_boss;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++target;
        for (int32_t d : c.stacks)
            apply(1000, k_p1, target, k_bleeding, d);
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
        destroy_live_engine();
        create_live_engine();
        feed(squad_add(k_p1, "Eins"));
        feed(squad_add(k_p2, "Zwei"));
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

    // A duration queue without a cap of its own stops at 64 stacks.
    for (size_t i = 0; i < k_max_queued_stacks + 5; ++i)
        apply(5000, k_p1, k_p1, k_fury, 1000);
    EXPECT_EQ(time_left(k_p1, k_fury).size(), k_max_queued_stacks);

    // Condition targets of one fight.
    strike(10000, k_p1, 10);
    for (uint64_t i = 0; i < k_max_condition_targets + 10; ++i)
        apply(10000, k_p1, 200000 + i, k_weakness, 1000);
    run_to(10500);
    EXPECT_EQ(running()->condition_uptime.size(), k_max_condition_targets);
    EXPECT_EQ(engine().buff_stack_count, counted_stacks());
}

} // namespace
