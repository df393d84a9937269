#include "options/options_sections.h"

void draw_options_section_b(int32_t, const MeterPalette&) {}
