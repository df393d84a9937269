/*
 * Gives the art calls empty bodies: the texture lookup returns null and the draw functions ignore
 * their arguments, so callers link and run while nothing is painted.
 */
#include "meter/design_art.h"

LoaderTexture* get_level_picture_texture(int32_t) { return nullptr; }
void draw_level_picture(ImDrawList*, LoaderTexture*, int32_t, ImVec2, ImVec2, float, float) {}
void draw_level_effect(ImDrawList*, ImVec2, ImVec2, int32_t) {}
void draw_sparkle(ImDrawList*, ImVec2, float, uint32_t, float) {}
void draw_fairy_sprite(ImDrawList*, ImVec2, float, float, float, uint8_t, uint32_t, float) {}
void draw_fairy_wings(ImDrawList*, ImVec2, ImVec2, float) {}
void draw_gradient_frame(ImDrawList*, ImVec2, ImVec2, float, uint32_t, uint32_t) {}
