// [SECTION] Player list
// [SECTION] Skills table
// [SECTION] Helpers
// [SECTION] Tabs
// [SECTION] Window
#include "views/player_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/frame_state.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "core/view_services.h"
#include "core/window_records.h"
#include "liveview/number_format.h"
#include "services/companion_link.h"
#include "uikit/drawing_kit.h"
#include "uikit/image_table.h"
#include "uikit/line_breaking.h"
#include "uikit/palette.h"
#include "uikit/setting_widgets.h"
#include "uikit/text_look.h"
#include "uikit/vector_icons.h"
#include "views/table_helpers.h"
#include "views/view_common.h"

// Draws the player detail window: a player list on the left, and key figures with five tabs on the
// right. draw_player_window opens the ImGui window and calls window_contents, which fills a static
// PlayerFrame from g_live_view and passes it to the tab drawn this frame. Clicks only change the
// g_player_window_* globals and call update_view_request_path; the tabs then compare ids in the
// model with the selection before they treat data as the chosen player's. The two variables here
// hold the skills table's sort state, and their start values match its default sort: column 1,
// descending.
int32_t g_player_window_sort_column = 1;
uint8_t g_player_window_sort_ascending = 0;

namespace {

// Colours are packed with alpha in the top byte, then blue, green and red. So k_worse, 0xff606ee6,
// is red 0xe6, green 0x6e, blue 0x60 at full opacity.
constexpr uint32_t k_gold = 0xff40ccffu; // red 1.0, green 0.8, blue 0.25
constexpr uint32_t k_numbers = 0xffe8e8e8u;
constexpr uint32_t k_grey = 0xff9c9696u;
constexpr uint32_t k_better = 0xff78d26eu;
constexpr uint32_t k_worse = 0xff606ee6u;
constexpr uint32_t k_minion_name = 0xff96d696u;
constexpr uint32_t k_condition_name = 0xffeca0c8u;
constexpr uint32_t k_bar_label = 0xffecececu;
constexpr uint32_t k_boss_label = 0xff6ed6ffu;
constexpr uint32_t k_taken_strike = 0xff5460d6u;
constexpr uint32_t k_taken_condition = 0xffd678b0u;

// Shorthand for texts with a single placeholder; the second value of format_translated is left
// empty.
std::string one(const char* german, const std::string& value) { return format_translated(german, value, ""); }

} // namespace

// [SECTION] Player list

void build_player_list(const LiveViewModel& m, std::vector<PlayerListEntry>& out)
{
    // Uses the first list that has rows: damage, then boons, then defence. The lists are not
    // merged, so a player missing from the chosen one is missing here too, and out stays empty
    // when the three are empty.
    out.clear();
    // The lambda is generic because the three lists may have different row types; they only need
    // the fields id, name, spec, colour and is_self.
    auto add = [&](const auto& rows) {
        for (const auto& r : rows)
            out.push_back(PlayerListEntry{r.id, r.name, r.spec, r.colour, r.is_self});
    };
    if (!m.player_rows.empty())
        add(m.player_rows);
    else if (!m.boon_rows.empty())
        add(m.boon_rows);
    else
        add(m.defence_rows);
}

// [SECTION] Skills table

void build_skill_compare_rows(const std::vector<PlayerSkillRow>& own, const std::vector<PlayerSkillRow>* compared,
                              std::vector<SkillCompareRow>& out)
{
    // The result holds pointers into own and compared, so it may be used only while both vectors
    // live and stay unchanged. Rows of own come first in their order, then the compared rows that
    // found no partner.
    out.clear();
    for (const PlayerSkillRow& r : own)
        out.push_back(SkillCompareRow{r.skill, r.is_minion, r.is_condition, &r, nullptr});
    // Without a second player, out has one row for each own skill, with own set and compared null.
    // The table without comparison depends on this.
    if (!compared)
        return;
    // Fixes the search range before unpaired rows are appended, so a compared skill is matched
    // against own rows alone.
    const size_t own_rows = out.size();
    // A partner needs the same name and the same minion flag, so a minion's skill stays apart from
    // the player's skill of that name. A row that already has a partner is skipped: if both sides
    // list a name twice, first pairs with first and second with second.
    for (const PlayerSkillRow& c : *compared) {
        bool paired = false;
        for (size_t i = 0; i < own_rows && !paired; ++i)
            if (!out[i].compared && out[i].minion == c.is_minion && out[i].name == c.skill) {
                out[i].compared = &c;
                paired = true;
            }
        // A skill that only the other player used gets a row with own null, so readers must test
        // own before using it.
        if (!paired)
            out.push_back(SkillCompareRow{c.skill, c.is_minion, c.is_condition, nullptr, &c});
    }
}

namespace {

// Returns the number to sort by for column c of the layout in use. Column 0, the name, is handled
// by compare_skill_rows and must not come here.
double skill_key(const SkillCompareRow& r, int c, bool with_comparison)
{
    if (!with_comparison) {
        // Needs own to be set, which holds for rows built without a compared list.
        const PlayerSkillRow& o = *r.own;
        switch (c) {
        // The damage column and the percent column share one key, so both sort by damage.
        case 1:
        case 2: return o.damage;
        case 3: return o.per_second;
        case 4: return o.hits;
        case 5: return o.crit_percent;
        case 6: return o.flank_percent;
        default: return o.max_hit;
        }
    }
    switch (c) {
    case 1: return r.own ? r.own->damage : 0;
    case 2: return r.compared ? r.compared->damage : 0;
    case 3:
        // The difference column has two cases without a percentage. A skill the player lacks gets
        // -1e9 and one with no compared damage gets 1e9, which puts them at opposite ends of the
        // order. The second test also keeps the division below away from zero.
        if (!r.own)
            return -1e9;
        if (!r.compared || r.compared->damage <= 0)
            return 1e9;
        // Difference relative to the other player: 1200 against 1000 gives 20, and 800 against
        // 1000 gives -20.
        return (r.own->damage - r.compared->damage) / r.compared->damage * 100;
    case 4: return r.own ? r.own->per_second : 0;
    case 5: return r.compared ? r.compared->per_second : 0;
    default: return 0;
    }
}

} // namespace

