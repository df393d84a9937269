// The detail window "##qeldw": the owner's downs and deaths or enemy skills as a list on the left and
// the recap or the skill's victims on the right. Drawn once per frame with the owner's state swapped in.
//
// [SECTION] Lists
// [SECTION] Window
#include <algorithm>
#include <cstdio>
#include <string>

#include <imgui.h>

#include "core/frame_state.h"
#include "core/live_view_model.h"
#include "core/options_window.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "core/view_services.h"
#include "core/window_records.h"
#include "liveview/number_format.h"
#include "services/companion_link.h"
#include "uikit/drawing_kit.h"
#include "uikit/palette.h"
#include "uikit/vector_icons.h"
#include "views/content_area.h"
#include "views/event_views.h"
#include "views/row_order.h"
#include "views/view_common.h"

namespace {

// Keeps one detail window that belongs to a single meter window at a time, named by
// g_detail_window_owner, where a negative value means closed. claim_detail_window hands it to the
// active meter window; draw_deaths_window checks that owner, swaps its state into the globals,
// draws, and swaps back. The owner's tab decides between the two pages. A click in the list stores
// the selection and rebuilds the request path, so the list and the page beside it are tied only
// through those globals. Each return after the first swap must therefore be preceded by a second
// one.
constexpr uint32_t k_title_bar = 0xff100e0eu;
constexpr uint32_t k_skill_stripe = 0xff5460d6u;
constexpr uint32_t k_title_line = 0xff5c5656u;
constexpr uint32_t k_title_icon = 0xff40ccffu;
constexpr uint32_t k_title_text = 0xffecececu;
constexpr uint32_t k_subtitle = 0xff96d6ecu;
constexpr uint32_t k_list_value = 0xffccc8c8u;
constexpr uint32_t k_list_time = 0xffa4a0a0u;
constexpr uint32_t k_unknown_skill = 0xff868282u;
constexpr uint32_t k_separator = 0xff423c3cu;
constexpr uint32_t k_list_heading = 0xff40ccffu; // red 255, green 204, blue 64
constexpr uint32_t k_list_empty = 0xffa4a0a0u;   // red 160, green 160, blue 164

// Fills a German template that has a single placeholder; the empty third argument stands for a
// second value that these texts do not use.
std::string one(const char* german, const std::string& value) { return format_translated(german, value, ""); }

// [SECTION] Lists

void skill_list(float lw)
{
    const LiveViewModel& m = g_live_view;
    const EventColours c = event_colours();
    draw_coloured_text(k_list_heading, translate("Skills der Gegner"));
    if (m.taken_by_skill.empty()) {
        draw_coloured_text(k_list_empty, translate("Noch kein erlittener Schaden."));
        return;
    }
    // Starting at 1 keeps the division by `top` defined when no row has any damage. The largest
    // row gets the full width and the others a share of it: 5000 against a top of 20000 gives
    // 0.25, which is 50 pixels of a 200 pixel list.
    double top = 1;
    for (const TakenBySkillRow& r : m.taken_by_skill)
        top = std::max(top, r.damage);
    const float f = ImGui::GetFontSize();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (size_t i = 0; i < m.taken_by_skill.size(); ++i) {
        const TakenBySkillRow& r = m.taken_by_skill[i];
        // The row is painted by hand over the selectable, so its corner is taken before the
        // selectable moves the cursor on.
        const ImVec2 P = ImGui::GetCursorScreenPos();
        const std::string key = make_skill_key(r);
        // The selectables share one label, so the row number is what keeps their ImGui ids apart.
        // The selection is stored as the skill key and not as this number, so it does not depend
        // on the row's place.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable("##dwk", key == g_selected_skill, 0, ImVec2(lw, 1.35f * f))) {
            g_selected_skill = key;
            // Takes no argument, so the new selection has to be in place before the call.
            update_view_request_path();
        }
        if (ImGui::IsItemHovered()) {
            begin_tooltip();
            draw_plain_text(ellipsize_to_screen(r.name) + "\n" + format_short_number(r.damage) + " · " +
                            one("{} Treffer", std::to_string(r.hits)));
            end_tooltip();
        }
        ImGui::PopID();
        const double q = r.damage / top;
        // The test is false for zero, negative and not-a-number damage, which then gets no width;
        // the upper limit keeps the bar inside the list.
        const float bw = q > 0 ? lw * static_cast<float>(std::min(q, 1.0)) : 0.0f;
        // A thin stripe under the text, from 1.2 to 1.3 font heights in a row of 1.35. The mask
        // drops the colour's own alpha and 204 replaces it, 80 percent opacity.
        dl->AddRectFilled(ImVec2(P.x, P.y + 1.2f * f), ImVec2(P.x + bw, P.y + 1.3f * f),
                          ((r.is_condition ? c.condition : k_skill_stripe) & 0x00ffffffu) | (204u << 24));
        const std::string value = format_short_number(r.damage);
        const float vw = ImGui::CalcTextSize(value.c_str()).x;
        dl->AddText(ImVec2(P.x + lw - 4 - vw, P.y + 1), k_list_value, value.c_str());
        float b = 0;
        // The first operand is widened before the addition, so the sum is formed in 64 bits. A sum
        // of zero shows no badge, and one death is enough for the death colour: 3 downs and 1
        // death show a 4 in that colour.
        const int64_t after = static_cast<int64_t>(r.downs_caused) + r.deaths_caused;
        if (after > 0) {
            const std::string badge = std::to_string(after);
            b = 1.1f * f + ImGui::CalcTextSize(badge.c_str()).x + 6;
            const uint32_t bc = r.deaths_caused > 0 ? c.death : c.down;
            const float u = P.x + lw - 4 - vw - b;
            draw_vector_icon(dl, k_icon_skull, ImVec2(u + 0.45f * f, P.y + 0.6f * f), 0.36f * f, bc);
            dl->AddText(ImVec2(u + f, P.y + 1), bc, badge.c_str());
        }
        // The row is laid out from the right: the value, then the badge with its width `b`, and
        // the name gets what is left. `b` stays 0 without a badge, so the name can use that room
        // too.
        const std::string name = ellipsize_to_width(nullptr, r.name, lw - 16 - vw - b);
        dl->AddText(ImVec2(P.x + 4, P.y + 1), r.is_condition ? c.condition : k_title_text, name.c_str());
    }
}

