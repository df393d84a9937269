// The toast: the one-line status message shown for a few seconds after an action.
//
// [SECTION] State
// [SECTION] Setting and reading
//
// There is one toast for the whole add-on; a new one replaces the old one and nothing clears it.
// Readers show it for a limited time after g_toast_time and decide about the window themselves.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// [SECTION] State

extern std::string g_toast_text; // already translated
extern uint64_t g_toast_time;     // 64-bit tick of show_toast
extern int32_t g_toast_window;    // window swapped in at show_toast, 0 for window 1

// How long after g_toast_time the readers still show it (inclusive).
constexpr uint64_t k_toast_meter_ms = 3499;
constexpr uint64_t k_toast_options_ms = 3999;

// [SECTION] Setting and reading

// Sets the toast to an already translated text, stamped with the current tick and g_active_window.
void show_toast(std::string_view text);
// Empties the toast (load).
void reset_toast();

// A meter window shows a non-empty toast only while it is the toast's window, not in the compact
// view, and at most k_toast_meter_ms after it was set.
bool toast_visible_in_meter_window(int32_t window, bool compact_view, uint64_t now);
// The options window and the loader-tab panel show it to any window, at most k_toast_options_ms.
bool toast_visible_in_options(uint64_t now);
