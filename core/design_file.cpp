/*
 * Keeps the time passed to the latest check.
 */
#include "core/design_file.h"

uint64_t g_design_file_check_ms = 0;

void reset_design_file() { g_design_file_check_ms = 0; }

// A time of 0 is stored as 1, so 0 stays the reset state.
void check_design_file(uint64_t now_ms) { g_design_file_check_ms = now_ms ? now_ms : 1; }
