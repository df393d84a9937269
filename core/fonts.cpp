/*
 * Holds the font slot and build-mode state, with -1 both at start and after unload.
 */
#include "core/fonts.h"

int32_t g_active_font_slot = -1;
int32_t g_building_font_slot = -1;
int32_t g_font_build_mode = -1;

void release_fonts_at_unload()
{
    g_active_font_slot = -1;
    g_building_font_slot = -1;
    g_font_build_mode = -1;
}

void update_cjk_font() {}

ImFont* chinese_font_to_push() { return nullptr; }
