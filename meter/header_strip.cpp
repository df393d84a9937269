// [SECTION] State
// [SECTION] Visibility
// [SECTION] Titles
// [SECTION] Share
// [SECTION] The strip and the table designs' header
#include "meter/header_strip.h"
#include "meter/fairy_backdrop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <imgui.h>

#include "core/addon_state.h"
#include "core/frame_state.h"
#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/toast.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "liveview/number_format.h"
#include "meter/meter_window.h"
#include "platform/clock.h"
#include "services/companion_link.h"
#include "uikit/design_art.h"
#include "uikit/drawing_kit.h"
#include "uikit/line_breaking.h"
#include "uikit/menus.h"
#include "uikit/text_look.h"
#include "uikit/vector_icons.h"
#include "views/content_area.h"

// [SECTION] State ------------------------------------------------------------------------------------

double g_header_hover_time[4] = {};

// Position matters: draw_strip passes an entry's index to run_strip_action, whose switch gives
// each place its action. Reordering or inserting entries means changing that switch too. The close
// entry has no tooltip because its text depends on which window draws it.
const IconStripEntry k_icon_strip[k_icon_strip_count] = {
    {k_icon_gear, "##b_menu", "Menü"},
    {k_icon_clock, "##b_seg", "Kampf & Bereich"},
    {k_icon_sword, "##b_view", "Anzeige"},
    {k_icon_share, "##b_share", "Teilen (Zwischenablage, Discord-fertig)"},
    {k_icon_reset, "##b_reset", "Leeren"},
    {k_icon_close, "##b_close", nullptr},
};

void reset_header_strip_state()
{
    // With the last hover at 0, an auto-hiding header is already past its delay once the interface
    // clock exceeds mini_t, so after a reset it stays hidden until the mouse enters the window.
    std::fill(std::begin(g_header_hover_time), std::end(g_header_hover_time), 0.0);
    g_header_strip_height = g_header_title_end_x = g_header_time_x = 0;
}

