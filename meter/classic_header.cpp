// [SECTION] Texts
// [SECTION] Header line
// [SECTION] Toolbar
// [SECTION] Drawing
#include "meter/classic_header.h"
#include "meter/picture_levels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/addon_state.h"
#include "core/frame_state.h"
#include "core/live_view_model.h"
#include "core/options_window.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "liveview/number_format.h"
#include "meter/header_strip.h"
#include "meter/meter_window.h"
#include "services/companion_link.h"
#include "uikit/drawing_kit.h"
#include "uikit/line_breaking.h"
#include "uikit/menus.h"
#include "uikit/text_look.h"
#include "uikit/vector_icons.h"
#include "views/content_area.h"

namespace {

// Compares the characters. The settings hold their choices in char buffers, where a plain == would
// compare addresses.
bool equals(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Adds up the rows the live view holds at the moment, so the result means damage taken on the
// "taken" tab and breakbar damage on the "cc" tab. Without rows it is 0.
double sum_of_totals()
{
    double sum = 0;
    for (const PlayerRow& r : g_live_view.player_rows)
        sum += r.total;
    return sum;
}

void item_tooltip(const std::string& text)
{
    // ImGui answers for the item submitted last, so item_tooltip has to follow its button before
    // another item is submitted.
    if (ImGui::IsItemHovered())
        draw_interface_tooltip(text);
}

} // namespace

// [SECTION] Texts ------------------------------------------------------------------------------------

// `text` cut to what is left of `room` beside `frame` (a template with "{}" for it): the companion's
// names then never need more than one line of the wrapped sub-title. A room of 0 or less cuts nothing.
static std::string cut_into(const char* frame, const std::string& text, float room, const std::string& after = "")
{
    if (room <= 0.0f)
        return text;
    // Measures the template with an empty name but with `after` filled in, which gives the width
    // of the fixed words. With a room of 200 and 30 for those words, the name may take 170; a
    // negative rest is raised to 0.
    const float used = measure_text_width(nullptr, format_translated(frame, "", after));
    return ellipsize_to_width(nullptr, text, std::max(0.0f, room - used));
}

// Joins group DPS, damage, scope and an optional median part with the " · " separator, at which
// wrap_subtitle later breaks the lines. Only the fight and companion names are cut to the room;
// the numbers stay whole.
static std::string damage_subtitle(float room)
{
    const LiveViewModel& m = g_live_view;
    const std::string group = format_translated("Gruppe {} DPS", format_grouped_integer(m.fight_per_second), "");
    const std::string damage = format_translated("Schaden {}", format_short_number(m.fight_total), "");
    const std::string name =
        cut_into("nur {}", g_fight_selection == -2 ? translate("Bosse") : translate(m.fight_name.c_str()), room);
    std::string scope;
    // The upper bound matters because the selected phase is an index into a list that may be
    // shorter or empty. An index outside it falls through to the boss or all-targets wording.
    if (m.selected_phase >= 0 && m.selected_phase < static_cast<int32_t>(m.phase_list.size()))
        scope = format_translated("nur {}", name, "") + " \xC2\xB7 " +
                format_phase_label(m.phase_list[static_cast<size_t>(m.selected_phase)]);
    else if (m.fight_boss_mode)
        scope = format_translated("nur {}", name, "");
    else
        scope = translate("alle Ziele");
    std::string median;
    // A median needs a time above 0. Without one, a local source gets the hint about the missing
    // program, and any other source gets no fourth part.
    if (m.fight_median_ms > 0) {
        const std::string time = format_mm_ss(m.fight_median_ms);
        // The time is passed as `after`, so its width is taken off the room before the label is
        // cut to what remains.
        median = " \xC2\xB7 " + format_translated("Median-Kill ({}) {}",
                                                    cut_into("Median-Kill ({}) {}", m.fight_median_label, room, time), time);
    } else if (m.is_local)
        median = " \xC2\xB7 " + translate("ohne Programm");
    return group + " \xC2\xB7 " + damage + " \xC2\xB7 " + scope + median;
}

// The sub-title's lines break between its " · " parts, the separator dropped there, so no line
// begins with "·"; a part wider than the room breaks as help texts do (at its blanks, between
// Chinese characters, never inside a number with its unit).
static std::string wrap_subtitle(const std::string& text, float room)
{
    const std::string dot = " \xC2\xB7 ";
    auto width = [](std::string_view s) { return measure_text_width(nullptr, s); };
    std::string out, line;
    size_t at = 0;
    // Ends because the last part sets `end` to the text's size, which moves `at` past it by the
    // separator's four bytes. The middle dot alone is two bytes in UTF-8.
    while (at <= text.size()) {
        size_t end = text.find(dot, at);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(at, end - at);
        // Fills lines greedily. With parts of 60, 50 and 80, a separator of 10 and a room of 130,
        // the first two share a line (120) and the third starts the next (it would make 210). The
        // first part of a line is taken without a width test, since wrap_text_lines breaks it if
        // it is too wide.
        if (line.empty()) {
            line = part;
        } else if (width(line + dot + part) <= room) {
            line += dot + part;
        } else {
            out += wrap_text_lines(line, room, width) + "\n";
            line = part;
        }
        at = end + dot.size();
    }
    return out + wrap_text_lines(line, room, width);
}

// Picks the text by test mode first, then by tab. An empty result tells draw_classic_header to
// draw no sub-title and to reserve no height for it. The room matters for the damage text alone,
// whose names are cut to it.
std::string classic_subtitle(float room)
{
    if (g_test_mode)
        return translate("Testmodus – erfundene Werte, ausschalten im Zahnrad");
    const char* tab = g_settings.tab;
    const bool player = !g_selected_player.empty();
    if (equals(tab, "taken"))
        return format_translated("Erlitten gesamt {}", format_short_number(sum_of_totals()), "") + " \xC2\xB7 " +
               translate("Treffer und Zustände von Gegnern");
    if (equals(tab, "cc"))
        return format_translated("Breakbar gesamt {}", format_grouped_integer(sum_of_totals()), "");
    if (equals(tab, "def"))
        return translate("Downs, Tode, Ausweichrollen und abgewehrte Treffer");
    if (equals(tab, "deaths"))
        return translate("Klick auf einen Eintrag: die letzten 10 s davor");
    if (equals(tab, "tskill"))
        return translate("Gegner-Skills über die ganze Gruppe · Klick: wen sie getroffen haben");
    if (equals(tab, "cleanse"))
        return player ? std::string() : translate("Entfernte Zustände (Mitspieler) und Boons (Gegner) · Klick: Details");
    if (equals(tab, "debuff"))
        return translate("Zustände am Boss und wer sie angelegt hat");
    if (equals(tab, "raid"))
        return translate("Essen und Utility im Squad · Fehlende oben");
    if (equals(tab, "boons")) {
        // "recv" and "gen" are tested by name, and any other value gets the squad wording.
        if (equals(g_settings.bmode, "recv"))
            return translate("Uptime pro Spieler · Might = Ø Stacks");
        return translate(equals(g_settings.bmode, "gen") ? "Erzeugt für die eigene Untergruppe"
                                                          : "Erzeugt für den ganzen Squad");
    }
    if (equals(tab, "dmg") && !player)
        return damage_subtitle(room);
    return std::string();
}

// Each row carries a pointer to the settings buffer it changes and that buffer's size, so a click
// can write the choice straight into the settings. The sizeof works because the settings members
// are arrays. Tabs not named here get no rows.
std::vector<ToolbarChoiceRow> toolbar_choice_rows()
{
    std::vector<ToolbarChoiceRow> rows;
    const char* tab = g_settings.tab;
    if (equals(tab, "boons")) {
        // In each pair the first string is the value stored and compared elsewhere, as in
        // classic_subtitle, and the second is the label shown. Changing a first string means
        // changing those comparisons too.
        rows.push_back({"bm", g_settings.bmode, sizeof g_settings.bmode,
                        {{"recv", translate("Erhalten")}, {"gen", translate("Erzeugt Gruppe")}, {"gensq", translate("Squad")}}});
    } else if (equals(tab, "taken")) {
        rows.push_back({"met", g_settings.metric, sizeof g_settings.metric,
                        {{"dps", translate("pro s")}, {"total", translate("Gesamt")}}});
    } else if (equals(tab, "dmg")) {
        rows.push_back({"met", g_settings.metric, sizeof g_settings.metric,
                        {{"dps", translate("DPS")}, {"total", translate("Gesamt")}, {"pct", "%"}}});
        // The value "phase" makes plan_toolbar add the phase combo, provided the fight has phases.
        rows.push_back({"sc", g_settings.scope, sizeof g_settings.scope,
                        {{"all", translate("Alle Ziele")}, {"boss", translate("Boss")}, {"phase", translate("Phase")}}});
        rows.push_back({"wm", g_settings.wmode, sizeof g_settings.wmode, {{"nm", translate("NM")}, {"cm", translate("CM")}}});
    }
    return rows;
}

// [SECTION] Header line ------------------------------------------------------------------------------

static void close_or_hide()
{
    // Window 0 is hidden through the saved settings. The others are closed by a request carrying
    // their index, which leaves the window intact while it is still being drawn.
    if (g_active_window > 0) {
        g_close_window_request = g_active_window;
    } else {
        g_settings.visible = 0;
        mark_settings_dirty();
    }
}

// Width of what follows the time on the header line, each item with the spacing before it. A locked
// click-through window keeps the room of the lock overlay's button (none in the test mode, which
// has no overlay).
static float header_buttons_width(bool lct, bool plus, bool docked)
{
    // Mirrors the items draw_header_line submits after the time: same conditions, same order, same
    // spacing. A button added or resized there must be changed here too, or the buttons no longer
    // end at the content edge.
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float fh = ImGui::GetFrameHeight();
    if (lct)
        return g_test_mode ? 0.0f : spacing + fh;
    float w = 0.0f;
    if (plus)
        w += spacing + measure_button_width("+");
    w += spacing + fh; // gear
    if (docked)
        w += spacing + fh; // chain: font size + twice the frame padding, square
    w += spacing + measure_button_width("L");
    w += spacing + measure_button_width("x");
    return w;
}

// Lays the line out from the right: the widths of the buttons and the time fix where the time
// starts, and the title is cut to what lies before it. Clicks on "+", the chain and, in windows
// above 0, the "x" only set request variables.
static void draw_header_line(const MeterPalette& pal, ImFont* header_font, bool lct)
{
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float fs = ImGui::GetFontSize();
    const bool fight = g_live_view.fight_present != 0;
    const bool four = used_window_count() >= 4;
    const bool docked = g_window_docked[window_index()] != 0;

    const ImVec2 c = ImGui::GetCursorScreenPos();
    // The dot shows live only while data arrives for the fight that is running and the selection
    // is not the combined bosses (-2). In ImGui's default colour packing the live colour is a red,
    // the other a grey.
    const bool live = fight && g_live_view.receiving && g_live_view.fight_is_current && g_fight_selection != -2;
    dl->AddCircleFilled(ImVec2(c.x + 4.0f, c.y + 0.55f * fs), 4.0f, live ? 0xff4a63e0u : 0xff58666bu);
    // The dot spans 8 pixels from the cursor, so 14 leaves a gap of 6 before the title.
    ImGui::SetCursorScreenPos(ImVec2(c.x + 14.0f, c.y));

    std::string title = fight ? format_selected_fight_label() : translate("Live-Meter");
    if (used_window_count() > 1)
        title = std::to_string(window_index() + 1) + " \xC2\xB7 " + title;

    // The time and the buttons end at the content edge, laid out from the buttons' own widths and the
    // item spacing between them; the title gets what is left.
    const bool plus = !four && !g_test_mode;
    const std::string time_text = fight ? format_mm_ss(g_live_view.fight_duration_ms) : "0:00";
    const float tw = measure_text_width(g_number_font, time_text);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    // With a content edge at 500, 120 for the buttons and 40 for the time, the time starts at 340.
    // A title starting at 24 may then be 340 - 24 - 18 = 298 wide.
    const float time_x = right - header_buttons_width(lct, plus, docked) - tw;
    // The 18 pixels hold the source dot: its left edge lies 12.5 before the time, which leaves 5.5
    // between it and the longest title.
    title = ellipsize_to_width(header_font, title, std::max(0.0f, time_x - at.x - 18.0f));
    const float title_w = measure_text_width(header_font, title);
    draw_text_effect(dl, header_font, fs, at, pal.picture_design ? 0xffebcdffu : pal.accent, title);

    const char* click_tip = title_click_tooltip();
    // The title was painted through the draw list and takes no layout space. The invisible button,
    // or the Dummy where a click does nothing, reserves its width. ImGui asserts on a button of
    // zero width, hence the minimum of 1 for a title cut to nothing.
    if (!g_test_mode && !lct && click_tip) {
        if (ImGui::InvisibleButton("##title", ImVec2(std::max(title_w, 1.0f), fs)))
            cycle_metric_by_title();
        item_tooltip(translate(click_tip));
    } else {
        ImGui::Dummy(ImVec2(title_w, fs));
    }

    // SameLine takes an offset from the window's left edge, while time_x is a screen position.
    ImGui::SameLine(time_x - ImGui::GetWindowPos().x);
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const ImVec2 dot(p.x - 9.0f, p.y + 0.55f * fs);
    dl->AddCircleFilled(dot, 3.5f, g_live_view.is_local ? 0xe68c7e82u : 0xff78c858u, 12);
    // The dot is no ImGui item, so its hover is tested by a rectangle of 14 by 14 pixels around
    // its centre.
    if (!lct && hovering_own_rect(ImVec2(dot.x - 7, dot.y - 7), ImVec2(dot.x + 7, dot.y + 7)))
        draw_interface_tooltip(translate(source_tooltip()));
    draw_text_effect(dl, g_number_font, fs, p, pal.text, time_text);
    // Gives the painted time a place in the layout; without it the next SameLine would put the
    // buttons on top of it.
    ImGui::Dummy(ImVec2(tw, fs));

    if (lct)
        return;
    if (plus) {
        ImGui::SameLine();
        if (ImGui::SmallButton("+"))
            g_new_window_request = g_active_window;
        item_tooltip(translate("Neues Fenster"));
    }
    ImGui::SameLine();
    const bool options_here = g_options_open && g_options_window == g_active_window;
    if (draw_gear_button(options_here ? pal.accent : pal.text)) {
        // The gear closes the options only when they are open for this window. When they are open
        // for another one, the click moves them here instead.
        if (options_here) {
            g_options_open = 0;
        } else {
            g_options_open = 1;
            g_options_window = g_active_window;
        }
    }
    item_tooltip(used_window_count() == 1
                     ? translate("Einstellungen")
                     : format_translated("Einstellungen (Fenster {})", std::to_string(window_index() + 1), ""));
    if (docked) {
        ImGui::SameLine();
        // Equals ImGui's frame height, the width header_buttons_width reserves for the chain.
        const float side = fs + 2.0f * ImGui::GetStyle().FramePadding.y;
        ImGui::PushStyleColor(ImGuiCol_Button, pal.button);
        // Read before the button is submitted, because that moves the cursor. The icon is then
        // painted over the button, which has no visible label of its own.
        const ImVec2 q = ImGui::GetCursorScreenPos();
        if (ImGui::Button("##chain", ImVec2(side, side)))
            g_undock_request = g_active_window;
        ImGui::PopStyleColor();
        draw_vector_icon(dl, k_icon_chain, ImVec2(q.x + 0.5f * side, q.y + 0.5f * side), 0.36f * side, pal.text);
        item_tooltip(translate(k_chain_tooltip));
    }
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Button, g_settings.locked ? pal.active_button : pal.button);
    const bool lock_clicked = ImGui::SmallButton("L");
    ImGui::PopStyleColor();
    // Reads the lock state before the click below flips it, so tooltip and button colour agree
    // within the frame.
    item_tooltip(translate(g_settings.locked ? "Lösen" : "Fixieren"));
    if (lock_clicked) {
        g_settings.locked = g_settings.locked ? 0 : 1;
        mark_settings_dirty();
    }
    ImGui::SameLine();
    if (ImGui::SmallButton("x"))
        close_or_hide();
    item_tooltip(translate(g_active_window > 0 ? "Fenster schließen" : "Ausblenden"));
}

