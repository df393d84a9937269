// The decorative drawing of the two illustrated designs: the picture design's stage pictures and
// level effect, and the fairy design's glitter, flying fairies, glow frame and header wings.
//
// [SECTION] Level pictures
// [SECTION] Fairy art
//
// Every routine draws into the draw list it is given; times come from ImGui's frame time.
// Colours are 0xAABBGGRR. Render thread only.
#pragma once
#include <cstdint>
#include <vector>

#include <imgui.h>

#include "core/loader_api.h"

// [SECTION] Level pictures

// One picture-design particle: x, y, scale, phase.
struct DesignParticle {
    float x;
    float y;
    float scale;
    float phase;
};

extern DesignParticle g_rising_particles[22];
extern DesignParticle g_twinkle_particles[40];
// Fills both particle tables from the runtime's generator seeded with 7 (the same tables every load).
void fill_design_particles();

// The loader texture of the highest level k <= `level` whose picture path is known ("QEL_WF_" k "_"
// version), or null.
LoaderTexture* get_level_picture_texture(int32_t level);
// The stage picture right-aligned in the panel with a soft left edge.
void draw_level_picture(ImDrawList* draw_list, LoaderTexture* texture, int32_t level, ImVec2 panel_pos,
                        ImVec2 panel_size, float alpha, float tint);
// Drifting circles over the panel; twinkling crosses from level 2 on.
void draw_level_effect(ImDrawList* draw_list, ImVec2 panel_pos, ImVec2 panel_size, int32_t level);

// [SECTION] Fairy art

// The header strip's geometry, written each frame the strip is laid out, for the fairy wings.
extern float g_header_strip_height;
extern float g_header_title_end_x;
extern float g_header_time_x;

// The point of the fairy sprite that sits on the position it is drawn at, as fractions of the image's
// width and height (the fairy's waist); the sprite turns and mirrors about it.
inline const ImVec2 k_fairy_pivot(0.765f, 0.625f);

// The part of the fairy picture that paints anything (transparent around it), as fractions of its
// width and height.
inline const ImVec2 k_fairy_painted_min(21.0f / 64.0f, 8.0f / 48.0f);
inline const ImVec2 k_fairy_painted_max(1.0f, 47.0f / 48.0f);

// A rectangle on the screen.
struct ScreenBox {
    ImVec2 min, max;
    bool empty() const { return max.x <= min.x || max.y <= min.y; }
    bool meets(const ScreenBox& o) const
    {
        return !empty() && !o.empty() && min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
    }
    // The distance between the two boxes, 0 when they meet.
    float gap(const ScreenBox& o) const;
};

// What draw_fairy_sprite paints at `position` in `height` at its widest wing beat, with any tilt up to
// `tilt` either way, its shadow included; empty while its texture is not ready.
ScreenBox fairy_sprite_box(ImVec2 position, float height, float tilt, uint8_t mirrored);
// Adds the box of every run of glyphs that `draw_list` shows (as drawn up to now) to `out`.
void collect_text_boxes(const ImDrawList* draw_list, std::vector<ScreenBox>& out);

// One glitter star.
void draw_sparkle(ImDrawList* draw_list, ImVec2 position, float size, uint32_t colour, float alpha);
// One flying fairy with its shadow; `mirrored` flips it about its pivot.
void draw_fairy_sprite(ImDrawList* draw_list, ImVec2 position, float height, float flap, float tilt, uint8_t mirrored,
                       uint32_t colour, float alpha);
// The two header wings with their glints, standing on the body's top edge.
void draw_fairy_wings(ImDrawList* draw_list, ImVec2 body_top_left, ImVec2 size, float time);
// A frame whose top and bottom edges run from the left colour to the right colour.
void draw_gradient_frame(ImDrawList* draw_list, ImVec2 top_left, ImVec2 bottom_right, float thickness,
                         uint32_t left_colour, uint32_t right_colour);

// The backdrop's picture as the window being drawn shows it: noted by the backdrop each frame it
// draws it (the screen rectangle, the part of the picture in it as texture coordinates u0, v0, u1,
// v1, and its tint), read by whatever draws on it in the same window and frame.
void note_fairy_picture(ImVec2 min, ImVec2 max, ImVec4 uv, uint32_t tint);
// The darkest and the lightest colour that the picture noted for the current window's root in this
// frame shows within the screen rectangle, each tinted and laid over the opaque `body`; false (and
// nothing written) where no picture lies there.
bool fairy_picture_range(ImVec2 min, ImVec2 max, uint32_t body, uint32_t& darkest, uint32_t& lightest);
