// Whether the combat add-on (arcdps) or one of its modules is loaded in the game's process, asked
// through the platform layer's module list.
//
// [SECTION] State
// [SECTION] Tests
//
// The module walk is slow (one export lookup per loaded module), so its result is kept: 0 and 1 for
// 10 s, -1 (the module list could not be read) only until the next frame. Render thread only.
#pragma once
#include <cstdint>

// [SECTION] State

// Tick of the last test_arcdps_presence (0 before the first). The result lives in g_arcdps_present
// (feed/combat_callbacks.h), which the combat feed sets to 1 with the first event.
extern uint64_t g_last_presence_test_ms;
constexpr uint64_t k_presence_valid_ms = 10000;

// Load and tests: nothing tested yet (g_arcdps_present is the combat feed's and stays as it is).
void reset_arcdps_presence();

// [SECTION] Tests

// Whether a module of this file name (lower case, no folder) is loaded in the process.
bool is_module_loaded(const char* file_name);
// 1 when arcdps was seen or is loaded by name ("arcdps.dll", "gw2addon_arcdps.dll") or some loaded
// module exports both "e3" and "e5"; 0 when none does; -1 when the module list could not be read.
// Stores the result in g_arcdps_present and the tick in g_last_presence_test_ms.
int32_t test_arcdps_presence();
// The stored result while a 0 or 1 is at most k_presence_valid_ms old, else a new test.
int32_t arcdps_presence(uint64_t now_ms);
