/*
 * Turns the highest value of the shown fight into a level from 1 to 3 and draws what depends on
 * it: the background picture, the level bar and a short badge after a rise. The update step
 * compares the value with three thresholds and keeps level and timers in the shared level state;
 * the drawing steps read them, so they show an older level if they run before it. The picture step
 * also keeps its crossfade there, and the badge step clears the rise time once it is done. Picture
 * versions are pinned separately, in the model, so that a texture id keeps meaning one picture.
 */
#include "meter/picture_levels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <imgui.h>

#include "core/frame_state.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "liveview/number_format.h"
#include "meter/compact_view.h"
#include "uikit/design_art.h"
#include "uikit/drawing_kit.h"
#include "uikit/vector_icons.h"

// [SECTION] Level state
// [SECTION] Stage picture textures
// [SECTION] Level pictures
// [SECTION] Level bar
// [SECTION] Badge

namespace {

constexpr double k_new_fight_drop_ms = 1500; // a shorter duration than last time: a new fight
constexpr double k_settle_ms = 5000;         // no rise or fall in the first seconds of a fight
// A level is lost only below this share of its own threshold. With a threshold of 20000 the fall
// starts below 18000, so a value swinging between 18000 and 20000 does not make the level flicker.
constexpr double k_fall_share = 0.9;
// The badge phases are shares of this time: it grows until 408 ms, settles until 748 ms and fades
// out from 2720 ms.
constexpr double k_badge_ms = 3400;
constexpr uint64_t k_flash_ms = 800;

int32_t shown_level() { return std::clamp(g_level_state.level, 1, 3); }

// Colours without alpha are 0xBBGGRR, as ImU32 below the alpha byte.
ImU32 with_alpha(uint32_t bgr, int alpha) { return (bgr & 0xffffffu) | (static_cast<ImU32>(std::clamp(alpha, 0, 255)) << 24); }

bool compact_view() { return std::strcmp(g_settings.tab, "compact") == 0; }

} // namespace

// Position of the value between the threshold of its level and the next one. With thresholds
// 10000, 20000 and 30000, level 1 and value 15000 give progress 0.5, next level 2 and next
// threshold 20000. From level 3 on, the progress is full and no next level is set.
LevelProgress level_progress(int32_t level, double value, const std::array<double, 3>& t)
{
    LevelProgress p;
    if (level >= 3) {
        p.progress = 1.0f;
        return p;
    }
    const double lo = level <= 1 ? t[0] : t[1];
    const double hi = level <= 1 ? t[1] : t[2];
    // The divisor is at least 1, so equal or descending thresholds cannot divide by zero or turn
    // the sign.
    p.progress = static_cast<float>(std::clamp((value - lo) / std::max(hi - lo, 1.0), 0.0, 1.0));
    // An upper threshold of 0 counts as not set, so no next level is reported.
    if (hi != 0) {
        p.next_level = level <= 1 ? 2 : 3;
        p.next_threshold = hi;
    }
    return p;
}

// [SECTION] Level state ------------------------------------------------------------------------------

