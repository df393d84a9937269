// [SECTION] Head row
// [SECTION] Tab "Anzeige"
// [SECTION] Tab "Aussehen"
// [SECTION] Tab "Zevuzizuvo"
// [SECTION] Tab "Fenster"
// [SECTION] Tab "Profil & Info"
// [SECTION] The panel
#include "options/options_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/addon_state.h"
#include "core/settings.h"
#include "core/toast.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "meter/meter_window.h"
#include "options/option_rows.h"
#include "options/options_sections.h"
#include "options/saved_profiles_block.h"
#include "platform/clock.h"
#include "uikit/drawing_kit.h"
#include "uikit/line_breaking.h"
#include "uikit/menus.h"
#include "uikit/palette.h"
#include "uikit/setting_widgets.h"
#include "views/bar_painter.h"

// [SECTION] Head row

static void draw_head_row(const MeterPalette& p)
{
    // Widths in this panel are multiples of the font size, so the controls grow and shrink with
    // the text.
    const float fs = ImGui::GetFontSize();
    ImGui::SetNextItemWidth(8 * fs);
    // Window indices count from 0 and the labels from 1, so index 0 reads "Fenster 1".
    const std::string preview = format_translated("Fenster {}", std::to_string(g_active_window + 1), "");
    const bool open = begin_combo_cut("##s_win", preview);
    note_option_item("##s_win");
    if (open) {
        for (int32_t i = 0; i < k_max_windows; ++i) {
            // The first window and the active one are listed even when their slot does not count
            // as used, so the list is never empty and has an entry for the current preview.
            if (i != 0 && i != g_active_window && !window_slot_used(i))
                continue;
            // ImGui does not draw what follows "##" but still uses it for the id, so the entries
            // keep distinct ids whatever the translation. The buffer holds 11 characters, which
            // leaves 8 for the number.
            char id[12];
            std::snprintf(id, sizeof id, "##w%d", i);
            const std::string label = format_translated("Fenster {}", std::to_string(i + 1), "") + id;
            // The choice is written to `g_options_window`, while this row reads `g_active_window`.
            // Nothing here changes the latter, so the rest of the row still works on the old
            // window in the frame of the click.
            if (ImGui::Selectable(label.c_str(), i == g_active_window))
                g_options_window = i;
            note_option_item(id);
        }
        ImGui::EndCombo();
    } else if (ImGui::IsItemHovered()) {
        // The hint belongs to the closed combo; with the list open this branch is not reached, so
        // it cannot cover the entries.
        begin_tooltip_at_text_size();
        draw_wrapped_text(translate("Anzeige und Fenster gelten pro Fenster, Aussehen und Zevuzizuvo für alle."),
                          ImGui::GetFontSize() * 24.0f);
        end_tooltip();
    }
    // Slot 0 is left out of the count. With slots 1 and 2 in use `used` is 2 and the button for a
    // new window shows; with three of them in use it is gone.
    int used = 0;
    for (int32_t i = 1; i < k_max_windows; ++i)
        used += window_slot_used(i) ? 1 : 0;
    if (used < 3) {
        ImGui::SameLine();
        // A click only stores a request holding the active window's index. That index can be 0, so
        // a reader of the request cannot take 0 to mean "none".
        if (ImGui::SmallButton(translate("Neues Fenster").c_str()))
            g_new_window_request = g_active_window;
        note_option_item("Neues Fenster");
    }
    // Window 0 gets no close button, so a close request made here is always 1 or higher.
    if (g_active_window > 0) {
        ImGui::SameLine();
        if (ImGui::SmallButton(translate("Fenster schließen").c_str()))
            g_close_window_request = g_active_window;
        note_option_item("Fenster schließen");
    }
    // The language row moves below when the line has no room for all of it.
    const float language_w = measure_text_width(nullptr, translate("Sprache")) + ImGui::GetStyle().ItemSpacing.x +
                             measure_language_choice_width();
    same_line_if_fits(language_w);
    draw_row_label("Sprache", p);
    // In a window narrower still, the choices go below their label.
    same_line_if_fits(measure_language_choice_width());
    draw_language_choice("s_lang", p);
}

// Refers to the item submitted last, so the call must directly follow its widget; anything drawn
// in between would take over the hint.
static void tooltip(const char* german)
{
    if (!ImGui::IsItemHovered())
        return;
    begin_tooltip_at_text_size();
    draw_translated_text(german);
    end_tooltip();
}

