// The conditions on the boss: a chip per condition with its average stacks or uptime, and the
// squad ranked by its part of the chosen condition (or of all of them).
//
// [SECTION] Values and orders
// [SECTION] Drawing
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "uikit/drawing_kit.h"
#include "uikit/image_table.h"
#include "views/event_views.h"
#include "views/row_order.h"
#include "views/table_helpers.h"
#include "views/view_common.h"
#include "views/view_dispatch.h"

int32_t g_condition_column = 0;

// [SECTION] Values and orders

std::string format_condition_value(const DebuffColumn& column, double value)
{
    return column.is_stacking ? format_one_decimal(value) : format_one_decimal(value) + " %";
}

double chosen_condition_value(const DebuffRow& row, int32_t column)
{
    if (column == -1)
        return row.total;
    if (column < 0 || static_cast<size_t>(column) >= row.values.size())
        return 0;
    return row.values[static_cast<size_t>(column)];
}

void stable_sort_condition_rows(std::vector<const DebuffRow*>& rows, int32_t column)
{
    std::stable_sort(rows.begin(), rows.end(), [column](const DebuffRow* a, const DebuffRow* b) {
        return chosen_condition_value(*a, column) > chosen_condition_value(*b, column);
    });
}

void stable_sort_condition_shares(std::vector<std::pair<double, int>>& shares)
{
    std::stable_sort(shares.begin(), shares.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
}

// [SECTION] Drawing

namespace {

// The column that `dbid` names. A condition missing from this fight selects nothing: ranking by
// whatever condition now stands at the old index would show the wrong players under its name.
void choose_column(const std::vector<DebuffColumn>& columns)
{
    const int32_t dbid = g_settings.dbid;
    if (dbid < 0) {
        g_condition_column = -1;
    } else if (dbid > 0) {
        g_condition_column = k_no_condition_column;
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].condition_id == dbid)
                g_condition_column = static_cast<int32_t>(i);
    } else if (g_condition_column < -1) {
        g_condition_column = 0;
    }
    if (g_condition_column >= static_cast<int32_t>(columns.size()))
        g_condition_column = 0;
}

// The fight's name leaves room for the explanation beside it; where the line holds not both, the
// name keeps up to half of it and the explanation ends in dots, never at the window's edge.
void draw_fight_line(const MeterPalette& palette, const LiveViewModel& m)
{
    const std::string explanation = translate("Ø Stapel bzw. % der Zeit");
    const std::string fight = m.debuff_aggregate ? translate("Bosse") : m.debuff_fight_name;
    const float line = ImGui::GetContentRegionAvail().x;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float name_room = std::max(line - spacing - measure_text_width(nullptr, explanation),
                                     std::min(measure_text_width(nullptr, fight), 0.5f * line));
    const std::string name = ellipsize_to_width(nullptr, fight, name_room);
    draw_readable_text(palette, bright_fairy_look() ? palette.cell_text : 0xff40ccffu, name);
    ImGui::SameLine();
    // One pixel stays free at the line's end: the last glyph's picture may reach past its advance.
    draw_readable_text(palette, palette.dim_text,
                       ellipsize_to_width(nullptr, explanation, line - measure_text_width(nullptr, name) - spacing - 1));
}

// The chips' labels, "Alle" first, and their pictures (null: none).
std::vector<std::string> g_chip_labels;          // render thread only
std::vector<const LoaderTexture*> g_chip_images; // render thread only
// The first condition chip on a line of its own (ChipLayout::one_line) and the selection it was
// brought into view for.
size_t g_first_paged_chip = 0;
int32_t g_paged_for = k_no_condition_column - 1;
const char* const k_more_chips = "...";

// How the fight's line and the chips share the body. Where they leave the first row no room (the
// smallest window at the largest size: two or three lines of chips under the fight's line filled
// all of it), they give way in steps, each only where the one before is not enough: the chips
// smaller (down to 0.6 of the text) on fewer lines; the fight's line left out; the chips on one line
// with the dots chip for the rest (the fight's line back where that line leaves it room). A body
// with room shows them as they are.
struct ChipLayout {
    bool head = true;
    float text_size = 0; // 0: the window's font size
    bool one_line = false;
};

