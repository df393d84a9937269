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
    if (!g_live_view.is_local)
        queue_companion_post("/api/live/reset", "{}");
    reset_live_engine();
    g_fight_selection = g_death_selection = g_phase_selection = -1;
    g_selected_player.clear();
    g_selected_skill.clear();
    g_bar_anim.clear();
    update_view_request_path();
}

// [SECTION] Fonts

std::vector<FontRegistryEntry> g_font_registry;
std::vector<FontChoice> g_font_choices;

void build_font_lists()
{
    if (g_font_choices.empty())
        g_font_choices.push_back({"nexus", "Standard (Nexus)", "nexus"});
}

ImFont* get_embedded_font(const char* key)
{
    for (FontRegistryEntry& e : g_font_registry)
        if (std::strcmp(e.key, key) == 0)
            return e.font;
    return nullptr;
}

ImFont* find_font_by_name(const char* key)
{
    if (!key || !*key || std::strcmp(key, "nexus") == 0 || std::strcmp(key, "same") == 0)
        return nullptr;
    return get_embedded_font(key);
}

ImFont* chinese_label_font() { return nullptr; }

void release_chinese_label_font() {}

void release_fonts_not_in_use()
{
    for (FontRegistryEntry& e : g_font_registry) {
        if (!e.registered || std::strcmp(e.key, g_settings.font) == 0 || std::strcmp(e.key, g_settings.fnum) == 0 ||
            std::strcmp(e.key, g_settings.fhead) == 0)
            continue;
        if (g_loader_api && g_loader_api->font_release)
            g_loader_api->font_release(e.id.c_str(), nullptr);
        e.registered = 0;
        e.font = nullptr;
        e.registered_size = 0;
    }
}

bool is_ui_busy()
{
    return g_in_combat || g_fight_active || platform::tick_ms64() < g_auto_hide_until_ms;
}

// [SECTION] Side overlays

uint8_t g_side_pos_reset_pending = 0;
int32_t g_summary_preview_request = 0;