void death_list(float lw)
{
    const LiveViewModel& m = g_live_view;
    const EventColours c = event_colours();
    const int32_t own = find_own_subgroup(m);
    // The counts apply the same subgroup test as the list, so the two numbers in the heading match
    // the rows below.
    int downs = 0, deaths = 0;
    for (const DeathEvent& e : m.death_list)
        if (keeps_row_in_group(e.subgroup, own))
            (e.is_dead ? deaths : downs) += 1;
    draw_coloured_text(c.down, downs == 1 ? translate("1 Down") : one("{} Downs", std::to_string(downs)));
    ImGui::SameLine();
    draw_coloured_text(k_list_empty, "·");
    ImGui::SameLine();
    draw_coloured_text(c.death, deaths == 1 ? translate("1 Tod") : one("{} Tode", std::to_string(deaths)));
    if (downs + deaths == 0)
        draw_coloured_text(k_list_empty, translate("Noch keine Downs oder Tode in diesem Kampf."));
    const float f = ImGui::GetFontSize();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const std::string dead_word = translate("Tod"), down_word = translate("Down"), unknown = translate("Ursache unbekannt");
    // Highlight and window background may be translucent, so both are laid over opaque black in
    // the order they are painted. The result is the solid colour a chosen row's text is seen
    // against.
    const uint32_t chosen_ground = colour_laid_over(
        ImGui::GetColorU32(ImGuiCol_Header), colour_laid_over(ImGui::GetColorU32(ImGuiCol_WindowBg), 0xff000000u));
    // Walks from the back, so the last entry of the model stands at the top.
    for (auto it = m.death_list.rbegin(); it != m.death_list.rend(); ++it) {
        const DeathEvent& e = *it;
        if (!keeps_row_in_group(e.subgroup, own))
            continue;
        const ImVec2 P = ImGui::GetCursorScreenPos();
        // The id comes from the entry's own index and not from its place on screen, so filtered or
        // newly added entries do not shift it. The same index is stored as the selection.
        ImGui::PushID(e.index);
        const bool chosen = g_death_selection == e.index;
        if (ImGui::Selectable("##dwd", chosen, 0, ImVec2(lw, 2.2f * f))) {
            g_death_selection = e.index;
            update_view_request_path();
        }
        // A "?" stands for an unknown skill or source. Without a skill there is no tooltip, and an
        // unknown source is left out together with its dot.
        if (ImGui::IsItemHovered() && e.skill != "?") {
            begin_tooltip();
            draw_plain_text(ellipsize_to_screen(e.skill, 0.25f) +
                            (e.source != "?" ? " · " + ellipsize_to_screen(e.source, 0.25f) : std::string()));
            end_tooltip();
        }
        ImGui::PopID();
        // The selectable has already taken its space in the layout, so skipping the painting of a
        // row that is scrolled out of view saves the text measuring and leaves the scroll height
        // unchanged.
        if (!ImGui::IsItemVisible())
            continue;
        // The chosen entry's texts lie on the selectable's highlight: each in its colour or the
        // nearest shade of it that reads there.
        auto shown = [&](uint32_t colour) { return chosen ? readable_colour(colour, chosen_ground) : colour; };
        dl->AddCircleFilled(ImVec2(P.x + 8, P.y + 0.6f * f), 0.28f * f, e.is_dead ? c.death : c.down, 12);
        // Keeps four font heights and 6 pixels at the right free for the time label. With `lw` at
        // 195 and a font size of 13 the name gets 195 - 24 - 52 = 119 pixels.
        const std::string name = ellipsize_to_width(nullptr, e.name, lw - 24 - 4 * f);
        dl->AddText(ImVec2(P.x + 18, P.y + 1), shown(e.is_self ? k_subtitle : e.colour), name.c_str());
        const std::string label = format_death_time_label(e, true);
        dl->AddText(ImVec2(P.x + lw - 4 - ImGui::CalcTextSize(label.c_str()).x, P.y + 1), shown(k_list_time),
                    label.c_str());
        const std::string second =
            ellipsize_to_width(nullptr, (e.is_dead ? dead_word : down_word) + " · " + (e.skill == "?" ? unknown : e.skill), lw - 22);
        dl->AddText(ImVec2(P.x + 18, P.y + f + 2),
                    shown(e.skill == "?" ? k_unknown_skill : e.is_condition ? c.condition : k_list_value), second.c_str());
    }
}

