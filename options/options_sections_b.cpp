// [SECTION] Shared pieces
// [SECTION] 8 Designs & Schriften
// [SECTION] 9 Zevuzizuvo
// [SECTION] 10 Fairy
// [SECTION] 11 Tooltips
// [SECTION] 13 Streamer-Werkzeuge
// [SECTION] 14 Info
#include "options/options_sections.h"

#include <cstdio>
#include <cstring>

#include <imgui.h>

#include "core/frame_state.h"
#include "core/settings.h"
#include "core/toast.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "liveview/number_format.h"
#include "meter/side_overlays.h"
#include "options/option_rows.h"
#include "services/companion_link.h"
#include "services/design_file.h"
#include "services/fonts.h"
#include "uikit/drawing_kit.h"
#include "uikit/line_breaking.h"
#include "uikit/palette.h"
#include "uikit/setting_widgets.h"
#include "uikit/side_window_data.h"

// Draws sections 8 to 14 of the options window, chosen by number in draw_options_section_b. The
// widgets edit g_settings directly, while clicks that need work elsewhere raise a request flag or
// queue a post to the companion. The picture design's values depend on their source: they are
// read-only when the companion or a loaded design file supplies them, and editable otherwise. The
// flag below carries the confirmation for replacing the pictures from one frame to the next, so
// the question stays up until it is answered.
uint8_t g_standard_images_confirm = 0;

// [SECTION] Shared pieces

namespace {

// Ties EndTable to the end of a section's scope. ImGui wants that call only after a BeginTable
// that returned true, hence the flag. The constructor enters the left cell; sections reach the
// right one by calling TableNextColumn themselves.
struct Columns {
    bool open;
    Columns() : open(ImGui::BeginTable("ocols", 2))
    {
        if (open)
            ImGui::TableNextColumn();
    }
    ~Columns()
    {
        if (open)
            ImGui::EndTable();
    }
};

// The German source text, not the translated caption, is noted for the item, so a change of
// language leaves its key alone.
bool button(const char* german, bool small = false)
{
    const std::string label = translate(german);
    const bool clicked = small ? ImGui::SmallButton(label.c_str()) : ImGui::Button(label.c_str());
    note_option_item(german);
    return clicked;
}

} // namespace

// [SECTION] 8 Designs & Schriften

const char* const k_design_choice_labels[k_design_count] = {k_text_details_design_label, "Classic", "Zevuzizuvo",
                                                             "Fairy"};

// Designs 0 to 2 have their own case and any other index gets the Fairy text, so a further design
// needs a case of its own here.
static const char* design_help(int32_t design)
{
    switch (design) {
    case 0: return k_text_details_design_description;
    case 1: return "Das bisherige Aussehen mit Bedienleiste und Gold-Akzenten.";
    case 2: return "Bilder in Stufen nach deiner Boss-DPS, Effekte, Herzchen.";
    default: return k_text_fairy_design_description;
    }
}

bool font_size_slider(const char* id, float width)
{
    // The slider's lowest step stands for the default size and shows a word, not a number.
    const std::string format = g_settings.fsize > 9 ? std::string("%d px") : escape_format(translate("Standard"));
    // A stored size is either 0 for the default or a number from 10 upwards; anything below 10 is
    // shown as 9. Dragging to 9 stores 0, dragging to 14 stores 14. The word for the default
    // serves as the slider's printf format, which is why it is escaped first.
    int32_t shown = g_settings.fsize < 10 ? 9 : g_settings.fsize;
    if (!slider_int_setting(id, &shown, 9, 28, format.c_str(), width))
        return false;
    const int32_t stored = shown < 10 ? 0 : shown;
    if (stored == g_settings.fsize)
        return false; // 9 is the default size, already stored as 0
    g_settings.fsize = stored;
    mark_settings_dirty();
    return true;
}

static void section_designs(const MeterPalette&)
{
    Columns cols;
    if (!cols.open)
        return;
    draw_section_heading("Design:");
    const int32_t current = current_design_index();
    for (int32_t i = 0; i < k_design_count; ++i) {
        // A radio button also reports a click when it is already selected; the second test keeps
        // set_design from running again for the same design.
        if (ImGui::RadioButton(translate(k_design_choice_labels[i]).c_str(), current == i) && current != i)
            set_design(i);
        note_option_item(k_design_choice_labels[i]);
    }
    // `current` was read before the buttons, so after a click the description follows in the next
    // frame.
    draw_help_text(design_help(current));
    draw_section_heading("Schriftgröße:");
    font_size_slider("##o_fsize", 0);
    ImGui::TableNextColumn();
    draw_section_heading("Schriften (alle Fenster):");
    draw_font_picker(translate("Text").c_str(), g_settings.font, false);
    draw_font_picker(translate("Zahlen").c_str(), g_settings.fnum, true);
    draw_font_picker(translate("Kopfzeile").c_str(), g_settings.fhead, true);
    // Has to come before the count below, which reads the size of the list of fonts.
    build_font_lists();
    draw_help_line(format_translated(
        "{} Schriften in 7 Gruppen. In der Liste erscheint jede Schrift beim Drüberfahren in sich selbst.",
        std::to_string(g_font_choices.size()), ""));
    draw_help_text("Eingebettet: 56 Schriften (54 unter SIL Open Font License 1.1, Roboto Slab und Permanent Marker "
                   "unter Apache 2.0) und ein Ausschnitt von Noto Sans CJK SC (SIL Open Font License 1.1). "
                   "Lizenztexte im Quellordner fonts/licenses.");
}