void update_level_state(const MeterPalette&, uint64_t now)
{
    const LiveViewModel& m = g_live_view;
    LevelState& s = g_level_state;
    const std::array<double, 3>& t = m.level_thresholds;
    const double v = m.fight_present ? m.fight_top_value : 0.0;
    // Highest threshold first, so a value can reach level 3 without passing through 2. Thresholds
    // of 0 are met by any value from 0 up.
    const int32_t target = v >= t[2] ? 3 : v >= t[1] ? 2 : 1;

    const double duration = m.fight_present ? m.fight_duration_ms : 0.0;
    // The duration normally only grows, so a clear drop means another fight: from 60000 to 58000
    // ms resets the level, from 60000 to 59000 ms does not.
    if (!m.fight_present || duration < s.last_fight_duration - k_new_fight_drop_ms) {
        s.level = 1;
        s.pending_level = 0;
        s.below_since = 0;
    }
    // Stored before the early returns, so that the next call compares with this one. Without a
    // fight it becomes 0, and a fight starting after that is not taken for a drop.
    s.last_fight_duration = duration;
    // Without a fight the level stays at 1, whatever the thresholds say.
    if (!m.fight_present)
        return;

    // A fight that is not the current one gets its level at once. No rise time or flash time is
    // set, so looking through older fights starts neither badge nor flash.
    if (!m.fight_is_current) {
        s.level = target;
        s.pending_level = 0;
        s.below_since = 0;
        return;
    }
    if (duration <= k_settle_ms)
        return;

    if (target > s.level) {
        // The hold time belongs to one target: if level 2 is pending and the value reaches level
        // 3, the wait starts again for 3. Falling back to the present level or lower drops the
        // pending rise.
        if (s.pending_level != target) {
            s.pending_level = target;
            s.pending_since = now;
        }
        if (static_cast<double>(now - s.pending_since) >= m.level_up_ms) {
            // Starts the badge, which is drawn for any rise of a running fight; the flash also
            // needs the effects switched on.
            s.level_up_time = now;
            if (m.effects_on)
                s.flash_time = now;
            s.level = target;
            s.pending_level = 0;
        }
    } else {
        s.pending_level = 0;
    }

    if (s.level <= 1) {
        s.below_since = 0;
        return;
    }
    // The threshold that was needed to enter the present level, not the one of the next.
    const double threshold = s.level == 2 ? t[1] : t[2];
    if (v < k_fall_share * threshold) {
        // 0 stands for "not below", so the time is taken only on the first call below the limit.
        // One call back at or above it restarts the wait.
        if (s.below_since == 0)
            s.below_since = now;
        if (static_cast<double>(now - s.below_since) >= m.level_down_ms) {
            // The target can be two levels lower, so a level 3 may go straight to 1.
            s.level = target;
            s.below_since = 0;
        }
    } else {
        s.below_since = 0;
    }
}

// [SECTION] Stage picture textures -------------------------------------------------------------------

namespace {

struct PictureStamp {
    std::string path;
    int64_t version = 0;
};
// Per level: every path and stamp handed to the loader as a texture id, and which one the companion
// shows now (-1 none). Grows by one entry per texture the loader made.
struct PictureStamps {
    std::vector<PictureStamp> issued;
    int32_t current = -1;
};
std::array<PictureStamps, 3> g_companion_stamps; // render thread only

} // namespace

// Makes sure that within one level a version never stands for two paths. The loader reads a file
// once per texture id, so a version reused for another path would keep showing the old picture.
// The result is written back into the model and has to be there before the textures are requested.
void pin_companion_picture_versions(LiveViewModel& model)
{
    for (size_t k = 0; k < 3; ++k) {
        const std::string& path = model.picture_paths[k];
        // The current entry stays as it is, so the same path coming back later continues with its
        // pinned version.
        if (path.empty())
            continue;
        PictureStamps& stamps = g_companion_stamps[k];
        // While the path stays the same, the version first pinned for it wins over whatever
        // version the model brings.
        if (stamps.current >= 0 && stamps.issued[static_cast<size_t>(stamps.current)].path == path) {
            model.picture_versions[k] = stamps.issued[static_cast<size_t>(stamps.current)].version;
            continue;
        }
        int64_t version = model.picture_versions[k];
        int32_t found = -1;
        int64_t highest = version;
        // Looks for the incoming version and also for the highest one known, which makes highest +
        // 1 certain to be unused.
        for (size_t i = 0; i < stamps.issued.size(); ++i) {
            const PictureStamp& issued = stamps.issued[i];
            highest = std::max(highest, issued.version);
            if (issued.version == version)
                found = static_cast<int32_t>(i);
        }
        // With path A issued as version 5, path B arriving as 5 becomes 6. If A later returns with
        // 5, its old entry is found and used again.
        if (found >= 0 && stamps.issued[static_cast<size_t>(found)].path != path) {
            version = highest + 1;
            found = -1;
        }
        if (found < 0) {
            stamps.issued.push_back(PictureStamp{path, version});
            found = static_cast<int32_t>(stamps.issued.size() - 1);
        }
        stamps.current = found;
        model.picture_versions[k] = version;
    }
}

// Forgets which path had which version, so a version may afterwards be given to a different path.
void reset_companion_picture_versions() { g_companion_stamps = {}; }

// [SECTION] Level pictures ---------------------------------------------------------------------------

