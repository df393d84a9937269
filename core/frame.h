// The two render callbacks and the per-frame driver. (Start-up subset.)
#pragma once

void render_frame_callback();
void render_options_tab();
// Rebuilds the live-view request paths of window 1 and of every used window.
void refresh_all_window_requests();
