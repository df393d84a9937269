// The value view: bars or columns, the column chart, rotated text and long value series.
//
// [SECTION] Shared by the value views
// [SECTION] Design art hooks
// [SECTION] Value view
// [SECTION] Column chart: plan
// [SECTION] Column chart: drawing
// [SECTION] Rotated text
#include "views/bars_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/addon_state.h"
#include "core/frame_state.h"
#include "core/live_view_model.h"
#include "core/loader_api.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "liveview/number_format.h"
#include "uikit/design_art.h"
#include "uikit/drawing_kit.h"
#include "uikit/image_table.h"
#include "uikit/text_look.h"
#include "uikit/vector_icons.h"
#include "views/bar_painter.h"
#include "views/detail_rows.h"
#include "views/kept_pieces.h"
#include "views/view_dispatch.h"

namespace {

// The view points into g_settings and copies nothing, so it is only good while the buffer stays
// unchanged. strnlen stops at `size`, which keeps a buffer without a terminating zero within
// bounds.
std::string_view setting_text(const char* buffer, size_t size) { return std::string_view(buffer, strnlen(buffer, size)); }
std::string_view tab_setting() { return setting_text(g_settings.tab, sizeof(g_settings.tab)); }
std::string_view metric_setting() { return setting_text(g_settings.metric, sizeof(g_settings.metric)); }
std::string_view scope_setting() { return setting_text(g_settings.scope, sizeof(g_settings.scope)); }
std::string_view bar_setting() { return setting_text(g_settings.bar, sizeof(g_settings.bar)); }
std::string_view numf_setting() { return setting_text(g_settings.numf, sizeof(g_settings.numf)); }

#if IMGUI_VERSION_NUM >= 18200
// ImGui renamed its corner flags in 1.82 (18200). The constant lets the strip at the foot of the
// own column use one AddRectFilled call under both names.
constexpr int k_round_bottom_corners = ImDrawFlags_RoundCornersBottom;
#else
constexpr int k_round_bottom_corners = ImDrawCornerFlags_Bot;
#endif

constexpr float k_pi = 3.14159265358979f;

// Colours of the column chart that depend on the design: picture design first.
struct ColumnColours {
    // paint_column uses `sheen`. The other four mark the own column: `own_outline` while `hl` is
    // 1; overlay, strip and label colour while it is 2.
    uint32_t sheen, own_outline, own_overlay, own_strip, own_label;
};
constexpr ColumnColours k_picture_column_colours = {0x3cffffffu, 0xf0dca0ffu, 0x60d796ffu, 0xffd796ffu, 0xfff0dcffu};
constexpr ColumnColours k_plain_column_colours = {0x2dffffffu, 0x96ffffffu, 0x606ab2d8u, 0xff6ab2d8u, 0xffa8e4ffu};

// A fraction of the scale for the bars and columns: not a number gives 0.
float scale_fraction(double value, double scale)
{
    const double f = value / scale;
    // The negated test catches zero and negative fractions as well as a NaN from 0/0. An infinite
    // quotient ends at 1 below, so the result stays within 0 to 1: 1500 on a scale of 2000 gives
    // 0.75.
    if (!(f > 0))
        return 0.0f;
    return f >= 1 ? 1.0f : static_cast<float>(f);
}

} // namespace

// [SECTION] Shared by the value views

uint32_t subgroup_colour(int32_t subgroup)
{
    // The eight colours repeat: subgroup 1 takes index 0, 8 takes 7 and 9 takes 0 again. Anything
    // below 1 shares index 7, which also keeps the index from going negative.
    const int32_t index = subgroup < 1 ? 7 : (subgroup - 1) % 8;
    return k_subgroup_colours[index];
}

// `bcol` 2 gives all rows one colour per design, 1 colours by subgroup, and any other value falls
// back to the row's own colour.
uint32_t value_bar_colour(const PlayerRow& row, int32_t bcol, bool picture_design)
{
    if (bcol == 2)
        return picture_design ? k_bcol_picture_colour : k_bcol_plain_colour;
    if (bcol == 1)
        return subgroup_colour(row.subgroup);
    return row.colour;
}

// The exponential makes progress independent of the frame rate: two frames of dt leave exp(-9dt)
// squared, the same as one frame of 2dt. At 60 frames per second the factor is about 0.14. A zero,
// negative, NaN or over half a second long dt counts as 0.1 s, about 0.59, so a pause does not
// make the bars jump to their end.
float bar_ease_factor(float dt)
{
    if (!(dt > 0.0f) || dt > 0.5f)
        return 1.0f - std::exp(-0.9f);
    return 1.0f - std::exp(-9.0f * dt);
}

float bar_ease_factor() { return bar_ease_factor(ImGui::GetIO().DeltaTime); }

// Both halves of the final xor fit into 24 bits, so the result lies in 0 to 16777215.
// draw_column_fairies divides by exactly that number to get a fraction from 0 to 1; changing the
// mask means changing the divisor too.
uint32_t fairy_hash(uint32_t v)
{
    v ^= v >> 15;
    v *= 0x85ebca77u;
    return (v & 0xffffffu) ^ (v >> 13);
}

// The arithmetic wraps modulo 2^32, and because the multiplier is odd, two different indices
// cannot give the same seed.
uint32_t fairy_phase_seed(uint32_t i) { return i * 0x81af14c1u + 0xdaa66d13u; }

// Moves each channel 70 % of the way to white and makes the colour opaque. A channel of 100
// becomes 255 - 46.5, truncated to 208; 0 becomes 178. Results stay within 178 to 255, so no clamp
// is needed before the shifts.
uint32_t fairy_tint(uint32_t colour)
{
    auto f = [&](int shift) {
        const float c = float((colour >> shift) & 0xffu);
        return static_cast<uint32_t>(255.0f + (c - 255.0f) * 0.3f);
    };
    return f(0) | (f(8) << 8) | (f(16) << 16) | 0xff000000u;
}

