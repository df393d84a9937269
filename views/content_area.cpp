// [SECTION] State
// [SECTION] Status fields
// [SECTION] Notices
// [SECTION] Dispatch
// [SECTION] Status bar
// [SECTION] Drawing
#include "views/content_area.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/addon_state.h"
#include "core/frame_state.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "feed/combat_callbacks.h"
#include "liveview/number_format.h"
#include "platform/clock.h"
#include "uikit/drawing_kit.h"
#include "uikit/line_breaking.h"
#include "uikit/side_window_data.h"
#include "views/arcdps_presence.h"
#include "views/view_dispatch.h"

// [SECTION] State ------------------------------------------------------------------------------------

float g_content_width_em = 99.0f;
// Holds 1 or 0 per module file name, as found by module_present_cached. std::less<> lets a plain C
// string be looked up without building a std::string.
std::map<std::string, int32_t, std::less<>> g_module_presence;
// The tick at which the cache above was last emptied.
uint64_t g_module_presence_cleared_ms = 0;
// Milliseconds summed up by track_combat_without_arcdps; draw_region compares them with the delay
// before its notice.
uint64_t g_combat_without_arcdps_ms = 0;
// The tick of the previous frame spent in combat without arcdps, or 0 when that frame did not
// qualify.
uint64_t g_last_in_combat_tick = 0;
// Records what the current frame showed: the view, notices and waiting text. draw_meter_content
// resets it at the start of each frame.
ContentFrame g_content_frame;

// Puts the state of this module back to its starting values, including the width that counts as
// "wide" until the first measurement.
void reset_content_area()
{
    g_content_width_em = 99.0f;
    g_module_presence.clear();
    g_module_presence_cleared_ms = 0;
    g_combat_without_arcdps_ms = 0;
    g_last_in_combat_tick = 0;
    g_content_frame = ContentFrame{};
    reset_arcdps_presence();
}

static bool tab_is(const char* key) { return std::strcmp(g_settings.tab, key) == 0; }

// [SECTION] Status fields ----------------------------------------------------------------------------

const char* const k_status_field_labels[k_status_field_kind_count] = {
    "nichts",
    "Kampfzeit",
    "Kampfname",
    "Gruppen-DPS",
    "Eigene DPS",
    "Eigener Platz",
    "Aktuelle DPS (Gruppe)",
    "Aktuelle DPS (eigene)",
    "Spieler",
    "Uhrzeit",
};

// Only the label is translated. Calls can be nested, as for the player's current DPS, where
// "Jetzt" goes in front of "Du" and the number.
static std::string labelled(const char* german_label, const std::string& value)
{
    std::string s = translate(german_label);
    s += ' ';
    s += value;
    return s;
}

// The rank is the position in m.player_rows, so it depends on the order of that list: index 2 of
// 10 rows gives "3/10" behind the label. On tabs other than "dmg" and "compact", or when no row is
// the player's own, the text is a dash.
static std::string own_rank_text()
{
    const LiveViewModel& m = g_live_view;
    if (!(tab_is("dmg") || tab_is("compact")) || m.player_rows.empty())
        return "-";
    for (size_t i = 0; i < m.player_rows.size(); ++i)
        if (m.player_rows[i].is_self)
            return labelled("Platz", std::to_string(i + 1) + "/" + std::to_string(m.player_rows.size()));
    return "-";
}

// A dash means that the field is known but has no value now. An empty string, for "nichts" and
// unknown kinds, makes draw_status_field draw nothing.
std::string format_status_field(uint32_t kind)
{
    const LiveViewModel& m = g_live_view;
    // The range test relies on the fight fields being numbered without a break from fight time to
    // own rank. A new field that needs a fight belongs between them. The current DPS fields check
    // their own flag below.
    if (kind >= k_status_fight_time && kind <= k_status_own_rank && !m.fight_present)
        return "-";
    switch (kind) {
    case k_status_fight_time:
        return format_mm_ss(m.fight_duration_ms);
    case k_status_fight_name:
        return translate(m.fight_name.c_str());
    case k_status_group_dps:
        return labelled("Gruppe", format_compact_value(m.fight_per_second));
    case k_status_own_dps:
        return labelled("Du", format_compact_value(m.fight_top_value));
    case k_status_own_rank:
        return own_rank_text();
    case k_status_current_group_dps:
        if (!g_side_window_data.current_present)
            return "-";
        return labelled("Jetzt", format_compact_value(g_side_window_data.group_dps_now));
    case k_status_current_own_dps:
        if (!g_side_window_data.current_present)
            return "-";
        return labelled("Jetzt", labelled("Du", format_compact_value(g_side_window_data.own_dps_now)));
    case k_status_players:
        return labelled("Spieler", std::to_string(m.known_players));
    case k_status_clock: {
        const platform::LocalTime t = platform::local_time();
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d:%02d", t.hour, t.minute);
        return buf;
    }
    default:
        return {};
    }
}

