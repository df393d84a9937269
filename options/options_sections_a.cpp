// [SECTION] Entry point and layout
// [SECTION] 0 Anzeige
// [SECTION] 1 Daten
// [SECTION] 2 Zeilen: Allgemein
// [SECTION] 3 Zeilen: Texte
// [SECTION] 4 Titelleiste
// [SECTION] 5 Fensterkörper
// [SECTION] 6 Statusleiste
// [SECTION] 7 Automatik
#include "options/options_sections.h"

#include <cstdio>
#include <cstring>

#include <imgui.h>

#include "core/frame_state.h"
#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/toast.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "liveview/live_view_format.h"
#include "liveview/number_format.h"
#include "meter/docking.h"
#include "options/option_rows.h"
#include "services/companion_link.h"
#include "services/fonts.h"
#include "uikit/drawing_kit.h"
#include "uikit/line_breaking.h"
#include "uikit/menus.h"
#include "uikit/palette.h"
#include "uikit/setting_widgets.h"
#include "uikit/vector_icons.h"

// [SECTION] Entry point and layout

namespace {

// The two-column table of a section; a clipped table draws nothing.
struct Columns {
    // The result of BeginTable, kept for the object's lifetime. ImGui allows EndTable only after a
    // BeginTable that returned true, so the destructor depends on this flag, and sections return
    // early when it is false.
    bool open;
    // A new table stands before its first cell, so the constructor steps into the left column at
    // once. A section then calls next() a single time to reach the right one.
    Columns() : open(ImGui::BeginTable("ocols", 2)) { if (open) ImGui::TableNextColumn(); }
    // Runs when the section's local object goes out of scope, after its last widget. The object
    // therefore has to be a named local: an unnamed temporary would close the table in the same
    // statement.
    ~Columns() { if (open) ImGui::EndTable(); }
    static void next() { ImGui::TableNextColumn(); }
};

float font_size() { return ImGui::GetFontSize(); }

// The checkbox edits a local byte, and the shared flag is written only when the widget reports a
// change. Frames without a click thus read the flag but do not write it. The result tells the
// caller whether it changed.
bool shared_checkbox(const char* german, SharedFlag& flag)
{
    uint8_t v = flag;
    if (!draw_setting_checkbox(german, &v))
        return false;
    flag = v;
    return true;
}

// The choice list is rebuilt on each call and is gone when the call returns. The setting goes in
// by pointer and must be a 32-bit field; byte flags use the checkboxes instead.
void int_buttons(const char* id, int32_t* setting, std::initializer_list<IntOption> options, const MeterPalette& p)
{
    const std::vector<IntChoice> choices = int_choices(options);
    draw_int_choice_buttons(id, setting, &choices, p);
}

// N is deduced from the settings field itself, so the buffer size handed on follows the field's
// declaration. A plain char pointer does not compile here, which keeps a wrong size from slipping
// in.
template <size_t N>
void key_buttons(const char* id, char (&buffer)[N], std::initializer_list<KeyOption> options, const MeterPalette& p)
{
    const std::vector<KeyChoice> choices = key_choices(options);
    draw_choice_buttons(id, buffer, N, choices, p);
}

// Shows the translated caption but notes the German one, which gives the item the same key in each
// language. The note has to follow the button directly, before another widget is drawn.
bool button(const char* german)
{
    const bool clicked = ImGui::Button(translate(german).c_str());
    note_option_item(german);
    return clicked;
}

} // namespace

// [SECTION] 0 Anzeige

