#include "core/options_window.h"

uint8_t g_options_open = 0;

void draw_deaths_window() {}
