// "fenster.ini": reading it at load, writing it, and the frame's autosave.
//
// [SECTION] Reading
// [SECTION] Writing
// [SECTION] Autosave
#include <cstdio>
#include <cstring>

#include "core/settings.h"
#include "core/settings_fields.h"
#include "core/toast.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "platform/files.h"

uint64_t g_settings_save_failed_ms = 0;
uint8_t g_settings_save_failing = 0;
uint64_t g_settings_refusal_shown_time = UINT64_MAX;
SettingsFileState g_settings_file_state = SettingsFileState::missing;

// [SECTION] Reading ---------------------------------------------------------------------------------

bool read_settings_file(const std::string& path)
{
    g_settings_file_state = SettingsFileState::missing;
    // Binary: the Windows C runtime's text mode would end the file at a Ctrl-Z byte. The file is read
    // up to the bound; one that holds more was not written by this add-on, and is then taken as
    // unread past it (never written over).
    std::string text;
    const bool read = platform::read_file(path, text, k_settings_file_max + 1);
    if (!read && text.empty()) {
        // Missing, or there but not to be read now: only a missing file may be written anew.
        if (platform::stat_file(path).exists)
            g_settings_file_state = SettingsFileState::unreadable;
        return false;
    }
    // A read that failed part way (a disk error) left lines unread.
    const bool whole = read && text.size() <= k_settings_file_max;
    if (text.size() > k_settings_file_max)
        text.resize(k_settings_file_max);
    // Lines end at LF (a CR before it goes too). A line longer than 255 bytes arrives in 255-byte
    // pieces, each handled as a line of its own, and a NUL byte ends a piece's text.
    char line[256];
    size_t at = 0;
    while (at < text.size()) {
        size_t n = 0;
        while (n < sizeof line - 1 && at < text.size()) {
            const char c = text[at++];
            line[n++] = c;
            if (c == '\n')
                break;
        }
        line[n] = '\0';
        n = std::strlen(line);
        while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == '\n'))
            line[--n] = '\0';
        char* eq = std::strchr(line, '=');
        if (!eq)
            continue;
        *eq = '\0'; // only the first "=" splits; the value may hold more
        apply_setting_line(line, eq + 1);
    }
    // Files from before `ce` was a per-window setting carry only window 1's.
    if (!g_window_ce_seen && g_settings.ce)
        for (int32_t slot = 1; slot <= 3; ++slot)
            parked_window_settings(slot)->ce = 1;
    g_window_ce_seen = 0;
    validate_settings();
    g_settings_file_state = whole ? SettingsFileState::read : SettingsFileState::unreadable;
    return whole;
}

// [SECTION] Writing ---------------------------------------------------------------------------------

void format_settings_file(std::string& out)
{
    out.clear();
    for (const SettingField& field : k_setting_fields) {
        out.append(field.key);
        out.push_back('=');
        append_setting_field_value(out, field, g_settings);
        out.push_back('\n');
    }
    for (int32_t slot = 1; slot <= 3; ++slot) {
        if (!window_slot_used(slot))
            continue;
        const char prefix[4] = {'w', static_cast<char>('1' + slot), '.', '\0'};
        out.append(prefix);
        out.append("used=1\n");
        const WindowSettings& parked = *parked_window_settings(slot);
        for (size_t i = 0; i < k_window_setting_count; ++i) {
            const SettingField& field = window_setting_field(i);
            out.append(prefix);
            out.append(field.key);
            out.push_back('=');
            append_setting_field_value(out, field, parked);
            out.push_back('\n');
        }
    }
}

bool save_settings_file()
{
    // While a window is swapped in, g_settings holds that window's values in window 1's place.
    if (g_settings_path.empty() || g_active_window != 0 || g_settings_file_state == SettingsFileState::unreadable)
        return false;
    static std::string text; // render thread and unload only; keeps its capacity between saves
    text.reserve(8192);
    format_settings_file(text);
    if (!platform::write_file_replace(g_settings_path, text))
        return false;
    g_settings_dirty = 0;
    return true;
}

// [SECTION] Autosave --------------------------------------------------------------------------------

bool autosave_settings_if_due(uint64_t now_ms)
{
    if (!g_settings_dirty || g_active_window != 0)
        return false;
    if (now_ms < g_settings_dirty_time || now_ms - g_settings_dirty_time <= k_settings_autosave_delay_ms)
        return false;
    // A file that cannot be written (a locked or read-only file, a full disk) is not hammered every frame.
    if (g_settings_save_failing && now_ms - g_settings_save_failed_ms < k_settings_save_retry_ms)
        return false;
    if (save_settings_file()) {
        g_settings_save_failing = 0;
        g_settings_save_failed_ms = 0;
        return true;
    }
    g_settings_save_failing = 1;
    g_settings_save_failed_ms = now_ms;
    // The user's file stays as it is (unread at load, read-only, or no way to write it even in place)
    // and the change lives on in memory only: say so, once a change.
    if (!g_settings_path.empty() && g_settings_refusal_shown_time != g_settings_dirty_time) {
        g_settings_refusal_shown_time = g_settings_dirty_time;
        show_toast(translate(g_settings_file_state == SettingsFileState::unreadable ? k_settings_not_saved_text
                                                                                    : k_settings_not_written_text));
    }
    return false;
}
