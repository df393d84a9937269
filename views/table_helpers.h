// Small drawing helpers that every table view shares, so that all tables look alike: the row style
// of the active design, the specialisation picture in front of a name, a text shortened to its cell,
// and a label-over-value cell of the key-figure tables.
//
// [SECTION] Row style
// [SECTION] Cells
//
// They draw into the current ImGui window and keep no state. Render thread only.
#pragma once
#include <cstdint>
#include <string_view>

#include <imgui.h>

#include "uikit/palette.h"

// [SECTION] Row style

inline constexpr int k_table_row_style_colours = 2;
inline constexpr int k_table_row_style_vars = 1;
// The cell padding (4, floor(gap / 2)) of the active design's row gap: `rowgap` in the table
// designs, else `crowgap` (negative: the style's item spacing, truncated, plus 3).
ImVec2 table_row_cell_padding();
// The tint of every other row in the active look.
uint32_t table_row_alt_colour();
// `colour`, or the nearest shade of its hue that reads (plain text) wherever a text of the table
// between `text_min` and `text_max` on the screen may lie: on both ends of the window's body, or on
// the darkest and the lightest part of the backdrop's picture there, on a plain and on a tinted row,
// with and without the cell's own background `cell` (0 none: a bar or highlight that need not reach
// under the whole text).
uint32_t readable_in_table(uint32_t colour, const MeterPalette& palette, uint32_t cell, ImVec2 text_min,
                           ImVec2 text_max);
// readable_in_table for a text that lies wholly on `cell` (a selectable's highlight, a header row's
// ground): on it alone, over both kinds of row (0 none: readable_in_table without a cell).
uint32_t readable_on_cell(uint32_t colour, const MeterPalette& palette, uint32_t cell, ImVec2 text_min,
                          ImVec2 text_max);
// The same for a text drawn on a shape of colour `shape` that lies under the whole of it (a bar row's
// background, a chip) in the window's body: where the text starts left of `bar_end`, also on the bar
// of fill `bar` over the shape (0 none), and where it ends left of it, on the bar alone.
uint32_t readable_on_shape(uint32_t colour, const MeterPalette& palette, uint32_t shape, uint32_t bar, float bar_end,
                           ImVec2 text_min, ImVec2 text_max);
// readable_in_table for `text` about to be drawn at the cursor.
uint32_t readable_text_in_table(uint32_t colour, const MeterPalette& palette, uint32_t cell, std::string_view text);
// Pushes the row colours and the cell padding; the caller pops k_table_row_style_vars style values
// and k_table_row_style_colours colours after its table, also when the table was not drawn.
void push_table_row_style();

// [SECTION] Cells

// The specialisation picture (1.1 font heights, tinted with `colour`) when `sicon` is on and the
// picture is there and `picture` is true (a table too narrow for it and a name passes false), else a
// 3-pixel stripe of `colour`; the cursor ends to its right on the same line.
void draw_spec_icon(std::string_view spec, uint32_t colour, bool picture = true);
// `text` in `colour`, shortened with "..." to the available width (at least 8 pixels); with
// `tooltip` a shortened text shows the whole one on hover.
void draw_clipped_text(uint32_t colour, std::string_view text, bool tooltip);
// draw_clipped_text in the shade of `colour` that reads wherever the table's text may lie
// (readable_text_in_table, over the cell's own background `cell`, 0 none).
void draw_readable_clipped_text(const MeterPalette& palette, uint32_t colour, std::string_view text, bool tooltip,
                                uint32_t cell = 0);
// `text` at the cursor, in the shade of `colour` that reads on the table's ground (as above).
void draw_readable_text(const MeterPalette& palette, uint32_t colour, std::string_view text, uint32_t cell = 0);
// The width of a fixed table column: `at_least`, or the width of its header text where the text is
// wider, so that no font or language cuts a header.
float header_column_width(std::string_view header, float at_least);
// A table header cell showing `text`, or, where the column is narrower, the start of it that fits
// (whole characters) and three close dots, at least the first character (alone where the dots do not
// fit beside it), leaving the sort arrow's room in a column that sorts; `id` keeps the header's id
// whatever is shown.
void draw_cut_table_header(std::string_view text, const char* id);
// The header row of the current table as ImGui::TableHeadersRow draws it (its height, each header's
// id under its column's), each column's name drawn by draw_cut_table_header.
void draw_cut_table_headers_row();
// The width that draw_cut_table_header needs for the first character of `text` and its dots.
float cut_table_header_width(std::string_view text);
// The width of the first character of `text`: the least a cut text shows.
float first_character_width(std::string_view text);
// Next table column: the translated label in the dim colour over the value in the cell colour.
void draw_label_value_cell(const MeterPalette& palette, const char* label, std::string_view value);