namespace {

// The highest level k <= level with a picture path, 0 none.
int32_t picture_for(const LiveViewModel& m, int32_t level)
{
    for (int32_t k = std::clamp(level, 1, 3); k >= 1; --k)
        if (!m.picture_paths[static_cast<size_t>(k - 1)].empty())
            return k;
    return 0;
}

// The dark band behind the rows, so that the names stay readable over a bright picture.
void draw_shade(ImDrawList* dl, ImVec2 pos, ImVec2 size, float panel, float padding, float opacity)
{
    const ImU32 colour = 0x200812u;
    const int a1 = static_cast<int>(215.0f * opacity);
    const int a2 = static_cast<int>(150.0f * opacity);
    const float right = pos.x + size.x, bottom = pos.y + size.y;
    float solid = 0, fade = 0;
    // Three cases for where the dark part ends. For a window 800 wide at x 0 with padding 8 and
    // panel 431, it is solid up to 445 and clear at 589. Without a panel, a window narrower than
    // 620 is dark over its whole width and has no fading part.
    if (panel > 0) {
        solid = std::min(pos.x + padding + panel + 6.0f, right);
        fade = std::min(solid + 0.18f * size.x, right);
    } else if (size.x < 620.0f) {
        solid = fade = right;
    } else {
        solid = pos.x + 0.52f * size.x;
        fade = pos.x + 0.78f * size.x;
    }
    // The corners go clockwise from the top left, so equal left and equal right pairs give a
    // horizontal gradient. The clear end keeps the same colour with alpha 0, so the fade does not
    // change its tint.
    const ImU32 c1 = with_alpha(colour, a1), c2 = with_alpha(colour, a2), c0 = with_alpha(colour, 0);
    if (solid > pos.x)
        dl->AddRectFilledMultiColor(pos, ImVec2(solid, bottom), c1, c2, c2, c1);
    if (fade > solid)
        dl->AddRectFilledMultiColor(ImVec2(solid, pos.y), ImVec2(fade, bottom), c2, c0, c0, c2);
}

} // namespace

void draw_level_pictures(const MeterPalette&, uint64_t now)
{
    const LiveViewModel& m = g_live_view;
    LevelState& s = g_level_state;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    const int32_t level = shown_level();
    const bool effect = m.effects_on != 0;
    // Cleared first, so that each early return leaves no panel width from an earlier frame.
    g_image_panel_width = 0;

    if (!g_settings.images || g_active_window != g_first_damage_window) {
        if (effect)
            draw_level_effect(dl, pos, size, level);
        return;
    }

    const bool columns = is_column_chart_layout();
    const int32_t current = picture_for(m, level);
    const float padding = ImGui::GetStyle().WindowPadding.x;
    if (current > 0 && size.x >= 420.0f && !columns) {
        const float inner = size.x - 2.0f * padding;
        // At least 280, but never wider than the content: a window of 420 with padding 8 has 404
        // inside, 55 % of that is 222, so the panel becomes 280.
        g_image_panel_width = std::min(std::max(0.55f * inner, 280.0f), inner);
    }
    // The loader reads a picture file once per texture id; asking early for all three keeps a level
    // change from stalling on the file.
    for (int32_t k = 1; k <= 3; ++k)
        if (picture_for(m, k) > 0)
            (void)get_level_picture_texture(k);

    if (columns) {
        // The column chart shows the picture in the own column.
        if (effect)
            draw_level_effect(dl, pos, size, level);
        return;
    }

    LoaderTexture* texture = current > 0 ? get_level_picture_texture(level) : nullptr;
    // Compares picture numbers, not levels. If only the first level has a picture, a rise to level
    // 2 still uses picture 1 and starts no crossfade.
    if (current != s.shown_picture) {
        s.previous_picture = s.shown_picture;
        s.shown_picture = current;
        s.switch_time = now;
    }
    const double elapsed = static_cast<double>(now - s.switch_time);
    // A fade time of 1 ms or less switches at once and keeps 0 out of the division.
    const float x = m.fade_ms > 1.0 ? static_cast<float>(std::min(elapsed / m.fade_ms, 1.0)) : 1.0f;
    const float p = level_progress(1, m.fight_top_value, m.level_thresholds).progress;
    // In level 1 the picture grows stronger with the progress: 0.35 at the start, 0.65 halfway and
    // 0.95 just before level 2.
    const float strength = level == 1 ? 0.6f * p + 0.35f : 1.0f;
    const float opacity = std::clamp(g_settings.opacity, 0.0f, 1.0f);
    const ImVec2 max(pos.x + size.x, pos.y + size.y);

    // Not intersected with the present clip rectangle, so the picture also covers the window
    // padding. It must be popped before the function ends.
    dl->PushClipRect(pos, max, false);
    if (x < 1.0f && s.previous_picture > 0) {
        if (LoaderTexture* before = get_level_picture_texture(s.previous_picture))
            draw_level_picture(dl, before, s.previous_picture, pos, size, (1.0f - x) * opacity, 1.0f);
    }
    if (texture) {
        if (level == 1) {
            const double t = ImGui::GetTime();
            // The sine keeps the pulse between 0.6 and 1, so at full progress the alpha moves
            // between 42 and 70.
            const int glow = static_cast<int>((std::sin(2.5 * t) * 0.2 + 0.8) * p * 70.0);
            const ImU32 c0 = with_alpha(0xc86effu, 0), c1 = with_alpha(0xc86effu, glow);
            dl->AddRectFilledMultiColor(ImVec2(pos.x + 0.45f * size.x, pos.y), max, c0, c1, c1, c0);
        }
        draw_level_picture(dl, texture, s.shown_picture, pos, size, x * strength * opacity, level == 1 ? p : 1.0f);
    }
    // The order sets the layers: the shade darkens the pictures, while effect and flash lie above
    // it undimmed.
    draw_shade(dl, pos, size, g_image_panel_width, padding, opacity);
    if (effect)
        draw_level_effect(dl, pos, size, level);
    // The times are unsigned, so a flash time ahead of now must be ruled out before subtracting.
    // The alpha falls from 150 to 0 and is 75 after 400 ms.
    if (s.flash_time != 0 && now >= s.flash_time && now - s.flash_time < k_flash_ms) {
        const double age = static_cast<double>(now - s.flash_time) / static_cast<double>(k_flash_ms);
        dl->AddRectFilled(pos, max, with_alpha(0xebc8ffu, static_cast<int>((1.0 - age) * 150.0)));
    }
    dl->PopClipRect();
}

