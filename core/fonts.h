// Fonts: the embedded-font registry and the Chinese font slots. (Start-up subset.)
#pragma once
#include <cstdint>

extern int32_t g_active_font_slot;
extern int32_t g_building_font_slot;
extern int32_t g_font_build_mode;

// Unload: releases every font registered with the loader, the Chinese slots and retired textures.
void release_fonts_at_unload();
