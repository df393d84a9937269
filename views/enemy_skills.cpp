// Damage the squad took by enemy skill: a bar row per skill with a skull badge for the downs and
// deaths that followed, and the page of the players one skill hit.
//
// [SECTION] Skill list
// [SECTION] Players hit
#include <algorithm>
#include <cstdio>
#include <string>

#include <imgui.h>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "core/view_services.h"
#include "core/window_records.h"
#include "liveview/number_format.h"
#include "services/companion_link.h"
#include "uikit/drawing_kit.h"
#include "uikit/line_breaking.h"
#include "uikit/vector_icons.h"
#include "views/bar_painter.h"
#include "views/content_area.h"
#include "views/event_views.h"
#include "views/row_order.h"
#include "views/table_helpers.h"
#include "views/view_common.h"
#include "views/view_dispatch.h"

// [SECTION] Skill list

std::string make_skill_key(const TakenBySkillRow& row)
{
    // The suffix keeps the condition row and the direct-damage row of one skill id apart, so
    // selecting one never outlines or opens the other.
    return std::to_string(row.skill_id) + (row.is_condition ? ":1" : ":0");
}

namespace {

void select_skill(const std::string& key)
{
    // The key changes before the request path is updated, the same order as where the selection is
    // cleared, so the update runs with the new selection in place.
    g_selected_skill = key;
    claim_detail_window();
    update_view_request_path();
}

// format_translated takes two values; a text with a single placeholder passes an empty second one.
std::string one(const char* german, const std::string& value) { return format_translated(german, value, ""); }

} // namespace

