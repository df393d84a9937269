// [SECTION] Boon slots
// [SECTION] Cells
// [SECTION] Column order and widths
// [SECTION] Drawing
#include "views/boon_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <imgui.h>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "liveview/number_format.h"
#include "services/companion_link.h"
#include "uikit/drawing_kit.h"
#include "uikit/image_table.h"
#include "uikit/line_breaking.h"
#include "views/row_order.h"
#include "views/table_helpers.h"
#include "views/table_internals.h"
#include "views/view_common.h"
#include "views/view_dispatch.h"

// [SECTION] Boon slots

int boon_slot_of(int32_t buff_id)
{
    // The index found here is used throughout as the boon's bit in the `bhide` and `bamps` masks,
    // its number in the saved column order and, plus one, its place among the saved widths.
    for (int s = 0; s < k_boon_slot_count; ++s)
        if (k_boon_slot_buffs[s] == buff_id)
            return s;
    // A buff outside the table has no slot. Callers test for this before they shift a mask or
    // index by the slot.
    return -1;
}

uint32_t boon_group_colour(int32_t subgroup)
{
    // Subgroups 1 to 15 read entries 0 to 14; 0, negative numbers and 16 upwards get an opaque
    // grey instead of an index outside that range.
    return subgroup >= 1 && subgroup <= 15 ? k_boon_group_colours[subgroup - 1] : 0xff6e6e6eu;
}

// [SECTION] Cells

namespace {

// Packed as ImGui's default 0xAABBGGRR, so 0x5f5faf46 is red 46, green af, blue 5f at alpha 5f.
// The index is `level` in boon_cell_look, as it is for the text colours below.
constexpr uint32_t k_light_backgrounds[3] = {0x5f5faf46u, 0x5f3caad7u, 0x693c46c8u}; // good, medium, low
// The red of the low level at a weaker alpha, for a traffic-light cell whose shown value is zero.
constexpr uint32_t k_light_background_none = 0x463c46c8u;
constexpr uint32_t k_light_text[3] = {0xffb9f0aau, 0xff8cdcfau, 0xffa0aafau};
// Darker text shades, taken instead of the ones above when bright_fairy_look() is true.
constexpr uint32_t k_light_text_bright[3] = {0xff347018u, 0xff005c8cu, 0xff2c24b0u};
constexpr uint32_t k_light_text_none = 0xff8c96ebu;
constexpr uint32_t k_light_text_none_bright = 0xff2c24b0u;
constexpr uint32_t k_zero_grey = 0xff525a5du;

// `alpha` must lie in 0 to 255: higher bits are shifted out, so 256 would come out as fully
// transparent.
uint32_t with_alpha(uint32_t colour, uint32_t alpha) { return (colour & 0x00ffffffu) | (alpha << 24); }

// Moves each colour channel the share `p` of its way to 255 and returns it opaque, whatever alpha
// came in. A channel of 100 with p 0.45 becomes 100 + 155 * 0.45 = 169.75, cut to 169. `p` must
// stay within 0 to 1, or a channel spills into its neighbour.
uint32_t lightened(uint32_t c, float p)
{
    uint32_t out = 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t ch = (c >> shift) & 0xffu;
        out |= static_cast<uint32_t>(static_cast<float>(ch) + static_cast<float>(255 - ch) * p) << shift;
    }
    return out;
}

uint32_t alpha_times(uint32_t colour, float factor)
{
    // Capped before the cast so that a strong colour stays at full alpha instead of wrapping round
    // to a faint one.
    const float a = std::min(255.0f, static_cast<float>(colour >> 24) * factor);
    return with_alpha(colour, static_cast<uint32_t>(a));
}

} // namespace