// Ordering for std::stable_sort. Equal keys give false in both directions, so such rows keep the
// order in which they were built.
bool compare_skill_rows(const SkillCompareRow& a, const SkillCompareRow& b, int column, bool ascending,
                        bool with_comparison)
{
    // The name needs no skill_key, and this branch works for rows where own or compared is null.
    if (column == 0)
        return ascending ? a.name < b.name : b.name < a.name; // std::string compares bytes as unsigned
    const double ka = skill_key(a, column, with_comparison), kb = skill_key(b, column, with_comparison);
    // A key that is not a number is never before another; the comparisons below are false for it.
    return ascending ? ka < kb : ka > kb;
}

// [SECTION] Helpers

std::string format_percent_digits(double value, int decimals)
{
    // snprintf cuts the text to the buffer, so a huge value is shortened instead of overrunning
    // it.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string s = buf;
    // German text takes a decimal comma: 12.5 with one decimal becomes "12,5 %", or "12.5 %" when
    // ui_non_german is set.
    if (!g_live_view.ui_non_german)
        std::replace(s.begin(), s.end(), '.', ',');
    return s + " %";
}

namespace {

void draw_help(const char* german) { draw_help_text(german); }

// Moves the cursor by the unused width of the cell before drawing. Text wider than the cell starts
// at its left edge, because a negative shift would push it into the neighbouring column.
void draw_right_aligned_text(uint32_t colour, const std::string& text)
{
    const float w = ImGui::CalcTextSize(text.c_str()).x, avail = ImGui::GetContentRegionAvail().x;
    if (avail > w)
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + avail - w);
    draw_coloured_text(colour, text);
}

// Steps to the next column itself, so it may be called only between BeginTable and EndTable.
void draw_key_figure_cell(const char* label, const std::string& value)
{
    ImGui::TableNextColumn();
    draw_coloured_text(0xff9c9696u, translate(label)); // red and green 150, blue 156
    draw_coloured_text(0xffececec, value);
}

// Draws one row of 1.5 font sizes: a dark track, a bar over the given fraction of it, the label on
// the left and the value on the right. The value is drawn in full; the label is what gets
// shortened.
void draw_value_bar(const std::string& label, uint32_t label_colour, const std::string& value, double fraction,
                    uint32_t bar_colour)
{
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float W = std::max(1.0f, ImGui::GetContentRegionAvail().x), fs = ImGui::GetFontSize(), h = 1.5f * fs;
    // The track is 2 pixels lower than the row, which leaves a gap between stacked bars.
    dl->AddRectFilled(p, ImVec2(p.x + W, p.y + h - 2), 0x5a000000u, 2.0f);
    if (fraction > 0) {
        // Keeps the colour and halves its alpha, so 0xff becomes 0x7f and the text on top stays
        // readable.
        const uint32_t c = (bar_colour & 0x00ffffffu) | (static_cast<uint32_t>((bar_colour >> 24) * 0.5f) << 24);
        // A fraction above 1 is capped so that the bar ends with the track; zero or less draws no
        // bar at all.
        dl->AddRectFilled(p, ImVec2(p.x + static_cast<float>(std::min(fraction, 1.0)) * W, p.y + h - 2), c, 2.0f);
    }
    const float y = p.y + (h - 2 - fs) / 2;
    const float vw = ImGui::CalcTextSize(value.c_str()).x;
    // The 20 pixels are the 6 pixel margins on both sides plus 8 between label and value.
    draw_text_effect(dl, nullptr, fs, ImVec2(p.x + 6, y), label_colour, ellipsize_to_width(nullptr, label, W - 20 - vw));
    draw_text_effect(dl, nullptr, fs, ImVec2(p.x + W - 6 - vw, y), 0xffecececu, value);
    // Drawing through the draw list does not move the layout cursor. This item reserves the row,
    // so that the next one starts below it and the scroll height counts it.
    ImGui::Dummy(ImVec2(W, h));
}

// What every part of one frame of the window knows.
struct PlayerFrame {
    // Holds the theme colours with this window's own overrides already applied by window_contents.
    MeterPalette palette;
    // True only when the model's detail data carries the id of the selected player. After a click
    // on another player it stays false until matching data is in the model.
    bool has_detail = false;
    std::string name, spec;
    uint32_t colour = 0xffb4a096u;
    std::vector<PlayerListEntry> list;
    float fs = 13;
};

void tab_row(const PlayerFrame& pf)
{
    static std::vector<IntChoice> tabs; // render thread only; labels follow the language
    // Built again on each call, because the translated labels change with the language.
    tabs.clear();
    // The position of a label is the tab number that window_contents switches on, so the order
    // here and the cases there must change together.
    const char* labels[5] = {"Skills", "Ziele", "Phasen", "Kurve", "Erlitten"};
    for (int32_t i = 0; i < 5; ++i)
        tabs.push_back(IntChoice{i, translate(labels[i])});
    draw_int_choice_buttons("pw_tab", &g_player_window_tab, &tabs, pf.palette);
}