// [SECTION] Level bar --------------------------------------------------------------------------------

void draw_classic_level_bar(const MeterPalette& palette)
{
    const LiveViewModel& m = g_live_view;
    if (!m.fight_present)
        return;
    bool other_windows = false;
    for (uint32_t slot = 1; slot < 4; ++slot)
        other_windows = other_windows || g_window_slots[slot].used;
    // With a second window open the bar appears only on the damage tab; a single window shows it
    // on every tab.
    if (other_windows && std::strcmp(g_settings.tab, "dmg") != 0)
        return;

    const int32_t level = shown_level();
    const double v = m.fight_top_value;
    const LevelProgress next = level_progress(level, v, m.level_thresholds);
    const float fs = ImGui::GetFontSize();

    ImGui::PushStyleColor(ImGuiCol_Text, palette.dim_text);
    draw_translated_text("Deine DPS");
    ImGui::PopStyleColor();
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 225, 245, 255));
    draw_plain_text(format_grouped_integer(v));
    ImGui::PopStyleColor();

    const float bar_w = 7.0f * fs;
    same_line_if_fits(bar_w);
    {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const float top = p.y + 0.5f * fs - 3.0f;
        dl->AddRectFilled(ImVec2(p.x, top), ImVec2(p.x + bar_w, top + 7.0f), k_level_bar_track, 4.0f);
        const float fill = next.progress * bar_w;
        if (fill > 0) {
            const ImU32 from = next.next_level ? k_level_bar_next_left : k_level_bar_max_left;
            const ImU32 to = next.next_level ? k_level_bar_next_right : k_level_bar_max_right;
            dl->AddRectFilledMultiColor(ImVec2(p.x, top), ImVec2(p.x + fill, top + 7.0f), from, to, to, from);
        }
        // Drawing through the draw list does not move the cursor, so this reserves the space;
        // otherwise the goal text would land on the bar.
        ImGui::Dummy(ImVec2(bar_w + 6.0f, ImGui::GetTextLineHeight()));
    }

    const std::string goal = next.next_level
                                 ? format_translated("Stufe {} ab {}", std::to_string(next.next_level),
                                                     format_k(next.next_threshold))
                                 : translate("Max. Stufe erreicht!");
    same_line_if_fits(ImGui::CalcTextSize(goal.c_str()).x);
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 194, 230, 255));
    draw_plain_text(goal);
    ImGui::PopStyleColor();

    same_line_if_fits(42.0f);
    {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const float line = ImGui::GetTextLineHeight();
        // The centres lie at 6, 19 and 32 with radius 4.5, so the dots end at 36.5, inside the 42
        // reserved below.
        for (int32_t k = 1; k <= 3; ++k)
            dl->AddCircleFilled(ImVec2(p.x + 6.0f + 13.0f * static_cast<float>(k - 1), p.y + 0.5f * line), 4.5f,
                                level >= k ? k_level_dot_reached : k_level_dot_open);
        ImGui::Dummy(ImVec2(42.0f, line));
    }
}

