// The companion's design file. (Start-up subset.)
#pragma once
#include <cstdint>

extern uint64_t g_design_file_check_ms;

// Back to the defaults: the record, the check time and the adopted theme.
void reset_design_file();

// Reloads the companion's design file when its write time changed (the frame driver asks every 2 s).
void check_design_file(uint64_t now_ms);