void draw_enemy_skills_view(const MeterPalette& palette)
{
    const LiveViewModel& m = g_live_view;
    // With `dwclick` set the page takes the place of the list in this window, with its own back
    // button, hence false for in_detail_window.
    if (g_settings.dwclick != 0 && !g_selected_skill.empty()) {
        draw_enemy_skill_page(palette, false);
        return;
    }
    // With `dwclick` 0 the page belongs in the detail window. When another window owns that one, a
    // selection found here is dropped and the path updated, and the list is still drawn in this
    // frame.
    if (g_settings.dwclick == 0 && !g_selected_skill.empty() && g_detail_window_owner != g_active_window) {
        g_selected_skill.clear();
        update_view_request_path();
    }
    if (m.taken_by_skill.empty()) {
        draw_dim_text(palette, "Noch kein erlittener Schaden.");
        return;
    }
    // `top` starts at 1, so the division by it below holds even when every row has zero damage.
    double total = 0, top = 1;
    for (const TakenBySkillRow& r : m.taken_by_skill) {
        total += r.damage;
        top = std::max(top, r.damage);
    }
    const EventColours c = event_colours();
    begin_view_child("tskl");
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The row is 1.45 font heights, 2 pixels of them left free as the gap to the next bar; `ty`
    // centres the text in the rest. At font size 20 the row is 29 high, the bar 27 and the text
    // starts 3.5 down.
    const float f = ImGui::GetFontSize(), rh = 1.45f * f, ty = (rh - 2 - f) / 2;
    const bool fairy = g_fairy_look != 0;
    for (size_t i = 0; i < m.taken_by_skill.size(); ++i) {
        const TakenBySkillRow& r = m.taken_by_skill[i];
        // Every row's button has the same label, so the index makes its id unique.
        ImGui::PushID(static_cast<int>(i));
        const ImVec2 P = ImGui::GetCursorScreenPos();
        // InvisibleButton does not accept a width of zero, which a very narrow window could give.
        const float w = std::max(1.0f, ImGui::GetContentRegionAvail().x);
        const bool clicked = ImGui::InvisibleButton("ks", ImVec2(w, rh));
        const bool hovered = item_hovered_for_tooltip();
        // A row scrolled out of view has already placed its button, so the scroll height stays
        // right and only the painting is skipped. The id must be popped on this path too.
        if (!ImGui::IsItemVisible()) {
            ImGui::PopID();
            continue;
        }
        const ImVec2 P1(P.x + w, P.y + rh - 2);
        const uint32_t back = hovered ? 0x1effffffu : fairy ? 0x2effffffu : 0x64000000u;
        dl->AddRectFilled(P, P1, back, 4.0f);
        const double q = r.damage / top;
        // The largest row fills the width and the others scale to it: 500 of a top 2000 in a row
        // 300 wide gives 75. Zero or less gives no bar.
        const float bw = q > 0 ? w * static_cast<float>(std::min(q, 1.0)) : 0.0f;
        uint32_t fill = 0;
        if (fairy) {
            const uint32_t bar = r.is_condition ? 0xffec78b0u : 0xff7868ecu;
            if (r.damage > 0) {
                draw_gradient_bar(dl, P, ImVec2(P.x + bw, P1.y), bar, 4.0f, 0);
                // A gradient has no single colour, so the one at its middle serves for choosing
                // readable text. `fill` stays 0 where no bar is drawn.
                fill = styled_bar_fill_at(bar, 0.5f);
            }
        } else if (bw > 0) {
            fill = r.is_condition ? 0x8cec8cc4u : 0x8c5460d6u;
            dl->AddRectFilled(P, ImVec2(P.x + bw, P1.y), fill, 4.0f);
        }
        // Each text in the shade of its colour that reads on the bar and the row under it.
        auto shade = [&](uint32_t colour, float from, float width, std::string_view text) {
            const ShadedText shaded(nullptr, 0, text);
            return readable_on_shape(colour, palette, back, fill, P.x + bw, ImVec2(from, P.y), ImVec2(from + width, P1.y));
        };
        const std::string pct = format_one_decimal(r.percent);
        // Widening the first count makes the whole addition 64-bit, so two large counts cannot
        // overflow it.
        const int64_t after = static_cast<int64_t>(r.downs_caused) + r.deaths_caused;
        float b = 0;
        std::string badge;
        if (after > 0) {
            badge = std::to_string(after);
            // Room for the skull, the number and 8 pixels before the value: at font size 20 a
            // number 15 wide takes 22 + 15 + 8 = 45. It stays 0 without downs or deaths, and the
            // name gets the room.
            b = 1.1f * f + ImGui::CalcTextSize(badge.c_str()).x + 8;
        }
        // The name keeps at least its first letter and "...": where the row lacks the room, the hits
        // give way first, then the share (the tooltip shows both).
        const std::string damage = format_short_number(r.damage);
        const float name_least = first_character_width(r.name) + ImGui::CalcTextSize("...").x;
        char value[160];
        std::snprintf(value, sizeof value, "%s  %s %%  %dx", damage.c_str(), pct.c_str(), r.hits);
        // The 18 pixels are 6 at each edge and 6 after the name. In a row 200 wide with a badge of
        // 45 and a least name of 25, the value may take 112; a wider one loses its hits.
        if (w - 18 - ImGui::CalcTextSize(value).x - b < name_least)
            std::snprintf(value, sizeof value, "%s  %s %%", damage.c_str(), pct.c_str());
        // Measured again with the shortened text. Damage alone is the last form and stays even if
        // the name still lacks room.
        if (w - 18 - ImGui::CalcTextSize(value).x - b < name_least)
            std::snprintf(value, sizeof value, "%s", damage.c_str());
        // Measured only now that the text is final: the badge and the name are both placed from
        // this width.
        const float vw = ImGui::CalcTextSize(value).x;
        dl->AddText(ImVec2(P.x + w - 6 - vw, P.y + ty), shade(palette.text, P.x + w - 6 - vw, vw, value), value);
        if (b > 0) {
            const float u = P.x + w - 6 - vw - b;
            // One death is enough for the death colour; the down colour means downs only. The
            // width leaves out the 8 pixels of gap that `b` includes.
            const uint32_t bc = shade(r.deaths_caused > 0 ? c.death : c.down, u, b - 8, badge);
            draw_vector_icon(dl, k_icon_skull, ImVec2(u + 0.45f * f, P.y + ty + 0.55f * f), 0.38f * f, bc);
            dl->AddText(ImVec2(u + f, P.y + ty), bc, badge.c_str());
        }
        const std::string name = ellipsize_to_width(nullptr, r.name, w - 18 - vw - b);
        dl->AddText(ImVec2(P.x + 6, P.y + ty), shade(palette.text, P.x + 6, ImGui::CalcTextSize(name.c_str()).x, name),
                    name.c_str());
        if (hovered) {
            std::string tip = ellipsize_to_screen(r.name);
            if (r.is_condition)
                tip += " (" + translate("Zustand") + ")";
            tip += "\n" + one("Schaden {}", format_short_number(r.damage)) + " · " + pct + " %";
            tip += "\n" + one("{} Treffer", std::to_string(r.hits)) + " · " +
                   one("{} Spieler getroffen", std::to_string(r.players_hit));
            tip += "\n" + one("Größter Treffer {}", format_short_number(r.max_hit));
            if (after > 0)
                tip += "\n" + format_translated("Downs danach: {} · Tode danach: {}", std::to_string(r.downs_caused),
                                                std::to_string(r.deaths_caused));
            tip += "\n" + translate("Klick: wen der Skill getroffen hat");
            begin_tooltip();
            draw_plain_text(tip);
            end_tooltip();
        }
        const std::string key = make_skill_key(r);
        // A locked click-through window still shows tooltips here but ignores the click.
        if (clicked && !locked_click_through())
            select_skill(key);
        // Tested after the click, so a row just selected can be outlined in the same frame. Only
        // the window that owns the detail window marks its row.
        if (g_detail_window_owner == g_active_window && key == g_selected_skill)
            outline_rounded_rect(dl, P, P1, 0xc840ccffu, 4.0f, 1.0f);
        ImGui::PopID();
    }
    // Drawn inside the child, so the total follows the last row and scrolls with the list.
    draw_readable_text(palette, palette.dim_text, one("Erlitten gesamt {}", format_short_number(total)));
    ImGui::EndChild();
}

