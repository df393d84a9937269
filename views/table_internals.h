// What the tables need from ImGui's table internals: for the boon table, before its rows, a bound to a
// column's width that holds against the table's kept width and a user's drag, and after its rows,
// whether a header is held, which column is resized, each column's display position and width, and the
// request to put the display order back to the declared one; for a header row of its own, the row's
// height, a column's header id and the room its sort arrow takes. Everything else uses the public
// interface.
//
// [SECTION] Current table
//
// The fields read here exist with the same meaning in the ImGui versions this add-on is built
// against (1.80 to 1.86); any other version stops the build in table_internals.cpp, so a changed
// internal layout can never be read silently. Render thread only, between BeginTable and EndTable.
#pragma once

// [SECTION] Current table

struct TableInternals {
    bool valid = false;       // a table is current
    int columns = 0;          // columns declared in BeginTable
    int held_header = -1;     // column whose header the mouse holds, -1 none
    int resized = -1;         // column being resized this frame, -1 none
    int last_resized = -1;    // column that was being resized in the previous frame, -1 none
};

TableInternals current_table_internals();
// Display position of declared column `column` (its own index when out of range or no table).
int table_column_display_order(int column);
// Width the layout gave column `column` this frame; 0 when out of range or no table.
float table_column_width(int column);
// Column `column` no wider than `width` in this frame's layout: a table keeps the width it first had
// or was dragged to, which its setup cannot change. Between BeginTable and the first row.
void hold_table_column_width(int column, float width);
// The table shows its columns in declared order again from its next frame on.
void request_table_display_order_reset();
// The height ImGui::TableHeadersRow gives the header row; 0 when no table.
float table_header_row_height();
// The id ImGui::TableHeadersRow pushes for column `column`'s header: its index counted over every
// instance of the table drawn this frame.
int table_header_id(int column);
// The width ImGui keeps for the sort arrow at the right end of the current column's header (and its
// rank among several sorted columns), sorted or not; 0 when the column does not sort or no table.
float table_sort_arrow_width();
