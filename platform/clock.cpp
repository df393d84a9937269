// [SECTION] Manual clock (shared by both implementations)
#include "platform/clock.h"

#include <atomic>

namespace platform {

namespace detail {
std::atomic<bool> g_manual_on{false};
std::atomic<uint64_t> g_manual_ms{0};
uint64_t os_tick_ms64();
void os_sleep_ms(uint32_t ms);
} // namespace detail

// Holds no state of its own: its methods work on the atomics above, so a copy of it would show the
// same time.
static ManualClock g_manual_clock;

void ManualClock::set(uint64_t ms) { detail::g_manual_ms.store(ms); }
void ManualClock::advance(uint64_t ms) { detail::g_manual_ms.fetch_add(ms); }
uint64_t ManualClock::now() const { return detail::g_manual_ms.load(); }

void install_manual_clock(uint64_t start_ms)
{
    detail::g_manual_ms.store(start_ms);
    detail::g_manual_on.store(true);
}
void remove_manual_clock() { detail::g_manual_on.store(false); }
ManualClock& manual_clock() { return g_manual_clock; }
bool manual_clock_installed() { return detail::g_manual_on.load(std::memory_order_relaxed); }

uint64_t tick_ms64()
{
    if (detail::g_manual_on.load(std::memory_order_relaxed))
        return detail::g_manual_ms.load(std::memory_order_relaxed);
    return detail::os_tick_ms64();
}

// Keeps the low 32 bits, so it wraps about every 49.7 days. An unsigned difference survives that:
// from 4294967290 to 5 gives 11.
uint32_t tick_ms32() { return static_cast<uint32_t>(tick_ms64()); }

uint64_t elapsed_ms64() { return detail::os_tick_ms64(); }

void sleep_ms(uint32_t ms)
{
    // The length asked for is not waited out: sleep_ms(5000) asks the system for 1 ms, and the
    // manual time stays where it is.
    if (detail::g_manual_on.load(std::memory_order_relaxed)) {
        // Yield a little so threads that poll in a loop do not spin a core.
        detail::os_sleep_ms(ms ? 1 : 0);
        return;
    }
    detail::os_sleep_ms(ms);
}

} // namespace platform
