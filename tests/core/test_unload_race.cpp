// Unload while event threads are still delivering: the loader may run a callback it fetched before
// the unsubscription, so unload must wait for every callback in flight before it frees the stream
// and the engine. Clean under ASan and TSan.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "core/addon.h"
#include "feed/combat_callbacks.h"
#include "tests/support/fixtures.h"

namespace {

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

class UnloadRace : public LoadedAddon {};

} // namespace

TEST_F(UnloadRace, UnloadWhileFourThreadsRaiseEvents)
{
    for (int round = 0; round < 200; ++round) {
        load();
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back(raise_until, loader, std::cref(stop), i);
        std::this_thread::yield();
        unload();
        stop = true;
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(g_combat_callbacks_in_flight.load(), 0) << "round " << round;
        ASSERT_FALSE(stream_state_leaked()) << "round " << round;
    }
}