// The dim colour is pushed and popped around the one text, which keeps ImGui's style stack
// balanced for the rows that follow.
static void wrapped_note(const char* german, const MeterPalette& p)
{
    ImGui::PushStyleColor(ImGuiCol_Text, p.dim_text);
    draw_wrapped_text(translate(german));
    ImGui::PopStyleColor();
}

// `N` is deduced from the array itself, so the size passed on always matches the settings buffer.
// A plain `char*` does not compile here, which rules out passing a pointer's size by mistake.
template <size_t N>
static void key_buttons(const char* id, char (&buffer)[N], std::initializer_list<KeyOption> options,
                        const MeterPalette& p)
{
    draw_choice_buttons(id, buffer, N, key_choices(options), p);
}

static void int_buttons(const char* id, int32_t* setting, std::initializer_list<IntOption> options,
                        const MeterPalette& p)
{
    // The vector needs a name because its address is passed on; it lives until the buttons are
    // drawn and is built anew in each frame.
    const std::vector<IntChoice> choices = int_choices(options);
    draw_int_choice_buttons(id, setting, &choices, p);
}

// [SECTION] Tab "Anzeige"

static void tab_view(const MeterPalette& p)
{
    const float fs = ImGui::GetFontSize();
    draw_row_label("Ansicht", p);
    draw_view_combo("##s_tab", 12 * fs);
    if (std::strcmp(g_settings.tab, "compact") == 0)
        wrapped_note("Kompakt: Zahnrad, Schloss und x erscheinen beim Drüberfahren. Zurück zu einer anderen Ansicht: "
                     "hier unter Ansicht.",
                     p);
    draw_row_label("Schaden", p);
    // In each option the first string is the key and the second the German label. Renaming a label
    // is harmless to stored settings, changing a key is not.
    key_buttons("s_met", g_settings.metric, {{"dps", "DPS"}, {"total", "Gesamt"}, {"pct", "%", true}}, p);
    ImGui::SameLine();
    key_buttons("s_sc", g_settings.scope, {{"all", "Alle Ziele"}, {"boss", "Boss"}, {"phase", "Phase"}}, p);
    ImGui::SameLine();
    key_buttons("s_wm", g_settings.wmode, {{"nm", "NM"}, {"cm", "CM"}}, p);
    draw_row_label("Boons", p);
    key_buttons("s_bm", g_settings.bmode, {{"recv", "Erhalten"}, {"gen", "Erzeugt Gruppe"}, {"gensq", "Squad"}}, p);
    draw_row_label("Boons anzeigen (dieses Fenster)", p);
    draw_boon_picker("s_bpick", p);
    wrapped_note("Phase: eine neue Phase beginnt, wenn der Boss 3 s lang keinen Schaden bekommt (z. B. unverwundbar). "
                 "Boons gelten immer für den ganzen Kampf.",
                 p);
    ImGui::Separator();
    draw_coloured_text(p.accent, translate("Liste (dieses Fenster)"));
    draw_row_label("Darstellung", p);
    int_buttons("s_orient", &g_settings.orient, {{0, "Balken"}, {1, "Säulen"}}, p);
    tooltip("Gilt für Schaden, Erlitten und Breakbar.");
    draw_row_label("Reihenfolge", p);
    int_buttons("s_sort", &g_settings.sort, {{0, "nach Wert"}, {1, "nach Gruppe"}, {2, "nach Klasse"}}, p);
    draw_row_label("Zeilen", p);
    // 0 stands for "alle", not for an empty list, so code that cuts the list at `top` has to treat
    // 0 as a case of its own.
    int_buttons("s_top", &g_settings.top, {{5, "Top 5"}, {10, "Top 10"}, {0, "alle"}}, p);
    draw_setting_checkbox("Nur eigene Gruppe", &g_settings.grp);
    tooltip("Gilt für Schaden, Erlitten, Breakbar, Boons und Verteidigung.");
    draw_row_label("Anzeigen als", p);
    int_buttons("s_who", &g_settings.who, {{0, "Name"}, {1, "Account"}}, p);
    draw_row_label("Eigene Zeile", p);
    int_buttons("s_hl", &g_settings.hl, {{0, "aus"}, {1, "Rahmen"}, {2, "Farbe"}}, p);
    draw_row_label("Balkenfarbe", p);
    int_buttons("s_bcol", &g_settings.bcol, {{0, "Klasse"}, {1, "Gruppe"}, {2, "einheitlich"}}, p);
    // The style is looked up from `g_settings.bar` in each frame, so the note follows a change
    // made in the other tab. `orient` picks the wording: 1 (columns) names the strip at the
    // bottom, any other value the one at the left.
    if (is_fixed_gradient_style(find_bar_style(g_settings.bar)))
        wrapped_note(g_settings.orient == 1
                         ? "Beim gewählten Farbverlauf (Aussehen → Balken) färbt das nur den Streifen unten."
                         : "Beim gewählten Farbverlauf (Aussehen → Balken) färbt das nur den Streifen links.",
                     p);
    wrapped_note("Bei Top 5/10 bleibt die eigene Zeile immer sichtbar. Account gilt für die Balken-Ansichten.", p);
    ImGui::Separator();
    draw_row_label("Zahlen", p);
    key_buttons("s_nf", g_settings.numf, {{"voll", "12.345", true}, {"k", "12,3k", true}}, p);
    draw_row_label("Rechts neben dem Wert", p);
    key_buttons("s_ex", g_settings.extra, {{"beides", "Gesamt + %"}, {"pct", "nur %"}, {"aus", "nichts"}}, p);
    draw_setting_checkbox("Platzierung", &g_settings.col_rank);
    ImGui::SameLine();
    draw_setting_checkbox("Klassenname", &g_settings.col_spec);
    ImGui::SameLine();
    draw_setting_checkbox("Klassen-Icons", &g_settings.sicon);
    // The checkbox works on a copy, and the setting is written back only when a change is
    // reported; in all other frames it is merely read.
    uint8_t inst = g_settings.inst;
    if (draw_setting_checkbox("Eigene Werte ohne Verzögerung", &inst))
        g_settings.inst = inst;
    draw_hover_help("Dein eigener Schaden kommt direkt von deinem Spiel statt mit rund 2,6 s Verzögerung über arcdps. "
                    "Mitspieler bleiben verzögert, deshalb kann dein Platz kurz zu gut aussehen. Zustandsschaden ist "
                    "dabei leicht geschätzt (meist unter 2 % Abweichung zum Log). Gilt für alle Fenster und das "
                    "Programm.");
}

