// [SECTION] State
// [SECTION] Test rows
// [SECTION] Panel layout
// [SECTION] Panel pieces
// [SECTION] Hover buttons
// [SECTION] Panel and helpers
#include "meter/compact_view.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include <imgui.h>

#include "core/addon_state.h"
#include "core/options_window.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "liveview/number_format.h"
#include "meter/meter_window.h"
#include "meter/picture_levels.h"
#include "services/fonts.h"
#include "uikit/design_art.h"
#include "uikit/drawing_kit.h"
#include "uikit/text_look.h"
#include "uikit/vector_icons.h"

// [SECTION] State ------------------------------------------------------------------------------------

double g_compact_hover_time[4] = {};

// Zero also means "not entered yet" to draw_hover_buttons, so after a reset a mouse already over a
// panel counts as just arrived and waits the full 0.9 seconds again for the explaining tooltip.
void reset_compact_view_state() { std::fill(std::begin(g_compact_hover_time), std::end(g_compact_hover_time), 0.0); }

namespace {

void tooltip_text(std::string_view text)
{
    begin_tooltip();
    draw_plain_text(text);
    end_tooltip();
}

} // namespace

// [SECTION] Test rows --------------------------------------------------------------------------------

const char* const k_test_row_specs[k_test_row_count] = {"Firebrand", "Berserker", "Mechanist",    "Soulbeast",
                                                        "Deadeye",   "Weaver",    "Chronomancer", "Reaper",
                                                        "Vindicator", "Willbender"};
const uint32_t k_test_row_colours[k_test_row_count] = {0xffd9c172, 0xff66d1ff, 0xff599cd0, 0xff82dc8c, 0xff958fc0,
                                                       0xff878af6, 0xffd579b6, 0xff6fa752, 0xff5a6ed1, 0xffd9c172};
const double k_test_row_base_values[k_test_row_count] = {9800,  31500, 28200, 26800, 25900,
                                                         24100, 12100, 22800, 21400, 19900};

// The comparison has to stay strict: with >= two equal values would each claim to come before the
// other, which std::stable_sort does not allow.
void stable_sort_test_rows(std::vector<PlayerRow>& rows)
{
    // std::stable_sort takes a buffer of the list's size when it gets one and merges in place when
    // it does not, which is exactly the order and the fallback wanted here.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const PlayerRow& a, const PlayerRow& b) { return a.sort_value > b.sort_value; });
}

// Everything is computed from `t` and the fixed tables, with no state of its own, so the same time
// gives the same rows. The rows are built in table order and sorted at the end, so the index tests
// below refer to the table, not to the place shown.
void fill_test_rows(LiveViewModel& m, double t, bool by_per_second)
{
    // Runs from 6 seconds up to just under 306 and then starts over, so the duration is never
    // zero. At t = 310: 310000 mod 300000 is 10000, plus 6000 gives 16000 ms.
    const double duration = std::fmod(1000.0 * t, 300000.0) + 6000.0;
    m.fight_present = 1;
    m.fight_is_current = 1;
    m.fight_name = translate("Testmodus");
    m.fight_duration_ms = duration;
    // With the boss mode set, info_items leaves out its "alle Ziele" item.
    m.fight_boss_mode = 1;
    m.fight_has_target = 1;
    m.player_rows.clear();
    m.detail_present = 0;

    // Two passes, because a row's percent needs the sum over all rows first.
    double v[k_test_row_count];
    double sum = 0;
    for (int i = 0; i < k_test_row_count; ++i) {
        const double k = 0.6 + 0.13 * i;
        // Each row swings by at most 12 % around its base value, with its own speed and phase so
        // that rows overtake each other now and then. A base of 31500 moves between 27720 and
        // 35280.
        v[i] = (std::sin(k * t + i) * 0.12 + 1.0) * k_test_row_base_values[i];
        sum += v[i];
    }
    const std::string name = translate("Testspieler");
    m.player_rows.reserve(k_test_row_count);
    for (int i = 0; i < k_test_row_count; ++i) {
        PlayerRow r;
        r.id = "test" + std::to_string(i);
        r.name = name + " " + std::to_string(i + 1);
        r.spec = k_test_row_specs[i];
        r.colour = k_test_row_colours[i];
        r.subgroup = i < 5 ? 1 : 2;
        r.is_self = i == 3 ? 1 : 0;
        r.per_second = std::floor(v[i]);
        // The total follows from the unrounded rate and the duration in milliseconds: 26800 per
        // second over 16000 ms gives 428800.
        r.total = std::floor(duration * v[i] / 1000.0);
        r.sort_value = by_per_second ? r.per_second : r.total;
        // Rounds half up, each row on its own, so the ten shares need not add up to exactly 100.
        r.percent = static_cast<int32_t>(std::floor(v[i] / sum * 100.0 + 0.5));
        // Below zero means no comparison; info_items then leaves the "WM" item out.
        r.compare_percent = -1;
        r.account = "Test." + std::to_string(1000 + i);
        m.player_rows.push_back(std::move(r));
    }
    stable_sort_test_rows(m.player_rows);
    // Floors the sum of the unrounded rates, so it can lie a little above the sum of the floored
    // rows.
    m.fight_per_second = std::floor(sum);
    m.fight_total = std::floor(sum * duration / 1000.0);
    // The own row's value, taken from `v` by table index and therefore unaffected by the sort
    // above. The panel shows this field when it finds no own row.
    m.fight_top_value = std::floor(v[3]);
    // Adds an entry only to an empty list, so entries already there stay. The entry keeps the
    // duration of the frame in which it was added.
    if (m.fight_list.empty())
        m.fight_list.push_back(FightEntry{0, 1, m.fight_name, duration, 0, 1});
}