// Measures without wrapping and without a width limit. Null stands for the current ImGui font. The
// end pointer is passed because a string_view need not end in a zero.
float text_width_at(ImFont* font, float size, std::string_view text)
{
    if (!font)
        font = ImGui::GetFont();
    if (!font || text.empty())
        return 0.0f;
    return font->CalcTextSizeA(size, 3.0e38f, 0.0f, text.data(), text.data() + text.size()).x;
}

// The account is used only when `who` is 1 and the row has one; otherwise the name. The view
// refers to the row's own string and must not outlive the row.
std::string_view display_name(const PlayerRow& row, int32_t who)
{
    if (who == 1 && !row.account.empty())
        return row.account;
    return row.name;
}

// Identifies a font by its pointer, its size and its glyph arrays, so that a font rebuilt at the
// same address can still be told apart. Null is resolved to the current font first, which makes
// null and that font give equal keys.
MeasureFontKey measure_font_key(ImFont* font, float size)
{
    if (!font)
        font = ImGui::GetFont();
    MeasureFontKey k;
    k.font = font;
    k.size = size;
    if (font) {
        k.font_size = font->FontSize;
        k.glyph_count = font->Glyphs.Size;
        k.glyphs = font->Glyphs.Data;
        k.advances = font->IndexAdvanceX.Data;
    }
    return k;
}

// Unlike ==, this treats a NaN as equal to the same NaN, so a row holding one does not rebuild its
// texts in every frame. In turn, 0.0 and -0.0 count as different.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A miss is remembered as null too, so a spec without a picture is looked up once per filling of
// the memo. draw_column_chart empties it for every chart, and so a texture that arrives later is
// found then.
const LoaderTexture* SpecTextureMemo::get(const std::string& spec)
{
    for (const auto& [name, tex] : seen)
        if (name == spec)
            return tex;
    const LoaderTexture* tex = nullptr;
    if (!spec.empty()) {
        tex = get_image_texture(k_spec_image_table, k_spec_image_count, k_spec_image_prefix, spec.c_str());
        // A texture without its resource counts as absent, which lets callers use `resource` after
        // a plain null check.
        if (tex && !tex->resource)
            tex = nullptr;
    }
    seen.emplace_back(spec, tex);
    return tex;
}

// [SECTION] Design art hooks


// [SECTION] Value view

void draw_value_bars(const MeterPalette& palette, ImVec2 available)
{
    const std::string_view tab = tab_setting();
    // Only these three tabs have a column chart. draw_column_chart returns false before it draws
    // or moves the cursor, so the classic rows can take over in the same frame when the chart does
    // not fit.
    if (g_settings.orient == 1 && tab != "compact" && (tab == "dmg" || tab == "taken" || tab == "cc")) {
        if (g_live_view.player_rows.empty() || !draw_column_chart(palette, available))
            draw_classic_rows(palette);
        return;
    }
    if (palette.table_design)
        draw_table_rows(palette);
    else
        draw_classic_rows(palette);
}

// [SECTION] Column chart: plan

namespace {

// The own column is 1.8 times as wide when it shows the level picture. Planning and drawing both
// take the weight from here, so the widths planned are the widths drawn.
float column_weight(const ColumnChartPlan& plan, const RankedRow& r)
{
    return plan.picture_column && r.row->is_self ? 1.8f : 1.0f;
}

float weight_sum(const ColumnChartPlan& plan)
{
    float sum = 0;
    for (const RankedRow& r : plan.columns.rows)
        sum += column_weight(plan, r);
    return sum;
}

// The widths of the model's display names in the current font, kept per window: the plan measures
// every name in every frame to size the label space, and names change only with the model.
struct NameWidthCache {
    MeasureFontKey font;
    std::vector<std::pair<std::string, float>> widths; // by model row
};
NameWidthCache g_name_widths[k_max_windows]; // render thread only

NameWidthCache& name_width_cache()
{
    // Each window has its own cache, since windows may list different rows and would otherwise
    // keep overwriting each other's names.
    return g_name_widths[window_index()];
}

// A width of -1 marks a slot not measured yet. The list only grows; slots left over from a longer
// model do no harm, because a slot is measured again as soon as its name differs.
float kept_name_width(NameWidthCache& cache, size_t i, std::string_view name, float size)
{
    if (cache.widths.size() <= i)
        cache.widths.resize(i + 1, {std::string(), -1.0f});
    auto& [kept, width] = cache.widths[i];
    if (width < 0 || kept != name) {
        kept.assign(name);
        width = text_width_at(nullptr, size, name);
    }
    return width;
}

// The highest level k <= level with a known picture path, 0 none.
int32_t picture_level_for(const LiveViewModel& model, int32_t level)
{
    // The clamp makes a level below 1 still try picture 1. With level 3 and only the first path
    // filled, the loop goes 3, 2, 1 and returns 1.
    for (int32_t k = std::clamp(level, 1, 3); k >= 1; --k)
        if (!model.picture_paths[static_cast<size_t>(k - 1)].empty())
            return k;
    return 0;
}

} // namespace