// [SECTION] 9 Zevuzizuvo

void draw_picture_design_values(bool panel)
{
    // Two facts give three cases: a view from the companion, a local view with a loaded design
    // file, and a local view without one. Only the last makes the values editable.
    const bool local = g_live_view.is_local != 0;
    const bool file = g_design_file.loaded != 0;
    const char* source = !local ? "Werte kommen vom Programm"
                         : file ? "Werte aus den Programm-Einstellungen (addon.ini)"
                                : "Ohne Programm – hier einstellbar";
    // No palette is passed in, so the panel takes its dim colour from ImGui's current style.
    if (panel)
        draw_coloured_text(ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled), translate(source));
    else
        draw_help_text(source);
    if (!local || file) {
        // The thresholds are not in reading order: index 0 belongs to picture 1, index 1 to level
        // 2 and index 2 to level 3. The editable fields wt0, wt1 and wt2 below use the same
        // numbering.
        const auto& t = g_live_view.level_thresholds;
        char line[160];
        std::snprintf(line, sizeof line, "%s %s \xC2\xB7 %s %s \xC2\xB7 %s %s", translate("Stufe 2 ab").c_str(),
                      format_k(t[1]).c_str(), translate("Stufe 3 ab").c_str(), format_k(t[2]).c_str(),
                      translate("Bild 1 ab").c_str(), format_k(t[0]).c_str());
        draw_plain_text(line);
        if (panel) {
            char times[96];
            // The times are kept in milliseconds. Dividing by 1000.0 keeps the fraction, so 1500
            // shows as 1.5 s. They appear in the order switching up, switching back, fading.
            std::snprintf(times, sizeof times, "%s %.1f s / %.1f s / %.1f s", translate("Wechselzeiten").c_str(),
                          g_live_view.level_up_ms / 1000.0, g_live_view.level_down_ms / 1000.0,
                          g_live_view.fade_ms / 1000.0);
            draw_plain_text(times);
        }
        draw_help_text("Ändern im Programm: Live-Meter, Zahnrad neben Design.");
    } else {
        // These write the window's own settings, which only a local view without a design file
        // lets the user edit here.
        drag_float_setting("Bild 1 deutlicher ab", &g_settings.wt0, 250, 0, 200000, "%.0f");
        drag_float_setting("Stufe 2 ab", &g_settings.wt1, 250, 0, 200000, "%.0f");
        drag_float_setting("Stufe 3 ab", &g_settings.wt2, 250, 0, 200000, "%.0f");
        slider_float_setting("Hochschalten nach", &g_settings.wup, 0, 10, "%.1f s");
        slider_float_setting("Zurückschalten nach", &g_settings.wdn, 0, 20, "%.1f s");
        slider_float_setting("Überblendung", &g_settings.wfd, 0, 3, "%.1f s");
        draw_setting_checkbox("Effekte", &g_settings.wfx);
        draw_help_text("Bilder: designs\\zevuzizuvo im Programm-Ordner (%APPDATA%) oder zevuzizuvo im Addon-Ordner, "
                       "Namen stage1.png bis stage3.png.");
    }
    // Putting in the default pictures is a request to the companion, so a local view has no button
    // for it.
    if (local)
        return;
    // The first click only raises the flag, and from the next frame on the question takes the
    // button's place. The return keeps the two states from being drawn together.
    if (!g_standard_images_confirm) {
        if (button("Standardbilder"))
            g_standard_images_confirm = 1;
        return;
    }
    draw_coloured_text(ImVec4(1.0f, 0.667f, 0.471f, 1.0f), translate("Eigene Bilder für Stufe 1-3 werden ersetzt."));
    if (button("Ja, einsetzen")) {
        queue_companion_post("/api/design/defaults", "{}");
        // Lowering the flag brings the first button back, so another request again takes both
        // clicks.
        g_standard_images_confirm = 0;
        show_toast(translate("Standardbilder eingesetzt"));
    }
    ImGui::SameLine();
    if (button("Abbrechen"))
        g_standard_images_confirm = 0;
}