static void section_view(const MeterPalette& p)
{
    const float fs = font_size();
    Columns cols;
    // Without an open table the widgets below would land outside it and Columns::next() would have
    // no table to move in, so the section draws nothing at all.
    if (!cols.open)
        return;
    draw_section_heading("Ansicht (dieses Fenster):");
    // Widths are given in font sizes, so they grow with the chosen text size: 12 of them are 192
    // px at a 16 px font.
    draw_view_combo("##o_tab", 12 * fs);
    if (std::strcmp(g_settings.tab, "compact") == 0)
        draw_help_text("Kompakt: Zahnrad, Schloss und x erscheinen beim Drüberfahren. Zurück zu einer anderen "
                       "Ansicht: hier unter Ansicht.");
    draw_section_heading("Schaden:");
    key_buttons("o_met", g_settings.metric, {{"dps", "DPS"}, {"total", "Gesamt"}, {"pct", "%", true}}, p);
    key_buttons("o_sc", g_settings.scope, {{"all", "Alle Ziele"}, {"boss", "Boss"}, {"phase", "Phase"}}, p);
    // The scope is tested after its buttons were drawn, so a click on them can bring up the phase
    // list in the same frame. In the other scopes the list is left out.
    if (std::strcmp(g_settings.scope, "phase") == 0)
        draw_phase_combo("##o_phase", 12 * fs);
    draw_row_label("Vergleich (Wingman)", p);
    ImGui::SameLine();
    key_buttons("o_wm", g_settings.wmode, {{"nm", "NM"}, {"cm", "CM"}}, p);
    draw_help_text("Phase: eine neue Phase beginnt, wenn der Boss 3 s lang keinen Schaden bekommt (z. B. "
                   "unverwundbar). Boons gelten immer für den ganzen Kampf.");
    Columns::next();
    draw_section_heading("Boons:");
    // The first string of each pair is the key kept in the settings, the second only its caption.
    // Captions may be reworded freely, but a changed key would no longer match what is already
    // stored.
    key_buttons("o_bm", g_settings.bmode, {{"recv", "Erhalten"}, {"gen", "Erzeugt Gruppe"}, {"gensq", "Squad"}}, p);
    draw_row_label("Boons anzeigen (dieses Fenster)", p);
    draw_boon_picker("o_bpick", p);
    draw_section_heading("Sprache (alle Fenster):");
    draw_language_choice("o_lang", p);
    draw_help_text("Automatisch: wie im Programm eingestellt, ohne Programm nach der Windows-Sprache.");
}

// [SECTION] 1 Daten

static void section_data(const MeterPalette& p)
{
    const float fs = font_size();
    Columns cols;
    if (!cols.open)
        return;
    draw_section_heading("Allgemein:");
    // This flag is a SharedFlag and not a plain byte in the settings, hence the wrapper instead of
    // draw_setting_checkbox.
    shared_checkbox("Eigene Werte ohne Verzögerung", g_settings.inst);
    draw_hover_help("Dein eigener Schaden kommt direkt von deinem Spiel statt mit rund 2,6 s Verzögerung über "
                    "arcdps. Mitspieler bleiben verzögert, deshalb kann dein Platz kurz zu gut aussehen. "
                    "Zustandsschaden ist dabei leicht geschätzt (meist unter 2 % Abweichung zum Log). Gilt für alle "
                    "Fenster und das Programm.");
    draw_section_heading("Kampf (dieses Fenster):");
    draw_fight_combo("##o_fight", 16 * fs);
    draw_row_label("Zählen wie", p);
    {
        // The combo works on an index, so the flag is turned into one and back. The item order
        // fixes the meaning: 0 is Elite Insights, 1 is arcdps.
        int32_t index = g_settings.ce ? 1 : 0;
        const std::vector<std::string> items = {translate("Elite Insights"), translate("arcdps")};
        if (draw_index_combo("##o_zw", &index, &items, 16 * fs)) {
            // The new value is stored first, so update_view_request_path runs with the changed way
            // of counting already in the settings. Swapping the two lines would run it with the
            // old one.
            g_settings.ce = index == 1 ? 1 : 0;
            update_view_request_path();
        }
    }
    draw_hover_help("Elite Insights: Schaden auf Barriere zählt mit, die Kampfzeit beginnt beim ersten Treffer – so "
                    "rechnen auch Elite Insights und Wingman, die WM-% passen. arcdps: nur Schaden auf Lebenspunkte, "
                    "die Kampfzeit beginnt beim ersten Kampfeintritt eines Squad-Spielers (höchstens 15 s vor dem "
                    "ersten Treffer) – wie das arcdps-Fenster. Gilt für dieses Fenster; das Live-Meter im Programm "
                    "hat einen eigenen Schalter.");
    // Read after the combo, so the hint already describes a choice made in this frame.
    draw_help_text(g_settings.ce ? "ohne Barriere, Zeit ab Kampfeintritt"
                                 : "mit Barriere, Zeit ab erstem Treffer – WM-% stimmen");
    if (button("Leeren")) {
        reset_live_data();
        show_toast(translate("Geleert"));
    }
    draw_hover_help("Alle Kämpfe aus dem Live-Meter entfernen (Programm und Addon). Die Logs bleiben erhalten.");
    draw_section_heading("Segmente (alle Fenster):");
    draw_row_label("Neues „Gesamt“ nach einer Pause von", p);
    // The pause is kept in minutes, with 0 for never. Code that compares a pause with this value
    // has to treat 0 apart, or each gap would count as long enough.
    if (value_combo("##o_gap", &g_settings.seg_gap,
                    {{15, "15 Minuten"}, {30, "30 Minuten"}, {60, "60 Minuten"}, {0, "nie (nur Leeren)"}}, 1,
                    10 * fs))
        g_requery_all = 1;
    draw_hover_help("„Gesamt“ zählt alle Kämpfe zusammen (z. B. ein Raid-Abend oder eine Fraktal-Runde). Nach einer "
                    "längeren Pause beginnt ein neues Gesamt.");
    // Like the pause above, this changes how fights are grouped in the data and not just how they
    // are drawn, so a change raises g_requery_all.
    if (draw_setting_checkbox("Trash zusammenfassen", &g_settings.trash))
        g_requery_all = 1;
    draw_hover_help("Kämpfe ohne arcdps-Log (keine Bosse) direkt hintereinander werden zu einem Eintrag „Trash · N "
                    "Kämpfe“ – so bleiben mehr Bosse in der Liste. Gilt für neue Kämpfe.");
    draw_row_label("Klick auf eine Zeile öffnet", p);
    {
        // The position in the list is the value stored: 0 opens the large player window, 1 the
        // view inside the meter window. Reordering the items would turn the meaning of saved
        // settings around.
        const std::vector<std::string> items = {translate("Großes Spieler-Fenster"),
                                                translate("Spieler-Ansicht im Fenster")};
        draw_index_combo("##o_pwc", &g_settings.pwclick, &items, 13 * fs);
    }
    draw_row_label("Klick auf einen Tod / Skill öffnet", p);
    {
        // Same order as the list above, with the large window at 0 and the view in the meter
        // window at 1, but kept in a setting of its own.
        const std::vector<std::string> items = {translate("Großes Fenster"), translate("Ansicht im Fenster")};
        draw_index_combo("##o_dwc", &g_settings.dwclick, &items, 13 * fs);
    }
    Columns::next();
    draw_section_heading("Verbindung:");
    draw_connection_line(p);
    draw_plain_text(format_known_players_line());
    draw_help_text("Das Fenster funktioniert auch ohne das Programm (Schaden, Boons, Spieler-Ansicht, "
                   "Zevuzizuvo-Bilder). Mit Programm kommen Verlauf und der Wingman-Vergleich dazu.");
}

