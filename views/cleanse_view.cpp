// Cleanses and strips: the ranking of the squad with its three chips, the per-player table of the
// buffs behind the counts, and the chip and bar row that the conditions view shares.
//
// [SECTION] Chips and bar rows
// [SECTION] Ranking
// [SECTION] Player page
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <imgui.h>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "services/companion_link.h"
#include "uikit/drawing_kit.h"
#include "uikit/image_table.h"
#include "views/bar_painter.h"
#include "views/content_area.h"
#include "views/event_views.h"
#include "views/row_order.h"
#include "views/table_helpers.h"
#include "views/view_common.h"
#include "views/view_dispatch.h"

// [SECTION] Chips and bar rows

namespace {

// The 12 pixels are 6 on either side: draw_filter_chip starts the label 6 pixels in and ends its
// area 6 pixels before the right edge.
constexpr float k_chip_padding = 12; // a chip's width beside its label
constexpr float k_chip_image_scale = 1.05f; // a chip's picture, square, beside its label
// Goes into both the chip's width and the label's offset. The picture starts 5 pixels in and the
// label at 6 + 4 + the picture's side, which leaves 5 pixels between the two.
constexpr float k_chip_image_gap = 4.0f;
// ImGui::CalcTextSize rounds a width up to whole pixels, since 1.81 like a ceiling.
#if IMGUI_VERSION_NUM >= 18100
constexpr float k_width_round_up = 0.99999f;
#else
// The smaller addend lets a tiny excess drop: a width of 40.03 becomes 40 here, but 41 with
// 0.99999.
constexpr float k_width_round_up = 0.95f;
#endif

} // namespace

// Measuring, line counting and drawing all take the width from here, so a change to it reaches all
// three. A label 40.2 pixels wide at size 16 rounds up to 41 and gives a chip of 53; a picture
// adds 4 + 16.8 and makes it 73.8.
float filter_chip_width(const std::string& label, bool image, float text_size)
{
    // Zero or a negative size stands for the window's current font size.
    const float f = text_size > 0 ? text_size : ImGui::GetFontSize();
    // Rounded up as ImGui::CalcTextSize rounds a width, so a chip at the window's size keeps its width.
    const float text = std::floor(ImGui::GetFont()->CalcTextSizeA(f, FLT_MAX, 0.0f, label.c_str()).x + k_width_round_up);
    return text + k_chip_padding + (image ? k_chip_image_gap + k_chip_image_scale * f : 0.0f);
}

// At size 16 the chip is 21.6 high, so a picture of 16.8 keeps 2.4 pixels above and below it.
float filter_chip_height(float text_size)
{
    return 1.35f * (text_size > 0 ? text_size : ImGui::GetFontSize());
}

// Call it with the cursor at the start of a line, because the width still available is taken as
// the length of each line. `images` may be null, as may its entries; `labels` needs `count`
// entries.
int filter_chip_lines(const std::string* labels, const LoaderTexture* const* images, int count, float text_size)
{
    // As draw_filter_chip wraps: a chip that does not fit the rest of a line starts the next one.
    const float line = ImGui::GetContentRegionAvail().x;
    int lines = count > 0 ? 1 : 0;
    float used = 0;
    for (int i = 0; i < count; ++i) {
        const float w = filter_chip_width(labels[i], images && images[i], text_size);
        // `used` holds the gap after each chip too. With a line of 200 and 150 used, a chip of 60
        // moves down because only 50 remain. The test for `used > 0` keeps a chip wider than the
        // whole line from opening a further line when it already starts one.
        if (used > 0 && w > line - used) {
            ++lines;
            used = 0;
        }
        used += w + k_filter_chip_gap;
    }
    return lines;
}