// Works from the outside in: label space, column area, choice of rows, dropping what is too wide,
// column width, value scale. On the early return `fits` is false and the row list empty, and the
// width, gap and scale are not renewed, so callers must test `fits` before using them.
void plan_column_chart(const LiveViewModel& model, const MeterPalette& palette, ImVec2 origin, ImVec2 available,
                       ColumnChartPlan& out)
{
    const float fs = ImGui::GetFontSize();
    const float W = available.x, H = available.y;
    out.fits = false;
    out.font_size = fs;
    out.origin = origin;
    out.size = available;
    out.columns.rows.clear();
    out.columns.self_appended = false;

    out.picture_level = picture_level_for(model, g_level_state.level);
    out.picture_column = palette.picture_design && g_settings.images && g_active_window == g_first_damage_window &&
                         out.picture_level > 0;
    out.level_marks = palette.picture_design && metric_setting() == "dps" && tab_setting() == "dmg" &&
                      scope_setting() != "phase";
    out.icon_size = g_settings.sicon ? 1.15f * fs : 0.0f;

    float label_length = 3.0f * fs;
    // One sample prefix stands for all ranks in the estimate. A label that turns out wider is
    // shortened later by kept_column_label.
    const std::string_view rank_prefix = g_settings.col_rank ? "10. " : "";
    const float prefix_width = text_width_at(nullptr, fs, rank_prefix);
    NameWidthCache& names = name_width_cache();
    const MeasureFontKey name_font = measure_font_key(nullptr, fs);
    // Besides comparing the font key, the first kept name is measured afresh in every frame. If
    // its width has moved although the key is equal, all kept widths are dropped.
    if (!(names.font == name_font) ||
        (!names.widths.empty() && names.widths[0].second >= 0 &&
         text_width_at(nullptr, fs, names.widths[0].first) != names.widths[0].second)) {
        names.font = name_font;
        names.widths.clear();
    }
    for (size_t i = 0; i < model.player_rows.size(); ++i) {
        const float name_width = kept_name_width(names, i, display_name(model.player_rows[i], g_settings.who), fs);
        label_length = std::max(label_length, prefix_width + name_width + 6);
    }
    // Labels get at most 42 % of the height, but the cap never goes below three font sizes. With
    // fs 16 and H 300 the cap is 126, so a label of 180 pixels is given 126 and shortened when
    // drawn.
    const float label_space = std::min(label_length, std::max(0.42f * H, 3.0f * fs));

    out.top_edge = origin.y + 0.3f * fs;
    // Below the columns come the icon row with a 4 pixel gap, if icons are on, then the labels,
    // with 6 pixels to spare. With origin.y 0, H 300, fs 16, label space 126 and no icons the
    // bottom edge is 168 and the top edge 4.8, so columns are 163.2 high.
    out.bottom_edge = origin.y + H - label_space - (out.icon_size > 0 ? out.icon_size + 4 : 0) - 6;
    out.column_height = out.bottom_edge - out.top_edge;
    // The negated comparison also refuses a NaN height. Rows are selected only after this test.
    if (!(out.column_height >= 3.0f * fs) || 3.0f * fs > W)
        return;
    out.fits = true;

    select_value_rows(model, g_settings.grp, g_settings.top, out.columns);
    out.gap = std::max(0.3f * fs, 3.0f);
    std::vector<RankedRow>& cols = out.columns.rows;
    // Drop columns from the low ranks upward until the rest fit; an own column stays last.
    while (cols.size() > 1) {
        const float separator = out.columns.self_appended ? 2.0f * out.gap : 0.0f;
        // Asks whether the columns fit at their least width of 1.5 font sizes. With fs 16 the gap
        // is 4.8, so ten plain columns need 10 * 28.8 - 4.8 = 283.2 and fit into 300, while eleven
        // need 312 and lose one. A wide own column has its gap weighted too, so the estimate is
        // never below the real need.
        if (!(weight_sum(out) * (1.5f * fs + out.gap) - out.gap + separator > W))
            break;
        int64_t pos = static_cast<int64_t>(cols.size()) - 1;
        // When the own row is last, the row before it goes instead. The loop runs only with at
        // least two rows, so the position stays at 0 or above.
        if (cols[static_cast<size_t>(pos)].row->is_self)
            --pos;
        if (pos < 0)
            break;
        cols.erase(cols.begin() + pos);
        const RankedRow& last = cols.back();
        // Taking out a neighbour can part the own row from the ranks before it. With the own row
        // tenth of ten (rank_index 9), dropping one leaves nine rows, 9 differs from 8, and the
        // next pass has to count the separator as well.
        out.columns.self_appended =
            last.row->is_self && last.rank_index != static_cast<int32_t>(cols.size()) - 1;
    }
    // Must follow the dropping loop, which relies on the low ranks being at the end of the list.
    reorder_value_rows(cols, out.columns.self_appended, g_settings.sort);

    const float n = static_cast<float>(cols.size());
    const float separator = out.columns.self_appended ? 2.0f * out.gap : 0.0f;
    const float weights = weight_sum(out);
    // Shares the width left after gaps and separator by weight, up to 3.4 font sizes. With fs 16
    // and W 300, ten plain columns get (300 - 43.2) / 10 = 25.68; five would get 56.16 and are
    // held at 54.4. An empty list gives 0 instead of dividing by 0.
    out.unit_width = weights > 0 ? std::min(3.4f * fs, (W - out.gap * (n - 1) - separator) / weights) : 0.0f;

    // Starting at 1 keeps scale_max above zero for the later divisions. A NaN value fails the
    // comparison and leaves the scale alone.
    double scale = 1;
    for (const RankedRow& r : cols)
        if (r.row->sort_value > scale)
            scale = r.row->sort_value;
    // Stretches the scale so that the third threshold lies at no more than 1 / 1.25 = 80 % of the
    // column height, which keeps its line on the chart even when all values are small.
    if (out.level_marks)
        scale = std::max(scale, 1.25 * model.level_thresholds[2]);
    out.scale_max = static_cast<float>(scale);
}

// [SECTION] Column chart: drawing