// Decides text, background, bar fill and text colour without drawing, so draw_boon_cell only has
// to carry out the result. The background is settled first, then whether it becomes a bar, then
// the text colour.
BoonCellLook boon_cell_look(const BoonCellContext& context, double value, uint8_t is_might, uint8_t group_row,
                            int32_t buff_id, uint32_t row_colour, int32_t subgroup)
{
    BoonCellLook look;
    // The negated test is deliberate in effect: `value < 0` is false for NaN and would let it
    // through. An empty cell differs from a zero, which shows a dash.
    if (!(value >= 0)) { // below 0 or not a number
        look.empty = true;
        return look;
    }
    const int slot = boon_slot_of(buff_id);
    // `slot >= 0` has to come before the shift, since shifting by -1 is undefined.
    const bool light = context.traffic_light && slot >= 0 && (g_settings.bamps >> slot & 1);
    // The shown text decides: colour, level and fill come from the rounded number it reads.
    char buf[48];
    if (std::isfinite(value) && value >= 1e16) // as the number formats write such a value: short
        std::snprintf(buf, sizeof buf, "%.2e", value);
    else
        std::snprintf(buf, sizeof buf, is_might ? "%.1f" : "%.0f", value);
    // Reads the rounded text back: 89.6 prints as "90" and counts as good, 0.4 prints as "0" and
    // becomes a dash. `buf` keeps the form strtod expects, because the decimal comma is put only
    // into `look.text` afterwards.
    const double v = std::strtod(buf, nullptr);
    if (v <= 0) {
        look.text = "-";
    } else {
        look.text = buf;
        if (!g_live_view.ui_non_german)
            std::replace(look.text.begin(), look.text.end(), '.', ',');
    }
    // Share of a full cell: might is full at 25, everything else at 100, so 20 might gives 0.8.
    // Larger values stay at 1.
    const float p = v > 0 ? static_cast<float>(std::min(1.0, v / (is_might ? 25.0 : 100.0))) : 0.0f;
    // 0 is good, 1 medium, 2 low. Might of 19.96 prints as "20.0" and so reaches level 0. A zero
    // also lands on 2, but the branches below give it the separate "none" colours.
    const int level = v >= (is_might ? 20 : 90) ? 0 : v >= (is_might ? 15 : 75) ? 1 : 2;
    const uint32_t group = boon_group_colour(subgroup);
    // Group rows, and members whose colour is 0, fall back to the subgroup colour.
    const uint32_t row = group_row || row_colour == 0 ? group : row_colour;
    const MeterPalette& palette = *context.palette;
    const int32_t bbg = g_settings.bbg, bfg = g_settings.bfg;

    // The order of these branches is the precedence: the traffic light replaces only `bbg` 0 and
    // 1, while 2 (row colour) and 3 (group colour) win over it and also tint zero cells. `bbg` 4
    // matches no branch and leaves the cell without a background.
    if (light && bbg < 2) {
        look.has_background = true;
        look.background = v > 0 ? k_light_backgrounds[level] : k_light_background_none;
    } else if (bbg == 3) {
        look.has_background = true;
        look.background = with_alpha(group, 0x78);
    } else if (bbg == 2) {
        look.has_background = true;
        look.background = with_alpha(row, 0x78);
    } else if (v > 0 && bbg != 4) {
        look.has_background = true;
        const uint32_t tint = palette.picture_design || palette.fairy ? 0xc878ffu : 0x6ab2d8u;
        // The alpha grows with the value: p 0.5 gives (0.17 + 0.06) * 255 = 58.65, cut to 58.
        look.background = with_alpha(tint, static_cast<uint32_t>((0.34f * p + 0.06f) * 255.0f));
    }
    // With `bbar` set the background becomes a bar as long as the value. A traffic-light zero is
    // excepted: its bar would have no length and the warning colour would vanish, so it keeps the
    // whole cell. With `bbg` 0 only traffic-light cells become bars.
    if (look.has_background && (bbg != 0 || light) && !(v <= 0 && light && bbg < 2) && g_settings.bbar) {
        look.as_bar = true;
        look.fill = p;
        // These colours have a fixed alpha and are strengthened for the bar, 0x78 (120) becoming
        // 192. The tint of the last branch already carries the value in its alpha and stays as it
        // is.
        if (light || bbg == 2 || bbg == 3)
            look.background = alpha_times(look.background, 1.6f);
    }

    const bool bright = bright_fairy_look();
    // As with the background, the traffic light applies only to `bfg` 0 and 1. In the last branch
    // the zero grey is tested before the accent, so a zero stays grey even in a group row;
    // otherwise the accent marks group rows and values from 90 % of full, which is 22.5 for might.
    if (light && bfg < 2)
        look.text_colour = v > 0 ? (bright ? k_light_text_bright : k_light_text)[level]
                                 : (bright ? k_light_text_none_bright : k_light_text_none);
    else if (bfg == 4)
        look.text_colour = bright ? 0xff181414u : 0xfff5f5f5u;
    else if (bfg == 3)
        look.text_colour = lightened(group, 0.45f);
    else if (bfg == 2)
        look.text_colour = lightened(row, 0.45f);
    else
        look.text_colour = v <= 0 ? k_zero_grey : (p >= 0.9f || group_row) ? palette.accent : palette.cell_text;
    return look;
}

