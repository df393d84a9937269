// [SECTION] Tables
// [SECTION] Labels
// [SECTION] Small rows
// [SECTION] Selections and reset
// [SECTION] Combos
// [SECTION] Popups
#include "uikit/menus.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include <imgui.h>

#include "core/addon_state.h"
#include "core/live_view_model.h"
#include "core/options_window.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "feed/live_engine.h"
#include "liveview/number_format.h"
#include "services/companion_link.h"
#include "uikit/drawing_kit.h"
#include "uikit/vector_icons.h"

// [SECTION] Tables -----------------------------------------------------------------------------------

const ViewChoice k_view_choices[k_view_choice_count] = {
    {"dmg", "Schaden"},
    {"boons", "Boons"},
    {"taken", "Erlitten"},
    {"cc", "Breakbar"},
    {"def", "Verteidigung"},
    {"deaths", "Tode & Recap"},
    {"tskill", "Erlitten nach Skill"},
    {"cleanse", "Cleanses & Strips"},
    {"debuff", "Debuffs am Boss"},
    {"raid", "Raid-Check"},
    {"compact", "Kompakt"},
};

// The number after each group label is the count of filled entries, and the picker loops run up to
// it, so it must change together with the rows. In an entry, the view key is followed by the
// metric and the boon mode. A null there leaves that setting untouched on a click and matches
// whatever value it has when the selected entry is marked.
const ViewPickerGroup k_view_picker_groups[k_view_picker_group_count] = {
    {k_icon_sword,
     "Schaden",
     5,
     {{k_icon_sword, "Schaden", "dmg", "total", nullptr},
      {k_icon_lightning, "DPS", "dmg", "dps", nullptr},
      {k_icon_pie, "Schaden %", "dmg", "pct", nullptr},
      {k_icon_drop, "Erlitten", "taken", "total", nullptr},
      {k_icon_drop, "Erlitten pro s", "taken", "dps", nullptr}}},
    {k_icon_heart,
     "Unterstützung",
     5,
     {{k_icon_heart, "Boons erhalten", "boons", nullptr, "recv"},
      {k_icon_star, "Boons erzeugt (Gruppe)", "boons", nullptr, "gen"},
      {k_icon_star, "Boons erzeugt (Squad)", "boons", nullptr, "gensq"},
      {k_icon_tick, "Cleanses & Strips", "cleanse", nullptr, nullptr},
      {k_icon_eye, "Debuffs am Boss", "debuff", nullptr, nullptr}}},
    {k_icon_star,
     "Sonstiges",
     5,
     {{k_icon_breakbar, "Breakbar", "cc", nullptr, nullptr},
      {k_icon_shield, "Verteidigung", "def", nullptr, nullptr},
      {k_icon_skull, "Tode & Recap", "deaths", nullptr, nullptr},
      {k_icon_list, "Erlitten nach Skill", "tskill", nullptr, nullptr},
      {k_icon_compact, "Kompakt", "compact", nullptr, nullptr}}},
    {k_icon_shield, "Raid", 1, {{k_icon_list, "Raid-Check", "raid", nullptr, nullptr}}},
};

// The key is what g_settings.scope stores and is compared with. Label and hint are German texts
// that go through translate when drawn.
const ScopeChoice k_scope_choices[k_scope_choice_count] = {
    {"boss", "Boss", "nur Schaden auf den Boss – für Wingman-Vergleich"},
    {"all", "Alle Ziele", "auch Adds und Cleave – wie arcdps cleave"},
    {"phase", "Phase", "nur die Zeit, in der der Boss angreifbar war"},
};

// Kind 1 is counted as a boss and kind 2 as trash by overall_total_count_text. The values follow
// ImGui's default packing, alpha-blue-green-red: 0xff96d6ec is red ec, green d6, blue 96, a pale
// gold.
ImU32 fight_kind_colour(int32_t kind)
{
    return kind == 1 ? 0xff96d6ecu : kind == 2 ? 0xff9c9696u : 0xffe8e8e8u;
}

