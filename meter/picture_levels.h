// The picture design's three levels for the window swapped in: the level state machine, the stage
// pictures behind the content, the level bar of the classic header and the "STUFE" badge; and the
// rule that decides when a stage picture from the companion gets a new texture.
//
// [SECTION] Level state
// [SECTION] Stage picture textures
// [SECTION] Drawing
#pragma once
#include <array>
#include <cstdint>

#include "core/live_view_model.h"
#include "uikit/palette.h"

// [SECTION] Level state

// The next level to reach from `level` and the progress toward it (0 to 1). `next_level` is 0 at
// level 3 (progress 1) and when the next threshold is 0.
struct LevelProgress {
    int32_t next_level = 0;
    double next_threshold = 0;
    float progress = 0;
};
LevelProgress level_progress(int32_t level, double value, const std::array<double, 3>& thresholds);

// Colours of both level bars (0xAABBGGRR): the track, the fill's gradient toward the next level and
// at the top level, and a level dot reached and not yet reached.
inline constexpr uint32_t k_level_bar_track = 0x24ffffff;
inline constexpr uint32_t k_level_bar_next_left = 0xffc76eff;
inline constexpr uint32_t k_level_bar_next_right = 0xffddb3ff;
inline constexpr uint32_t k_level_bar_max_left = 0xff3caaf0;
inline constexpr uint32_t k_level_bar_max_right = 0xff8ad9ff;
inline constexpr uint32_t k_level_dot_reached = 0xffc878ff;
inline constexpr uint32_t k_level_dot_open = 0x82b46e8c;

// Level logic of one frame; reads `g_live_view`, writes `g_level_state`.
void update_level_state(const MeterPalette& palette, uint64_t now_ms);

// [SECTION] Stage picture textures

// The companion restamps its pictures freely, and every new stamp would be a new loader texture that
// is never released. So a companion picture keeps the stamp it was first seen with until its path
// changes; a new path whose stamp already names another path's texture gets an unused one, so that
// the loader never hands back the old path's picture. Call after the paths were accepted.
void pin_companion_picture_versions(LiveViewModel& model);
// Forgets the stamps handed out (tests; the loader's textures are gone with it).
void reset_companion_picture_versions();

// [SECTION] Drawing

// The stage pictures, shade, effect and flash; right after the body background.
void draw_level_pictures(const MeterPalette& palette, uint64_t now_ms);
// "Deine DPS", the value, the bar, the next level and the three dots, below the classic sub-title.
void draw_classic_level_bar(const MeterPalette& palette);
// The "STUFE" badge at the end of the window body.
void draw_level_badge(const MeterPalette& palette, uint64_t now_ms);