// Draws into the table cell that is current, so the caller selects the column first. The
// background must go in before the text to lie under it.
void draw_boon_cell(const BoonCellContext& context, double value, uint8_t is_might, uint8_t group_row,
                    int32_t buff_id, uint32_t row_colour, int32_t subgroup)
{
    const BoonCellLook look = boon_cell_look(context, value, is_might, group_row, buff_id, row_colour, subgroup);
    if (look.empty) {
        ImGui::TextUnformatted("");
        return;
    }
    if (look.has_background) {
        if (look.as_bar) {
            const ImVec2 pad = ImGui::GetStyle().CellPadding;
            const ImVec2 c = ImGui::GetCursorScreenPos();
            // The cursor stands inside the cell's padding, so the bar starts one padding further
            // out and counts both paddings in its width. With padding 4, 40 pixels of content and
            // a fill of 0.5 it is 24 pixels wide.
            const ImVec2 p0(c.x - pad.x, c.y - pad.y);
            const float w = (2 * pad.x + ImGui::GetContentRegionAvail().x) * look.fill;
            const float h = 2 * pad.y + ImGui::GetTextLineHeight();
            if (w > 0)
                ImGui::GetWindowDrawList()->AddRectFilled(p0, ImVec2(p0.x + w, p0.y + h), look.background);
        } else {
            ImGui::TableSetBgColor(ImGuiTableBgTarget_CellBg, look.background);
        }
    }
    draw_coloured_text(
        readable_text_in_table(look.text_colour, *context.palette, look.has_background ? look.background : 0, look.text),
        look.text);
}

// [SECTION] Column order and widths

std::string format_boon_widths(const int32_t widths[13])
{
    // Writes the form that parse_boon_widths reads: the name column first, then slot s at index s
    // + 1.
    std::string out = std::to_string(widths[0]);
    for (int i = 1; i < 13; ++i)
        out += "," + std::to_string(widths[i]);
    return out;
}

bool parse_boon_widths(const char* text, int32_t widths[13])
{
    // Zero means "not set", so whatever the text lacks stays recognisable to the caller.
    std::fill(widths, widths + 13, 0);
    if (!text || !*text)
        return false;
    int n = 0;
    const char* p = text;
    while (true) {
        // Surplus numbers are counted but not stored. atoi stops at the comma and yields 0 for a
        // field without a number.
        if (n < 13)
            widths[n] = std::atoi(p);
        ++n;
        const char* comma = std::strchr(p, ',');
        if (!comma)
            break;
        p = comma + 1;
    }
    // A shorter list has filled its leading entries but still returns false: "80,23" sets two
    // widths and is not taken as a manual layout.
    return n >= 13;
}

namespace {

int column_rank(const BoonColumn& c, const int32_t order[12])
{
    const int slot = boon_slot_of(c.buff_id);
    if (slot < 0)
        return 99;
    // The rank is the position of the slot in the saved order. Buffs without a slot, and slots the
    // order does not name, share rank 99 and go behind the rest.
    for (int i = 0; i < 12; ++i)
        if (order[i] == slot)
            return i;
    return 99;
}

} // namespace

bool boon_column_less(const BoonColumn& a, const BoonColumn& b, const int32_t order[12])
{
    return column_rank(a, order) < column_rank(b, order);
}

void sort_boon_columns(std::vector<int>& visible, const std::vector<BoonColumn>& columns, const int32_t order[12])
{
    // Must be stable: columns of equal rank compare as equal and keep the model's order instead of
    // changing places.
    std::stable_sort(visible.begin(), visible.end(),
                     [&](int a, int b) { return boon_column_less(columns[a], columns[b], order); });
}

