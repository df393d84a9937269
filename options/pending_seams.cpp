/*
 * Draws the view, fight and phase menus and clears the live data on request. Choosing a view and
 * resetting both drop the selections kept in shared globals before calling
 * update_view_request_path, so that call comes after every change to them.
 */
#include "options/pending_seams.h"

#include <cstring>

#include <imgui.h>

#include "core/addon.h"
#include "core/companion_link.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "core/frame.h"
#include "feed/live_engine.h"
#include "platform/clock.h"
#include "options/setting_widgets.h"

// [SECTION] Menus

void draw_view_combo(const char* id, float width)
{
    ImGui::SetNextItemWidth(width);
    const std::string preview = translate(view_display_name(g_settings.tab));
    if (!ImGui::BeginCombo(id, preview.c_str()))
        return;
    for (const ViewName& v : k_view_names) {
        const std::string label = translate(v.name);
        // The row is matched by its key, not its translated label, so the mark holds in every
        // language.
        if (ImGui::Selectable(label.c_str(), std::strcmp(g_settings.tab, v.key) == 0)) {
            copy_line_bounded(g_settings.tab, sizeof g_settings.tab, v.key);
            g_selected_player.clear();
            g_death_selection = -1;
            g_selected_skill.clear();
            mark_settings_dirty();
            update_view_request_path();
        }
    }
    ImGui::EndCombo();
}

void draw_fight_combo(const char* id, float width)
{
    ImGui::SetNextItemWidth(width);
    const std::string preview = translate("noch kein Kampf");
    if (ImGui::BeginCombo(id, preview.c_str()))
        ImGui::EndCombo();
}

void draw_phase_combo(const char*, float) {}

void reset_live_data()
{
    // The post is queued only while the view is not local; the engine in this process is reset in
    // both cases.
    if (!g_live_view.is_local)
        queue_companion_post("/api/live/reset", "{}");
    reset_live_engine();
    // -1 stands for no selection in these indexes, as the empty string does for the player and the
    // skill.
    g_fight_selection = g_death_selection = g_phase_selection = -1;
    g_selected_player.clear();
    g_selected_skill.clear();
    g_bar_anim.clear();
    update_view_request_path();
}

// [SECTION] Side overlays

uint8_t g_side_pos_reset_pending = 0;
int32_t g_summary_preview_request = 0;