// Offers the players who share the selected player's spec. Picking one stores the id and updates
// the request path; the comparison itself is drawn by skills_tab once the model holds that
// player's data.
void comparison_selector(const PlayerFrame& pf)
{
    ImGui::SameLine(0, 1.5f * pf.fs);
    // Points into pf.list, which window_contents rebuilds on the next frame, so these pointers
    // must not be kept beyond this call.
    std::vector<const PlayerListEntry*> candidates;
    // An empty spec gives no candidates; otherwise players with an unknown spec would count as
    // equal to one another.
    if (!pf.spec.empty())
        for (const PlayerListEntry& e : pf.list)
            if (e.key != g_player_window_player && e.spec == pf.spec)
                candidates.push_back(&e);
    draw_coloured_text(pf.palette.dim_text, translate("Vergleichen mit"));
    ImGui::SameLine();
    // A stored id that matches no candidate leaves the preview at "niemand".
    std::string preview = translate("niemand");
    for (const PlayerListEntry* c : candidates)
        if (c->key == g_player_window_compare)
            preview = c->name;
    ImGui::SetNextItemWidth(10 * pf.fs);
    if (candidates.empty()) {
        ImGui::TextDisabled("%s", translate("kein zweiter mit gleicher Spec").c_str());
        draw_hover_help("Zum Vergleichen braucht es einen zweiten Spieler mit derselben Spezialisierung in diesem Kampf.");
        return;
    }
    // EndCombo may be called only when the combo is open, so it stays inside this block.
    if (begin_combo_cut("##pw_cmp", preview)) {
        if (ImGui::Selectable(translate("niemand").c_str(), g_player_window_compare.empty())) {
            g_player_window_compare.clear();
            update_view_request_path();
        }
        // The id behind "##" is not displayed but keeps two players with the same name apart for
        // ImGui.
        for (const PlayerListEntry* c : candidates)
            if (ImGui::Selectable((c->name + "##pc" + c->key).c_str(), c->key == g_player_window_compare)) {
                g_player_window_compare = c->key;
                update_view_request_path();
            }
        ImGui::EndCombo();
    }
}

// [SECTION] Tabs

