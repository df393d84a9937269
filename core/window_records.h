// The four meter window records and the state swap. (Start-up subset.)
#pragma once
#include <cstdint>

constexpr int k_max_windows = 4;

extern int32_t g_active_window; // window whose state is swapped in; 0 = window 1 / none

// Puts every slot back to the defaults of a fresh window record.
void reset_window_slots();