// Finds the font size at which the chips share one line, by splitting their width into a part that
// scales with the font and a part that does not. With size 16, a line of 300, 320 of text and 60
// fixed, the room is 239 and the size becomes 16 * 239 / 320 = 11.95. Like filter_chip_lines, it
// needs the cursor at the start of the line.
float chip_line_text_size(const std::string* labels, int count, const LoaderTexture* const* images)
{
    const float f = ImGui::GetFontSize(), line = ImGui::GetContentRegionAvail().x;
    float text = 0, fixed = 0;
    for (int i = 0; i < count; ++i) {
        const bool image = images && images[i];
        // Pictures count as text here because their side is a multiple of the font size; padding
        // and gaps keep their pixels at every size and go into `fixed`.
        text += ImGui::CalcTextSize(labels[i].c_str()).x + (image ? k_chip_image_scale * f : 0.0f);
        fixed += k_chip_padding + (image ? k_chip_image_gap : 0.0f) + (i > 0 ? k_filter_chip_gap : 0.0f);
    }
    // One pixel to spare: a label's width at another size is not exactly in proportion.
    const float room = line - fixed - 1;
    // The second test covers an empty list or labels without any width, and keeps the division
    // below from dividing by zero.
    if (text <= room || text <= 0)
        return f;
    float size = f * room / text;
    // At that size each label is rounded up to a whole pixel again, which may take the chips past
    // the line (nine chips lose up to nine pixels to it, and the last dropped to a second line at
    // the size meant to keep them on one): then each keeps a pixel for it.
    float drawn = 0;
    // Adds up the real widths from filter_chip_width, so the check sees the same rounding as the
    // drawing.
    for (int i = 0; i < count; ++i)
        drawn += filter_chip_width(labels[i], images && images[i], size) + (i > 0 ? k_filter_chip_gap : 0.0f);
    // One pixel per chip comes off the room: nine chips turn a room of 239 into 230, and the size
    // in the example above from 11.95 into 11.5.
    if (drawn > line)
        size = f * (room - static_cast<float>(count)) / text;
    // The lower limit wins over the single line: in a very narrow window the chips stop shrinking,
    // and draw_filter_chip wraps them instead.
    return std::max(k_least_chip_text_scale * f, size);
}

// Draws one chip at the cursor and returns whether it was clicked. It leaves the cursor on the
// same line for the next chip, so the caller ends the row with ImGui::NewLine. `id` has to be
// unique within the current ID stack.
bool draw_filter_chip(const char* id, const std::string& label, bool selected, const MeterPalette& palette,
                      const LoaderTexture* image, float text_size)
{
    ImFont* font = ImGui::GetFont();
    const float f = text_size > 0 ? text_size : ImGui::GetFontSize(), c = k_chip_image_scale * f,
                d = image ? k_chip_image_gap + c : 0.0f;
    const ImVec2 size(filter_chip_width(label, image != nullptr, f), filter_chip_height(f));
    // The left edge of the content in screen coordinates, moved along with horizontal scrolling,
    // to tell whether a chip already stands on this line.
    const float line_start = ImGui::GetWindowPos().x + ImGui::GetStyle().WindowPadding.x - ImGui::GetScrollX();
    // Only a chip that is not the first on its line wraps. Without the position test a chip wider
    // than the window would leave an empty line above itself. The half pixel absorbs rounding of
    // the cursor.
    if (ImGui::GetCursorScreenPos().x > line_start + 0.5f && size.x > ImGui::GetContentRegionAvail().x)
        ImGui::NewLine();
    const ImVec2 P = ImGui::GetCursorScreenPos();
    // The button reserves the space and takes the mouse; everything after it is painted over that
    // rectangle through the draw list and does not move the layout.
    const bool clicked = ImGui::InvisibleButton(id, size);
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 P1(P.x + size.x, P.y + size.y);
    // Selection wins over hovering. The same colour is handed to readable_on_shape below, so that
    // the label is judged against what was really painted.
    const uint32_t back = selected ? 0xe6185c78u : hovered ? 0x28ffffffu : g_fairy_look ? 0x3cffffffu : 0x6e000000u;
    dl->AddRectFilled(P, P1, back, 4.0f);
    if (selected)
        outline_rounded_rect(dl, P, P1, 0xdc40ccffu, 4.0f, 1.0f);
    // A picture whose resource is not there yet is left out, but its width stays reserved through
    // `d`, so the label does not jump once the picture appears.
    if (image && image->resource)
        dl->AddImage(static_cast<ImTextureID>(image->resource), ImVec2(P.x + 5, P.y + (size.y - c) / 2),
                     ImVec2(P.x + 5 + c, P.y + (size.y - c) / 2 + c));
    const ImVec2 at(P.x + 6 + d, P.y + (size.y - f) / 2);
    const ShadedText shaded(font, f, label);
    const uint32_t colour = readable_on_shape(selected ? 0xffaaecffu : palette.text, palette, back, 0, at.x, at,
                                              ImVec2(P1.x - 6, at.y + f));
    dl->AddText(font, f, at, colour, label.c_str());
    // The next chip reads the rest of this line from ImGui::GetContentRegionAvail, which is how
    // the wrapping test above gets its number.
    ImGui::SameLine(0, k_filter_chip_gap);
    // The button still registers the press while locked_click_through() holds, but the caller is
    // not told of a click.
    return clicked && !locked_click_through();
}