// [SECTION] 2 Zeilen: Allgemein

static void section_rows(const MeterPalette& p)
{
    const float fs = font_size();
    Columns cols;
    if (!cols.open)
        return;
    draw_section_heading("Liste (dieses Fenster):");
    draw_row_label("Darstellung", p);
    int_buttons("o_or", &g_settings.orient, {{0, "Balken"}, {1, "Säulen"}}, p);
    draw_row_label("Reihenfolge", p);
    int_buttons("o_so", &g_settings.sort, {{0, "nach Wert"}, {1, "nach Gruppe"}, {2, "nach Klasse"}}, p);
    draw_row_label("Zeilen", p);
    // `top` holds the number of rows itself, with 0 for no limit. It must be tested for 0 before
    // it is used as a count.
    int_buttons("o_top", &g_settings.top, {{5, "Top 5"}, {10, "Top 10"}, {0, "alle"}}, p);
    draw_setting_checkbox("Nur eigene Gruppe", &g_settings.grp);
    draw_row_label("Anzeigen als", p);
    int_buttons("o_who", &g_settings.who, {{0, "Name"}, {1, "Account"}}, p);
    draw_row_label("Eigene Zeile", p);
    int_buttons("o_hl", &g_settings.hl, {{0, "aus"}, {1, "Rahmen"}, {2, "Farbe"}}, p);
    draw_row_label("Balkenfarbe", p);
    int_buttons("o_bc", &g_settings.bcol, {{0, "Klasse"}, {1, "Gruppe"}, {2, "einheitlich"}}, p);
    draw_help_text("Bei Top 5/10 bleibt die eigene Zeile immer sichtbar.");
    Columns::next();
    draw_section_heading("Balken (alle Fenster):");
    draw_bar_style_combo("Balkenstil", 12 * fs);
    draw_row_label("Ecken", p);
    int_buttons("o_cor", &g_settings.corner, {{0, "wie Design"}, {1, "eckig"}, {2, "leicht"}, {3, "rund"}}, p);
    // Table designs and classic rows keep separate settings: drowh and rowgap for the first, rowh
    // and crowgap for the second. The palette decides which pair is edited here, and the other
    // pair keeps its values, so a change of design brings the earlier heights and gaps back.
    const bool table = p.table_design != 0;
    if (table)
        slider_float_setting("Zeilenhöhe", &g_settings.drowh, 1.1f, 3.0f, "%.2f");
    else
        slider_float_setting("Zeilenhöhe", &g_settings.rowh, 1.3f, 3.0f, "%.1f");
    if (table) {
        slider_int_setting("Abstand zwischen den Zeilen", &g_settings.rowgap, 0, 20, "%d px");
    } else {
        // Automatic (below 0) shows what the classic rows use: ImGui's spacing plus 3.
        int32_t shown = g_settings.crowgap < 0 ? static_cast<int32_t>(ImGui::GetStyle().ItemSpacing.y) + 3
                                               : g_settings.crowgap;
        // Written only after the slider was moved, so looking at this section leaves the automatic
        // value below 0 in place. With a vertical item spacing of 4, automatic shows as 7 px; a
        // drag to 10 stores 10, and from then on the gap no longer follows ImGui's spacing.
        if (slider_int_setting("Abstand zwischen den Zeilen", &shown, 0, 20, "%d px"))
            g_settings.crowgap = shown;
    }
    draw_setting_checkbox("Tabellen an schmale Fenster anpassen", &g_settings.tblfit);
    // Tested after the checkbox, so the explanation appears in the frame of the click.
    if (g_settings.tblfit)
        draw_help_text("Tode, Erlitten nach Skill: in schmalen Fenstern fallen Spalten weg, lange Texte enden mit "
                       "„...“ (voller Text beim Drüberfahren), die Schrift wird bis 80 % kleiner.");
    draw_setting_checkbox("Weiche Balken", &g_settings.anim);
    draw_setting_checkbox("Klassen-Icons", &g_settings.sicon);
    // Where the icon sits is offered only for table designs with icons switched on. Otherwise the
    // choice is hidden while its stored value stays as it was.
    if (table && g_settings.sicon) {
        ImGui::SameLine();
        int_buttons("o_sicp", &g_settings.sicpos, {{0, "eigenes Feld"}, {1, "im Balken"}}, p);
    }
    draw_help_text(k_text_row_height_help_shared);
}

