// The field table behind the settings keys: kind, file format and place of every setting. Shared by
// the key reader (settings.cpp) and the file writer (settings_file.cpp); nothing else needs it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/settings.h"

enum class SettingKind : uint8_t {
    byte_flag,   // uint8_t, 0 or 1
    shared_flag, // SharedFlag, 0 or 1
    int_flag,    // int32_t, 0 or 1
    integer,     // int32_t
    real,        // float
    text,        // char[size], NUL-terminated
};

struct SettingField {
    const char* key;
    SettingKind kind;
    uint8_t decimals; // reals: digits after the point in the file
    uint8_t window;   // 1 for the per-window settings
    uint16_t size;    // texts: the buffer size including the NUL
    // The field in a record. For a global setting the record must be a `Settings`; per-window
    // settings work on any `WindowSettings`, parked ones included.
    void* (*place)(WindowSettings& settings);
};

// All 128 in the order of "fenster.ini".
extern const SettingField k_setting_fields[k_setting_count];

// Null for an unknown key (exact, case-sensitive).
const SettingField* find_setting_field(const char* key);
// The per-window field at position i of k_window_setting_keys.
const SettingField& window_setting_field(size_t i);
// Appends the field's value in its file form.
void append_setting_field_value(std::string& out, const SettingField& f, const WindowSettings& record);

// Set by a failed autosave so that the next try waits a second; cleared by a save that worked
// (settings_file.cpp) and by reset_settings_to_defaults.
extern uint8_t g_settings_save_failing;
extern uint64_t g_settings_save_failed_ms;
// The change time for which the refused save was last shown (UINT64_MAX: none yet).
extern uint64_t g_settings_refusal_shown_time;
