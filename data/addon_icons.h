// The quick-access icons as embedded PNG images.
#pragma once
extern const unsigned char k_addon_icon_png[];
extern const unsigned int k_addon_icon_png_size;
extern const unsigned char k_addon_icon_hover_png[];
extern const unsigned int k_addon_icon_hover_png_size;