void skills_tab(const PlayerFrame& pf, float H)
{
    const LiveViewModel& m = g_live_view;
    // The model can still hold the previous choice, or no comparison at all. Only a matching id
    // turns the comparison on; until then the table appears in its layout for one player.
    const bool active = !g_player_window_compare.empty() && m.compare_present && m.compare_id == g_player_window_compare;
    if (active) {
        // Example: 11000 against 10000 DPS gives "+10,0" in German. A compared value of zero gives
        // 0 instead of a division by zero.
        const double d = m.compare_per_second > 0 ? (m.detail_per_second - m.compare_per_second) / m.compare_per_second * 100 : 0;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%+.1f", d);
        std::string ds = buf;
        if (!m.ui_non_german)
            std::replace(ds.begin(), ds.end(), '.', ',');
        const std::string figures = format_grouped_integer(m.compare_per_second) + " DPS · " + one("du {}", ds + " %");
        // The figures keep their full width on the shared line, and the name is cut to what they
        // leave.
        const float name_room = ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(figures.c_str()).x -
                                ImGui::GetStyle().ItemSpacing.x - 0.25f * pf.fs;
        draw_coloured_text(m.compare_colour, ellipsize_to_width(nullptr, m.compare_name, name_room));
        ImGui::SameLine();
        draw_coloured_text(pf.palette.dim_text, figures);
        // The comparison line has used up some height, so the value passed in is too large for the
        // table now.
        H = ImGui::GetContentRegionAvail().y - 4;
    }
    if (!pf.has_detail) {
        draw_help("Noch kein Schaden in diesem Bereich.");
        return;
    }
    // Keeps its capacity between frames, but its pointers lead into the model. The rows must
    // therefore be built again before any use, as the next call does.
    static std::vector<SkillCompareRow> rows; // render thread only
    build_skill_compare_rows(m.detail_skills, active ? &m.compare_skills : nullptr, rows);
    if (rows.empty()) {
        draw_help("Noch kein Schaden in diesem Bereich.");
        return;
    }
    // With comparison: skill, own damage, other damage, difference, own DPS, other DPS. Without:
    // skill, damage, percent, DPS, hits, crit, flank and largest hit. The cells below and the
    // cases in skill_key follow the same order.
    const int columns = active ? 6 : 8;
    const float fs = pf.fs;
    // Column width for a heading: its text plus 1.6 font sizes of room, but not less than the
    // given minimum.
    auto w = [&](const std::string& t, float at_least) { return std::max(ImGui::CalcTextSize(t.c_str()).x + 1.6f * fs, at_least); };
    const float table_w = ImGui::GetContentRegionAvail().x;
    const ImGuiStyle& style = ImGui::GetStyle();
    const std::string damage = translate("Schaden"), dps = translate("DPS");
    // Seven entries cover the larger layout, whose eight columns include the skill name, which has
    // no entry here. Entry i therefore belongs to table column i + 1.
    std::string heads[7];
    float widths[7];
    heads[0] = damage;
    widths[0] = w(damage, 5.5f * fs);
    if (active) {
        // The other player's name heads two columns: both share what the other columns and 8 font
        // sizes of skill names leave.
        const std::string diff = translate("Unterschied");
        // The 12 cell paddings are two for each of the six columns.
        const float others = w(damage, 5.5f * fs) + w(diff, 5.5f * fs) + w(dps, 4.5f * fs) + 8.0f * fs +
                             12.0f * style.CellPadding.x;
        // Half of the remaining width goes to each column headed by the name. The 1.6 font sizes
        // that w adds and the "DPS " in front of the second heading are taken off first, so the
        // longer heading fits too. The next line still grants 3 font sizes when this gets small or
        // negative.
        const float name_room = 0.5f * (table_w - others) - 1.6f * fs - ImGui::CalcTextSize((dps + " ").c_str()).x;
        const std::string other = ellipsize_to_width(nullptr, m.compare_name, std::max(3.0f * fs, name_room));
        const std::string dps_cmp = translate("DPS") + " " + other;
        const std::string labels[4] = {other, diff, dps, dps_cmp};
        const float least[4] = {5.5f, 5.5f, 4.5f, 4.5f};
        for (int i = 0; i < 4; ++i) {
            heads[1 + i] = labels[i];
            widths[1 + i] = w(labels[i], least[i] * fs);
        }
    } else {
        int i = 1;
        for (const char* h : {"%", "DPS", "Treffer", "Krit", "Flanke", "Max"}) {
            heads[i] = translate(h);
            widths[i] = w(heads[i], 4.2f * fs);
            ++i;
        }
    }
    // Where the window is narrower than the number columns and 8 font sizes of skill names, the
    // table scrolls sideways beside its skill names rather than cutting its last columns off.
    float needed = 8.0f * fs + 2.0f * style.CellPadding.x * static_cast<float>(columns);
    // Stops one short of the column count, since the skill name column has no entry in widths and
    // is covered by the 8 font sizes above.
    for (int i = 0; i + 1 < columns; ++i)
        needed += widths[i];
    const bool scrolls = needed > table_w;
    const ImGuiTableFlags flags = ImGuiTableFlags_Sortable | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_SizingFixedFit |
                                  ImGuiTableFlags_PadOuterX | ImGuiTableFlags_ScrollY |
                                  (scrolls ? ImGuiTableFlags_ScrollX : ImGuiTableFlags_None);
    // The two layouts have separate ids because ImGui keeps column and sort state by table id, and
    // their column counts differ. The inner width is given only when scrolling sideways, so that
    // the stretched name column has a defined total to fill.
    if (!ImGui::BeginTable(active ? "##pw_skc" : "##pw_sk", columns, flags, ImVec2(0, std::max(1.0f, H)),
                           scrolls ? needed : 0.0f))
        return;
    // The heading row stays in place in both modes; the name column is frozen only when the table
    // scrolls sideways.
    ImGui::TableSetupScrollFreeze(scrolls ? 1 : 0, 1);
    const ImGuiTableColumnFlags num = ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_PreferSortDescending;
    ImGui::TableSetupColumn(translate("Skill").c_str(), ImGuiTableColumnFlags_WidthStretch);
    // The first number column, damage, is the default sort, and a first click on a number column
    // sorts from high to low.
    for (int i = 0; i + 1 < columns; ++i)
        ImGui::TableSetupColumn(heads[i].c_str(), i == 0 ? num | ImGuiTableColumnFlags_DefaultSort : num, widths[i]);
    draw_cut_table_headers_row();
    if (ImGuiTableSortSpecs* specs = ImGui::TableGetSortSpecs())
        if (specs->SpecsDirty) {
            // An empty sort list leaves the stored column and direction as they were.
            if (specs->SpecsCount > 0) {
                g_player_window_sort_column = specs->Specs[0].ColumnIndex;
                g_player_window_sort_ascending = specs->Specs[0].SortDirection == ImGuiSortDirection_Ascending;
            }
            // ImGui leaves this flag for the caller to clear; otherwise the specs would be copied
            // again on each frame.
            specs->SpecsDirty = false;
        }
    // The stored column may come from the wider layout: column 7 becomes 5 when the comparison has
    // only six columns.
    const int column = std::clamp(g_player_window_sort_column, 0, columns - 1);
    const bool ascending = g_player_window_sort_ascending != 0;
    // Sorts indices instead of rows. Equal keys keep the order of the build step, so rows do not
    // change places from frame to frame.
    static std::vector<int> order;
    order.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return compare_skill_rows(rows[a], rows[b], column, ascending, active);
    });
    // Largest damage of either player, used as full bar length. Starting at 1 keeps the division
    // below valid when there are no damage values above zero.
    double M = 1;
    for (const SkillCompareRow& r : rows)
        M = std::max({M, r.own ? r.own->damage : 0.0, r.compared ? r.compared->damage : 0.0});
    // Lowers the alpha to 32 percent, so 0xff becomes 81, because the skill name is drawn on top
    // of this bar.
    const uint32_t own_bar = (m.detail_colour & 0x00ffffffu) | (static_cast<uint32_t>((m.detail_colour >> 24) * 0.32f) << 24);
    // Only the rows in view are drawn. The clipper derives positions from one row height, so the
    // rows must stay equally high.
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(order.size()));
    while (clipper.Step())
        for (int k = clipper.DisplayStart; k < clipper.DisplayEnd; ++k) {
            const SkillCompareRow& r = rows[order[k]];
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            const ImVec2 c = ImGui::GetCursorScreenPos();
            const float A = ImGui::GetContentRegionAvail().x;
            const double own_damage = r.own ? r.own->damage : 0;
            // Own damage against the largest of both players: 500 with a maximum of 2000 fills a
            // quarter of the name cell. A row the player lacks gets width zero.
            const float bw = own_damage > 0 ? static_cast<float>(std::min(own_damage / M, 1.0)) * A : 0.0f;
            // Must come before the name, since later draw calls cover earlier ones.
            ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(c.x - 2, c.y), ImVec2(c.x - 2 + bw, c.y + fs + 1), own_bar, 2.0f);
            draw_coloured_text(r.minion ? k_minion_name : r.condition ? k_condition_name : k_numbers, r.name);
            if (ImGui::IsItemHovered())
                draw_tooltip(translate(r.minion ? "Begleiter & Beschwörungen" : r.condition ? "Zustand" : "Skill"));
            if (!active) {
                // Own is set here because the rows were built without a compared list.
                const PlayerSkillRow& o = *r.own;
                ImGui::TableNextColumn();
                draw_right_aligned_text(k_numbers, format_short_number(o.damage));
                ImGui::TableNextColumn();
                draw_right_aligned_text(k_numbers, format_percent_digits(o.percent, 1));
                ImGui::TableNextColumn();
                draw_right_aligned_text(k_numbers, format_grouped_integer(o.per_second));
                ImGui::TableNextColumn();
                draw_right_aligned_text(k_numbers, format_grouped_integer(o.hits));
                // A negative percentage stands for no value and is shown as a grey dash, while 0
                // is printed as a real result.
                for (const int32_t pct : {o.crit_percent, o.flank_percent}) {
                    ImGui::TableNextColumn();
                    draw_right_aligned_text(pct < 0 ? k_grey : k_numbers, pct < 0 ? "-" : format_percent_digits(pct, 0));
                }
                ImGui::TableNextColumn();
                draw_right_aligned_text(o.max_hit > 0 ? k_numbers : k_grey, o.max_hit > 0 ? format_short_number(o.max_hit) : "-");
                continue;
            }
            ImGui::TableNextColumn();
            draw_right_aligned_text(r.own ? k_numbers : k_grey, r.own ? format_short_number(r.own->damage) : "-");
            ImGui::TableNextColumn();
            draw_right_aligned_text(r.compared ? k_numbers : k_grey, r.compared ? format_short_number(r.compared->damage) : "-");
            ImGui::TableNextColumn();
            // Same cases as the difference key in skill_key, tested in the same order, so text and
            // sort order agree. After this test own is known to be set, and after the next one the
            // divisor is above zero.
            if (!r.own) {
                draw_right_aligned_text(k_worse, translate("fehlt"));
            } else if (!r.compared || r.compared->damage <= 0) {
                draw_right_aligned_text(k_better, translate("nur du"));
            } else {
                const double d = (r.own->damage - r.compared->damage) / r.compared->damage * 100;
                char buf[64];
                std::snprintf(buf, sizeof buf, "%+.0f %%", d);
                // The colour follows the unrounded value, the text the rounded one: -4.6 is
                // printed as "-5 %" but stays grey, while -5.0 is coloured as worse.
                draw_right_aligned_text(d <= -5 ? k_worse : d >= 5 ? k_better : k_grey, buf);
            }
            ImGui::TableNextColumn();
            draw_right_aligned_text(r.own ? k_numbers : k_grey, r.own ? format_grouped_integer(r.own->per_second) : "-");
            ImGui::TableNextColumn();
            draw_right_aligned_text(r.compared ? k_numbers : k_grey,
                                    r.compared ? format_grouped_integer(r.compared->per_second) : "-");
        }
    ImGui::EndTable();
}