ChipLayout choose_chip_layout()
{
    const float f = ImGui::GetFontSize(), spacing = ImGui::GetStyle().ItemSpacing.y;
    const float body = ImGui::GetContentRegionAvail().y, head = f + spacing, row = 1.45f * f;
    const std::string* labels = g_chip_labels.data();
    const LoaderTexture* const* images = g_chip_images.data();
    const int n = static_cast<int>(g_chip_labels.size());
    const int lines = filter_chip_lines(labels, images, n, f);
    if (head + lines * (filter_chip_height(f) + spacing) + row <= body)
        return {};
    // The largest size, up to the one that keeps the chips to one line, at which `chip_lines` lines
    // of them leave the row room under the fight's line (`with_head`) or without it; 0 where none.
    const float small = chip_line_text_size(labels, n, images), least = k_least_chip_text_scale * f;
    auto fitting = [&](bool with_head, int chip_lines) {
        const float room = (body - (with_head ? head : 0.0f) - row) / static_cast<float>(chip_lines) - spacing;
        const float size = std::min(small, room / filter_chip_height(1.0f));
        return size >= least ? size : 0.0f;
    };
    const int small_lines = filter_chip_lines(labels, images, n, small);
    for (const bool with_head : {true, false})
        if (const float size = fitting(with_head, small_lines); size > 0)
            return {with_head, size, false};
    for (const bool with_head : {true, false})
        if (const float size = fitting(with_head, 1); size > 0)
            return {with_head, size, true};
    return {false, least, true};
}

// One past the last condition chip from `first` that fits on the line after "Alle", leaving room for
// the dots chip where chips stay out; at least the one at `first`. Asked at the line's start.
size_t paged_chips_end(size_t first, float text_size)
{
    const float gap = k_filter_chip_gap;
    const float line = ImGui::GetContentRegionAvail().x, dots = filter_chip_width(k_more_chips, false, text_size);
    const size_t n = g_chip_labels.size() - 1;
    float used = filter_chip_width(g_chip_labels[0], false, text_size) + gap;
    size_t end = first;
    for (size_t i = first; i < n; ++i) {
        used += filter_chip_width(g_chip_labels[i + 1], g_chip_images[i + 1] != nullptr, text_size);
        const bool all_shown = first == 0 && i + 1 == n;
        if (end > first && used + (all_shown ? 0 : gap + dots) > line)
            break;
        end = i + 1;
        used += gap;
    }
    return end;
}

} // namespace

