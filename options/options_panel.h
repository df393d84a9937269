// The options sections and the compact panel of the loader's options tab. (Least form.)
#pragma once

struct MeterPalette;

// Draws the compact panel for the window swapped in.
void draw_options_tab_panel(const MeterPalette& palette);
