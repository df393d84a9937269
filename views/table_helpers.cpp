// [SECTION] Row style
// [SECTION] Cells
#include "views/table_helpers.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/settings.h"
#include "core/ui_text.h"
#include "uikit/design_art.h"
#include "uikit/drawing_kit.h"
#include "uikit/image_table.h"
#include "views/table_internals.h"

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

uint32_t table_row_alt_colour()
{
    if (g_fairy_look)
        return g_settings.fy_br <= 65 ? 0x16ffffffu : 0x3cffffffu;
    return 0x46000000u;
}

namespace {

// What a text between `text_min` and `text_max` on the screen may lie on, into `out`: the body at both
// ends of the window, or the backdrop's picture where it lies under the text (its darkest and its
// lightest part there: a long text may reach from the sky onto a hill), each under every one of the
// `tint_count` shapes of `tints` (0 none), and, where `cell` is not 0, also with `cell` over that (a
// bar or highlight need not reach under the whole text). At most 8 x tint_count grounds.
int grounds_under_text(const MeterPalette& palette, const uint32_t* tints, int tint_count, uint32_t cell,
                       ImVec2 text_min, ImVec2 text_max, uint32_t* out)
{
    int n = 0;
    for (const float t : {0.0f, 1.0f}) {
        const uint32_t body = body_colour_at(palette, t);
        uint32_t darkest = 0, lightest = 0;
        const bool picture = fairy_picture_range(text_min, text_max, body, darkest, lightest);
        for (int k = 0; k < tint_count; ++k)
            for (const uint32_t below : {picture ? darkest : body, picture ? lightest : body}) {
                const uint32_t under = colour_laid_over(tints[k], below);
                out[n++] = under;
                if (cell)
                    out[n++] = colour_laid_over(cell, under);
            }
    }
    return n;
}

} // namespace

uint32_t readable_in_table(uint32_t colour, const MeterPalette& palette, uint32_t cell, ImVec2 text_min,
                           ImVec2 text_max)
{
    // On a plain and on a tinted row.
    const uint32_t rows[2] = {0u, table_row_alt_colour()};
    uint32_t grounds[16];
    return readable_colour_on_all(colour, grounds, grounds_under_text(palette, rows, 2, cell, text_min, text_max, grounds));
}

uint32_t readable_on_cell(uint32_t colour, const MeterPalette& palette, uint32_t cell, ImVec2 text_min,
                          ImVec2 text_max)
{
    // Every other ground is the same one without the cell: keep those with it.
    const uint32_t rows[2] = {0u, table_row_alt_colour()};
    uint32_t grounds[16];
    const int n = grounds_under_text(palette, rows, 2, cell, text_min, text_max, grounds);
    if (!cell)
        return readable_colour_on_all(colour, grounds, n);
    for (int k = 0; 2 * k + 1 < n; ++k)
        grounds[k] = grounds[2 * k + 1];
    return readable_colour_on_all(colour, grounds, n / 2);
}

uint32_t readable_on_shape(uint32_t colour, const MeterPalette& palette, uint32_t shape, uint32_t bar, float bar_end,
                           ImVec2 text_min, ImVec2 text_max)
{
    uint32_t grounds[16];
    const int n = grounds_under_text(palette, &shape, 1, text_min.x < bar_end ? bar : 0, text_min, text_max, grounds);
    // A text that starts on the bar and runs past its end lies on both; one wholly on the bar, only on it.
    if (bar && text_max.x <= bar_end)
        for (int k = 0; k + 1 < n; k += 2)
            grounds[k] = grounds[k + 1];
    return readable_colour_on_all(colour, grounds, n);
}

uint32_t readable_text_in_table(uint32_t colour, const MeterPalette& palette, uint32_t cell, std::string_view text)
{
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
    const ShadedText shaded(nullptr, 0, text);
    return readable_in_table(colour, palette, cell, at, ImVec2(at.x + size.x, at.y + size.y));
}

void push_table_row_style()
{
    ImGui::PushStyleColor(ImGuiCol_TableRowBg, static_cast<ImU32>(0));
    ImGui::PushStyleColor(ImGuiCol_TableRowBgAlt, table_row_alt_colour());
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, table_row_cell_padding());
}

// [SECTION] Cells

void draw_spec_icon(std::string_view spec, uint32_t colour, bool picture)
{
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float f = ImGui::GetFontSize();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    LoaderTexture* tex = nullptr;
    if (picture && g_settings.sicon && !spec.empty()) {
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
        begin_tooltip();
        draw_plain_text(ellipsize_to_screen(text));
        end_tooltip();
    }
}

