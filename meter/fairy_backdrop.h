// The fairy design's backdrop, drawn by the meter window into its own draw list: the background
// picture, glitter and flying fairies under the header and the content, the glow frame and the wings over it.
//
// [SECTION] Drawing
// [SECTION] Placement
//
// Render thread only; called inside the begun meter window. Nothing outside the fairy design.
#pragma once
#include <cstdint>

#include <imgui.h>

#include "uikit/palette.h"

// [SECTION] Drawing

// Background picture; right after the body background. Leaves the window's list split for the
// glitter, which goes between the picture and what follows.
void draw_fairy_backdrop(const MeterPalette& palette);
// The glitter and the flying fairies, after the content: still under it (a child window draws over
// its parent's list), and now knowing where the texts of the window and its child windows lie, which
// they fade out over.
void draw_fairy_flyers(const MeterPalette& palette);
// Glow frame and header wings; after the header strip, before the content. Not in the compact view.
void draw_fairy_overlay(const MeterPalette& palette);

// [SECTION] Placement
// No random state lives between frames: every element's place and rhythm is a hash of its index.

// The hash behind every element: 0 to 1 from a 32-bit seed.
float fairy_random(uint32_t seed);
// The part of the background picture that covers a body of `size` without distortion: texture
// coordinates (u0, v0, u1, v1) for a picture of `picture_width` x `picture_height`.
ImVec4 fairy_cover_uv(ImVec2 size, float picture_width, float picture_height);
// Number of glitter stars in a glitter area of `width` x `height` (8 to 40).
int32_t fairy_glitter_count(float width, float height);