namespace {

// Compares the characters, not the addresses; both pointers must be non-null.
bool equals(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

bool shows_fight() { return g_live_view.fight_present != 0; }

} // namespace

// [SECTION] Visibility -------------------------------------------------------------------------------

bool update_header_visibility()
{
    // The hover time and the shown flag are kept per window, so one window can hide its header
    // while another shows it.
    const int32_t wi = window_index();
    bool shown = true;
    // Automatic hiding applies with `mini` on or a practically invisible background. The compact
    // tab and test mode skip it and always show the header.
    if (!equals(g_settings.tab, "compact") && !g_test_mode && (g_settings.mini || g_settings.opacity < 0.005f)) {
        const ImVec2 pos = ImGui::GetWindowPos();
        const ImVec2 size = ImGui::GetWindowSize();
        const ImVec2 m = ImGui::GetIO().MousePos;
        const double now = ImGui::GetTime();
        // A plain rectangle test on the raw mouse position, edges included. Unlike ImGui's hover
        // query it also counts while another window or a popup lies on top.
        if (m.x >= pos.x && m.x <= pos.x + size.x && m.y >= pos.y && m.y <= pos.y + size.y) {
            // Restarts the delay. With mini_t at 2 and the mouse last inside at 10.0, the header
            // stays until just before 12.0 and goes at 12.0.
            g_header_hover_time[wi] = now;
        } else if (now - g_header_hover_time[wi] >= static_cast<double>(g_settings.mini_t)) {
            // An open popup keeps a header that was still shown last frame, so a menu does not
            // lose its strip when the mouse moves onto it. It cannot bring back a header that is
            // already hidden.
            shown = g_header_shown[wi] &&
                    ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
        }
    }
    g_header_shown[wi] = shown ? 1 : 0;
    return shown;
}

// [SECTION] Titles -----------------------------------------------------------------------------------

static std::string view_title()
{
    const char* tab = g_settings.tab;
    const bool dps = equals(g_settings.metric, "dps");
    // Tabs without a branch of their own, "dmg" among them, fall through to the metric at the end:
    // DPS, percent or plain damage.
    if (equals(tab, "taken"))
        return translate(dps ? "Erlitten pro s" : "Erlitten");
    if (equals(tab, "cc"))
        return translate("Breakbar");
    if (equals(tab, "def"))
        return translate("Verteidigung");
    // While a death is selected the window shows that player's recap: its title is the player.
    if (equals(tab, "deaths")) {
        // Both are needed: the selection can be set while the model carries no death, and then the
        // list's title stands.
        if (g_death_selection >= 0 && g_live_view.death_present)
            return g_live_view.death_name;
        return translate("Tode & Recap");
    }
    if (equals(tab, "tskill"))
        return translate("Erlitten nach Skill");
    if (equals(tab, "cleanse"))
        return translate("Cleanses & Strips");
    if (equals(tab, "debuff"))
        return translate("Debuffs am Boss");
    if (equals(tab, "raid"))
        return translate("Raid-Check");
    if (equals(tab, "boons")) {
        if (equals(g_settings.bmode, "recv"))
            return translate("Boons erhalten");
        // A mode other than "recv" and "gen" counts as the squad variant.
        return translate(equals(g_settings.bmode, "gen") ? "Boons erzeugt (Gruppe)" : "Boons erzeugt (Squad)");
    }
    if (dps)
        return translate("DPS");
    return translate(equals(g_settings.metric, "pct") ? "Schaden %" : "Schaden");
}

std::string header_strip_title()
{
    // A selected player whose model has not arrived falls back to the view's title, without the
    // fight label. The detail model goes before the taken model when both are present.
    const bool player = !g_selected_player.empty();
    if (player && g_live_view.detail_present)
        return g_live_view.detail_name;
    if (player && g_live_view.taken_present)
        return g_live_view.taken_name;
    std::string title = view_title();
    if (g_settings.tb_fight && shows_fight() && !player && !equals(g_settings.tab, "raid"))
        title += " - " + format_selected_fight_label();
    return title;
}

std::string header_time_text() { return shows_fight() ? format_mm_ss(g_live_view.fight_duration_ms) : "0:00"; }

// Null also means that the title is not clickable: draw_strip creates the title button only when
// there is a text here.
const char* title_click_tooltip()
{
    if (equals(g_settings.tab, "dmg"))
        return "Klick: DPS / Gesamt / %";
    if (equals(g_settings.tab, "taken"))
        return "Klick: pro s / Gesamt";
    return nullptr;
}

const char* source_tooltip()
{
    return g_live_view.is_local ? "Ohne Programm – Werte vom Addon" : "Mit Programm verbunden";
}

bool hovering_own_rect(ImVec2 min, ImVec2 max)
{
    // The final false keeps ImGui from cutting the rectangle to the current clip area; whether the
    // window itself is hovered is decided by the first test.
    return ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) && ImGui::IsMouseHoveringRect(min, max, false);
}

// Joins fight label, target scope and counting method with middle dots. The scope appears only for
// the three tabs that share a value list.
static std::string time_tooltip_text()
{
    std::string out = format_selected_fight_label();
    const char* tab = g_settings.tab;
    if (equals(tab, "dmg") || equals(tab, "taken") || equals(tab, "cc")) {
        out += " \xC2\xB7 ";
        // g_phase_selection counts from 0 and is shown from 1, so 0 reads "Phase 1"; a negative
        // value under the "phase" scope means the last phase.
        if (equals(g_settings.scope, "boss"))
            out += translate("nur Boss");
        else if (equals(g_settings.scope, "phase") && g_phase_selection >= 0)
            out += format_translated("Phase {}", std::to_string(g_phase_selection + 1), "");
        else if (equals(g_settings.scope, "phase"))
            out += translate("letzte Phase");
        else
            out += translate("alle Ziele");
    }
    out += " \xC2\xB7 ";
    out += translate(g_settings.ce ? "wie arcdps" : "wie Elite Insights");
    return out;
}

// [SECTION] Share ------------------------------------------------------------------------------------

