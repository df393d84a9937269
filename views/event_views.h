// The event views: downs and deaths with the 10-second recap, damage taken by enemy skill with the
// players each skill hit, cleanses and strips, and the conditions on the boss; their shared chips
// and bar rows; and the detail window that shows a recap or a skill's victims beside its list.
//
// [SECTION] Deaths and recap
// [SECTION] Enemy skills
// [SECTION] Chips and bar rows
// [SECTION] Cleanses and strips
// [SECTION] Conditions on the boss
// [SECTION] Detail window
//
// The draw_*_view entry points are declared with the other views in views/view_dispatch.h.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/live_view_model.h"
#include "uikit/palette.h"

struct LoaderTexture;

// [SECTION] Deaths and recap

// "Kampf 3 · 1:07" (narrow: "3 · 1:07") inside an aggregate, else "1:07".
std::string format_death_time_label(const DeathEvent& event, bool narrow);
std::string format_death_time_label(int32_t fight_number, double ms, bool narrow);
// "-3,2 s" (English style "-3.2 s").
std::string format_recap_seconds(double ms);
// The recap of the selected event, inline in the meter window or in the detail window.
void draw_death_recap_page(const MeterPalette& palette, bool in_detail_window);
// The health at `ms` before the event: the last sample at or before it, else the first; -1 without.
double recap_health_at(const std::vector<RecapPoint>& points, double ms);

// [SECTION] Enemy skills

// "736:1": the skill id and whether the row is condition damage.
std::string make_skill_key(const TakenBySkillRow& row);
void draw_enemy_skill_page(const MeterPalette& palette, bool in_detail_window);

// [SECTION] Chips and bar rows

// The room between two chips of a line.
inline constexpr float k_filter_chip_gap = 4.0f;
// Below this share of the window's text the chips' labels no longer read at the smallest size.
inline constexpr float k_least_chip_text_scale = 0.6f;
// A chip that wraps to a new line when it does not fit; true when clicked (never in a locked
// click-through window). Its label at `text_size` (0: the window's font size).
bool draw_filter_chip(const char* id, const std::string& label, bool selected, const MeterPalette& palette,
                      const LoaderTexture* image, float text_size = 0.0f);
// The text size at which chips of the `count` labels (with a picture where `images[i]` is one) fit
// on the rest of the line: the font size where they fit, otherwise smaller, down to
// k_least_chip_text_scale of it (then they wrap).
float chip_line_text_size(const std::string* labels, int count, const LoaderTexture* const* images = nullptr);
// A chip's width and height with its label at `text_size` (0: the window's font size).
float filter_chip_width(const std::string& label, bool image, float text_size);
float filter_chip_height(float text_size);
// The lines that chips of the labels take, from the start of a line, at `text_size`.
int filter_chip_lines(const std::string* labels, const LoaderTexture* const* images, int count, float text_size);
// A bar row with the specialisation picture, the name and a value text; true when clicked (never in a
// locked click-through window). `hovered` (optional) tells whether the tooltip should show.
bool draw_bar_row(const MeterPalette& palette, int index, const std::string& spec, uint32_t colour, bool is_self,
                  const std::string& name, double fraction, const std::string& value, bool* hovered = nullptr);

// [SECTION] Cleanses and strips

// The value that ranks a row: strips (mode 2), cleanses (1), or all three.
int64_t cleanse_mode_value(const CleanseRow& row, int32_t mode);
void stable_sort_cleanse_view_rows(std::vector<const CleanseRow*>& rows, int32_t mode);

// [SECTION] Conditions on the boss

// The chosen condition column: -1 all conditions, k_no_condition_column when the chosen condition is
// not among this fight's columns.
extern int32_t g_condition_column;
inline constexpr int32_t k_no_condition_column = -2;
std::string format_condition_value(const DebuffColumn& column, double value);
double chosen_condition_value(const DebuffRow& row, int32_t column);
void stable_sort_condition_rows(std::vector<const DebuffRow*>& rows, int32_t column);
void stable_sort_condition_shares(std::vector<std::pair<double, int>>& shares);

// [SECTION] Detail window
// draw_deaths_window draws it for its owner, g_detail_window_owner.
// After a click on a death or an enemy skill: unless `dwclick` keeps the page inline, the window
// swapped in becomes the detail window's owner and raises it; a change of owner makes every window
// ask for its view again.
void claim_detail_window();

// Draws the deaths or enemy-skill window of its owner.
void draw_deaths_window();
