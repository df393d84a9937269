// The scenes: each parses its fixture text into the current model and draws the view the way the
// meter window does (a window with the design's palette, the content area inside it).
#include <algorithm>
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

const char* const k_names[] = {"Aeliana Windrunner", "Borin Stonehand", "Cyra Nightbloom", "Dax Emberforge",
                               "Elowen Frost",       "Fenric Vale",     "Gwyn Ashgrove",   "Halvar Ironside",
                               "Isolde Brightwater", "Joren Tidecaller"};
const char* const k_specs[] = {"Firebrand", "Scourge", "Druid", "Chronomancer", "Weaver",
                               "Berserker", "Herald",  "Holosmith", "Tempest", "Soulbeast"};
const char* const k_colours[] = {"#72c1d9", "#52a76f", "#8cdc82", "#b679d5", "#f68a87",
                                 "#ffd166", "#d16e5a", "#d09c59", "#f68a87", "#8cdc82"};

void boons_prepare()
{
    const int buffs[12] = {740, 725, 1187, 30328, 717, 718, 726, 743, 1122, 719, 26980, 873};
    const char* shorts[12] = {"Mig", "Fur", "Qck", "Alc", "Prt", "Reg", "Vig", "Aeg", "Stb", "Swf", "Res", "Rsl"};
    const char* longs[12] = {"Might", "Fury", "Quickness", "Alacrity", "Protection", "Regeneration",
                             "Vigor", "Aegis", "Stability", "Swiftness", "Resistance", "Resolution"};
    std::string t = "S\t1\t10\nF\tVale Guardian\t1\t312000\t1\t1\t9000000\t28846\n";
    for (int s = 0; s < 12; ++s)
        t += "BL\t" + std::to_string(buffs[s]) + "\t" + shorts[s] + "\t" + (s == 0 ? "1" : "0") + "\t" + longs[s] + "\n";
    char buf[32];
    for (int g = 1; g <= 2; ++g) {
        t += "BG\t" + std::to_string(g);
        for (int s = 0; s < 12; ++s) {
            std::snprintf(buf, sizeof buf, "\t%.1f", s == 0 ? 21.4 - 3 * g : 96.0 - 9.5 * ((s + g) % 5));
            t += buf;
        }
        t += "\n";
    }
    for (int i = 0; i < 10; ++i) {
        t += "BR\t" + std::to_string(100 + i) + "\t" + k_names[i] + "\t" + k_colours[i] + "\t" +
             std::to_string(1 + i / 5) + "\t" + (i == 2 ? "1" : "0");
        for (int s = 0; s < 12; ++s) {
            std::snprintf(buf, sizeof buf, "\t%.1f", s == 0 ? 14.0 + (i * 7) % 11 : 99.0 - ((i * 13 + s * 17) % 40));
            t += buf;
        }
        t += std::string("\t") + k_specs[i] + "\n";
    }
    parse_live_view_text(t, g_live_view);
    set_text(g_settings.tab, sizeof g_settings.tab, "boons");
    set_text(g_settings.theme, sizeof g_settings.theme, "classic");
}

void raid_prepare()
{
    std::string t = "S\t1\t10\nRH\t10\t9\t8\n";
    const char* foods[] = {"Bowl of Sweet and Spicy Butternut Squash Soup", "Plate of Beef Rendang",
                           "Cilantro Lime Sous-Vide Steak", "Bowl of Fruit Salad with Mint Garnish"};
    const char* utilities[] = {"Superior Sharpening Stone", "Toxic Focusing Crystal", "Bountiful Maintenance Oil"};
    for (int i = 0; i < 10; ++i) {
        const long long food_ms = i == 4 ? 0 : i == 1 ? 240000 : 1800000 + 120000LL * i;
        const long long utility_ms = i == 7 || i == 4 ? 0 : i == 3 ? 90000 : 2400000 - 100000LL * i;
        t += "RC\t" + std::to_string(100 + i) + "\t" + k_names[i] + "\t" + k_specs[i] + "\t" + k_colours[i] + "\t" +
             std::to_string(1 + i / 5) + "\t" + (i == 2 ? "1" : "0") + "\t" + (food_ms ? "12345" : "0") + "\t" +
             (food_ms ? foods[i % 4] : "") + "\t" + std::to_string(food_ms) + "\t" + (utility_ms ? "9443" : "0") +
             "\t" + (utility_ms ? utilities[i % 3] : "") + "\t" + std::to_string(utility_ms) + "\taccount." +
             std::to_string(1000 + i) + "\n";
    }
    parse_live_view_text(t, g_live_view);
    set_text(g_settings.tab, sizeof g_settings.tab, "raid");
    set_text(g_settings.theme, sizeof g_settings.theme, "classic");
}

