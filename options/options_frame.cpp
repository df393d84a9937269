// [SECTION] Sections and the search index
// [SECTION] Window state
// [SECTION] Copy to all windows
// [SECTION] Search
// [SECTION] Title bar
// [SECTION] Section list
// [SECTION] Body
// [SECTION] Footer
// [SECTION] The window
// [SECTION] Close handling
#include "options/options_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/addon_state.h"
#include "core/options_window.h"
#include "core/settings.h"
#include "core/toast.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "meter/meter_window.h"
#include "options/option_rows.h"
#include "options/options_sections.h"
#include "platform/clock.h"
#include "services/fonts.h"
#include "uikit/drawing_kit.h"
#include "uikit/line_breaking.h"
#include "uikit/palette.h"
#include "uikit/setting_widgets.h"
#include "uikit/vector_icons.h"

// [SECTION] Sections and the search index

const char* const k_options_section_names[k_options_section_count] = {
    "Anzeige",     "Daten",       "Zeilen: Allgemein", "Zeilen: Texte",      "Titelleiste",
    "Fensterkörper", "Statusleiste", "Automatik",       "Designs & Schriften", "Zevuzizuvo",
    "Fairy",       "Tooltips",    "Profile & Vorlagen", "Streamer-Werkzeuge", "Info",
};

// The `section` of an entry is used unchecked as an index into k_options_section_names, so each
// must lie within that table.
const OptionSearchEntry k_option_search_index[k_option_search_index_count] = {
#include "options/option_search_index.inc"
};

const char* const k_whats_new_lines[k_whats_new_line_count] = {
    k_text_details_notice_line,
    "Titelleiste mit Knöpfen: Menü, Kampf & Bereich, Anzeige, Teilen, Leeren, Schließen.",
    "Anzeige-Menü in Spalten, auch per Rechtsklick ins Fenster.",
    "Zeilentexte einstellbar: „1,23 Mio (25,3k, 15,0 %)“, Trennzeichen, Klammern.",
    "Tooltip mit den Top-Skills eines Spielers.",
    "Teilen: Liste Discord-fertig in die Zwischenablage.",
    "Großes Optionsfenster mit Suche, Testbalken und „Für alle Fenster“.",
    "60 Schriften statt 8 (schmal, Gaming, Fantasy, Handschrift, Pixel …).",
};

// [SECTION] Window state

int32_t g_options_section = 0;
// Edited in place by the footer's input field; holds 63 bytes and the terminator, and an umlaut
// takes two. Any text here switches the body to the results and removes the selection mark from
// the section list.
char g_options_search[64] = "";
float g_options_scale_pending = 0;
uint8_t g_options_for_all = 0;
// Set at the end of each drawn pass. Together with g_options_open it tells a window that appears
// from one that stays, and lets the close handling run once.
uint8_t g_options_was_open = 0;
// Set by draw_body and consumed at the end of draw_options_window, when the edited window has been
// swapped out again.
uint8_t g_for_all_pending = 0;
ForAllSnapshot g_for_all_before{};
ForAllSnapshot g_for_all_after{};

void reset_options_window_state()
{
    g_options_open = 0;
    g_options_section = 0;
    g_options_search[0] = 0;
    g_options_scale_pending = 0;
    g_options_for_all = 0;
    // Cleared together with g_options_open, so the next pass does not take the reset for a closing
    // and handle_options_close is not run.
    g_options_was_open = 0;
    g_for_all_pending = 0;
    g_for_all_before = g_for_all_after = ForAllSnapshot{};
    reset_font_picker_state();
}

// [SECTION] Copy to all windows

