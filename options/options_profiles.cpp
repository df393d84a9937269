// Section 12 "Profile & Vorlagen" and the template and clipboard rows it shares with the panel.
#include <string>

#include <imgui.h>

#include "core/toast.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "options/options_sections.h"
#include "options/saved_profiles_block.h"
#include "services/profile_text.h"
#include "uikit/drawing_kit.h"
#include "uikit/line_breaking.h"
#include "uikit/palette.h"
#include "uikit/setting_widgets.h"

// Offers the three view templates and the copying and pasting of a whole profile as text. A click
// applies nothing here: it leaves a request in shared globals, either a template index with its
// window or a profile text with an apply flag. Undo takes the same road as a paste, by queuing the
// kept undo text as the text to apply.
static constexpr const char* k_template_names[3] = {"Streamer", "Kommandeur", "Minimal"};
static constexpr const char* k_template_help[3] = {
    "Große Säulen, Top 10, eigene Zeile farbig, Kopf nur beim Drüberfahren. Ändert auch Schriftgröße und Zahlen "
    "für alle Fenster.",
    "Boons für den ganzen Squad mit Ampel (Might, Fury, Quickness, Alacrity, Protection, Aegis, Stability, "
    "Resolution).",
    "Nur die eigenen Werte, kleines Kompakt-Fenster.",
};

// The caption is translated, but the item is noted under its German source text, so that key does
// not vary with the language shown.
static bool button(const char* german, bool small = false)
{
    const std::string label = translate(german);
    const bool clicked = small ? ImGui::SmallButton(label.c_str()) : ImGui::Button(label.c_str());
    note_option_item(german);
    return clicked;
}

void draw_template_buttons(bool panel)
{
    for (int32_t i = 0; i < 3; ++i) {
        if (i > 0)
            ImGui::SameLine();
        if (button(k_template_names[i])) {
            // Index and window are stored together, so the request stays tied to the window that
            // was swapped in at the click.
            g_template_request = i;
            g_template_window = g_active_window;
        }
        if (!panel) {
            draw_hover_help(k_template_help[i]);
        } else if (ImGui::IsItemHovered()) {
            // The wrap width follows the font: 22 font sizes are 352 px at a 16 px font.
            begin_tooltip_at_text_size();
            draw_wrapped_text(translate(k_template_help[i]), 22.0f * ImGui::GetFontSize());
            end_tooltip();
        }
    }
    if (g_profile_undo_text.empty())
        return;
    ImGui::SameLine();
    if (button("Rückgängig", true)) {
        // Copy before clearing. Once the undo text is empty the button disappears until a new text
        // is kept.
        g_pending_profile_text = g_profile_undo_text;
        g_pending_profile_apply = 1;
        g_profile_undo_text.clear();
    }
    if (panel)
        draw_hover_help("Stellt alle Fenster so her, wie sie vor den Vorlagen waren.");
}

void draw_profile_copy_paste()
{
    if (button("Profil kopieren")) {
        const std::string text = build_profile_text();
        ImGui::SetClipboardText(text.c_str());
        show_toast(translate("In die Zwischenablage kopiert"));
    }
    ImGui::SameLine();
    if (!button("Profil einfügen"))
        return;
    const char* clip = ImGui::GetClipboardText();
    // ImGui can return null for a clipboard without text, so null and the empty string both end in
    // the toast.
    if (clip && *clip) {
        g_pending_profile_text = clip;
        g_pending_profile_apply = 1;
        g_pending_profile_from_paste = 1;
    } else {
        show_toast(translate("Kein QEL-Profil in der Zwischenablage"));
    }
}

void draw_profiles_section(const MeterPalette& palette)
{
    draw_section_heading("Vorlagen (dieses Fenster):");
    draw_template_buttons(false);
    draw_section_heading("Profil:");
    draw_help_text("Aussehen und Fenster als Text kopieren und z. B. mit der Gruppe teilen. Einfügen übernimmt "
                   "Design, Schriften, Balken, Spalten und die Fenster mit Ansicht und Position.");
    draw_profile_copy_paste();
    draw_saved_profiles(palette, true);
}