// [SECTION] Badge ------------------------------------------------------------------------------------

void draw_level_badge(const MeterPalette&, uint64_t now)
{
    LevelState& s = g_level_state;
    if (s.level_up_time == 0)
        return;
    // Discards the badge instead of holding it back, so it does not pop up when the view changes.
    if (compact_view()) {
        s.level_up_time = 0;
        return;
    }
    const double v = now > s.level_up_time ? static_cast<double>(now - s.level_up_time) / k_badge_ms : 0.0;
    if (v >= 1.0) {
        s.level_up_time = 0;
        return;
    }
    float a = 1, k = 1;
    // Grows from 0.6 to 1.18 while fading in, shrinks back to 1, then stays until the last fifth
    // fades it out. The pieces meet at 1.18, so the size does not jump.
    if (v < 0.12) {
        a = static_cast<float>(v / 0.12);
        k = 0.6f + 0.58f * a;
    } else {
        a = v > 0.8 ? static_cast<float>((1.0 - v) / 0.2) : 1.0f;
        k = v < 0.22 ? static_cast<float>(1.18 - 0.18 * (v - 0.12) / 0.1) : 1.0f;
    }
    // The present level, so the text changes if the level falls while the badge is still visible.
    const int32_t level = shown_level();
    const std::string text = translate("STUFE") + " " + std::to_string(level);
    const ImVec2 ts = ImGui::CalcTextSize(text.c_str());
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    // Only the box and its spacing scale; the text keeps its size and is centred by its unscaled
    // height. The lower left corner stays fixed, so the box grows up and to the right.
    const ImVec2 badge(k * (ts.x + 54.0f), k * (ts.y + 14.0f));
    const ImVec2 b0(pos.x + 14.0f, pos.y + size.y - badge.y - 14.0f);
    const ImVec2 b1(b0.x + badge.x, b0.y + badge.y);
    const int alpha = static_cast<int>(255.0f * a);

    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PushClipRect(pos, ImVec2(pos.x + size.x, pos.y + size.y), false);
    const uint32_t fill = level == 3 ? 0x3caaf0u : 0xc86effu;
    dl->AddRectFilled(b0, b1, with_alpha(fill, static_cast<int>((level == 3 ? 240.0f : 235.0f) * a)), 0.5f * badge.y,
                      k_round_all_corners);
    dl->AddRect(b0, b1, with_alpha(0xf5e6ffu, alpha), 0.5f * badge.y, k_round_all_corners, 2.0f);
    const ImU32 white = with_alpha(0xffffffu, alpha);
    dl->AddText(ImVec2(b0.x + 14.0f * k, b0.y + 0.5f * (badge.y - ts.y)), white, text.c_str());

    const float u = 0.32f * ts.y * k;
    float x0 = b0.x + 14.0f * k + ts.x + 16.0f * k;
    const float y0 = b0.y + 0.5f * badge.y;
    // Each heart is two circles over a triangle, about 2.1 u wide; the step of 2.6 u leaves a gap
    // before the second one, drawn only at level 3.
    for (int32_t heart = 0; heart < (level == 3 ? 2 : 1); ++heart, x0 += 2.6f * u) {
        dl->AddCircleFilled(ImVec2(x0 - 0.5f * u, y0 - 0.2f * u), 0.55f * u, white);
        dl->AddCircleFilled(ImVec2(x0 + 0.5f * u, y0 - 0.2f * u), 0.55f * u, white);
        dl->AddTriangleFilled(ImVec2(x0 - 1.02f * u, y0), ImVec2(x0 + 1.02f * u, y0), ImVec2(x0, y0 + u), white);
    }
    dl->PopClipRect();
}
