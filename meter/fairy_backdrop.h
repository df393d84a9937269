// The fairy design's backdrop, drawn by the meter window into its own draw list: the background
// picture, glitter and flying fairies under the header, the glow frame and the wings over it.
#pragma once

#include "meter/palette.h"

// Background picture, glitter and fairies; right after the body background. Nothing outside the
// fairy design.
void draw_fairy_backdrop(const MeterPalette& palette);
// Glow frame and header wings; after the header strip, before the content.
void draw_fairy_overlay(const MeterPalette& palette);