bool build_share_text(std::string& out)
{
    // Cleared before the checks, so a false return leaves an empty text and not the caller's old
    // one.
    out.clear();
    const char* tab = g_settings.tab;
    const std::vector<PlayerRow>& rows = g_live_view.player_rows;
    if ((!equals(tab, "dmg") && !equals(tab, "taken") && !equals(tab, "cc")) || rows.empty())
        return false;

    std::string title;
    if (equals(tab, "taken"))
        title = translate("Erlitten");
    else if (equals(tab, "cc"))
        title = translate("Breakbar");
    else
        title = translate(equals(g_settings.metric, "dps") ? "DPS" : "Schaden");
    if (shows_fight())
        title += " - " + format_selected_fight_label() + " (" + format_mm_ss(g_live_view.fight_duration_ms) + ")";

    // Sum and maximum run over all rows, not just the ten that are listed, so the values relate to
    // the whole group. With 15 players the total still includes the five left out.
    double total = 0;
    double top = 0;
    for (const PlayerRow& r : rows) {
        total += r.total;
        top = std::max(top, r.sort_value);
    }
    // Keeps the reference value at 1 or more, even when all rows are zero.
    top = std::max(top, 1.0);

    const size_t shown = std::min<size_t>(rows.size(), 10);
    // Returns a reference into the row, without a copy. Account names are used when `who` is 1,
    // with the character name standing in for an empty account.
    auto name_of = [](const PlayerRow& r) -> const std::string& {
        return g_settings.who == 1 && !r.account.empty() ? r.account : r.name;
    };
    size_t width = 0;
    for (size_t i = 0; i < shown; ++i)
        width = std::max(width, name_of(rows[i]).size());

    out = "**" + title + "**\n```\n";
    std::string value;
    for (size_t i = 0; i < shown; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%2d. ", static_cast<int>(i + 1));
        const std::string& name = name_of(rows[i]);
        out += number;
        out += name;
        // `width` is the largest size among these same rows, so the subtraction cannot wrap below
        // zero. Names of 5 and 8 bytes get 3 and 0 spaces, plus the two that follow.
        out.append(width - name.size(), ' ');
        out += "  ";
        format_bar_value_text(rows[i], total, top, value);
        out += value;
        out += '\n';
    }
    out += "```\nQEL Kestrix";
    return true;
}

void share_current_list()
{
    std::string text;
    // On failure the clipboard keeps what it had; the toast names the views that can be shared.
    if (!build_share_text(text)) {
        show_toast(translate("Teilen gibt es für Schaden, Erlitten und Breakbar."));
        return;
    }
    // ImGui's clipboard: the loader's context routes it to the system clipboard.
    ImGui::SetClipboardText(text.c_str());
    show_toast(translate("Liste kopiert – in Discord einfügen"));
}

// [SECTION] The strip and the table designs' header --------------------------------------------------

void draw_old_companion_warning()
{
    if (!g_companion_too_old)
        return;
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(240, 170, 80, 255));
    draw_translated_text_wrapped("Programm neu starten: es ist älter als das Addon. Bis dahin rechnet das Addon selbst.");
    ImGui::PopStyleColor();
}

static void close_or_hide()
{
    // An extra window only files a request here, as it is still being drawn. The first window is
    // never closed, just hidden, and that choice is marked for saving.
    if (g_active_window > 0) {
        g_close_window_request = g_active_window;
    } else {
        g_settings.visible = 0;
        mark_settings_dirty();
    }
}

// `index` is a place in k_icon_strip; the default branch serves the last one, close. The popups
// are only opened here, by an id in the current window, and drawn later in the frame by
// draw_meter_popups.
static void run_strip_action(int32_t index)
{
    switch (index) {
    case 0: ImGui::OpenPopup(k_popup_window_menu); break;
    case 1: ImGui::OpenPopup(k_popup_fight_scope); break;
    case 2: ImGui::OpenPopup(k_popup_view_picker); break;
    case 3: share_current_list(); break;
    case 4:
        reset_live_data();
        show_toast(translate("Geleert"));
        break;
    default: close_or_hide(); break;
    }
}

// Length in bytes of the first UTF-8 character: continuation bytes have the form 10xxxxxx and are
// taken along. "DPS" gives 1, "Übersicht" gives 2, an empty text 0. Cutting at this length never
// splits a letter.
static size_t first_character_size(std::string_view text)
{
    size_t end = text.empty() ? 0 : 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
    return end;
}