// [SECTION] Toolbar ----------------------------------------------------------------------------------

static const char* const k_design_labels[k_design_count] = {k_text_details_design_label, "Classic", "Zevuzizuvo",
                                                           "Fairy"};

// 7 font sizes, or what the longest design label needs in the font drawn.
static float design_combo_width()
{
    float w = 7.0f * ImGui::GetFontSize();
    for (const char* label : k_design_labels)
        w = std::max(w, combo_width_for_text(label));
    return w;
}

static void draw_design_combo(float width)
{
    const char* const* k_labels = k_design_labels;
    ImGui::SetNextItemWidth(std::min(width, std::max(ImGui::GetContentRegionAvail().x, 40.0f)));
    const int32_t current = current_design_index();
    // An index outside the list shows entry 1 in the closed combo. The rows below compare with
    // `current`, so none is marked as selected then.
    const int32_t shown = current >= 0 && current < k_design_count ? current : 1;
    if (begin_combo_cut("##design", translate(k_labels[shown]))) {
        for (int32_t i = 0; i < k_design_count; ++i)
            if (ImGui::Selectable(translate(k_labels[i]).c_str(), i == current))
                set_design(i);
        ImGui::EndCombo();
    }
    if (ImGui::IsItemHovered())
        draw_interface_tooltip(translate("Design"));
}

