// Downs and deaths of the selected fight, newest first, and the recap of one event: what hit the
// player in the last 10 seconds and how the health went.
//
// [SECTION] Labels
// [SECTION] Deaths view
// [SECTION] Recap page
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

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
#include "views/bar_painter.h"
#include "views/content_area.h"
#include "views/event_views.h"
#include "views/row_order.h"
#include "views/table_helpers.h"
#include "views/view_common.h"
#include "views/view_dispatch.h"

// [SECTION] Labels

std::string format_death_time_label(int32_t fight_number, double ms, bool narrow)
{
    // A fight number of 0 or below leaves the time alone. Fight 3 gives "Kampf 3 · " before the
    // time, or "3 · " when narrow.
    std::string out;
    if (fight_number > 0) {
        const std::string n = std::to_string(fight_number);
        out = narrow ? n : format_translated("Kampf {}", n, "");
        out += " · ";
    }
    return out + format_mm_ss(ms);
}

std::string format_death_time_label(const DeathEvent& e, bool narrow)
{
    return format_death_time_label(e.fight_number, e.ms, narrow);
}

// Takes a time relative to the event, so values are zero or negative: -2500 is formatted from
// -2.5.
std::string format_recap_seconds(double ms) { return format_one_decimal(ms / 1000.0) + " s"; }

// Treats health as a step curve: the last point at or before `ms` counts. With points (-8000,
// 9000) and (-3000, 4000), -5000 gives 9000. A time before the first point also gets that point's
// value. -1 means there are no points, which the curve's tooltip tests for.
double recap_health_at(const std::vector<RecapPoint>& points, double ms)
{
    if (points.empty())
        return -1;
    double v = points.front().value;
    // The loop runs to the end and later points overwrite earlier ones, so the points must be in
    // time order; of several with the same time the last counts.
    for (const RecapPoint& p : points)
        if (p.ms <= ms)
            v = p.value;
    return v;
}

// [SECTION] Deaths view

namespace {

std::string count_text(int n, const char* one, const char* many)
{
    // The singular is a whole text of its own without a placeholder; 0 takes the plural form, as
    // in "0 Downs".
    return n == 1 ? translate(one) : format_translated(many, std::to_string(n), "");
}

// Stores the event's `index`, not its row number, because the recap page compares it with
// `death_index` of the model. The request path is updated after the selection has changed, as at
// the other places that change it.
void select_event(int32_t index)
{
    g_death_selection = index;
    claim_detail_window();
    update_view_request_path();
}

} // namespace