// The least a title shows: the whole title where it is short, else its first `kept` bytes (its first
// letter, after the window's number) and "...".
static float least_title_width(ImFont* font, std::string_view title, size_t kept)
{
    const float whole = measure_text_width(font, title);
    if (kept >= title.size())
        return whole;
    // The minimum matters for short titles, where the whole text can be narrower than its first
    // letter with dots.
    return std::min(whole, measure_text_width(font, title.substr(0, kept)) + measure_text_width(font, "..."));
}

// `title` shortened to `room`, but never to less than its first `kept` bytes (those alone where not
// even the dots fit beside them).
static std::string title_in_room(ImFont* font, std::string_view title, float room, size_t kept)
{
    std::string shown = ellipsize_to_width(font, title, room);
    // The prefix must survive, not just the length. For "#2 Schaden" with `kept` 4, "#2 Scha..."
    // passes, but "#2..." fails although it is 5 bytes long, and the title is rebuilt below as "#2
    // S...".
    if (shown.size() > kept && shown.compare(0, kept, title.substr(0, kept)) == 0)
        return shown;
    // Catches titles no longer than `kept`, which fail the length test above although nothing was
    // cut.
    if (shown == title)
        return shown;
    const std::string letter(title.substr(0, kept));
    if (measure_text_width(font, letter) + measure_text_width(font, "...") <= room)
        return letter + "...";
    // May be wider than `room`: naming the view goes before fitting.
    return letter;
}

