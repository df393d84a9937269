/*
 * Draws the list of stored profiles with its load, delete and store controls, and carries their
 * results from frame to frame in globals. draw_saved_profiles first settles a store whose write
 * was still waiting, then checks the selection, and only then draws. Loading just hands the text
 * over with a flag, while storing and deleting call the profile services and report by toast, at
 * once or when a waiting write is done.
 */
#include "options/saved_profiles_block.h"

#include <cstring>
#include <string>

#include <imgui.h>

#include "core/toast.h"
#include "core/ui_text.h"
#include "options/option_rows.h"
#include "services/profile_text.h"
#include "services/saved_profiles.h"
#include "uikit/drawing_kit.h"
#include "uikit/line_breaking.h"
#include "uikit/palette.h"
#include "uikit/setting_widgets.h"

char g_saved_profile_name[48] = "";
uint8_t g_saved_profile_delete_confirm = 0;
// A store whose write waits for the file: the name field is emptied once it has landed.
static uint8_t g_store_waiting = 0;

// The German text is both the key for translate and the name given to note_option_item, so the
// noted name stays the same whatever language the button shows.
static bool labelled_button(const char* german, bool small)
{
    const std::string label = translate(german);
    const bool clicked = small ? ImGui::SmallButton(label.c_str()) : ImGui::Button(label.c_str());
    note_option_item(german);
    return clicked;
}

static void delete_selected()
{
    // Cleared before the attempt, so the question is gone whether the delete succeeds, fails or
    // has to wait.
    g_saved_profile_delete_confirm = 0;
    // A failed write has shown its own toast; "deleted" is said only of a written file.
    if (delete_saved_profile(g_saved_profile_selection))
        show_toast(translate("Profil gelöscht"));
    else if (g_saved_profiles_write_waiting)
        g_saved_profiles_waiting_toast = translate("Profil gelöscht");
}

static void store_current()
{
    // Cleaned before the empty test, so a name of which nothing remains is refused like an empty
    // field.
    const std::string name = sanitize_profile_field(g_saved_profile_name, ProfileField::name);
    if (name.empty()) {
        show_toast(translate("Bitte einen Namen eingeben"));
        return;
    }
    const int32_t index = store_saved_profile(name, build_profile_text());
    // -2 is the full list and has its own message, so it is tested before the other negative
    // results, which leave the selection and the typed name as they were.
    if (index == -2) {
        show_toast(translate("Profil-Liste voll (100) – bitte erst eines löschen"));
        return;
    }
    if (index < 0)
        return;
    g_saved_profile_selection = index;
    // The entry is already selected here, but the typed name stays until draw_saved_profiles sees
    // the wait end.
    if (g_saved_profiles_write_waiting) {
        g_saved_profiles_waiting_toast = translate("Profil gespeichert");
        g_store_waiting = 1;
        return;
    }
    if (!g_saved_profiles_written)
        return; // the failed write showed its own toast
    std::memset(g_saved_profile_name, 0, sizeof g_saved_profile_name);
    show_toast(translate("Profil gespeichert"));
}

void draw_saved_profiles(const MeterPalette& palette, bool in_options)
{
    if (!g_profiles_loaded)
        load_saved_profiles();
    // The flag falls on either outcome, but the name is emptied only after a written file: after a
    // failed write the user can press the button again without retyping.
    if (g_store_waiting && !g_saved_profiles_write_waiting) {
        g_store_waiting = 0;
        if (g_saved_profiles_written)
            std::memset(g_saved_profile_name, 0, sizeof g_saved_profile_name);
    }
    // The selection is a plain index, and the list may have shrunk since the last frame. With
    // index 2 and two entries left, 2 >= 2 resets it to -1, so the lookups below stay in range.
    if (g_saved_profile_selection >= static_cast<int32_t>(g_saved_profiles.size()))
        g_saved_profile_selection = -1;
    if (in_options)
        draw_section_heading("Gespeicherte Profile:");
    else
        draw_row_label("Gespeicherte Profile", palette);
    const float fs = ImGui::GetFontSize();
    if (g_saved_profiles.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, palette.dim_text);
        draw_wrapped_text(translate("Noch keine. Eingefügte Profile landen automatisch hier, eigene speicherst du unten."));
        ImGui::PopStyleColor();
    } else {
        ImGui::SetNextItemWidth(14 * fs);
        const std::string preview = g_saved_profile_selection >= 0
                                        ? g_saved_profiles[g_saved_profile_selection].name
                                        : translate("Profil wählen …");
        const bool open = begin_combo_cut("##plib", preview);
        note_option_item("##plib");
        if (open) {
            for (size_t i = 0; i < g_saved_profiles.size(); ++i) {
                // The name is outside text: drawn as text over an unlabelled row, so a "##" in it can
                // neither cut it nor change the row's id.
                const std::string id = "##pl" + std::to_string(i);
                // Taken before the Selectable, which moves the cursor on to the next row; the name
                // would otherwise be drawn one row too low.
                const ImVec2 at = ImGui::GetCursorScreenPos();
                if (ImGui::Selectable(id.c_str(), static_cast<int32_t>(i) == g_saved_profile_selection)) {
                    g_saved_profile_selection = static_cast<int32_t>(i);
                    // Picking a row withdraws an open delete question, so a yes meant for the
                    // former row does not hit this one.
                    g_saved_profile_delete_confirm = 0;
                }
                note_option_item(id.c_str());
                const std::string& name = g_saved_profiles[i].name;
                ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), name.c_str(),
                                                    name.c_str() + name.size());
            }
            ImGui::EndCombo();
        }
        if (g_saved_profile_selection >= 0) {
            ImGui::SameLine();
            if (labelled_button("Laden", false)) {
                g_pending_profile_text = g_saved_profiles[g_saved_profile_selection].text;
                // Nothing is applied here: the flag marks the text above as ready for the code
                // that takes it.
                g_pending_profile_apply = 1;
                g_saved_profile_delete_confirm = 0;
            }
            ImGui::SameLine();
            // Deleting takes two clicks: the first only sets the flag, and from the next frame the
            // question with its two answers stands in place of the button.
            if (!g_saved_profile_delete_confirm) {
                if (labelled_button("Löschen", false))
                    g_saved_profile_delete_confirm = 1;
            } else {
                draw_coloured_text(ImVec4(1.0f, 0.588f, 0.471f, 1.0f), translate("Wirklich löschen?"));
                ImGui::SameLine();
                if (labelled_button("Ja", true))
                    delete_selected();
                ImGui::SameLine();
                if (labelled_button("Nein", true))
                    g_saved_profile_delete_confirm = 0;
            }
        }
    }
    ImGui::SetNextItemWidth(14 * fs);
    // The buffer's 48 bytes include the closing zero, so 47 bytes of UTF-8 fit; an umlaut takes
    // two of them.
    ImGui::InputTextWithHint("##plibname", translate("Name für das aktuelle Profil").c_str(), g_saved_profile_name,
                             sizeof g_saved_profile_name);
    note_option_item("##plibname");
    ImGui::SameLine();
    if (labelled_button("Speichern", false))
        store_current();
}
