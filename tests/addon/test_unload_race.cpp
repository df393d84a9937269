// Unload while event threads are still delivering: the loader may run a callback it fetched before
// the unsubscription, so unload must wait for every callback in flight before it frees the stream
// and the engine. Clean under ASan and TSan.
//
// The threads raise freely, but every round each of the four has one callback held at the point
// where it hands its event on, after the callback's own running check; unload begins while all four
// are held, and they go on only once unload has cleared the running flag. So in every round, however
// busy the machine, four callbacks write into the stream and the engine while unload waits for them,
// and none is left waiting longer than it takes unload to clear the flag.
//
// A callback may also stay inside longer than unload waits for it (a second) on any machine: one is
// held past the wait on purpose, so unload has to give up, keep the stream and the engine under it,
// and say why; the held callback then writes into what was kept, and the next load takes it over.
//
// A released callback still has to be scheduled: on a loaded machine one can stay off its core for
// longer than unload waits (a second), and then unload keeps the stream and the engine rather than
// free them under it, by design, and the next load takes them over. A round may end so only when
// unload says that callbacks were still running after its whole wait; any other leak is a fault.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "addon/addon.h"
#include "feed/combat_callbacks.h"
#include "feed/forward_stream.h"
#include "tests/support/fixtures.h"

namespace {

constexpr int k_threads = 4;

// The round whose held callbacks are wanted (0: none), and how many threads are held in it.
std::atomic<int> g_hold_round{0};
std::atomic<int> g_held{0};
thread_local int t_held_round = 0;
CombatSink g_real_sink;

// While set, every callback waits before its event goes on (the callbacks held past unload's wait),
// and g_past_wait_held counts those inside.
std::atomic<bool> g_hold_past_wait{false};
std::atomic<int> g_past_wait_held{0};

// Inside a callback, before its event goes on: the first callback of this thread in a holding round
// waits until unload has cleared the running flag.
void hold_once()
{
    if (g_hold_past_wait.load()) {
        g_past_wait_held.fetch_add(1);
        while (g_hold_past_wait.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    const int round = g_hold_round.load();
    if (round == 0 || t_held_round == round)
        return;
    t_held_round = round;
    g_held.fetch_add(1);
    while (g_stream_running.load() != 0)
        std::this_thread::yield();
}

void held_agent(const ArcAgent* src, const ArcAgent* dst)
{
    hold_once();
    g_real_sink.agent(src, dst);
}
void held_combat(const ArcCombatEvent* ev, const ArcAgent* src, const ArcAgent* dst, const char* skill)
{
    hold_once();
    g_real_sink.combat(ev, src, dst, skill);
}
void held_cast(uint32_t skill, const char* name, uint8_t activation, bool hit)
{
    hold_once();
    g_real_sink.cast(skill, name, activation, hit);
}

void raise_until(TestLoader* loader, const std::atomic<bool>& stop, int which)
{
    ArcAgent src = player_agent(2001 + static_cast<uint64_t>(which), which == 0, "Racer");
    ArcAgent dst = npc_agent(9001);
    ArcCombatEvent ev = EventBuilder().from(src.id).to(9001).value(-321).skill(5).build();
    ArcCombatPayload payload{&ev, &src, &dst, "Skill"};
    ArcAgentUpdate join{};
    std::strcpy(join.account, "racer.1234");
    std::strcpy(join.character, "Racer");
    join.id = 2001;
    join.instance_id = 7;
    join.added = 1;
    join.prof = 1;
    while (!stop.load(std::memory_order_relaxed)) {
        ++ev.time;
        ev.value = -ev.value;
        switch (which) {
        case 0: test_loader_raise(loader, "EV_ARCDPS_COMBATEVENT_LOCAL_RAW", &payload); break;
        case 1: test_loader_raise(loader, "EV_ARCDPS_SQUAD_JOIN", &join); break;
        default: test_loader_raise(loader, "EV_ARCDPS_COMBATEVENT_SQUAD_RAW", &payload); break;
        }
    }
}

class UnloadRace : public LoadedAddon {
protected:
    void SetUp() override
    {
        LoadedAddon::SetUp();
        g_real_sink = default_combat_sink();
        g_combat_sink = {held_agent, held_combat, held_cast};
        g_hold_round = 0;
        g_held = 0;
        g_hold_past_wait = false;
        g_past_wait_held = 0;
    }
    void TearDown() override
    {
        g_combat_sink = default_combat_sink();
        g_hold_round = 0;
        g_hold_past_wait = false;
        LoadedAddon::TearDown();
    }
};

} // namespace

TEST_F(UnloadRace, UnloadWhileFourThreadsRaiseEvents)
{
    int kept = 0; // rounds whose unload had to keep the stream
    for (int round = 1; round <= 200; ++round) {
        load();
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        g_held = 0;
        for (int i = 0; i < k_threads; ++i)
            threads.emplace_back(raise_until, loader, std::cref(stop), i);
        // Every thread gets one callback in and holds it there; unload starts with all four inside.
        g_hold_round = round;
        while (g_held.load() < k_threads)
            std::this_thread::yield();
        EXPECT_EQ(g_combat_callbacks_in_flight.load() >= k_threads, true) << "round " << round;
        const auto unload_start = std::chrono::steady_clock::now();
        unload();
        const long unload_ms = ms_since(unload_start);
        stop = true;
        for (std::thread& t : threads)
            t.join();
        g_hold_round = 0;
        EXPECT_EQ(g_combat_callbacks_in_flight.load(), 0) << "round " << round;
        if (stream_state_leaked()) {
            const StreamLeak leak = stream_leak();
            EXPECT_GT(leak.callbacks_running, 0) << "round " << round << ": kept with no callback running";
            EXPECT_GE(leak.waited_ms, 1000u) << "round " << round << ": kept before a second of waiting";
            // Measured apart from unload's own clock, which counts whole milliseconds: up to one less here.
            ASSERT_GE(unload_ms, 999) << "round " << round << ": unload kept the stream without waiting";
            ++kept;
        } else {
            EXPECT_EQ(stream_leak().callbacks_running, 0) << "round " << round;
        }
    }
    // What a round kept, the next load took over; the last round's goes with one more unload, now
    // that every callback has returned.
    if (stream_state_leaked()) {
        load();
        unload();
    }
    EXPECT_FALSE(stream_state_leaked());
    if (kept > 0)
        std::printf("unload kept the stream in %d of 200 rounds: callbacks still running after its wait\n", kept);
}

// Callbacks that stay inside past unload's whole wait: unload waits its full second, keeps the stream
// and the engine whenever any callback is still in flight (one as much as several), and records how
// many were running and how long it waited. The held callbacks then write into what was kept, and the
// next load and unload free it.
TEST_F(UnloadRace, CallbacksHeldPastTheWaitKeepTheStream)
{
    struct Case {
        int held;
        const char* event;
    };
    const Case cases[] = {
        {1, "EV_ARCDPS_COMBATEVENT_SQUAD_RAW"},
        {3, "EV_ARCDPS_COMBATEVENT_LOCAL_RAW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.held << " held, " << c.event);
        load();
        g_past_wait_held = 0;
        g_hold_past_wait = true;
        std::vector<std::thread> threads;
        for (int i = 0; i < c.held; ++i)
            threads.emplace_back([&, i] {
                ArcAgent src = player_agent(2101 + static_cast<uint64_t>(i), true, "Holder");
                ArcAgent dst = npc_agent(9101);
                ArcCombatEvent ev = EventBuilder().from(src.id).to(9101).value(-321).skill(5).build();
                ArcCombatPayload payload{&ev, &src, &dst, "Skill"};
                test_loader_raise(loader, c.event, &payload);
            });
        while (g_past_wait_held.load() < c.held)
            std::this_thread::yield();
        const auto unload_start = std::chrono::steady_clock::now();
        unload();
        const long unload_ms = ms_since(unload_start);
        const bool kept = stream_state_leaked();
        const StreamLeak leak = stream_leak();
        EXPECT_EQ(g_combat_callbacks_in_flight.load(), c.held) << "the held callbacks are still inside";
        g_hold_past_wait = false; // they go on into the stream and the engine that unload kept
        for (std::thread& t : threads)
            t.join();
        EXPECT_TRUE(kept) << "unload freed the stream with a callback still running";
        EXPECT_EQ(leak.callbacks_running, c.held);
        EXPECT_GE(leak.waited_ms, 1000u) << "unload gave up before a second of waiting";
        // Measured apart from unload's own clock, which counts whole milliseconds: up to one less here.
        EXPECT_GE(unload_ms, 999) << "unload gave up before a second of waiting";
        // The next load takes the kept stream over; with no callback left, its unload frees it.
        load();
        EXPECT_FALSE(stream_state_leaked());
        unload();
        EXPECT_FALSE(stream_state_leaked());
        EXPECT_EQ(stream_leak().callbacks_running, 0);
        EXPECT_EQ(stream_leak().waited_ms, 0u);
    }
}
