// Whole rows and columns kept from frame to frame.
//
// [SECTION] Kept buttons
// [SECTION] Kept pieces
#include "views/kept_pieces.h"

#include <imgui_internal.h>

#include "core/settings.h"
#include "uikit/text_look.h"

// [SECTION] Kept buttons

bool kept_id_button(KeptButtonId& kept, const std::string& agent_id, const char* label, ImVec2 size_arg)
{
    // What InvisibleButton does, with the id from the kept one.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // A collapsed or fully clipped window takes no items, so neither the id nor the layout is
    // touched.
    if (window->SkipItems)
        return false;
    const ImGuiID seed = window->IDStack.back();
    // The label is compared by address, not by text: pass a string that stays put and unchanged,
    // such as a literal. The agent id is compared by content, and a new seed means another id
    // scope.
    if (kept.seed != seed || kept.label != label || kept.agent_id != agent_id) {
        const ImGuiID scope = ImHashStr(agent_id.data(), agent_id.size(), seed); // as PushID(begin, end)
        kept.id = ImHashStr(label, 0, scope);
        kept.seed = seed;
        kept.label = label;
        kept.agent_id = agent_id;
    }
    const ImGuiID id = kept.id;
    // The id does not come from the window's own id lookup, so ImGui is told here that it is still
    // in use.
    ImGui::KeepAliveID(id);
    const ImVec2 size = ImGui::CalcItemSize(size_arg, 0.0f, 0.0f);
    const ImRect bb(window->DC.CursorPos, ImVec2(window->DC.CursorPos.x + size.x, window->DC.CursorPos.y + size.y));
    // Advances the layout even when the item is clipped below, so later rows keep their places.
    // The rectangle is taken first because this moves the cursor.
    ImGui::ItemSize(size);
    if (!ImGui::ItemAdd(bb, id))
        return false;
    bool hovered = false, held = false;
    return ImGui::ButtonBehavior(bb, id, &hovered, &held);
}

// [SECTION] Kept pieces

void fill_kept_piece_inputs(KeptPieceInputs& out, float font_size, uint32_t track, uint32_t serial,
                            const GlyphGuard& label_glyphs, const GlyphGuard& number_glyphs, const ImFont* number_font,
                            bool hovered, bool self)
{
    // Stops the build if the setting's size changes, since the copy below would then cut it short
    // or read past it.
    static_assert(sizeof out.bar_style == sizeof(Settings::bar));
    out.font_size = font_size;
    out.track = track;
    out.serial = serial;
    // A change in either guard's generation changes the key, so geometry made with earlier glyphs
    // is not replayed.
    out.label_generation = label_glyphs.generation;
    out.number_generation = number_glyphs.generation;
    out.label_font = ImGui::GetFont();
    out.number_font = number_font;
    out.effect = g_settings.tfx;
    out.highlight = g_settings.hl;
    // Stored as plain 0 or 1, since the key is compared byte for byte.
    out.hovered = hovered ? 1 : 0;
    out.self = self ? 1 : 0;
    std::memcpy(out.bar_style, g_settings.bar, sizeof out.bar_style);
}