ForAllSnapshot capture_for_all(const WindowSettings& s)
{
    // A setting that "Für alle Fenster" should carry must be added to the snapshot, here and in
    // for_each_field; if one is left out, its changes are silently not copied.
    ForAllSnapshot o{};
    o.top = s.top;
    o.who = s.who;
    o.hl = s.hl;
    o.bcol = s.bcol;
    o.orient = s.orient;
    o.sort = s.sort;
    o.frame = s.frame;
    o.bhide = static_cast<uint32_t>(s.bhide);
    o.grp = s.grp;
    o.mini = s.mini;
    o.clickthru = s.clickthru;
    o.opacity = s.opacity;
    o.au = s.au;
    o.bamps = static_cast<uint32_t>(s.bamps);
    o.bgo = s.bgo;
    // Copies the size of the snapshot's buffer, so the buffer in WindowSettings must be at least
    // as large.
    std::memcpy(o.bcw, s.bcw, sizeof o.bcw);
    std::memcpy(o.bord, s.bord, sizeof o.bord);
    // Both texts are compared with strcmp later, which needs a terminator inside the buffer even
    // if the source filled it completely.
    o.bcw[sizeof o.bcw - 1] = 0;
    o.bord[sizeof o.bord - 1] = 0;
    o.bbg = s.bbg;
    o.bfg = s.bfg;
    o.bbar = s.bbar;
    return o;
}

// Visits every field of the two snapshots and of the target in the snapshot's order; `text` marks
// the two buffers (compared as strings).
template <typename Fn>
static void for_each_field(const ForAllSnapshot& a, const ForAllSnapshot& b, WindowSettings* t, Fn&& fn)
{
    // Without a target each visit gets a null field pointer, which serves pure comparison. The two
    // text buffers are not visited; both callers compare them with strcmp themselves.
    fn(a.top, b.top, t ? &t->top : nullptr);
    fn(a.who, b.who, t ? &t->who : nullptr);
    fn(a.hl, b.hl, t ? &t->hl : nullptr);
    fn(a.bcol, b.bcol, t ? &t->bcol : nullptr);
    fn(a.orient, b.orient, t ? &t->orient : nullptr);
    fn(a.sort, b.sort, t ? &t->sort : nullptr);
    fn(a.frame, b.frame, t ? &t->frame : nullptr);
    // Undoes the unsigned cast made in capture_for_all, so the value is assigned to the setting as
    // a signed one.
    fn(static_cast<int32_t>(a.bhide), static_cast<int32_t>(b.bhide), t ? &t->bhide : nullptr);
    fn(a.grp, b.grp, t ? &t->grp : nullptr);
    fn(a.mini, b.mini, t ? &t->mini : nullptr);
    fn(a.clickthru, b.clickthru, t ? &t->clickthru : nullptr);
    fn(a.opacity, b.opacity, t ? &t->opacity : nullptr);
    fn(a.au, b.au, t ? &t->au : nullptr);
    fn(static_cast<int32_t>(a.bamps), static_cast<int32_t>(b.bamps), t ? &t->bamps : nullptr);
    fn(a.bgo, b.bgo, t ? &t->bgo : nullptr);
    fn(a.bbg, b.bbg, t ? &t->bbg : nullptr);
    fn(a.bfg, b.bfg, t ? &t->bfg : nullptr);
    fn(a.bbar, b.bbar, t ? &t->bbar : nullptr);
}

bool for_all_differs(const ForAllSnapshot& a, const ForAllSnapshot& b)
{
    bool differs = std::strcmp(a.bcw, b.bcw) != 0 || std::strcmp(a.bord, b.bord) != 0;
    for_each_field(a, b, nullptr, [&](auto x, auto y, auto*) { differs = differs || x != y; });
    return differs;
}

void apply_for_all_changes(const ForAllSnapshot& before, const ForAllSnapshot& after, WindowSettings& target)
{
    // Only what changed is written. If the opacity went from 1.0 to 0.85 and `top` stayed, the
    // target gets 0.85 and keeps its own `top`, even where that differs from the edited window's.
    for_each_field(before, after, &target, [](auto x, auto y, auto* field) {
        if (x != y)
            *field = y;
    });
    if (std::strcmp(before.bcw, after.bcw) != 0)
        copy_line_bounded(target.bcw, sizeof target.bcw, after.bcw);
    if (std::strcmp(before.bord, after.bord) != 0)
        copy_line_bounded(target.bord, sizeof target.bord, after.bord);
}