// Steps of the strip itself; returns its height (0 when hidden).
static float draw_strip(ImFont* header_font, bool lct, bool shown)
{
    const int32_t wi = window_index();
    const float fs = ImGui::GetFontSize();
    const float h = std::floor(fs + 9.0f);
    // Stored even when the strip is hidden, because the fairy design places its content by it. A
    // font size of 13 gives a height of 22 and buttons of 19.
    g_header_strip_height = h;
    const ImVec2 wpos = ImGui::GetWindowPos();
    const float x = wpos.x, y = wpos.y, w = ImGui::GetWindowSize().x;
    const float side = h - 3.0f;

    // Filled before the early return, so the lock button has its rectangle while the header is
    // hidden. Zeros mean that there is no lock button this frame.
    if (lct && !g_test_mode) {
        g_lock_button_rects[wi][0] = x + w - 3.0f - side;
        g_lock_button_rects[wi][1] = y + 1.5f;
        g_lock_button_rects[wi][2] = side;
    } else {
        std::fill(std::begin(g_lock_button_rects[wi]), std::end(g_lock_button_rects[wi]), 0.0f);
    }
    // The title and time positions published further down keep the values of the last strip drawn.
    if (!shown)
        return 0.0f;

    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float opacity = g_settings.opacity;
    if (g_fairy_look) {
        const ImU32 top = IM_COL32(0x14, 0x0e, 0x1e, static_cast<int>(70.0f * opacity));
        const ImU32 bottom = IM_COL32(0x14, 0x0e, 0x1e, static_cast<int>(30.0f * opacity));
        dl->AddRectFilledMultiColor(ImVec2(x, y), ImVec2(x + w, y + h), top, top, bottom, bottom);
    } else {
        // At practically zero opacity the strip appears on hover alone, so it gets a fixed, fairly
        // dense background to stay readable. Otherwise it follows the setting: 0.5 gives an alpha
        // of 127.
        const int a = opacity < 0.005f ? 216 : static_cast<int>(255.0f * opacity);
        dl->AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + h), IM_COL32(0x04, 0x04, 0x06, a));
        dl->AddLine(ImVec2(x, y + h - 0.5f), ImVec2(x + w, y + h - 0.5f), 0xdc4c4646u, 1.0f);
    }

    // Status dot.
    const ImVec2 dot(x + 9.0f, y + h * 0.5f);
    ImU32 dot_colour = g_live_view.is_local ? 0xff746e6eu : 0xff78c858u;
    // Incoming data for the current fight overrides the source colour, except under selection -2.
    if (g_live_view.receiving && g_live_view.fight_is_current && g_fight_selection != -2)
        dot_colour = 0xff4a63e0u;
    dl->AddCircleFilled(dot, 3.2f, dot_colour, 10);
    // The hover area is a 12 pixel square, well beyond the dot's radius of 3.2, so that it is easy
    // to hit.
    if (!lct && hovering_own_rect(ImVec2(dot.x - 6, dot.y - 6), ImVec2(dot.x + 6, dot.y + 6)))
        draw_interface_tooltip(translate(source_tooltip()));

    const bool docked = g_window_docked[wi] != 0;
    // Must match the buttons placed below: six icons, plus the chain when docked. Click-through
    // reserves one place for the lock button, or none in test mode. A new icon needs this count
    // raised as well as k_icon_strip_count.
    const int32_t nb = lct ? (g_test_mode ? 0 : 1) : (docked ? 7 : 6);
    const std::string time_text = header_time_text();
    const float tw = g_settings.tb_time ? measure_text_width(g_number_font, time_text) + 8.0f : 0.0f;

    const float tx = x + 18.0f;
    // Left edge of the buttons. A window 300 wide with six buttons of 19 puts it at 300 - 3 - 114
    // = 183; the title starts at 18, which leaves it 159 after the gap of 6.
    const float r = x + w - 3.0f - static_cast<float>(nb) * side;
    std::string title = header_strip_title();
    // With several windows the title starts with the window's number where that leaves room for the
    // title's own first letter: the number alone would not name the view.
    size_t kept = first_character_size(title);
    if (used_window_count() > 1) {
        const std::string number = std::string(1, '#').append(std::to_string(wi + 1)).append(1, ' ');
        // Measured without the time, since the time gives way before the window number does.
        if (least_title_width(header_font, number + title, number.size() + kept) <= r - tx - 6.0f) {
            title.insert(0, number);
            // From here the protected prefix is the number and the first letter together.
            kept += number.size();
        }
    }
    // The title keeps at least its first letter; the time stands between it and the buttons only
    // where both fit there, else it gives way (never onto the title or the status dot).
    const bool time_shown = g_settings.tb_time && r - tw - tx - 6.0f >= least_title_width(header_font, title, kept);
    // Without the time its place falls to the title, which then runs up to the buttons.
    const float time_x = time_shown ? r - tw : r;
    title = title_in_room(header_font, title, std::max(time_x - tx - 6.0f, 10.0f), kept);
    const float title_w = measure_text_width(header_font, title);
    const float title_y = y + (h - fs) * 0.5f;
    draw_text_effect(dl, header_font, fs, ImVec2(tx, title_y), g_fairy_look ? 0xffffffffu : 0xffecececu, title);
    g_header_title_end_x = tx + title_w;
    g_header_time_x = time_x;

    // The title and icon buttons move the layout cursor; it is put back at the end so that the
    // strip leaves no trace in the layout.
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    const char* click_tip = title_click_tooltip();
    if (!g_test_mode && !lct && click_tip && g_selected_player.empty()) {
        ImGui::SetCursorScreenPos(ImVec2(tx, y + 1.0f));
        // The minimum width keeps the button from having zero size, which ImGui does not accept.
        // The title is already drawn, so a click changes its text from the next frame on.
        if (ImGui::InvisibleButton("##title", ImVec2(std::max(title_w, 10.0f), h - 2.0f)))
            cycle_metric_by_title();
        if (ImGui::IsItemHovered())
            draw_interface_tooltip(translate(click_tip));
    }

    if (time_shown) {
        draw_text_effect(dl, g_number_font, fs, ImVec2(time_x + 2.0f, title_y), g_fairy_look ? 0xfffaeeffu : 0xffc2bebeu,
                         time_text);
        if (!lct && hovering_own_rect(ImVec2(time_x, y), ImVec2(r, y + h)))
            draw_interface_tooltip(time_tooltip_text());
    }

    if (!lct) {
        float bx = r;
        // The chain takes the first place and pushes the icons one button to the right; `r`
        // already lies further left by that much.
        if (docked) {
            ImGui::SetCursorScreenPos(ImVec2(bx, y + 1.5f));
            const std::string tip = translate(k_chain_tooltip);
            if (draw_icon_button("##b_chain", k_icon_chain, side, tip.c_str()))
                g_undock_request = g_active_window;
            bx += side;
        }
        for (int32_t i = 0; i < k_icon_strip_count; ++i) {
            const IconStripEntry& e = k_icon_strip[i];
            ImGui::SetCursorScreenPos(ImVec2(bx, y + 1.5f));
            // Held in a local because the button receives only a pointer into it.
            const std::string tip = translate(e.tooltip ? e.tooltip : g_active_window > 0 ? "Fenster schließen" : "Ausblenden");
            if (draw_icon_button(e.id, e.icon, side, tip.c_str()))
                run_strip_action(i);
            bx += side;
        }
    }
    ImGui::SetCursorScreenPos(cursor);
    return h;
}

