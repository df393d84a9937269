// Millisecond ticks, sleep and local time; a manual clock for tests.
#pragma once
#include <cstdint>

namespace platform {

// The 64-bit tick: timers, timeouts and receive times. Never wraps.
uint64_t tick_ms64();
// The 32-bit tick: only the forward sender's cadence uses it; intervals are unsigned differences.
uint32_t tick_ms32();
// The operating system's tick, also while a manual clock is installed: for waits on other threads,
// which take real time whatever the tests' clock says.
uint64_t elapsed_ms64();
void sleep_ms(uint32_t ms);

struct LocalTime {
    int year, month, day, hour, minute, second, millisecond;
};
LocalTime local_time();

// Tests drive time by hand: while a manual clock is installed, both ticks read it and sleep_ms
// returns at once (it advances nothing; a test moves time with set or advance).
struct ManualClock {
    void set(uint64_t ms);
    void advance(uint64_t ms);
    uint64_t now() const;
};
void install_manual_clock(uint64_t start_ms);
void remove_manual_clock();
ManualClock& manual_clock();
bool manual_clock_installed();

} // namespace platform