// Builds the text at the right of the title bar from the globals, so it has to run while the owner
// is swapped in. The window number counts from 1 and appears only with several windows in use:
// owner 1 with selection -2 begins with "#2 · " and the translated "Gesamt".
std::string subtitle()
{
    const LiveViewModel& m = g_live_view;
    std::string s;
    if (used_window_count() > 1)
        s = "#" + std::to_string(g_detail_window_owner + 1) + " · ";
    if (g_fight_selection == -2) {
        s += translate("Gesamt");
    } else {
        // A negative selection other than -2 is looked up as fight 0. Only an entry of kind 2 with
        // this index supplies the name, the last one if several match; otherwise the model's own
        // fight name is translated.
        const int32_t index = g_fight_selection < 0 ? 0 : g_fight_selection;
        const FightEntry* merged = nullptr;
        for (const FightEntry& e : m.fight_list)
            if (e.index == index && e.kind == 2)
                merged = &e;
        s += merged ? format_fight_name(*merged) : translate(m.fight_name.c_str());
    }
    s += " · " + format_mm_ss(m.fight_duration_ms);
    if (m.fight_is_current)
        s += "  *";
    return s;
}

// The window itself, with the owner swapped in; false when it was closed this frame.
bool detail_window_body(bool skills)
{
    const float scale = g_settings.oscale;
    const ImGuiIO& io = ImGui::GetIO();
    // These calls must precede Begin, which consumes them. With the Appearing condition, position
    // and size apply just when the window shows up, so the user can move and resize it while it is
    // open.
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(860 * scale, 540 * scale), ImGuiCond_Appearing);
    ImGui::SetNextWindowSizeConstraints(ImVec2(520 * scale, 340 * scale), ImVec2(4000, 3000));
    push_dark_window_style();
    bool open = true;
    const bool drawn = ImGui::Begin("##qeldw", &open,
                                    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar |
                                        ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
    if (drawn) {
        // The raise request is consumed here, so a claim brings the window to the front once and
        // not on each frame.
        if (g_detail_window_raise || ImGui::IsWindowAppearing()) {
            ImGui::SetWindowFocus();
            g_detail_window_raise = 0;
        }
        // Has to be set before the font size is read, because title bar, list width and icons are
        // multiples of `f`.
        ImGui::SetWindowFontScale(scale);
        const float f = ImGui::GetFontSize();
        const ImVec2 Wp = ImGui::GetWindowPos(), Ws = ImGui::GetWindowSize();
        const float hb = 1.9f * f;
        MeterPalette palette;
        // The theme supplies the palette, then text and button colours are replaced by fixed ones
        // that suit the dark window. Under the fairy design its flag is cleared too, and accent
        // and bar track get fixed values.
        build_theme_palette(palette);
        palette.text = palette.cell_text = 0xffecececu;
        palette.dim_text = 0xffa4a0a0u;
        palette.button = 0xff343030u;
        palette.active_button = 0xe6185c78u;
        if (palette.fairy) {
            palette.fairy = 0;
            palette.accent = 0xff40ccffu;
            palette.bar_track = 0x46000000u;
        }
        const EventColours c = event_colours();
        ImDrawList* dl = ImGui::GetWindowDrawList();
        dl->AddRectFilled(Wp, ImVec2(Wp.x + Ws.x, Wp.y + hb), k_title_bar);
        dl->AddRectFilled(Wp, ImVec2(Wp.x + 5, Wp.y + hb), skills ? k_skill_stripe : c.death);
        dl->AddLine(ImVec2(Wp.x, Wp.y + hb), ImVec2(Wp.x + Ws.x, Wp.y + hb), k_title_line, 1.0f);
        draw_vector_icon(dl, skills ? k_icon_list : k_icon_skull, ImVec2(Wp.x + 14 + 0.5f * f, Wp.y + 0.5f * hb), 0.45f * f,
                         k_title_icon);
        const std::string title = translate(skills ? "Erlitten nach Skill" : "Tode & Recap");
        dl->AddText(ImVec2(Wp.x + 22 + f, Wp.y + 0.5f * (hb - f)), k_title_text, title.c_str());
        // The fight's name ends where it would reach the title.
        const std::string sub =
            ellipsize_to_width(nullptr, subtitle(), Ws.x - hb - 14 - (22 + f + ImGui::CalcTextSize(title.c_str()).x + 12));
        // Ends 14 pixels left of the square kept for the close button. The width limit above
        // leaves 12 pixels to the title: at 860 wide, with `f` 13, `hb` 24.7 and a title of 100
        // pixels, 860 - 24.7 - 14 - 147 = 674.3 remain.
        dl->AddText(ImVec2(Wp.x + Ws.x - hb - 14 - ImGui::CalcTextSize(sub.c_str()).x, Wp.y + 0.5f * (hb - f)), k_subtitle,
                    sub.c_str());
        ImGui::SetCursorScreenPos(ImVec2(Wp.x + Ws.x - hb, Wp.y + 2));
        // A click only clears `open`; the frame is still finished, so that Begin, the children and
        // the style pushes all get their counterparts.
        if (draw_icon_button("##dw_close", k_icon_close, hb - 4, nullptr))
            open = false;

        // The lower limits matter because ImGui reads a child size of 0 as the remaining space and
        // a negative one as a distance from the far edge.
        const float listw = (skills ? 14.0f : 15.0f) * f, listh = std::max(1.0f, Ws.y - hb - 16);
        ImGui::SetCursorScreenPos(ImVec2(Wp.x + 8, Wp.y + hb + 8));
        ImGui::BeginChild("##dw_list", ImVec2(listw, listh), false);
        const float lw = std::max(1.0f, ImGui::GetContentRegionAvail().x);
        if (skills)
            skill_list(lw);
        else
            death_list(lw);
        ImGui::EndChild();
        dl->AddLine(ImVec2(Wp.x + listw + 14, Wp.y + hb + 8), ImVec2(Wp.x + listw + 14, Wp.y + Ws.y - 8), k_separator, 1.0f);
        // The body ends 12 pixels before the window edge: with 860 pixels and a 195 pixel list it
        // runs from 217 to 848.
        ImGui::SetCursorScreenPos(ImVec2(Wp.x + listw + 22, Wp.y + hb + 8));
        ImGui::BeginChild("##dw_body", ImVec2(std::max(1.0f, Ws.x - listw - 34), listh), false, ImGuiWindowFlags_NoScrollbar);
        // The pages below run with this fixed value and not with a width measured from the child;
        // it is not put back on return.
        g_content_width_em = 99;
        if (skills) {
            if (!g_selected_skill.empty())
                draw_enemy_skill_page(palette, true);
            else
                draw_dim_text(palette, "Links einen Skill wählen – dann siehst du, wen er getroffen hat.");
        } else if (g_death_selection >= 0) {
            draw_death_recap_page(palette, true);
        } else {
            draw_dim_text(palette, "Links einen Down oder Tod wählen.");
        }
        ImGui::EndChild();
    }
    // ImGui requires End even when Begin returned false, so it stands outside the branch. The two
    // counts must match what push_dark_window_style pushed, or the style stacks lose their
    // balance.
    ImGui::End();
    ImGui::PopStyleVar(k_dark_window_style_var_count);
    ImGui::PopStyleColor(k_dark_window_colour_count);
    return open;
}

} // namespace

