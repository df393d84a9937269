// [SECTION] Times left
// [SECTION] Drawing
#include "views/raid_check.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include <imgui.h>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "uikit/drawing_kit.h"
#include "uikit/line_breaking.h"
#include "views/content_area.h"
#include "views/row_order.h"
#include "views/table_helpers.h"
#include "views/view_common.h"
#include "views/view_dispatch.h"

namespace {

// Packed as 0xAABBGGRR, ImGui's default byte order, so 0xff82dc82 is a green. `row_missing`
// repeats the red of `missing` at alpha 0x26, about 15 percent, because it is laid over a whole
// row behind its text.
struct RaidColours {
    uint32_t complete, missing, soon, row_missing;
};
constexpr RaidColours k_normal = {0xff82dc82u, 0xff606effu, 0xff6ebeffu, 0x26606effu};
constexpr RaidColours k_bright = {0xff3c8c28u, 0xff3a28ceu, 0xff0c68ceu, 0x263a28ceu};
// Looked up at each call instead of being stored, so a change of look shows the next time
// something is drawn.
const RaidColours& raid_colours() { return bright_fairy_look() ? k_bright : k_normal; }

} // namespace

// [SECTION] Times left

std::string format_minutes_left(double ms)
{
    // Written as a negated comparison so that a NaN also reads as missing and never reaches the
    // integer conversion below.
    if (!(ms > 0))
        return translate("fehlt");
    // Far beyond any buff's length a double would overflow the integer; such a time reads as hours.
    const double minutes = std::trunc(std::min(ms, 1e15) / 60000.0);
    const long long m = static_cast<long long>(minutes);
    // Only times above 0 and below 60000 ms get here with m at 0; the missing case has already
    // returned.
    if (m == 0)
        return "<1 min";
    if (m < 60)
        return std::to_string(m) + " min";
    // 3900000 ms are 65 minutes: 65 / 60 gives 1, 65 % 60 gives 5, and the padding zero makes it
    // "1 h 05".
    return std::to_string(m / 60) + " h " + (m % 60 < 10 ? "0" : "") + std::to_string(m % 60);
}

void draw_buff_time_cell(const MeterPalette& palette, double ms, std::string_view item, bool wide)
{
    const RaidColours& c = raid_colours();
    const std::string t = format_minutes_left(ms);
    // A missing buff has no item worth naming and a narrow cell has no room for one, so both show
    // the time text alone, cut to the cell.
    if (!(ms > 0) || !wide) {
        // Missing is tested before the five-minute limit, since 0 is below 300000 too. Exactly
        // 300000 ms already takes the normal colour.
        draw_readable_clipped_text(palette, !(ms > 0) ? c.missing : ms < 300000 ? c.soon : palette.cell_text, t, false);
        return;
    }
    draw_readable_text(palette, ms < 300000 ? c.soon : palette.cell_text, t);
    ImGui::SameLine(0, 4);
    // Must follow the SameLine call: the clipping measures the width left from the cursor, which
    // is now what the time has not used.
    draw_readable_clipped_text(palette, palette.dim_text, item, false);
}

// [SECTION] Drawing