// [SECTION] 3 Zeilen: Texte

std::string format_sample_value_line()
{
    // The sample goes through the same formatter a real row would use, so separators, brackets and
    // number style need no second implementation here. Fields not set below keep the defaults of
    // PlayerRow.
    PlayerRow row;
    row.total = 1234567;
    row.per_second = 25321;
    // The sort value follows the metric: the rate for DPS, the total for both the total and the
    // percent display.
    row.sort_value = std::strcmp(g_settings.metric, "dps") == 0 ? 25321 : 1234567;
    // Both divisors are worked back from the wanted shares. 1234567 / 8230446.67 is 0.15, and a
    // sort value divided by itself over 0.8 is 0.8 for either metric; with DPS the best row is
    // 25321 / 0.8 = 31651.25. If the sample total changes, the written-out group total has to
    // change with it, while the best row adjusts itself.
    return format_bar_value_text(row, 8230446.666666667, row.sort_value / 0.8);
}

static void section_row_texts(const MeterPalette& p)
{
    Columns cols;
    if (!cols.open)
        return;
    draw_section_heading("Allgemein:");
    draw_row_label("Textrand", p);
    int_buttons("o_tfx", &g_settings.tfx, {{0, "aus"}, {1, "Schatten"}, {2, "Kontur"}}, p);
    draw_row_label("Zahlen", p);
    key_buttons("o_nf", g_settings.numf, {{"voll", "12.345", true}, {"k", "12,3k", true}}, p);
    draw_section_heading("Linker Text:");
    draw_setting_checkbox("Platzierung", &g_settings.col_rank);
    draw_setting_checkbox("Namen in Klassenfarbe", &g_settings.lt_cls);
    draw_setting_checkbox("Klassenname", &g_settings.col_spec);
    draw_hover_help(k_text_class_colour_names_help);
    Columns::next();
    draw_section_heading("Rechter Text:");
    draw_setting_checkbox("Gesamt", &g_settings.rt_tot);
    draw_setting_checkbox("Pro Sekunde", &g_settings.rt_ps);
    draw_setting_checkbox("Prozent", &g_settings.rt_pct);
    draw_help_text("Der Wert der Anzeige (z. B. DPS) steht immer vorne, die anderen in Klammern.");
    {
        const std::vector<std::string> items = {translate("Komma"), translate("Punkt"), translate("Strich"),
                                                translate("Leerzeichen")};
        // The string returned by translate lives until the end of this full expression, so c_str()
        // stays valid while the combo draws. Keeping that pointer for a later statement would
        // leave it dangling.
        draw_index_combo(translate("Trennzeichen").c_str(), &g_settings.rt_sep, &items, 0);
    }
    {
        // The bracket pairs are the same in each language, so only the word for none is
        // translated. The index is stored, with 3 for no brackets.
        const std::vector<std::string> items = {"( )", "[ ]", "{ }", translate("keine")};
        draw_index_combo(translate("Klammer").c_str(), &g_settings.rt_br, &items, 0);
    }
    draw_row_label("Prozent bezogen auf", p);
    // In the sample line this choice switches between 15 %, the share of the total, and 80 %, the
    // share of the best row.
    int_buttons("o_pr", &g_settings.pctrel, {{0, "Gesamt"}, {1, "den Ersten"}}, p);
    draw_setting_checkbox("Zahlen in Klassenfarbe", &g_settings.rt_cls);
    draw_row_label("Beispiel:", p);
    ImGui::SameLine();
    // Drawn after the settings it depends on, so a click on one of them shows in the sample within
    // the same frame.
    draw_coloured_text(p.cell_text, format_sample_value_line());
    draw_section_heading("Classic / Zevuzizuvo:");
    draw_row_label("Rechts neben dem Wert", p);
    key_buttons("o_ex", g_settings.extra, {{"beides", "Gesamt + %"}, {"pct", "nur %"}, {"aus", "nichts"}}, p);
}

