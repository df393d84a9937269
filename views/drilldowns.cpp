// The two drill-downs into one player of a meter window: damage taken by enemy skill ("taken")
// and the player's own skills with a DPS curve ("dmg"), each with a back button.
//
// [SECTION] Shared
// [SECTION] Damage taken
// [SECTION] Skills
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <imgui.h>

#include "core/live_view_model.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "liveview/number_format.h"
#include "services/companion_link.h"
#include "uikit/drawing_kit.h"
#include "uikit/text_look.h"
#include "views/bars_view.h"
#include "views/table_helpers.h"
#include "views/view_common.h"
#include "views/view_dispatch.h"

// [SECTION] Shared

namespace {

// Draws the player named by g_selected_player out of g_live_view, on one of two pages. Each page
// first compares the model's id with the selection, since the model can still hold another player
// or none. Once they match, the page runs from the back button and the player line through the
// totals to two groups of bars. A click on the back button clears the selection, rebuilds the
// request path and ends the page at once. Both groups share one scale, so bar lengths can be
// compared across the headings.
constexpr uint32_t k_bar_track = 0x64000000u;
// The alpha byte 0x8c is 140 of 255, about 55 percent, so the track shows through the fill.
constexpr uint32_t k_taken_strike_fill = 0x8c5460d6u;
constexpr uint32_t k_taken_condition_fill = 0x8cd678b0u;
constexpr uint32_t k_curve_background = 0x5a000000u;
constexpr uint32_t k_running_average = 0xff6ab2d8u;

// True when the back button was clicked: the selection is gone and the caller stops drawing.
bool back_button()
{
    if (!ImGui::Button(translate("← Zurück").c_str()))
        return false;
    // Emptied before the path is rebuilt, because that call takes no argument and has to find the
    // new state.
    g_selected_player.clear();
    update_view_request_path();
    return true;
}

// One decimal, with a comma unless the interface is English-style.
std::string one_decimal(double value) { return format_one_decimal(value); }

// Continues the line of the item drawn just before it, which is the back button on both pages. The
// name is cut to the width left on that line.
void player_line(const MeterPalette& palette, const std::string& name, const std::string& spec,
                 const std::string& account, int32_t subgroup)
{
    ImGui::SameLine();
    draw_coloured_text(palette.cell_text, ellipsize_to_width(nullptr, name, ImGui::GetContentRegionAvail().x));
    ImGui::SameLine();
    draw_coloured_text(palette.dim_text,
                       spec + " · " + account + " · " + translate("Gruppe") + " " + std::to_string(subgroup));
}

void section_header(const MeterPalette& palette, const char* title, size_t count)
{
    char buf[256];
    // A translation too long for the buffer is cut at its end and still terminated.
    std::snprintf(buf, sizeof buf, "%s (%zu)", translate(title).c_str(), count);
    draw_coloured_text(palette.accent, buf);
}

// One bar row: track, fill to damage / top, the skill name at the left and `right` at the right.
void bar_row(const MeterPalette& palette, double damage, double top, uint32_t fill, const std::string& skill,
             const std::string& right)
{
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    // A row is 1.45 font heights tall, and its last 2 pixels stay empty as the gap to the next
    // one. The text is centred in the painted part.
    const float W = ImGui::GetContentRegionAvail().x, f = ImGui::GetFontSize(), r = 1.45f * f;
    dl->AddRectFilled(p, ImVec2(p.x + W, p.y + r - 2), k_bar_track, 4.0f);
    // The callers start `top` at 1, so the division is defined. A damage of 2500 against 10000 on
    // a width of 300 fills 75 pixels; zero, negative and not-a-number values fill nothing.
    const double q = damage / top;
    const float w = q > 0 ? W * static_cast<float>(std::min(q, 1.0)) : 0.0f;
    if (w > 0)
        dl->AddRectFilled(p, ImVec2(p.x + w, p.y + r - 2), fill, 4.0f);
    const float t = p.y + (r - 2 - f) / 2;
    const float rw = ImGui::CalcTextSize(right.data(), right.data() + right.size()).x;
    // The 20 pixels are 6 at each side and 8 between the name and the right-hand text. Only the
    // name gives way when the row is narrow.
    draw_text_effect(dl, nullptr, f, ImVec2(p.x + 6, t), palette.text, ellipsize_to_width(nullptr, skill, W - 20 - rw));
    draw_text_effect(dl, nullptr, f, ImVec2(p.x + W - 6 - rw, t), palette.text, right);
    // Painting into the draw list does not move the cursor, so this empty item reserves the row
    // and puts the next one below it.
    ImGui::Dummy(ImVec2(std::max(1.0f, W), r));
}

} // namespace