void draw_raid_check_view(const MeterPalette& palette)
{
    const LiveViewModel& model = g_live_view;
    if (!model.raid_present) {
        draw_dim_text(palette, model.receiving ? "Noch keine Spieler im Squad erkannt." : "Warte auf Daten aus dem Spiel …");
        return;
    }
    const int32_t own = find_own_subgroup(model);
    // The one group filter for the counts, the column widths and the drawn rows; all three must
    // use it, or the totals would not match the table. With no own subgroup found, `own` is -1 and
    // every row passes.
    auto counted = [&](const RaidCheckRow& r) { return keeps_row_in_group(r.subgroup, own); };
    int n = 0, F = 0, U = 0;
    for (const RaidCheckRow& r : model.raid_check_rows) {
        if (!counted(r))
            continue;
        ++n;
        // The comparison adds 0 or 1. A time counts only with a non-zero id, the same rule that X
        // and W follow in the row loop.
        F += r.food_id != 0 && r.food_ms_left > 0;
        U += r.utility_id != 0 && r.utility_ms_left > 0;
    }
    // Also reached when the group filter drops every row. Without this return, 0 of 0 would be
    // painted as complete.
    if (n == 0) {
        draw_dim_text(palette, "Noch keine Spieler im Squad erkannt.");
        return;
    }
    const RaidColours& c = raid_colours();
    draw_readable_text(palette, F == n ? c.complete : c.missing,
                       format_translated("Essen {}/{}", std::to_string(F), std::to_string(n)));
    ImGui::SameLine();
    draw_readable_text(palette, palette.dim_text, "·");
    ImGui::SameLine();
    draw_readable_text(palette, U == n ? c.complete : c.missing,
                       format_translated("Utility {}/{}", std::to_string(U), std::to_string(n)));
    // Tests the model's own totals, not F and U, which cover only the rows the group filter kept.
    if (model.raid_with_food == 0 && model.raid_with_utility == 0) {
        ImGui::PushStyleColor(ImGuiCol_Text, palette.dim_text);
        draw_translated_text_wrapped(
            "Noch nichts erkannt – arcdps meldet Essen und Utility beim Start eines Boss-Logs oder wenn jemand isst.");
        ImGui::PopStyleColor();
    }

    // Pushed before the table begins and popped after the if block, so the style stack stays
    // balanced when begin_view_table returns false.
    push_table_row_style();
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV |
                                  ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_ScrollY;
    if (begin_view_table("rck", 3, flags)) {
        const float f = ImGui::GetFontSize();
        const bool wide = !g_settings.tblfit || g_content_width_em >= 30;
        ImGui::TableSetupScrollFreeze(0, 1);
        const std::string player = translate("Spieler"), food = translate("Essen"), utility = translate("Utility");
        // In a narrow window each name keeps at least its first character and "..." beside its class
        // picture: the two time columns give way for it, down to the first character of their heads.
        float share = FLT_MAX;
        if (!wide) {
            const float dots = ImGui::CalcTextSize("...").x;
            float name_least = 0;
            for (const RaidCheckRow& r : model.raid_check_rows) {
                // The same choice of name as in the row loop below; if they differed, the width
                // would be reserved for a text that is not drawn.
                const std::string& name = g_settings.who == 1 && !r.account.empty() ? r.account : r.name;
                if (counted(r))
                    name_least = std::max(name_least, first_character_width(name) + (name.size() > 1 ? dots : 0.0f));
            }
            const float cell_pad = 2.0f * ImGui::GetStyle().CellPadding.x + 1.0f;
            // The space draw_spec_icon moves the cursor by: picture plus gap, or the narrow colour
            // bar. Without a loaded picture it falls back to the bar, which then needs less than
            // reserved.
            const float icon = g_settings.sicon ? 1.1f * f + 4.0f : 7.0f;
            // With 200 px available, a cell padding of 4 (cell_pad 9), icon 7 and name_least 30,
            // each time column may take floor((200 - 27 - 7 - 30) / 2) = 68 px. The result can be
            // negative in a tiny window; the outer max at the column setup then falls back to the
            // cut header's width.
            share = std::floor((ImGui::GetContentRegionAvail().x - 3.0f * cell_pad - icon - name_least) / 2.0f);
        }
        ImGui::TableSetupColumn(player.c_str(), ImGuiTableColumnFlags_WidthStretch, 1.0f);
        for (const std::string* label : {&food, &utility})
            if (wide)
                ImGui::TableSetupColumn(label->c_str(), ImGuiTableColumnFlags_WidthStretch, 1.1f);
            else
                ImGui::TableSetupColumn(label->c_str(), ImGuiTableColumnFlags_WidthFixed,
                                        std::max(cut_table_header_width(*label),
                                                 std::min(header_column_width(*label, 3.9f * f), share)));
        // The heads cut with "..." where their columns are narrower.
        ImGui::TableNextRow(ImGuiTableRowFlags_Headers);
        const std::string* heads[3] = {&player, &food, &utility};
        for (int k = 0; k < 3; ++k) {
            ImGui::TableSetColumnIndex(k);
            // The id goes behind "###" in the header label, so the column head keeps its ImGui id
            // whether its text is whole, cut or translated.
            const std::string id = "h" + std::to_string(k);
            draw_cut_table_header(*heads[k], id.c_str());
        }
        int j = 0;
        for (const RaidCheckRow& r : model.raid_check_rows) {
            if (!counted(r))
                continue;
            // From here on X and W stand for the raw times, so a leftover time without an id is
            // treated as missing in the tint, the tooltip and the cells.
            const double X = r.food_id != 0 ? r.food_ms_left : 0;
            const double W = r.utility_id != 0 ? r.utility_ms_left : 0;
            ImGui::TableNextRow();
            // One missing buff is enough to tint the row. RowBg1 is drawn over the alternating
            // RowBg0 colour and does not replace it.
            if (!(X > 0) || !(W > 0))
                ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg1, c.row_missing);
            ImGui::TableSetColumnIndex(0);
            // Every row uses the same "##rc" label, so the running number keeps their ids apart.
            ImGui::PushID(j++);
            // The selectable moves the cursor on; the saved position lets the icon and name be
            // drawn over it in the same cell.
            const ImVec2 at = ImGui::GetCursorPos();
            ImGui::Selectable("##rc", false, ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap);
            // Has to come right after the selectable, as the hover test refers to the last item;
            // that item spans all columns, so the tooltip appears anywhere on the row.
            if (item_hovered_for_tooltip()) {
                std::string tip = ellipsize_to_screen(r.name);
                if (!r.account.empty())
                    tip += "\n" + ellipsize_to_screen(r.account);
                tip += " · " + translate("Gruppe") + " " + std::to_string(r.subgroup);
                tip += "\n" + food + ": " +
                       (X > 0 ? ellipsize_to_screen(r.food_name) + " (" + format_minutes_left(X) + ")" : translate("fehlt"));
                tip += "\n" + utility + ": " +
                       (W > 0 ? ellipsize_to_screen(r.utility_name) + " (" + format_minutes_left(W) + ")" : translate("fehlt"));
                begin_tooltip();
                draw_plain_text(tip);
                end_tooltip();
            }
            ImGui::SetCursorPos(at);
            draw_spec_icon(r.spec, r.colour);
            const bool account = g_settings.who == 1 && !r.account.empty();
            draw_readable_clipped_text(palette, g_settings.hl > 0 && r.is_self ? palette.accent : palette.cell_text,
                              account ? r.account : r.name, false);
            ImGui::PopID();
            ImGui::TableSetColumnIndex(1);
            draw_buff_time_cell(palette, X, r.food_name, wide);
            ImGui::TableSetColumnIndex(2);
            draw_buff_time_cell(palette, W, r.utility_name, wide);
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar(k_table_row_style_vars);
    ImGui::PopStyleColor(k_table_row_style_colours);
}