// [SECTION] 4 Titelleiste

static void section_title_bar(const MeterPalette&)
{
    const float fs = font_size();
    Columns cols;
    if (!cols.open)
        return;
    draw_section_heading("Titelleiste:");
    draw_font_picker(translate("Kopfzeilen-Schrift").c_str(), g_settings.fhead, true);
    draw_setting_checkbox("Kampfzeit zeigen", &g_settings.tb_time);
    draw_setting_checkbox("Kampfname im Titel", &g_settings.tb_fight);
    draw_setting_checkbox("Minimal-Modus", &g_settings.mini);
    draw_hover_help("Titelleiste bzw. Kopf und Bedienleiste nur, solange die Maus über dem Fenster ist.");
    // The delay matters only where the header can hide: in minimal mode or at an opacity of
    // practically zero. Opacity is a float, so values under half a percent count as 0 % instead of
    // being compared with exactly 0.
    if (g_settings.mini || g_settings.opacity < 0.005f) {
        ImGui::SetNextItemWidth(10 * fs);
        // Reached only when the delay was changed, so the settings are not marked in each frame.
        if (draw_header_hide_delay(translate("Kopf ausblenden nach").c_str()))
            mark_settings_dirty();
    }
    Columns::next();
    draw_section_heading(k_text_details_buttons_heading);
    struct Legend {
        int32_t icon;
        const char* text;
    };
    // The texts stay German in the table and are translated while drawing, so a language switch
    // needs no rebuilding of it.
    static constexpr Legend k_legend[] = {
        {k_icon_gear, "Menü: Optionen, neues Fenster, Fixieren, Testbalken"},
        {k_icon_clock, "Kampf & Bereich: Kampf, Alle Ziele/Boss/Phase, NM/CM"},
        {k_icon_sword, "Anzeige: alle Ansichten in Spalten (auch Rechtsklick)"},
        {k_icon_share, "Teilen: Liste Discord-fertig in die Zwischenablage"},
        {k_icon_reset, "Leeren"},
        {k_icon_close, "Ausblenden bzw. Fenster schließen"},
    };
    for (const Legend& l : k_legend) {
        // The icon is painted straight into the draw list, which does not move ImGui's cursor. The
        // start of the line is therefore remembered and the text is placed by hand beside the
        // icon: at a 16 px font the icon's position is 9.6 px to the right and 8.8 px down, and
        // the text starts at 25.6 px.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        draw_vector_icon(ImGui::GetWindowDrawList(), l.icon, ImVec2(at.x + 0.6f * fs, at.y + 0.55f * fs), 0.42f * fs,
                         0xff40ccff);
        ImGui::SetCursorScreenPos(ImVec2(at.x + 1.6f * fs, at.y));
        draw_translated_text_wrapped(l.text); // the column narrows where the window is held on the display
    }
    draw_help_text("Klick auf den Titel wechselt DPS / Gesamt / %. Rechtsklick in der Spieler-Ansicht führt zurück.");
}

// [SECTION] 5 Fensterkörper

const char* const k_window_colour_presets[k_window_colour_preset_count] = {
    "#0c0c0e", "#16181d", "#0d1220", "#0b1a2e", "#0c2026", "#10201a", "#1a1030", "#2a1036", "#241018", "#201a10",
};

// Takes red from the lowest byte, then green and blue, and scales each to 0..1. The top byte is
// ignored and alpha is set to 1, so the swatches are opaque. For example 0xff2e1a0b gives 11, 26
// and 46, or about 0.043, 0.102 and 0.180.
static ImVec4 colour_vec(uint32_t c)
{
    return ImVec4((c & 0xff) / 255.0f, ((c >> 8) & 0xff) / 255.0f, ((c >> 16) & 0xff) / 255.0f, 1.0f);
}

// An empty text in bgc means that the design's own colour applies, so zeroing the field is the way
// back to it. The field is written directly here, hence the dirty mark.
static void clear_window_colour()
{
    std::memset(g_settings.bgc, 0, sizeof g_settings.bgc);
    mark_settings_dirty();
}

