// The toast: the one-line status message shown for a few seconds after an action.
//
// [SECTION] State
// [SECTION] Setting and reading
#include "core/toast.h"

#include "core/window_records.h"
#include "platform/clock.h"

// [SECTION] State

std::string g_toast_text;
uint64_t g_toast_time = 0;
int32_t g_toast_window = 0;

// [SECTION] Setting and reading

void show_toast(std::string_view text)
{
    g_toast_text.assign(text.data(), text.size());
    g_toast_time = platform::tick_ms64();
    g_toast_window = g_active_window;
}

void reset_toast()
{
    g_toast_text.clear();
    g_toast_time = 0;
    g_toast_window = 0;
}

static bool within(uint64_t now, uint64_t limit_ms) { return now >= g_toast_time && now - g_toast_time <= limit_ms; }

bool toast_visible_in_meter_window(int32_t window, bool compact_view, uint64_t now)
{
    return !g_toast_text.empty() && window == g_toast_window && !compact_view && within(now, k_toast_meter_ms);
}

bool toast_visible_in_options(uint64_t now) { return !g_toast_text.empty() && within(now, k_toast_options_ms); }