void targets_tab(const PlayerFrame& pf, float H)
{
    const LiveViewModel& m = g_live_view;
    ImGui::BeginChild("##pw_tg", ImVec2(0, std::max(1.0f, H)), false);
    // The strongest target fills its bar and the others are drawn relative to it. The start value
    // of 1 avoids dividing by zero.
    double M = 1;
    for (const TargetDamageRow& t : m.detail_targets)
        M = std::max(M, t.damage);
    if (!(pf.has_detail && !m.detail_targets.empty()))
        draw_help("Noch kein Schaden in diesem Bereich.");
    const std::string boss = translate("Boss");
    for (const TargetDamageRow& t : m.detail_targets)
        draw_value_bar(t.is_boss ? "[" + boss + "] " + t.name : t.name, t.is_boss ? k_boss_label : k_bar_label,
                       format_short_number(t.damage) + "   " + format_percent_digits(t.percent, 1) + "   " +
                           format_grouped_integer(t.per_second) + "/s",
                       t.damage / M, pf.colour);
    draw_help("Schaden auf jeden Gegner (ganzer Kampf, alle Ziele). Gleichnamige Gegner sind zusammengefasst.");
    // ImGui expects EndChild after each BeginChild, whatever BeginChild returned.
    ImGui::EndChild();
}

void phases_tab(const PlayerFrame& pf, float H)
{
    const LiveViewModel& m = g_live_view;
    ImGui::BeginChild("##pw_ph", ImVec2(0, std::max(1.0f, H)), false);
    if (m.detail_phases.empty()) {
        // Selection -2 is the total over the fights. It and "Trash" get the text that phases exist
        // only for single boss fights; otherwise the text says there are none yet.
        draw_help(g_fight_selection == -2 || m.fight_name == "Trash" ? "Phasen gibt es nur bei einzelnen Boss-Kämpfen."
                                                                      : "In diesem Kampf gibt es (noch) keine Phasen.");
    } else {
        // Bars compare DPS, not damage, so a short phase with a high rate can have the longest
        // bar.
        double M = 1;
        for (const PhaseDamageRow& p : m.detail_phases)
            M = std::max(M, p.per_second);
        for (const PhaseDamageRow& p : m.detail_phases) {
            // The index counts from zero, so index 0 reads "Phase 1". Widening before the addition
            // keeps the largest 32-bit index from overflowing. This label remains only if
            // phase_list has no entry for the index.
            std::string label = one("Phase {}", std::to_string(static_cast<int64_t>(p.phase_index) + 1));
            for (const PhaseEntry& e : m.phase_list)
                if (e.index == p.phase_index)
                    label = format_phase_label(e);
            draw_value_bar(label, k_bar_label,
                           format_grouped_integer(p.per_second) + " DPS   " + format_short_number(p.damage) + "   " +
                               one("{} der Gruppe", format_percent_digits(p.squad_percent, 1)),
                           p.per_second / M, pf.colour);
        }
        draw_help("Boss-Schaden je Phase. Eine neue Phase beginnt, wenn der Boss 3 s lang keinen Schaden bekommt.");
    }
    ImGui::EndChild();
}

