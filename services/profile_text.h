// The profile text ("QEL-PROFIL 2;" and key=value fields), the three built-in templates with their
// undo, and the profile import that the per-frame driver serves.
//
// [SECTION] Requests
// [SECTION] The text
// [SECTION] The frame's steps
//
// Render thread only; the steps run with no window swapped in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// [SECTION] Requests

extern int32_t g_template_request; // 0 "Streamer", 1 "Kommandeur", 2 "Minimal", -1 none
extern int32_t g_template_window;  // index of the window the template is for (0 for window 1)
extern std::string g_profile_undo_text; // the profile before the first template since the last undo
extern uint8_t g_pending_profile_apply;
extern uint8_t g_pending_profile_from_paste;
extern std::string g_pending_profile_text;

// Queues the import of the undo text (not as a paste) and forgets it; false when there is none.
bool request_template_undo();

// [SECTION] The text

constexpr char k_profile_marker[] = "QEL-PROFIL";
// The writer's text stays far below this (every field bounded; a saved profile keeps 8000 bytes): a
// longer input is refused whole before it is searched, since it is pasted on the render thread.
constexpr size_t k_profile_input_max = 64u * 1024u;
// The current settings as one line; with no window swapped in it carries every used window 2 to 4.
std::string build_profile_text();

// [SECTION] The frame's steps

// The import's toast when a value was refused ("{}": the keys).
constexpr char k_profile_value_refused_text[] = "Profil übernommen – Wert von {} abgelehnt";

struct ProfileImportResult {
    bool success = false; // at least one key was applied
    int32_t keys_applied = 0;
    std::string refused; // the keys whose values were refused (a control byte), ", " between them
};
// Applies a profile text to the settings and windows (steps of the import without the toast and the
// saved-profile store).
ProfileImportResult import_profile_text(std::string_view input);

void serve_template_request();
void serve_profile_import();
// Templates first, then the import (per-frame driver).
void serve_profile_requests();
