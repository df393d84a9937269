// Profile text, templates and import. (Least form: the requests are taken and dropped.)
#pragma once
#include <cstdint>
#include <string>

extern int32_t g_template_request; // 0 "Streamer", 1 "Kommandeur", 2 "Minimal", -1 none
extern int32_t g_template_window;
extern uint8_t g_pending_profile_apply;
extern uint8_t g_pending_profile_from_paste;
extern std::string g_pending_profile_text;

// Serves a template request and a pending profile import (per-frame driver).
void serve_profile_requests();
