// State the views share with the frame driver and the companion link: the owners of the player
// and detail windows, and the row tooltip.
#pragma once
#include <cstdint>
#include <string>

extern int32_t g_player_window_owner;  // window owning the player detail window, -1 closed
extern std::string g_player_window_player;
extern std::string g_player_window_compare;
extern int32_t g_player_window_tab;    // 0 "Skills", 1 "Ziele", 2 "Phasen", 3 "Kurve", 4 "Erlitten"
extern int32_t g_detail_window_owner;  // window owning the deaths or enemy-skill window, -1 closed
extern uint8_t g_detail_window_raise;
extern uint8_t g_tooltip_shown;        // the row list drew its top-skills tooltip this frame
extern std::string g_tooltip_player;   // player key of the row tooltip

// Load: nothing open, no tooltip.
void reset_view_services();
