// The three side overlays: streamer skill bar, current-DPS box and fight-end summary. (Least form.)
#pragma once

// Draws the side overlays once per frame, with no window swapped in.
void draw_streamer_tools();