void apply_test_rows(double interface_seconds)
{
    fill_test_rows(g_live_view, interface_seconds, std::strcmp(g_settings.metric, "dps") == 0);
}

// [SECTION] Panel layout -----------------------------------------------------------------------------

CompactNumberSize compact_number_size(float a, float f, bool picture_design)
{
    // The height of the level bar under the second line: a gap of 5 and the bar's 4, the same 9
    // that draw_compact_panel adds to its height.
    const float p = picture_design ? 9.0f : 0.0f;
    CompactNumberSize r;
    r.size = 2.0f * f;
    // Twice the font size is the wish; it needs the number, a gap of 2, the second line and the
    // bar. With f = 16 and no bar that is 50. At a height of 44 the number shrinks to 44 - 16 - 2
    // = 26 and the second line stays.
    if (a < 3.0f * f + 2.0f + p) {
        r.size = std::max(a - f - p - 2.0f, 1.25f * f);
        // Below 1.25 times the font size the second line goes instead, and the number may grow
        // again into the freed height. With f = 16 and a = 36 the floor of 20 would need 38, so
        // the line is dropped and the number becomes 32, capped at twice the font.
        if (a < r.size + f + 2.0f) {
            r.second_line = false;
            r.size = std::min(std::max(a, f), 2.0f * f);
        }
    }
    return r;
}

uint32_t compact_rank_colour(int32_t rank, const MeterPalette& pal)
{
    if (!pal.picture_design)
        return pal.accent;
    // Gold, silver and bronze for the first three places, pink for the others; the bytes are in
    // the order alpha, blue, green, red.
    switch (rank) {
    case 1: return 0xff6ed7ffu;
    case 2: return 0xfff0e1dcu;
    case 3: return 0xff6ea0e6u;
    default: return 0xffe6c2ffu;
    }
}

// [SECTION] Panel pieces -----------------------------------------------------------------------------

namespace {

// Measured once at the start of draw_compact_panel and handed to the pieces, so they share the
// same geometry even after the ImGui cursor has moved, and a click on the lock changes `lct` only
// from the next frame on.
struct PanelFrame {
    ImVec2 pos, size; // the window's
    ImVec2 c;         // cursor at the start
    float f = 0;      // font size
    float w = 0;      // usable width
    bool live = false;
    bool lct = false; // locked and click-through
};

// Scales only the alpha byte and leaves the colour bytes alone: alpha 255 with factor 0.7 becomes
// 178. The factor must lie between 0 and 1, as the result is not clamped before it is shifted
// back.
uint32_t with_alpha_factor(uint32_t colour, float factor)
{
    const uint32_t a = (colour >> 24) & 0xffu;
    const uint32_t scaled = static_cast<uint32_t>(static_cast<float>(a) * factor);
    return (colour & 0x00ffffffu) | (scaled << 24);
}

// The rank is the row's place in the list, so it is right only while the list is sorted from the
// highest down. Without an own row the result is null and the rank 0. The pointer leads into the
// live model's rows and must not be kept past a change of that list.
const PlayerRow* own_row(int32_t& rank)
{
    const auto& rows = g_live_view.player_rows;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].is_self) {
            rank = static_cast<int32_t>(i) + 1;
            return &rows[i];
        }
    rank = 0;
    return nullptr;
}

