// The game and frame state that the frame driver reads and publishes every frame, for every floor:
// the game's shared blocks, combat and map, the fight flags, the visible windows and the requery.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/loader_api.h"

// MumbleLink offsets of the fields read here (the game's published layout).
constexpr size_t k_mumble_ui_tick = 4;
constexpr size_t k_mumble_map_id = 1136;
constexpr size_t k_mumble_map_type = 1140;
constexpr size_t k_mumble_ui_state = 1156;
constexpr size_t k_mumble_min_size = 1160;

extern const uint8_t* g_mumble_link;
extern const LoaderLinkBlock* g_nexus_link;
extern uint8_t g_in_combat;
extern uint8_t g_competitive_map;
extern uint8_t g_game_running;
extern uint8_t g_fight_active;
extern uint8_t g_view_fight_running_next;
extern uint8_t g_view_fight_running;
extern uint64_t g_auto_hide_until_ms;
extern uint32_t g_map_id;
extern int32_t g_side_feed_window;
extern int32_t g_first_damage_window;
extern std::atomic<uint32_t> g_poll_mask;
extern uint8_t g_requery_all;
extern uint8_t g_tick_seen;
extern uint32_t g_last_ui_tick;
extern uint64_t g_last_ui_tick_change_ms;
extern uint8_t g_gameplay_seen;
extern uint8_t g_window_docked[4];