void apply_copy_to_all()
{
    g_for_all_pending = 0;
    for (int32_t i = 0; i < k_max_windows; ++i) {
        // Slot 0 is always included; the others only while in use.
        if (i > 0 && !window_slot_used(i))
            continue;
        // The swap brings window i's settings into g_settings, and the second swap with the same
        // index puts them back. No other window may be swapped in meanwhile, which is why this
        // does not run from within draw_open_window.
        swap_window_state(static_cast<uint32_t>(i));
        apply_for_all_changes(g_for_all_before, g_for_all_after, g_settings);
        swap_window_state(static_cast<uint32_t>(i));
    }
    mark_settings_dirty();
}

// [SECTION] Search

std::string lower_ascii(const std::string& text)
{
    std::string out = text;
    // Only A-Z change. The bytes of UTF-8 umlauts lie outside that range and stay intact, so
    // "größe" finds "Größe" but "ÖFFNEN" does not find "öffnen".
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::vector<int> find_option_rows(const char* query)
{
    std::vector<int> hits;
    const std::string q = lower_ascii(query);
    // An empty text is contained in every label, so without this return the whole index would
    // match.
    if (q.empty())
        return hits;
    for (int i = 0; i < k_option_search_index_count; ++i) {
        const char* german = k_option_search_index[i].label;
        // A row matches by its translation or its German label, so German words work in every
        // interface language. Hits keep the order of the index.
        if (lower_ascii(translate(german)).find(q) != std::string::npos ||
            lower_ascii(german).find(q) != std::string::npos)
            hits.push_back(i);
    }
    return hits;
}

static void draw_search_results()
{
    draw_section_heading("Suchergebnisse:");
    // The hits are complete before anything is drawn, so clearing the search text on a click does
    // not disturb the loop.
    const std::vector<int> hits = find_option_rows(g_options_search);
    int drawn = 0;
    for (int i : hits) {
        const OptionSearchEntry& e = k_option_search_index[i];
        char suffix[16];
        // The running number gives each row its own id, also where two entries have the same label
        // and section. ImGui hides it from view.
        std::snprintf(suffix, sizeof suffix, "##s%d", drawn++);
        const std::string label =
            translate(e.label) + "   >  " + translate(k_options_section_names[e.section]) + suffix;
        if (ImGui::Selectable(label.c_str())) {
            g_options_section = e.section;
            // With the search text gone, the next frame draws the chosen section instead of the
            // results.
            g_options_search[0] = 0;
        }
        note_option_item(label.c_str());
    }
    if (hits.empty())
        draw_help_text("Nichts gefunden.");
}

// [SECTION] Title bar

namespace {

// The geometry of one pass, measured after the window's font scale is set and handed to each part
// of the window.
struct Frame {
    ImVec2 pos, size;
    float fs = 0, title_h = 0;
    float list_w = 0; // the section list's width
};

// Groups the list as 0-1, 2-3, 4-7, 8-11 and the rest. The height estimate and the drawing both
// ask here, so that they agree.
bool section_gap_after(int i) { return i == 1 || i == 3 || i == 7 || i == 11; }

// 10.5 font sizes, or wider where a section name needs it in the font and language drawn: its text
// starts 10 pixels into an entry that leaves 4 pixels free on the right and keeps 6 of its own, and
// a list taller than `height` gives up a scrollbar's width.
float section_list_width(float fs, float height)
{
    // The entry for search results is measured even when it is not shown, so the list does not
    // change its width when a search begins.
    float text = ImGui::CalcTextSize(translate("Suchergebnisse").c_str()).x;
    for (const char* name : k_options_section_names)
        text = std::max(text, ImGui::CalcTextSize(translate(name).c_str()).x);
    const ImGuiStyle& style = ImGui::GetStyle();
    // Starts with the height of the extra search entry. At a font size of 16 and an item spacing
    // of 4, that is 24; fifteen entries of 24 + 1 + 8 add 495 and the four group gaps another
    // 47.2, in total 566.2. A list 500.8 high would then need the scrollbar.
    float content = fs + 8;
    for (int i = 0; i < k_options_section_count; ++i)
        content += fs + 8 + (section_gap_after(i) ? 0.8f * fs : 1.0f) + 2 * style.ItemSpacing.y;
    const float scrollbar = content > height ? style.ScrollbarSize : 0.0f;
    return std::max(10.5f * fs, text + 20.0f + scrollbar);
}

// What is left between the title bar and the footer of 3.2 font sizes, less a margin of 10 above
// and below. A 600 high window at font size 16 gives 600 - 28 - 51.2 - 20 = 500.8. list_w is not
// read, since it is computed from this height.
float section_list_height(const Frame& f) { return f.size.y - f.title_h - 3.2f * f.fs - 20; }

} // namespace

static void draw_title_bar(const Frame& f)
{
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Colours are in ImGui's default packing of alpha, blue, green, red: 0xff40ccff, used for the
    // accents below, is red ff, green cc, blue 40, opaque.
    dl->AddRectFilled(f.pos, ImVec2(f.pos.x + f.size.x, f.pos.y + f.title_h), 0xff100e0e);
    dl->AddLine(ImVec2(f.pos.x, f.pos.y + f.title_h - 0.5f), ImVec2(f.pos.x + f.size.x, f.pos.y + f.title_h - 0.5f),
                0xff5c5656);

    ImGui::SetCursorScreenPos(ImVec2(f.pos.x + 10, f.pos.y + 5));
    draw_coloured_text(k_heading_gold, translate("Größe:"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(7.0f * f.fs);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 1));
    // While the slider is held it shows the waiting value, since the stored scale does not follow
    // until release.
    float v = g_options_scale_pending > 0 ? g_options_scale_pending : g_settings.oscale;
    if (ImGui::SliderFloat("##o_scale", &v, 0.7f, 1.6f, "%.2f", ImGuiSliderFlags_AlwaysClamp) && std::isfinite(v))
        g_options_scale_pending = std::clamp(v, 0.7f, 1.6f);
    // IsItemDeactivated below asks about the last item, so no item may be submitted between the
    // slider and that test.
    note_option_item("##o_scale");
    // The window changes size only on release: resizing under a dragging mouse would move the slider.
    if (ImGui::IsItemDeactivated() && g_options_scale_pending > 0) {
        g_settings.oscale = g_options_scale_pending;
        g_options_scale_pending = 0;
        mark_settings_dirty();
    }
    ImGui::PopStyleVar();

    const std::string title = translate("QEL Kestrix – Optionen");
    const float tw = ImGui::CalcTextSize(title.c_str()).x;
    ImGui::GetWindowDrawList()->AddText(ImVec2(f.pos.x + (f.size.x - tw) / 2, f.pos.y + 6), 0xff96d6ec,
                                        title.c_str(), title.c_str() + title.size());

    ImGui::SetCursorScreenPos(ImVec2(f.pos.x + f.size.x - f.title_h, f.pos.y + 2));
    // The rest of the window is still drawn in this pass; handle_options_close follows in the next
    // one.
    if (draw_icon_button("##o_close", k_icon_close, f.title_h - 4, nullptr))
        g_options_open = 0;
    note_option_item("##o_close");
}

// [SECTION] Section list

static float draw_section_list(const Frame& f)
{
    const float height = section_list_height(f);
    ImGui::SetCursorScreenPos(ImVec2(f.pos.x + 10, f.pos.y + f.title_h + 10));
    // Read once before the loop, so a click that clears the search changes the marking only in the
    // next frame.
    const bool searching = g_options_search[0] != 0;
    if (ImGui::BeginChild("##o_secs", ImVec2(f.list_w, height), false)) {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        const ImVec2 entry(f.list_w - 4, f.fs + 8);
        for (int i = 0; i < k_options_section_count; ++i) {
            ImGui::PushID(i);
            const ImVec2 p = ImGui::GetCursorScreenPos();
            // The button only takes the click and reserves the space; the visible entry is painted
            // over its rectangle afterwards. All buttons are named "sec" and are told apart by the
            // pushed index.
            if (ImGui::InvisibleButton("sec", entry)) {
                g_options_section = i;
                g_options_search[0] = 0;
            }
            note_option_item(k_options_section_names[i]);
            const bool hovered = ImGui::IsItemHovered();
            const ImVec2 q(p.x + entry.x, p.y + entry.y);
            dl->AddRectFilled(p, q, hovered ? 0xff4c4646 : 0xff383434, 1.0f);
            const bool selected = !searching && i == g_options_section;
            if (selected) {
                dl->AddRect(p, q, 0xff40ccff, 1.0f, k_round_all_corners, 1.5f);
                dl->AddRectFilled(p, ImVec2(p.x + 4, q.y), 0xff40ccff);
            }
            const std::string name = translate(k_options_section_names[i]);
            dl->AddText(ImVec2(p.x + 10, p.y + 4), selected ? 0xff8ce2ff : 0xff96d6ec, name.c_str(),
                        name.c_str() + name.size());
            ImGui::PopID();
            // This gap and the entry height are counted in section_list_width; change them there
            // as well.
            ImGui::Dummy(ImVec2(1, section_gap_after(i) ? 0.8f * f.fs : 1.0f));
        }
        if (searching) {
            const ImVec2 p = ImGui::GetCursorScreenPos();
            const ImVec2 q(p.x + entry.x, p.y + entry.y);
            dl->AddRectFilled(p, q, 0xff383434);
            dl->AddRect(p, q, 0xff40ccff, 1.0f, k_round_all_corners, 1.5f);
            const std::string text = translate("Suchergebnisse");
            dl->AddText(ImVec2(p.x + 10, p.y + 4), 0xff8ce2ff, text.c_str(), text.c_str() + text.size());
            // Advances the layout, so that the painted entry counts towards the scrollable height.
            // It cannot be clicked.
            ImGui::Dummy(entry);
        }
    }
    // EndChild is due whatever BeginChild returned, unlike the popup and combo calls below.
    ImGui::EndChild();
    return height;
}

// [SECTION] Body

static MeterPalette options_palette()
{
    MeterPalette p;
    // The theme supplies the base; button and text colours are then fixed to suit this window's
    // dark background whatever the theme.
    build_theme_palette(p);
    p.button = 0xff343030;
    p.active_button = 0xe6185c78;
    p.text = 0xffececec;
    p.dim_text = 0xffa4a0a0;
    p.cell_text = 0xffececec;
    if (p.fairy) {
        // With the flag cleared, code that branches on it draws the ordinary way, and the accent
        // becomes the colour that marks the selected section.
        p.fairy = 0;
        p.accent = 0xff40ccff;
        p.bar_track = 0x46000000;
    }
    return p;
}

static void draw_body(const Frame& f, float height, const MeterPalette& palette)
{
    // Starts 16 pixels right of the list, whose own margin is 10; the width less 40 then leaves 14
    // free at the right edge.
    ImGui::SetCursorScreenPos(ImVec2(f.pos.x + f.list_w + 26, f.pos.y + f.title_h + 10));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4, 4));
    // A child without a border ignores WindowPadding unless AlwaysUseWindowPadding is given.
    if (ImGui::BeginChild("##o_body", ImVec2(f.size.x - f.list_w - 40, height), false,
                          ImGuiWindowFlags_AlwaysUseWindowPadding)) {
        const float r = 4.5f * f.fs;
        // Taken from the child's position and not from the cursor, so the emblem stays in its
        // corner while the rows scroll. It is drawn first and lies behind them.
        const ImVec2 corner(ImGui::GetWindowPos().x + ImGui::GetWindowSize().x,
                            ImGui::GetWindowPos().y + ImGui::GetWindowSize().y);
        const ImVec2 c(corner.x - 1.4f * r, corner.y - 1.3f * r);
        draw_vector_icon(ImGui::GetWindowDrawList(), k_icon_shield, c, r, 0xff231f1f);
        draw_vector_icon(ImGui::GetWindowDrawList(), k_icon_sword, c, 0.55f * r, 0xff2d2828);
        // The two snapshots enclose just this frame's rows. Ticking "Für alle Fenster" therefore
        // copies no older differences, only changes made from then on.
        const ForAllSnapshot before = capture_for_all(g_settings);
        if (g_options_search[0] != 0)
            draw_search_results();
        else
            draw_options_section(g_options_section, palette);
        const ForAllSnapshot after = capture_for_all(g_settings);
        if (g_options_for_all && for_all_differs(before, after)) {
            // Only noted here: applying means swapping each window in, and the edited one is still
            // swapped in.
            g_for_all_before = before;
            g_for_all_after = after;
            g_for_all_pending = 1;
        }
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();
}

