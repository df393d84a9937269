// Settings store: the settings of "fenster.ini" and their file.
// (Start-up subset; the full store replaces this.)
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

struct Settings {
    std::atomic<uint8_t> inst{1};  // own values instantly from the local feed (read by event threads)
    std::atomic<uint8_t> st_on{0}; // streamer skill bar on (read by event threads)
    uint8_t ce = 0;                 // per window: count from combat entry
    int32_t dv = 0;                 // design version of the file; 0 before the "details" design
    int32_t tfx = 1;                // text effect
    char theme[16] = "details";
    char bar[12] = "glanz";
};

extern Settings g_settings;
extern bool g_settings_dirty;
extern uint64_t g_settings_dirty_time;
extern std::string g_settings_path;
extern bool g_window_ce_seen; // a "w%d.ce" key was read from the file

void reset_settings_to_defaults();
// Reads "fenster.ini" line by line into apply_setting_line, then the `ce` rule for windows 2 to 4 and
// validate_settings. False when the file could not be opened (nothing changed then).
bool read_settings_file(const std::string& path);
void apply_setting_line(const char* key, const char* value);
void validate_settings();
bool save_settings_file();
// The parked per-window `ce` of windows 2 to 4 (slots 1 to 3).
void set_window_setting_ce(int slot, uint8_t value);
uint8_t window_setting_ce(int slot);