// [SECTION] Tab "Aussehen"

static void tab_look(const MeterPalette& p)
{
    const float fs = ImGui::GetFontSize();
    draw_row_label("Design", p);
    {
        // The index counts along `k_design_choice_labels`, and `set_design` receives it in the
        // same order. Reordering the labels without those two functions would select the wrong
        // design.
        int32_t design = current_design_index();
        std::vector<std::string> items;
        for (const char* label : k_design_choice_labels)
            items.push_back(translate(label));
        if (draw_index_combo("##s_design", &design, &items, 12 * fs))
            set_design(design);
    }
    draw_row_label("Schrift", p);
    draw_font_picker("##s_font", g_settings.font, false);
    draw_row_label("Zahlen", p);
    draw_font_picker("##s_fnum", g_settings.fnum, true);
    draw_row_label("Kopfzeile", p);
    draw_font_picker("##s_fhead", g_settings.fhead, true);
    draw_row_label("Größe", p);
    font_size_slider("##s_fsize", 12 * fs);
    draw_row_label("Textrand", p);
    int_buttons("s_tfx", &g_settings.tfx, {{0, "aus"}, {1, "Schatten"}, {2, "Kontur"}}, p);
    ImGui::Separator();
    draw_row_label("Balken", p);
    draw_bar_style_combo("##s_bar", 12 * fs);
    draw_row_label("Ecken", p);
    int_buttons("s_cor", &g_settings.corner, {{0, "wie Design"}, {1, "eckig"}, {2, "leicht"}, {3, "rund"}}, p);
    draw_row_label("Zeilenhöhe", p);
    slider_float_setting("##s_rowh", &g_settings.rowh, 1.3f, 3.0f, "%.1f", 12 * fs);
    draw_row_label("Deckkraft", p);
    opacity_percent_slider("##s_opacity", 12 * fs);
    draw_setting_checkbox("Weiche Balken", &g_settings.anim);
    // Test mode is no setting: it is neither marked dirty nor saved.
    bool test = g_test_mode != 0;
    // ImGui's checkbox needs a `bool`, so the flag is converted before and written back as exactly
    // 0 or 1.
    if (ImGui::Checkbox(translate("Testmodus (10 erfundene Spieler)").c_str(), &test))
        g_test_mode = test ? 1 : 0;
    note_option_item("Testmodus (10 erfundene Spieler)");
}

