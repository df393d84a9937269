// Docking of meter windows: the dock links, laying a group out around one of its windows, and the
// per-frame step that follows a mouse drag, snaps a dropped window to another's edge and releases
// windows on request.
//
// [SECTION] State
// [SECTION] Links and groups
// [SECTION] The frame step
//
// A window's one outgoing link lives in its `dk` setting ("2b": this window sits below window 2), so
// a group is a tree whose links point toward its root. Everything here runs on the render thread once
// per frame, after the meter windows and the side overlays, with no window state swapped in: window
// 1's settings are in g_settings, those of windows 2 to 4 in their slots.
#pragma once
#include <cstdint>

#include <imgui.h>

// [SECTION] State

extern uint8_t g_undock_all_request; // "Alle Verbindungen lösen": served by the docking step

// The drag being followed and the edge it would snap to; lives for one mouse drag.
struct DockDragState {
    int32_t drag_window = -1;
    uint8_t shift = 0;        // Shift was held when the drag began
    int32_t snap_target = -1; // window the drag would dock to, -1 none
    char snap_side = 0;       // 't', 'b', 'l', 'r'
    ImVec2 snap_pos;          // top-left corner the dragged window would take
};
extern DockDragState g_dock_drag;

// Load and tests: no drag, no snap, no requests.
void reset_docking_state();

// [SECTION] Links and groups

// The window a valid link of window `n` names, -1 when its `dk` is empty or invalid (not "1".."4",
// the window itself, or a window not in use).
int32_t dock_link_target(int32_t n);
// Puts window b on `side` of window a, taking a's width ("t", "b") or height ("l", "r") with `match`,
// both with `docks`; requests the new position and size and marks the settings dirty on a change.
void place_docked_window(int32_t a, int32_t b, char side, bool match);
// Places every window of the anchor's group, breadth first; returns how many (anchor included).
int32_t relayout_dock_group(int32_t anchor, bool match);
// Lists n's group breadth first, n first, into `out` (room for 4); returns its size.
int32_t collect_dock_group(int32_t n, int32_t out[4]);
// Releases window `index` from its dock group; windows docked onto it take over its link.
void undock_window(int32_t index);
// True when the window has a valid dock link or a used window links to it.
bool is_window_docked(int32_t index);

// [SECTION] The frame step

// Undock requests, locked groups, following a drag, snapping with its preview, the drop, the drag
// report's reset and the sweep of invalid links.
void run_docking_step();
