// The food and utility check of "raid": who has an active food and utility buff, and for how long.
//
// [SECTION] Times left
//
// draw_raid_check_view (palette) is declared with the other views in views/view_dispatch.h.
#pragma once
#include <string>
#include <string_view>

#include "uikit/palette.h"

// [SECTION] Times left

// "fehlt" (translated) at 0 and below, "<1 min", "12 min", "1 h 05"; the unit words stay as they are.
std::string format_minutes_left(double ms);
// One food or utility cell: the time (orange under 5 minutes, red when missing) and, in a wide cell,
// the item's name after it.
void draw_buff_time_cell(const MeterPalette& palette, double ms, std::string_view item, bool wide);