// A small window keeps room for the first two rows of its list (and the status bar): the sub-title
// and the level bar give way first, then the toolbar lines that would not leave that room. What
// goes is still in the options window; nothing is drawn half.
static float room_kept_for_rows()
{
    const ImGuiStyle& style = ImGui::GetStyle();
    const float fs = ImGui::GetFontSize();
    // A negative crowgap means the gap follows the style: a vertical spacing of 4 gives 7.
    const float gap = g_settings.crowgap >= 0 ? static_cast<float>(g_settings.crowgap)
                                              : static_cast<float>(static_cast<int>(style.ItemSpacing.y) + 3);
    // With a font size of 16, rowh 1.5 and a gap of 7, a row takes 16 * 1.5 - 3 + 7 = 28. Two rows
    // and a status bar of 20 with spacing 4 then reserve 80.
    const float pitch = fs * g_settings.rowh - 3 + gap;
    const float bar = status_bar_height();
    return 2 * pitch + (bar > 0 ? bar + style.ItemSpacing.y : 0.0f);
}

// The toolbar's items in order: their widths and whether each is drawn.
struct ToolbarPlan {
    std::vector<ToolbarChoiceRow> rows;
    bool phase = false;
    float design_w = 0;
    std::string reset;
    std::vector<float> widths; // view combo, choice rows, phase combo, fight, design, reset
};