// Width on a single line, without wrapping. The end is passed along, so the view needs no
// terminating zero.
float text_width(ImFont* font, float size, std::string_view text)
{
    return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

// The order of the pushes is the order on the line; the last number of each item is its priority
// for fit_info_items, where the highest goes first. A narrowing line thus loses the test mode, all
// targets, phase, WM, time and rank in that order, and the share last.
std::vector<MeterInfoItem> info_items(const MeterPalette& pal, const PlayerRow* own, int32_t rank, int32_t count,
                                      bool rank_drawn)
{
    const std::string pct = " %";
    std::vector<MeterInfoItem> items;
    if (own) {
        const std::string share = std::to_string(own->percent) + pct;
        // The only item with a short form: "12 % Anteil" can shrink to "12 %" before anything is
        // dropped.
        items.push_back({format_translated("{} Anteil", share, ""), share, pal.text, 0});
        // Stands in for the rank beside the big number when that found no room, so the rank is not
        // shown twice.
        if (!rank_drawn)
            items.push_back({"#" + std::to_string(rank) + "/" + std::to_string(count), "", pal.accent, 1});
        if (own->compare_percent >= 0) {
            const int32_t cp = own->compare_percent;
            // Light red below 75, the normal text colour from 75 to 99, green from 100 on.
            const uint32_t colour = cp < 75 ? 0xff708affu : cp < 100 ? pal.text : 0xff9cdc6fu;
            items.push_back({format_translated("WM {}", std::to_string(cp) + pct, ""), "", colour, 3});
        }
    }
    if (!g_live_view.phase_list.empty())
        items.push_back({format_translated("Phase {}", std::to_string(g_live_view.phase_list.size()), ""), "",
                         pal.dim_text, 4});
    if (!g_live_view.fight_boss_mode)
        items.push_back({translate("alle Ziele"), "", pal.dim_text, 5});
    if (g_test_mode)
        items.push_back({translate("Testmodus"), "", pal.dim_text, 6});
    // Drawn last but with priority 2, so the fight time outlasts most of the items to its left.
    items.push_back({format_mm_ss(g_live_view.fight_duration_ms), "", pal.dim_text, 2});
    return items;
}

// What lies under `x` of the panel: the window's body gradient.
uint32_t body_under(const MeterPalette& pal, const PanelFrame& pf, float x)
{
    // The position becomes a fraction of the window's width, 0 at the left edge and 1 at the
    // right; the lower bound of 1 keeps a window without width from dividing by zero.
    return body_colour_at(pal, (x - pf.pos.x) / std::max(1.0f, pf.size.x));
}

// What lies under a text from `min` to `max` of the panel, into `grounds`: the body there and, where
// the backdrop's picture lies under it, its darkest and its lightest part there too; the count.
int grounds_under(const MeterPalette& pal, const PanelFrame& pf, ImVec2 min, ImVec2 max, uint32_t (&grounds)[3])
{
    // One sample at the middle of the text stands for the whole stretch of the gradient under it.
    grounds[0] = body_under(pal, pf, 0.5f * (min.x + max.x));
    return fairy_picture_range(min, max, grounds[0], grounds[1], grounds[2]) ? 3 : 1;
}

// A text drawn with the effect so that it reads on the panel: over the body alone a light text on a
// light ground keeps its colour with an outline, over the picture it takes the shade that reads there.
void draw_panel_text(ImDrawList* dl, const MeterPalette& pal, const PanelFrame& pf, ImFont* font, float size, ImVec2 at,
                     uint32_t colour, std::string_view text)
{
    uint32_t grounds[3];
    const int n = grounds_under(pal, pf, at, ImVec2(at.x + text_width(font, size, text), at.y + size), grounds);
    const ShadedText shaded(font, size, text); // the number's font, not the rows'
    if (n == 1)
        draw_text_effect_over(dl, font, size, at, colour, text, grounds[0]);
    else
        draw_text_effect(dl, font, size, at, text_colour_over_all(colour, grounds, n), text);
}

void draw_info_line(ImDrawList* dl, const MeterPalette& pal, const PanelFrame& pf,
                    const std::vector<MeterInfoItem>& items, ImVec2 at, float f)
{
    ImFont* font = ImGui::GetFont();
    const uint32_t sep_colour = with_alpha_factor(pal.dim_text, 0.7f);
    float x = at.x;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            // Separators come before every item but the first, with the same width that
            // fit_info_items counts, so a line that was fitted is drawn just as wide as it was
            // measured.
            dl->AddText(font, f, ImVec2(x, at.y), sep_colour, k_info_separator);
            x += text_width(font, f, k_info_separator);
        }
        // Every item of the line in the shade of its colour that reads on the body, and on the
        // backdrop's picture where it lies under the text, alike: a light text on the fairy's light
        // sky as much as a dim one. Plain: the effect's dark outline would lie under a dark shade.
        const float w = text_width(font, f, items[i].text);
        const ShadedText shaded(font, f, items[i].text);
        uint32_t grounds[3];
        // grounds_under fills `grounds` while the arguments are evaluated, so the array is ready
        // by the time the called function reads it.
        const uint32_t colour = readable_colour_on_all(
            items[i].colour, grounds, grounds_under(pal, pf, ImVec2(x, at.y), ImVec2(x + w, at.y + f), grounds));
        dl->AddText(font, f, ImVec2(x, at.y), colour, items[i].text.c_str());
        x += w;
    }
}