void draw_deaths_view(const MeterPalette& palette)
{
    const LiveViewModel& m = g_live_view;
    // With `dwclick` set, the recap takes the place of the list in this window until its back
    // button sets the selection to -1.
    if (g_settings.dwclick != 0 && g_death_selection >= 0) {
        draw_death_recap_page(palette, false);
        return;
    }
    // With `dwclick` at 0 the recap belongs to the detail window. Once another window owns that
    // one, the selection here is dropped and the request path updated to match.
    if (g_settings.dwclick == 0 && g_death_selection >= 0 && g_detail_window_owner != g_active_window) {
        g_death_selection = -1;
        update_view_request_path();
    }
    // The same subgroup test filters the counts here and the rows below, so the numbers in the
    // heading match the rows listed.
    const int32_t own = find_own_subgroup(m);
    int downs = 0, deaths = 0;
    bool numbered = false;
    for (const DeathEvent& e : m.death_list) {
        if (!keeps_row_in_group(e.subgroup, own))
            continue;
        (e.is_dead ? deaths : downs) += 1;
        // One listed event with a fight number is enough to widen the time column for all rows.
        numbered |= e.fight_number >= 1;
    }
    // Also reached when the list has events but the group filter drops them all. It returns before
    // any table style is pushed, so nothing has to be popped.
    if (downs + deaths == 0) {
        draw_dim_text(palette, "Noch keine Downs oder Tode in diesem Kampf.");
        return;
    }
    const EventColours c = event_colours();
    draw_readable_text(palette, c.down, count_text(downs, "1 Down", "{} Downs"));
    ImGui::SameLine();
    draw_readable_text(palette, palette.dim_text, "·");
    ImGui::SameLine();
    draw_readable_text(palette, c.death, count_text(deaths, "1 Tod", "{} Tode"));

    const float w = g_content_width_em, f = ImGui::GetFontSize();
    const bool fit = g_settings.tblfit != 0;
    // The limits are in font heights and apply while `tblfit` is on. At a width of 19 with
    // numbered fights, the source column is gone and the time label is short, but the kind is
    // still a word; below 18 it becomes a dot.
    const bool narrow26 = fit && !(w >= 26);
    const bool narrow20 = fit && numbered && w < 20;
    const bool narrow18 = fit && w < 18;
    push_table_row_style();
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingFixedFit |
                                  ImGuiTableFlags_ScrollY;
    // The column count has to agree with the TableSetupColumn calls below: the fifth column is set
    // up, and later filled, under the same `narrow26` test.
    if (begin_view_table("dth", narrow26 ? 4 : 5, flags)) {
        ImGui::TableSetupScrollFreeze(0, 1);
        const std::string time = translate("Zeit"), player = translate("Spieler"), skill = translate("Skill"),
                          from = translate("Von");
        // The time column asks for 2.8 font heights for a bare time, 4.4 with a short fight number
        // and 6.4 with the word: 89.6 pixels at a font size of 14.
        ImGui::TableSetupColumn(time.c_str(), ImGuiTableColumnFlags_WidthFixed,
                                header_column_width(time, f * (numbered ? (narrow20 ? 4.4f : 6.4f) : 2.8f)));
        ImGui::TableSetupColumn(player.c_str(), ImGuiTableColumnFlags_WidthStretch, 0.8f);
        ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, f * (narrow18 ? 0.9f : 2.6f));
        ImGui::TableSetupColumn(skill.c_str(), ImGuiTableColumnFlags_WidthStretch, 1.0f);
        if (!narrow26)
            ImGui::TableSetupColumn(from.c_str(), ImGuiTableColumnFlags_WidthStretch, 0.6f);
        draw_cut_table_headers_row();
        const std::string dead_word = translate("Tod"), down_word = translate("Down");
        // Walks the list backwards, so the event stored last stands at the top.
        for (auto it = m.death_list.rbegin(); it != m.death_list.rend(); ++it) {
            const DeathEvent& e = *it;
            if (!keeps_row_in_group(e.subgroup, own))
                continue;
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            // The Selectable takes its ImGui ID from its label, and two events in the same second
            // can share one. The event's index keeps them apart. Filtered rows are skipped before
            // this push, so each push meets its PopID.
            ImGui::PushID(e.index);
            const std::string label = format_death_time_label(e, narrow20);
            const bool selected = g_detail_window_owner == g_active_window && g_death_selection == e.index;
            // The Selectable lies in the first column but spans the row, so a click on the name or
            // skill selects the event too; overlap is allowed for the items drawn on top of it.
            const bool pressed = ImGui::Selectable(label.c_str(), selected,
                                                   ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap);
            if (item_hovered_for_tooltip()) {
                // The tooltip gives what a narrow table shortens or drops: the long time label,
                // the kind as a word and the source.
                std::string tip = ellipsize_to_screen(e.name) + "\n" + (e.is_dead ? dead_word : down_word) + " · " +
                                  format_death_time_label(e, false);
                // "?" marks an unknown skill. The source is then left out as well, since it is
                // appended inside this branch.
                if (e.skill != "?") {
                    tip += "\n" + ellipsize_to_screen(e.skill, 0.25f);
                    if (e.is_condition)
                        tip += " (" + translate("Zustand") + ")";
                    if (e.source != "?")
                        tip += " · " + ellipsize_to_screen(e.source, 0.25f);
                }
                tip += "\n" + translate("Klick: die letzten 10 s davor");
                begin_tooltip();
                draw_plain_text(tip);
                end_tooltip();
            }
            if (pressed && !locked_click_through())
                select_event(e.index);
            ImGui::PopID();
            ImGui::TableSetColumnIndex(1);
            draw_spec_icon(e.spec, e.colour);
            draw_readable_clipped_text(palette, e.is_self && g_settings.hl > 0 ? palette.accent : palette.cell_text, e.name, false);
            ImGui::TableSetColumnIndex(2);
            const uint32_t kind = e.is_dead ? c.death : c.down;
            if (narrow18) {
                // Drawing through the draw list does not move the layout cursor, so the Dummy
                // reserves the cell. The dot runs from 0.15 to 0.75 font heights, inside the
                // column's 0.9.
                const ImVec2 p = ImGui::GetCursorScreenPos();
                ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(p.x + 0.45f * f, p.y + 0.55f * f), 0.3f * f, kind, 12);
                ImGui::Dummy(ImVec2(0.9f * f, f));
            } else {
                draw_readable_text(palette, kind, e.is_dead ? dead_word : down_word);
            }
            ImGui::TableSetColumnIndex(3);
            // The unknown skill is tested first, so "?" stays dim even when the event is flagged
            // as a condition.
            draw_readable_clipped_text(palette, e.skill == "?" ? palette.dim_text : e.is_condition ? c.condition : palette.cell_text, e.skill,
                              false);
            if (!narrow26) {
                ImGui::TableSetColumnIndex(4);
                draw_readable_clipped_text(palette, palette.dim_text, e.source, false);
            }
        }
        ImGui::EndTable();
    }
    // The styles were pushed before the table was tried, so they are popped outside the `if`,
    // whether or not it opened.
    ImGui::PopStyleVar(k_table_row_style_vars);
    ImGui::PopStyleColor(k_table_row_style_colours);
}