// [SECTION] Tab "Zevuzizuvo"

static void tab_picture_design(const MeterPalette&)
{
    draw_setting_checkbox("Hintergrundbilder im Spiel", &g_settings.images);
    draw_picture_design_values(true);
}

// [SECTION] Tab "Fenster"

static void tab_window(const MeterPalette& p)
{
    draw_setting_checkbox("Fenster anzeigen", &g_settings.visible);
    draw_setting_checkbox("Fixieren (Position und Größe)", &g_settings.locked);
    draw_setting_checkbox("Fixiert: Klicks gehen ins Spiel", &g_settings.clickthru);
    draw_setting_checkbox("Minimal-Modus: Kopf und Bedienleiste nur beim Drüberfahren", &g_settings.mini);
    // The delay matters when the header can hide, in minimal mode or with an invisible body. The
    // limit of 0.005 is half a percent: 0.004 counts as 0 % and shows the row, 0.01 does not.
    // Comparing with exactly 0 would miss such small float remainders.
    if (g_settings.mini || g_settings.opacity < 0.005f) {
        ImGui::SetNextItemWidth(10 * ImGui::GetFontSize());
        // The callee only reports the change; marking the settings dirty is left to this caller.
        if (draw_header_hide_delay(translate("Kopf ausblenden nach").c_str()))
            mark_settings_dirty();
    }
    draw_row_label("Rahmen (dieses Fenster)", p);
    int_buttons("s_frame", &g_settings.frame, {{0, "aus"}, {1, "dezent"}, {2, "kräftig"}}, p);
    if (g_settings.locked && g_settings.clickthru)
        wrapped_note("Das Fenster nimmt gerade keine Klicks an. Lösen: hier, in den Nexus-Optionen oder per "
                     "Tastenkürzel.",
                     p);
    // The button writes the default size into the settings and raises a flag of its own. Size and
    // position have separate flags, so resetting one leaves the other as the user set it.
    if (ImGui::Button(translate("Größe zurücksetzen").c_str())) {
        g_settings.w = 520;
        g_settings.h = 520;
        g_size_reset_pending = 1;
        mark_settings_dirty();
    }
    note_option_item("Größe zurücksetzen");
    ImGui::SameLine();
    if (ImGui::Button(translate("Position zurücksetzen").c_str())) {
        g_settings.x = 120;
        g_settings.y = 160;
        g_pos_reset_pending = 1;
        mark_settings_dirty();
    }
    note_option_item("Position zurücksetzen");
    wrapped_note("Tastenkürzel zum Ein-/Ausblenden (alle Fenster): in Nexus unter Tastenkürzel → QEL Kestrix", p);
}

// [SECTION] Tab "Profil & Info"

static void tab_profile(const MeterPalette& p)
{
    draw_coloured_text(p.accent, translate("Vorlagen (dieses Fenster)"));
    draw_template_buttons(true);
    ImGui::Separator();
    wrapped_note("Aussehen und Fenster als Text kopieren und z. B. mit der Gruppe teilen. Einfügen übernimmt Design, "
                 "Schriften, Balken, Spalten und die Fenster mit Ansicht und Position.",
                 p);
    draw_profile_copy_paste();
    draw_saved_profiles(p, false);
    ImGui::Separator();
    char version[32];
    // The text takes 16 characters; `snprintf` would cut a longer one at 31 rather than overrun
    // the buffer.
    std::snprintf(version, sizeof version, "QEL Kestrix %s", "2.29");
    draw_plain_text(version);
    draw_connection_line(p);
    draw_plain_text(format_known_players_line());
    wrapped_note("Das Fenster funktioniert auch ohne das Programm (Schaden, Boons, Spieler-Ansicht, Zevuzizuvo-Bilder). "
                 "Mit Programm kommen Verlauf und der Wingman-Vergleich dazu.",
                 p);
    wrapped_note("Schriften: 56 eingebettete (SIL Open Font License 1.1, Roboto Slab und Permanent Marker Apache "
                 "2.0) und ein Ausschnitt von Noto Sans CJK SC (SIL Open Font License 1.1).",
                 p);
}

