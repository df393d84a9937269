#include "core/window_records.h"

int32_t g_active_window = 0;

void reset_window_slots() {}