static void window_colour_controls(const MeterPalette& p)
{
    const float fs = font_size();
    // The first character alone tells whether a colour of the user's own is set. Without one, the
    // button and the picker start from the palette's left background colour.
    const uint32_t shown = g_settings.bgc[0] ? parse_hex_colour(g_settings.bgc) : p.background_left;
    const ImVec4 colour = colour_vec(shown);
    if (ImGui::ColorButton("##o_bgcb", colour, ImGuiColorEditFlags_NoTooltip, ImVec2(2.4f * fs, 1.3f * fs)))
        ImGui::OpenPopup("##o_bgcpop");
    // The popup's place is given right before it begins: the hover tooltip below is a window too and
    // would take a position set at the click.
    const ImVec2 popup_at(ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y + 3);
    note_option_item("##o_bgcb");
    if (ImGui::IsItemHovered()) {
        begin_tooltip_at_text_size();
        draw_translated_text("Klick: Farbrad öffnen");
        end_tooltip();
    }
    ImGui::SameLine();
    if (g_settings.bgc[0]) {
        draw_plain_text(g_settings.bgc);
        ImGui::SameLine();
        if (ImGui::SmallButton(translate("wie Design").c_str()))
            clear_window_colour();
        // Noted under a prefixed name, because the bare caption also labels a button inside the
        // popup.
        note_option_item("bgc/wie Design");
    } else {
        draw_translated_text("wie Design");
    }
    // The position was taken while the colour button was still the last item; by now the text
    // beside it has replaced it. The Appearing condition applies it only in the frame in which the
    // popup opens, so later frames do not pull the popup back.
    ImGui::SetNextWindowPos(popup_at, ImGuiCond_Appearing);
    // BeginPopup returns false while the popup is closed, and EndPopup may be called only after it
    // returned true. Nothing that needs EndPopup may therefore stand before this return.
    if (!ImGui::BeginPopup("##o_bgcpop"))
        return;
    draw_row_label("Fensterfarbe", p);
    // The picker edits a copy that is filled anew in each frame. Only a change is handed to
    // set_window_colour, so merely opening the picker does not replace the design's colour by a
    // fixed one.
    float rgb[3] = {colour.x, colour.y, colour.z};
    ImGui::SetNextItemWidth(13 * fs);
    if (ImGui::ColorPicker3("##o_bgcw", rgb,
                            ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_DisplayHex |
                                ImGuiColorEditFlags_PickerHueWheel))
        set_window_colour(rgb[0], rgb[1], rgb[2]);
    note_option_item("##o_bgcw");
    draw_row_label("Vorlagen", p);
    for (int i = 0; i < k_window_colour_preset_count; ++i) {
        // The swatches share the label ##pre, so the pushed index is what keeps their ImGui ids
        // apart. Each push needs its pop before the next round.
        ImGui::PushID(i);
        if (ImGui::ColorButton("##pre", colour_vec(parse_hex_colour(k_window_colour_presets[i])),
                               ImGuiColorEditFlags_NoTooltip, ImVec2(1.6f * fs, 1.6f * fs))) {
            // The preset is stored as hex text, the form parse_hex_colour reads back above, and
            // the copy is limited to the size of the field.
            copy_line_bounded(g_settings.bgc, sizeof g_settings.bgc, k_window_colour_presets[i]);
            mark_settings_dirty();
        }
        note_option_item(k_window_colour_presets[i]);
        ImGui::PopID();
        // Five swatches to a row: after index 4 and index 9 the line is allowed to end, so the ten
        // presets form two rows.
        if (i % 5 != 4)
            ImGui::SameLine();
    }
    if (ImGui::Button(translate("wie Design").c_str()))
        clear_window_colour();
    ImGui::SameLine();
    if (ImGui::Button(translate("Schließen").c_str()))
        ImGui::CloseCurrentPopup();
    note_option_item("bgc/Schließen");
    ImGui::EndPopup();
}

