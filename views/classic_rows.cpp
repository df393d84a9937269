// The row list of the "classic" and picture designs: a bar per player with rank (medals for the
// best three in the picture design), icon and name at the left, the main value, the extra text and
// the comparison at the right, and the picture design's level marks across the bars.
//
// [SECTION] Texts
// [SECTION] Drawing
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/text_hash.h"
#include "core/ui_text.h"
#include "core/window_records.h"
#include "liveview/number_format.h"
#include "uikit/drawing_kit.h"
#include "uikit/image_table.h"
#include "uikit/text_look.h"
#include "views/bar_painter.h"
#include "views/bars_view.h"
#include "views/classic_rows.h"
#include "views/detail_rows.h"
#include "views/row_order.h"
#include "views/view_common.h"
#include "views/view_dispatch.h"

namespace {

#if IMGUI_VERSION_NUM >= 18200
constexpr int k_left_corners = ImDrawFlags_RoundCornersLeft;
#else
constexpr int k_left_corners = ImDrawCornerFlags_Left;
#endif

struct ClassicColours {
    uint32_t own_overlay, own_strip, own_outline, own_name;
};
constexpr ClassicColours k_picture_colours = {0x60d796ffu, 0xffd796ffu, 0xf0dca0ffu, 0xfff0dcffu};
constexpr ClassicColours k_plain_colours = {0x606ab2d8u, 0xff6ab2d8u, 0x96ffffffu, 0xffa8e4ffu};
constexpr uint32_t k_medal_colours[3] = {0xff6ed7ffu, 0xfff0e1dcu, 0xff6ea0e6u};
constexpr uint32_t k_medal_number = 0xff321428u;
constexpr uint32_t k_icon_shadow = 0x8c000000u;
constexpr uint32_t k_icon_tint = 0xebffffffu;
constexpr uint32_t k_level_mark = 0x78ffffffu;

// [SECTION] Texts

std::string per_second_text(double v)
{
    return QEL_SETTING_VIEW(numf) == "k" ? format_compact_value(v) : format_grouped_integer(v);
}

} // namespace

void classic_row_texts(const PlayerRow& row, std::string_view metric, std::string_view tab, std::string_view extra,
                       ClassicRowTexts& out)
{
    out = ClassicRowTexts();
    if (metric == "dps" && tab == "cc") {
        out.main = format_short_number(row.total);
    } else if (metric == "dps") {
        out.main = per_second_text(row.per_second);
        out.main_per_second = true;
    } else if (metric == "pct" && tab == "dmg") {
        out.main = std::to_string(row.percent) + " %";
        out.main_percent = true;
    } else {
        out.main = format_short_number(row.total);
    }
    char buf[96]; // the extra text is at most 95 characters
    buf[0] = 0;
    if (tab == "cc") {
        if (extra != "aus")
            std::snprintf(buf, sizeof buf, "%d %%", row.percent);
    } else if (out.main_percent) {
        if (extra != "aus")
            std::snprintf(buf, sizeof buf, "%s/s · %s", per_second_text(row.per_second).c_str(),
                          format_short_number(row.total).c_str());
    } else if (extra == "beides") {
        if (out.main_per_second)
            std::snprintf(buf, sizeof buf, "%s · %d %%", format_short_number(row.total).c_str(), row.percent);
        else
            std::snprintf(buf, sizeof buf, "%s/s · %d %%", per_second_text(row.per_second).c_str(), row.percent);
    } else if (extra == "pct") {
        std::snprintf(buf, sizeof buf, "%d %%", row.percent);
    }
    out.extra = buf;
    if (row.compare_percent >= 0)
        out.comparison = " · " + std::to_string(row.compare_percent) + " %";
}

