// The scenes: each parses the text given with --text (qel-liveview write of the built-in fight's
// capture) into the current model and draws the view the way the meter window does (a window with
// the design's palette, the content area inside it).
#include <cstdio>
#include <cstring>
#include <string>

#include <imgui.h>

#include "core/live_view_model.h"
#include "core/options_window.h"
#include "core/settings.h"
#include "core/view_services.h"
#include "core/window_records.h"
#include "liveview/live_view_parser.h"
#include "options/options_panel.h"
#include "tools/sandbox/view_scenes.h"
#include "uikit/palette.h"
#include "views/content_area.h"
#include "views/event_views.h"
#include "views/player_window.h"

namespace {

void set_text(char* dst, size_t size, const char* src) { std::snprintf(dst, size, "%s", src); }

// A window like a meter window of the active design, with the content area inside.
void meter_like_window(const char* title, int width, int height)
{
    MeterPalette palette;
    build_theme_palette(palette);
    ImGui::SetNextWindowPos(ImVec2(20, 20));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(height)));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, palette.background_left | 0xff000000u);
    ImGui::PushStyleColor(ImGuiCol_Text, palette.cell_text);
    ImGui::Begin(title, nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse);
    draw_meter_content(palette, 0);
    ImGui::End();
    ImGui::PopStyleColor(2);
}

// [SECTION] Scenes of a text the live engine wrote (--text): the views of the built-in fight.

bool parse_scene_text(const char* tab)
{
    if (g_scene_text.empty()) {
        std::fprintf(stderr, "qel-viewshot: this scene draws a live view text: --text FILE\n");
        return false;
    }
    parse_live_view_text(g_scene_text, g_live_view);
    set_text(g_settings.tab, sizeof g_settings.tab, tab);
    set_text(g_settings.theme, sizeof g_settings.theme, "classic");
    return true;
}

void defence_prepare() { parse_scene_text("def"); }
void boons_prepare() { parse_scene_text("boons"); }
void raid_prepare() { parse_scene_text("raid"); }
void cleanses_prepare() { parse_scene_text("cleanse"); }
void conditions_prepare() { parse_scene_text("debuff"); }
// The deaths view with the recap of the event the text was written for ("death=").
void deaths_prepare()
{
    if (!parse_scene_text("deaths"))
        return;
    g_settings.dwclick = 1;
    g_death_selection = g_live_view.death_present ? g_live_view.death_index : -1;
}
void detail_prepare()
{
    if (!parse_scene_text("deaths"))
        return;
    g_settings.dwclick = 0;
    g_death_selection = g_live_view.death_present ? g_live_view.death_index : -1;
    g_detail_window_owner = 0;
}
// The player window of the player the text was written for ("player=").
void player_prepare()
{
    if (!parse_scene_text("dmg"))
        return;
    g_player_window_owner = 0;
    g_player_window_player = g_live_view.detail_id;
}

void enemy_skills_prepare()
{
    parse_scene_text("tskill");
    g_settings.dwclick = 1;
}
// The page of the players one skill hit, inline: the text was written for that skill ("tsk=").
void victims_prepare()
{
    if (!parse_scene_text("tskill") || g_live_view.taken_by_skill.empty())
        return;
    g_settings.dwclick = 1;
    g_selected_skill = make_skill_key(g_live_view.taken_by_skill.front());
}

// The loader's tab panel as the loader's options window shows it (stage 3 of the add-on): with the
// squad and the connection of a text given with --text, else as the add-on alone shows it (its own
// engine's text, no squad yet). The parse also takes over the chosen language (--lang).
void panel_prepare()
{
    parse_live_view_text(g_scene_text.empty() ? std::string("X\tlocal\n") : g_scene_text, g_live_view);
    set_text(g_settings.theme, sizeof g_settings.theme, "details");
}
void panel_draw()
{
    MeterPalette palette;
    build_theme_palette(palette);
    ImGui::SetNextWindowPos(ImVec2(20, 20));
    ImGui::SetNextWindowSize(ImVec2(460, 380));
    if (ImGui::Begin(k_viewshot_loader_window, nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse))
        draw_options_tab_panel(palette);
    ImGui::End();
}

void boons_draw() { meter_like_window("Boons", 820, 330); }
void raid_draw() { meter_like_window("Essen & Utility", 640, 330); }
void deaths_draw() { meter_like_window("Tode", 520, 480); }
void detail_draw() { draw_deaths_window(); }
void defence_draw() { meter_like_window("Verteidigung", 620, 330); }
void enemy_skills_draw() { meter_like_window("Gegnerische Skills", 620, 360); }
void cleanses_draw() { meter_like_window("Cleanses", 620, 330); }
void conditions_draw() { meter_like_window("Boss-Zustände", 620, 330); }
void player_draw() { draw_player_window(); }
void curve_prepare()
{
    player_prepare();
    g_player_window_tab = 3;
}

const ViewScene k_scenes[] = {
    {"boons", 820, 330, boons_prepare, boons_draw, true},
    {"raid", 640, 330, raid_prepare, raid_draw, true},
    {"deaths", 520, 480, deaths_prepare, deaths_draw, true},
    {"detail", 880, 560, detail_prepare, detail_draw, true},
    {"player", 920, 580, player_prepare, player_draw, true},
    {"curve", 920, 580, curve_prepare, player_draw, true},
    {"defence", 620, 330, defence_prepare, defence_draw, true},
    {"enemy_skills", 620, 360, enemy_skills_prepare, enemy_skills_draw, true},
    {"victims", 620, 360, victims_prepare, enemy_skills_draw, true},
    {"cleanses", 620, 330, cleanses_prepare, cleanses_draw, true},
    {"conditions", 620, 330, conditions_prepare, conditions_draw, true},
    {"panel", 460, 380, panel_prepare, panel_draw},
};

} // namespace

std::string g_scene_text;

const ViewScene* find_view_scene(const char* name)
{
    for (const ViewScene& s : k_scenes)
        if (std::strcmp(s.name, name) == 0)
            return &s;
    return nullptr;
}
