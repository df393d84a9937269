#include "meter/docking.h"

#include "meter/meter_window.h"

uint8_t g_undock_all_request = 0;

void undock_window(int32_t) {}

bool is_window_docked(int32_t) { return false; }

void run_docking_step()
{
    g_undock_request = -1;
    g_undock_all_request = 0;
    g_dragged_window = -1;
    g_drag_moved = 0;
    g_drag_resized = 0;
}