namespace {

float corner_radius(float bar_height, bool picture)
{
    switch (g_settings.corner) {
    case 1: return 0.0f;
    case 2: return 5.0f;
    case 3: return bar_height / 2;
    default: return picture ? bar_height / 2 : 5.0f;
    }
}

float width_in(ImFont* font, float fs, const std::string& s)
{
    return s.empty() ? 0.0f : text_width_at(font, fs, s);
}

// How far apart the main value keeps from its share (at most as far as the design's text and dim
// text colours themselves lie apart): two shades, not one text.
constexpr double k_value_share_apart = 1.5;
// How far apart they keep at least where the whole distance would cost the share its reading on
// its pixels (a value turned black on a light bar, its share a dark grey beside it).
constexpr double k_value_share_least_apart = 1.3;

// The layers of a main value's share beside it (the dimmer text drawn from `share_colour` after the
// value drawn from `value_colour` in the shade `value`) keep apart from the value: where shading
// brings the two together on these `grounds`, the share takes the first shade on its ground's
// other side that reads on its glyphs' pixels (`cover` of their fill, as glyph_contrast counts it)
// and stands apart (a dark share beside a dark value turns light). Where none does, a shade on
// either side, apart by k_value_share_least_apart at least where it must: a value turned black on
// a light bar leaves its share a dark grey, which may still read there. Where none stands apart,
// keep_value_apart moves the value instead. share_shade_apart finds that shade (0: none), from the
// share's shade `top` as drawn so far.
uint32_t share_shade_apart(uint32_t top, uint32_t share_colour, uint32_t value, double wanted, const uint32_t* grounds,
                           int count, float cover)
{
    auto worst = [grounds, count, cover](uint32_t c) {
        double least = 99;
        for (int i = 0; i < count; ++i)
            least = std::min(least, glyph_contrast(c, grounds[i], cover));
        return least;
    };
    auto fill_reads = [grounds, count](uint32_t c) {
        for (int i = 0; i < count; ++i)
            if (colour_contrast(colour_laid_over(c, grounds[i]), grounds[i]) < k_readable_contrast + 0.05)
                return false;
        return true;
    };
    const uint32_t ground = grounds[0];
    auto lighter = [ground](uint32_t c) {
        return colour_contrast(colour_laid_over(c, ground), 0xff000000u) > colour_contrast(ground, 0xff000000u);
    };
    const bool light = lighter(top);
    const uint32_t to = light ? 0xff000000u : 0xffffffffu;
    ImU32 chosen = 0;
    for (int step = 1; step <= 20 && !chosen; ++step) {
        const ImU32 c = colour_mixed_toward(share_colour, to, step);
        if (colour_contrast(c, value) >= wanted && worst(c) >= k_readable_contrast + 0.05)
            chosen = c;
    }
    if (!chosen) {
        // Nearest its own colour first, on either side: a shade that stands apart and reads, else
        // one that reads standing apart at least, else of those the one that reads best (its fill
        // reads in any case: a shade that stands apart only by reading worse is no choice).
        const double least_apart = std::min(k_value_share_least_apart, wanted);
        int tier = -1;
        double best = -1;
        uint32_t chosen_toward = 0;
        auto stands = [&](uint32_t c) { return colour_contrast(c, value) >= least_apart && fill_reads(c); };
        for (int step = 0; step <= 20 && tier < 2; ++step)
            for (const uint32_t toward : {0xff000000u, 0xffffffffu}) {
                const ImU32 c = colour_mixed_toward(share_colour, toward, step);
                if (!stands(c))
                    continue;
                const double w = worst(c);
                const int t = w < k_readable_contrast + 0.05 ? 0 : colour_contrast(c, value) >= wanted ? 2 : 1;
                if (t > tier || (t == 0 && tier == 0 && w > best)) {
                    tier = t;
                    best = w;
                    chosen = c;
                    chosen_toward = toward;
                }
            }
        if (!chosen)
            return 0;
        // The best of them lies where standing apart ends, mostly between two of the steps: found
        // to a 255th of the rest of the way on (halving: standing apart ends once along it).
        if (tier == 0) {
            auto on = [&](int a) {
                const uint32_t over = (chosen_toward & 0x00ffffffu) | static_cast<uint32_t>(a) << 24;
                const uint32_t mixed = colour_laid_over(over, chosen);
                return (mixed & 0x00ffffffu) | (chosen & 0xff000000u);
            };
            int lo = 0, hi = 256;
            while (hi - lo > 1) {
                const int mid = (lo + hi) / 2;
                (stands(on(mid)) ? lo : hi) = mid;
            }
            if (lo > 0 && worst(on(lo)) > best)
                chosen = on(lo);
        }
    }
    return chosen;
}

void keep_share_apart(TextLayers& layers, uint32_t share_colour, uint32_t value_colour, uint32_t value,
                      const uint32_t* grounds, int count, float cover)
{
    ImU32& top = layers.colours[layers.count - 1];
    const double wanted = std::min(k_value_share_apart, colour_contrast(value_colour, share_colour));
    if (colour_contrast(top, value) >= wanted)
        return;
    // A share asks again with the same inputs every frame until its bar or its value moves, and the
    // search weighs a few hundred shades: the last answers are kept (render thread only).
    struct Kept {
        uint32_t top, share_colour, value_colour, value, cover;
        int count;
        uint32_t grounds[k_readable_grounds_max];
        uint32_t chosen;
    };
    static Kept kept[512] = {};
    uint32_t cover_bits = 0;
    static_assert(sizeof cover_bits == sizeof cover);
    std::memcpy(&cover_bits, &cover, sizeof cover);
    uint32_t chosen = 0;
    if (count > 0 && count <= k_readable_grounds_max) {
        uint32_t hash = (top * 0x9e3779b1u ^ share_colour) * 0x85ebca6bu ^ value_colour;
        hash = (hash * 0x9e3779b1u ^ value) * 0x85ebca6bu ^ cover_bits;
        for (int i = 0; i < count; ++i)
            hash = (hash ^ grounds[i]) * 0x85ebca6bu;
        Kept& slot = kept[hash >> 23];
        if (slot.count == count && slot.top == top && slot.share_colour == share_colour &&
            slot.value_colour == value_colour && slot.value == value && slot.cover == cover_bits &&
            std::equal(grounds, grounds + count, slot.grounds)) {
            chosen = slot.chosen;
        } else {
            chosen = share_shade_apart(top, share_colour, value, wanted, grounds, count, cover);
            slot = Kept{top, share_colour, value_colour, value, cover_bits, count, {}, chosen};
            std::copy(grounds, grounds + count, slot.grounds);
        }
    } else {
        chosen = share_shade_apart(top, share_colour, value, wanted, grounds, count, cover);
    }
    if (!chosen)
        return;
    const uint32_t ground = grounds[0];
    auto lighter = [ground](uint32_t c) {
        return colour_contrast(colour_laid_over(c, ground), 0xff000000u) > colour_contrast(ground, 0xff000000u);
    };
    // A dark shade goes without shadow and outline, a light one takes the effect (and the outline
    // where the effect draws none), as glyph_readable_layers gives them.
    TextLayers turned;
    const ImVec2 pos = layers.positions[layers.count - 1];
    text_effect_layers(layers.font, layers.size, pos, chosen, ImVec2(1, 1), turned);
    if (!lighter(chosen)) {
        turned.positions[0] = pos;
        turned.colours[0] = chosen;
        turned.count = 1;
    } else if (turned.count != 9) {
        outline_text_layers(layers.font, layers.size, pos, chosen, turned);
    }
    layers = turned;
}

// The main value's layers keep apart from the shade `share` of the dimmer text after it (drawn from
// `share_colour`, which cannot turn): the value goes on towards black or white, away from its
// `ground`.
void keep_value_apart(TextLayers& layers, uint32_t value_colour, uint32_t share_colour, uint32_t share, uint32_t ground)
{
    ImU32& top = layers.colours[layers.count - 1];
    const double wanted = std::min(k_value_share_apart, colour_contrast(value_colour, share_colour));
    const uint32_t to = colour_contrast(colour_laid_over(top, ground), 0xff000000u) > colour_contrast(ground, 0xff000000u)
                            ? 0xffffffffu
                            : 0xff000000u;
    const ImU32 from = top;
    for (int step = 1; step <= 20 && colour_contrast(top, share) < wanted; ++step)
        top = colour_mixed_toward(from, to, step);
}

// The ink of each visible glyph of `s` at `pos` as AddText places them (from the pen at the floored
// x), from `lefts` to `rights`; a text with a line break has none.
void glyph_inks(ImFont* font, float fs, ImVec2 pos, std::string_view s, std::vector<float>& lefts,
                std::vector<float>& rights)
{
    lefts.clear();
    rights.clear();
    if (!font)
        font = ImGui::GetFont();
    const float scale = fs / font->FontSize;
    float x = IM_FLOOR(pos.x);
    for (const char *c = s.data(), *end = s.data() + s.size(); c < end;) {
        unsigned int ch = static_cast<unsigned char>(*c);
        if (ch < 0x80)
            ++c;
        else if (c += ImTextCharFromUtf8(&ch, c, end); ch == 0)
            break;
        if (ch == '\n') {
            lefts.clear();
            rights.clear();
            return;
        }
        const ImFontGlyph* g = ch == '\r' ? nullptr : font->FindGlyph(static_cast<ImWchar>(ch));
        if (!g)
            continue;
        if (g->Visible) {
            lefts.push_back(x + g->X0 * scale);
            rights.push_back(x + g->X1 * scale);
        }
        x += g->AdvanceX * scale;
    }
}

// The part of `s` at `pos` whose glyphs have the middle of their ink from `from` to `to`, as
// glyph_inks places them (a run of shades, or the part of a text on its bar); all of `s` where it
// has a line break.
std::string_view glyphs_from_to(ImFont* font, float fs, ImVec2 pos, std::string_view s, float from, float to)
{
    if (!font)
        font = ImGui::GetFont();
    const float scale = fs / font->FontSize;
    float x = IM_FLOOR(pos.x);
    size_t first = s.size(), end = 0;
    for (const char *c = s.data(), *stop = s.data() + s.size(); c < stop;) {
        const char* const at = c;
        unsigned int ch = static_cast<unsigned char>(*c);
        if (ch < 0x80)
            ++c;
        else if (c += ImTextCharFromUtf8(&ch, c, stop); ch == 0)
            break;
        if (ch == '\n')
            return s;
        const ImFontGlyph* g = ch == '\r' ? nullptr : font->FindGlyph(static_cast<ImWchar>(ch));
        if (!g)
            continue;
        const float middle = x + 0.5f * (g->X0 + g->X1) * scale;
        if (g->Visible && middle >= from && middle < to) {
            first = std::min(first, static_cast<size_t>(at - s.data()));
            end = static_cast<size_t>(c - s.data());
        }
        x += g->AdvanceX * scale;
    }
    return first < end ? s.substr(first, end - first) : std::string_view();
}

// At most this many runs of glyphs in shades of their own on one bar.
constexpr int k_shade_runs_max = 6;

// Everything a text's runs of shades on a gradient bar are made from (the text itself by its hash
// and length): a text drawn again from the same takes its kept runs, which the search along its
// glyphs would only find again. Laid out without padding, compared as bytes.
struct ShadeRunsKey {
    const void* font;
    uint64_t text_hash;
    uint32_t text_size;
    float x, y, w, fs, bar_x0, bar_w;
    uint32_t on_bar, beside, fill_start, fill_end, track, sheen, overlay, value, share, plain, text, dim_text;
    int32_t tfx;
    uint32_t fairy;
};
static_assert(sizeof(ShadeRunsKey) == 2 * sizeof(uint64_t) + 22 * sizeof(uint32_t), "a key without padding");

struct KeptShadeRuns {
    ShadeRunsKey key;
    bool valid = false;
    int run_count = 0;
    float cuts[k_shade_runs_max - 1] = {};
    TextLayers runs[k_shade_runs_max];
};

// What one row shows and how wide it is, measured before the list decides its columns.
struct RowMeasure {
    ClassicRowTexts texts;
    std::string s;            // the narrow layout's " · n %"
    float wE = 0, wC = 0, wM = 0, wS = 0;
    float lead = 0;           // from the row's left to the name: rank and icon
    float rank_w = 0;         // the rank's text or medal
    const LoaderTexture* icon = nullptr;
    std::string_view name;
    float name_w = 0;
};

} // namespace