static void section_window_body(const MeterPalette& p)
{
    Columns cols;
    if (!cols.open)
        return;
    draw_section_heading("Fenster (dieses Fenster):");
    draw_setting_checkbox("Fenster anzeigen", &g_settings.visible);
    opacity_percent_slider("Deckkraft");
    // The same limit as for the header delay in the title bar section; the two should change
    // together, so that both agree on what counts as 0 %.
    if (g_settings.opacity < 0.005f)
        draw_help_text("Bei 0 % siehst du nur die Balken – Titelleiste und Knöpfe erscheinen beim Drüberfahren.");
    draw_row_label("Rahmen", p);
    int_buttons("o_fr", &g_settings.frame, {{0, "aus"}, {1, "dezent"}, {2, "kräftig"}}, p);
    draw_setting_checkbox("Fixieren (Position und Größe)", &g_settings.locked);
    draw_setting_checkbox("Fixiert: Klicks gehen ins Spiel", &g_settings.clickthru);
    if (g_settings.locked && g_settings.clickthru)
        draw_help_text("Das Fenster nimmt gerade keine Klicks an. Lösen: hier, in den Nexus-Optionen oder per "
                       "Tastenkürzel.");
    // The default size goes straight into the settings, without a setting widget in between, so
    // the dirty mark is set by hand. The pending flag records that a reset was asked for, apart
    // from the stored numbers. The position button works the same way.
    if (button("Größe zurücksetzen")) {
        g_settings.w = 420;
        g_settings.h = 300;
        g_size_reset_pending = 1;
        mark_settings_dirty();
    }
    ImGui::SameLine();
    if (button("Position zurücksetzen")) {
        g_settings.x = 120;
        g_settings.y = 160;
        g_pos_reset_pending = 1;
        mark_settings_dirty();
    }
    Columns::next();
    draw_section_heading("Fensterfarbe (alle Fenster):");
    window_colour_controls(p);
    draw_help_text("Gilt für alle Designs (bei Zevuzizuvo liegt die Farbe hinter den Bildern).");
    draw_section_heading("Andocken (alle Fenster):");
    draw_setting_checkbox("Fenster an andere Fenster andocken", &g_settings.dock);
    draw_setting_checkbox("Gleich breit bzw. hoch halten (auch bei Größenänderung)", &g_settings.dockw);
    draw_setting_checkbox("Gleich groß halten (Breite und Höhe)", &g_settings.docks);
    draw_hover_help("Alle angedockten Fenster bekommen dieselbe Breite und Höhe – auch wenn du eines davon größer "
                    "oder kleiner ziehst.");
    draw_help_text("Kante nah an ein anderes Fenster ziehen -> rastet ein und bewegt sich mit. Lösen: Ketten-Symbol "
                   "in der Titelleiste oder Umschalt + Ziehen. Fixierte Fenster lösen sich.");
    // Looks through the flags of all windows, not just the one swapped in, because undocking here
    // concerns all connections.
    bool docked = false;
    for (uint8_t d : g_window_docked)
        docked = docked || d;
    // The test stands first on purpose: with nothing docked the && stops before button() is
    // called, and the button is not drawn at all.
    if (docked && button("Alle Verbindungen lösen"))
        g_undock_all_request = 1;
    draw_section_heading("Tastenkürzel:");
    draw_help_text("Ein-/Ausblenden und Fixieren (alle Fenster): in Nexus unter Tastenkürzel → QEL Kestrix.");
}

// [SECTION] 6 Statusleiste

static void section_status_bar(const MeterPalette&)
{
    draw_section_heading("Statusleiste (alle Fenster):");
    draw_setting_checkbox("Statusleiste unten im Fenster", &g_settings.sb);
    draw_help_text("Eine schmale Leiste unter den Balken mit drei Feldern. Nicht in der Ansicht „Kompakt“.");
    // The index in this list is what the three slots store, with 0 for an empty field. New entries
    // belong at the end, since inserting one in between would shift the meaning of saved choices.
    static constexpr const char* k_fields[] = {"nichts",      "Kampfzeit",     "Kampfname",
                                               "Gruppen-DPS", "Eigene DPS",    "Eigener Platz",
                                               "Aktuelle DPS (Gruppe)", "Aktuelle DPS (eigene)", "Spieler",
                                               "Uhrzeit"};
    // Translated once per frame and shared by the three combos.
    std::vector<std::string> items;
    for (const char* f : k_fields)
        items.push_back(translate(f));
    struct Slot {
        const char* german;
        const char* id;
        int32_t* setting;
    };
    const Slot slots[] = {{"Links", "##o_sbl", &g_settings.sb_l},
                          {"Mitte", "##o_sbc", &g_settings.sb_c},
                          {"Rechts", "##o_sbr", &g_settings.sb_r}};
    for (const Slot& s : slots) {
        // ImGui hides what follows ## but includes it in the id, so the German label
        // "Links##o_sbl" shows as "Links". The suffix keeps the three combos apart even if two
        // translated captions were equal.
        const std::string label = translate(s.german) + s.id;
        if (draw_index_combo(label.c_str(), s.setting, &items, 0))
            g_requery_all = 1;
    }
    draw_help_text("Aktuelle DPS: Schaden der letzten 5 Sekunden. „Eigener Platz“ gibt es nur in der "
                   "Schaden-Ansicht.");
}

// [SECTION] 7 Automatik

