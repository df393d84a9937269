// The meter window around its content, drawn once per frame for the window swapped in.
// (Least form: its frame at the window's place and size.)
#pragma once
#include <cstdint>

extern float g_window_alpha[4];     // current fade alpha of each window
extern int32_t g_undock_request;    // window to release from its dock group next frame, -1 none
extern int32_t g_dragged_window;    // window moved or resized by the mouse this frame, -1 none
extern uint8_t g_drag_moved;
extern uint8_t g_drag_resized;
extern int32_t g_companion_version; // protocol version of the companion's newest answer taken over

// Draws the meter window whose state is swapped in, including its live-data refresh.
void draw_meter_window();
// The ImGui name of window `index` (0 to 3): "QEL Live-Meter##qellive", then the number from window 2.
const char* meter_window_name(int32_t index);
