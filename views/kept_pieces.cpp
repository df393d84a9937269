// Whole rows and columns kept from frame to frame.
#include "views/kept_pieces.h"

#include "core/settings.h"

void fill_kept_piece_inputs(KeptPieceInputs& out, float font_size, uint32_t track, uint32_t serial,
                            const GlyphGuard& label_glyphs, const GlyphGuard& number_glyphs, const ImFont* number_font,
                            bool hovered, bool self)
{
    static_assert(sizeof out.bar_style == sizeof(Settings::bar));
    out.font_size = font_size;
    out.track = track;
    out.serial = serial;
    out.label_generation = label_glyphs.generation;
    out.number_generation = number_glyphs.generation;
    out.label_font = ImGui::GetFont();
    out.number_font = number_font;
    out.effect = g_settings.tfx;
    out.highlight = g_settings.hl;
    out.hovered = hovered ? 1 : 0;
    out.self = self ? 1 : 0;
    std::memcpy(out.bar_style, g_settings.bar, sizeof out.bar_style);
}
