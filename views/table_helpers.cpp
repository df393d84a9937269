// [SECTION] Row style
// [SECTION] Cells
#include "views/table_helpers.h"

#include <cmath>
#include <string>

#include "core/settings.h"
#include "core/ui_text.h"
#include "uikit/drawing_kit.h"
#include "uikit/image_table.h"

// [SECTION] Row style

ImVec2 table_row_cell_padding()
{
    int32_t gap = 0;
    if (is_table_design())
        gap = g_settings.rowgap;
    else if (g_settings.crowgap >= 0)
        gap = g_settings.crowgap;
    else
        gap = static_cast<int32_t>(ImGui::GetStyle().ItemSpacing.y) + 3;
    return ImVec2(4.0f, std::floor(static_cast<float>(gap) * 0.5f));
}

void push_table_row_style()
{
    ImU32 alt = 0x46000000;
    if (g_fairy_look)
        alt = g_settings.fy_br <= 65 ? 0x16ffffff : 0x3cffffff;
    ImGui::PushStyleColor(ImGuiCol_TableRowBg, static_cast<ImU32>(0));
    ImGui::PushStyleColor(ImGuiCol_TableRowBgAlt, alt);
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, table_row_cell_padding());
}

// [SECTION] Cells

void draw_spec_icon(std::string_view spec, uint32_t colour)
{
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float f = ImGui::GetFontSize();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    LoaderTexture* tex = nullptr;
    if (g_settings.sicon && !spec.empty()) {
        const std::string key(spec);
        tex = get_image_texture(k_spec_image_table, k_spec_image_count, k_spec_image_prefix, key.c_str());
    }
    if (tex && tex->resource) {
        const float top = p.y - 0.05f * f;
        dl->AddImage(static_cast<ImTextureID>(tex->resource), ImVec2(p.x, top), ImVec2(p.x + 1.1f * f, top + 1.1f * f),
                     ImVec2(0, 0), ImVec2(1, 1), colour);
        ImGui::SetCursorScreenPos(ImVec2(p.x + 1.1f * f + 4.0f, p.y));
    } else {
        dl->AddRectFilled(p, ImVec2(p.x + 3.0f, p.y + f), colour);
        ImGui::SetCursorScreenPos(ImVec2(p.x + 7.0f, p.y));
    }
}

void draw_clipped_text(uint32_t colour, std::string_view text, bool tooltip)
{
    float w = ImGui::GetContentRegionAvail().x;
    if (w < 8.0f)
        w = 8.0f;
    const std::string shown = ellipsize_to_width(nullptr, text, w);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    draw_plain_text(shown);
    ImGui::PopStyleColor();
    if (tooltip && shown != text && ImGui::IsItemHovered()) {
        ImGui::BeginTooltip();
        draw_plain_text(ellipsize_to_screen(text));
        ImGui::EndTooltip();
    }
}

void draw_label_value_cell(const MeterPalette& palette, const char* label, std::string_view value)
{
    ImGui::TableNextColumn();
    ImGui::PushStyleColor(ImGuiCol_Text, palette.dim_text);
    draw_translated_text(label);
    ImGui::PopStyleColor();
    ImGui::PushStyleColor(ImGuiCol_Text, palette.cell_text);
    draw_plain_text(value);
    ImGui::PopStyleColor();
}

float header_column_width(std::string_view header, float at_least)
{
    const float text = ImGui::CalcTextSize(header.data(), header.data() + header.size()).x;
    return text > at_least ? text : at_least;
}
