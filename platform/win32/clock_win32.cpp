/*
 * Passes tick count, sleep and local time through to Win32; ticks are milliseconds since the
 * system started.
 */
#include "platform/clock.h"

#include <windows.h>

namespace platform {
namespace detail {

uint64_t os_tick_ms64() { return GetTickCount64(); }
void os_sleep_ms(uint32_t ms) { Sleep(ms); }

} // namespace detail

LocalTime local_time()
{
    SYSTEMTIME st{};
    GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

} // namespace platform
