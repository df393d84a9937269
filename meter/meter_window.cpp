#include "meter/meter_window.h"

#include <cstdio>

#include <imgui.h>

#include "core/settings.h"
#include "core/window_records.h"

float g_window_alpha[4] = {};
int32_t g_undock_request = -1;
int32_t g_dragged_window = -1;
uint8_t g_drag_moved = 0;
uint8_t g_drag_resized = 0;
int32_t g_companion_version = 0;

const char* meter_window_name(int32_t index)
{
    static const char* const k_names[4] = {"QEL Live-Meter##qellive", "QEL Live-Meter##qellive2",
                                           "QEL Live-Meter##qellive3", "QEL Live-Meter##qellive4"};
    return k_names[index >= 0 && index < 4 ? index : 0];
}

void draw_meter_window()
{
    if (!g_settings.visible)
        return;
    const ImGuiCond place = g_pos_reset_pending ? ImGuiCond_Always : ImGuiCond_FirstUseEver;
    const ImGuiCond size = g_size_reset_pending ? ImGuiCond_Always : ImGuiCond_FirstUseEver;
    g_pos_reset_pending = 0;
    g_size_reset_pending = 0;
    ImGui::SetNextWindowPos(ImVec2(g_settings.x, g_settings.y), place);
    ImGui::SetNextWindowSize(ImVec2(g_settings.w, g_settings.h), size);
    ImGui::SetNextWindowBgAlpha(g_settings.opacity);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings;
    ImGui::Begin(meter_window_name(g_active_window), nullptr, flags);
    ImGui::End();
}
