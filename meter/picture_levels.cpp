#include "meter/picture_levels.h"

#include <algorithm>

LevelProgress level_progress(int32_t level, double value, const std::array<double, 3>& t)
{
    LevelProgress p;
    if (level >= 3) {
        p.progress = 1.0f;
        return p;
    }
    const double lo = level <= 1 ? t[0] : t[1];
    const double hi = level <= 1 ? t[1] : t[2];
    p.progress = static_cast<float>(std::clamp((value - lo) / std::max(hi - lo, 1.0), 0.0, 1.0));
    if (hi != 0) {
        p.next_level = level <= 1 ? 2 : 3;
        p.next_threshold = hi;
    }
    return p;
}

void update_level_state(const MeterPalette&, uint64_t) {}
void draw_level_pictures(const MeterPalette&, uint64_t) {}
void draw_classic_level_bar(const MeterPalette&) {}
void draw_level_badge(const MeterPalette&, uint64_t) {}
