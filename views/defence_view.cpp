// The defence table of "def": six counters per squad member and a sum row.
//
// [SECTION] Drawing
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include <imgui.h>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "uikit/drawing_kit.h"
#include "views/row_order.h"
#include "views/table_helpers.h"
#include "views/view_common.h"
#include "views/view_dispatch.h"

// [SECTION] Drawing

namespace {

struct DefenceColumn {
    const char* header;
    const char* tooltip;
};
constexpr DefenceColumn k_defence_columns[6] = {
    {"Downs", "Downs"},         {"Tode", "Tode"},           {"Rollen", "Ausweichrollen"},
    {"Geblockt", "Geblockt"},   {"Ausgew.", "Ausgewichen"}, {"Unverw.", "Unverwundbar"},
};
constexpr uint32_t k_zero_grey = 0xff525a5du;

// Widens the six columns of `width` towards `goal` out of `room`: the room is shared out evenly,
// the columns that need least first, each at most what it needs. Returns the room left.
float widen_columns(float (&width)[6], const float* goal, float room)
{
    int order[6] = {0, 1, 2, 3, 4, 5};
    std::sort(order, order + 6, [&](int a, int b) { return goal[a] - width[a] < goal[b] - width[b]; });
    for (int k = 0; k < 6 && room > 0; ++k) {
        const int i = order[k];
        const float more = std::min(std::max(0.0f, goal[i] - width[i]), room / static_cast<float>(6 - k));
        width[i] += more;
        room -= more;
    }
    return room;
}

} // namespace

