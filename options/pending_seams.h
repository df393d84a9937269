// Entry points of the menus and the side overlays that the options call,
// in their least form until the real ones are in the tree (meter/menus.h,
// meter/side_overlays.h, with the same names and types): the view combo writes `tab`, the fight and
// phase combos show their preview only. Each goes when its real one lands.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ImFont;

// [SECTION] Menus

void draw_view_combo(const char* id, float width);
void draw_fight_combo(const char* id, float width);
void draw_phase_combo(const char* id, float width);
// "Leeren": the statistics and the window's selections.
void reset_live_data();

// [SECTION] Fonts

// The registry, the label slot and is_ui_busy are real now (core/fonts.h).
#include "core/fonts.h"

// [SECTION] Side overlays

extern uint8_t g_side_pos_reset_pending; // the overlays take their automatic places once
extern int32_t g_summary_preview_request; // 1: show the last fight-end summary now
