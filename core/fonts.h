// Fonts: the embedded-font registry and the Chinese font slots. (Start-up subset.)
#pragma once
#include <cstdint>

extern int32_t g_active_font_slot;
extern int32_t g_building_font_slot;
extern int32_t g_font_build_mode;

struct ImFont;

// Per-frame upkeep of the Chinese font atlas (builds, retired textures).
void update_cjk_font();
// The font the render callbacks push around all drawing: the active Chinese slot's font when the
// Chinese interface is wanted or a CJK name was seen; null otherwise.
ImFont* chinese_font_to_push();

// Unload: releases every font registered with the loader, the Chinese slots and retired textures.
void release_fonts_at_unload();
