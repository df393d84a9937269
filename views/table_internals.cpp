// [SECTION] Current table
#include "views/table_internals.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <string>

#if !defined(IMGUI_VERSION_NUM) || IMGUI_VERSION_NUM < 18000 || IMGUI_VERSION_NUM > 18600
#error "table_internals reads ImGuiTable fields checked for ImGui 1.80 to 1.86 only"
#endif

// [SECTION] Current table

namespace {

ImGuiTable* current_table()
{
    ImGuiContext* g = ImGui::GetCurrentContext();
    return g ? g->CurrentTable : nullptr; // GetCurrentTable() does not exist in 1.80
}

} // namespace

TableInternals current_table_internals()
{
    TableInternals out;
    const ImGuiTable* t = current_table();
    if (!t)
        return out;
    out.valid = true;
    out.columns = t->ColumnsCount;
    out.held_header = t->HeldHeaderColumn;
    out.resized = t->ResizedColumn;
    out.last_resized = t->LastResizedColumn;
    return out;
}

int table_column_display_order(int column)
{
    const ImGuiTable* t = current_table();
    if (!t || column < 0 || column >= t->ColumnsCount)
        return column;
    return t->Columns[column].DisplayOrder;
}

float table_column_width(int column)
{
    const ImGuiTable* t = current_table();
    if (!t || column < 0 || column >= t->ColumnsCount)
        return 0.0f;
    return t->Columns[column].WidthGiven;
}

void hold_table_column_width(int column, float width)
{
    ImGuiTable* t = current_table();
    if (!t || column < 0 || column >= t->ColumnsCount)
        return;
    // The drag of this frame was applied in BeginTable already; the layout reads the request next.
    ImGuiTableColumn& c = t->Columns[column];
    if (c.WidthRequest > width)
        c.WidthRequest = width;
}

void request_table_display_order_reset()
{
    if (ImGuiTable* t = current_table())
        t->IsResetDisplayOrderRequest = true;
}

float table_header_row_height() { return current_table() ? ImGui::TableGetHeaderRowHeight() : 0.0f; }

int table_header_id(int column)
{
    const ImGuiTable* t = current_table();
    return t ? t->InstanceCurrent * t->ColumnsCount + column : column;
}

float table_sort_arrow_width()
{
    const ImGuiTable* t = current_table();
    if (!t || !(t->Flags & ImGuiTableFlags_Sortable) || t->CurrentColumn < 0)
        return 0.0f;
    const ImGuiTableColumn& c = t->Columns[t->CurrentColumn];
    if (c.Flags & ImGuiTableColumnFlags_NoSort)
        return 0.0f;
    // As ImGui::TableHeader keeps the room for the arrow in every column that sorts, and for the
    // rank beside it on a multi-column sort.
    const ImGuiStyle& style = ImGui::GetStyle();
    float w = std::floor(ImGui::GetFontSize() * 0.65f + style.FramePadding.x);
    if (c.SortOrder > 0)
        w += style.ItemInnerSpacing.x + ImGui::CalcTextSize(std::to_string(c.SortOrder + 1).c_str()).x;
    return w;
}
