// The defence table of "def": six counters per squad member and a sum row.
//
// [SECTION] Drawing
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>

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
    // The widest number of each column, sums included: a column is as wide as that or its header.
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
    ImGui::TableSetupScrollFreeze(1, 1);
    const std::string player = translate("Spieler");
    ImGui::TableSetupColumn(player.c_str(), ImGuiTableColumnFlags_WidthStretch);
    std::string headers[6];
    for (int i = 0; i < 6; ++i) {
        headers[i] = translate(k_defence_columns[i].header);
        ImGui::TableSetupColumn(headers[i].c_str(), ImGuiTableColumnFlags_WidthFixed,
                                header_column_width(headers[i], number_w[i]));
    }
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers);
    for (int c = 0; c < 7; ++c) {
        ImGui::TableSetColumnIndex(c);
        ImGui::TableHeader(c == 0 ? player.c_str() : headers[c - 1].c_str());
        if (c > 0 && ImGui::IsItemHovered()) {
            ImGui::BeginTooltip();
            draw_translated_text(k_defence_columns[c - 1].tooltip);
            ImGui::EndTooltip();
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
        draw_spec_icon(r.spec, r.colour);
        draw_clipped_text(g_settings.hl > 0 && r.is_self ? palette.accent : palette.cell_text, r.name, true);
        const int32_t values[6] = {r.downs, r.deaths, r.dodges, r.blocked, r.evaded, r.invulnerable};
        for (int i = 0; i < 6; ++i) {
            ImGui::TableSetColumnIndex(i + 1);
            sums[i] += values[i];
            if (values[i] == 0) {
                draw_coloured_text(k_zero_grey, "-");
                continue;
            }
            std::snprintf(buf, sizeof buf, "%d", values[i]);
            const uint32_t colour = values[i] > 0 && i == 0   ? downs_colour
                                    : values[i] > 0 && i == 1 ? deaths_colour
                                                              : palette.cell_text;
            draw_coloured_text(colour, buf);
        }
    }
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    draw_coloured_text(palette.accent, translate("Summe"));
    for (int i = 0; i < 6; ++i) {
        ImGui::TableSetColumnIndex(i + 1);
        std::snprintf(buf, sizeof buf, "%" PRId64, sums[i]);
        draw_coloured_text(palette.accent, buf);
    }
    ImGui::EndTable();
}