// [SECTION] Players hit

void draw_enemy_skill_page(const MeterPalette& palette, bool in_detail_window)
{
    const LiveViewModel& m = g_live_view;
    // The detail window gets no back button. After a click the page stops here, and the list
    // returns when the view is next drawn with the key empty.
    if (!in_detail_window && ImGui::SmallButton(translate("← Zurück").c_str())) {
        g_selected_skill.clear();
        update_view_request_path();
        return;
    }
    // Looked up by key on each draw, so the selection holds when rows change places. The pointer
    // refers into the model's list and is used only during this call.
    const TakenBySkillRow* row = nullptr;
    for (const TakenBySkillRow& r : m.taken_by_skill)
        if (make_skill_key(r) == g_selected_skill)
            row = &r;
    if (!in_detail_window)
        ImGui::SameLine();
    // The selection is kept, so the page fills again once the skill appears in the list.
    if (!row) {
        draw_dim_text(palette, "Dieser Skill kommt im gewählten Kampf nicht vor.");
        return;
    }
    const EventColours c = event_colours();
    const std::string condition = row->is_condition ? "(" + translate("Zustand") + ")" : std::string();
    // The condition label follows on the same line, so its width and the spacing are taken off
    // before the name is shortened.
    const float name_room = ImGui::GetContentRegionAvail().x -
                            (row->is_condition ? ImGui::GetStyle().ItemSpacing.x + ImGui::CalcTextSize(condition.c_str()).x : 0.0f);
    draw_readable_text(palette, row->is_condition ? c.condition : palette.cell_text, ellipsize_to_width(nullptr, row->name, name_room));
    if (row->is_condition) {
        ImGui::SameLine();
        draw_readable_text(palette, palette.dim_text, condition);
    }
    // draw_wrapped_text is given no colour, so the dim one is set through the style around it.
    ImGui::PushStyleColor(ImGuiCol_Text, palette.dim_text);
    draw_wrapped_text(format_short_number(row->damage) + " · " + one("{} Treffer", std::to_string(row->hits)) + " · " +
                      one("Größter Treffer {}", format_short_number(row->max_hit)));
    ImGui::PopStyleColor();

    const bool fit = g_settings.tblfit != 0;
    const float f = ImGui::GetFontSize();
    // By the page's own width: beside the detail window's list it is narrower than the window.
    const float em = std::min(g_content_width_em, ImGui::GetContentRegionAvail().x / f);
    // With `tblfit` on, a page 18 font sizes wide shows the hits but not the largest hit, and
    // below 17 both go. With it off both stay at any width.
    const bool show_hits = !fit || em >= 17, show_max = !fit || em >= 21;
    push_table_row_style();
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingFixedFit |
                                  ImGuiTableFlags_ScrollY;
    // The two flags count as 0 or 1, giving 4 to 6 columns. The setup and the cells below must
    // test the same flags, or values land under the wrong header.
    if (begin_view_table("tskw", 4 + show_hits + show_max, flags)) {
        // Keeps the header row in place while the players scroll.
        ImGui::TableSetupScrollFreeze(0, 1);
        const std::string h[6] = {translate("Spieler"), translate("Schaden"), translate("Treffer"),
                                  translate("Max"),     translate("Downs"),   translate("Tode")};
        ImGui::TableSetupColumn(h[0].c_str(), ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn(h[1].c_str(), ImGuiTableColumnFlags_WidthFixed, header_column_width(h[1], 4.2f * f));
        if (show_hits)
            ImGui::TableSetupColumn(h[2].c_str(), ImGuiTableColumnFlags_WidthFixed, header_column_width(h[2], 3.2f * f));
        if (show_max)
            ImGui::TableSetupColumn(h[3].c_str(), ImGuiTableColumnFlags_WidthFixed, header_column_width(h[3], 3.6f * f));
        ImGui::TableSetupColumn(h[4].c_str(), ImGuiTableColumnFlags_WidthFixed, header_column_width(h[4], 3.0f * f));
        ImGui::TableSetupColumn(h[5].c_str(), ImGuiTableColumnFlags_WidthFixed, header_column_width(h[5], 2.6f * f));
        draw_cut_table_headers_row();
        const int32_t own = find_own_subgroup(m);
        constexpr uint32_t zero_grey = 0xff525a5du; // red 93, green 90, blue 82
        char buf[32];
        for (const SkillVictimRow& v : m.skill_victims) {
            // Skipped before TableNextRow, so a filtered player leaves no empty line.
            if (!keeps_row_in_group(v.subgroup, own))
                continue;
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            draw_spec_icon(v.spec, v.colour);
            draw_readable_clipped_text(palette, v.is_self && g_settings.hl > 0 ? palette.accent : palette.cell_text, v.name, false);
            // Refers to the item drawn last, the name, so nothing may be drawn in between.
            if (item_hovered_for_tooltip()) {
                begin_tooltip();
                draw_plain_text(ellipsize_to_screen(v.name) + "\n" + format_short_number(v.damage) + " · " +
                                one("{} Treffer", std::to_string(v.hits)) + "\n" +
                                one("Größter Treffer {}", format_short_number(v.max_hit)));
                end_tooltip();
            }
            ImGui::TableNextColumn();
            draw_readable_text(palette, palette.cell_text, format_short_number(v.damage));
            if (show_hits) {
                ImGui::TableNextColumn();
                std::snprintf(buf, sizeof buf, "%d", v.hits);
                draw_readable_text(palette, palette.cell_text, buf);
            }
            if (show_max) {
                ImGui::TableNextColumn();
                draw_readable_text(palette, palette.dim_text, format_short_number(v.max_hit));
            }
            ImGui::TableNextColumn();
            std::snprintf(buf, sizeof buf, "%d", v.downs);
            // Zero shows as a grey dash, so the players who did go down stand out.
            draw_readable_text(palette, v.downs > 0 ? c.down : zero_grey, v.downs > 0 ? buf : "-");
            ImGui::TableNextColumn();
            std::snprintf(buf, sizeof buf, "%d", v.deaths);
            draw_readable_text(palette, v.deaths > 0 ? c.death : zero_grey, v.deaths > 0 ? buf : "-");
        }
        // EndTable belongs only to a table that began; the style pops below run either way, since
        // the push came before.
        ImGui::EndTable();
    }
    ImGui::PopStyleVar(k_table_row_style_vars);
    ImGui::PopStyleColor(k_table_row_style_colours);
}