// Works out the items before anything is drawn, so the header can tell how high the toolbar will
// be. The widths must be pushed in the order draw_toolbar draws the items, since that function
// walks them by a running index.
static ToolbarPlan plan_toolbar()
{
    ToolbarPlan plan;
    const float fs = ImGui::GetFontSize();
    plan.rows = toolbar_choice_rows();
    // The condition is stored in the plan so that measuring and drawing agree; a width without its
    // combo would shift the widths of the items after it.
    plan.phase = equals(g_settings.tab, "dmg") && equals(g_settings.scope, "phase") && !g_live_view.phase_list.empty();
    plan.design_w = design_combo_width();
    plan.reset = translate("Leeren");
    plan.widths.push_back(9.5f * fs);
    for (const ToolbarChoiceRow& row : plan.rows)
        plan.widths.push_back(measure_choice_row_width(row.choices));
    if (plan.phase)
        plan.widths.push_back(12.0f * fs);
    plan.widths.push_back(11.0f * fs);
    plan.widths.push_back(plan.design_w);
    plan.widths.push_back(measure_button_width(plan.reset.c_str()));
    return plan;
}

// How many lines the items take when each one keeps on the line while it fits (same_line_if_fits).
static int toolbar_lines(const ToolbarPlan& plan, float width)
{
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    int lines = 1;
    float x = 0;
    for (size_t i = 0; i < plan.widths.size(); ++i) {
        // An item wider than the window counts as one full line.
        const float w = std::min(plan.widths[i], width);
        if (i > 0 && x + spacing + w <= width) {
            x += spacing + w;
        } else {
            lines += i > 0 ? 1 : 0;
            x = w;
        }
    }
    return lines;
}

