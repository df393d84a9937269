// Shared test fixtures: a scratch folder, a combat-event builder, and the add-on loaded behind the
// test loader with a manual clock.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <string>

#include "feed/arc_types.h"
#include "tools/loader/test_loader.h"

// A fresh folder under the system's temporary folder, removed with the object.
struct ScratchDir {
    std::string path;
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string file(const std::string& name) const;
};

// Builds combat events field by field.
struct EventBuilder {
    ArcCombatEvent ev{};
    EventBuilder& time(uint64_t t) { ev.time = t; return *this; }
    EventBuilder& from(uint64_t a) { ev.src_agent = a; return *this; }
    EventBuilder& to(uint64_t a) { ev.dst_agent = a; return *this; }
    EventBuilder& value(int32_t v) { ev.value = v; return *this; }
    EventBuilder& buff_dmg(int32_t v) { ev.buff_dmg = v; return *this; }
    EventBuilder& buff(uint8_t b) { ev.buff = b; return *this; }
    EventBuilder& result(uint8_t r) { ev.result = r; return *this; }
    EventBuilder& skill(uint32_t s) { ev.skillid = s; return *this; }
    EventBuilder& statechange(uint8_t s) { ev.is_statechange = s; return *this; }
    EventBuilder& activation(uint8_t a) { ev.is_activation = a; return *this; }
    EventBuilder& buffremove(uint8_t r) { ev.is_buffremove = r; return *this; }
    EventBuilder& iff(uint8_t f) { ev.iff = f; return *this; }
    ArcCombatEvent build() const { return ev; }
};

inline ArcAgent player_agent(uint64_t id, bool self = false, const char* name = "Player")
{
    return ArcAgent{name, id, 1, 62, self ? 1u : 0u, 0};
}
inline ArcAgent npc_agent(uint64_t id, uint32_t species = 15438, const char* name = "Boss")
{
    return ArcAgent{name, id, species, k_arc_non_player, 0, 0};
}

// Milliseconds since `start`, real time.
inline long ms_since(std::chrono::steady_clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// The bound of an unload that must not wait on something held: a request until its receive time-out
// (1.5 s) or its deadline, a name lookup until its own time-out (1.2 s and more). It catches that
// wait, not a slow machine: the loader's goal of 100 ms is measured by bench/bench_unload.cpp.
constexpr long k_unload_held_bound_ms = 1000;

// A time bound measured on a shared machine: up to three tries, each returning the milliseconds it
// took, stopping at the first within `bound_ms`; returns the fastest. A busy moment stretches one
// try, a fault that holds unload stretches all three.
template <typename Try>
long fastest_of_three(long bound_ms, Try attempt)
{
    long best = LONG_MAX;
    for (int i = 0; i < 3 && best >= bound_ms; ++i)
        best = std::min(best, attempt());
    return best;
}

// Gives the test loader's three fonts the sandbox's loader font (Fira Sans), so texts are measured as
// a user of the loader sees them; false when the font is not in the embedded set.
bool use_sandbox_loader_font(TestLoader* loader);

// The add-on loaded behind a fresh test loader, with a manual clock starting at 1,000,000 ms.
class LoadedAddon : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void load();
    void unload();
    TestLoader* loader = nullptr;
    ScratchDir dir;
    bool loaded = false;
};