// Zero means no bar. draw_meter_content uses the result both to reserve the space and to decide on
// drawing. Whole pixels: a font of 17.5 gives 23.
float status_bar_height()
{
    if (!g_settings.sb || tab_is("compact"))
        return 0.0f;
    return std::floor(ImGui::GetFontSize() + 6.0f);
}

// [SECTION] Notices ----------------------------------------------------------------------------------

static bool module_present_cached(const char* file_name, uint64_t now)
{
    // The whole cache expires at once, "not found" answers included, so a module loaded later is
    // noticed after the waiting time.
    if (now - g_module_presence_cleared_ms > k_module_presence_valid_ms) {
        g_module_presence.clear();
        g_module_presence_cleared_ms = now;
    }
    auto it = g_module_presence.find(file_name);
    // Only a name missing from the cache leads to a module query, which keeps the query out of
    // most frames.
    if (it == g_module_presence.end())
        it = g_module_presence.emplace(file_name, is_module_loaded(file_name) ? 1 : 0).first;
    return it->second != 0;
}

// Counts the time the game reports combat while arcdps has not delivered a single event.
static void track_combat_without_arcdps(uint64_t now)
{
    // Asked again on each call until the loader returns a pointer, which is then kept.
    if (!g_mumble_link && g_loader_api && g_loader_api->data_link_get)
        g_mumble_link = static_cast<const uint8_t*>(g_loader_api->data_link_get("DL_MUMBLE_LINK"));
    // Without the link both values stay 0, which counts below as not being in combat. The fields
    // are copied byte by byte, since the pointer promises no alignment.
    const uint8_t* ml = g_mumble_link;
    uint32_t ui_tick = 0;
    uint32_t ui_state = 0;
    if (ml) {
        std::memcpy(&ui_tick, ml + k_mumble_ui_tick, sizeof ui_tick);
        std::memcpy(&ui_state, ml + k_mumble_ui_state, sizeof ui_state);
    }
    const bool seen = g_arcdps_seen.load() != 0;
    if (ml && ui_tick != 0 && (ui_state & 0x40u) && !seen) {
        // The first frame of a stretch only notes its tick; later frames add the time since the
        // one before. Ticks of 1000, 1016 and 1033 add 16 + 17 = 33.
        if (g_last_in_combat_tick != 0)
            g_combat_without_arcdps_ms += now - g_last_in_combat_tick;
        g_last_in_combat_tick = now;
    } else {
        // Leaving combat keeps the sum but forgets the tick, so the pause is not counted when the
        // next combat starts. Only an event from arcdps sets the sum back to 0.
        g_last_in_combat_tick = 0;
    }
    if (seen)
        g_combat_without_arcdps_ms = 0;
}

// [SECTION] Dispatch ---------------------------------------------------------------------------------

static ContentView view_for_tab()
{
    // Test mode shows the bars whatever tab is set.
    if (g_test_mode)
        return ContentView::bars;
    // Matters here for "taken" and "dmg" alone. The cleanse view checks the selected player
    // itself, so its tab needs no second entry.
    const bool player = !g_selected_player.empty();
    if (tab_is("boons"))
        return ContentView::boons;
    if (tab_is("def"))
        return ContentView::defence;
    if (tab_is("deaths"))
        return ContentView::deaths;
    if (tab_is("tskill"))
        return ContentView::enemy_skills;
    if (tab_is("cleanse"))
        return ContentView::cleanses;
    if (tab_is("debuff"))
        return ContentView::boss_conditions;
    if (tab_is("taken") && player)
        return ContentView::taken_drilldown;
    if (tab_is("dmg") && player)
        return ContentView::skill_drilldown;
    return ContentView::bars;
}