// g_details_notice_ms is a small state: 0 means no notice, 1 means requested but not yet seen, and
// other values are the tick of its first display. Only the first window shows it.
static void draw_details_notice(float x, float w)
{
    if (g_active_window != 0 || g_details_notice_ms == 0)
        return;
    const uint64_t now = platform::tick_ms64();
    // The two minutes start with the first drawing, not with the request. First drawn at tick
    // 5000, the notice ends once the clock passes 125000.
    if (g_details_notice_ms == 1)
        g_details_notice_ms = now;
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::Indent(6.0f);
    ImGui::Dummy(ImVec2(0.0f, 2.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 204, 64, 255));
    draw_translated_text_wrapped(k_text_details_notice_heading);
    ImGui::PopStyleColor();
    draw_translated_text_wrapped("Zurück zu Classic oder Zevuzizuvo: Zahnrad → Optionen → Designs & Schriften.");
    if (ImGui::SmallButton(translate("Verstanden").c_str()))
        g_details_notice_ms = 0;
    else if (now - g_details_notice_ms > 120000)
        g_details_notice_ms = 0;
    ImGui::Dummy(ImVec2(0.0f, 2.0f));
    ImGui::Unindent(6.0f);
    // The frame comes last because its height is known only after the texts have wrapped.
    const float bottom = ImGui::GetCursorScreenPos().y;
    ImGui::GetWindowDrawList()->AddRect(start, ImVec2(x + w - 3.0f, bottom), 0xa040ccffu, 2.0f, k_round_all_corners, 1.0f);
}

void draw_table_design_header(const MeterPalette& palette, ImFont* header_font, bool lct)
{
    // Must come before the strip, which needs the answer for this frame.
    const bool shown = update_header_visibility();
    const float h = draw_strip(header_font, lct, shown);
    const ImVec2 wpos = ImGui::GetWindowPos();
    const float w = ImGui::GetWindowSize().x;
    // The fairy content keeps its place when the strip hides, while the other designs move up
    // because `h` is then 0. At font size 13 fairy stays at 31; the others go from 25 to 3.
    if (palette.fairy)
        ImGui::SetCursorScreenPos(ImVec2(wpos.x + ImGui::GetStyle().WindowPadding.x, wpos.y + g_header_strip_height + 9.0f));
    else
        ImGui::SetCursorScreenPos(ImVec2(wpos.x + 3.0f, wpos.y + h + 3.0f));

    if (!lct)
        draw_details_notice(wpos.x, w);
    draw_old_companion_warning();
    if (palette.fairy)
        draw_fairy_overlay(palette);
    draw_meter_content(palette, lct ? 1 : 0);

    if (!g_test_mode && !lct && ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) &&
        ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
        // Right-click first leaves the selected player, and only without one opens the view
        // picker. The selection is cleared before the request path is updated, so the path is
        // built for the list.
        if (!g_selected_player.empty()) {
            g_selected_player.clear();
            update_view_request_path();
        } else {
            ImGui::OpenPopup(k_popup_view_picker);
        }
    }
    // Runs last, in the same window as the OpenPopup calls above, so that their ids match and a
    // popup opened this frame can already appear.
    if (!lct)
        draw_meter_popups();
}
