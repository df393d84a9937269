// The options window's open flag and the frame driver's steps for the options and the deaths window.
#pragma once
#include <cstdint>

extern uint8_t g_options_open;

// The options step (options/options_frame.cpp): draws the options window while it is open, else
// handles a close once; then applies a pending copy to all windows. Runs also in frames that hide
// every window, so a close is never missed.
void draw_options_window();
// Draws the deaths or enemy-skill window of its owner.
void draw_deaths_window();