// Adds the separator, 1 pixel and its spacing, to the lines. Two lines with a frame height of 20
// and a spacing of 4 give 2 * 24 + 1 + 4 = 53.
static float toolbar_height(int lines)
{
    const ImGuiStyle& style = ImGui::GetStyle();
    return static_cast<float>(lines) * (ImGui::GetFrameHeight() + style.ItemSpacing.y) + 1.0f + style.ItemSpacing.y;
}

// same_line_if_fits that tells whether the item stays on the line.
static bool keep_on_line(float next_item_width)
{
    // Starts from the rectangle of the last item submitted, so it must be called right after the
    // previous toolbar item and before the next one. On false the cursor simply stays on the next
    // line.
    const float right = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + next_item_width;
    if (right > ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x)
        return false;
    ImGui::SameLine();
    return true;
}

static void draw_toolbar(const MeterPalette& pal, const ToolbarPlan& plan, int max_lines)
{
    const float fs = ImGui::GetFontSize();
    int line = 1;
    // Starts at 1 because widths[0] belongs to the view combo, which is drawn without a fit test.
    size_t item = 1;
    // Each item after the view combo: on the line while it fits, else on the next, while there is one.
    auto place = [&]() {
        // Uses up one width per call, so each drawn item needs exactly one call. Once the line
        // limit is passed, the tests of `line` below skip the remaining items without calling
        // place again.
        if (!keep_on_line(plan.widths[item++]))
            ++line;
        return line <= max_lines;
    };
    draw_view_combo("##tab", 9.5f * fs);
    for (const ToolbarChoiceRow& row : plan.rows) {
        if (!place())
            break;
        // Compares addresses on purpose: the buffer identifies the scope row whatever value it
        // holds.
        const bool scope = row.buffer == g_settings.scope;
        if (draw_choice_buttons(row.id, row.buffer, row.size, row.choices, pal) && scope) {
            // A change of scope drops the selected player and renews the request path, so the next
            // request matches the new choice.
            g_selected_player.clear();
            update_view_request_path();
        }
    }
    // plan.phase is tested before place, so no width is used up when the combo was not planned.
    if (line <= max_lines && plan.phase && place())
        draw_phase_combo("##phase", 12.0f * fs);
    if (line <= max_lines && place())
        draw_fight_combo("##fight", std::min(11.0f * fs, std::max(ImGui::GetContentRegionAvail().x, 40.0f)));
    if (line <= max_lines && place())
        draw_design_combo(plan.design_w);
    // The toolbar's reset shows no toast (the strip's does).
    if (line <= max_lines && place() && ImGui::SmallButton(plan.reset.c_str()))
        reset_live_data();
    ImGui::Separator();
}

