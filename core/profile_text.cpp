/*
 * Holds the profile requests; serving them drops whatever is pending, while g_template_window
 * keeps its value.
 */
#include "core/profile_text.h"

int32_t g_template_request = -1;
int32_t g_template_window = 0;
uint8_t g_pending_profile_apply = 0;
uint8_t g_pending_profile_from_paste = 0;
std::string g_pending_profile_text;

void serve_profile_requests()
{
    g_template_request = -1;
    g_pending_profile_apply = 0;
    g_pending_profile_from_paste = 0;
    g_pending_profile_text.clear();
}