// [SECTION] Drawing

void draw_classic_rows(const MeterPalette& palette)
{
    const LiveViewModel& model = g_live_view;
    const float fs = ImGui::GetFontSize();
    const std::string_view tab = QEL_SETTING_VIEW(tab), metric = QEL_SETTING_VIEW(metric);
    const std::string_view scope = QEL_SETTING_VIEW(scope), extra = QEL_SETTING_VIEW(extra);
    const bool picture = palette.picture_design != 0;
    const bool level_marks = picture && metric == "dps" && tab == "dmg" && scope != "phase";

    static ValueRowSelection chosen; // render thread only; keeps its capacity
    select_value_rows(chosen);
    reorder_value_rows(chosen.rows, chosen.self_appended);
    double scale = 1;
    for (const RankedRow& r : chosen.rows)
        scale = std::max(scale, r.row->sort_value);
    if (level_marks)
        scale = std::max(scale, 1.25 * model.level_thresholds[2]);

    if (model.player_rows.empty()) {
        draw_dim_text(palette, tab == "taken" ? "Noch kein erlittener Schaden."
                               : tab == "cc"  ? "Noch kein Breakbar-Schaden."
                                              : "Noch kein Schaden auf den Boss.");
        return;
    }
    const float k = bar_ease_factor();
    const float row_h = fs * g_settings.rowh;
    const float bar_h = row_h - 3;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float gap = g_settings.crowgap >= 0 ? static_cast<float>(g_settings.crowgap)
                                              : static_cast<float>(static_cast<int>(style.ItemSpacing.y) + 3);
    const float pitch = std::max(1.0f, row_h - 3 + gap);
    const float r = corner_radius(bar_h, picture);
    const ClassicColours& own = picture ? k_picture_colours : k_plain_colours;
    ImFont* number_font = g_number_font ? g_number_font : ImGui::GetFont();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const bool clicks_off = locked_click_through();
    static SpecTextureMemo spec_textures; // render thread only
    spec_textures.clear();
    std::string cut_name;
    const std::string group_word = translate("Gruppe");
    const size_t n = chosen.rows.size();

    // The list's columns: every row measured first, so that the numbers of all rows stand in the
    // same columns and one layout (wide or narrow) holds for the whole list.
    static std::vector<RowMeasure> measures; // render thread only; keeps its capacity
    measures.resize(n);
    float maxE = 0, maxC = 0, maxM = 0, maxS = 0;
    bool any_beside = false;
    for (size_t i = 0; i < n; ++i) {
        const RankedRow& rr = chosen.rows[i];
        RowMeasure& m = measures[i];
        classic_row_texts(*rr.row, metric, tab, extra, m.texts);
        m.s.clear();
        if (!m.texts.main_percent && extra != "aus")
            m.s = " · " + std::to_string(rr.row->percent) + " %";
        m.wE = width_in(number_font, fs, m.texts.extra);
        m.wC = width_in(number_font, fs, m.texts.comparison);
        m.wM = width_in(number_font, fs, m.texts.main);
        m.wS = width_in(number_font, fs, m.s);
        maxE = std::max(maxE, m.wE);
        maxC = std::max(maxC, m.wC);
        maxM = std::max(maxM, m.wM);
        maxS = std::max(maxS, m.wS);
        any_beside = any_beside || !m.texts.extra.empty() || !m.texts.comparison.empty();
        m.lead = 10;
        m.rank_w = 0;
        if (g_settings.col_rank) {
            const bool medal = picture && rr.rank_index <= 2;
            m.rank_w = medal ? 0.96f * fs : ImGui::CalcTextSize((std::to_string(rr.rank_index + 1) + ".").c_str()).x;
            m.lead += m.rank_w + (medal ? 6 : 5);
        }
        m.icon = g_settings.sicon && !rr.row->spec.empty() ? spec_textures.get(rr.row->spec) : nullptr;
        if (m.icon)
            m.lead += 1.15f * fs + 5;
        m.name = display_name(*rr.row, g_settings.who);
        m.name_w = text_width_at(nullptr, fs, m.name);
    }
    const float avail = ImGui::GetContentRegionAvail().x;
    const float W = g_image_panel_width > 0 && g_image_panel_width < avail ? g_image_panel_width : avail;
    // Relative to the row's left edge: the comparison column, the right edge of the main values.
    const float cmp_x = W - 10 - maxC;
    const float wide_main_right = any_beside ? cmp_x - maxE - 8 : cmp_x;
    // Wide (the extra column and the comparison) when every name keeps, 60 pixels before the
    // numbers, the room the narrow layout gives it.
    bool wide = true;
    for (const RowMeasure& m : measures) {
        const float room = wide_main_right - maxM - 60 - 5 - 1 - m.lead;
        if (!name_keeps_its_room(m.name_w, W - 10 - maxM - 8 - m.lead, room, fs))
            wide = false;
    }
    bool show_s = !wide;
    if (!wide)
        for (const RowMeasure& m : measures)
            if (m.s.empty() || !(W - 10 - maxS - maxM - 8 > m.lead + m.name_w + 5))
                show_s = false;
    const float main_right = wide ? wide_main_right : W - 10 - (show_s ? maxS : 0.0f);

    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(style.ItemSpacing.x, 0.0f));
    for (size_t i = 0; i < n; ++i) {
        const RankedRow& rr = chosen.rows[i];
        const PlayerRow& row = *rr.row;
        const RowMeasure& m = measures[i];
        if (i + 1 == n && chosen.self_appended)
            ImGui::Dummy(ImVec2(1, 3));
        ImGui::PushID(row.id.data(), row.id.data() + row.id.size());
        const ImVec2 p = ImGui::GetCursorScreenPos();
        const bool clicked = ImGui::InvisibleButton("row", ImVec2(std::max(1.0f, W), pitch));
        const bool hovered = item_hovered_for_tooltip();
        const float x0 = p.x, y0 = p.y, bottom = y0 + bar_h, right = x0 + W;
        if (clicked && !g_test_mode && !clicks_off && ((tab == "dmg" && (row.sort_value > 0 || row.total > 0)) || tab == "taken"))
            open_player_from_row(row.id);
        if (hovered && !g_test_mode) {
            std::string tip = ellipsize_to_screen(row.name) + "\n" + ellipsize_to_screen(row.account) + " · " + row.spec +
                              " · " + group_word + " " + std::to_string(row.subgroup);
            if (tab == "taken")
                tip += "\n" + translate("Klick: welche Skills Schaden gemacht haben");
            begin_tooltip();
            draw_plain_text(tip);
            end_tooltip();
        }
        float f = 0;
        {
            const double q = row.sort_value / scale;
            f = q > 0 ? (q >= 1 ? 1.0f : static_cast<float>(q)) : 0.0f;
        }
        if (g_settings.anim)
            f = ease_bar_fraction(row.id, f, k);
        if (!ImGui::IsItemVisible()) { // out of sight: the animation goes on, nothing is drawn
            ImGui::PopID();
            continue;
        }

        // Where the numbers stand: the main value right-aligned in its column, the extra text
        // right-aligned before the comparison column (wide), or " · n %" at the right (narrow).
        // (The main value alone always shows, over the name where it must, but never on the icon.)
        const float main_x = std::max(x0 + main_right - m.wM, x0 + m.lead);
        const float extra_x = x0 + cmp_x - m.wE;
        const float s_x = right - 10 - m.wS;
        // A name that would run into the numbers is cut to the room the list's layout leaves it.
        std::string_view name = m.name;
        float name_w = m.name_w;
        const float room = wide ? main_right - maxM - 60 - 5 - 1 - m.lead : main_right - maxM - 8 - m.lead;
        const bool whole_name = !(name_w > room);
        if (!whole_name) {
            cut_name = ellipsize_to_width(nullptr, name, std::max(0.0f, room));
            name = cut_name;
            name_w = text_width_at(nullptr, fs, name);
        }
        const float name_x = x0 + m.lead;
        // The class name after a whole name, where it fits before the numbers; a cut name has none.
        const float limit = wide ? main_x - 8 : main_x - 10;
        float spec_w = 0;
        if (g_settings.col_spec && !row.spec.empty() && whole_name) {
            const float wP = ImGui::CalcTextSize(row.spec.data(), row.spec.data() + row.spec.size()).x;
            if (limit > name_x + name_w + 5 + wP)
                spec_w = wP;
        }
        // The level marks keep clear of every text of the row: rank, name, class name and numbers.
        auto crosses_a_number = [&](float x) {
            auto in = [x](float a, float w) { return w > 0 && x >= a - 4 && x <= a + w + 4; };
            if (in(main_x, m.wM) || in(x0 + 10, m.rank_w) || in(name_x, name_w) || in(name_x + name_w + 5, spec_w))
                return true;
            if (wide)
                return (!m.texts.extra.empty() && in(extra_x, m.wE)) ||
                       (!m.texts.comparison.empty() && in(x0 + cmp_x, m.wC));
            return show_s && in(s_x, m.wS);
        };

        fill_rounded_rect(dl, p, ImVec2(right, bottom), palette.bar_track, r);
        float b = f * W;
        if (b > 0 && b < 2 * r)
            b = 2 * r;
        const uint32_t colour = value_bar_colour(row, g_settings.bcol, picture);
        if (b > 0)
            draw_styled_bar(dl, p, ImVec2(x0 + b, bottom), colour, r, picture ? 1 : 0);
        if (level_marks)
            for (const double wt : {model.level_thresholds[1], model.level_thresholds[2]}) {
                const float x = x0 + static_cast<float>(wt / scale) * W;
                if (!crosses_a_number(x))
                    dl->AddLine(ImVec2(x, y0 + 6), ImVec2(x, bottom - 6), k_level_mark, 1.0f);
            }
        if (row.is_self && g_settings.hl == 2) {
            fill_rounded_rect(dl, p, ImVec2(right, bottom), own.own_overlay, r);
            dl->AddRectFilled(p, ImVec2(x0 + 6, bottom), own.own_strip, std::min(r, 3.0f), k_left_corners);
        }
        if (row.is_self && g_settings.hl == 1)
            outline_rounded_rect(dl, p, ImVec2(right, bottom), own.own_outline, r, 2.0f);
        else if (hovered)
            outline_rounded_rect(dl, p, ImVec2(right, bottom), scale_alpha(palette.accent, 0.6f), r, 1.0f);

        const float ty = y0 + (bar_h - fs) / 2;
        float tx = x0 + 10;
        // What lies under the row at `x`: the bar, whose gradient (in some styles) changes along it
        // and whose sheen lies under the upper part of a text (`sheened`), or the track beyond its
        // end, over the body; the own row's overlay over both.
        const uint32_t track = colour_laid_over(palette.bar_track, body_colour_at(palette, 0.5f));
        const float bar_end = x0 + b;
        const bool overlaid = row.is_self && g_settings.hl == 2;
        const uint32_t sheen = b > 6 ? styled_bar_sheen(picture ? 1 : 0) : 0u;
        const StyledBarFill fill = styled_bar_fill(colour);
        auto ground_at = [&](float x, bool sheened) {
            uint32_t g = track;
            if (b > 0 && x < bar_end) {
                g = colour_laid_over(fill.at((x - x0) / std::max(1.0f, b)), track);
                if (sheened && sheen != 0 && x >= x0 + 2 && x < bar_end - 2)
                    g = colour_laid_over(sheen, g);
            }
            return overlaid ? colour_laid_over(own.own_overlay, g) : g;
        };
        // Each text in the shade that reads right under every glyph of it, at both its ends and
        // between them; where the bar ends under a text, each side in its own shade (`on_bar` and
        // `beside` from their own colours), the glyph there in both, cut at the bar's end. Returns
        // the shade of the text's start.
        struct Look {
            bool plain = false;     // without the text effect
            uint32_t value = 0;     // a share: the shade of the main value it follows
            uint32_t share = 0;     // a main value: the shade of the share after it
            bool draw = true;       // false: only the shade
        };
        auto text_over = [&](ImFont* font, ImVec2 pos, float w, uint32_t on_bar, uint32_t beside, std::string_view s,
                             const Look& look) -> uint32_t {
            // What its glyphs show of a shade on their pixels: the shades aim at that, not at the fill.
            const ShadedText shaded(font, fs, s);
            const float cover = shaded_text_coverage();
            // The layers of the part of the text from `from` to `to`; with `check`, whether their top
            // colour reads on every ground sampled there.
            auto layers_for = [&](float from, float to, uint32_t c, TextLayers& layers, bool check = false) -> bool {
                uint32_t grounds[k_readable_grounds_max];
                constexpr int k_places = k_readable_grounds_max / 2;
                for (int place = 0; place < k_places; ++place) {
                    const float x = from + (to - from - 0.5f) * static_cast<float>(place) / (k_places - 1);
                    grounds[2 * place] = ground_at(x, false);
                    // (The sheen stops short of the bar's end, where a gradient may be lightest.)
                    grounds[2 * place + 1] = ground_at(std::max(from, std::min(x, bar_end - 2.5f)), true);
                }
                // A part of the text (a run, or the part on the bar) reads as its own glyphs show:
                // a run of two glyphs reaches less than the whole name.
                std::optional<ShadedText> part;
                if (from > pos.x || to < pos.x + w)
                    part.emplace(font, fs, glyphs_from_to(font, fs, pos, s, from, to));
                const float part_cover = part ? shaded_text_coverage() : cover;
                if (look.plain) {
                    layers.font = font;
                    layers.size = fs;
                    layers.positions[0] = pos;
                    layers.colours[0] = readable_colour_on_all(c, grounds, k_readable_grounds_max, part_cover);
                    layers.count = 1;
                } else {
                    glyph_readable_layers(font, fs, pos, c, grounds, k_readable_grounds_max, layers);
                }
                if (look.value)
                    keep_share_apart(layers, c, palette.text, look.value, grounds, k_readable_grounds_max, part_cover);
                if (look.share)
                    keep_value_apart(layers, c, palette.dim_text, look.share, grounds[0]);
                if (!check)
                    return true;
                // Whether one shade serves the whole part is asked of the fill, as the cuts are
                // chosen: a shade reaching the aim on a small glyph's pixels is often none at all,
                // and cuts chosen on them would follow the gradient from glyph to glyph.
                auto fill_reads = [&grounds](uint32_t shade) {
                    for (const uint32_t g : grounds)
                        if (colour_contrast(colour_laid_over(shade, g), g) < k_readable_contrast + 0.05)
                            return false;
                    return true;
                };
                return fill_reads(layers.colours[layers.count - 1]) ||
                       fill_reads(readable_colour_on_all(c, grounds, k_readable_grounds_max, 1.0f));
            };
            if (s.empty())
                return 0u;
            const bool divided = b > 0 && bar_end > pos.x && bar_end < pos.x + w;
            const bool starts_on_bar = b > 0 && pos.x < bar_end;
            // The part on the bar, from the text's start to the bar's end or the text's end.
            const float bar_part_end = divided ? bar_end : pos.x + w;
            // Runs of glyphs, each in its own shade, where a gradient under the text (light at one
            // end, dark at the other) leaves no one shade that reads on all of the bar's part: each
            // run goes on as far as one shade reads under its glyphs, and is cut halfway between two
            // glyphs (the last two shades drawn as one divided text, as at the bar's end).
            static TextLayers runs[k_shade_runs_max]; // render thread only
            float cuts[k_shade_runs_max - 1];
            int run_count = 1;
            const uint32_t first = starts_on_bar ? on_bar : beside;
            // (A bar of one colour is the same under the whole text: no cut would help there.)
            const bool gradient = starts_on_bar && fill.start != fill.end;
            // The runs a text over a gradient took in an earlier frame, by its inputs.
            static KeptShadeRuns kept[512]; // render thread only
            KeptShadeRuns* slot = nullptr;
            ShadeRunsKey key{};
            bool kept_runs = false;
            if (gradient) {
                key = ShadeRunsKey{font ? font : ImGui::GetFont(), fnv1a64(s), static_cast<uint32_t>(s.size()),
                                   pos.x, pos.y, w, fs, x0, b, on_bar, beside, fill.start, fill.end, track, sheen,
                                   overlaid ? own.own_overlay : 0u, look.value, look.share, look.plain ? 1u : 0u,
                                   palette.text, palette.dim_text, g_settings.tfx, g_fairy_look};
                slot = &kept[(key.text_hash ^ static_cast<uint64_t>(std::lround(pos.y)) * 0x9e3779b97f4a7c15ull) >> 55];
                kept_runs = slot->valid && std::memcmp(&slot->key, &key, sizeof key) == 0;
                if (kept_runs) {
                    run_count = slot->run_count;
                    std::copy(slot->cuts, slot->cuts + run_count - 1, cuts);
                    std::copy(slot->runs, slot->runs + run_count, runs);
                }
            }
            if (!kept_runs && !layers_for(pos.x, bar_part_end, first, runs[0], gradient) && gradient) {
                static std::vector<float> lefts, rights; // render thread only; keep their capacity
                glyph_inks(font, fs, pos, s, lefts, rights);
                size_t on_bar_glyphs = 0;
                while (on_bar_glyphs < lefts.size() && lefts[on_bar_glyphs] + rights[on_bar_glyphs] < 2 * bar_part_end)
                    ++on_bar_glyphs;
                // What lies under a glyph's ink: at both its ends, with the sheen and without.
                auto grounds_under = [&](size_t glyph, uint32_t* out) {
                    out[0] = ground_at(lefts[glyph], false);
                    out[1] = ground_at(rights[glyph], false);
                    out[2] = ground_at(std::min(lefts[glyph], bar_end - 2.5f), true);
                    out[3] = ground_at(std::min(rights[glyph], bar_end - 2.5f), true);
                };
                float from = pos.x;
                size_t start = 0;
                run_count = 0;
                while (on_bar_glyphs > 1 && run_count + 1 < k_shade_runs_max) {
                    uint32_t grounds[8]; // under the run's first glyph, then under a glyph further on
                    uint32_t* const far_grounds = grounds + 4;
                    grounds_under(start, grounds);
                    // (Measured on the fill: layers_for then aims each run's own shade at its pixels.)
                    uint32_t shade = readable_colour_on_all(on_bar, grounds, 4, 1.0f);
                    auto worst_under = [&](size_t glyph) {
                        grounds_under(glyph, far_grounds);
                        double least = 99;
                        for (int at = 0; at < 4; ++at)
                            least = std::min(least, colour_contrast(colour_laid_over(shade, far_grounds[at]),
                                                                    far_grounds[at]));
                        return least;
                    };
                    // (Where no shade reads under the first glyph, the best one goes on while it
                    // reads no worse.)
                    const double wanted = std::min(k_readable_contrast + 0.05, worst_under(start));
                    auto reads_under = [&](size_t glyph) { return worst_under(glyph) >= wanted; };
                    // The first glyph a shade does not read under; the ground lightens or darkens
                    // steadily along the bar, so halving finds it. Then the shade that reads under
                    // both the first glyph and that one, where there is one, goes on further (a
                    // lighter or darker shade in one run rather than a run for each step of it).
                    size_t next = start + 1;
                    for (;;) {
                        for (size_t hi = on_bar_glyphs; next < hi;) {
                            const size_t mid = (next + hi) / 2;
                            if (reads_under(mid))
                                next = mid + 1;
                            else
                                hi = mid;
                        }
                        if (next >= on_bar_glyphs)
                            break;
                        grounds_under(next, far_grounds);
                        const uint32_t further = readable_colour_on_all(on_bar, grounds, 8, 1.0f);
                        const uint32_t kept_shade = shade;
                        shade = further;
                        if (!(reads_under(start) && reads_under(next))) {
                            shade = kept_shade;
                            break;
                        }
                        ++next;
                    }
                    if (next >= on_bar_glyphs)
                        break;
                    const float cut = 0.5f * (rights[next - 1] + lefts[next]);
                    layers_for(from, cut, on_bar, runs[run_count]);
                    from = cuts[run_count++] = cut;
                    start = next;
                }
                layers_for(from, bar_part_end, on_bar, runs[run_count++]);
                slot->key = key;
                slot->valid = true;
                slot->run_count = run_count;
                std::copy(cuts, cuts + run_count - 1, slot->cuts);
                std::copy(runs, runs + run_count, slot->runs);
            }
            TextLayers& last = runs[run_count - 1];
            if (look.draw) {
                // The last two shades in one drawing, divided where the one meets the other (the
                // bar's end, else the last cut); the runs before them each in a clip of its own.
                static TextLayers after_bar; // render thread only
                const TextLayers* pair_left = &last;
                const TextLayers* pair_right = nullptr;
                float pair_split = 0;
                int clipped = run_count - 1;
                if (divided) {
                    layers_for(bar_end, pos.x + w, beside, after_bar);
                    pair_right = &after_bar;
                    pair_split = bar_end;
                } else if (run_count > 1) {
                    pair_left = &runs[run_count - 2];
                    pair_right = &last;
                    pair_split = cuts[run_count - 2];
                    clipped = run_count - 2;
                }
                const ImVec2 clip_lo = dl->GetClipRectMin(), clip_hi = dl->GetClipRectMax();
                for (int run = 0; run < clipped; ++run) {
                    const float from = run == 0 ? clip_lo.x : cuts[run - 1];
                    dl->PushClipRect(ImVec2(from, clip_lo.y), ImVec2(cuts[run], clip_hi.y), true);
                    add_text_layers(dl, runs[run], s, nullptr);
                    dl->PopClipRect();
                }
                if (clipped > 0)
                    dl->PushClipRect(ImVec2(cuts[clipped - 1], clip_lo.y), clip_hi, true);
                if (pair_right)
                    add_split_text_layers(dl, *pair_left, *pair_right, pair_split, s);
                else
                    add_text_layers(dl, last, s, nullptr);
                if (clipped > 0)
                    dl->PopClipRect();
            }
            return runs[0].colours[runs[0].count - 1];
        };
        auto text_at = [&](ImFont* font, float x, float w, uint32_t c, std::string_view s, const Look& look = Look()) {
            return text_over(font, ImVec2(x, ty), w, c, c, s, look);
        };
        if (g_settings.col_rank) {
            char rank[16];
            std::snprintf(rank, sizeof rank, "%d", rr.rank_index + 1);
            if (picture && rr.rank_index <= 2) {
                const ImVec2 c(tx + 0.48f * fs, y0 + bar_h / 2);
                dl->AddCircleFilled(c, 0.48f * fs, k_medal_colours[rr.rank_index], 16);
                const ImVec2 sz = ImGui::CalcTextSize(rank);
                dl->AddText(ImVec2(c.x - sz.x / 2, c.y - sz.y / 2), k_medal_number, rank);
            } else {
                const std::string shown = std::string(rank) + ".";
                text_at(nullptr, tx, text_width_at(nullptr, fs, shown), palette.text, shown);
            }
        }
        if (m.icon) {
            const float s = 1.15f * fs, iy = y0 + (bar_h - s) / 2;
            tx = x0 + m.lead - s - 5;
            dl->AddImage(m.icon->resource, ImVec2(tx + 1, iy + 1), ImVec2(tx + 1 + s, iy + 1 + s), ImVec2(0, 0),
                         ImVec2(1, 1), k_icon_shadow);
            dl->AddImage(m.icon->resource, ImVec2(tx, iy), ImVec2(tx + s, iy + s), ImVec2(0, 0), ImVec2(1, 1),
                         k_icon_tint);
        }
        tx = x0 + m.lead;

        text_at(nullptr, tx, name_w, row.is_self && g_settings.hl == 2 ? own.own_name : palette.text, name);
        const float name_end = tx + name_w + 5;
        // The main value and the dimmer text after it stay two shades: the share turns where the two
        // meet, else the value goes on.
        const std::string_view share = wide ? std::string_view(m.texts.extra) : show_s ? std::string_view(m.s) : std::string_view();
        const float share_x = wide ? extra_x : s_x, share_w = wide ? m.wE : m.wS;
        Look value_look;
        if (!share.empty()) {
            Look probe;
            probe.draw = false;
            probe.value = text_at(number_font, main_x, m.wM, palette.text, m.texts.main, probe);
            value_look.share = text_at(number_font, share_x, share_w, palette.dim_text, share, probe);
        }
        Look share_look;
        share_look.value = text_at(number_font, main_x, m.wM, palette.text, m.texts.main, value_look);
        text_at(number_font, share_x, share_w, palette.dim_text, share, share_look);
        if (wide)
            text_at(number_font, x0 + cmp_x, m.wC, comparison_colour(row.compare_percent, palette.text),
                    m.texts.comparison);
        // The class name plainly: on the bar from the light text, beside it from the dim one.
        if (spec_w > 0)
            text_over(nullptr, ImVec2(name_end, ty + 1), spec_w, palette.text, scale_alpha(palette.dim_text, 0.9f), row.spec,
                      Look{true});
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
}