void draw_defence_view(const MeterPalette& palette)
{
    const LiveViewModel& model = g_live_view;
    if (model.defence_rows.empty()) {
        draw_dim_text(palette, "Noch keine Werte in diesem Kampf.");
        return;
    }
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV |
                                  ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_ScrollY;
    if (!begin_view_table("def", 7, flags))
        return;
    const int32_t own = find_own_subgroup(model);
    // Each counter is 32 bits; 50 rows of large counters would overflow a 32-bit sum.
    int64_t sums[6] = {};
    char buf[32];
    // The widest number of each column, sums included: no column is narrower.
    float number_w[6] = {};
    for (const DefenceRow& r : model.defence_rows) {
        if (!keeps_row_in_group(r.subgroup, own))
            continue;
        const int32_t values[6] = {r.downs, r.deaths, r.dodges, r.blocked, r.evaded, r.invulnerable};
        for (int i = 0; i < 6; ++i) {
            sums[i] += values[i];
            std::snprintf(buf, sizeof buf, "%d", values[i]);
            number_w[i] = std::max(number_w[i], measure_text_width(nullptr, values[i] == 0 ? "-" : buf));
        }
    }
    for (int i = 0; i < 6; ++i) {
        std::snprintf(buf, sizeof buf, "%" PRId64, sums[i]);
        number_w[i] = std::max(number_w[i], measure_text_width(nullptr, buf));
        sums[i] = 0;
    }
    // The number columns keep the width of their numbers and at least the first letter of their
    // header; each gets its whole header's width as far as the window leaves room. A header cut to
    // its column ends in "..." where the dots fit and its tooltip names it in full.
    std::string headers[6];
    float header_w[6];
    for (int i = 0; i < 6; ++i) {
        headers[i] = translate(k_defence_columns[i].header);
        header_w[i] = header_column_width(headers[i], 0.0f);
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    const float f = ImGui::GetFontSize();
    const float dots_w = measure_text_width(nullptr, "...");
    // The names' first eight characters, and the least of a cut name: its first letter and the dots.
    float name_w = 0, name_least = 0;
    for (const DefenceRow& r : model.defence_rows) {
        if (!keeps_row_in_group(r.subgroup, own))
            continue;
        size_t end = 0;
        for (int chars = 0; chars < 8 && end < r.name.size(); ++chars) {
            ++end;
            while (end < r.name.size() && (static_cast<unsigned char>(r.name[end]) & 0xC0) == 0x80)
                ++end;
        }
        const bool cut = end < r.name.size();
        name_w = std::max(name_w, measure_text_width(nullptr, std::string_view(r.name).substr(0, end)) +
                                      (cut ? dots_w : 0.0f));
        name_least = std::max(name_least, first_character_width(r.name) + (r.name.size() > 1 ? dots_w : 0.0f));
    }
    name_least = std::min(name_least, name_w);
    const float cell_pad = 2.0f * style.CellPadding.x + 1.0f; // both paddings and the border
    // (Each column is rounded up to whole pixels, so a pixel per column is kept back.)
    float room = ImGui::GetContentRegionAvail().x - cell_pad - 6.0f * (cell_pad + 1.0f);
    // A column without the start of its header cannot be told from the others and a row without
    // the start of its name names nobody: first the numbers and the headers' first letters, then the
    // names' first letters (beside the class stripe where the picture leaves them no room), then
    // the headers' starts with their dots, the names' eight characters and last the whole headers,
    // each shared out evenly, the columns that need least first.
    float width[6], start_w[6];
    for (int i = 0; i < 6; ++i) {
        width[i] = std::max(number_w[i], first_character_width(headers[i]));
        start_w[i] = cut_table_header_width(headers[i]);
        room -= width[i];
    }
    const float picture_w = 1.1f * f + 4.0f, stripe_w = 7.0f;
    const bool picture = g_settings.sicon && room - picture_w >= name_least;
    room -= picture ? picture_w : stripe_w;
    room = widen_columns(width, start_w, room - name_least) + name_least;
    widen_columns(width, header_w, room - name_w);
    ImGui::TableSetupScrollFreeze(1, 1);
    const std::string player = translate("Spieler");
    ImGui::TableSetupColumn(player.c_str(), ImGuiTableColumnFlags_WidthStretch);
    for (int i = 0; i < 6; ++i)
        ImGui::TableSetupColumn(headers[i].c_str(), ImGuiTableColumnFlags_WidthFixed, std::ceil(width[i]));
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers);
    for (int c = 0; c < 7; ++c) {
        ImGui::TableSetColumnIndex(c);
        const std::string id = "h" + std::to_string(c);
        draw_cut_table_header(c == 0 ? player : headers[c - 1], id.c_str());
        if (c > 0 && ImGui::IsItemHovered()) {
            begin_tooltip();
            draw_translated_text(k_defence_columns[c - 1].tooltip);
            end_tooltip();
        }
    }
    const bool bright = bright_fairy_look();
    const uint32_t downs_colour = bright ? 0xff0c68ceu : 0xff6ebeffu;
    const uint32_t deaths_colour = bright ? 0xff3a28ceu : 0xff6478ffu;
    for (const DefenceRow& r : model.defence_rows) {
        if (!keeps_row_in_group(r.subgroup, own))
            continue;
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        draw_spec_icon(r.spec, r.colour, picture);
        draw_readable_clipped_text(palette, g_settings.hl > 0 && r.is_self ? palette.accent : palette.cell_text, r.name, true);
        const int32_t values[6] = {r.downs, r.deaths, r.dodges, r.blocked, r.evaded, r.invulnerable};
        for (int i = 0; i < 6; ++i) {
            ImGui::TableSetColumnIndex(i + 1);
            sums[i] += values[i];
            if (values[i] == 0) {
                draw_readable_text(palette, k_zero_grey, "-");
                continue;
            }
            std::snprintf(buf, sizeof buf, "%d", values[i]);
            const uint32_t colour = values[i] > 0 && i == 0   ? downs_colour
                                    : values[i] > 0 && i == 1 ? deaths_colour
                                                              : palette.cell_text;
            draw_readable_text(palette, colour, buf);
        }
    }
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    draw_readable_clipped_text(palette, palette.accent, translate("Summe"), false);
    for (int i = 0; i < 6; ++i) {
        ImGui::TableSetColumnIndex(i + 1);
        std::snprintf(buf, sizeof buf, "%" PRId64, sums[i]);
        draw_readable_text(palette, palette.accent, buf);
    }
    ImGui::EndTable();
}