namespace {

// Where a fairy may hover over a column. The index seeds its phase and the colour its tint.
struct ColumnAnchor {
    ImVec2 pos;
    uint32_t index;
    uint32_t colour;
};

// The value text of a column or classic row: which number `metric` and `tab` put first.
struct MainValue {
    std::string text;
    bool per_second = false; // the text is the per-second value
};

// `dps` on the "cc" tab shows the total, and `pct` shows a percentage only on "dmg"; other pairs
// end at the total. `per_second` tells column_tooltip that the total is still missing from the
// text.
MainValue column_value_text(const PlayerRow& row, std::string_view metric, std::string_view tab)
{
    MainValue v;
    if (metric == "dps" && tab == "cc") {
        v.text = format_short_number(row.total);
    } else if (metric == "dps") {
        v.text = numf_setting() == "k" ? format_compact_value(row.per_second) : format_grouped_integer(row.per_second);
        v.per_second = true;
    } else if (metric == "pct" && tab == "dmg") {
        v.text = std::to_string(row.percent) + " %";
    } else {
        v.text = format_short_number(row.total);
    }
    return v;
}

// Everything a column's shapes and texts are drawn from besides the draw list's own state (kept
// with the geometry).
struct ColumnDrawKey {
    // Whatever changes the look of a column has to reach this key, its inputs or the column's
    // serial. A change that reaches none of them would let replay bring back the old geometry.
    float x, width, top, bottom, height, radius, value_x, value_y, label_y, mark_y[2];
    uint32_t colour, label_colour, text_colour, accent;
    KeptPieceInputs inputs;
    uint8_t picture_design, value_place, level_marks;
};

// A column's track stands still while its value moves: it is kept on its own as well.
struct TrackDrawKey {
    float x0, y0, x1, y1, radius;
    uint32_t colour;
};

// The texts of every column of one window, kept from frame to frame like the row list's: made again
// when the row, the settings they come from or a font changes.
struct CachedColumn {
    // False makes kept_column rebuild the texts whatever the other fields say.
    bool valid = false;
    std::string name; // display_name of the row
    int32_t rank_index = 0;
    double total = 0, per_second = 0;
    int32_t percent = 0;
    MainValue value;
    float value_width = 0;
    std::string full_label; // rank and name
    std::string label;      // full_label shortened to label_room
    float label_room = -1;  // below 0: not shortened yet
    float label_width = 0;
    TextLayersCache value_drawn, label_drawn;
    uint32_t serial = 0; // counts every change of the texts above, for the kept column
    // The whole column as last drawn, with what it was drawn from.
    KeptPiece<ColumnDrawKey> drawn;
    KeptPiece<TrackDrawKey> track;
    BarEaseMemo anim;    // the column at this place, last drawn
    KeptButtonId button; // and its button
};

// Holds the settings and fonts that all columns share; a change in one of them invalidates every
// column. Columns are indexed by place in the chart, not by player, so rows that change places
// rebuild their texts.
struct ColumnTextCache {
    BarTextStyle style;
    uint8_t col_rank = 0;
    int32_t who = 0;
    MeasureFontKey number_font, label_font;
    GlyphGuard number_glyphs, label_glyphs;
    std::vector<CachedColumn> columns;
    BarEaseWatch anim;
};

ColumnTextCache g_column_texts[k_max_windows]; // render thread only

// Has to run before kept_column in each frame: it makes the list long enough for the index and
// throws out texts made under other settings.
ColumnTextCache& prepare_column_texts(size_t columns, ImFont* number_font, float fs)
{
    ColumnTextCache& cache = g_column_texts[window_index()];
    const BarTextStyle style = current_bar_text_style();
    const MeasureFontKey number_key = measure_font_key(number_font, fs);
    const MeasureFontKey label_key = measure_font_key(nullptr, fs);
    bool same = cache.style == style && cache.col_rank == g_settings.col_rank && cache.who == g_settings.who &&
                cache.number_font == number_key && cache.label_font == label_key;
    // Measures the first column's texts again to notice widths that changed behind an equal font
    // key. A negative label_room means the label was not shortened yet, so its width is no
    // evidence and is skipped.
    if (same && !cache.columns.empty() && cache.columns[0].valid) {
        const CachedColumn& probe = cache.columns[0];
        same = text_width_at(number_font, fs, probe.value.text) == probe.value_width &&
               (probe.label_room < 0 || text_width_at(nullptr, fs, probe.label) == probe.label_width);
    }
    if (!same) {
        cache.style = style;
        cache.col_rank = g_settings.col_rank;
        cache.who = g_settings.who;
        cache.number_font = number_key;
        cache.label_font = label_key;
        for (CachedColumn& c : cache.columns)
            c.valid = false;
    }
    // Only ever grows, so the places beyond a shorter chart keep their texts, button and easing
    // memo for when the rows return.
    if (cache.columns.size() < columns)
        cache.columns.resize(columns);
    check_glyph_guard(cache.number_glyphs, number_font);
    check_glyph_guard(cache.label_glyphs, nullptr);
    return cache;
}

// Rebuilds the texts only when the row's name, rank or numbers differ from the kept ones. The
// label is left unshortened here, as its room is known only to the caller; kept_column_label has
// to follow before `label` and `label_width` are used.
CachedColumn& kept_column(ColumnTextCache& cache, size_t i, const RankedRow& rr, std::string_view metric,
                          std::string_view tab, ImFont* number_font, float fs)
{
    CachedColumn& c = cache.columns[i];
    const PlayerRow& row = *rr.row;
    const std::string_view name = display_name(row, g_settings.who);
    if (c.valid && c.rank_index == rr.rank_index && same_bits(c.total, row.total) &&
        same_bits(c.per_second, row.per_second) && c.percent == row.percent && c.name == name)
        return c;
    c.valid = true;
    c.name.assign(name);
    c.rank_index = rr.rank_index;
    c.total = row.total;
    c.per_second = row.per_second;
    c.percent = row.percent;
    c.value = column_value_text(row, metric, tab);
    c.value_width = text_width_at(number_font, fs, c.value.text);
    c.full_label.clear();
    if (g_settings.col_rank) {
        c.full_label = std::to_string(rr.rank_index + 1);
        c.full_label += ". ";
    }
    c.full_label += name;
    // Marks the old shortened label as stale, so kept_column_label makes it again even if the room
    // is the same.
    c.label_room = -1;
    ++c.serial;
    return c;
}

// Shortens again only when the room changes. Raising the serial changes the column's draw key, so
// geometry with the old label is not replayed.
const std::string& kept_column_label(CachedColumn& c, float room, float fs)
{
    if (c.label_room != room) {
        c.label = ellipsize_to_width(nullptr, c.full_label, room);
        ++c.serial;
        c.label_room = room;
        c.label_width = text_width_at(nullptr, fs, c.label);
    }
    return c.label;
}

void column_tooltip(const RankedRow& r, const MainValue& value, std::string_view tab)
{
    const PlayerRow& row = *r.row;
    std::string line = value.text;
    if (value.per_second)
        line += " · " + format_short_number(row.total);
    line += " · " + std::to_string(row.percent) + " %";
    // A negative compare_percent stands for no comparison and is left out; 0 is shown.
    if (row.compare_percent >= 0)
        line += " · " + std::to_string(row.compare_percent) + " %";
    std::string tip = std::to_string(r.rank_index + 1) + ". " + ellipsize_to_screen(row.name) + "\n" + line + "\n" +
                      ellipsize_to_screen(row.account) + " · " + row.spec + " · " + translate("Gruppe") + " " +
                      std::to_string(row.subgroup);
    if (tab == "taken")
        tip += "\n" + translate("Klick: welche Skills Schaden gemacht haben");
    begin_tooltip();
    draw_plain_text(tip);
    end_tooltip();
}

// `corner` 1 is square, 2 fixed at 5 pixels, 3 fully round. The rest take the design's radius, and
// 0 also caps it at 10: a picture design column 40 wide gets 10 for 0, but 20 for a value outside
// 0 to 3.
float column_radius(float w, bool picture_design)
{
    switch (g_settings.corner) {
    case 1: return 0.0f;
    case 2: return 5.0f;
    case 3: return w / 2;
    default: {
        const float r = picture_design ? w / 2 : 5.0f;
        return g_settings.corner == 0 ? std::min(r, 10.0f) : r;
    }
    }
}

// The normal column by the `bar` setting (the fairy bar in the fairy look).
void paint_column(ImDrawList* dl, ImVec2 p0, ImVec2 p1, uint32_t c, float r, const ColumnColours& colours)
{
    const float w = p1.x - p0.x, h = p1.y - p0.y;
    // The fairy look comes before the `bar` setting, whatever that holds.
    if (g_fairy_look) {
        draw_gradient_bar(dl, p0, p1, c, r, 1);
        return;
    }
    const std::string_view style = bar_setting();
    const uint32_t a = colour_alpha(c);
    const BarStyle* row = find_bar_style(style);
    if (style == "details" || style == "verlauf") {
        const bool details = style == "details";
        const uint32_t a1 = static_cast<uint32_t>((details ? 0.9f : 0.92f) * float(a));
        const float base = details ? 230.0f : 235.0f, part = details ? 0.42f : 0.45f;
        // The top is darker, and its alpha is drawn toward `base`. For "details" with alpha 100
        // the bottom has 90 and the top 90 + 140 * 0.42 = 148, so a translucent column gains
        // substance upward.
        const uint32_t top = scale_colour_rgb(c, details ? 0.58f : 0.55f,
                                              static_cast<uint32_t>(float(a1) + (base - float(a1)) * part));
        fill_rect_gradient_vertical(dl, p0, p1, with_alpha(c, a1), top, r);
        if (details) {
            dl->AddLine(ImVec2(p0.x + 0.5f, p0.y), ImVec2(p0.x + 0.5f, p1.y), 0x28ffffffu, 1.0f);
            return;
        }
    } else if (is_fixed_gradient_style(row)) {
        // The fill takes its bottom colour first, so colour_b lies at the foot and colour_a at the
        // top.
        fill_rect_gradient_vertical(dl, p0, p1, scale_alpha(row->colour_b, 0.94f), scale_alpha(row->colour_a, 0.94f), r);
        // The narrow edge is the whole rounded fill clipped to the foot, so its corners follow the
        // column's. With radius 5 it is 7 pixels high, or the full height on a shorter column.
        dl->PushClipRect(ImVec2(p0.x, p1.y - std::min(h, 0.6f * r + 4.0f)), p1, true);
        fill_rounded_rect(dl, p0, p1, c, r);
        dl->PopClipRect();
    } else {
        // Unknown style texts land here as well and go on to the sheen, because only "flach"
        // returns.
        fill_rounded_rect(dl, p0, p1, with_alpha(c, static_cast<uint32_t>(0.92f * float(a))), r); // "flach", "glanz"
        if (style == "flach")
            return;
    }
    // The sheen is inset by 1 pixel at the side and 2 at top and bottom; the size test keeps its
    // rectangle from turning inside out on tiny columns.
    if (h > 6 && w > 6)
        fill_rounded_rect(dl, ImVec2(p0.x + 1, p0.y + 2), ImVec2(p0.x + 0.42f * w, p1.y - 2), colours.sheen, r);
}

// The own column as its level picture; false when the picture is not there (the normal column then).
bool paint_picture_column(ImDrawList* dl, const ColumnChartPlan& plan, float x, float w, float h, float r,
                          uint32_t column_colour)
{
    const LiveViewModel& model = g_live_view;
    const int32_t k = plan.picture_level;
    if (k < 1 || !g_loader_api || !g_loader_api->texture_get_or_create_from_file)
        return false;
    char id[64];
    // Level and picture version are part of the id, so a picture with a new version is requested
    // under a new name instead of getting the texture held under the old one.
    std::snprintf(id, sizeof(id), "QEL_WF_%d_%lld", k,
                  static_cast<long long>(model.picture_versions[static_cast<size_t>(k - 1)]));
    LoaderTexture* tex =
        g_loader_api->texture_get_or_create_from_file(id, model.picture_paths[static_cast<size_t>(k - 1)].c_str());
    // The size test also protects the divisions below. On false the caller paints the normal
    // column, and the picture is asked for again in the next frame.
    if (!tex || tex->width == 0 || tex->height == 0 || !tex->resource)
        return false;

    const float focus = static_cast<float>(model.focus_percent[static_cast<size_t>(k - 1)]) / 100.0f;
    const float a = float(tex->width) / float(tex->height);
    const float c = w / plan.column_height;
    ImVec2 uv0(0, 0), uv1(1, 1);
    if (a > c) {
        // A picture wider than the column shows a slice c / a of its width, centred on the focus
        // but kept inside the picture. With a 1.5 and c 0.3 the slice is 0.2: focus 0.5 shows 0.4
        // to 0.6, focus 0.95 is held at 0.8 to 1.0.
        const float u = std::max(0.0f, std::min(1.0f - c / a, focus - c / (2 * a)));
        uv0.x = u;
        uv1.x = u + c / a;
    } else {
        // A picture narrower than the column's proportions keeps its full width and shows its
        // upper part: a 0.25 and c 0.5 give the top half.
        uv1.y = a / c;
    }
    const ImVec2 p0(x, plan.top_edge), p1(x + w, plan.bottom_edge);
    const float opacity = std::clamp(g_settings.opacity, 0.0f, 1.0f);
    // The whole picture is laid down faintly first, as the track of the column.
    dl->AddImageRounded(tex->resource, p0, p1, uv0, uv1, with_alpha(0xffffffu, uint32_t(opacity * 40)), r,
                        k_round_all_corners);
    if (h > 0) {
        // The strong picture uses the same corners and texture coordinates as the faint one, and
        // only the clip follows the value. That way the picture stands still while the column
        // grows over it.
        dl->PushClipRect(ImVec2(x, plan.bottom_edge - h), p1, true);
        dl->AddImageRounded(tex->resource, p0, p1, uv0, uv1, with_alpha(0xffffffu, uint32_t(opacity * 255)), r,
                            k_round_all_corners);
        dl->PopClipRect();
        // The lowest 4 pixels carry the column's usual colour, so the colour by subgroup or player
        // stays readable under the picture.
        dl->PushClipRect(ImVec2(x, plan.bottom_edge - std::min(h, 4.0f)), p1, true);
        fill_rounded_rect(dl, ImVec2(x, plan.bottom_edge - h), p1, column_colour, r);
        dl->PopClipRect();
    }
    return true;
}

void draw_column_fairies(ImDrawList* dl, const std::vector<ColumnAnchor>& anchors, float fs, float unit_width)
{
    const float t = static_cast<float>(ImGui::GetTime());
    const float size0 = std::min(1.6f * fs, unit_width);
    const float sprite = 1.95f * size0;
    // The fairies are drawn over the chart: one that would cover a value or a name at any bob of
    // its flight stays away.
    static std::vector<ScreenBox> texts; // render thread only; keeps its capacity
    texts.clear();
    collect_text_boxes(dl, texts);
    for (const ColumnAnchor& a : anchors) {
        // The two boxes are taken at the upper and lower end of the bob and joined, so the test
        // covers the whole flight. A fairy is therefore there or away for the same layout, and
        // does not flicker as it moves.
        ScreenBox box = fairy_sprite_box(ImVec2(a.pos.x, a.pos.y + 0.08f * sprite - 0.1f * size0), sprite, 0.05f, 0);
        box.max = fairy_sprite_box(ImVec2(a.pos.x, a.pos.y + 0.08f * sprite + 0.1f * size0), sprite, 0.05f, 0).max;
        if (std::any_of(texts.begin(), texts.end(), [&](const ScreenBox& text) { return box.meets(text); }))
            continue;
        // The phase comes from the column's index alone: it stays the same from frame to frame and
        // keeps neighbours from bobbing in step.
        const float phase = 2 * k_pi * float(fairy_hash(fairy_phase_seed(a.index))) / 16777215.0f;
        const ImVec2 p(a.pos.x, a.pos.y + 0.08f * sprite + 0.1f * size0 * std::sin(1.25f * t + phase));
        const float flap = smoothstep01(0.5f + 0.5f * std::cos(1.4f * k_pi * t + phase));
        draw_fairy_sprite(dl, p, sprite, flap, 0.05f * std::sin(0.9f * t + phase), 0, fairy_tint(a.colour), 1.0f);
    }
}

} // namespace

