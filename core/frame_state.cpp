/*
 * Holds the shared game and frame state, starting with null links and cleared flags.
 */
#include "core/frame_state.h"

const uint8_t* g_mumble_link = nullptr;
const LoaderLinkBlock* g_nexus_link = nullptr;
uint8_t g_in_combat = 0;
uint8_t g_competitive_map = 0;
uint8_t g_game_running = 0;
uint8_t g_fight_active = 0;
uint8_t g_view_fight_running_next = 0;
uint8_t g_view_fight_running = 0;
uint64_t g_auto_hide_until_ms = 0;
uint32_t g_map_id = 0;
int32_t g_side_feed_window = 0;
int32_t g_first_damage_window = -1;
// The only atomic here: the plain variables around it need one thread or outside locking.
std::atomic<uint32_t> g_poll_mask{0};
uint8_t g_requery_all = 0;
uint8_t g_tick_seen = 0;
uint32_t g_last_ui_tick = 0;
uint64_t g_last_ui_tick_change_ms = 0;
uint8_t g_gameplay_seen = 0;
uint8_t g_window_docked[4] = {};