// The view is recorded before it is drawn, so code running inside it already finds the right value
// in g_content_frame.
static void draw_view(ContentView view, const MeterPalette& palette)
{
    g_content_frame.view = view;
    switch (view) {
    case ContentView::boons: draw_boon_table(palette); break;
    case ContentView::raid_check: draw_raid_check_view(palette); break;
    case ContentView::defence: draw_defence_view(palette); break;
    case ContentView::taken_drilldown: draw_taken_drilldown(palette); break;
    case ContentView::skill_drilldown: draw_skill_drilldown(palette); break;
    case ContentView::deaths: draw_deaths_view(palette); break;
    case ContentView::enemy_skills: draw_enemy_skills_view(palette); break;
    case ContentView::cleanses: draw_cleanses_view(palette); break;
    case ContentView::boss_conditions: draw_boss_conditions_view(palette); break;
    case ContentView::bars: draw_value_bars(palette, ImGui::GetContentRegionAvail()); break;
    case ContentView::none: break;
    }
}

// "cleanse" counts only with a player selected, because its ranking consists of bars and not of a
// table.
static bool narrow_table_view()
{
    return tab_is("deaths") || tab_is("tskill") || tab_is("raid") || (tab_is("cleanse") && !g_selected_player.empty());
}

// The font scale of the region and g_content_width_em; narrow tables shrink to 80 % at most.
static void fit_narrow_tables()
{
    // Back to 1 before measuring: a window keeps its font scale between frames, and last frame's
    // shrinking would otherwise distort the width.
    ImGui::SetWindowFontScale(1.0f);
    const float font = ImGui::GetFontSize();
    const float avail = ImGui::GetContentRegionAvail().x;
    g_content_width_em = font > 0.0f ? avail / font : 99.0f;
    if (narrow_table_view() && g_settings.tblfit && g_content_width_em < 15.0f) {
        // At 13.5 font widths the scale is 0.9 and the width counts as 15 again. At 9 the lower
        // limit of 0.8 holds, and the width becomes 11.25.
        const float s = std::clamp(g_content_width_em / 15.0f, 0.8f, 1.0f);
        ImGui::SetWindowFontScale(s);
        g_content_width_em /= s;
    }
}

// Steps inside the region: notices, waiting texts, the view.
static void draw_region(const MeterPalette& palette, uint64_t now)
{
    // Has to come first, because views choose their columns by g_content_width_em.
    fit_narrow_tables();
    // The raid check is drawn without a fight, so it passes by the notices and waiting texts, and
    // the combat time is not tracked on this tab.
    if (tab_is("raid") && !g_test_mode) {
        draw_view(ContentView::raid_check, palette);
        return;
    }
    bool notice = false;
    // This notice does not end the function: during a fight the view still follows below it.
    if (tab_is("heal") && !module_present_cached("arcdps_healing_stats.dll", now)) {
        draw_missing_addon_notice(
            palette,
            format_translated("Diese Anzeige braucht das arcdps-Zusatzmodul „{}“ – es ist nicht installiert.",
                              "arcdps healing stats", ""),
            k_healing_stats_download_url, "arcdps_healing_stats.dll");
        notice = true;
        g_content_frame.healing_notice = 1;
    }
    track_combat_without_arcdps(now);
    const LiveViewModel& m = g_live_view;
    if (!m.fight_present) {
        // The presence check comes last and so runs only once enough combat time has passed
        // without data.
        if (!m.receiving && g_combat_without_arcdps_ms >= k_arcdps_notice_after_ms && arcdps_presence(now) == 0) {
            draw_missing_addon_notice(
                palette,
                translate("arcdps nicht gefunden – das Live-Meter bekommt seine Kampfdaten von arcdps. Bitte arcdps "
                          "installieren (oder über Nexus laden)."),
                k_arcdps_download_url, "arc");
            notice = true;
            g_content_frame.arcdps_notice = 1;
        }
        // A notice takes the place of the waiting text.
        if (notice)
            return;
        // On the damage tab without a selected player, rows that are already there are drawn even
        // when no fight is present.
        if (!(tab_is("dmg") && g_selected_player.empty() && !m.player_rows.empty())) {
            ImGui::PushStyleColor(ImGuiCol_Text, palette.dim_text);
            draw_translated_text_wrapped(m.receiving ? "Bereit – warte auf den nächsten Kampf"
                                                     : "Warte auf Daten aus dem Spiel …");
            ImGui::PopStyleColor();
            g_content_frame.waiting_text = 1;
            return;
        }
    }
    draw_view(view_for_tab(), palette);
}