std::string deaths_text()
{
    std::string t = "S\t1\t10\nF\tVale Guardian\t1\t312000\t1\t1\t9000000\t28846\n";
    const char* skills[] = {"Unstable Magic Spike", "Distributed Magic", "Bullet Storm", "?", "Seeker Pulse"};
    for (int i = 0; i < 7; ++i) {
        const int p = (i * 3) % 10;
        t += "XL\t" + std::to_string(i) + "\t0\t" + std::to_string(21000 + 38000 * i) + "\t" + (i % 3 == 2 ? "1" : "0") +
             "\t" + std::to_string(100 + p) + "\t" + k_names[p] + "\t" + k_specs[p] + "\t" + k_colours[p] + "\t" +
             std::to_string(1 + p / 5) + "\t" + (p == 2 ? "1" : "0") + "\t" + skills[i % 5] + "\t" +
             (i % 5 == 3 ? "?" : "Vale Guardian") + "\t" + (i == 4 ? "1" : "0") + "\n";
    }
    t += "XR\t5\t0\t211000\t1\t105\tFenric Vale\tBerserker\t#ffd166\tUnstable Magic Spike\tVale Guardian\t31840\n";
    const char* hits[][3] = {{"-9400", "0", "Bullet Storm"},       {"-7100", "1", "Burning"},
                             {"-6800", "1", "Bleeding"},           {"-5200", "0", "Seeker Pulse"},
                             {"-3900", "0", "Distributed Magic"},  {"-2400", "1", "Burning"},
                             {"-1100", "0", "Bullet Storm"},       {"0", "0", "Unstable Magic Spike"}};
    const char* damage[] = {"2100", "640", "410", "3300", "8800", "640", "4200", "11750"};
    for (int i = 0; i < 8; ++i)
        t += std::string("XH\t") + hits[i][0] + "\t" + hits[i][1] + "\t" + hits[i][2] + "\t" + damage[i] + "\tVale Guardian\n";
    const char* points[][2] = {{"-10000", "9200"}, {"-9400", "8500"}, {"-7100", "8300"}, {"-5200", "6100"},
                               {"-4000", "6900"},  {"-3900", "2600"}, {"-1100", "1400"}, {"0", "0"}};
    for (const auto& p : points)
        t += std::string("XP\t") + p[0] + "\t" + p[1] + "\n";
    return t;
}

void deaths_prepare()
{
    parse_live_view_text(deaths_text(), g_live_view);
    set_text(g_settings.tab, sizeof g_settings.tab, "deaths");
    set_text(g_settings.theme, sizeof g_settings.theme, "classic");
    g_settings.dwclick = 1;
    g_death_selection = 5;
}

void detail_prepare()
{
    parse_live_view_text(deaths_text(), g_live_view);
    set_text(g_settings.tab, sizeof g_settings.tab, "deaths");
    set_text(g_settings.theme, sizeof g_settings.theme, "classic");
    g_settings.dwclick = 0;
    g_death_selection = 5;
    g_detail_window_owner = 0;
}

void player_prepare()
{
    std::string t = "S\t1\t10\nF\tVale Guardian\t1\t312000\t1\t1\t9000000\t28846\n";
    for (int i = 0; i < 10; ++i)
        t += "R\t" + std::to_string(100 + i) + "\t" + k_names[i] + "\t" + (i == 6 ? "Druid" : k_specs[i]) + "\t" +
             k_colours[i] + "\t" + std::to_string(1 + i / 5) + "\t" + (i == 2 ? "1" : "0") + "\t" +
             std::to_string(31000 - 2100 * i) + "\t" + std::to_string(31000 - 2100 * i) + "\t" +
             std::to_string((31000 - 2100 * i) * 312) + "\t" + std::to_string(14 - i) + "\t-1\taccount." +
             std::to_string(1000 + i) + "\n";
    t += "D\t102\tCyra Nightbloom\tDruid\taccount.1002\t1\t#8cdc82\t26800\t8361600\n";
    const char* figures[][2] = {{"Krit", "41 %"},      {"Flanke", "63 %"},      {"Treffer", "2.140"}, {"Größter Treffer", "38,2k"},
                                {"Zustände", "44 %"},  {"Macht", "24,1"},       {"Tode", "0"},        {"Downs", "1"}};
    for (const auto& f : figures)
        t += std::string("DK\t") + f[0] + "\t" + f[1] + "\n";
    t += "DC\t";
    for (int i = 0; i < 312; ++i)
        t += (i ? "," : "") + std::to_string(18000 + (i * 7919) % 17000 + (i > 120 && i < 160 ? -12000 : 0));
    t += "\n";
    const char* skills[] = {"Solar Beam", "Lunar Impact", "Bleeding", "Burning", "Cosmic Ray", "Glyph of the Stars",
                            "Bite", "Astral Wisp", "Poison", "Ancestral Grace"};
    for (int i = 0; i < 10; ++i)
        t += std::string("DS\t") + (i == 6 ? "1" : "0") + "\t" + skills[i] + "\t" + std::to_string(2100000 - 190000 * i) +
             "\t" + std::to_string(25 - 2 * i) + "\t" + std::to_string(6700 - 600 * i) + "\t" + std::to_string(300 - 25 * i) +
             "\t" + std::to_string(i == 2 || i == 3 || i == 8 ? -1 : 35 + i) + "\t" + std::to_string(60 - i) + "\t" +
             std::to_string(21000 - 1500 * i) + "\t" + (i == 2 || i == 3 || i == 8 ? "1" : "0") + "\n";
    t += "PH\t0\t0\t98000\nPH\t1\t121000\t230000\nPH\t2\t241000\t312000\n";
    parse_live_view_text(t, g_live_view);
    set_text(g_settings.tab, sizeof g_settings.tab, "dmg");
    set_text(g_settings.theme, sizeof g_settings.theme, "classic");
    g_player_window_owner = 0;
    g_player_window_player = "102";
}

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