// [SECTION] The panel

struct PanelTab {
    // Serves three purposes: the key for the translation, the tab's ImGui id and the name passed
    // to `note_option_item`. It must therefore be unique among the tabs.
    const char* german;
    bool translated; // the picture design's tab keeps its name in every language
    // All tabs share this signature, which is why `tab_picture_design` takes a palette it does not
    // use.
    void (*draw)(const MeterPalette&);
};

// The order here is the order in the bar. The label and width arrays take their size from this
// table and run parallel to it by index, so a new tab needs only its function and a row here.
constexpr PanelTab k_panel_tabs[] = {{"Anzeige", true, tab_view},
                                     {"Aussehen", true, tab_look},
                                     {"Zevuzizuvo", false, tab_picture_design},
                                     {"Fenster", true, tab_window},
                                     {"Profil & Info", true, tab_profile}};
constexpr size_t k_panel_tab_count = sizeof k_panel_tabs / sizeof k_panel_tabs[0];

// The current font's ellipsis, as ImGui draws it at a cut label.
static std::string font_ellipsis()
{
    const ImWchar c = ImGui::GetFont()->EllipsisChar;
    // This value, all bits set, is taken to mean that the font has no ellipsis character; three
    // dots stand in for it.
    if (c == static_cast<ImWchar>(-1))
        return "...";
    std::string out;
    // Encodes the character as UTF-8 by hand, in one, two or three bytes. The usual ellipsis
    // U+2026 takes the last branch and gives E2 80 A6. Three bytes reach up to U+FFFF, the range
    // of ImGui's default 16-bit `ImWchar`.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// `label` cut by whole characters, trailing blanks dropped, to the longest start that fits into
// `width` with `ellipsis` after it; its first character stays even where that does not fit.
static std::string cut_tab_label(const std::string& label, float width, const std::string& ellipsis)
{
    std::string best;
    // `end` is the byte before which the label would be cut. The whole label is never tried, since
    // the caller passes only labels that are too wide.
    for (size_t end = 1; end < label.size(); ++end) {
        if ((static_cast<unsigned char>(label[end]) & 0xC0) == 0x80)
            continue; // inside a character
        size_t kept = end;
        // "Profil & Info" cut at byte 6 or 7 gives "Profil" both times, so no blank stands before
        // the ellipsis.
        while (kept > 0 && label[kept - 1] == ' ')
            --kept;
        const std::string cut = label.substr(0, kept) + ellipsis;
        // The first candidate is taken unmeasured, because `best` is still empty; that keeps the
        // first character in any case. Later starts only get longer, so the first one that is too
        // wide ends the search.
        if (!best.empty() && ImGui::CalcTextSize(cut.c_str(), nullptr, true).x > width)
            break;
        best = cut;
    }
    // `best` stays empty when the label has no second character, even if its only one takes
    // several bytes. Such a label comes back whole, without an ellipsis.
    return best.empty() ? label : best;
}

// The tab labels as the bar has room for them. ImGui shrinks tabs that do not fit and cuts their
// labels itself, clipping at the label's left edge, where a letter such as "A" or "W" reaches a
// fraction of a pixel left of its place and loses its left side. The labels are cut here instead,
// the widest first as ImGui shares out the room, so every tab fits with its label and ImGui draws
// each as it stands. False when not even each label's first character fits.
static bool fit_tab_labels(std::string (&labels)[k_panel_tab_count])
{
    const ImGuiStyle& style = ImGui::GetStyle();
    // Measured from the cursor to the right edge of the work area, so this must run with the
    // cursor where the bar will start: after the head row and before `BeginTabBar`.
    const float bar = ImGui::GetCurrentWindow()->WorkRect.Max.x - ImGui::GetCursorScreenPos().x;
    // A tab without a close button is its label, both frame paddings and one pixel wide; ImGui
    // measures the label with CalcTextSize (rounded up in older versions), as here.
    const float n = static_cast<float>(k_panel_tab_count);
    // What is left for text alone, after the gaps between the tabs and each tab's own extra width.
    // With a bar of 400, inner spacing 4 and frame padding 4, five tabs leave 400 - 16 - 45 = 339.
    // In a very narrow window the result can be negative.
    const float room = bar - (n - 1.0f) * style.ItemInnerSpacing.x - n * (2.0f * style.FramePadding.x + 1.0f);
    float widths[k_panel_tab_count];
    float total = 0.0f;
    for (size_t i = 0; i < k_panel_tab_count; ++i) {
        widths[i] = ImGui::CalcTextSize(labels[i].c_str(), nullptr, true).x;
        total += widths[i];
    }
    if (total <= room)
        return true;
    // The widest labels come down to one width `cap`, the narrower ones stay whole.
    float sorted[k_panel_tab_count];
    // Only the copy is sorted; `widths` must keep the tab order, because the cutting below uses it
    // by label index.
    std::copy(std::begin(widths), std::end(widths), std::begin(sorted));
    std::sort(std::begin(sorted), std::end(sorted), [](float a, float b) { return a > b; });
    float cap = 0.0f, rest = total;
    // In round k the k widest labels share what the others leave over. Widths 100, 80, 60, 40, 20
    // in a room of 240: k = 1 leaves 200 for the rest and a cap of 40, below the next width 80; k
    // = 2 leaves 120 and a cap of 60, which reaches the next width 60. The result 60 + 60 + 60 +
    // 40 + 20 fills the room exactly.
    for (size_t k = 1; k <= k_panel_tab_count; ++k) {
        rest -= sorted[k - 1];
        cap = (room - rest) / static_cast<float>(k);
        // The count is tested first, so `sorted[k]` is never read past the end of the array.
        if (k == k_panel_tab_count || cap >= sorted[k])
            break;
    }
    const std::string ellipsis = font_ellipsis();
    float used = 0.0f;
    for (size_t i = 0; i < k_panel_tab_count; ++i) {
        // With a negative room the cap is negative too, so each label is cut down to its first
        // character.
        if (widths[i] > cap)
            labels[i] = cut_tab_label(labels[i], cap, ellipsis);
        // Measured again, because a cut label is mostly narrower than the cap but can be wider
        // when its first character alone did not fit.
        used += ImGui::CalcTextSize(labels[i].c_str(), nullptr, true).x;
    }
    // On false the labels stay cut, and the caller shows them like that in a scrolling bar.
    return used <= room;
}

// One tab of the panel; its id is its German name, whatever its label shows.
static void panel_tab(const PanelTab& tab, const std::string& label, const MeterPalette& p)
{
    // ImGui forms the id only from "###" onwards. It remembers the selected tab by id, so without
    // this a new language or a label cut differently after a resize would make it a different tab
    // and lose the selection.
    const std::string text = label + "###" + tab.german;
    const bool open = ImGui::BeginTabItem(text.c_str());
    // Stands before the early return, so closed tabs are noted as well.
    note_option_item(tab.german);
    if (!open)
        return;
    tab.draw(p);
    // ImGui allows this call only after `BeginTabItem` returned true, hence the return above.
    ImGui::EndTabItem();
}

void draw_options_tab_panel(const MeterPalette& window_palette)
{
    // The panel lies in the loader's near-black window, not on the meter's body.
    MeterPalette palette = window_palette;
    // Changes the local copy only; the caller's palette keeps its colours for the meter itself.
    use_dark_backdrop_colours(palette);
    draw_head_row(palette);
    std::string labels[k_panel_tab_count];
    for (size_t i = 0; i < k_panel_tab_count; ++i)
        labels[i] = k_panel_tabs[i].translated ? translate(k_panel_tabs[i].german) : k_panel_tabs[i].german;
    // Where even the first characters do not fit, the bar scrolls rather than cut them.
    const bool fit = fit_tab_labels(labels);
    // `EndTabBar` may be called only when this returned true. The early return also skips the
    // toast below.
    if (!ImGui::BeginTabBar("qelset", fit ? ImGuiTabBarFlags_None : ImGuiTabBarFlags_FittingPolicyScroll))
        return;
    for (size_t i = 0; i < k_panel_tab_count; ++i)
        panel_tab(k_panel_tabs[i], labels[i], palette);
    ImGui::EndTabBar();
    // The toast shows for less than 4000 ms: set at tick 10000, it is last drawn at 13999. The
    // text is not cleared here, so its age alone ends the display.
    if (!g_toast_text.empty() && platform::tick_ms64() - g_toast_time < 4000) {
        draw_coloured_text(palette.accent, g_toast_text);
        note_option_item("toast");
    }
}