// [SECTION] Footer

static void draw_whats_new_popup()
{
    if (!ImGui::BeginPopup("##o_wn"))
        return;
    char head[64];
    std::snprintf(head, sizeof head, "QEL Kestrix %s", "2.29");
    draw_coloured_text(k_heading_gold, head);
    for (const char* line : k_whats_new_lines) {
        ImGui::Bullet();
        ImGui::SameLine();
        draw_translated_text(line);
    }
    ImGui::EndPopup();
}

static void draw_window_chooser(float fs)
{
    ImGui::SetNextItemWidth(9.0f * fs);
    const bool open = begin_combo_cut("##o_win", format_window_label(g_active_window));
    note_option_item("##o_win");
    if (!open)
        return;
    // Starts at 1 for slot 0, which always exists and which the loop skips.
    int used = 1;
    for (int32_t i = 1; i < k_max_windows; ++i)
        used += window_slot_used(i) ? 1 : 0;
    for (int32_t i = 0; i < k_max_windows; ++i) {
        if (i != 0 && i != g_active_window && !window_slot_used(i))
            continue;
        char id[12];
        std::snprintf(id, sizeof id, "##ow%d", i);
        const std::string label = format_window_label(i) + id;
        // Takes effect in the next pass, because draw_open_window has already picked its window
        // for this one.
        if (ImGui::Selectable(label.c_str(), i == g_active_window))
            g_options_window = i;
        note_option_item(id);
    }
    ImGui::Separator();
    // Offered only while a slot is free. This entry and the next merely record a request, so the
    // slots do not change while the list is being drawn.
    if (used < k_max_windows) {
        if (ImGui::Selectable(translate("+ Neues Fenster").c_str()))
            g_new_window_request = g_active_window;
        note_option_item("+ Neues Fenster");
    }
    // Window 0 cannot be closed from here.
    if (g_active_window > 0) {
        if (ImGui::Selectable(translate("Dieses Fenster schließen").c_str()))
            g_close_window_request = g_active_window;
        note_option_item("Dieses Fenster schließen");
    }
    ImGui::EndCombo();
}

