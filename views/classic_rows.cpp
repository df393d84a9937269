// The row list of the "classic" and picture designs: a bar per player with rank (medals for the
// best three in the picture design), icon and name at the left, the main value, the extra text and
// the comparison at the right, and the picture design's level marks across the bars.
//
// [SECTION] Texts
// [SECTION] Drawing
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include <imgui.h>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "liveview/number_format.h"
#include "uikit/drawing_kit.h"
#include "uikit/image_table.h"
#include "views/bar_painter.h"
#include "views/bars_view.h"
#include "views/classic_rows.h"
#include "views/detail_rows.h"
#include "views/row_order.h"
#include "views/view_common.h"
#include "views/view_dispatch.h"

namespace {

#if IMGUI_VERSION_NUM >= 18200
constexpr int k_left_corners = ImDrawFlags_RoundCornersLeft;
#else
constexpr int k_left_corners = ImDrawCornerFlags_Left;
#endif

struct ClassicColours {
    uint32_t own_overlay, own_strip, own_outline, own_name;
};
constexpr ClassicColours k_picture_colours = {0x60d796ffu, 0xffd796ffu, 0xf0dca0ffu, 0xfff0dcffu};
constexpr ClassicColours k_plain_colours = {0x606ab2d8u, 0xff6ab2d8u, 0x96ffffffu, 0xffa8e4ffu};
constexpr uint32_t k_medal_colours[3] = {0xff6ed7ffu, 0xfff0e1dcu, 0xff6ea0e6u};
constexpr uint32_t k_medal_number = 0xff321428u;
constexpr uint32_t k_icon_shadow = 0x8c000000u;
constexpr uint32_t k_icon_tint = 0xebffffffu;
constexpr uint32_t k_level_mark = 0x78ffffffu;

// [SECTION] Texts

std::string per_second_text(double v)
{
    return QEL_SETTING_VIEW(numf) == "k" ? format_compact_value(v) : format_grouped_integer(v);
}

} // namespace

void classic_row_texts(const PlayerRow& row, std::string_view metric, std::string_view tab, std::string_view extra,
                       ClassicRowTexts& out)
{
    out = ClassicRowTexts();
    if (metric == "dps" && tab == "cc") {
        out.main = format_short_number(row.total);
    } else if (metric == "dps") {
        out.main = per_second_text(row.per_second);
        out.main_per_second = true;
    } else if (metric == "pct" && tab == "dmg") {
        out.main = std::to_string(row.percent) + " %";
        out.main_percent = true;
    } else {
        out.main = format_short_number(row.total);
    }
    char buf[96]; // the extra text is at most 95 characters
    buf[0] = 0;
    if (tab == "cc") {
        if (extra != "aus")
            std::snprintf(buf, sizeof buf, "%d %%", row.percent);
    } else if (out.main_percent) {
        if (extra != "aus")
            std::snprintf(buf, sizeof buf, "%s/s · %s", per_second_text(row.per_second).c_str(),
                          format_short_number(row.total).c_str());
    } else if (extra == "beides") {
        if (out.main_per_second)
            std::snprintf(buf, sizeof buf, "%s · %d %%", format_short_number(row.total).c_str(), row.percent);
        else
            std::snprintf(buf, sizeof buf, "%s/s · %d %%", per_second_text(row.per_second).c_str(), row.percent);
    } else if (extra == "pct") {
        std::snprintf(buf, sizeof buf, "%d %%", row.percent);
    }
    out.extra = buf;
    if (row.compare_percent >= 0)
        out.comparison = " · " + std::to_string(row.compare_percent) + " %";
}

namespace {

float corner_radius(float bar_height, bool picture)
{
    switch (g_settings.corner) {
    case 1: return 0.0f;
    case 2: return 5.0f;
    case 3: return bar_height / 2;
    default: return picture ? bar_height / 2 : 5.0f;
    }
}

float width_in(ImFont* font, float fs, const std::string& s)
{
    return s.empty() ? 0.0f : text_width_at(font, fs, s);
}

} // namespace

// [SECTION] Drawing