// [SECTION] Damage taken

void draw_taken_drilldown(const MeterPalette& palette)
{
    const LiveViewModel& m = g_live_view;
    // With no data, or data of a different player, the back button still works and the figures are
    // held back until the ids agree.
    if (!m.taken_present || m.taken_id != g_selected_player) {
        if (back_button())
            return;
        ImGui::SameLine();
        draw_dim_text(palette, "Noch kein erlittener Schaden.");
        return;
    }
    if (back_button())
        return;
    player_line(palette, m.taken_name, m.taken_spec, m.taken_account, m.taken_subgroup);
    draw_coloured_text(palette.accent, format_short_number(m.taken_total));
    ImGui::SameLine();
    draw_coloured_text(palette.dim_text, "· " + format_grouped_integer(m.taken_per_second) + "/s");
    if (ImGui::BeginTable("tkz", 4, ImGuiTableFlags_SizingStretchSame)) {
        ImGui::TableNextRow();
        draw_label_value_cell(palette, "Treffer", format_short_number(m.taken_strike));
        draw_label_value_cell(palette, "Zustände", format_short_number(m.taken_condition));
        draw_label_value_cell(palette, "Anzahl Treffer", format_grouped_integer(m.taken_hits));
        draw_label_value_cell(palette, "Größter Treffer", format_short_number(m.taken_max_hit));
        ImGui::EndTable();
    }
    // Taken over strikes and conditions together, and from 1 upwards so that rows without damage
    // do not lead to a division by zero.
    double G = 1;
    for (const PlayerTakenSkillRow& r : m.taken_skills)
        G = std::max(G, r.damage);
    const std::string max_word = translate("max");
    // Pass 0 shows the strikes and pass 1 the conditions; the flag is compared with the pass
    // number. Counting first lets an empty group be skipped along with its heading.
    for (int pass = 0; pass < 2; ++pass) {
        size_t count = 0;
        for (const PlayerTakenSkillRow& r : m.taken_skills)
            count += r.is_condition == pass;
        if (count == 0)
            continue;
        section_header(palette, pass == 0 ? "Treffer" : "Zustände", count);
        for (const PlayerTakenSkillRow& r : m.taken_skills) {
            if (r.is_condition != pass)
                continue;
            char right[256];
            std::snprintf(right, sizeof right, "%s  %s %%  %s/s  %dx  %s %s", format_short_number(r.damage).c_str(),
                          one_decimal(r.percent).c_str(), format_grouped_integer(r.per_second).c_str(), r.hits,
                          max_word.c_str(), format_short_number(r.max_hit).c_str());
            bar_row(palette, r.damage, G, pass == 0 ? k_taken_strike_fill : k_taken_condition_fill, r.skill, right);
        }
    }
}

// [SECTION] Skills

namespace {

// Draws two lines over the samples: the mean of the last five and the mean since the start. Needs
// at least two samples, because the horizontal step divides by n - 1; the caller checks this.
void draw_dps_curve(const std::vector<double>& q, uint32_t colour)
{
    const size_t n = q.size();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float W = ImGui::GetContentRegionAvail().x, f = ImGui::GetFontSize(), H = 5 * f;
    dl->AddRectFilled(p, ImVec2(p.x + W, p.y + H), k_curve_background, 5.0f);
    static std::vector<double> smooth, average; // render thread only
    // The buffers keep their memory between calls, so they get the current length each time and
    // every element is written again below.
    smooth.resize(n);
    average.resize(n);
    double window = 0, running = 0, V = 1;
    for (size_t i = 0; i < n; ++i) {
        const double v = q[i] == q[i] ? q[i] : 0.0; // a sample that is not a number counts as 0
        // The sliding sum adds the new sample and drops the one five places back. Both sides treat
        // not-a-number as 0, as a NaN would otherwise stay in the sum for good. For 10, 20, 30,
        // 40, 50, 60 the sixth step has 210 - 10 = 200, which gives 40, while the running average
        // is 35.
        window += v;
        if (i >= 5)
            window -= q[i - 5] == q[i - 5] ? q[i - 5] : 0.0;
        running += v;
        // The divisor grows until five samples exist: after 10 and 20 it is 2 and the value is 15.
        smooth[i] = window / static_cast<double>(std::min<size_t>(i + 1, 5));
        average[i] = running / static_cast<double>(i + 1);
        V = std::max({V, smooth[i], average[i]});
    }
    // Leaves headroom above the highest point. As V began at 1, samples that are all zero give a
    // flat line at the bottom and no division by zero.
    V *= 1.08;
    static std::vector<ImVec2> points;
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<double>& s = pass == 0 ? smooth : average;
        // The points span the width less 4 pixels at each side: 208 pixels and 5 samples give the
        // offsets 4, 54, 104, 154 and 204.
        points.resize(n);
        for (size_t i = 0; i < n; ++i)
            points[i] = ImVec2(p.x + 4 + static_cast<float>(i) * (W - 8) / static_cast<float>(n - 1),
                               p.y + H - 4 - static_cast<float>(s[i] / V) * (H - 10));
        draw_series_polyline(dl, points.data(), static_cast<int>(n), pass == 0 ? colour : k_running_average,
                             pass == 0 ? 1.8f : 1.5f);
    }
    ImGui::Dummy(ImVec2(std::max(1.0f, W), H + 4));
}

} // namespace