// Replaces every window's entry with a fresh one, which drops the texts, widths, kept geometry and
// easing memos together; the next chart builds them anew.
void reset_column_text_caches()
{
    for (ColumnTextCache& c : g_column_texts)
        c = ColumnTextCache();
    for (NameWidthCache& c : g_name_widths)
        c = NameWidthCache();
}

// Plans first, then handles each column from left to right: button, texts, eased height, then
// either a replay of the kept geometry or a full drawing. Returns false with nothing drawn when
// the plan does not fit.
bool draw_column_chart(const MeterPalette& palette, ImVec2 available)
{
    static ColumnChartPlan plan; // render thread only; keeps its list's capacity from frame to frame
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    plan_column_chart(g_live_view, palette, origin, available, plan);
    if (!plan.fits)
        return false;

    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float fs = plan.font_size;
    const float H = available.y;
    const std::string_view tab = tab_setting(), metric = metric_setting();
    const ColumnColours& colours = palette.picture_design ? k_picture_column_colours : k_plain_column_colours;
    const bool locked_through = g_settings.locked && g_settings.clickthru;
    const float k = bar_ease_factor();
    const float label_offset = plan.icon_size > 0 ? plan.icon_size + 4 : 0.0f;
    ImFont* number_font = g_number_font ? g_number_font : ImGui::GetFont();
    static std::vector<ColumnAnchor> anchors; // render thread only; keeps its capacity
    anchors.clear();
    static SpecTextureMemo spec_textures; // render thread only; emptied for every chart
    spec_textures.clear();
    ColumnTextCache& texts = prepare_column_texts(plan.columns.rows.size(), number_font, fs);
    begin_bar_ease_list(texts.anim);

    float x = origin.x;
    const size_t n = plan.columns.rows.size();
    for (size_t i = 0; i < n; ++i) {
        const RankedRow& rr = plan.columns.rows[i];
        const PlayerRow& row = *rr.row;
        // An own column appended out of rank order is set apart by two extra gaps, the separator
        // the plan has reserved.
        if (i + 1 == n && plan.columns.self_appended)
            x += 2 * plan.gap;
        const float w = column_weight(plan, rr) * plan.unit_width;
        if (!(w > 0))
            break;

        // The button covers column and label and has to come before the hover query, because
        // IsItemHovered asks about the last item submitted.
        ImGui::SetCursorScreenPos(ImVec2(x, plan.top_edge));
        const bool clicked =
            kept_id_button(texts.columns[i].button, row.id, "col", ImVec2(w, std::max(1.0f, H - 0.3f * fs - 2)));
        const bool hovered = ImGui::IsItemHovered();
        // Clicks do nothing in test mode or while the window is locked and click-through. On "dmg"
        // the row must also have a value to open; "taken" opens any row.
        if (clicked && !g_test_mode && !locked_through &&
            ((tab == "dmg" && (row.sort_value > 0 || row.total > 0)) || tab == "taken"))
            open_player_from_row(row.id);

        CachedColumn& kept = kept_column(texts, i, rr, metric, tab, number_font, fs);
        const MainValue& value = kept.value;
        if (hovered && !g_test_mode)
            column_tooltip(rr, value, tab);

        const float r = column_radius(w, palette.picture_design != 0);
        const ImVec2 area0(x, plan.top_edge), area1(x + w, plan.bottom_edge);

        float f = scale_fraction(row.sort_value, plan.scale_max);
        if (g_settings.anim)
            f = ease_bar_fraction(row.id, f, k, texts.columns[i].anim, texts.anim);
        float h = f * plan.column_height;
        // A column lower than twice its radius could not show its rounding, so it is raised to
        // that: radius 10 turns a height of 6 into 20. A height of 0 stays 0.
        if (h > 0 && h < 2 * r)
            h = std::min(plan.column_height, 2 * r);
        const float column_top = plan.bottom_edge - h;
        const uint32_t c = value_bar_colour(row, g_settings.bcol, palette.picture_design != 0);

        if (g_fairy_look && g_settings.fy_bbf && h > 1.2f * fs)
            anchors.push_back(ColumnAnchor{
                ImVec2(x + 0.55f * w, std::max(column_top, plan.top_edge + 0.9f * std::min(1.6f * fs, w))),
                static_cast<uint32_t>(i), c});

        // The value reads upward inside the column, or above it when it does not fit there.
        const float tw = kept.value_width;
        // The turned line spans from its pivot to one font size further right, so this centres it
        // in the column.
        const float vx = x + (w - fs) / 2;
        // Place 1 is inside, 2 above, 0 leaves the value out. A text 40 long needs a height of 52
        // to go inside; a lower column puts it 4 pixels above if it still ends below the top edge.
        const uint8_t value_place = h >= tw + 12 ? 1 : column_top - 4 - tw >= plan.top_edge ? 2 : 0;
        const float value_y = value_place == 1 ? plan.bottom_edge - 6 : column_top - 4;
        const float s = plan.bottom_edge + 4;
        const LoaderTexture* icon = g_settings.sicon && !row.spec.empty() ? spec_textures.get(row.spec) : nullptr;
        // The room runs from the label's top to 2 pixels above the end of the area, since the
        // turned text takes its length from the height.
        const std::string& label = kept_column_label(kept, origin.y + H - (s + label_offset) - 2, fs);
        const float lw = kept.label_width;
        const uint32_t label_colour = row.is_self && g_settings.hl == 2 ? colours.own_label : palette.text;
        float mark_y[2] = {0, 0};
        // Only the second and third thresholds get a line. If the third one sets the scale, its
        // line lies at 80 % of the column height.
        if (plan.level_marks)
            for (size_t m = 0; m < 2; ++m)
                mark_y[m] = plan.bottom_edge -
                            static_cast<float>(g_live_view.level_thresholds[m + 1]) * plan.column_height / plan.scale_max;

        // An unchanged column is its kept geometry; the picture column, icons and the fairy look are
        // drawn every time.
        const bool keepable = !g_fairy_look && !icon && !(plan.picture_column && row.is_self);
        if (keepable) {
            ColumnDrawKey key;
            KeptPiece<ColumnDrawKey>::zero(key);
            key.x = x;
            key.width = w;
            key.top = plan.top_edge;
            key.bottom = plan.bottom_edge;
            key.height = h;
            key.radius = r;
            key.value_x = vx;
            key.value_y = value_y;
            // The text runs upward from its pivot, so the pivot lies a label's length down and the
            // label ends just under the column or its icon.
            key.label_y = s + label_offset + lw;
            key.mark_y[0] = mark_y[0];
            key.mark_y[1] = mark_y[1];
            key.colour = c;
            key.label_colour = label_colour;
            key.text_colour = palette.text;
            key.accent = palette.accent;
            fill_kept_piece_inputs(key.inputs, fs, palette.bar_track, kept.serial, texts.label_glyphs,
                                   texts.number_glyphs, number_font, hovered, row.is_self);
            key.picture_design = palette.picture_design;
            key.value_place = value_place;
            key.level_marks = plan.level_marks ? 1 : 0;
            if (kept.drawn.replay(dl, key)) {
                // Mirrors the step at the end of the loop; without it the next column would land
                // on top of this one.
                x += w + plan.gap;
                continue;
            }
        }

        if (keepable) {
            TrackDrawKey track;
            KeptPiece<TrackDrawKey>::zero(track);
            track.x0 = area0.x;
            track.y0 = area0.y;
            track.x1 = area1.x;
            track.y1 = area1.y;
            track.radius = r;
            track.colour = palette.bar_track;
            // While the value eases, the full key differs in every frame but the track's does not,
            // so at least the track can be replayed.
            if (!kept.track.replay(dl, track)) {
                fill_rounded_rect(dl, area0, area1, palette.bar_track, r);
                kept.track.drawn(dl, 0);
            }
        } else {
            fill_rounded_rect(dl, area0, area1, palette.bar_track, r);
            kept.track.forget();
        }
        const bool picture = plan.picture_column && row.is_self &&
                             paint_picture_column(dl, plan, x, w, h, r, c);
        if (!picture && h >= 1)
            paint_column(dl, ImVec2(x, column_top), ImVec2(x + w, plan.bottom_edge), c, r, colours);

        if (plan.level_marks)
            for (const float y : mark_y)
                dl->AddLine(ImVec2(x + 3, y), ImVec2(x + w - 3, y), 0x78ffffffu, 1.0f);

        if (row.is_self && g_settings.hl == 2) {
            fill_rounded_rect(dl, area0, area1, colours.own_overlay, r);
            dl->AddRectFilled(ImVec2(x, plan.bottom_edge - 6), area1, colours.own_strip, std::min(r, 3.0f),
                              k_round_bottom_corners);
        }
        // The own outline takes the place of the hover outline. With `hl` 2 a hovered own column
        // still gets the latter.
        if (row.is_self && g_settings.hl == 1)
            outline_rounded_rect(dl, area0, area1, colours.own_outline, r, 2.0f);
        else if (hovered)
            outline_rounded_rect(dl, area0, area1, scale_alpha(palette.accent, 0.6f), r, 1.0f);

        if (value_place != 0)
            draw_rotated_text(dl, number_font, fs, ImVec2(vx, value_y), palette.text, value.text, kept.value_drawn,
                              texts.number_glyphs);

        if (icon) {
            const ImVec2 p0(x + (w - plan.icon_size) / 2, s);
            const ImVec2 p1(p0.x + plan.icon_size, p0.y + plan.icon_size);
            // A dark copy one pixel right and down serves as the icon's shadow; the icon itself is
            // tinted with the column's colour.
            dl->AddImage(icon->resource, ImVec2(p0.x + 1, p0.y + 1), ImVec2(p1.x + 1, p1.y + 1), ImVec2(0, 0),
                         ImVec2(1, 1), 0x8c000000u);
            dl->AddImage(icon->resource, p0, p1, ImVec2(0, 0), ImVec2(1, 1), c);
        }

        draw_rotated_text(dl, nullptr, fs, ImVec2(vx, s + label_offset + lw), label_colour, label, kept.label_drawn,
                          texts.label_glyphs);
        // Comes after the last shape and text of the column, so that the kept piece holds all of
        // it. A column that may not be kept forgets its old piece instead.
        if (keepable)
            kept.drawn.drawn(dl, label.size() + value.text.size());
        else
            kept.drawn.forget();

        x += w + plan.gap;
    }

    end_bar_ease_list(texts.anim);
    // The fairies come last because they look through the draw list for texts to avoid, and every
    // value and label has to be in it by then.
    if (g_fairy_look)
        draw_column_fairies(dl, anchors, fs, plan.unit_width);

    // The loop moved the cursor to each column. Going back and submitting one item of nearly the
    // full size makes the layout see the chart as a single block; the lower bounds keep that size
    // positive.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(available.x > 1 ? available.x - 1 : 1.0f, available.y > 2 ? available.y - 2 : 1.0f));
    return true;
}

