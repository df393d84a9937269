/*
 * Draws a small window with the live engine's record counts, and the options tab's text; both
 * callbacks draw nothing while the loader pointer is null.
 */
#include "core/frame.h"

#include "core/addon.h"
#include "feed/live_engine.h"

#include <imgui.h>

void refresh_all_window_requests() {}

void render_frame_callback()
{
    if (!g_loader_api)
        return;
    ImGui::SetNextWindowPos(ImVec2(40, 40), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(320, 120), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("QEL Kestrix##qelmeter1")) {
        const LiveEngineCounters c = live_engine_counters();
        ImGui::Text("Agenten: %u", c.agent_records);
        ImGui::Text("Kampfereignisse: %u", c.combat_records);
    }
    // End has to run even when Begin returns false for a collapsed window, or ImGui's window stack
    // is left unbalanced.
    ImGui::End();
}

void render_options_tab()
{
    if (!g_loader_api)
        return;
    ImGui::TextUnformatted("QEL Kestrix 2.29");
}
