// The options window's frame and search, and the deaths window. (Least form.)
#pragma once
#include <cstdint>

extern uint8_t g_options_open;

// Draws the options window while it is open; releases its fonts on the first frame after closing,
// then applies the changes made for all windows.
void draw_options_window();
// Draws the deaths or enemy-skill window of its owner.
void draw_deaths_window();
