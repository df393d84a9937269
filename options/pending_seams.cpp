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