// [SECTION] Rotated text

namespace {

// Turns the vertices from `first` on a quarter turn about `pivot`.
void turn_upward(ImDrawList* draw_list, int first, ImVec2 pivot)
{
    // An offset (dx, dy) becomes (dy, -dx). About the pivot (100, 200) a point 30 to the right
    // moves to (100, 170), and one 10 below moves to (110, 200). Everything from `first` on is
    // turned, so only this text's vertices may follow it.
    for (int i = first; i < draw_list->VtxBuffer.Size; ++i) {
        ImVec2& p = draw_list->VtxBuffer.Data[i].pos;
        const float dx = p.x - pivot.x, dy = p.y - pivot.y;
        p = ImVec2(pivot.x + dy, pivot.y - dx);
    }
}

void rotated_text(ImDrawList* draw_list, ImFont* font, float size, ImVec2 pivot, ImU32 colour, std::string_view text,
                  TextLayersCache* cache, GlyphGuard* guard)
{
    if (!draw_list || text.empty())
        return;
    if (!font)
        font = ImGui::GetFont();
    // Nothing may be clipped before it is turned. A single line is written unclipped and lands in
    // the draw list's current command; a text with a line break goes through AddText, which drops
    // glyphs outside the clip rectangle, so it gets one large enough.
    const bool single_line = text.find('\n') == std::string_view::npos;
    if (!single_line)
        draw_list->PushClipRect(ImVec2(-100000, -100000), ImVec2(100000, 100000), false);
    // The shadow sits left and below before the turn: right and below after it, as for upright text.
    TextLayers layers;
    // Under the turn the offset (-1, 1) becomes (1, 1), which is right and below on screen.
    text_effect_layers(font, size, pivot, colour, ImVec2(-1, 1), layers);
    layers.unclipped = true;
    // A kept text holds its vertices already turned; the pivot is the last layer's position.
    if (!cache || !replay_text_layers(draw_list, layers, text, *cache, *guard)) {
        // The start index has to be read before the layers are added, as it marks where the
        // turning and the recording begin.
        const int first = draw_list->VtxBuffer.Size;
        int quads[k_text_effect_max_layers];
        const bool recordable = add_text_layers(draw_list, layers, text, quads);
        // Turning comes before recording because a replay puts the vertices back without turning
        // them again.
        turn_upward(draw_list, first, pivot);
        if (cache && recordable)
            record_text_layers(draw_list, layers, text, first, quads, *cache, *guard);
        else if (cache)
            cache->valid = false;
    }
    if (!single_line)
        draw_list->PopClipRect();
}

} // namespace

// Lays out and turns the text on every call; suited to callers that have nowhere to keep a cache.
void draw_rotated_text(ImDrawList* draw_list, ImFont* font, float size, ImVec2 pivot, ImU32 colour,
                       std::string_view text)
{
    rotated_text(draw_list, font, size, pivot, colour, text, nullptr, nullptr);
}

// The cache belongs to one text and must live from frame to frame to be of use. The guard may be
// shared by all texts of one font, as the chart does for its numbers and its labels.
void draw_rotated_text(ImDrawList* draw_list, ImFont* font, float size, ImVec2 pivot, ImU32 colour,
                       std::string_view text, TextLayersCache& cache, GlyphGuard& guard)
{
    rotated_text(draw_list, font, size, pivot, colour, text, &cache, &guard);
}