// [SECTION] Status bar -------------------------------------------------------------------------------

static void draw_status_field(uint32_t kind, float clip_left, float clip_right, float y, float h, float text_y,
                              int align, float anchor, ImU32 colour)
{
    const std::string text = format_status_field(kind);
    if (text.empty())
        return;
    const float tw = ImGui::CalcTextSize(text.c_str(), text.c_str() + text.size()).x;
    // `anchor` is the text's left edge, its centre for align 1 or its right edge for align 2. A
    // text 40 wide at anchor 100 starts at 100, 80 or 60.
    float x = anchor;
    if (align == 1)
        x = anchor - tw * 0.5f;
    else if (align == 2)
        x = anchor - tw;
    // A text too long for its field is cut off instead of running into the next one. `true` also
    // keeps the clipping of the surrounding window.
    ImGui::PushClipRect(ImVec2(clip_left, y), ImVec2(clip_right, y + h), true);
    ImGui::SetCursorScreenPos(ImVec2(x, text_y));
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    draw_plain_text(text);
    ImGui::PopStyleColor();
    ImGui::PopClipRect();
}

static void draw_status_bar(const MeterPalette& palette, float h)
{
    // Kept because each field moves the cursor; the end of the function returns here.
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(p, ImVec2(p.x + w, p.y + h), palette.fairy ? 0x50ffffffu : 0x6e000000u);
    dl->AddLine(p, ImVec2(p.x + w, p.y), palette.accent_line, 1.0f);
    const ImU32 colour = palette.fairy ? palette.cell_text : palette.text;
    const float text_y = p.y + (h - ImGui::GetFontSize()) * 0.5f;
    // Each field gets a third, clipped 2 pixels inside it: at a width of 300 these are 2 to 98,
    // 102 to 198 and 202 to 298.
    const float third = w / 3.0f;
    draw_status_field(static_cast<uint32_t>(g_settings.sb_l), p.x + 2, p.x + third - 2, p.y, h, text_y, 0, p.x + 4,
                      colour);
    draw_status_field(static_cast<uint32_t>(g_settings.sb_c), p.x + third + 2, p.x + 2 * third - 2, p.y, h, text_y, 1,
                      p.x + w * 0.5f, colour);
    draw_status_field(static_cast<uint32_t>(g_settings.sb_r), p.x + 2 * third + 2, p.x + w - 2, p.y, h, text_y, 2,
                      p.x + w - 4, colour);
    // The Dummy claims the bar's area as one item, so the layout does not depend on which fields
    // had text.
    ImGui::SetCursorScreenPos(p);
    ImGui::Dummy(ImVec2(w, h));
}

// [SECTION] Drawing ----------------------------------------------------------------------------------

void draw_meter_content(const MeterPalette& palette, uint8_t click_through)
{
    const uint64_t now = platform::tick_ms64();
    g_content_frame = ContentFrame{};
    const float bar = status_bar_height();
    // A negative height tells ImGui to leave that much free below the child. With font 16 and
    // spacing 4 it is -(4 + 22) = -26; 0 takes all the height.
    const float child_h = bar > 0.0f ? -(ImGui::GetStyle().ItemSpacing.y + bar) : 0.0f;
    const ImGuiWindowFlags flags = click_through ? ImGuiWindowFlags_NoInputs : ImGuiWindowFlags_None;
    ImGui::BeginChild("content", ImVec2(0.0f, child_h), false, flags);
    // Holds the region at its left edge if something has scrolled it sideways.
    if (ImGui::GetScrollX() != 0.0f)
        ImGui::SetScrollX(0.0f);
    draw_region(palette, now);
    // ImGui requires EndChild after every BeginChild, whatever that returned. The status bar comes
    // after it, outside the region, and so does not scroll.
    ImGui::EndChild();
    if (bar > 0.0f)
        draw_status_bar(palette, bar);
}
