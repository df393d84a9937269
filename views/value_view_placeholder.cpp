// Stand-ins for the value view and its table-design row list until their own files exist; this
// file goes away then.
#include "views/view_dispatch.h"

void draw_value_bars(const MeterPalette&, ImVec2) {}
void draw_table_rows(const MeterPalette&) {}
