// Views that are not built yet: each draws nothing, so the content area can hand them their region.
//
// [SECTION] Empty views
#include "views/view_dispatch.h"

// [SECTION] Empty views

void draw_deaths_view(const MeterPalette&) {}
void draw_enemy_skills_view(const MeterPalette&) {}
void draw_cleanses_view(const MeterPalette&) {}
void draw_boss_conditions_view(const MeterPalette&) {}