// [SECTION] Recap page

namespace {

// Paints back to front: background, grid, hit marks, health line, labels. All of it goes through
// the draw list, which leaves the cursor at `P0`, so the invisible button at the end covers the
// same rectangle, reserves its space and supplies the hover test.
void health_curve(const MeterPalette& palette, float h)
{
    const LiveViewModel& m = g_live_view;
    const EventColours c = event_colours();
    const bool bright = bright_fairy_look();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float f = ImGui::GetFontSize();
    const ImVec2 P0 = ImGui::GetCursorScreenPos();
    const float aw = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    dl->AddRectFilled(P0, ImVec2(P0.x + aw, P0.y + h), 0x64000000u, 5.0f);
    const float L = P0.x + 6, R = P0.x + aw - 6, T = P0.y + 4, B = P0.y + h - 4, W = R - L, H = B - T;
    // Maps -10000..0 ms to `L`..`R`: with `W` at 200, -2500 lands 150 pixels right of `L`. `t ==
    // t` is false for NaN, which goes to the left edge because std::clamp would pass it through
    // into the coordinates.
    auto x_of = [&](double t) {
        const double cl = t == t ? std::clamp(t, -10000.0, 0.0) : -10000.0;
        return L + W * static_cast<float>((cl + 10000) / 10000);
    };
    // Health runs from 0 to 10000, so 7500 lies three quarters of `H` above `B`. Screen y grows
    // downwards, hence the subtraction; NaN counts as 0.
    auto y_of = [&](double v) {
        const double cl = v == v ? std::clamp(v, 0.0, 10000.0) : 0.0;
        return B - H * static_cast<float>(cl / 10000);
    };
    for (const float q : {0.25f, 0.5f, 0.75f})
        dl->AddLine(ImVec2(L, B - q * H), ImVec2(R, B - q * H), 0x12ffffffu, 1.0f);
    // Vertical grid lines stand every 2 s: 0.8 of the width is -2 s and 0.2 is -8 s.
    for (const float q : {0.8f, 0.6f, 0.4f, 0.2f})
        dl->AddLine(ImVec2(L + q * W, T), ImVec2(L + q * W, B), 0x0effffffu, 1.0f);
    // Starting at 1 keeps the division below defined when no hit carries damage.
    double M = 1;
    for (const RecapHit& hit : m.recap_hits)
        M = std::max(M, hit.damage);
    // The two lists run in parallel, one entry per hit, and `label_top` reads them by the same
    // index. Being static, they keep their capacity between frames and must be cleared on each
    // call.
    static std::vector<float> hit_xs, hit_tops; // render thread only
    hit_xs.clear();
    hit_tops.clear();
    for (const RecapHit& hit : m.recap_hits) {
        const float x = x_of(hit.ms_before);
        const double share = hit.damage > 0 ? std::min(hit.damage / M, 1.0) : 0.0;
        const uint32_t col = hit.is_condition ? (bright ? 0xd8c44080u : 0xd8ec8cc4u) : (bright ? 0xd83a28ceu : 0xd8606effu);
        // A mark's height goes from 8.75 % of `H` for a hit without damage, so that it stays
        // visible, to 35 % for the largest. Half the largest damage gives 0.35 * 0.625, about 22
        // %.
        const float top = B - 0.35f * H * static_cast<float>(0.75 * share + 0.25);
        dl->AddLine(ImVec2(x, B), ImVec2(x, top), col, 2.0f);
        hit_xs.push_back(x);
        hit_tops.push_back(top);
    }
    if (m.recap_points.empty()) {
        const std::string t = translate("Keine Lebenswerte erhalten");
        const float tw = ImGui::CalcTextSize(t.c_str()).x;
        dl->AddText(ImVec2(L + (W - tw) / 2, (T + B - f) / 2), palette.dim_text, t.c_str());
    }
    static std::vector<ImVec2> line; // render thread only
    line.clear();
    if (!m.recap_points.empty()) {
        double prev = m.recap_points.front().value;
        line.push_back(ImVec2(L, y_of(prev)));
        // Each point adds two corners: across to its time at the old value, then up or down to the
        // new one. With the start at `L` and the end at `R`, 3 points make 8 corners.
        for (const RecapPoint& p : m.recap_points) {
            line.push_back(ImVec2(x_of(p.ms), y_of(prev)));
            line.push_back(ImVec2(x_of(p.ms), y_of(p.value)));
            prev = p.value;
        }
        line.push_back(ImVec2(R, y_of(prev)));
        // Fills the area under the horizontal pieces; the vertical ones have equal x values and
        // are skipped.
        for (size_t i = 0; i + 1 < line.size(); ++i)
            if (line[i].x < line[i + 1].x)
                dl->AddRectFilled(line[i], ImVec2(line[i + 1].x, B), 0x2878c86eu);
        dl->AddPolyline(line.data(), static_cast<int>(line.size()), 0xff82dc78u, false, 2.0f);
    }
    // "-10 s" stands at the top left and the kind of the end at the top right, where full health
    // draws its line: when the line runs through its place (the line is 2 pixels thick), a label
    // moves to the bottom of its corner, or, where hits' marks stand there, just below the line.
    auto label_top = [&](float x0, float x1) {
        if (line.empty())
            return T;
        // The extremes start reversed, so the first piece crossing the label sets both. As y grows
        // downwards, `lo` is the line's highest place on screen and `hi` its lowest.
        float lo = B, hi = T;
        for (size_t i = 0; i + 1 < line.size(); ++i)
            if (line[i].x <= x1 && line[i + 1].x >= x0) {
                lo = std::min({lo, line[i].y, line[i + 1].y});
                hi = std::max({hi, line[i].y, line[i + 1].y});
            }
        // The 1.5 pixels are half the line's thickness and a little gap. With `T` at 4 and a font
        // size of 14, the label stays on top if the line is at 19.5 or lower.
        if (lo - 1.5f >= T + f)
            return T;
        float marks = B; // the top of the hits' marks under the label (2 pixels wide)
        for (size_t i = 0; i < hit_tops.size(); ++i)
            if (hit_xs[i] + 1.0f >= x0 && hit_xs[i] - 1.0f <= x1)
                marks = std::min(marks, hit_tops[i]);
        // `marks` still at `B` means no hit stands under the label. For a line at y 4 with `B` at
        // 60 and a font size of 14, the label goes to 46.
        if (marks >= B && hi + 1.5f <= B - f)
            return B - f;
        // With marks in the way, the same line puts the label at 5.5. If it would not fit above
        // `B` there, it goes back to the top despite the overlap.
        return hi + 1.5f + f <= B ? hi + 1.5f : T;
    };
    const float ten_x = L + 2;
    dl->AddText(ImVec2(ten_x, label_top(ten_x, ten_x + ImGui::CalcTextSize("-10 s").x)),
                scale_alpha(palette.dim_text, 0.9f), "-10 s");
    const std::string kind = translate(m.death_dead ? "Tod" : "Down");
    const float kind_w = ImGui::CalcTextSize(kind.c_str()).x;
    const float kind_x = R - kind_w - 2;
    dl->AddText(ImVec2(kind_x, label_top(kind_x, kind_x + kind_w)), m.death_dead ? c.death : c.down, kind.c_str());
    ImGui::InvisibleButton("hpc", ImVec2(aw, h));
    if (item_hovered_for_tooltip()) {
        // The inverse of `x_of`: 150 of 200 pixels gives -2500. The clamp is needed because the
        // button also covers the 6-pixel margins outside `L` and `R`.
        const double tm = std::clamp(static_cast<double>((ImGui::GetIO().MousePos.x - L) / W) * 10000 - 10000, -10000.0, 0.0);
        dl->AddLine(ImVec2(x_of(tm), T), ImVec2(x_of(tm), B), 0xa08ce6ffu, 1.0f);
        std::string tip = format_recap_seconds(tm);
        const double health = recap_health_at(m.recap_points, tm);
        // Without health points the value is -1 and the tooltip goes without the health part.
        // Otherwise dividing by 100 gives percent: 7340 is shown as 73.
        if (health >= 0) {
            char buf[128];
            std::snprintf(buf, sizeof buf, " · %s %.0f %%", translate("Leben").c_str(), health / 100);
            tip += buf;
        }
        // Lists every hit up to 350 ms to either side, as marks can lie too close to point at
        // singly: at -2500 that is -2850 to -2150.
        for (const RecapHit& hit : m.recap_hits)
            if (std::fabs(hit.ms_before - tm) <= 350) {
                tip += "\n" + ellipsize_to_screen(hit.skill, 0.25f) + "  " + format_short_number(hit.damage);
                if (hit.is_condition)
                    tip += " (" + translate("Zustand") + ")";
                tip += " · " + ellipsize_to_screen(hit.source, 0.25f);
            }
        begin_tooltip();
        draw_plain_text(tip);
        end_tooltip();
    }
}

void hit_table(const MeterPalette& palette)
{
    const LiveViewModel& m = g_live_view;
    const EventColours c = event_colours();
    const float f = ImGui::GetFontSize();
    // Turning `tblfit` off keeps the source column at any width; otherwise it needs 17 font
    // heights. `wide` decides the column count, the setup and the cells alike, and these have to
    // agree.
    const bool wide = !g_settings.tblfit || g_content_width_em >= 17;
    push_table_row_style();
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingFixedFit |
                                  ImGuiTableFlags_ScrollY;
    if (begin_view_table("rch", wide ? 4 : 3, flags)) {
        ImGui::TableSetupScrollFreeze(0, 1);
        const std::string time = translate("Zeit"), skill = translate("Skill"), damage = translate("Schaden"),
                          from = translate("Von");
        ImGui::TableSetupColumn(time.c_str(), ImGuiTableColumnFlags_WidthFixed, header_column_width(time, 3.6f * f));
        ImGui::TableSetupColumn(skill.c_str(), ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn(damage.c_str(), ImGuiTableColumnFlags_WidthFixed, header_column_width(damage, 4.2f * f));
        if (wide)
            ImGui::TableSetupColumn(from.c_str(), ImGuiTableColumnFlags_WidthStretch, 0.7f);
        draw_cut_table_headers_row();
        // Runs backwards like the deaths list, so the hit stored last comes first.
        for (auto it = m.recap_hits.rbegin(); it != m.recap_hits.rend(); ++it) {
            const RecapHit& hit = *it;
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            draw_coloured_text(palette.dim_text, format_recap_seconds(hit.ms_before));
            ImGui::TableSetColumnIndex(1);
            draw_clipped_text(hit.is_condition ? c.condition : palette.cell_text, hit.skill, false);
            // The hover test refers to the item drawn last, so it has to follow the skill text
            // directly. The tooltip also names the source, which the narrow table lacks.
            if (item_hovered_for_tooltip()) {
                begin_tooltip();
                draw_plain_text(ellipsize_to_screen(hit.skill) +
                                (hit.is_condition ? " (" + translate("Zustand") + ")" : std::string()) + "\n" +
                                ellipsize_to_screen(hit.source));
                end_tooltip();
            }
            ImGui::TableSetColumnIndex(2);
            draw_coloured_text(palette.cell_text, format_grouped_integer(hit.damage));
            if (wide) {
                ImGui::TableSetColumnIndex(3);
                draw_clipped_text(palette.dim_text, hit.source, true);
            }
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar(k_table_row_style_vars);
    ImGui::PopStyleColor(k_table_row_style_colours);
}

} // namespace

// Serves both hosts: inside the meter window it starts with a back button that the header shares
// its line with; in the detail window that button is left out.
void draw_death_recap_page(const MeterPalette& palette, bool in_detail_window)
{
    const LiveViewModel& m = g_live_view;
    if (!in_detail_window) {
        // Clears the selection and ends the page for this frame; at the next draw
        // `draw_deaths_view` finds -1 and shows the list again.
        if (ImGui::SmallButton(translate("← Zurück").c_str())) {
            g_death_selection = -1;
            update_view_request_path();
            return;
        }
    }
    // The selection changes at the click, while the model may still hold no recap or that of
    // another event. Until both indices agree, dots are shown instead of the wrong event's data.
    if (!m.death_present || m.death_index != g_death_selection) {
        if (!in_detail_window)
            ImGui::SameLine();
        draw_coloured_text(palette.dim_text, "...");
        return;
    }
    const EventColours c = event_colours();
    if (!in_detail_window)
        ImGui::SameLine();
    draw_spec_icon(m.death_spec, m.death_colour);
    const std::string kind = translate(m.death_dead ? "Tod" : "Down");
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // The name is cut to what the line leaves after the kind and one item spacing, so the kind
    // still fits beside it.
    draw_coloured_text(m.death_colour, ellipsize_to_width(nullptr, m.death_name,
                                                          ImGui::GetContentRegionAvail().x - spacing -
                                                              ImGui::CalcTextSize(kind.c_str()).x));
    ImGui::SameLine();
    draw_coloured_text(m.death_dead ? c.death : c.down, kind);
    const std::string label = format_death_time_label(m.death_fight_number, m.death_ms, false);
    const float right_edge = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    // The time label joins the line if it fits and otherwise starts a new one. If the kind ends at
    // x 180, a spacing of 8 and a label of 60 need a right edge of at least 248.
    if (ImGui::GetItemRectMax().x + spacing + ImGui::CalcTextSize(label.c_str()).x <= right_edge)
        ImGui::SameLine();
    draw_coloured_text(palette.dim_text, label);

    // A wrap position of 0 wraps at the end of the content region. Both branches below must reach
    // the matching pop, so an early return in between would leave the stack unbalanced.
    ImGui::PushTextWrapPos(0.0f);
    if (m.death_skill == "?") {
        ImGui::PushStyleColor(ImGuiCol_Text, palette.dim_text);
        draw_wrapped_text(translate("Ursache unbekannt (kein Treffer in den letzten 10 s)"));
        ImGui::PopStyleColor();
    } else {
        // The skill and its source wrap, each cut to a line, so the curve and the hits stay in view.
        const char* frame = m.death_dead ? "Tod durch {}" : "Down durch {}";
        const float line = ImGui::GetContentRegionAvail().x;
        // Formatting the frame with an empty skill measures the words around it. On a line of 300
        // pixels with 70 for those words, the skill is cut to 230.
        std::string cause = format_translated(
            frame, ellipsize_to_width(nullptr, m.death_skill, line - measure_text_width(nullptr, format_translated(frame, "", ""))),
            "");
        if (m.death_source != "?")
            cause += " · " + ellipsize_to_width(nullptr, m.death_source, line - measure_text_width(nullptr, "· "));
        draw_coloured_text(palette.cell_text, cause);
    }
    const size_t hits = m.recap_hits.size();
    const std::string hit_text = hits == 1 ? translate("1 Treffer") : format_translated("{} Treffer", std::to_string(hits), "");
    draw_coloured_text(palette.dim_text,
                       format_translated("Schaden in den letzten 10 s: {}", format_short_number(m.death_recap_damage), "") +
                           " · " + hit_text);
    ImGui::PopTextWrapPos();
    // The conditions short-circuit, so the button is not even drawn in the meter window or for an
    // event without a player id.
    if (in_detail_window && !m.death_id.empty() && ImGui::SmallButton(translate("Spieler-Fenster öffnen").c_str()))
        open_player_from_row(m.death_id);
    // The curve is lower inside the meter window to leave room for the hits: at a font size of 14
    // it is 64.4 pixels high instead of 112.
    health_curve(palette, ImGui::GetFontSize() * (in_detail_window ? 8.0f : 4.6f));
    if (hits > 0)
        hit_table(palette);
}
