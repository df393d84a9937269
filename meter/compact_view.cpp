#include "meter/compact_view.h"

#include <cstring>

#include "core/settings.h"

bool is_column_chart_layout()
{
    if (g_settings.orient != 1)
        return false;
    const char* tab = g_settings.tab;
    return std::strcmp(tab, "dmg") == 0 || std::strcmp(tab, "taken") == 0 || std::strcmp(tab, "cc") == 0;
}

void stable_sort_test_rows(std::vector<PlayerRow>&) {}
void apply_test_rows(uint64_t) {}
void draw_compact_panel(const MeterPalette&) {}