void draw_level_bar(ImDrawList* dl, double own_value, ImVec2 at, float w)
{
    const LevelProgress lp = level_progress(g_level_state.level, own_value, g_live_view.level_thresholds);
    // The last 42 pixels belong to the three dots, unless the bar would get shorter than 20; then
    // it takes the full width and the dots are left out. A width of 200 gives a bar of 158, a
    // width of 61 stays 61 without dots.
    const float u = w - 42.0f < 20.0f ? w : w - 42.0f;
    dl->AddRectFilled(at, ImVec2(at.x + u, at.y + 4.0f), k_level_bar_track, 2.0f, k_round_all_corners);
    const float fill = lp.progress * u;
    if (fill > 0.0f) {
        const bool next = lp.next_level != 0;
        const uint32_t left = next ? k_level_bar_next_left : k_level_bar_max_left;
        const uint32_t right = next ? k_level_bar_next_right : k_level_bar_max_right;
        // The gradient spans the filled part, not the whole track, so its right-hand colour always
        // sits at the tip of the progress.
        dl->AddRectFilledMultiColor(at, ImVec2(at.x + fill, at.y + 4.0f), left, right, right, left);
    }
    if (w > u) {
        for (int k = 1; k <= 3; ++k) {
            const uint32_t c = g_level_state.level >= k ? k_level_dot_reached : k_level_dot_open;
            // Centres lie 10, 22 and 34 pixels behind the bar; with the radius of 3.8 the last one
            // ends inside the 42 reserved above.
            dl->AddCircleFilled(ImVec2(at.x + u + 10.0f + 12.0f * static_cast<float>(k - 1), at.y + 2.0f), 3.8f, c);
        }
    }
}

void draw_old_companion_dot(ImDrawList* dl, const PanelFrame& pf)
{
    if (!g_companion_too_old)
        return;
    const ImVec2 dot(pf.pos.x + 6.0f, pf.pos.y + 6.0f);
    dl->AddCircleFilled(dot, 3.5f, 0xff50aaf0u, 12);
    const ImVec2 m = ImGui::GetIO().MousePos;
    // The dot is only painted and is no ImGui item, so hovering is tested by hand, on a square of
    // 7 pixels to each side, which is easier to hit than the dot itself. A click-through panel
    // gives no tooltip.
    if (!pf.lct && std::fabs(m.x - dot.x) <= 7.0f && std::fabs(m.y - dot.y) <= 7.0f)
        tooltip_text(translate("Programm neu starten: es ist älter als das Addon. Bis dahin rechnet das Addon selbst."));
}

// [SECTION] Hover buttons ----------------------------------------------------------------------------

// Where the gear, "L" and "x" stand: their group's backdrop, from its left edge to the window's
// right, and whether they show this frame.
struct HoverGroup {
    bool shown = false;
    ImVec2 at;   // the gear's top left
    float u = 0; // the buttons' width
    float fh = 0;
    float left() const { return at.x - 4.0f; }
    float top() const { return at.y - 2.0f; }
    float bottom() const { return at.y + fh + 2.0f; }
};