// Draws one full-width row: background, bar, picture, name on the left and value on the right.
// `fraction` is the bar's share of the width, and `hovered_out` may be null.
bool draw_bar_row(const MeterPalette& palette, int index, const std::string& spec, uint32_t colour, bool is_self,
                  const std::string& name, double fraction, const std::string& value, bool* hovered_out)
{
    // The painted shape is 2 pixels lower than the row, which leaves a gap between neighbouring
    // rows.
    const float f = ImGui::GetFontSize(), rh = 1.45f * f;
    // Every row uses the same button name, so the index keeps their IDs apart. Both ways out of
    // the function have to pop it again.
    ImGui::PushID(index);
    const ImVec2 P = ImGui::GetCursorScreenPos();
    // ImGui::InvisibleButton does not accept a width of zero, hence at least one pixel.
    const float w = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    const bool clicked = ImGui::InvisibleButton("br", ImVec2(w, rh));
    const bool hovered = item_hovered_for_tooltip();
    if (hovered_out)
        *hovered_out = hovered;
    // Tested after the button, so that a row scrolled out of sight still takes up its height and
    // the scroll range stays right.
    if (!ImGui::IsItemVisible()) { // out of sight: nothing to draw
        ImGui::PopID();
        return clicked && !locked_click_through();
    }
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 P1(P.x + w, P.y + rh - 2);
    const uint32_t back = hovered ? 0x1effffffu : g_fairy_look ? 0x2effffffu : 0x64000000u;
    dl->AddRectFilled(P, P1, back, 4.0f);
    // A NaN is not equal to itself and becomes 0, as std::clamp would pass it through. Other
    // values are held between an empty and a full bar: 1.5 fills the row and no more.
    const double q = fraction == fraction ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    const float t = w * static_cast<float>(q);
    if (t > 0) {
        if (g_fairy_look)
            draw_gradient_bar(dl, P, ImVec2(P.x + t, P1.y), colour, 4.0f, 0);
        else
            dl->AddRectFilled(P, ImVec2(P.x + t, P1.y), scale_alpha(colour, 0.62f), 4.0f);
    }
    if (is_self && g_settings.hl > 0)
        outline_rounded_rect(dl, P, P1, 0xa040ccffu, 4.0f, 1.0f);
    // `x` moves on only when a picture is really drawn; otherwise the name starts at the left
    // edge.
    float x = P.x + 5;
    if (g_settings.sicon && !spec.empty()) {
        const LoaderTexture* tex = get_image_texture(k_spec_image_table, k_spec_image_count, k_spec_image_prefix, spec.c_str());
        if (tex && tex->resource) {
            const float c = 1.05f * f, y = P.y + (rh - 2 - c) / 2;
            dl->AddImage(static_cast<ImTextureID>(tex->resource), ImVec2(x, y), ImVec2(x + c, y + c));
            x += c + 4;
        }
    }
    // Each text in the shade that reads on the bar and the row under it.
    const uint32_t fill = g_fairy_look ? styled_bar_fill_at(colour, 0.5f) : scale_alpha(colour, 0.62f);
    // `back` and `fill` repeat the colours painted above and have to change with them. With no bar
    // drawn, the fill is passed as 0.
    auto shade = [&](float from, float width, std::string_view text) {
        const ShadedText shaded(nullptr, 0, text);
        return readable_on_shape(palette.text, palette, back, t > 0 ? fill : 0, P.x + t, ImVec2(from, P.y),
                                 ImVec2(from + width, P1.y));
    };
    const float y = P.y + (rh - 2 - f) / 2;
    // The value is measured first and the name gets what is left. In a row of 300 with a value of
    // 50 and no picture, the value starts at 244 and the name has 300 - 16 - 50 - 5 = 229 pixels,
    // so it ends 10 pixels before the value.
    const float vw = ImGui::CalcTextSize(value.c_str()).x;
    dl->AddText(ImVec2(P.x + w - 6 - vw, y), shade(P.x + w - 6 - vw, vw, value), value.c_str());
    const std::string shown = ellipsize_to_width(nullptr, name, P.x + w - 16 - vw - x);
    dl->AddText(ImVec2(x, y), shade(x, ImGui::CalcTextSize(shown.c_str()).x, shown), shown.c_str());
    ImGui::PopID();
    return clicked && !locked_click_through();
}

