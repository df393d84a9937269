// The event path: one squad-feed strike through the callback, the encoders and the engine intake.
#include <benchmark/benchmark.h>

#include "addon/addon.h"
#include "feed/combat_callbacks.h"
#include "tools/loader/test_loader.h"

static void BM_squad_strike(benchmark::State& state)
{
    TestLoader* loader = test_loader_create(true);
    addon_load(&loader->api);
    ArcAgent src{"Player", 2001, 1, 62, 0, 0};
    ArcAgent dst{"Boss", 9001, 15438, k_arc_non_player, 0, 0};
    ArcCombatEvent ev{};
    ev.src_agent = 2001;
    ev.dst_agent = 9001;
    ev.value = 1234;
    ev.skillid = 9137;
    ArcCombatPayload p{&ev, &src, &dst, "Valiant Bulwark"};
    for (auto _ : state) {
        ++ev.time;
        on_squad_combat_event(&p);
    }
    addon_unload();
    test_loader_destroy(loader);
}
BENCHMARK(BM_squad_strike);
