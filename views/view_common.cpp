// [SECTION] Settings
// [SECTION] Text
// [SECTION] Room for names
// [SECTION] Hovering
#include "views/view_common.h"

#include <imgui_internal.h>

#include "core/live_view_model.h"
#include "core/ui_text.h"
#include "liveview/number_format.h"
#include "uikit/line_breaking.h"
#include "views/table_helpers.h"

#include <algorithm>
#include <cstdio>

// [SECTION] Settings

bool bright_fairy_look() { return g_fairy_look && g_settings.fy_br > 65; }

bool locked_click_through() { return g_settings.locked && g_settings.clickthru; }

EventColours event_colours()
{
    if (bright_fairy_look())
        return {0xff0c68ceu, 0xff3a28ceu, 0xffc44080u};
    return {0xff6ebeffu, 0xff606effu, 0xffec8cc4u};
}

std::string format_one_decimal(double value)
{
    // The percent text without its " %": the same one decimal and decimal comma, and as short for
    // any value.
    std::string s = format_percent(value);
    s.resize(s.size() - 2);
    return s;
}

// [SECTION] Text

void draw_dim_text(const MeterPalette& palette, const char* german)
{
    // Wrapped: an empty view's line is wider than the smallest window at the larger sizes, and a
    // line the body's edge cuts ends mid-letter.
    const std::string text = translate(german);
    ImGui::PushStyleColor(ImGuiCol_Text, readable_text_in_table(palette.dim_text, palette, 0, text));
    draw_wrapped_text(text);
    ImGui::PopStyleColor();
}

void draw_coloured_text(uint32_t colour, std::string_view text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    draw_plain_text(text);
    ImGui::PopStyleColor();
}

// [SECTION] Room for names

bool name_keeps_its_room(float name_width, float room_without, float room_with, float font_size)
{
    // Compared unclamped: where even the room without the part is negative (a value wider than the
    // row), a part that takes more of it does not fit either.
    return room_with >= std::min({name_width, room_without, k_long_name_room * font_size});
}

// [SECTION] Hovering

bool mouse_in_rect_through_window(ImVec2 min, ImVec2 max)
{
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (!ImGui::IsMouseHoveringRect(min, max, true))
        return false;
    const ImGuiWindow* hovered = g.HoveredWindow;
    const ImGuiWindow* mine = g.CurrentWindow ? g.CurrentWindow->RootWindow : nullptr;
    if (!hovered || !mine || hovered->RootWindow == mine)
        return true;
    // g.Windows runs from back to front: whichever of the two roots comes last lies on top.
    for (int i = g.Windows.Size - 1; i >= 0; --i) {
        const ImGuiWindow* w = g.Windows[i]->RootWindow;
        if (w == hovered->RootWindow)
            return false;
        if (w == mine)
            return true;
    }
    return true;
}

bool item_hovered_for_tooltip()
{
    if (ImGui::IsItemHovered())
        return true;
    if (!locked_click_through())
        return false;
    return mouse_in_rect_through_window(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
}

// [SECTION] Nested regions

// The scale that gives a window opened inside `opener` the font size `size`.
static float scale_inside(const ImGuiWindow* opener, float size)
{
    const float base = GImGui->FontBaseSize;
    return base > 0.0f && opener->FontWindowScale > 0.0f ? size / (base * opener->FontWindowScale) : 1.0f;
}

bool begin_view_table(const char* id, int columns, ImGuiTableFlags flags, ImVec2 outer_size, float inner_width)
{
    ImGuiWindow* opener = ImGui::GetCurrentWindow();
    const float scale = scale_inside(opener, ImGui::GetFontSize());
    // The inner window of a table seen before gets its scale before the table measures its font, so a
    // change of size rescales the columns as ImGui means it to.
    ImGuiTable* known = ImGui::TableFindByID(ImGui::GetID(id));
    if (known && known->InnerWindow && known->InnerWindow != opener)
        known->InnerWindow->FontWindowScale = scale;
    if (!ImGui::BeginTable(id, columns, flags, outer_size, inner_width))
        return false;
    ImGuiTable* table = GImGui->CurrentTable;
    if (table->InnerWindow != opener) {
        ImGui::SetWindowFontScale(scale);
        // A new table measured the unscaled font: the columns it set up are already at this size.
        if (!known)
            table->RefScale = ImGui::GetFontSize();
    }
    return true;
}

bool begin_view_child(const char* id, ImVec2 size)
{
    ImGuiWindow* opener = ImGui::GetCurrentWindow();
    const float scale = scale_inside(opener, ImGui::GetFontSize());
    const bool open = ImGui::BeginChild(id, size, false);
    ImGui::SetWindowFontScale(scale);
    return open;
}
