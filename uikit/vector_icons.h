// The 21 vector icons of toolbars, menus and view headers, drawn from lines, arcs and filled shapes.
//
// [SECTION] Icon indexes
// [SECTION] Drawing
//
// Every icon is built from its radius r (the shape stays within a circle of about r around the centre)
// and the base line thickness t = max(0.18 r, 1.2); angles run clockwise on screen from 0 = right.
#pragma once
#include <cstdint>

#include <imgui.h>

// [SECTION] Icon indexes

enum VectorIcon : int32_t {
    k_icon_gear = 0,
    k_icon_clock = 1,
    k_icon_sword = 2,
    k_icon_share = 3,
    k_icon_reset = 4,
    k_icon_close = 5,
    k_icon_padlock = 6,
    k_icon_plus = 7,
    k_icon_lightning = 8,
    k_icon_pie = 9,
    k_icon_drop = 10,
    k_icon_heart = 11,
    k_icon_star = 12,
    k_icon_shield = 13,
    k_icon_breakbar = 14,
    k_icon_compact = 15,
    k_icon_skull = 16,
    k_icon_tick = 17,
    k_icon_eye = 18,
    k_icon_list = 19,
    k_icon_chain = 20,
};
inline constexpr int32_t k_vector_icon_count = 21;

// [SECTION] Drawing

// Draws icon `icon` about `centre` with radius `r` in `colour` (0xAABBGGRR). Any index outside 0..20
// draws nothing. The skull's eye holes are always dark, whatever the colour.
void draw_vector_icon(ImDrawList* draw_list, int32_t icon, ImVec2 centre, float r, ImU32 colour);

// Corner flag for "round every corner" in both ImGui 1.80 and 1.86 (a literal 0 means no corners in
// 1.80 and all corners in 1.86 when rounding is above 0).
#if IMGUI_VERSION_NUM >= 18200
inline constexpr int k_round_all_corners = ImDrawFlags_RoundCornersAll;
#else
inline constexpr int k_round_all_corners = ImDrawCornerFlags_All;
#endif