// [SECTION] Ranking

int64_t cleanse_mode_value(const CleanseRow& row, int32_t mode)
{
    // Widened before adding, so that two large 32-bit counts cannot overflow. With 12 cleanses on
    // others, 3 on oneself and 5 strips, mode 2 gives 5, mode 1 gives 15 and any other mode gives
    // 20.
    const int64_t cleanses = static_cast<int64_t>(row.others_count) + row.own_count;
    if (mode == 2)
        return row.strip_count;
    if (mode == 1)
        return cleanses;
    return cleanses + row.strip_count;
}

// Largest value first. Players with equal values keep the order they came in, so they do not swap
// places from frame to frame while that order stands. The comparison has to stay strict, as
// std::stable_sort requires.
void stable_sort_cleanse_view_rows(std::vector<const CleanseRow*>& rows, int32_t mode)
{
    std::stable_sort(rows.begin(), rows.end(), [mode](const CleanseRow* a, const CleanseRow* b) {
        return cleanse_mode_value(*a, mode) > cleanse_mode_value(*b, mode);
    });
}

namespace {

std::string two(const char* german, int64_t a, const std::string& b)
{
    return format_translated(german, std::to_string(a), b);
}

// Shows the player in g_selected_player: a way back, the totals, then one table row per entry of
// m.cleanse_buffs.
void player_page(const MeterPalette& palette)
{
    const LiveViewModel& m = g_live_view;
    // Clearing the selection brings the ranking back on the next frame. The request path is
    // updated after each change of the selection, here and in draw_cleanses_view.
    if (ImGui::SmallButton(translate("← Zurück").c_str())) {
        g_selected_player.clear();
        update_view_request_path();
        return;
    }
    // Searches all rows, without the ranking's filters for group and mode, so the page stays open
    // when those would hide the player. The back button is drawn before this, so there is a way
    // out even if no row is found.
    const CleanseRow* row = nullptr;
    for (const CleanseRow& r : m.cleanse_rows)
        if (r.id == g_selected_player)
            row = &r;
    ImGui::SameLine();
    if (!row) {
        draw_dim_text(palette, "Kein Cleanse oder Strip von diesem Spieler im gewählten Kampf.");
        return;
    }
    draw_readable_text(palette, row->colour, row->name);
    const std::string figures = two("Cleanses {} (+{} selbst)", row->others_count, std::to_string(row->own_count)) +
                                " · " + format_translated("Strips {}", std::to_string(row->strip_count), "");
    // The figures give way to the table's head and first row in a short body (the smallest window at
    // the largest size): wrapped where that leaves them room, else on one line with the dots (the
    // tooltip shows them whole), else not at all.
    const float f = ImGui::GetFontSize();
    const ImGuiStyle& style = ImGui::GetStyle();
    // Two rows, head and first entry, each a line of text with its cell padding above and below,
    // plus one item spacing. With font 16, padding 2 and spacing 4 that is 2 * 20 + 4 = 44 pixels.
    const float table_least = 2 * (f + 2 * table_row_cell_padding().y) + style.ItemSpacing.y;
    const float room = ImGui::GetContentRegionAvail().y - style.ItemSpacing.y - table_least;
    const float wrapped = ImGui::CalcTextSize(figures.c_str(), nullptr, false, ImGui::GetContentRegionAvail().x).y;
    if (wrapped <= room) {
        ImGui::PushTextWrapPos(0.0f);
        draw_readable_text(palette, palette.dim_text, figures);
        ImGui::PopTextWrapPos();
    } else if (f <= room) {
        draw_readable_clipped_text(palette, palette.dim_text, figures, true);
    }
    // With `tblfit` on, the duration column is dropped below 17 font widths. The column count
    // given to begin_view_table and the columns set up below both follow this flag and have to
    // agree.
    const bool wide = !g_settings.tblfit || g_content_width_em >= 17;
    const EventColours c = event_colours();
    // Pushed whether or not the table opens, so the two pops stand after the `if` and not inside
    // it.
    push_table_row_style();
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingFixedFit |
                                  ImGuiTableFlags_ScrollY;
    if (begin_view_table("cld", wide ? 4 : 3, flags)) {
        // Keeps the head in place while the rows scroll under it.
        ImGui::TableSetupScrollFreeze(0, 1);
        const std::string h[4] = {translate("Buff"), translate("Art"), translate("Anzahl"), translate("Dauer")};
        ImGui::TableSetupColumn(h[0].c_str(), ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn(h[1].c_str(), ImGuiTableColumnFlags_WidthFixed, header_column_width(h[1], 5.6f * f));
        ImGui::TableSetupColumn(h[2].c_str(), ImGuiTableColumnFlags_WidthFixed, header_column_width(h[2], 3.2f * f));
        if (wide)
            ImGui::TableSetupColumn(h[3].c_str(), ImGuiTableColumnFlags_WidthFixed, header_column_width(h[3], 3.8f * f));
        draw_cut_table_headers_row();
        // Indexed by `kind`. The clamp below keeps the index inside the array: -1 reads as the
        // first text and 5 as the last.
        static const char* const kinds[3] = {"Cleanse", "Cleanse (selbst)", "Strip"};
        char buf[32];
        for (const CleanseBuffRow& b : m.cleanse_buffs) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            const std::string key = std::to_string(b.buff_id);
            const LoaderTexture* tex = get_image_texture(k_boon_image_table, k_boon_image_count, k_boon_image_prefix, key.c_str());
            if (tex && tex->resource) {
                const ImVec2 p = ImGui::GetCursorScreenPos();
                // Painting through the draw list does not advance the cursor, so the name is moved
                // past the picture by hand. The picture is 1.1 font sizes high and reaches 0.05
                // above and below the line of text.
                ImGui::GetWindowDrawList()->AddImage(static_cast<ImTextureID>(tex->resource), ImVec2(p.x, p.y - 0.05f * f),
                                                     ImVec2(p.x + 1.1f * f, p.y + 1.05f * f));
                ImGui::SetCursorScreenPos(ImVec2(p.x + 1.1f * f + 4, p.y));
            }
            draw_readable_clipped_text(palette, b.kind == 2 ? palette.cell_text : c.condition, b.name, false);
            ImGui::TableNextColumn();
            draw_readable_text(palette, palette.dim_text, translate(kinds[std::clamp(b.kind, 0, 2)]));
            ImGui::TableNextColumn();
            std::snprintf(buf, sizeof buf, "%d", b.count);
            draw_readable_text(palette, palette.cell_text, buf);
            if (wide) {
                ImGui::TableNextColumn();
                // Milliseconds to seconds: 2500 is formatted as 2.5.
                draw_readable_text(palette, palette.dim_text, format_one_decimal(b.ms / 1000) + " s");
            }
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar(k_table_row_style_vars);
    ImGui::PopStyleColor(k_table_row_style_colours);
}

} // namespace

// Draws either the player page or the ranking: chips, filtered and sorted rows, then the totals.
void draw_cleanses_view(const MeterPalette& palette)
{
    if (!g_selected_player.empty()) {
        player_page(palette);
        return;
    }
    const LiveViewModel& m = g_live_view;
    // A click changes this copy together with the setting, so the rows below follow the new mode
    // in the same frame; chips drawn before the clicked one catch up on the next.
    int32_t mode = g_settings.clmode;
    // The chips keep to one line where they can, smaller, so that a short body still shows rows: in
    // the smallest window at the largest size their two lines took all of it.
    const std::string labels[3] = {translate("Beides"), translate("Cleanses"), translate("Strips")};
    const float chip_size = chip_line_text_size(labels, 3);
    for (int i = 0; i < 3; ++i) {
        // All three chips share the name "clm"; the pushed index tells them apart.
        ImGui::PushID(i);
        if (draw_filter_chip("clm", labels[i], mode == i, palette, nullptr, chip_size)) {
            g_settings.clmode = mode = i;
            mark_settings_dirty();
        }
        ImGui::PopID();
    }
    // The last chip left the cursor on its own line; this ends the row of chips.
    ImGui::NewLine();
    const int32_t own = find_own_subgroup(m);
    // The pointers lead into m.cleanse_rows and are collected anew on each call before they are
    // used. Being static, the vector keeps its memory between frames.
    static std::vector<const CleanseRow*> rows; // render thread only
    rows.clear();
    // Players with nothing in the chosen mode are left out: someone with strips alone disappears
    // in mode 1.
    for (const CleanseRow& r : m.cleanse_rows)
        if (keeps_row_in_group(r.subgroup, own) && cleanse_mode_value(r, mode) > 0)
            rows.push_back(&r);
    stable_sort_cleanse_view_rows(rows, mode);
    // Leaves before the child region is opened, and guarantees that rows.front() below exists.
    if (rows.empty()) {
        draw_dim_text(palette, mode == 2   ? "Noch keine Strips in diesem Kampf."
                               : mode == 1 ? "Noch keine Cleanses in diesem Kampf."
                                           : "Noch keine Cleanses oder Strips in diesem Kampf.");
        return;
    }
    // After sorting, the first row holds the greatest value and gets the full bar. With 20 at the
    // top, a row of 5 fills a quarter.
    const double top = static_cast<double>(std::max<int64_t>(1, cleanse_mode_value(*rows.front(), mode)));
    // Sums over the rows shown, so they follow the group filter and the mode.
    int64_t others = 0, self = 0, strips = 0;
    for (const CleanseRow* r : rows) {
        others += r->others_count;
        self += r->own_count;
        strips += r->strip_count;
    }
    begin_view_child("cll");
    for (size_t i = 0; i < rows.size(); ++i) {
        const CleanseRow& r = *rows[i];
        std::string value;
        if (mode == 2) {
            value = std::to_string(r.strip_count);
        } else if (mode == 1) {
            // Cleanses on oneself stand in brackets while the bar measures both together: "12
            // (+3)" has a bar for 15.
            value = std::to_string(r.others_count);
            if (r.own_count != 0)
                value += " (+" + std::to_string(r.own_count) + ")";
        } else {
            value = std::to_string(static_cast<int64_t>(r.others_count) + r.own_count) + " / " +
                    std::to_string(r.strip_count);
        }
        // The account name is used only when chosen and known; the tooltip shows the character
        // name either way.
        const std::string& name = g_settings.who == 1 && !r.account.empty() ? r.account : r.name;
        bool hovered = false;
        const bool clicked = draw_bar_row(palette, static_cast<int>(i), r.spec, r.colour, r.is_self, name,
                                          static_cast<double>(cleanse_mode_value(r, mode)) / top, value, &hovered);
        if (hovered) {
            auto secs = [](double ms) { return format_one_decimal(ms / 1000) + " s"; };
            begin_tooltip();
            draw_plain_text(ellipsize_to_screen(r.name) + "\n" +
                            two("Cleanses an Mitspielern: {} ({})", r.others_count, secs(r.others_ms)) +
                            "\n" + two("Cleanses an sich selbst: {} ({})", r.own_count, secs(r.own_ms)) + "\n" +
                            two("Strips: {} ({})", r.strip_count, secs(r.strip_ms)) + "\n" +
                            translate("Klick: welche Zustände und Boons"));
            end_tooltip();
        }
        // The remaining rows are still drawn in this frame; the player page takes over on the
        // next.
        if (clicked) {
            g_selected_player = r.id;
            update_view_request_path();
        }
    }
    // Inside the child region, so the totals scroll with the rows.
    draw_readable_text(palette, palette.dim_text, two("Cleanses {} (+{} selbst)", others, std::to_string(self)) + " · " +
                                             format_translated("Strips {}", std::to_string(strips), ""));
    if (mode == 0)
        draw_dim_text(palette, "Rechts: Cleanses / Strips");
    ImGui::EndChild();
}