// [SECTION] Scenes from a text of the live engine (--text): the views of the built-in fight.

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

// The built-in fight has no condition cleanses and puts no conditions on the boss: these two scenes
// bring their own texts.
void cleanses_prepare()
{
    std::string t = "S\t1\t10\nF\tVale Guardian\t1\t312000\t1\t1\t9000000\t28846\n";
    const int others[] = {61, 44, 12, 3, 0, 27, 0, 8, 2, 0};
    const int own[] = {4, 9, 2, 1, 0, 6, 3, 0, 1, 2};
    const int strips[] = {0, 2, 0, 14, 0, 0, 21, 0, 3, 0};
    for (int i = 0; i < 10; ++i)
        t += "CL\t" + std::to_string(100 + i) + "\t" + k_names[i] + "\t" + k_specs[i] + "\t" + k_colours[i] + "\t" +
             std::to_string(1 + i / 5) + "\t" + (i == 2 ? "1" : "0") + "\t" + std::to_string(others[i]) + "\t" +
             std::to_string(own[i]) + "\t" + std::to_string(strips[i]) + "\t" + std::to_string(others[i] * 1900) +
             "\t" + std::to_string(own[i] * 1400) + "\t" + std::to_string(strips[i] * 3100) + "\taccount." +
             std::to_string(1000 + i) + "\n";
    parse_live_view_text(t, g_live_view);
    set_text(g_settings.tab, sizeof g_settings.tab, "cleanse");
    set_text(g_settings.theme, sizeof g_settings.theme, "classic");
}

void conditions_prepare()
{
    std::string t = "S\t1\t10\nF\tVale Guardian\t1\t312000\t1\t1\t9000000\t28846\nDH\tVale Guardian\t0\t312000\n";
    struct Column {
        int id;
        const char* short_name;
        const char* name;
        int stacking;
        double value;
    };
    const Column columns[] = {{736, "Blu", "Bleeding", 1, 14.2}, {737, "Bre", "Burning", 1, 6.1},
                              {723, "Gif", "Poisoned", 1, 3.4},  {19426, "Qua", "Torment", 1, 4.8},
                              {861, "Kon", "Confusion", 1, 2.2}, {738, "Ver", "Vulnerability", 1, 24.6},
                              {742, "Sch", "Weakness", 0, 71.0}};
    char buf[48];
    for (const Column& c : columns) {
        std::snprintf(buf, sizeof buf, "%.1f", c.value);
        t += "DB\t" + std::to_string(c.id) + "\t" + c.short_name + "\t" + c.name + "\t" + std::to_string(c.stacking) +
             "\t" + buf + "\n";
    }
    for (int i = 0; i < 10; ++i) {
        t += "DU\t" + std::to_string(100 + i) + "\t" + k_names[i] + "\t" + k_specs[i] + "\t" + k_colours[i] + "\t" +
             std::to_string(1 + i / 5) + "\t" + (i == 2 ? "1" : "0");
        std::snprintf(buf, sizeof buf, "\t%d", 420 - 37 * i);
        t += buf;
        for (size_t c = 0; c < std::size(columns); ++c) {
            const double v = columns[c].stacking ? std::max(0.0, columns[c].value / 3 - 0.4 * i + 0.3 * ((i + c) % 3))
                                                 : std::max(0.0, 38.0 - 3.5 * i);
            std::snprintf(buf, sizeof buf, "\t%.1f", v);
            t += buf;
        }
        t += "\taccount." + std::to_string(1000 + i) + "\n";
    }
    parse_live_view_text(t, g_live_view);
    set_text(g_settings.tab, sizeof g_settings.tab, "debuff");
    set_text(g_settings.theme, sizeof g_settings.theme, "classic");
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

// The loader's tab panel as the loader's options window shows it (stage 3 of the add-on).
void panel_prepare() { set_text(g_settings.theme, sizeof g_settings.theme, "details"); }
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
    {"boons", 820, 330, boons_prepare, boons_draw},
    {"raid", 640, 330, raid_prepare, raid_draw},
    {"deaths", 520, 480, deaths_prepare, deaths_draw},
    {"detail", 880, 560, detail_prepare, detail_draw},
    {"player", 920, 580, player_prepare, player_draw},
    {"curve", 920, 580, curve_prepare, player_draw},
    {"defence", 620, 330, defence_prepare, defence_draw, true},
    {"enemy_skills", 620, 360, enemy_skills_prepare, enemy_skills_draw, true},
    {"victims", 620, 360, victims_prepare, enemy_skills_draw, true},
    {"cleanses", 620, 330, cleanses_prepare, cleanses_draw},
    {"conditions", 620, 330, conditions_prepare, conditions_draw},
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
