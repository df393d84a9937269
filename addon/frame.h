// The two render callbacks and the per-frame driver: game state, the interface's requests, the poll
// mask, autosave, hiding, and every window drawn with its own state swapped in.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/loader_api.h"

void render_frame_callback();
void render_options_tab();
void render_frame();
// Load: the frame state back to its start values.
void reset_frame_state();