void draw_boss_conditions_view(const MeterPalette& palette)
{
    const LiveViewModel& m = g_live_view;
    if (!m.debuff_present) {
        draw_dim_text(palette, g_fight_selection == -2 && m.fight_present ? "Noch kein Boss-Kampf in diesem Bereich."
                                                                          : "Noch keine Zustände am Boss.");
        return;
    }
    const std::vector<DebuffColumn>& columns = m.debuff_columns;
    choose_column(columns);
    if (columns.empty()) {
        draw_fight_line(palette, m);
        draw_dim_text(palette, "Noch keine Zustände am Boss.");
        return;
    }
    // A chip per condition: its picture and value, or its short name and value.
    g_chip_labels.assign(1, translate("Alle"));
    g_chip_images.assign(1, nullptr);
    for (const DebuffColumn& c : columns) {
        const std::string key = std::to_string(c.condition_id);
        const LoaderTexture* tex = get_image_texture(k_boon_image_table, k_boon_image_count, k_boon_image_prefix, key.c_str());
        if (tex && !tex->resource)
            tex = nullptr;
        const std::string value = format_condition_value(c, c.value);
        g_chip_labels.push_back(tex ? value : c.short_name + " " + value);
        g_chip_images.push_back(tex);
    }
    const ChipLayout layout = choose_chip_layout();
    if (layout.head)
        draw_fight_line(palette, m);
    auto condition_chip = [&](size_t i) {
        ImGui::PushID(static_cast<int>(i));
        if (draw_filter_chip("dbc", g_chip_labels[i + 1], static_cast<int32_t>(i) == g_condition_column, palette,
                             g_chip_images[i + 1], layout.text_size)) {
            g_condition_column = static_cast<int32_t>(i);
            g_settings.dbid = columns[i].condition_id;
            mark_settings_dirty();
        }
        if (item_hovered_for_tooltip()) {
            const DebuffColumn& c = columns[i];
            const std::string amount = c.is_stacking ? format_translated("Ø {} Stapel", format_one_decimal(c.value), "")
                                                     : format_translated("{} der Zeit", format_one_decimal(c.value) + " %", "");
            begin_tooltip();
            draw_plain_text(ellipsize_to_screen(c.name) + ": " + amount + "\n" +
                            translate("Klick: wer ihn angelegt hat"));
            end_tooltip();
        }
        ImGui::PopID();
    };
    // On one line, the condition chips from `g_first_paged_chip` that fit beside "Alle" and the dots
    // chip, which brings the next ones (after the last, the first again); a condition chosen
    // elsewhere (the options, a new fight's columns) comes into the line.
    size_t first = 0, end = columns.size();
    if (layout.one_line) {
        if (g_first_paged_chip >= columns.size())
            g_first_paged_chip = 0;
        end = paged_chips_end(g_first_paged_chip, layout.text_size);
        const int32_t chosen = g_condition_column;
        if (chosen != g_paged_for && chosen >= 0 &&
            (static_cast<size_t>(chosen) < g_first_paged_chip || static_cast<size_t>(chosen) >= end)) {
            g_first_paged_chip = static_cast<size_t>(chosen);
            end = paged_chips_end(g_first_paged_chip, layout.text_size);
        }
        first = g_first_paged_chip;
    }
    if (draw_filter_chip("dball", g_chip_labels[0], g_condition_column == -1, palette, nullptr, layout.text_size)) {
        g_condition_column = -1;
        g_settings.dbid = -1;
        mark_settings_dirty();
    }
    for (size_t i = first; i < end; ++i)
        condition_chip(i);
    if (first > 0 || end < columns.size()) {
        if (draw_filter_chip("dbmore", k_more_chips, false, palette, nullptr, layout.text_size))
            g_first_paged_chip = end < columns.size() ? end : 0;
        if (item_hovered_for_tooltip()) { // the chips out of the line, the ones a click brings first
            std::string tip;
            for (size_t i = 0; i < columns.size(); ++i)
                if (i < first || i >= end)
                    tip += (tip.empty() ? "" : "\n") + ellipsize_to_screen(columns[i].name) + ": " +
                           format_condition_value(columns[i], columns[i].value);
            begin_tooltip();
            draw_plain_text(tip);
            end_tooltip();
        }
    }
    if (layout.one_line)
        g_paged_for = g_condition_column;
    ImGui::NewLine();

    const int32_t col = g_condition_column;
    const int32_t own = find_own_subgroup(m);
    static std::vector<const DebuffRow*> rows; // render thread only
    rows.clear();
    if (col != k_no_condition_column)
        for (const DebuffRow& r : m.debuff_rows)
            if (keeps_row_in_group(r.subgroup, own) && (col == -1 || static_cast<size_t>(col) < r.values.size()) &&
                chosen_condition_value(r, col) > 0)
                rows.push_back(&r);
    stable_sort_condition_rows(rows, col);
    if (rows.empty()) {
        draw_dim_text(palette, "Niemand aus der Gruppe hat diesen Zustand angelegt.");
        return;
    }
    const double top = std::max(0.001, chosen_condition_value(*rows.front(), col));
    static std::vector<std::pair<double, int>> shares; // render thread only
    begin_view_child("dbl");
    for (size_t i = 0; i < rows.size(); ++i) {
        const DebuffRow& r = *rows[i];
        const size_t n = std::min(columns.size(), r.values.size());
        std::string value;
        if (col == -1) {
            shares.clear();
            for (size_t j = 0; j < n; ++j)
                if (r.values[j] > 0 && columns[j].value > 0)
                    shares.emplace_back(r.values[j] / columns[j].value * 100, static_cast<int>(j));
            stable_sort_condition_shares(shares);
            for (size_t k = 0; k < shares.size() && k < 2; ++k) {
                if (k > 0)
                    value += " · ";
                value += columns[static_cast<size_t>(shares[k].second)].short_name + " " +
                         format_one_decimal(shares[k].first) + " %";
            }
        } else {
            const DebuffColumn& c = columns[static_cast<size_t>(col)];
            const double v = r.values[static_cast<size_t>(col)];
            value = format_condition_value(c, v) + "  (" + format_one_decimal(c.value > 0 ? v / c.value * 100 : 0) + " %)";
        }
        const std::string& name = g_settings.who == 1 && !r.account.empty() ? r.account : r.name;
        bool hovered = false;
        draw_bar_row(palette, static_cast<int>(i), r.spec, r.colour, r.is_self, name, chosen_condition_value(r, col) / top,
                     value, &hovered);
        if (hovered) {
            std::string tip = ellipsize_to_screen(r.name);
            for (size_t j = 0; j < n; ++j)
                if (r.values[j] > 0) {
                    const double share = columns[j].value > 0 ? r.values[j] / columns[j].value * 100 : 0;
                    tip += "\n" + ellipsize_to_screen(columns[j].name) + ": " +
                           format_condition_value(columns[j], r.values[j]) + "  (" +
                           format_translated("{} vom Ganzen", format_one_decimal(share) + " %", "") + ")";
                }
            begin_tooltip();
            draw_plain_text(tip);
            end_tooltip();
        }
    }
    ImGui::EndChild();
}