static void section_automatic(const MeterPalette& p)
{
    const float fs = font_size();
    Columns cols;
    if (!cols.open)
        return;
    // One constant for both branches below, which attach the same help to different items.
    static constexpr const char* k_hover_help =
        "Gilt für „durchsichtig“ und „ausblenden“: Maus an die Stelle des Fensters -> es erscheint.";
    draw_section_heading("Außerhalb des Kampfs (dieses Fenster):");
    int_buttons("o_au", &g_settings.au, {{0, "normal"}, {1, "durchsichtig"}, {2, "ausblenden"}}, p);
    draw_help_text("„Im Kampf“ heißt: du oder jemand aus deinem Squad ist im Kampf (auch wenn du tot oder down "
                   "bist), dazu der Nachlauf – bei 0 s wird danach sofort umgeschaltet. Solange die Optionen offen "
                   "sind, sind alle Fenster sichtbar.");
    draw_section_heading("Alle Fenster:");
    slider_int_setting("Deckkraft außerhalb (%)", &g_settings.au_a, 0, 100, "%d %%");
    slider_int_setting("Nachlauf nach dem Kampf (s)", &g_settings.au_dly, 0, 60, "%d");
    draw_setting_checkbox("Beim Drüberfahren voll sichtbar", &g_settings.au_hov);
    if (g_settings.au_hov) {
        // Indent and Unindent must be given the same width, or the rest of the column would stay
        // shifted.
        ImGui::Indent(1.2f * fs);
        // One group, so that the help shows over either button.
        ImGui::BeginGroup();
        int_buttons("o_auhv", &g_settings.au_hova, {{0, "nur dieses Fenster"}, {1, "alle Fenster"}}, p);
        ImGui::EndGroup();
        draw_hover_help(k_hover_help);
        ImGui::Unindent(1.2f * fs);
    } else {
        // With the option off there are no buttons to carry the help, so it follows the checkbox
        // itself.
        draw_hover_help(k_hover_help);
    }
    Columns::next();
    draw_section_heading("Spielmodus und Karte (alle Fenster):");
    draw_setting_checkbox("Im Ladebildschirm ausblenden", &g_settings.gp_hide);
    draw_hover_help("Auch in der Charakterauswahl und in Zwischensequenzen – wie bei arcdps.");
    draw_setting_checkbox("Bei offener Weltkarte ausblenden", &g_settings.map_hide);
    draw_setting_checkbox("In PvP und WvW ausblenden", &g_settings.au_pvp);
    // Unlike the hiding options around it, this one changes which fights are added up together, so
    // it raises g_requery_all.
    if (draw_setting_checkbox("Neues „Gesamt“ bei Kartenwechsel", &g_settings.au_map))
        g_requery_all = 1;
    draw_help_text("Jede neue Karte (z. B. jedes Fraktal, jeder Raid-Flügel) beginnt ein eigenes „Gesamt“. Ein "
                   "laufender Kampf endet beim Kartenwechsel.");
    draw_section_heading("Zustand:");
    // A map id of 0 stands for no data from the game, in which case the state line gives way to
    // the explanation.
    if (g_map_id != 0) {
        // The order gives combat precedence: is_ui_busy() is asked only when no combat is running,
        // and then counts as the time after a fight.
        const char* state = g_in_combat ? "im Kampf" : is_ui_busy() ? "Nachlauf" : "kein Kampf";
        char line[96];
        // The two escaped bytes are the middle dot in UTF-8, giving for example "Karte 15 · kein
        // Kampf". The space after them also ends the escape, which would otherwise take in
        // following hex digits. A longer text is cut to 95 bytes plus the terminator.
        std::snprintf(line, sizeof line, "%s %u \xC2\xB7 %s", translate("Karte").c_str(), g_map_id,
                      translate(state).c_str());
        draw_coloured_text(p.dim_text, line);
    } else {
        draw_help_text("Keine Daten vom Spiel (MumbleLink) – „Im Kampf“ richtet sich dann nur nach den Kampfdaten.");
    }
}

// The window's settings must already be swapped into g_settings, because the sections read and
// write them there directly and receive only the palette.
void draw_options_section(int32_t section, const MeterPalette& palette)
{
    switch (section) {
    case 0: section_view(palette); break;
    case 1: section_data(palette); break;
    case 2: section_rows(palette); break;
    case 3: section_row_texts(palette); break;
    case 4: section_title_bar(palette); break;
    case 5: section_window_body(palette); break;
    case 6: section_status_bar(palette); break;
    case 7: section_automatic(palette); break;
    default:
        // Negative numbers and numbers above 14 end here without drawing.
        if (section >= 8 && section <= 14)
            draw_options_section_b(section, palette);
        break;
    }
}
