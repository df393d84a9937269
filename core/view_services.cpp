/*
 * Keeps the shared state of the player window, the detail window and the row tooltip, and returns
 * it to closed and empty in one call at load.
 */
#include "core/view_services.h"

int32_t g_player_window_owner = -1;
std::string g_player_window_player;
std::string g_player_window_compare;
int32_t g_player_window_tab = 0;
int32_t g_detail_window_owner = -1;
uint8_t g_detail_window_raise = 0;
uint8_t g_tooltip_shown = 0;
std::string g_tooltip_player;

void reset_view_services()
{
    g_player_window_owner = -1;
    g_player_window_player.clear();
    g_player_window_compare.clear();
    g_player_window_tab = 0;
    g_detail_window_owner = -1;
    g_detail_window_raise = 0;
    g_tooltip_shown = 0;
    g_tooltip_player.clear();
}