// Taken damage has its own present flag and id in the model, apart from the detail data. This tab
// can therefore have content for a player who dealt no damage, which is why it does not look at
// has_detail.
void taken_tab(float H)
{
    const LiveViewModel& m = g_live_view;
    ImGui::BeginChild("##pw_tk", ImVec2(0, std::max(1.0f, H)), false);
    if (!(m.taken_present && m.taken_id == g_player_window_player)) {
        draw_help("Noch kein erlittener Schaden.");
        // The early return must close the child as well, or the window stack would be unbalanced.
        ImGui::EndChild();
        return;
    }
    if (ImGui::BeginTable("##pw_tkz", 5, ImGuiTableFlags_SizingStretchSame)) {
        draw_key_figure_cell("Erlitten", format_short_number(m.taken_total));
        draw_key_figure_cell("pro s", format_grouped_integer(m.taken_per_second));
        draw_key_figure_cell("Treffer", format_short_number(m.taken_strike));
        draw_key_figure_cell("Zustände", format_short_number(m.taken_condition));
        draw_key_figure_cell("Größter Treffer", format_short_number(m.taken_max_hit));
        ImGui::EndTable();
    }
    // One maximum for both groups below, so strike and condition bars can be compared with each
    // other.
    double M = 1;
    for (const PlayerTakenSkillRow& r : m.taken_skills)
        M = std::max(M, r.damage);
    const std::string max_word = translate("max");
    // Pass 0 lists the strikes and pass 1 the conditions; the pass number doubles as the value
    // is_condition is compared with.
    for (int pass = 0; pass < 2; ++pass) {
        int count = 0;
        for (const PlayerTakenSkillRow& r : m.taken_skills)
            count += r.is_condition == pass;
        // A group without rows is left out together with its heading.
        if (count == 0)
            continue;
        char head[160];
        std::snprintf(head, sizeof head, "%s (%d)", translate(pass == 0 ? "Treffer" : "Zustände").c_str(), count);
        draw_coloured_text(k_gold, head);
        for (const PlayerTakenSkillRow& r : m.taken_skills)
            if (r.is_condition == pass)
                draw_value_bar(r.skill, k_bar_label,
                               format_short_number(r.damage) + "   " + format_percent_digits(r.percent, 1) + "   " +
                                   format_grouped_integer(r.per_second) + "/s   " + std::to_string(r.hits) + "x   " +
                                   max_word + " " + format_short_number(r.max_hit),
                               r.damage / M, pass == 0 ? k_taken_strike : k_taken_condition);
    }
    ImGui::EndChild();
}

void curve_tab(const PlayerFrame& pf, float H)
{
    const LiveViewModel& m = g_live_view;
    if (!pf.has_detail) {
        draw_help("Noch kein Schaden in diesem Bereich.");
        return;
    }
    const std::vector<double>& q = m.detail_series;
    const size_t n = q.size();
    // Two samples are the minimum, because the mouse position below is scaled by n - 1 and divided
    // by it.
    if (n < 2) {
        draw_help("Die Kurve erscheint nach ein paar Sekunden Kampf.");
        return;
    }
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float W = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    H = std::max(1.0f, H);
    draw_dps_curve_chart(dl, p, W, H, pf.fs, q, &m.phase_list, m.detail_colour);
    // Bounds of the area that reacts to the mouse; the marker line and the sample lookup use them
    // too.
    const float L = p.x + 3.4f * pf.fs, R = p.x + W - 10, Y0 = p.y + 1.6f * pf.fs, Y1 = p.y + H - 1.5f * pf.fs;
    if (g_fight_selection == -2 || m.fight_name == "Trash") {
        const std::string note = translate("alle Kämpfe hintereinander (nur Kampfzeit)");
        dl->AddText(ImVec2(R - ImGui::CalcTextSize(note.c_str()).x, p.y + 5), k_grey, note.c_str());
    }
    // Reserves the chart's space in the layout, as the draw list calls above do not.
    ImGui::Dummy(ImVec2(W, H));
    const ImVec2 mp = ImGui::GetIO().MousePos;
    // R > L rules out a chart too narrow to hold a plot, where the division below would fail.
    if (mp.x >= L && mp.x <= R && mp.y >= Y0 && mp.y <= Y1 && ImGui::IsWindowHovered() && R > L) {
        // Adding 0.5 before the cast rounds to the nearest sample. With 61 samples the middle
        // gives 30.5 and so sample 30; the right edge gives 60.5, which the clamp brings back to
        // the last index, 60.
        const double pos = std::clamp((mp.x - L) / (R - L) * static_cast<double>(n - 1) + 0.5, 0.0, static_cast<double>(n - 1));
        const size_t i = static_cast<size_t>(pos);
        // Places the line on the chosen sample, not under the mouse, so that it marks the value in
        // the tooltip.
        const float x = L + static_cast<float>(i) / static_cast<float>(n - 1) * (R - L);
        dl->AddLine(ImVec2(x, Y0), ImVec2(x, Y1), 0x5affffffu, 1.0f);
        double window = 0, running = 0;
        for (size_t k = 0; k <= i; ++k) {
            running += q[k];
            // Takes the last five samples up to i: for i = 10 these are 6 to 10. Written as a sum
            // because i - 5 would wrap around for small unsigned i.
            if (k + 5 > i)
                window += q[k];
        }
        // Near the start fewer than five samples exist, so the divisor shrinks with them: at i = 2
        // it is 3.
        const double a5 = window / static_cast<double>(std::min<size_t>(i + 1, 5)), c = running / static_cast<double>(i + 1);
        // One sample counts as one second, so the index times 1000 is the time in milliseconds.
        draw_tooltip(format_mm_ss(static_cast<double>(i) * 1000) + "\n" + translate("5-s-Schnitt") + ": " +
                     format_grouped_integer(a5) + "\n" + translate("Schnitt seit Start") + ": " + format_grouped_integer(c));
    }
}

// [SECTION] Window

std::string fight_label(const LiveViewModel& m)
{
    std::string s;
    if (g_fight_selection == -2) {
        s = translate("Gesamt");
    } else {
        // Negative selections other than -2 look up entry 0.
        const int32_t index = g_fight_selection < 0 ? 0 : g_fight_selection;
        const FightEntry* merged = nullptr;
        // Only entries of kind 2 take their name from the list; otherwise the model's own fight
        // name is translated.
        for (const FightEntry& e : m.fight_list)
            if (e.index == index && e.kind == 2)
                merged = &e;
        s = merged ? format_fight_name(*merged) : translate(m.fight_name.c_str());
    }
    s += " · " + format_mm_ss(m.fight_duration_ms);
    if (m.fight_is_current)
        s += "  *";
    return s;
}