void draw_readable_clipped_text(const MeterPalette& palette, uint32_t colour, std::string_view text, bool tooltip,
                                uint32_t cell)
{
    draw_clipped_text(readable_text_in_table(colour, palette, cell, text), text, tooltip);
}

void draw_readable_text(const MeterPalette& palette, uint32_t colour, std::string_view text, uint32_t cell)
{
    ImGui::PushStyleColor(ImGuiCol_Text, readable_text_in_table(colour, palette, cell, text));
    draw_plain_text(text);
    ImGui::PopStyleColor();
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

namespace {

// Three dots one pixel apart, as wide as their ink: the step from one dot to the next, and the
// offset of a dot's ink from its pen position.
struct CloseDots {
    float step = 0, ink_left = 0, width = 0;
};
CloseDots close_dots()
{
    CloseDots d;
    ImFont* font = ImGui::GetFont();
    const float scale = ImGui::GetFontSize() / font->FontSize;
    const ImFontGlyph* dot = font->FindGlyph('.');
    if (!dot)
        return d;
    d.step = (dot->X1 - dot->X0) * scale + 1.0f;
    d.ink_left = dot->X0 * scale;
    d.width = 3.0f * d.step - 1.0f;
    return d;
}

size_t first_character_end(std::string_view text)
{
    size_t end = text.empty() ? 0 : 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
    return end;
}

} // namespace

float cut_table_header_width(std::string_view text)
{
    const size_t first = first_character_end(text);
    if (first >= text.size())
        return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
    return ImGui::CalcTextSize(text.data(), text.data() + first).x + close_dots().width;
}

float first_character_width(std::string_view text)
{
    return ImGui::CalcTextSize(text.data(), text.data() + first_character_end(text)).x;
}

void draw_cut_table_header(std::string_view text, const char* id)
{
    const float avail = ImGui::GetContentRegionAvail().x - table_sort_arrow_width();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (ImGui::CalcTextSize(begin, end).x <= avail) {
        ImGui::TableHeader((std::string(text) + "###" + id).c_str());
        return;
    }
    ImGui::TableHeader((std::string("###") + id).c_str());
    const CloseDots dots = close_dots();
    // The longest start of whole characters, its trailing blanks dropped, that leaves the dots room.
    const char* cut = begin;
    for (const char* next = begin; next < end;) {
        const char* after = next + 1;
        while (after < end && (static_cast<unsigned char>(*after) & 0xC0) == 0x80)
            ++after;
        if (ImGui::CalcTextSize(begin, after).x + dots.width > avail)
            break;
        next = cut = after;
    }
    while (cut > begin && cut[-1] == ' ')
        --cut;
    if (cut == begin) {
        // Not even the first character beside the dots: the first character alone names the column
        // (a tooltip, where the caller gives one, names it in full), held to its cell and the cell's
        // padding: the columns' draw calls merge, and the next column's head is no place for it.
        cut = begin + first_character_end(text);
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const float pad = ImGui::GetStyle().CellPadding.x;
        dl->PushClipRect(ImVec2(p.x - pad, dl->GetClipRectMin().y),
                         ImVec2(p.x + ImGui::GetContentRegionAvail().x + pad, dl->GetClipRectMax().y), true);
        dl->AddText(ImGui::GetFont(), ImGui::GetFontSize(), p, ImGui::GetColorU32(ImGuiCol_Text), begin, cut);
        dl->PopClipRect();
        return;
    }
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
    dl->AddText(ImGui::GetFont(), ImGui::GetFontSize(), p, colour, begin, cut);
    float x = p.x + ImGui::CalcTextSize(begin, cut).x - dots.ink_left;
    if (x + dots.ink_left + dots.width > p.x + avail + 0.5f)
        return; // not even the dots fit
    for (int i = 0; i < 3; ++i, x += dots.step)
        dl->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(x, p.y), colour, ".");
}

void draw_cut_table_headers_row()
{
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers, table_header_row_height());
    const int columns = ImGui::TableGetColumnCount();
    for (int c = 0; c < columns; ++c) {
        if (!ImGui::TableSetColumnIndex(c))
            continue;
        ImGui::PushID(table_header_id(c));
        draw_cut_table_header(ImGui::TableGetColumnName(c), "head");
        ImGui::PopID();
    }
}
