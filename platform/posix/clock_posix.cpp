/*
 * Ticks come from the monotonic clock, which setting the system time does not move; the calendar
 * time comes from the wall clock.
 */
#include "platform/clock.h"

#include <ctime>
#include <sys/time.h>

namespace platform {
namespace detail {

uint64_t os_tick_ms64()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

void os_sleep_ms(uint32_t ms)
{
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // An interrupting signal leaves the unslept rest in `ts`, so the retry sleeps only that.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

} // namespace detail

LocalTime local_time()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    tm t{};
    time_t secs = tv.tv_sec;
    localtime_r(&secs, &t);
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
            static_cast<int>(tv.tv_usec / 1000)};
}

} // namespace platform
