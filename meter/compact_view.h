// The compact view's panel, the test mode's invented rows and two small view helpers.
#pragma once
#include <vector>

#include "liveview/live_view_model.h"
#include "meter/palette.h"

// True when `orient` is 1 (columns) and `tab` is exactly "dmg", "taken" or "cc".
bool is_column_chart_layout();
// Sorts rows by their sort value from the highest down; equal values keep their order.
void stable_sort_test_rows(std::vector<PlayerRow>& rows);
// Overwrites parts of the window's model with the test rows; every frame while the test mode is on.
void apply_test_rows(uint64_t now_ms);
// The compact panel in place of the header and the content.
void draw_compact_panel(const MeterPalette& palette);
