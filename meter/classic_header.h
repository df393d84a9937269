// The header of the classic and picture designs: a header line with status dots, title, fight time
// and text buttons, a one-line sub-title that explains the view, and the toolbar with the view,
// choice rows, fight and design combos and the reset; then the warning and the content.
//
// [SECTION] Texts
// [SECTION] Drawing
//
// Render thread only; runs inside the meter window of the window swapped in.
#pragma once
#include <string>
#include <vector>

#include <imgui.h>

#include "uikit/drawing_kit.h"
#include "uikit/palette.h"

// [SECTION] Texts

// The sub-title of the window swapped in (empty where the view has none); needs a shown fight. With a
// `room` above 0 (the width the sub-title wraps at) the fight's name and median label from the
// companion are cut to fit one line each.
std::string classic_subtitle(float room = 0.0f);
// The choice rows of the toolbar for the current view, in drawing order: (id, setting, choices).
struct ToolbarChoiceRow {
    const char* id;
    char* buffer;
    size_t size;
    std::vector<KeyChoice> choices;
};
std::vector<ToolbarChoiceRow> toolbar_choice_rows();

// [SECTION] Drawing

// Header line (when shown), sub-title, toolbar, old-companion warning and content. `header_font`
// null: the current font.
void draw_classic_header(const MeterPalette& palette, ImFont* header_font, bool locked_click_through);
