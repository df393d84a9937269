// The meter window around its content, drawn once per frame for the window swapped in: live data,
// fade and auto-hide, fonts, placement and size limits, style, the drag report for the docking, the
// body background, the content, border and toast, and the lock overlay of a click-through window.
//
// [SECTION] State shared with other steps
// [SECTION] Names
// [SECTION] Fade
// [SECTION] Frame pieces
// [SECTION] The window
//
// Render thread only. Every style value, colour and font pushed for a window is popped in the same
// frame on every path, also when Begin returns false.
#pragma once
#include <cstdint>

#include <imgui.h>

#include "meter/meter_live_data.h"
#include "uikit/palette.h"

struct ImGuiWindow;

// [SECTION] State shared with other steps

extern float g_window_alpha[4];     // current fade alpha of each window
extern int32_t g_undock_request;    // window to release from its dock group next frame, -1 none
extern int32_t g_dragged_window;    // window moved or resized by the mouse this frame, -1 none
extern uint8_t g_drag_moved;
extern uint8_t g_drag_resized;
// The header strip was shown on the last frame, by window (written by the header strip).
extern uint8_t g_header_shown[4];
// The lock button of the table designs' header strip, by window: x, y, size, spare (size 0 when the
// strip does not offer it). Written by the header strip, read by the lock overlay.
extern float g_lock_button_rects[4][4];

// Load and tests: alphas, drag report and the flags above back to their start.
void reset_meter_window_state();

// [SECTION] Names

// The ImGui name of window `index` (0 to 3): "QEL Live-Meter##qellive", then the number from window 2.
const char* meter_window_name(int32_t index);
// The lock overlay's window name: "##qellock" and the window number 1 to 4.
const char* lock_overlay_name(int32_t index);

// [SECTION] Fade

// The alpha the window swapped in moves toward this frame (the first rule that applies).
float meter_target_alpha(uint64_t now_ms, ImVec2 mouse);
// One fade step: toward the target by min(6 dt, 1) of the gap, snapping below a gap of 0.01.
float step_fade_alpha(float alpha, float target, float dt_seconds);

// [SECTION] Frame pieces

// Multiplies the alpha of every vertex the window and its child windows drew this frame by
// `factor` (truncated); nothing for a null window or a factor of 0.999 or more.
void fade_window_vertices(ImGuiWindow* window, float factor);
// Minimum window size: 120 x 48 for the "compact" view, 260 x 180 otherwise.
ImVec2 meter_window_min_size();

// [SECTION] The window

// Draws the meter window whose state is swapped in, including its live-data refresh.
void draw_meter_window();
