// The bare ImGui baseline the frame benchmarks compare against.
#pragma once
#include <string>
#include <vector>

#include <imgui.h>

#include "core/live_view_model.h"

// The baseline of one window: per row one filled bar and two texts, placed by hand.
inline void baseline_rows(float pitch)
{
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 o = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    static std::vector<std::string> values;
    if (values.empty())
        for (const PlayerRow& r : g_live_view.player_rows)
            values.push_back(std::to_string(static_cast<long long>(r.per_second)));
    for (size_t i = 0; i < g_live_view.player_rows.size(); ++i) {
        const PlayerRow& r = g_live_view.player_rows[i];
        const float y = o.y + pitch * float(i);
        dl->AddRectFilled(ImVec2(o.x, y), ImVec2(o.x + w * float(r.sort_value / 40017.3), y + pitch - 1), r.colour);
        dl->AddText(ImVec2(o.x + 4, y + 2), 0xffffffffu, r.name.c_str());
        dl->AddText(ImVec2(o.x + w - 60, y + 2), 0xffffffffu, values[i].c_str());
    }
}
