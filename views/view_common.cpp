// [SECTION] Settings
// [SECTION] Text
// [SECTION] Hovering
#include "views/view_common.h"

#include <imgui_internal.h>

#include "core/live_view_model.h"
#include "core/ui_text.h"
#include "liveview/number_format.h"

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
    ImGui::PushStyleColor(ImGuiCol_Text, palette.dim_text);
    draw_translated_text(german);
    ImGui::PopStyleColor();
}

void draw_coloured_text(uint32_t colour, std::string_view text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    draw_plain_text(text);
    ImGui::PopStyleColor();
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