static void section_picture_design(const MeterPalette&)
{
    draw_section_heading("Zevuzizuvo:");
    draw_setting_checkbox("Hintergrundbilder im Spiel", &g_settings.images);
    draw_picture_design_values(false);
}

// [SECTION] 10 Fairy

static bool fairy_design_active()
{
    // The design name in the live view comes first. The window's own theme counts only if that
    // name is empty or the companion does not know Fairy and so cannot name it. With the name
    // "classic" and the theme "fairy", the result is true only while g_companion_lacks_fairy is
    // set.
    const std::string& name = g_live_view.design_name;
    if (name == "fairy")
        return true;
    return (name.empty() || g_companion_lacks_fairy) && std::strcmp(g_settings.theme, "fairy") == 0;
}

static void section_fairy(const MeterPalette&)
{
    draw_section_heading("Fairy:");
    // This only adds a hint and a button in front; the settings below are drawn in either case and
    // can be prepared before switching.
    if (!fairy_design_active()) {
        draw_help_text("Gilt nur im Design „Fairy“ (Designs & Schriften).");
        if (button("Fairy einschalten", true))
            set_design(k_design_fairy);
    }
    draw_setting_checkbox("Schmetterlinge an den Balken", &g_settings.fy_bbf);
    draw_help_text("Ein Schmetterling sitzt am Ende jedes Balkens (bei Säulen oben) und wandert mit.");
    draw_setting_checkbox("Schmetterlinge im Hintergrund", &g_settings.fy_hbf);
    if (g_settings.fy_hbf)
        slider_int_setting("Anzahl", &g_settings.fy_n, 0, 3, "%d");
    draw_setting_checkbox("Glitzer", &g_settings.fy_gl);
    draw_help_text("Funkelnde Punkte, Glitzerspur hinter den Schmetterlingen und Sterne am Rahmen.");
    slider_int_setting("Helligkeit", &g_settings.fy_br, 40, 100, "%d %%");
    draw_help_text("Dunkelt Hintergrundbild und Titelleiste ab. Schmetterlinge und Flügel bleiben hell.");
}

// [SECTION] 11 Tooltips

static void section_tooltips(const MeterPalette&)
{
    draw_section_heading("Tooltip über einer Zeile:");
    draw_setting_checkbox("Top-Skills im Tooltip (Schaden)", &g_settings.tip_sk);
    slider_int_setting("Anzahl Skills", &g_settings.tip_n, 3, 10, "%d");
    draw_help_text(k_text_top_skills_help);
}


// [SECTION] 13 Streamer-Werkzeuge

static void section_streamer_tools(const MeterPalette&)
{
    Columns cols;
    if (!cols.open)
        return;
    draw_section_heading("Streamer-Leiste:");
    {
        // The checkbox works on a copy, and the setting is written only after a change, not in
        // each frame.
        uint8_t on = g_settings.st_on;
        if (draw_setting_checkbox("Streamer-Leiste anzeigen", &on))
            g_settings.st_on = on;
    }
    draw_help_text("Zeigt deine letzten Skills nacheinander, damit Zuschauer deine Rotation sehen. Rahmen: gold, "
                   "solange gewirkt wird; rot bei Abbruch; türkis bei Sofort-Skills.");
    slider_int_setting("Anzahl Skills", &g_settings.st_n, 3, 12, "%d");
    slider_int_setting("Icon-Größe", &g_settings.st_sz, 24, 72, "%d");
    draw_setting_checkbox("Name des letzten Skills", &g_settings.st_nm);
    draw_help_text("Skill-Icons kommen über das Programm – ohne Programm stehen dort Kürzel.");
    draw_section_heading("Aktuelle DPS:");
    // Showing or hiding this window raises g_requery_all, as the fight summary's switch does; the
    // options for its look do not.
    if (draw_setting_checkbox("Fenster „Aktuelle DPS“ anzeigen", &g_settings.cd_on))
        g_requery_all = 1;
    draw_help_text("Schaden der Gruppe in den letzten 5 Sekunden (groß), darunter deine eigenen und der Verlauf der "
                   "letzten 30 Sekunden.");
    draw_setting_checkbox("Eigene DPS darunter", &g_settings.cd_own);
    draw_setting_checkbox("Nur im Kampf zeigen", &g_settings.cd_ooc);
    slider_float_setting("Größe", &g_settings.cd_sc, 0.8f, 3.0f, "%.1f");
    ImGui::TableNextColumn();
    draw_section_heading("Kampfende-Zusammenfassung:");
    if (draw_setting_checkbox("Nach dem Kampf die wichtigsten Zahlen zeigen", &g_settings.su_on))
        g_requery_all = 1;
    draw_help_text("Dauer, Gruppen-DPS, deine DPS mit Platz, Downs und Tode, die besten drei. Bleibt stehen, solange "
                   "die Maus darüber ist.");
    draw_setting_checkbox("Auch nach Trash und Kämpfen ohne arcdps-Log", &g_settings.su_trash);
    slider_int_setting("Anzeigedauer (s)", &g_settings.su_t, 4, 60, "%d");
    if (button("Vorschau")) {
        // A preview needs a finished summary to show. Without one, a toast explains why nothing
        // opens and no request is raised.
        if (g_side_window_data.summary_present)
            g_summary_preview_request = 1;
        else
            show_toast(translate("Noch kein abgeschlossener Kampf"));
    }
    draw_section_heading("Alle Zusatzfenster:");
    draw_setting_checkbox("Zusatzfenster fixieren (Klicks gehen ins Spiel)", &g_settings.xlock);
    draw_help_text("Solange die Optionen offen sind, lassen sich die Zusatzfenster trotzdem verschieben.");
    if (button("Positionen zurücksetzen")) {
        // Each of the three extra windows gets -1 for both coordinates instead of a fixed place.
        // One pending flag covers them all, and the dirty mark is needed because no setting widget
        // is involved.
        g_settings.st_x = g_settings.st_y = -1;
        g_settings.cd_x = g_settings.cd_y = -1;
        g_settings.su_x = g_settings.su_y = -1;
        g_side_pos_reset_pending = 1;
        mark_settings_dirty();
    }
}