void draw_classic_rows(const MeterPalette& palette)
{
    const LiveViewModel& model = g_live_view;
    const float fs = ImGui::GetFontSize();
    const std::string_view tab = QEL_SETTING_VIEW(tab), metric = QEL_SETTING_VIEW(metric);
    const std::string_view scope = QEL_SETTING_VIEW(scope), extra = QEL_SETTING_VIEW(extra);
    const bool picture = palette.picture_design != 0;
    const bool level_marks = picture && metric == "dps" && tab == "dmg" && scope != "phase";

    static ValueRowSelection chosen; // render thread only; keeps its capacity
    select_value_rows(chosen);
    reorder_value_rows(chosen.rows, chosen.self_appended);
    double scale = 1;
    for (const RankedRow& r : chosen.rows)
        scale = std::max(scale, r.row->sort_value);
    if (level_marks)
        scale = std::max(scale, 1.25 * model.level_thresholds[2]);

    if (model.player_rows.empty()) {
        draw_dim_text(palette, tab == "taken" ? "Noch kein erlittener Schaden."
                               : tab == "cc"  ? "Noch kein Breakbar-Schaden."
                                              : "Noch kein Schaden auf den Boss.");
        return;
    }
    const float k = bar_ease_factor();
    const float row_h = fs * g_settings.rowh;
    const float bar_h = row_h - 3;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float gap = g_settings.crowgap >= 0 ? static_cast<float>(g_settings.crowgap)
                                              : static_cast<float>(static_cast<int>(style.ItemSpacing.y) + 3);
    const float pitch = std::max(1.0f, row_h - 3 + gap);
    const float r = corner_radius(bar_h, picture);
    const ClassicColours& own = picture ? k_picture_colours : k_plain_colours;
    ImFont* number_font = g_number_font ? g_number_font : ImGui::GetFont();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const bool clicks_off = locked_click_through();
    static SpecTextureMemo spec_textures; // render thread only
    spec_textures.clear();
    ClassicRowTexts texts;
    std::string cut_name;
    const std::string group_word = translate("Gruppe");

    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(style.ItemSpacing.x, 0.0f));
    const size_t n = chosen.rows.size();
    for (size_t i = 0; i < n; ++i) {
        const RankedRow& rr = chosen.rows[i];
        const PlayerRow& row = *rr.row;
        if (i + 1 == n && chosen.self_appended)
            ImGui::Dummy(ImVec2(1, 3));
        ImGui::PushID(row.id.data(), row.id.data() + row.id.size());
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const float avail = ImGui::GetContentRegionAvail().x;
        const float W = g_image_panel_width > 0 && g_image_panel_width < avail ? g_image_panel_width : avail;
        const bool clicked = ImGui::InvisibleButton("row", ImVec2(std::max(1.0f, W), pitch));
        const bool hovered = item_hovered_for_tooltip();
        const float x0 = p.x, y0 = p.y, bottom = y0 + bar_h, right = x0 + W;
        if (clicked && !g_test_mode && !clicks_off && ((tab == "dmg" && (row.sort_value > 0 || row.total > 0)) || tab == "taken"))
            open_player_from_row(row.id);
        if (hovered && !g_test_mode) {
            std::string tip = ellipsize_to_screen(row.name) + "\n" + ellipsize_to_screen(row.account) + " · " + row.spec +
                              " · " + group_word + " " + std::to_string(row.subgroup);
            if (tab == "taken")
                tip += "\n" + translate("Klick: welche Skills Schaden gemacht haben");
            ImGui::BeginTooltip();
            draw_plain_text(tip);
            ImGui::EndTooltip();
        }
        float f = 0;
        {
            const double q = row.sort_value / scale;
            f = q > 0 ? (q >= 1 ? 1.0f : static_cast<float>(q)) : 0.0f;
        }
        if (g_settings.anim)
            f = ease_bar_fraction(row.id, f, k);
        if (!ImGui::IsItemVisible()) { // out of sight: the animation goes on, nothing is drawn
            ImGui::PopID();
            continue;
        }

        fill_rounded_rect(dl, p, ImVec2(right, bottom), palette.bar_track, r);
        float b = f * W;
        if (b > 0 && b < 2 * r)
            b = 2 * r;
        const uint32_t colour = value_bar_colour(row, g_settings.bcol, picture);
        if (b > 0)
            draw_styled_bar(dl, p, ImVec2(x0 + b, bottom), colour, r, picture ? 1 : 0);
        if (level_marks)
            for (const double wt : {model.level_thresholds[1], model.level_thresholds[2]}) {
                const float x = x0 + static_cast<float>(wt / scale) * W;
                dl->AddLine(ImVec2(x, y0 + 6), ImVec2(x, bottom - 6), k_level_mark, 1.0f);
            }
        if (row.is_self && g_settings.hl == 2) {
            fill_rounded_rect(dl, p, ImVec2(right, bottom), own.own_overlay, r);
            dl->AddRectFilled(p, ImVec2(x0 + 6, bottom), own.own_strip, std::min(r, 3.0f), k_left_corners);
        }
        if (row.is_self && g_settings.hl == 1)
            outline_rounded_rect(dl, p, ImVec2(right, bottom), own.own_outline, r, 2.0f);
        else if (hovered)
            outline_rounded_rect(dl, p, ImVec2(right, bottom), scale_alpha(palette.accent, 0.6f), r, 1.0f);

        const float ty = y0 + (bar_h - fs) / 2;
        float tx = x0 + 10;
        if (g_settings.col_rank) {
            char rank[16];
            std::snprintf(rank, sizeof rank, "%d", rr.rank_index + 1);
            if (picture && rr.rank_index <= 2) {
                const ImVec2 c(tx + 0.48f * fs, y0 + bar_h / 2);
                dl->AddCircleFilled(c, 0.48f * fs, k_medal_colours[rr.rank_index], 16);
                const ImVec2 sz = ImGui::CalcTextSize(rank);
                dl->AddText(ImVec2(c.x - sz.x / 2, c.y - sz.y / 2), k_medal_number, rank);
                tx += 0.96f * fs + 6;
            } else {
                const std::string label = std::string(rank) + ".";
                draw_text_effect(dl, nullptr, fs, ImVec2(tx, ty), palette.text, label);
                tx += ImGui::CalcTextSize(label.c_str()).x + 5;
            }
        }
        if (g_settings.sicon && !row.spec.empty())
            if (const LoaderTexture* tex = spec_textures.get(row.spec)) {
                const float s = 1.15f * fs, iy = y0 + (bar_h - s) / 2;
                dl->AddImage(tex->resource, ImVec2(tx + 1, iy + 1), ImVec2(tx + 1 + s, iy + 1 + s), ImVec2(0, 0),
                             ImVec2(1, 1), k_icon_shadow);
                dl->AddImage(tex->resource, ImVec2(tx, iy), ImVec2(tx + s, iy + s), ImVec2(0, 0), ImVec2(1, 1),
                             k_icon_tint);
                tx += s + 5;
            }
        classic_row_texts(row, metric, tab, extra, texts);
        const float wE = width_in(number_font, fs, texts.extra), wC = width_in(number_font, fs, texts.comparison);
        const float wM = width_in(number_font, fs, texts.main);

        // A name that would run into the main value is cut: to the room of the wide layout when that
        // leaves it a few characters, else to the room before the main value alone.
        std::string_view name = display_name(row, g_settings.who);
        float name_w = text_width_at(nullptr, fs, name);
        const float narrow_room = right - 10 - wM - 8 - tx;
        if (name_w > narrow_room) {
            const float wide_room = right - 10 - wE - wC - wM - 8 - 60 - 5 - 1 - tx;
            cut_name = ellipsize_to_width(nullptr, name, std::max(0.0f, wide_room >= 4 * fs ? wide_room : narrow_room));
            name = cut_name;
            name_w = text_width_at(nullptr, fs, name);
        }
        draw_text_effect(dl, nullptr, fs, ImVec2(tx, ty), row.is_self && g_settings.hl == 2 ? own.own_name : palette.text,
                         name);
        const float name_end = tx + name_w + 5;
        const float extra_x = right - 10 - wE - wC;
        float limit = 0;
        if (extra_x - wM - 8 > name_end + 60) {
            if (!texts.extra.empty())
                draw_text_effect(dl, number_font, fs, ImVec2(extra_x, ty), palette.dim_text, texts.extra);
            if (!texts.comparison.empty())
                draw_text_effect(dl, number_font, fs, ImVec2(extra_x + wE, ty),
                                 comparison_colour(row.compare_percent, palette.text), texts.comparison);
            const bool beside = !texts.extra.empty() || !texts.comparison.empty();
            draw_text_effect(dl, number_font, fs, ImVec2(extra_x - wM - (beside ? 8 : 0), ty), palette.text, texts.main);
            limit = extra_x - wM - 16;
        } else {
            std::string s;
            if (!texts.main_percent && extra != "aus")
                s = " · " + std::to_string(row.percent) + " %";
            const float wS = width_in(number_font, fs, s);
            if (!s.empty() && right - 10 - wS - wM - 8 > name_end) {
                draw_text_effect(dl, number_font, fs, ImVec2(right - 10 - wS, ty), palette.dim_text, s);
                draw_text_effect(dl, number_font, fs, ImVec2(right - 10 - wS - wM, ty), palette.text, texts.main);
                limit = right - wM - 20 - wS;
            } else {
                draw_text_effect(dl, number_font, fs, ImVec2(right - 10 - wM, ty), palette.text, texts.main);
                limit = right - wM - 20;
            }
        }
        if (g_settings.col_spec && !row.spec.empty()) {
            const float wP = ImGui::CalcTextSize(row.spec.data(), row.spec.data() + row.spec.size()).x;
            if (limit > name_end + wP)
                dl->AddText(ImVec2(name_end, ty + 1), scale_alpha(palette.dim_text, 0.9f), row.spec.data(),
                            row.spec.data() + row.spec.size());
        }
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
}