void draw_skill_drilldown(const MeterPalette& palette)
{
    const LiveViewModel& m = g_live_view;
    // Three dots hold the place until the model carries the details of the selected player.
    if (!m.detail_present || m.detail_id != g_selected_player) {
        draw_coloured_text(palette.dim_text, "...");
        return;
    }
    if (back_button())
        return;
    player_line(palette, m.detail_name, m.detail_spec, m.detail_account, m.detail_subgroup);
    draw_coloured_text(palette.accent, format_grouped_integer(m.detail_per_second) + " DPS");
    ImGui::SameLine();
    draw_coloured_text(palette.dim_text, "· " + format_short_number(m.detail_total));
    // EndTable may only follow a BeginTable that returned true, so it stays inside this block.
    // With four columns a fifth figure begins the second row.
    if (!m.detail_key_figures.empty() && ImGui::BeginTable("kz", 4, ImGuiTableFlags_SizingStretchSame)) {
        for (const KeyFigure& k : m.detail_key_figures) {
            ImGui::TableNextColumn();
            draw_coloured_text(palette.dim_text, translate(k.label.c_str()));
            draw_coloured_text(palette.cell_text, k.value);
        }
        ImGui::EndTable();
    }
    // A single sample makes no line and would turn the curve's horizontal step into a division by
    // zero.
    if (m.detail_series.size() >= 2)
        draw_dps_curve(m.detail_series, m.detail_colour);
    double J = 1;
    for (const PlayerSkillRow& r : m.detail_skills)
        J = std::max(J, r.damage);
    // Scales the alpha of the player's colour and leaves the other channels alone: 255 becomes
    // 140, the same strength as the fixed fills of the other page.
    const uint32_t alpha = static_cast<uint32_t>(static_cast<float>(m.detail_colour >> 24) * 0.55f);
    const uint32_t fill = (m.detail_colour & 0x00ffffffu) | (alpha << 24);
    // The player's own skills come first, then the rows flagged as minion, with the bars of both
    // measured against J.
    for (int pass = 0; pass < 2; ++pass) {
        size_t count = 0;
        for (const PlayerSkillRow& r : m.detail_skills)
            count += r.is_minion == pass;
        if (count == 0)
            continue;
        section_header(palette, pass == 0 ? "Skills" : "Begleiter & Beschwörungen", count);
        for (const PlayerSkillRow& r : m.detail_skills) {
            if (r.is_minion != pass)
                continue;
            char right[256];
            // A negative percentage means there is no crit figure and the part is dropped; 0 is
            // still printed as "0% Krit".
            if (r.crit_percent >= 0)
                std::snprintf(right, sizeof right, "%s  %s %%  %s/s  %dx  %d%% Krit", format_short_number(r.damage).c_str(),
                              one_decimal(r.percent).c_str(), format_grouped_integer(r.per_second).c_str(), r.hits,
                              r.crit_percent);
            else
                std::snprintf(right, sizeof right, "%s  %s %%  %s/s  %dx", format_short_number(r.damage).c_str(),
                              one_decimal(r.percent).c_str(), format_grouped_integer(r.per_second).c_str(), r.hits);
            bar_row(palette, r.damage, J, fill, r.skill, right);
        }
    }
}