// Gives the shown slots their new order within the positions they already held, so hidden boons
// keep their places. With an order starting 0,1,2,3 and shown {3,0}, positions 0 and 3 are
// refilled and the result starts 3,1,2,0. The entries of `current` must be 0 to 11, as they index
// `marked`.
void merge_boon_order(const int32_t current[12], const std::vector<int>& shown, int32_t out[12])
{
    bool marked[12] = {};
    for (int s : shown)
        if (s >= 0 && s < 12)
            marked[s] = true;
    size_t next = 0;
    for (int i = 0; i < 12; ++i) {
        out[i] = current[i];
        if (marked[current[i]] && next < shown.size())
            out[i] = shown[next++];
    }
}

// Widths are tenths of the font size: an unset name column becomes 8 font sizes, an unset boon
// column 2.3, and nothing exceeds 40.
void clamp_boon_widths(int32_t widths[13])
{
    for (int i = 0; i < 13; ++i) {
        if (widths[i] < 1)
            widths[i] = i == 0 ? 80 : 23;
        else if (widths[i] > 400)
            widths[i] = 400;
    }
}

// [SECTION] Drawing

namespace {

const char* mode_mark(std::string_view mode) { return mode == "recv" ? "Ø" : mode == "gen" ? "S" : ""; }

void member_name_cell(const BoonRow& m, const MeterPalette& palette)
{
    // The id's bytes keep the "##n" selectables of different members apart; giving the end pointer
    // avoids relying on a terminator.
    ImGui::PushID(m.id.data(), m.id.data() + m.id.size());
    draw_spec_icon(m.spec, m.colour);
    // The name is drawn over an unlabelled selectable: a "##" inside a name cannot change its id.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Read before the selectable is submitted, because that moves the cursor on.
    const float room = ImGui::GetContentRegionAvail().x;
    const bool own = g_settings.hl > 0 && m.is_self;
    const bool clicked = ImGui::Selectable("##n", own);
    // The name lies on the selectable's highlight where it shows one, the hovered row's or the own
    // row's, over the whole name: judged on it alone, or no shade reads both there and on a dark
    // part of the picture beside it.
    uint32_t highlight = 0;
    // The hover and active queries refer to the last submitted item, so they must stay ahead of
    // any further item.
    if (ImGui::IsItemHovered())
        highlight = ImGui::GetColorU32(ImGui::IsItemActive() ? ImGuiCol_HeaderActive : ImGuiCol_HeaderHovered);
    else if (own)
        highlight = ImGui::GetColorU32(ImGuiCol_Header);
    // A name wider than its column ends in dots rather than at the column's edge mid-letter.
    std::string_view name = m.name;
    ImVec2 size = ImGui::CalcTextSize(name.data(), name.data() + name.size());
    // Declared outside the branch because `name` points into it until the text is drawn.
    std::string cut;
    if (size.x > room) {
        cut = ellipsize_to_width(nullptr, m.name, room);
        name = cut;
        // Measured again so that the colour is judged over the shortened name only.
        size = ImGui::CalcTextSize(name.data(), name.data() + name.size());
    }
    const uint32_t colour = readable_on_cell(ImGui::GetColorU32(ImGuiCol_Text), palette, highlight, at,
                                             ImVec2(at.x + size.x, at.y + size.y));
    // Goes straight to the draw list and adds no item, so the selectable beneath keeps its hover
    // and click.
    ImGui::GetWindowDrawList()->AddText(at, colour, name.data(), name.data() + name.size());
    // A click does nothing while the window is locked and click-through. Otherwise it opens the
    // player, with `pwclick` switching the saved tab to "dmg" first.
    if (clicked && !locked_click_through()) {
        if (g_settings.pwclick != 0) {
            copy_line_bounded(g_settings.tab, sizeof g_settings.tab, "dmg");
            mark_settings_dirty();
        }
        open_player_from_row(m.id);
    }
    ImGui::PopID();
}

// A head cell's label, shaded for the header row's ground under it.
void readable_table_header(const MeterPalette& palette, const char* label)
{
    // Position and size are taken before TableHeader moves the cursor. The `true` leaves out
    // anything after "##", as the header itself does.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 size = ImGui::CalcTextSize(label, nullptr, true);
    ImGui::PushStyleColor(ImGuiCol_Text, readable_on_cell(ImGui::GetColorU32(ImGuiCol_Text), palette,
                                                          ImGui::GetColorU32(ImGuiCol_TableHeaderBg), at,
                                                          ImVec2(at.x + size.x, at.y + size.y)));
    ImGui::TableHeader(label);
    ImGui::PopStyleColor();
}

} // namespace