// [SECTION] Drawing ----------------------------------------------------------------------------------

void draw_classic_header(const MeterPalette& palette, ImFont* header_font, bool lct)
{
    // The header can be hidden, but the companion warning and the meter content below are drawn
    // either way.
    const bool shown = update_header_visibility();
    if (shown) {
        draw_header_line(palette, header_font, lct);
        const bool toolbar = !g_test_mode && !lct;
        const ToolbarPlan plan = toolbar ? plan_toolbar() : ToolbarPlan{};
        // Height of the whole toolbar with all its lines. The sub-title and the level bar are
        // measured against it, so they give way before a toolbar line does.
        const float full_toolbar = toolbar ? toolbar_height(toolbar_lines(plan, ImGui::GetContentRegionAvail().x)) : 0.0f;
        const float rows = room_kept_for_rows();
        if (g_live_view.fight_present) {
            // A panel width above 0 replaces the window's width, both for cutting the names and
            // for wrapping the lines.
            const float panel = g_image_panel_width;
            const std::string sub = classic_subtitle(panel > 0 ? panel : ImGui::GetContentRegionAvail().x);
            // The level bar takes a line, two in a narrow window.
            const float level = palette.picture_design ? 2 * ImGui::GetTextLineHeightWithSpacing() : 0.0f;
            if (!sub.empty()) {
                const float room = panel > 0 ? panel : ImGui::CalcWrapWidthForPos(ImGui::GetCursorScreenPos(), 0.0f);
                const std::string lines = wrap_subtitle(sub, room);
                const float sub_h = ImGui::CalcTextSize(lines.c_str()).y + ImGui::GetStyle().ItemSpacing.y;
                // With 300 left, a sub-title of 40, no level bar, a toolbar of 53 and 80 for the
                // rows, 207 remain and the text is drawn. With 150 left it would be 57, and it is
                // dropped.
                if (ImGui::GetContentRegionAvail().y - sub_h - level - full_toolbar >= rows) {
                    // A negative position turns ImGui's own wrapping off, since the text already
                    // holds its line breaks and was measured with them.
                    ImGui::PushTextWrapPos(-1.0f);
                    ImGui::PushStyleColor(ImGuiCol_Text, palette.dim_text);
                    draw_plain_text(lines);
                    ImGui::PopStyleColor();
                    ImGui::PopTextWrapPos();
                }
            }
            // Reads the remaining height again, because a drawn sub-title has used some of it. If
            // the sub-title was dropped, the level bar can still fit on its own.
            if (palette.picture_design && ImGui::GetContentRegionAvail().y - level - full_toolbar >= rows)
                draw_classic_level_bar(palette);
        }
        if (toolbar) {
            const ImGuiStyle& style = ImGui::GetStyle();
            const float line_h = ImGui::GetFrameHeight() + style.ItemSpacing.y;
            const float room = ImGui::GetContentRegionAvail().y - rows - 1.0f - style.ItemSpacing.y;
            // With 160 left, 80 kept for rows and a spacing of 4, the room is 75, which at 24 a
            // line gives 3 lines. The minimum of 1 keeps the view combo reachable even in a window
            // too small for the rows.
            draw_toolbar(palette, plan, std::max(1, static_cast<int>(std::floor(room / line_h))));
        }
    }
    draw_old_companion_warning();
    draw_meter_content(palette, lct ? 1 : 0);
}