void window_contents(bool& open)
{
    const LiveViewModel& m = g_live_view;
    const float scale = g_settings.oscale;
    // Must come before GetFontSize, because the sizes in this window are derived from the scaled
    // font.
    ImGui::SetWindowFontScale(scale);
    // Values survive from the previous frame, so a field added to PlayerFrame has to be set again
    // here before the tabs read it.
    static PlayerFrame pf; // render thread only; keeps its capacity
    pf.fs = ImGui::GetFontSize();
    const float fs = pf.fs, h = 1.9f * fs;
    const ImVec2 P = ImGui::GetWindowPos(), S = ImGui::GetWindowSize();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    build_theme_palette(pf.palette);
    // The overrides follow the theme call, which would otherwise overwrite them. They give the
    // window fixed text and button colours to suit its dark background.
    pf.palette.text = pf.palette.cell_text = 0xffecececu;
    pf.palette.dim_text = 0xffa4a0a0u;
    pf.palette.button = 0xff343030u;
    pf.palette.active_button = 0xe6185c78u;
    // Switches the fairy look off for this window and replaces its accent and bar track colours.
    if (pf.palette.fairy) {
        pf.palette.fairy = 0;
        pf.palette.accent = 0xff40ccffu;
        pf.palette.bar_track = 0x46000000u;
    }
    build_player_list(m, pf.list);
    const PlayerListEntry* match = nullptr;
    for (const PlayerListEntry& e : pf.list)
        if (e.key == g_player_window_player)
            match = &e;
    // Decides for the whole frame whether detail data may be shown as the selected player's.
    pf.has_detail = m.detail_present && m.detail_id == g_player_window_player;
    const bool taken_match = m.taken_present && m.taken_id == g_player_window_player;
    // Sources in order of preference: detail data, the list entry, then taken damage with a
    // matching id. With none of them the title shows "?".
    pf.name = pf.has_detail ? m.detail_name : match ? match->name : taken_match ? m.taken_name : "?";
    pf.spec = pf.has_detail ? m.detail_spec : match ? match->spec : m.taken_spec;
    pf.colour = pf.has_detail ? m.detail_colour : match ? match->colour : m.taken_colour != 0 ? m.taken_colour : 0xffb4a096u;

    dl->AddRectFilled(P, ImVec2(P.x + S.x, P.y + h), 0xff100e0eu);
    dl->AddRectFilled(P, ImVec2(P.x + 5, P.y + h), pf.colour);
    dl->AddLine(ImVec2(P.x, P.y + h), ImVec2(P.x + S.x, P.y + h), 0xff5c5656u, 1.0f);
    float x = P.x + 14;
    if (!pf.spec.empty()) {
        const LoaderTexture* tex = get_image_texture(k_spec_image_table, k_spec_image_count, k_spec_image_prefix, pf.spec.c_str());
        // Space for the icon is used only when a texture is ready; until then the name starts at
        // the left.
        if (tex && tex->resource) {
            dl->AddImage(static_cast<ImTextureID>(tex->resource), ImVec2(x, P.y + 4), ImVec2(x + h - 8, P.y + h - 4),
                         ImVec2(0, 0), ImVec2(1, 1), pf.colour);
            x += h;
        }
    }
    const float y = P.y + (h - fs) / 2;
    // Name, its line and the fight share the bar up to the close button: a fight wider than half of
    // it and a name or line wider than what the fight leaves are cut.
    const float fight_end = P.x + S.x - h - 14;
    std::string fight = fight_label(m);
    if (ImGui::CalcTextSize(fight.c_str()).x > 0.5f * (fight_end - x))
        fight = ellipsize_to_width(nullptr, fight, 0.5f * (fight_end - x));
    const float fight_x = fight_end - ImGui::CalcTextSize(fight.c_str()).x;
    // The name is cut first, and the line with spec, account and group gets what remains before
    // the fight text.
    const std::string name = ellipsize_to_width(nullptr, pf.name, fight_x - 10 - x);
    dl->AddText(ImVec2(x, y), pf.colour, name.c_str());
    std::string sub = pf.spec;
    if (pf.has_detail && !m.detail_account.empty())
        sub += " · " + m.detail_account;
    if (pf.has_detail)
        sub += " · " + translate("Gruppe") + " " + std::to_string(m.detail_subgroup);
    const float sub_x = x + ImGui::CalcTextSize(name.c_str()).x + 10;
    sub = ellipsize_to_width(nullptr, sub, fight_x - 10 - sub_x);
    dl->AddText(ImVec2(sub_x, y), 0xffa4a0a0u, sub.c_str());
    dl->AddText(ImVec2(fight_x, y), 0xff96d6ecu, fight.c_str());
    ImGui::SetCursorScreenPos(ImVec2(P.x + S.x - h, P.y + 2));
    // Only reports the wish to close; draw_player_window acts on it after the window has ended.
    if (draw_icon_button("##pw_close", k_icon_close, h - 4, nullptr))
        open = false;

    const float list_w = 10.5f * fs, body_h = std::max(1.0f, S.y - h - 16);
    ImGui::SetCursorScreenPos(ImVec2(P.x + 8, P.y + h + 8));
    ImGui::BeginChild("##pw_list", ImVec2(list_w, body_h), false);
    draw_coloured_text(k_gold, translate("Spieler"));
    ImDrawList* ldl = ImGui::GetWindowDrawList();
    for (const PlayerListEntry& e : pf.list) {
        // Read before the Selectable, which moves the cursor on; the name and marks are drawn by
        // hand relative to this point.
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const bool selected = e.key == g_player_window_player;
        const bool same_spec = !selected && !pf.spec.empty() && pf.spec == e.spec;
        // The label has only an id and no visible text, so players with the same name remain
        // separate entries.
        if (ImGui::Selectable(("##pwp" + e.key).c_str(), selected, 0, ImVec2(list_w - 6, fs + 4))) {
            g_player_window_player = e.key;
            // A player cannot be compared with himself, so choosing the compared player drops the
            // comparison. This has to happen before the request path is updated.
            if (g_player_window_compare == e.key)
                g_player_window_compare.clear();
            update_view_request_path();
        }
        const bool hovered = ImGui::IsItemHovered();
        // Rows scrolled out of view skip the drawing, but their Selectable was still submitted, so
        // the scroll range stays correct.
        if (!ImGui::IsItemVisible())
            continue;
        ldl->AddRectFilled(ImVec2(p.x + 2, p.y + 3), ImVec2(p.x + 6, p.y + fs + 1), e.colour);
        // Beside the "=" mark the name is clipped where the mark begins.
        const ImVec4 clip(p.x + 11, p.y, p.x + list_w - 20, p.y + fs + 4);
        ldl->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(p.x + 11, p.y + 2),
                     selected ? 0xff8ce2ffu : e.is_self ? 0xff96d6ecu : 0xffe2dedeu, e.name.data(),
                     e.name.data() + e.name.size(), 0.0f, same_spec ? &clip : nullptr);
        if (same_spec) {
            ldl->AddText(ImVec2(p.x + list_w - 18, p.y + 2), 0xff9c9696u, "=");
            if (hovered)
                draw_tooltip(translate("Gleiche Spec – zum Vergleichen geeignet"));
        }
    }
    ImGui::EndChild();

    ImGui::SetCursorScreenPos(ImVec2(P.x + list_w + 22, P.y + h + 8));
    // The pane starts 22 pixels after the list width and is 34 narrower than the rest, which
    // leaves 12 pixels at the right edge.
    ImGui::BeginChild("##pw_body", ImVec2(std::max(1.0f, S.x - list_w - 34), body_h), false, ImGuiWindowFlags_NoScrollbar);
    if (!pf.has_detail) {
        draw_coloured_text(pf.palette.dim_text, translate("Kein Schaden von diesem Spieler im gewählten Kampf und Bereich."));
    } else {
        // The factor 1.35 is for the DPS figure alone and is dropped right after it.
        ImGui::SetWindowFontScale(scale * 1.35f);
        draw_coloured_text(k_gold, format_grouped_integer(m.detail_per_second) + " DPS");
        ImGui::SetWindowFontScale(scale);
        ImGui::SameLine();
        // Moves the smaller text down a little beside the larger figure.
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 0.3f * fs);
        std::string line = format_short_number(m.detail_total) + " " + translate("Schaden");
        // Stays -1 when the player has no damage row. The share is then left out, as it is when
        // the main view's tab is not "dmg".
        int32_t percent = -1;
        for (const PlayerRow& r : m.player_rows)
            if (r.id == g_player_window_player)
                percent = r.percent;
        if (QEL_SETTING_VIEW(tab) == "dmg" && percent >= 0)
            line += " · " + one("{} % der Gruppe", std::to_string(percent));
        line += " · " + translate(m.fight_boss_mode ? (g_fight_selection == -2 ? "nur Bosse" : "Boss") : "Alle Ziele");
        draw_coloured_text(pf.palette.dim_text, line);
        if (!m.detail_key_figures.empty() && ImGui::BeginTable("##pw_kz", 4, ImGuiTableFlags_SizingStretchSame)) {
            for (const KeyFigure& k : m.detail_key_figures) {
                ImGui::TableNextColumn();
                draw_coloured_text(pf.palette.dim_text, translate(k.label.c_str()));
                draw_coloured_text(pf.palette.cell_text, k.value);
            }
            ImGui::EndTable();
        }
    }
    ImGui::Dummy(ImVec2(1, 4));
    tab_row(pf);
    // Only the skills tab uses a comparison. The selector continues the line of the tab buttons,
    // so it must directly follow tab_row.
    if (g_player_window_tab == 0)
        comparison_selector(pf);
    ImGui::Dummy(ImVec2(1, 2));
    // Measured after the rows above have taken their space. It can be negative in a small window,
    // so the tabs raise it to at least 1.
    const float H = ImGui::GetContentRegionAvail().y - 4;
    switch (g_player_window_tab) {
    case 0: skills_tab(pf, H); break;
    case 1: targets_tab(pf, H); break;
    case 2: phases_tab(pf, H); break;
    case 3: curve_tab(pf, H); break;
    // Tab 4, and any number outside the known range, shows the taken damage.
    default: taken_tab(H); break;
    }
    ImGui::EndChild();
}

} // namespace

