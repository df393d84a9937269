// [SECTION] Current table
#include "views/table_internals.h"

#include <imgui.h>
#include <imgui_internal.h>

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