// Works out the group's place before any button exists, because the number, rank and live dot have
// to make way for it earlier in the same frame.
HoverGroup hover_group(const PanelFrame& pf)
{
    HoverGroup h;
    const ImVec2 m = ImGui::GetIO().MousePos;
    const bool inside =
        m.x >= pf.pos.x && m.x <= pf.pos.x + pf.size.x && m.y >= pf.pos.y && m.y <= pf.pos.y + pf.size.y;
    const bool options_here = g_options_open && g_options_window == g_active_window;
    // Has to agree with the early returns of draw_hover_buttons; otherwise the number would make
    // way for buttons that are not drawn, or lie under buttons that are.
    h.shown = !g_test_mode && !pf.lct && (options_here || inside);
    const ImGuiStyle& st = ImGui::GetStyle();
    h.fh = ImGui::GetFrameHeight();
    // Two gaps, two small buttons both counted with the width of "L", and the gear as a square of
    // the frame height. With spacing 8, padding 4, an "L" of 7 and a frame height of 19 that is 16
    // + 30 + 19 = 65. A further button has to be added here too.
    h.u = 2.0f * st.ItemSpacing.x + 2.0f * (2.0f * st.FramePadding.x + ImGui::CalcTextSize("L").x) + h.fh;
    // Aligned to the right padding, but never further left than 2 pixels inside the window, so in
    // a very narrow window the group runs over the right edge rather than the left.
    h.at = ImVec2(std::max(pf.pos.x + pf.size.x - st.WindowPadding.x - h.u, pf.pos.x + 2.0f), pf.pos.y + 3.0f);
    return h;
}

// An additional window is only marked for closing and stays active while the rest of this frame is
// drawn; the first window is hidden through its setting instead.
void close_or_hide()
{
    if (g_active_window > 0) {
        g_close_window_request = g_active_window;
    } else {
        g_settings.visible = 0;
        mark_settings_dirty();
    }
}

void draw_hover_buttons(const MeterPalette& pal, const PanelFrame& pf)
{
    double& hover_time = g_compact_hover_time[window_index()];
    // The hover buttons are this view's header: while they show, a transparent window shows its
    // resize grip too.
    uint8_t& shown = g_header_shown[window_index()];
    // Cleared first, so that each early return below leaves the header marked as hidden.
    shown = 0;
    if (g_test_mode || pf.lct) {
        hover_time = 0;
        return;
    }
    const ImVec2 m = ImGui::GetIO().MousePos;
    const bool inside =
        m.x >= pf.pos.x && m.x <= pf.pos.x + pf.size.x && m.y >= pf.pos.y && m.y <= pf.pos.y + pf.size.y;
    // While the options are open for this window the buttons stay, even with the mouse elsewhere,
    // so the gear can close them again.
    const bool options_here = g_options_open && g_options_window == g_active_window;
    if (!options_here && !inside) {
        hover_time = 0;
        return;
    }
    shown = 1;
    // Only the first frame inside takes the time; later frames keep it so that the stay can be
    // measured.
    if (inside && hover_time == 0)
        hover_time = ImGui::GetTime();

    const HoverGroup h = hover_group(pf);
    const ImVec2 g = h.at;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // Goes into the draw list before the buttons, so it lies behind them and over the panel's
    // text.
    dl->AddRectFilled(ImVec2(h.left(), h.top()), ImVec2(g.x + h.u + 4.0f, h.bottom()), 0xa0000000u, 5.0f,
                      k_round_all_corners);

    ImGui::SetCursorScreenPos(g);
    bool any_hovered = false;
    // Options open for another window count as not open here, so a click then moves them to this
    // window instead of closing them.
    if (draw_gear_button(options_here ? pal.accent : pal.text)) {
        if (options_here) {
            g_options_open = 0;
        } else {
            g_options_open = 1;
            g_options_window = g_active_window;
        }
    }
    // IsItemHovered asks about the item drawn last, so each of these tests has to follow its
    // button before the next one is drawn.
    if (ImGui::IsItemHovered()) {
        any_hovered = true;
        tooltip_text(used_window_count() == 1
                         ? translate("Einstellungen")
                         : format_translated("Einstellungen (Fenster {})", std::to_string(window_index() + 1), ""));
    }
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Button, g_settings.locked ? pal.active_button : pal.button);
    const bool lock_clicked = ImGui::SmallButton("L");
    ImGui::PopStyleColor();
    if (ImGui::IsItemHovered()) {
        any_hovered = true;
        tooltip_text(translate(g_settings.locked ? "Lösen" : "Fixieren"));
    }
    // Applied after the tooltip, so the button's colour and its text both show the old state in
    // the frame of the click. If click-through is on as well, locking makes the buttons disappear
    // from the next frame on.
    if (lock_clicked) {
        g_settings.locked = g_settings.locked ? 0 : 1;
        mark_settings_dirty();
    }
    ImGui::SameLine();
    if (ImGui::SmallButton("x"))
        close_or_hide();
    if (ImGui::IsItemHovered()) {
        any_hovered = true;
        tooltip_text(translate(g_active_window > 0 ? "Fenster schließen" : "Ausblenden"));
    }

    // The explanation waits for 0.9 seconds in the panel and gives way to a button's own tooltip
    // and to a held left button, as when the window is dragged.
    if (!any_hovered && inside && g_live_view.fight_present && ImGui::GetTime() - hover_time > 0.9 &&
        !ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        std::string tip = translate("Kompakt: deine Boss-DPS, Anteil am Gruppenschaden, Platz, Phase und Kampfzeit.");
        if (!g_live_view.is_local)
            tip += "\n" + translate("WM = Wingman-Vergleich (% vom Median)");
        tooltip_text(tip);
    }
}

} // namespace

