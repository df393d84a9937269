// Docking of meter windows: dock links, group layout, and the per-frame dragging and snapping step.
// (Least form: the queries and the step keep their names; nothing is placed yet.)
#pragma once
#include <cstdint>

extern uint8_t g_undock_all_request; // "Alle Verbindungen lösen": served by the docking step

// Releases window `index` from its dock group.
void undock_window(int32_t index);
// True when the window has a valid dock link or a used window links to it.
bool is_window_docked(int32_t index);
// The per-frame step after the side overlays: undock requests, dragging, snapping, the link sweep.
void run_docking_step();