// Picks and orders the visible columns, settles the widths, draws header, group and member rows,
// and last reads back what the user dragged. A moved or resized column is written to the settings,
// and the next frame builds the table from them.
void draw_boon_table(const MeterPalette& palette)
{
    const LiveViewModel& model = g_live_view;
    if (model.boon_rows.empty()) {
        draw_dim_text(palette, "Noch keine Boons in diesem Kampf.");
        return;
    }
    int32_t order[12];
    parse_column_order(order);
    static std::vector<int> visible; // render thread only; keeps its capacity
    visible.clear();
    for (int i = 0; i < static_cast<int>(model.boon_columns.size()); ++i) {
        const int slot = boon_slot_of(model.boon_columns[i].buff_id);
        // A column without a slot has no bit in `bhide` and therefore cannot be hidden.
        if (slot >= 0 && (g_settings.bhide >> slot & 1))
            continue;
        // Holds indices into `boon_columns`, which also index the `values` of group and member
        // rows; sorting this list leaves both untouched.
        visible.push_back(i);
    }
    sort_boon_columns(visible, model.boon_columns, order);
    // Cut after sorting, so the columns dropped are the last ones in the user's order.
    if (visible.size() > static_cast<size_t>(k_boon_table_max_columns))
        visible.resize(k_boon_table_max_columns);
    if (visible.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, palette.dim_text);
        draw_translated_text_wrapped("Alle Boons ausgeblendet – Zahnrad → Anzeige → Boons anzeigen.");
        ImGui::PopStyleColor();
        return;
    }
    const int n = static_cast<int>(visible.size());
    const float f = ImGui::GetFontSize();
    const std::string_view mode = QEL_SETTING_VIEW(bmode);

    int32_t widths[13];
    // A complete saved list switches to fixed column widths; otherwise the boon columns share the
    // space evenly.
    const bool manual = parse_boon_widths(g_settings.bcw, widths);
    float name_width = 0;
    if (manual) {
        // Saved widths scale with the font: 80 at a font size of 16 is 128 pixels.
        name_width = widths[0] != 0 ? static_cast<float>(widths[0]) * f / 10 : 4 * f;
    } else {
        float G = 0, M = 0;
        if (!model.boon_groups.empty())
            G = ImGui::CalcTextSize((translate("Gruppe") + " 15 Ø").c_str()).x + 8;
        if (!g_settings.bgo)
            for (const BoonRow& m : model.boon_rows)
                M = std::max(M, ImGui::CalcTextSize(m.name.data(), m.name.data() + m.name.size()).x + 1.1f * f + 12);
        // As wide as the longest group label or member name needs, but between 4 and 11 font
        // sizes. Names are not measured with `bgo`, which draws no member rows.
        name_width = std::min(11 * f, std::max({4 * f, G, M}));
    }

    const ImGuiStyle& style = ImGui::GetStyle();
    // The name column stays frozen while the boons scroll: beside it at least one boon column must
    // fit, or a narrow window at a large size shows names and nothing else whichever way it scrolls.
    const float boon_width = ImGui::CalcTextSize("100").x + 2;
    // Takes off the scrollbar, both paddings of two columns and one boon column. With 200
    // available, scrollbar 14, padding 4 and a boon column of 26, this leaves 200 - 14 - 16 - 26 -
    // 1 = 143.
    const float name_room = ImGui::GetContentRegionAvail().x - style.ScrollbarSize - 4 * style.CellPadding.x -
                            std::max(boon_width, 1.35f * f) - 1;
    // The outer limit wins: in a very narrow window `name_room` can even be negative, and the
    // names still get 2 font sizes.
    name_width = std::max(std::min(name_width, name_room), 2 * f);
    const ImGuiTableFlags common = ImGuiTableFlags_Resizable | ImGuiTableFlags_Reorderable |
                                   ImGuiTableFlags_NoSavedSettings | ImGuiTableFlags_RowBg |
                                   ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_ScrollY;
    // ImGui keeps widths and order per table id, so each of the three layouts has its own and none
    // inherits another's state.
    const char* id = "boons";
    ImGuiTableFlags flags = common | ImGuiTableFlags_SizingStretchSame;
    float inner_width = 0;
    if (manual) {
        id = "boonsm";
        flags = common | ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_ScrollX;
    } else {
        // The least width that shows every column. Above the available width the table scrolls
        // sideways, and the stretching columns then need this explicit inner width to share out.
        const float T = 2 * style.CellPadding.x * static_cast<float>(n + 1) + boon_width * static_cast<float>(n) +
                        name_width + style.ScrollbarSize;
        if (T > ImGui::GetContentRegionAvail().x) {
            id = "boonsx";
            flags |= ImGuiTableFlags_ScrollX;
            inner_width = T;
        }
    }
    if (!begin_view_table(id, n + 1, flags, ImVec2(0, 0), inner_width))
        return;
    ImGui::TableSetupScrollFreeze(1, 1);
    const std::string name_label = translate(mode == "recv" ? "Spieler" : "Quelle");
    // NoReorder keeps the names at display position 0, which the reading of moved columns below
    // relies on.
    ImGui::TableSetupColumn(name_label.c_str(), ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_NoReorder,
                            name_width);
    hold_table_column_width(0, std::max(name_room, 2 * f));
    for (int i = 0; i < n; ++i) {
        const BoonColumn& c = model.boon_columns[visible[i]];
        if (manual) {
            const int slot = boon_slot_of(c.buff_id);
            const int32_t w = slot >= 0 ? widths[slot + 1] : 0;
            ImGui::TableSetupColumn(c.name.c_str(), ImGuiTableColumnFlags_WidthFixed,
                                    w != 0 ? static_cast<float>(w) * f / 10 : 2.3f * f);
        } else {
            ImGui::TableSetupColumn(c.name.c_str(), ImGuiTableColumnFlags_WidthStretch, 1.0f);
        }
    }

    const float icon = 1.35f * f;
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers, 2 * style.CellPadding.y + icon);
    ImGui::TableSetColumnIndex(0);
    readable_table_header(palette, name_label.c_str());
    for (int i = 0; i < n; ++i) {
        const BoonColumn& c = model.boon_columns[visible[i]];
        ImGui::TableSetColumnIndex(i + 1);
        // Icon headers all carry the label "##bh"; the pushed index makes their ids differ.
        ImGui::PushID(i);
        const std::string key = std::to_string(c.buff_id);
        const LoaderTexture* tex = get_image_texture(k_boon_image_table, k_boon_image_count, k_boon_image_prefix, key.c_str());
        if (tex && tex->resource) {
            // A real header is submitted even under an icon, so the column can still be dragged
            // and hovered; the icon is then centred over its rectangle.
            ImGui::TableHeader("##bh");
            const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
            const float x = (a.x + b.x - icon) / 2;
            ImGui::GetWindowDrawList()->AddImage(static_cast<ImTextureID>(tex->resource), ImVec2(x, a.y),
                                                 ImVec2(x + icon, a.y + icon));
        } else {
            readable_table_header(palette, c.short_name.c_str());
        }
        if (ImGui::IsItemHovered()) {
            begin_tooltip();
            draw_plain_text(ellipsize_to_screen(c.name));
            end_tooltip();
        }
        ImGui::PopID();
    }

    BoonCellContext ctx;
    ctx.palette = &palette;
    // Only received boons are judged by the traffic light.
    ctx.traffic_light = g_settings.bamp && mode == "recv";
    const int32_t own = find_own_subgroup(model);

    // Members by subgroup once per frame: a scan per group row would cost groups x members.
    static std::vector<int> members; // render thread only
    members.clear();
    if (!g_settings.bgo) {
        for (int i = 0; i < static_cast<int>(model.boon_rows.size()); ++i)
            members.push_back(i);
        // The order by subgroup is what the binary searches below depend on; stability keeps the
        // model's order within a subgroup.
        std::stable_sort(members.begin(), members.end(), [&](int a, int b) {
            return model.boon_rows[a].subgroup < model.boon_rows[b].subgroup;
        });
    }
    const std::string group_word = translate("Gruppe");
    const char* mark = mode_mark(mode);
    for (const BoonGroupRow& g : model.boon_groups) {
        // With `grp` set only the own subgroup is shown, unless it is unknown (below 0), in which
        // case all groups are.
        if (!(own < 0 || !g_settings.grp || g.subgroup == own))
            continue;
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        char label[160];
        std::snprintf(label, sizeof label, "%s %d %s", group_word.c_str(), g.subgroup, mark);
        const std::string shown = ellipsize_to_width(nullptr, label, ImGui::GetContentRegionAvail().x);
        draw_coloured_text(readable_text_in_table(palette.accent, palette, 0, shown), shown);
        // A row may hold fewer values than there are columns; those cells stay blank.
        for (int i = 0; i < n; ++i)
            if (static_cast<size_t>(visible[i]) < g.values.size()) {
                ImGui::TableSetColumnIndex(i + 1);
                const BoonColumn& c = model.boon_columns[visible[i]];
                // Row colour 0 makes boon_cell_look use the subgroup colour.
                draw_boon_cell(ctx, g.values[visible[i]], c.is_might, 1, c.buff_id, 0, g.subgroup);
            }
        if (g_settings.bgo)
            continue;
        // The matching members form one run from `lo` to `hi`. The two comparators take their
        // arguments in opposite order, as lower_bound and upper_bound require. Members are drawn
        // only from here, so a subgroup without a group row shows none.
        const auto lo = std::lower_bound(members.begin(), members.end(), g.subgroup,
                                         [&](int i, int32_t sg) { return model.boon_rows[i].subgroup < sg; });
        const auto hi = std::upper_bound(lo, members.end(), g.subgroup,
                                         [&](int32_t sg, int i) { return sg < model.boon_rows[i].subgroup; });
        for (auto it = lo; it != hi; ++it) {
            const BoonRow& m = model.boon_rows[*it];
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            member_name_cell(m, palette);
            for (int i = 0; i < n; ++i)
                if (static_cast<size_t>(visible[i]) < m.values.size()) {
                    ImGui::TableSetColumnIndex(i + 1);
                    const BoonColumn& c = model.boon_columns[visible[i]];
                    draw_boon_cell(ctx, m.values[visible[i]], c.is_might, 0, c.buff_id, m.colour, m.subgroup);
                }
        }
    }

    // Has to run before EndTable, while this table is still the current one; the column count
    // guards against reading another layout.
    const TableInternals t = current_table_internals();
    if (t.valid && t.columns == n + 1) {
        // Waits until no header is held, so the order is saved once the drag is over.
        if (t.held_header < 0) {
            bool moved = false;
            std::vector<int> at_position(n + 1, -1);
            for (int c = 0; c <= n; ++c) {
                const int d = table_column_display_order(c);
                moved |= d != c;
                // The inverse of the display order: which column stands at position d.
                if (d >= 0 && d <= n)
                    at_position[d] = c;
            }
            if (moved) {
                std::vector<int> shown;
                // Starts at 1 because position 0 is the name column; column c belongs to
                // `visible[c - 1]`.
                for (int d = 1; d <= n; ++d)
                    if (at_position[d] >= 1) {
                        const int slot = boon_slot_of(model.boon_columns[visible[at_position[d] - 1]].buff_id);
                        if (slot >= 0)
                            shown.push_back(slot);
                    }
                int32_t next[12];
                merge_boon_order(order, shown, next);
                format_column_order(next);
                mark_settings_dirty();
                // The next frame submits the columns already in the new order. Keeping ImGui's own
                // display order as well would apply the move twice.
                request_table_display_order_reset();
            }
        }
        // Nothing is saved while a column edge is still being dragged.
        if (t.resized < 0 && t.last_resized >= 0) {
            int32_t out[13];
            // A manual layout keeps the widths of hidden columns. From the automatic one they
            // start at 0, which clamp_boon_widths turns into the defaults.
            if (manual)
                std::copy(widths, widths + 13, out);
            else
                std::fill(out, out + 13, 0);
            // Back to tenths of the font size, rounded: 36 pixels at size 16 give 22.5 + 0.5 = 23.
            out[0] = static_cast<int32_t>(table_column_width(0) * 10 / f + 0.5f);
            for (int i = 0; i < n; ++i) {
                const int slot = boon_slot_of(model.boon_columns[visible[i]].buff_id);
                if (slot >= 0)
                    out[slot + 1] = static_cast<int32_t>(table_column_width(i + 1) * 10 / f + 0.5f);
            }
            clamp_boon_widths(out);
            // This writes all 13 numbers, so from the next frame on parse_boon_widths succeeds and
            // the table uses the manual layout.
            copy_line_bounded(g_settings.bcw, sizeof g_settings.bcw, format_boon_widths(out).c_str());
            mark_settings_dirty();
        }
    }
    ImGui::EndTable();
}