namespace {

const ImVec4 k_heading_gold(1.0f, 0.8f, 0.251f, 1.0f);
const ImVec4 k_hint_grey(0.549f, 0.549f, 0.573f, 1.0f);
const ImVec4 k_earlier_grey(0.588f, 0.588f, 0.612f, 1.0f);

bool equals(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
bool compact_tab() { return equals(g_settings.tab, "compact"); }
float font_size() { return ImGui::GetFontSize(); }

// Maps every negative selection to index 0, the current fight, so -1 and 0 find the same entry.
// The overall total (-2) would land there too, so callers that can meet it test for -2 first. The
// result points into g_live_view.fight_list and lasts only as long as that list is unchanged; it
// is null when no entry has the index.
const FightEntry* fight_at(int32_t selection)
{
    const int32_t index = std::max(selection, 0);
    for (const FightEntry& e : g_live_view.fight_list)
        if (e.index == index)
            return &e;
    return nullptr;
}

// The singular is a text of its own, since the plural pattern with "1" put in would read wrongly.
std::string fights_count_text(int64_t n)
{
    if (n == 1)
        return translate("1 Kampf");
    return format_translated("{} Kämpfe", std::to_string(n), "");
}

void colored_text(const ImVec4& colour, std::string_view text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    draw_plain_text(text);
    ImGui::PopStyleColor();
}

} // namespace

// [SECTION] Labels -----------------------------------------------------------------------------------

std::string format_selected_fight_label()
{
    // Tested before fight_at, which would turn -2 into the current fight.
    if (g_fight_selection == -2)
        return translate("Gesamt");
    const FightEntry* e = fight_at(g_fight_selection);
    // A trash entry gets its name from the list entry; other fights, and a selection that is not
    // in the list, take the name the live view reports.
    if (e && e->kind == 2)
        return format_fight_name(*e);
    return translate(g_live_view.fight_name.c_str());
}

// The current fight gives "* ", the name, two blanks and the time; others lack the star. The
// result carries no ImGui id, so callers that use it as a row label append their own "##" part.
std::string format_fight_entry_label(const FightEntry& entry)
{
    std::string out = entry.is_current ? "* " : "";
    // A name wider than half the screen is cut, so the lists keep every fight's time in view.
    out += ellipsize_to_screen(format_fight_name(entry));
    out += "  ";
    out += format_mm_ss(entry.duration_ms);
    return out;
}

// Without a summary this is just the translated word. With one, the time follows after two blanks,
// then a middle dot (C2 B7 in UTF-8) and the number of fights.
std::string format_overall_total_label()
{
    std::string out = translate("Gesamt");
    if (g_live_view.total_present) {
        out += "  ";
        out += format_mm_ss(g_live_view.total_duration_ms);
        out += " \xC2\xB7 ";
        out += fights_count_text(g_live_view.total_fights);
    }
    return out;
}

// [SECTION] Small rows -------------------------------------------------------------------------------

void draw_menu_heading(const char* german) { colored_text(k_heading_gold, translate(german)); }

// Draws the row and, indented below it, the hint as plain text, so a click on the hint does not
// count. The label must arrive translated and with its "##" id, while the hint is translated here.
bool draw_hinted_selectable(const char* label, const char* german_hint, bool selected, ImGuiSelectableFlags flags)
{
    ImGui::PushStyleColor(ImGuiCol_Text, 0xffe8e8e8u);
    const bool clicked = ImGui::Selectable(label, selected, flags);
    ImGui::PopStyleColor();
    const float indent = 0.8f * font_size();
    ImGui::Indent(indent);
    colored_text(k_hint_grey, translate(german_hint));
    ImGui::Unindent(indent);
    return clicked;
}

// [SECTION] Selections and reset ---------------------------------------------------------------------

bool overall_total_offered()
{
    if (g_live_view.total_present)
        return true;
    // Without a summary the total is offered just for companion data that lists at least one
    // fight.
    if (g_live_view.is_local || g_live_view.fight_list.empty())
        return false;
    // A text without a "PV" record comes from the first protocol version.
    const int32_t version = g_live_view.protocol_version > 0 ? g_live_view.protocol_version : 1;
    // Version 24 is the last one for which the row appears without a summary. A missing version,
    // stored as 0, becomes 1 and passes; version 25 has to send the summary to get the row.
    return version <= 24;
}

// Drops the player, death and skill picked inside a view. The fight and phase selections stay, so
// choose_fight resets the phase itself.
void clear_view_selection()
{
    g_selected_player.clear();
    g_death_selection = -1;
    g_selected_skill.clear();
}

// Takes -1 for the current fight, -2 for the overall total, or the index of a listed fight. The
// request path is updated last, once all selections have their new values.
void choose_fight(int32_t selection)
{
    g_fight_selection = selection;
    clear_view_selection();
    g_phase_selection = -1;
    update_view_request_path();
}

// Needs the compact state from before g_settings.tab was overwritten; read afterwards, both states
// would be equal and nothing would happen.
void apply_compact_resize(bool was_compact)
{
    const bool now_compact = compact_tab();
    // Entering the compact view also goes back to the current fight and the latest phase, as that
    // small window shows whatever is live.
    if (now_compact && !was_compact) {
        g_settings.w = 240.0f;
        g_settings.h = 74.0f;
        g_fight_selection = -1;
        g_phase_selection = -1;
        // Leaving the compact view restores a usable size only if the window is under 260 wide or
        // 180 high. The compact 240 x 74 becomes 420 x 360, while a window enlarged to 500 x 300
        // keeps its size.
        g_size_reset_pending = 1;
    } else if (!now_compact && was_compact && (g_settings.w < 260.0f || g_settings.h < 180.0f)) {
        g_settings.w = 420.0f;
        g_settings.h = 360.0f;
        g_size_reset_pending = 1;
    }
}

// The companion is told to reset when the data comes from it; the engine in this process is reset
// in both cases. The selections are cleared because they refer to fights and rows that are gone
// after the reset.
void reset_live_data()
{
    if (!g_live_view.is_local)
        queue_companion_post("/api/live/reset", "{}");
    reset_live_engine();
    g_fight_selection = -1;
    g_death_selection = -1;
    g_phase_selection = -1;
    g_selected_player.clear();
    g_selected_skill.clear();
    g_bar_anim.clear();
    update_view_request_path();
}

// In the damage view the metric goes dps, total, pct and back to dps. In the other views it
// switches between dps and total, and a pct left over from the damage view becomes dps on the
// first click.
void cycle_metric_by_title()
{
    const char* next = "dps";
    if (equals(g_settings.metric, "dps"))
        next = "total";
    else if (equals(g_settings.metric, "total") && equals(g_settings.tab, "dmg"))
        next = "pct";
    copy_line_bounded(g_settings.metric, sizeof g_settings.metric, next);
    mark_settings_dirty();
    update_view_request_path();
}

// [SECTION] Combos -----------------------------------------------------------------------------------

float combo_width_for_text(std::string_view preview)
{
    // Text width, one frame padding on its left, and a square of the frame's height for the arrow
    // button.
    return ImGui::CalcTextSize(preview.data(), preview.data() + preview.size()).x + ImGui::GetStyle().FramePadding.x +
           ImGui::GetFrameHeight();
}

static float combo_width(float width)
{
    // A width that does not fit is cut to the space left, but not below 40 pixels: 200 wanted with
    // 120 free gives 120, with 10 free it gives 40.
    const float avail = ImGui::GetContentRegionAvail().x;
    return width < avail ? width : std::max(avail, 40.0f);
}

// Common end of each change of view, called after the new tab is stored. The caller reads
// was_compact before storing it. The resize comes before the settings are marked as changed, since
// it may alter the stored width and height.
static void after_view_change(bool was_compact)
{
    clear_view_selection();
    apply_compact_resize(was_compact);
    mark_settings_dirty();
    update_view_request_path();
}

void draw_view_combo(const char* id, float width)
{
    // A stored tab that matches no key shows as the first view.
    int32_t current = 0;
    for (int32_t i = 0; i < k_view_choice_count; ++i)
        if (equals(g_settings.tab, k_view_choices[i].key))
            current = i;
    // As wide as the longest label needs, so that the combo keeps its width from view to view.
    for (const ViewChoice& c : k_view_choices)
        width = std::max(width, combo_width_for_text(translate(c.label)));
    ImGui::SetNextItemWidth(combo_width(width));
    const std::string preview = translate(k_view_choices[current].label);
    if (!begin_combo_cut(id, preview))
        return;
    // Read before the loop, because a click in it overwrites g_settings.tab.
    const bool was_compact = compact_tab();
    bool chosen = false;
    for (int32_t i = 0; i < k_view_choice_count; ++i) {
        // The index in the id stack keeps rows apart even if two translated labels read the same.
        ImGui::PushID(i);
        const std::string label = translate(k_view_choices[i].label);
        if (ImGui::Selectable(label.c_str(), i == current)) {
            copy_line_bounded(g_settings.tab, sizeof g_settings.tab, k_view_choices[i].key);
            chosen = true;
        }
        ImGui::PopID();
    }
    ImGui::EndCombo();
    // The follow-up work waits until the combo is closed and runs once, not in the middle of the
    // list.
    if (chosen)
        after_view_change(was_compact);
}

void draw_fight_combo(const char* id, float width)
{
    const std::vector<FightEntry>& list = g_live_view.fight_list;
    std::string preview;
    // The total has to be tested first: fight_at would resolve -2 to the current fight. If the
    // selected fight is not in the list, the preview stays empty.
    if (g_fight_selection == -2) {
        preview = format_overall_total_label();
    } else if (list.empty()) {
        preview = translate("noch kein Kampf");
    } else if (const FightEntry* e = fight_at(g_fight_selection)) {
        preview = format_fight_entry_label(*e);
    }
    ImGui::SetNextItemWidth(width);
    if (!begin_combo_cut(id, preview))
        return;
    // Row ids are built from the combo's id without its leading "##": for "##fight" the total row
    // ends in "##fightg" and the row of index 3 in "##fight3". This keeps fights with the same
    // name and time apart.
    const std::string bare = id[0] == '#' && id[1] == '#' ? std::string(id + 2) : std::string(id);
    bool chosen = false;
    if (overall_total_offered()) {
        const std::string label = format_overall_total_label() + "##" + bare + "g";
        ImGui::PushStyleColor(ImGuiCol_Text, k_overall_total_colour);
        if (ImGui::Selectable(label.c_str(), g_fight_selection == -2)) {
            g_fight_selection = -2;
            chosen = true;
        }
        ImGui::PopStyleColor();
    }
    if (!list.empty()) {
        ImGui::Separator();
        // Both -1 and 0 mark the row of index 0. The separate test for -2 below keeps that row
        // unmarked while the total is selected.
        const int32_t selected = std::max(g_fight_selection, 0);
        for (const FightEntry& e : list) {
            const std::string label = format_fight_entry_label(e) + "##" + bare + std::to_string(e.index);
            ImGui::PushStyleColor(ImGuiCol_Text, fight_kind_colour(e.kind));
            if (ImGui::Selectable(label.c_str(), g_fight_selection != -2 && selected == e.index)) {
                // The current fight is stored as -1, the same value choose_fight gets for it from
                // the popup.
                g_fight_selection = e.index == 0 ? -1 : e.index;
                chosen = true;
            }
            ImGui::PopStyleColor();
        }
    } else {
        // The text goes through "%s" because TextDisabled takes a format string, and a "%" in a
        // translation would be read as a placeholder.
        ImGui::TextDisabled("%s", translate("noch kein Kampf").c_str());
    }
    ImGui::EndCombo();
    if (chosen)
        update_view_request_path();
}

void draw_phase_combo(const char* id, float width)
{
    const std::vector<PhaseEntry>& phases = g_live_view.phase_list;
    if (phases.empty())
        return;
    // The preview follows the phase the data reports, while the marked row below follows
    // g_phase_selection, the user's choice. The two can differ until data for a new choice
    // arrives.
    const int32_t reported = g_live_view.selected_phase;
    std::string preview;
    // With three phases, a reported -1 shows the third and 1 the second; 5 is out of range and
    // shows the plain word "Phase".
    if (reported < 0)
        preview = format_phase_label(phases.back());
    else if (reported < static_cast<int32_t>(phases.size()))
        preview = format_phase_label(phases[static_cast<size_t>(reported)]);
    else
        preview = translate("Phase");
    ImGui::SetNextItemWidth(combo_width(width));
    if (!begin_combo_cut(id, preview))
        return;
    bool chosen = false;
    // Stored as -1 rather than as the last index, so the choice stays on the latest phase when the
    // list grows.
    if (ImGui::Selectable(translate("Letzte Phase (live)").c_str(), g_phase_selection < 0)) {
        g_phase_selection = -1;
        chosen = true;
    }
    for (size_t i = 0; i < phases.size(); ++i) {
        // The index in the id separates phases whose labels are equal.
        const std::string label = format_phase_label(phases[i]) + "##ph" + std::to_string(i);
        if (ImGui::Selectable(label.c_str(), g_phase_selection == static_cast<int32_t>(i))) {
            g_phase_selection = static_cast<int32_t>(i);
            chosen = true;
        }
    }
    ImGui::EndCombo();
    if (chosen)
        update_view_request_path();
}

// [SECTION] Popups -----------------------------------------------------------------------------------

static void toggle(uint8_t& flag)
{
    // Any non-zero value counts as on and becomes 0.
    flag = flag ? 0 : 1;
    mark_settings_dirty();
}

static void draw_window_menu()
{
    if (!ImGui::BeginPopup(k_popup_window_menu))
        return;
    if (ImGui::MenuItem(translate("Optionen …").c_str())) {
        // Records which window the options were opened from, so they can apply to that one.
        g_options_open = 1;
        g_options_window = g_active_window;
    }
    // The limit is tested first, so the item is not even drawn once all windows are in use. A
    // click just records a request with the index of the active window; no window is created while
    // the menu is being drawn.
    if (used_window_count() < k_max_windows && ImGui::MenuItem(translate("Neues Fenster").c_str()))
        g_new_window_request = g_active_window;
    ImGui::Separator();
    // The label names what a click will do, so it changes with the state; the items below keep
    // their label and show a tick instead.
    if (ImGui::MenuItem(translate(g_settings.locked ? "Lösen" : "Fixieren").c_str()))
        toggle(g_settings.locked);
    if (ImGui::MenuItem(translate("Fixiert: Klicks gehen ins Spiel").c_str(), nullptr, g_settings.clickthru != 0))
        toggle(g_settings.clickthru);
    if (ImGui::MenuItem(translate("Minimal-Modus").c_str(), nullptr, g_settings.mini != 0))
        toggle(g_settings.mini);
    // Test mode is not part of g_settings, so unlike the toggles around it, it does not mark the
    // settings as changed.
    if (ImGui::MenuItem(translate("Testbalken").c_str(), nullptr, g_test_mode != 0))
        g_test_mode = g_test_mode ? 0 : 1;
    ImGui::Separator();
    // The first window, index 0, can be hidden but not closed. Hiding is a stored setting; closing
    // is a request, like opening a new window.
    if (g_active_window > 0) {
        if (ImGui::MenuItem(translate("Fenster schließen").c_str()))
            g_close_window_request = g_active_window;
    } else if (ImGui::MenuItem(translate("Ausblenden").c_str())) {
        g_settings.visible = 0;
        mark_settings_dirty();
    }
    ImGui::EndPopup();
}

// The count after "alle Kämpfe seit dem Leeren": bosses and trash when the fight list accounts for
// every fight of the summary, else the number of fights. Without a summary (a companion of the first
// protocol versions) the number of listed fights stands in, counting the fights each entry merges.
static std::string overall_total_count_text()
{
    const std::vector<FightEntry>& list = g_live_view.fight_list;
    int64_t merged = 0;
    int32_t bosses = 0;
    bool trash = false;
    for (const FightEntry& e : list) {
        // One entry can stand for several fights, so merged is summed to compare with the
        // summary's count, while bosses counts entries.
        merged += e.merged;
        bosses += e.kind == 1;
        trash = trash || e.kind == 2;
    }
    if (!g_live_view.total_present)
        return fights_count_text(merged);
    // Two boss entries with merged 1 and one trash entry with merged 5 make 7. If the summary also
    // says 7, the text names two bosses plus trash; if it says 8, the list lacks a fight and the
    // text falls back to the number of fights.
    if (merged == g_live_view.total_fights) {
        std::string out = bosses == 1 ? translate("1 Boss") : format_translated("{} Bosse", std::to_string(bosses), "");
        if (trash)
            out += " + " + translate("Trash");
        return out;
    }
    return fights_count_text(g_live_view.total_fights);
}

static void draw_fight_part()
{
    draw_menu_heading("Kampf");
    std::string current = translate("Aktueller Kampf");
    // The name and time of the current fight follow in brackets when the list has an entry of
    // index 0; otherwise the plain label stands alone.
    if (const FightEntry* first = fight_at(0); first && first->index == 0)
        current += "  (" + format_fight_entry_label(*first) + ")";
    // ImGui does not draw what follows "##"; it just goes into the row's id.
    current += "##dsegc";
    if (draw_hinted_selectable(current.c_str(), "nur dieser Kampf – wie arcdps",
                               g_fight_selection == -1 || g_fight_selection == 0, 0))
        choose_fight(-1);

    if (overall_total_offered()) {
        // Built by hand instead of with draw_hinted_selectable, which sets its own text colour and
        // takes a single German text as hint, with no room for the count appended here.
        std::string total = translate("Gesamt");
        if (g_live_view.total_present)
            total += "  " + format_mm_ss(g_live_view.total_duration_ms);
        total += "##dsegg";
        ImGui::PushStyleColor(ImGuiCol_Text, k_overall_total_colour);
        const bool clicked = ImGui::Selectable(total.c_str(), g_fight_selection == -2);
        ImGui::PopStyleColor();
        const float indent = 0.8f * font_size();
        ImGui::Indent(indent);
        colored_text(k_hint_grey, translate("alle Kämpfe seit dem Leeren") + " (" + overall_total_count_text() + ")");
        ImGui::Unindent(indent);
        // Acted on after the hint is drawn and the indent undone, so the layout of the row does
        // not depend on the click.
        if (clicked)
            choose_fight(-2);
    }

    bool first_earlier = true;
    for (const FightEntry& e : g_live_view.fight_list) {
        // The current fight already has its row at the top.
        if (e.index == 0)
            continue;
        // The heading comes with the first earlier fight, so a list with just the current one
        // shows no empty section.
        if (first_earlier) {
            ImGui::Dummy(ImVec2(0.0f, 2.0f));
            colored_text(k_earlier_grey, translate("Frühere Kämpfe"));
            first_earlier = false;
        }
        const std::string label = format_fight_entry_label(e) + "   ##dsegf" + std::to_string(e.index);
        ImGui::PushStyleColor(ImGuiCol_Text, fight_kind_colour(e.kind));
        const bool clicked = ImGui::Selectable(label.c_str(), g_fight_selection == e.index);
        ImGui::PopStyleColor();
        // This runs inside the loop over fight_list, so choose_fight and what it calls must not
        // change that list.
        if (clicked)
            choose_fight(e.index);
    }
}

// The rows here keep the popup open, so several settings can be changed in one visit. Each click
// stores its value and updates the request path at once.
static void draw_scope_part()
{
    ImGui::Separator();
    draw_menu_heading("Bereich");
    for (const ScopeChoice& s : k_scope_choices) {
        const std::string label = translate(s.label) + "##dsegs" + s.key;
        if (draw_hinted_selectable(label.c_str(), s.hint, equals(g_settings.scope, s.key),
                                   ImGuiSelectableFlags_DontClosePopups)) {
            copy_line_bounded(g_settings.scope, sizeof g_settings.scope, s.key);
            // Of the selections inside the view, just the player is dropped here; the fight and
            // phase selections remain.
            g_selected_player.clear();
            mark_settings_dirty();
            update_view_request_path();
        }
    }
    // Tested after the scope rows, so a click on the phase scope shows the phase rows in the same
    // frame. Without any phases the section is left out.
    if (equals(g_settings.scope, "phase") && !g_live_view.phase_list.empty()) {
        ImGui::Indent();
        if (ImGui::Selectable(translate("Letzte Phase (live)").c_str(), g_phase_selection < 0,
                              ImGuiSelectableFlags_DontClosePopups)) {
            g_phase_selection = -1;
            update_view_request_path();
        }
        const std::vector<PhaseEntry>& phases = g_live_view.phase_list;
        for (size_t i = 0; i < phases.size(); ++i) {
            const std::string label = format_phase_label(phases[i]) + "##ph" + std::to_string(i);
            // Phase rows keep the popup open like the scope rows above them, so a user can step
            // through the phases and watch the list change.
            if (ImGui::Selectable(label.c_str(), g_phase_selection == static_cast<int32_t>(i),
                                  ImGuiSelectableFlags_DontClosePopups)) {
                g_phase_selection = static_cast<int32_t>(i);
                update_view_request_path();
            }
        }
        ImGui::Unindent();
    }
    ImGui::Separator();
    draw_menu_heading("Zählen wie");
    const std::string ei = translate("Elite Insights") + "##dsegei";
    // g_settings.ce holds the counting rule: 0 for this row, 1 for the next. Each row compares
    // with its own value, so any other value would mark neither.
    if (draw_hinted_selectable(ei.c_str(), "mit Barriere, Zeit ab erstem Treffer – WM-% stimmen", g_settings.ce == 0,
                               ImGuiSelectableFlags_DontClosePopups)) {
        g_settings.ce = 0;
        mark_settings_dirty();
        update_view_request_path();
    }
    const std::string arc = translate("arcdps") + "##dsegarc";
    if (draw_hinted_selectable(arc.c_str(), "ohne Barriere, Zeit ab Kampfeintritt", g_settings.ce == 1,
                               ImGuiSelectableFlags_DontClosePopups)) {
        g_settings.ce = 1;
        mark_settings_dirty();
        update_view_request_path();
    }
}

static void draw_compare_part()
{
    ImGui::Separator();
    draw_menu_heading("Vergleich (Wingman)");
    // Each pair is the label, drawn untranslated, and the key stored in g_settings.wmode.
    static const char* const k_modes[2][2] = {{"NM", "nm"}, {"CM", "cm"}};
    for (const auto& m : k_modes) {
        if (ImGui::Selectable(m[0], equals(g_settings.wmode, m[1]), ImGuiSelectableFlags_DontClosePopups)) {
            copy_line_bounded(g_settings.wmode, sizeof g_settings.wmode, m[1]);
            mark_settings_dirty();
            update_view_request_path();
        }
    }
}

static void draw_fight_scope_popup()
{
    if (!ImGui::BeginPopup(k_popup_fight_scope))
        return;
    draw_fight_part();
    // Scope and counting rule are offered in the damage, damage taken and breakbar views; the
    // comparison part appears in the damage view alone.
    const bool value_view = equals(g_settings.tab, "dmg") || equals(g_settings.tab, "taken") || equals(g_settings.tab, "cc");
    if (value_view)
        draw_scope_part();
    if (equals(g_settings.tab, "dmg"))
        draw_compare_part();
    ImGui::EndPopup();
}

// An entry is marked when its view, metric and boon mode all match the settings, with null fields
// matching anything.
static bool picker_entry_selected(const ViewPickerEntry& e)
{
    if (!equals(g_settings.tab, e.view))
        return false;
    // The damage taken view has entries for total and dps, yet the metric can still be pct from
    // the damage view. Any metric other than dps therefore marks the total entry, so one of the
    // two is always marked in that view.
    const bool metric_ok = !e.metric || equals(g_settings.metric, e.metric) ||
                           (equals(e.view, "taken") && !equals(e.metric, "dps") && !equals(g_settings.metric, "dps"));
    return metric_ok && (!e.boon_mode || equals(g_settings.bmode, e.boon_mode));
}

static void draw_view_picker()
{
    // Pushed before BeginPopup so it applies to the popup's content, which means it has to be
    // popped on both ways out, open or not.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, 3));
    const bool open = ImGui::BeginPopup(k_popup_view_picker);
    if (!open) {
        ImGui::PopStyleVar();
        return;
    }
    const float fs = font_size();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (int32_t gi = 0; gi < k_view_picker_group_count; ++gi) {
        const ViewPickerGroup& g = k_view_picker_groups[gi];
        // Puts the groups side by side, with a gap of 1.2 font sizes between them.
        if (gi > 0)
            ImGui::SameLine(0.0f, 1.2f * fs);
        // The entries are 10.1 font sizes wide, wider where a label needs it in the font and language
        // drawn; the group's spacer follows.
        const std::string head = translate(g.label);
        float entry_w = 10.1f * fs;
        for (int32_t ei = 0; ei < g.count; ++ei)
            entry_w = std::max(entry_w, ImGui::CalcTextSize(translate(g.entries[ei].label).c_str()).x);
        // At font size 10, entries of 101 plus the icon column of 14 make 115, equal to the
        // minimum of 11.5 font sizes. A heading 120 wide raises the group to 134.
        const float group_w = std::max(std::max(11.5f * fs, 1.4f * fs + entry_w),
                                       1.4f * fs + ImGui::CalcTextSize(head.c_str()).x);
        ImGui::BeginGroup();
        ImGui::PushID(gi);
        ImVec2 c = ImGui::GetCursorScreenPos();
        // Drawing into the draw list does not move ImGui's cursor, so the heading is shifted past
        // the icon column by hand.
        draw_vector_icon(dl, g.icon, ImVec2(c.x + 0.55f * fs, c.y + 0.55f * fs), 0.45f * fs, 0xff40ccffu);
        ImGui::SetCursorScreenPos(ImVec2(c.x + 1.4f * fs, c.y));
        colored_text(k_heading_gold, head);
        // Back to the group's left edge while keeping the line reached. The invisible item then
        // gives the group its full width, which decides where the next group starts.
        ImGui::SetCursorScreenPos(ImVec2(c.x, ImGui::GetCursorScreenPos().y));
        ImGui::Dummy(ImVec2(group_w, 2.0f));
        for (int32_t ei = 0; ei < g.count; ++ei) {
            const ViewPickerEntry& e = g.entries[ei];
            ImGui::PushID(ei);
            const bool selected = picker_entry_selected(e);
            c = ImGui::GetCursorScreenPos();
            draw_vector_icon(dl, e.icon, ImVec2(c.x + 0.55f * fs, c.y + 0.55f * fs), 0.4f * fs,
                             selected ? 0xff8ce6ffu : 0xe6dcdcdcu);
            ImGui::SetCursorScreenPos(ImVec2(c.x + 1.4f * fs, c.y));
            const std::string label = translate(e.label);
            // The fixed width confines the highlight to this column. With a width of 0 it would
            // stretch across the rest of the popup, into the groups to its right.
            if (ImGui::Selectable(label.c_str(), selected, 0, ImVec2(entry_w, 0.0f))) {
                // Has to be read before the tab is overwritten on the next line, because
                // after_view_change compares it with the new state.
                const bool was_compact = compact_tab();
                copy_line_bounded(g_settings.tab, sizeof g_settings.tab, e.view);
                // Entries without a metric or boon mode leave the stored one alone, so it is still
                // there when the user returns to a view that uses it.
                if (e.metric)
                    copy_line_bounded(g_settings.metric, sizeof g_settings.metric, e.metric);
                if (e.boon_mode)
                    copy_line_bounded(g_settings.bmode, sizeof g_settings.bmode, e.boon_mode);
                after_view_change(was_compact);
                ImGui::CloseCurrentPopup();
            }
            ImGui::PopID();
        }
        ImGui::PopID();
        ImGui::EndGroup();
    }
    ImGui::EndPopup();
    ImGui::PopStyleVar();
}

// Sets the common look and lets each popup draw itself if it is open. ImGui derives a popup's id
// from the current window and id stack, so this must be called in the same scope in which the
// popups are opened.
void draw_meter_popups()
{
    ImGui::PushStyleColor(ImGuiCol_PopupBg, 0xff1a1210u); // opaque over the meter's numbers
    ImGui::PushStyleColor(ImGuiCol_Border, 0xff605a5au);
    ImGui::PushStyleColor(ImGuiCol_Header, 0xff16546eu);
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, 0xff1e3c48u);
    ImGui::PushStyleColor(ImGuiCol_Text, 0xffebebebu);
    // Padding and border size are read when a popup window begins, so they are set out here rather
    // than inside the popups.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(10, 8));
    ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 1.0f);
    draw_window_menu();
    draw_fight_scope_popup();
    draw_view_picker();
    // The counts must equal the pushes above, two variables and five colours; a new push needs its
    // count raised, or the style leaks into whatever is drawn next.
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(5);
}