// [SECTION] Panel and helpers ------------------------------------------------------------------------

bool is_column_chart_layout()
{
    if (g_settings.orient != 1)
        return false;
    const char* tab = g_settings.tab;
    return std::strcmp(tab, "dmg") == 0 || std::strcmp(tab, "taken") == 0 || std::strcmp(tab, "cc") == 0;
}

void draw_compact_panel(const MeterPalette& pal)
{
    ImDrawList* dl = ImGui::GetWindowDrawList();
    PanelFrame pf;
    pf.pos = ImGui::GetWindowPos();
    pf.size = ImGui::GetWindowSize();
    pf.c = ImGui::GetCursorScreenPos();
    pf.f = ImGui::GetFontSize();
    // The lower bound keeps the fitting of texts and the level bar working with a usable width in
    // a tiny window.
    pf.w = std::max(40.0f, ImGui::GetContentRegionAvail().x);
    pf.live = g_live_view.fight_present && g_live_view.fight_is_current;
    pf.lct = g_settings.locked && g_settings.clickthru;
    const float f = pf.f;
    const ImVec2 c = pf.c;
    ImFont* number_font = g_number_font ? g_number_font : ImGui::GetFont();
    const bool picture = pal.picture_design && g_live_view.filled;

    // While the hover buttons show, the live dot and the rank move left of them.
    const HoverGroup buttons = hover_group(pf);
    // The centre lies 6 left of the group's backdrop, which with the radius of 3 leaves a gap of
    // 3.
    const float dot_x = buttons.shown ? buttons.left() - 6.0f : pf.pos.x + pf.size.x - 7.0f;
    if (pf.live)
        dl->AddCircleFilled(ImVec2(dot_x, pf.pos.y + 7.0f), 3.0f, g_live_view.receiving ? 0xff4a63e0u : 0xff58666bu,
                            12);

    float height = f;
    if (!g_live_view.fight_present) {
        const std::string wait = translate(g_live_view.receiving ? "Bereit" : "Warte auf Daten …");
        dl->AddText(ImGui::GetFont(), f, c, pal.dim_text, wait.c_str());
    } else {
        int32_t rank = 0;
        const PlayerRow* own = own_row(rank);
        const int32_t count = static_cast<int32_t>(g_live_view.player_rows.size());
        // Without an own row the number falls back to the fight's top value, and the rank is left
        // out.
        const double own_value = own ? own->per_second : g_live_view.fight_top_value;

        const float available = pf.size.y - 2.0f * ImGui::GetStyle().WindowPadding.y;
        CompactNumberSize ns = compact_number_size(available, f, picture);
        float b = ns.size;
        std::string big = format_grouped_integer(own_value);
        // Too wide a number first takes its compact form, and only if that is still too wide a
        // smaller size, at most 1.4 times the font.
        if (text_width(number_font, b, big) > pf.w) {
            big = format_compact_value(own_value);
            if (text_width(number_font, b, big) > pf.w)
                b = std::min(1.4f * f, b);
        }
        const float line_b = b; // the line the layout keeps for the number
        // While the hover buttons show beside the number's line, the number keeps left of them and of
        // the live dot that moves before them: shorter, then as large as fits, at the foot of its line.
        if (buttons.shown && c.y < buttons.bottom() && c.y + b > buttons.top()) {
            // Up to 3 pixels before the dot's left edge, or before the backdrop when there is no
            // dot. At least 1, so that the scaling below never gets a zero or negative size.
            const float room = std::max(1.0f, (pf.live ? dot_x - 3.0f : buttons.left()) - 3.0f - c.x);
            if (text_width(number_font, b, big) > room)
                big = format_compact_value(own_value);
            const float wide = text_width(number_font, b, big);
            // Text width grows in step with its size, so one division is enough: 80 wide in a room
            // of 60 turns a size of 32 into 24.
            if (wide > room)
                b *= room / wide;
        }
        // A font built at the number's size: the text-sized number font drawn twice as large is soft.
        const char* number_setting = std::strcmp(g_settings.fnum, "same") == 0 ? g_settings.font : g_settings.fnum;
        // Asked for only now, when `b` has its final size.
        ImFont* big_font = get_big_number_font(number_setting, b);
        if (!big_font)
            big_font = number_font;
        // Measured again with the font really used, since the rank's free space is counted from
        // it.
        const float big_w = text_width(big_font, b, big);
        draw_panel_text(dl, pal, pf, big_font, b, ImVec2(c.x, c.y + line_b - b), picture ? 0xfff5e1ffu : pal.text, big);
        // Back to the line's full height, so the rank, the second line and the panel's height stay
        // where they are when the hover buttons shrink the number.
        b = line_b;

        bool rank_drawn = false;
        if (own) {
            // 0.6 of the number's size, held between 0.85 and 1.15 times the font. With f = 16 a
            // number of 32 gives 18.4 (19.2 capped), a number of 20 gives 13.6 (12 raised).
            const float p = std::max(0.85f * f, std::min(0.6f * b, 1.15f * f));
            const float rank_y = c.y + b - p - 0.08f * b;
            const bool beside_buttons = buttons.shown && rank_y < buttons.bottom() && rank_y + p > buttons.top();
            // Room kept free at the right for the live dot, more beside the buttons, where the dot
            // stands directly before them.
            const float d = pf.live ? (beside_buttons ? 12.0f : 8.0f) : 0.0f;
            const float right = beside_buttons ? std::min(c.x + pf.w, buttons.left() - 3.0f) : c.x + pf.w;
            const std::string bare = std::to_string(rank) + "/" + std::to_string(count);
            const std::string tries[2] = {format_translated("Platz {}", bare, ""), bare};
            // The long form first, then the bare "4/10"; the first that leaves 10 pixels to the
            // number wins. If neither fits, `rank_drawn` stays false and the second line takes the
            // rank.
            for (const std::string& t : tries) {
                const float tw = text_width(number_font, p, t);
                if (right - c.x - d >= big_w + 10.0f + tw) {
                    const float x = right - tw - d;
                    draw_panel_text(dl, pal, pf, number_font, p, ImVec2(x, rank_y), compact_rank_colour(rank, pal), t);
                    rank_drawn = true;
                    break;
                }
            }
        }

        height = b;
        if (ns.second_line) {
            std::vector<MeterInfoItem> items = info_items(pal, own, rank, count, rank_drawn);
            ImFont* font = ImGui::GetFont();
            // Measures with the same font and size that draw_info_line draws with; a difference
            // would let the line run past the panel's width.
            fit_info_items(items, pf.w, [&](std::string_view s) { return text_width(font, f, s); });
            draw_info_line(dl, pal, pf, items, ImVec2(c.x, c.y + b + 2.0f), f);
            height = b + 2.0f + f;
            if (picture) {
                draw_level_bar(dl, own_value, ImVec2(c.x, c.y + b + 2.0f + f + 5.0f), pf.w);
                height = b + 2.0f + f + 9.0f;
            }
        }
    }

    draw_old_companion_dot(dl, pf);
    // Painting into the draw list does not move ImGui's cursor, so this reserves the panel's area
    // in the layout.
    ImGui::Dummy(ImVec2(pf.w, height));
    // Comes last, so the buttons lie over the number and rank. It sets the cursor itself, which
    // would misplace the area reserved above if it ran before.
    draw_hover_buttons(pal, pf);
}