static void draw_footer(const Frame& f)
{
    const float top = f.pos.y + f.size.y - 3.2f * f.fs;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(f.pos.x, top), ImVec2(f.pos.x + f.size.x, top), 0xff4c4646);
    ImGui::SetCursorScreenPos(ImVec2(f.pos.x + 12, top + (3.2f * f.fs - ImGui::GetFrameHeight()) / 2));

    // The colour is pushed and popped whatever the click does; a toggle shows in the button from
    // the next frame.
    ImGui::PushStyleColor(ImGuiCol_Button, g_test_mode ? 0xff185c78 : 0xff383434);
    if (ImGui::Button(translate("Testbalken").c_str()))
        g_test_mode = g_test_mode ? 0 : 1;
    ImGui::PopStyleColor();
    note_option_item("Testbalken");
    draw_hover_help("10 erfundene Spieler mit schwankenden Werten – so siehst du jede Änderung sofort im Fenster.");

    ImGui::SameLine();
    if (ImGui::Button(translate("Was ist neu?").c_str()))
        ImGui::OpenPopup("##o_wn");
    // Called in every frame and in the same id scope as OpenPopup, which the popup needs to be
    // found; it returns at once while closed.
    draw_whats_new_popup();

    ImGui::SameLine(0.0f, 1.5f * f.fs);
    ImGui::AlignTextToFramePadding();
    draw_coloured_text(k_heading_gold, translate("Suche:"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(11.0f * f.fs);
    ImGui::InputText("##o_search", g_options_search, sizeof g_options_search);
    note_option_item("##o_search");

    const std::string for_all = translate("Für alle Fenster");
    const std::string edit = translate("Fenster bearbeiten:");
    // Places the group from the right edge. Of the 16 font sizes kept besides the two texts, the
    // window chooser takes 9; the rest is for the check box and the gaps.
    ImGui::SameLine(f.size.x - (ImGui::CalcTextSize(for_all.c_str()).x + ImGui::CalcTextSize(edit.c_str()).x +
                                16.0f * f.fs));
    bool on = g_options_for_all != 0;
    if (ImGui::Checkbox(for_all.c_str(), &on))
        g_options_for_all = on ? 1 : 0;
    note_option_item("Für alle Fenster");
    draw_hover_help(k_text_all_windows_help);
    ImGui::SameLine();
    draw_coloured_text(k_heading_gold, edit);
    ImGui::SameLine();
    draw_window_chooser(f.fs);

    // Painted below the title bar through the draw list, so a toast that comes or goes moves no
    // row.
    if (toast_visible_in_options(platform::tick_ms64())) {
        const float tw = ImGui::CalcTextSize(g_toast_text.c_str()).x;
        ImGui::GetWindowDrawList()->AddText(ImVec2(f.pos.x + f.size.x - tw - 14, f.pos.y + f.title_h + 4),
                                            0xff40ccff, g_toast_text.c_str(),
                                            g_toast_text.c_str() + g_toast_text.size());
    }
}

// [SECTION] The window

static void draw_open_window()
{
    // The chosen window may have been closed since; window 0 then stands in. The local copy
    // matters because the chooser can change g_options_window during this pass, and the closing
    // swap must get the same index as the opening one.
    int32_t edited = g_options_window;
    if (edited < 0 || edited >= k_max_windows || (edited > 0 && !window_slot_used(edited)))
        edited = 0;
    swap_window_state(static_cast<uint32_t>(edited));

    const ImGuiIO& io = ImGui::GetIO();
    const bool appearing = !g_options_was_open;
    const float scale = std::isfinite(g_settings.oscale) ? std::clamp(g_settings.oscale, 0.7f, 1.6f) : 1.0f;
    // Laid out for a 16-pixel font: a larger loader font grows the window with it, so that the rows of
    // the two columns keep their room. The window keeps to the display, as large as it fits.
    const float grow = std::max(1.0f, ImGui::GetFontSize() / 16.0f);
    // Scale 1 with a font of 20 grows by 1.25 to 1250 x 750; a display of 1280 x 720 limits that
    // to 1250 x 720. A font below 16 does not shrink the window.
    ImVec2 size(1000 * scale * grow, 600 * scale * grow);
    if (io.DisplaySize.x > 0 && io.DisplaySize.y > 0)
        size = ImVec2(std::min(size.x, io.DisplaySize.x), std::min(size.y, io.DisplaySize.y));
    // Where the window would reach past the display, it is moved back onto it.
    auto on_display = [&](ImVec2 p) {
        if (io.DisplaySize.x <= 0 || io.DisplaySize.y <= 0)
            return p;
        // The size was limited to the display before, so the upper bounds are not negative and
        // std::clamp gets a valid range.
        return ImVec2(std::clamp(p.x, 0.0f, io.DisplaySize.x - size.x), std::clamp(p.y, 0.0f, io.DisplaySize.y - size.y));
    };
    if (appearing) {
        const float ox = g_settings.ox, oy = g_settings.oy;
        // A stored corner is used only if it is not negative and lies at least 60 and 40 pixels
        // inside the right and bottom edges. At 1920 x 1080 and scale 1 with a font of 16, x =
        // 1850 passes and is moved back to 920; y = 1045 fails and the window is centred.
        if (ox >= 0 && oy >= 0 && ox < io.DisplaySize.x - 60 && oy < io.DisplaySize.y - 40 && ox + 1000 * scale > 60)
            ImGui::SetNextWindowPos(on_display(ImVec2(ox, oy)), ImGuiCond_Always, ImVec2(0, 0));
        else
            ImGui::SetNextWindowPos(on_display(ImVec2((io.DisplaySize.x - size.x) / 2, (io.DisplaySize.y - size.y) / 2)),
                                    ImGuiCond_Always, ImVec2(0, 0));
    } else if (const ImGuiWindow* last = ImGui::FindWindowByName("###qelopt")) {
        const ImVec2 kept = on_display(last->Pos);
        // The position is set only when it has to be corrected, which leaves dragging to ImGui.
        if (kept.x != last->Pos.x || kept.y != last->Pos.y)
            ImGui::SetNextWindowPos(kept, ImGuiCond_Always, ImVec2(0, 0));
    }
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    push_dark_window_style();
    // ImGui builds the id from "###" onwards, so the window stays the same one when the title is
    // translated, and the lookup above finds it.
    const std::string title = translate("QEL Kestrix – Optionen") + "###qelopt";
    bool open = true;
    const bool shown = ImGui::Begin(title.c_str(), &open,
                                    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                                        ImGuiWindowFlags_NoSavedSettings);
    if (!open)
        g_options_open = 0;
    if (shown) {
        // Must precede the measuring: font size, title height and list width are all taken at the
        // scaled size.
        ImGui::SetWindowFontScale(scale);
        Frame f;
        f.fs = ImGui::GetFontSize();
        f.pos = ImGui::GetWindowPos();
        f.size = ImGui::GetWindowSize();
        f.title_h = f.fs + 12;
        f.list_w = section_list_width(f.fs, section_list_height(f));
        // Waiting for the mouse to be released stores a drag once at its end instead of in every
        // frame. Shifts of half a pixel or less are ignored.
        if (!appearing && !ImGui::IsMouseDown(0) &&
            (std::fabs(f.pos.x - g_settings.ox) > 0.5f || std::fabs(f.pos.y - g_settings.oy) > 0.5f)) {
            g_settings.ox = f.pos.x;
            g_settings.oy = f.pos.y;
            mark_settings_dirty();
        }
        const MeterPalette palette = options_palette();
        draw_title_bar(f);
        const float height = draw_section_list(f);
        draw_body(f, height, palette);
        draw_footer(f);
    }
    // End is due even when Begin returned false, and so are the pops and the swap back; an early
    // return above would leave the wrong window swapped in.
    ImGui::End();
    ImGui::PopStyleColor(k_dark_window_colour_count);
    ImGui::PopStyleVar(k_dark_window_style_var_count);
    swap_window_state(static_cast<uint32_t>(edited));
    // Set also when the window was closed during this pass, so that the next pass sees the change
    // and runs the close handling.
    g_options_was_open = 1;
}

void draw_options_window()
{
    if (g_options_open)
        draw_open_window();
    else if (g_options_was_open)
        handle_options_close();
    // Runs after the window is swapped out, and also when it was closed in the same pass, so a
    // last change still reaches the other windows.
    if (g_for_all_pending)
        apply_copy_to_all();
}

// [SECTION] Close handling

void handle_options_close()
{
    g_options_was_open = 0;
    release_chinese_label_font();
    release_fonts_not_in_use();
    // The next opening shows a section and not old results. The selected section and the "Für alle
    // Fenster" tick are kept.
    g_options_search[0] = 0;
}
