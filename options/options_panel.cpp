#include "options/options_panel.h"

void draw_options_tab_panel(const MeterPalette&) {}