// Draws one frame of the window and, when it was closed, resets its owner. Must run between
// ImGui's NewFrame and Render.
void draw_player_window()
{
    const float s = g_settings.oscale;
    const ImGuiIO& io = ImGui::GetIO();
    // Position and size are set only when the window appears, so the user can move and resize it
    // afterwards. The pivot of 0.5 centres it on the display.
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(900 * s, 560 * s), ImGuiCond_Appearing);
    ImGui::SetNextWindowSizeConstraints(ImVec2(560 * s, 360 * s), ImVec2(4000, 3000));
    push_dark_window_style();
    bool open = true;
    // There is no title bar, so open is changed by the close button that window_contents draws.
    if (ImGui::Begin("##qelpw", &open,
                     ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse |
                         ImGuiWindowFlags_NoSavedSettings))
        window_contents(open);
    // End is required even when Begin returned false. The pops below must match what
    // push_dark_window_style pushed, or the style would leak into other windows.
    ImGui::End();
    ImGui::PopStyleVar(k_dark_window_style_var_count);
    ImGui::PopStyleColor(k_dark_window_colour_count);
    // Runs after the window and its styles are finished. The owner is set to -1 only if one was
    // set, and g_requery_all is raised along with it.
    if (!open && g_player_window_owner >= 0) {
        g_player_window_owner = -1;
        g_requery_all = 1;
    }
}