// [SECTION] Window

void claim_detail_window()
{
    // Any value but 0 switches the detail window off; draw_deaths_window tests the same setting
    // and closes a window that is already open.
    if (g_settings.dwclick != 0)
        return;
    // Compared before the owner is overwritten. Moving from one owner to another sets the flag,
    // while opening from closed or claiming again for the same window does not: owner 2 with
    // window 0 active sets it, owner -1 does not.
    if (g_detail_window_owner >= 0 && g_detail_window_owner != g_active_window)
        g_requery_all = 1;
    g_detail_window_owner = g_active_window;
    g_detail_window_raise = 1;
}

void draw_deaths_window()
{
    const int32_t o = g_detail_window_owner;
    if (o < 0)
        return;
    // Only four windows exist: any other owner (a stale or corrupted value) closes the window.
    if (o >= k_max_windows || (o >= 1 && !g_window_slots[o].used) || g_settings.dwclick != 0) {
        // The range test comes first in the condition, so the slot array is not read past its end.
        // Nothing is swapped in yet, so this path can return directly.
        g_detail_window_owner = -1;
        return;
    }
    swap_window_state(static_cast<uint32_t>(o));
    // Read after the swap, so that it is the owner's tab and not the active window's.
    const std::string_view tab = QEL_SETTING_VIEW(tab);
    if (tab != "deaths" && tab != "tskill") {
        // The owner has moved to another tab: the window closes but the selections stay, unlike
        // after a click on the close button.
        g_detail_window_owner = -1;
        swap_window_state(static_cast<uint32_t>(o));
        return;
    }
    if (!detail_window_body(tab == "tskill")) {
        g_detail_window_owner = -1;
        // Cleared while the owner is still swapped in. The request path is rebuilt last, once both
        // selections are empty.
        g_death_selection = -1;
        g_selected_skill.clear();
        update_view_request_path();
    }
    swap_window_state(static_cast<uint32_t>(o));
}