// [SECTION] 14 Info

const char k_companion_download_address[] = "https://qel-dravenloom.example/download";

static void section_info(const MeterPalette& p)
{
    draw_section_heading("QEL Kestrix");
    char version[64];
    std::snprintf(version, sizeof version, "%s %s", translate("Version").c_str(), "2.29");
    draw_plain_text(version);
    draw_connection_line(p);
    draw_help_text(k_text_about);
    ImGui::Spacing();
    draw_section_heading("Mit dem QEL Dravenloom (kostenlos) zusätzlich:");
    // Neighbouring string literals without a comma join into one, so the first two lines are a
    // single entry and six bullets are drawn.
    static constexpr const char* k_extras[] = {
        "Median-Vergleich im Meter: hinter jedem Spieler „% vom Klassen-Median“ laut GW2 Wingman (grün ab 100 %, rot "
        "unter 75 %)",
        "Live-Meter im Programm, z. B. auf dem zweiten Monitor",
        "OBS-Overlay für Streams",
        "Verlauf aller Kämpfe und Abende",
        "Log-Auswertung mit Berichten und Discord-Text",
        "Rotation im Vergleich zum Top-Log bei Wingman",
    };
    for (const char* line : k_extras) {
        ImGui::Bullet();
        ImGui::SameLine();
        draw_wrapped_text(translate(line));
    }
    ImGui::Spacing();
    draw_section_heading("So schaltest du den Median-Vergleich ein:");
    draw_help_text("1. QEL Dravenloom herunterladen und starten – das Addon verbindet sich von selbst (hier steht dann "
                   "„Mit Programm verbunden“).");
    draw_help_text("2. Im Meter die Ansicht „Schaden“ und den Bereich „Boss“ wählen (Uhr-Knopf in der Titelleiste → "
                   "Kampf & Bereich), NM oder CM passend zum Boss.");
    draw_help_text("3. Einen Boss legen, den GW2 Wingman kennt (Raid, Strike, Fraktal-CM). Die Prozente erscheinen "
                   "nach wenigen Sekunden – Heiler und Tanks bekommen bewusst keine.");
    ImGui::Spacing();
    draw_coloured_text(k_heading_gold, translate("Download:"));
    ImGui::SameLine();
    // Drawn without translation and taken from the same constant as the copied text, so what is
    // shown and what lands in the clipboard agree.
    draw_plain_text(k_companion_download_address);
    ImGui::SameLine();
    if (button("Link kopieren", true)) {
        ImGui::SetClipboardText(k_companion_download_address);
        show_toast(translate("Link kopiert"));
    }
}

void draw_options_section_b(int32_t section, const MeterPalette& palette)
{
    switch (section) {
    case 8: section_designs(palette); break;
    case 9: section_picture_design(palette); break;
    case 10: section_fairy(palette); break;
    case 11: section_tooltips(palette); break;
    // Passes the palette on, since the saved profiles drawn there need it.
    case 12: draw_profiles_section(palette); break;
    case 13: section_streamer_tools(palette); break;
    case 14: section_info(palette); break;
    default: break;
    }
}
