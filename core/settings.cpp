#include "core/settings.h"

#include "platform/files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

Settings g_settings;
bool g_settings_dirty = false;
uint64_t g_settings_dirty_time = 0;
std::string g_settings_path;
bool g_window_ce_seen = false;

static uint8_t g_window_ce[4];

static void copy_text(char* dst, size_t size, const char* src)
{
    size_t n = 0;
    while (n + 1 < size && src[n] && src[n] != '\r' && src[n] != '\n') {
        dst[n] = src[n];
        ++n;
    }
    dst[n] = '\0';
}

void reset_settings_to_defaults()
{
    g_settings.inst = 1;
    g_settings.st_on = 0;
    g_settings.ce = 0;
    g_settings.dv = 0;
    g_settings.tfx = 1;
    copy_text(g_settings.theme, sizeof g_settings.theme, "details");
    copy_text(g_settings.bar, sizeof g_settings.bar, "glanz");
    std::memset(g_window_ce, 0, sizeof g_window_ce);
    g_settings_dirty = false;
    g_settings_dirty_time = 0;
    g_window_ce_seen = false;
}

void apply_setting_line(const char* key, const char* value)
{
    if (std::strlen(key) > 3 && key[0] == 'w' && key[1] >= '2' && key[1] <= '4' && key[2] == '.') {
        if (std::strcmp(key + 3, "ce") == 0) {
            g_window_ce[key[1] - '1'] = std::atoi(value) != 0;
            g_window_ce_seen = true;
        }
        return;
    }
    if (std::strcmp(key, "inst") == 0) g_settings.inst = std::atoi(value) != 0;
    else if (std::strcmp(key, "st_on") == 0) g_settings.st_on = std::atoi(value) != 0;
    else if (std::strcmp(key, "ce") == 0) g_settings.ce = std::atoi(value) != 0;
    else if (std::strcmp(key, "dv") == 0) g_settings.dv = std::atoi(value);
    else if (std::strcmp(key, "tfx") == 0) g_settings.tfx = std::atoi(value);
    else if (std::strcmp(key, "theme") == 0) copy_text(g_settings.theme, sizeof g_settings.theme, value);
    else if (std::strcmp(key, "bar") == 0) copy_text(g_settings.bar, sizeof g_settings.bar, value);
}

void validate_settings() {}

bool save_settings_file() { return !g_settings_path.empty(); }

void set_window_setting_ce(int slot, uint8_t value)
{
    if (slot >= 1 && slot <= 3)
        g_window_ce[slot] = value;
}

uint8_t window_setting_ce(int slot) { return slot >= 1 && slot <= 3 ? g_window_ce[slot] : g_settings.ce; }

bool read_settings_file(const std::string& path)
{
    FILE* f = platform::open_file(path, "r");
    if (!f)
        return false;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        size_t n = std::strlen(line);
        while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == '\n'))
            line[--n] = '\0';
        char* eq = std::strchr(line, '=');
        if (!eq)
            continue;
        *eq = '\0';
        apply_setting_line(line, eq + 1);
    }
    std::fclose(f);
    if (!g_window_ce_seen && g_settings.ce)
        for (int slot = 1; slot <= 3; ++slot)
            set_window_setting_ce(slot, 1);
    g_window_ce_seen = false;
    validate_settings();
    return true;
}
