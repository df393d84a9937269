// The row list of the table designs and its top-skills tooltip.
//
// [SECTION] Bar animation
// [SECTION] Row geometry and texts
// [SECTION] Row text cache
// [SECTION] Top-skills tooltip state
// [SECTION] On-demand link
// [SECTION] Top-skills tooltip
// [SECTION] Fairies
// [SECTION] Drawing
#include "views/detail_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <imgui.h>

#include "core/loader_api.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "core/view_services.h"
#include "core/window_records.h"
#include "liveview/live_view_parser.h"
#include "liveview/live_view_writer.h"
#include "liveview/number_format.h"
#include "liveview/view_request.h"
#include "platform/clock.h"
#include "services/companion_link.h"
#include "uikit/design_art.h"
#include "uikit/drawing_kit.h"
#include "uikit/image_table.h"
#include "uikit/text_look.h"
#include "uikit/vector_icons.h"
#include "views/bar_painter.h"
#include "views/bars_view.h"
#include "views/kept_pieces.h"
#include "views/view_common.h"
#include "views/view_dispatch.h"

namespace {

std::string_view setting_text(const char* buffer, size_t size) { return std::string_view(buffer, strnlen(buffer, size)); }
#define QEL_SETTING_TEXT(field) setting_text(g_settings.field, sizeof(g_settings.field))

#if IMGUI_VERSION_NUM >= 18200
constexpr int k_round_left_corners = ImDrawFlags_RoundCornersLeft;
#else
constexpr int k_round_left_corners = ImDrawCornerFlags_Left;
#endif
constexpr int k_table_fit_contents = ImGuiTableFlags_SizingFixedFit; // the same name in 1.80 and 1.86

constexpr float k_pi = 3.14159265358979f;

// Colours of the list (0xAABBGGRR).
constexpr uint32_t k_icon_cell_fairy = 0x6e642846u;
constexpr uint32_t k_icon_cell_fairy_outline = 0x96f5dcffu;
constexpr uint32_t k_icon_cell_plain = 0x96000000u;
constexpr uint32_t k_own_overlay = 0x4640ccffu;
constexpr uint32_t k_own_strip = 0xff40ccffu;
constexpr uint32_t k_own_outline = 0xaaffffffu;
constexpr uint32_t k_hover_outline = 0xc88ce6ffu;
constexpr uint32_t k_own_name = 0xffa8e4ffu;
constexpr uint32_t k_inline_icon_tint = 0xebffffffu;
const ImVec4 k_rank_gold(1.0f, 0.8f, 0.251f, 1.0f);

const LoaderTexture* spec_texture(const std::string& spec)
{
    if (spec.empty())
        return nullptr;
    const LoaderTexture* tex = get_image_texture(k_spec_image_table, k_spec_image_count, k_spec_image_prefix, spec.c_str());
    return tex && tex->resource ? tex : nullptr;
}

} // namespace

// [SECTION] Bar animation

namespace {

// Counts every fraction eased into each window's map: a list's memos hold only while it stands.
uint64_t g_bar_anim_writes[k_max_windows] = {}; // render thread only

float eased(float shown, float target, float k) { return shown + (target - shown) * k; }

bool same_fraction(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

const void* first_bar_anim_entry() { return g_bar_anim.empty() ? nullptr : &*g_bar_anim.begin(); }

} // namespace

float ease_bar_fraction(std::string_view agent_id, float target, float k)
{
    ++g_bar_anim_writes[window_index()];
    auto it = g_bar_anim.find(agent_id);
    if (it == g_bar_anim.end()) {
        g_bar_anim.emplace(std::string(agent_id), target);
        return target;
    }
    it->second = eased(it->second, target, k);
    return it->second;
}

void begin_bar_ease_list(BarEaseWatch& watch)
{
    watch.holds = watch.noted && watch.writes == g_bar_anim_writes[window_index()] &&
                  watch.size == g_bar_anim.size() && watch.first == first_bar_anim_entry();
}

void end_bar_ease_list(BarEaseWatch& watch)
{
    watch.noted = true;
    watch.writes = g_bar_anim_writes[window_index()];
    watch.size = g_bar_anim.size();
    watch.first = first_bar_anim_entry();
}

float ease_bar_fraction(std::string_view agent_id, float target, float k, BarEaseMemo& memo, const BarEaseWatch& watch)
{
    // Held memos: the map holds memo.shown for this bar (nothing was eased since the list began, so
    // not even a second bar of the same player), and easing would store it again.
    if (watch.holds && watch.writes == g_bar_anim_writes[window_index()] && memo.valid && memo.agent_id == agent_id &&
        same_fraction(eased(memo.shown, target, k), memo.shown))
        return memo.shown;
    memo.shown = ease_bar_fraction(agent_id, target, k);
    memo.agent_id.assign(agent_id);
    memo.valid = true;
    return memo.shown;
}

// [SECTION] Row geometry and texts

TableRowGeometry table_row_geometry(float font_size)
{
    TableRowGeometry g;
    g.bar_height = std::floor(g_settings.drowh * font_size);
    g.pitch = g.bar_height + static_cast<float>(g_settings.rowgap);
    g.icon_cell = g_settings.sicon && g_settings.sicpos == 0;
    g.inline_icon = g_settings.sicon && g_settings.sicpos == 1;
    if (g_settings.corner == 2)
        g.radius = 3.0f;
    else if (g_settings.corner == 3)
        g.radius = g.bar_height / 2;
    else
        g.radius = g_fairy_look ? std::min(0.28f * g.bar_height, 5.0f) : 0.0f;
    return g;
}

void build_table_row_texts(const RankedRow& row, double total_base, double top_base, TableRowTexts& out)
{
    out.label.clear();
    if (g_settings.col_rank) {
        out.label += std::to_string(row.rank_index + 1);
        out.label += ". ";
    }
    out.label += display_name(*row.row, g_settings.who);
    out.primary_size = format_bar_value_text(*row.row, total_base, top_base, out.value);
    out.comparison.clear();
    if (row.row->compare_percent >= 0) {
        out.comparison += "  ";
        out.comparison += std::to_string(row.row->compare_percent);
        out.comparison += " %";
    }
}

uint32_t comparison_colour(int32_t compare_percent, uint32_t text_colour)
{
    if (compare_percent < 75)
        return 0xff708affu;
    if (compare_percent >= 100)
        return 0xff9cdc6fu;
    return text_colour;
}

// [SECTION] Row text cache
// Formatting, measuring and shortening the texts of 50 rows cost more than the rest of the list,
// and their glyph vertices most of what is left, while they change only when the model, a setting
// or a font does: a new model comes with a parse, a few times a second at most, while the list is
// drawn every frame. So every window keeps its rows' texts, each with what it was made from, and the
// vertices they were last drawn with (kept texts, uikit/drawing_kit.h), and makes them again only
// when that differs.

namespace {

// Everything a row's shapes and texts are drawn from besides the draw list's own state (kept with
// the geometry).
struct RowDrawKey {
    float x0, y0, width, height, xs, bar, radius, text_x, text_y, value_x, comparison_x;
    uint32_t row_colour, bar_colour, name_colour, value_colour, comparison_colour;
    KeptPieceInputs inputs;
    uint8_t icon_cell, value_parts;
};

struct CachedRowTexts {
    // What the texts were made from (the numbers bit for bit).
    bool valid = false;
    std::string name; // display_name of the row
    int32_t rank_index = 0;
    double total = 0, per_second = 0, sort_value = 0;
    int32_t percent = 0, compare_percent = 0;
    // The texts with the widths of the value, its primary part and the comparison in the number
    // font, and of the whole label.
    TableRowTexts texts;
    float value_width = 0, primary_width = 0, comparison_width = 0, label_whole_width = 0;
    // The label as shown: texts.label shortened to label_room, and its width in the current font.
    std::string label;
    float label_room = -1; // below 0: not shortened yet
    float label_width = 0;
    // The three texts as last drawn.
    TextLayersCache label_drawn, value_drawn, comparison_drawn;
    // Counts every change of the texts above, for the kept row.
    uint32_t serial = 0;
    // The whole row as last drawn, with what it was drawn from.
    KeptPiece<RowDrawKey> drawn;
    BarEaseMemo anim;    // the bar at this list position, last drawn
    KeptButtonId button; // and its button
};

// What every row's texts of one window depend on besides the row.
struct RowTextCache {
    BarTextStyle style;
    uint8_t col_rank = 0;
    int32_t who = 0;
    double total_base = 0, top_base = 0;
    MeasureFontKey number_font, label_font;
    GlyphGuard number_glyphs, label_glyphs;
    std::vector<CachedRowTexts> rows;
    BarEaseWatch anim;
};

RowTextCache g_row_text_cache[k_max_windows]; // render thread only

RowTextCache& row_text_cache()
{
    return g_row_text_cache[window_index()];
}

// Makes the cache fit this frame's list: every row is made again when anything the texts share changed,
// or when a font measures a kept text differently (an atlas rebuilt in place).
void prepare_row_text_cache(RowTextCache& cache, size_t rows, double total_base, double top_base, ImFont* number_font,
                            float font_size)
{
    const BarTextStyle style = current_bar_text_style();
    const MeasureFontKey number_key = measure_font_key(number_font, font_size);
    const MeasureFontKey label_key = measure_font_key(nullptr, font_size);
    bool same = cache.style == style && cache.col_rank == g_settings.col_rank && cache.who == g_settings.who &&
                same_bits(cache.total_base, total_base) && same_bits(cache.top_base, top_base) &&
                cache.number_font == number_key && cache.label_font == label_key;
    if (same && !cache.rows.empty() && cache.rows[0].valid) {
        const CachedRowTexts& probe = cache.rows[0];
        same = text_width_at(number_font, font_size, probe.texts.value) == probe.value_width &&
               (probe.label_room < 0 || text_width_at(nullptr, font_size, probe.label) == probe.label_width);
    }
    if (!same) {
        cache.style = style;
        cache.col_rank = g_settings.col_rank;
        cache.who = g_settings.who;
        cache.total_base = total_base;
        cache.top_base = top_base;
        cache.number_font = number_key;
        cache.label_font = label_key;
        for (CachedRowTexts& c : cache.rows)
            c.valid = false;
    }
    if (cache.rows.size() < rows)
        cache.rows.resize(rows);
    check_glyph_guard(cache.number_glyphs, number_font);
    check_glyph_guard(cache.label_glyphs, nullptr);
}

// The texts of `row` at list position `i`, made again when the row changed.
CachedRowTexts& cached_row_texts(RowTextCache& cache, size_t i, const RankedRow& row, double total_base,
                                 double top_base, ImFont* number_font, float font_size)
{
    CachedRowTexts& c = cache.rows[i];
    const PlayerRow& r = *row.row;
    const std::string_view name = display_name(r, g_settings.who);
    if (c.valid && c.rank_index == row.rank_index && same_bits(c.total, r.total) &&
        same_bits(c.per_second, r.per_second) && same_bits(c.sort_value, r.sort_value) && c.percent == r.percent &&
        c.compare_percent == r.compare_percent && c.name == name)
        return c;
    c.valid = true;
    c.name.assign(name);
    c.rank_index = row.rank_index;
    c.total = r.total;
    c.per_second = r.per_second;
    c.sort_value = r.sort_value;
    c.percent = r.percent;
    c.compare_percent = r.compare_percent;
    build_table_row_texts(row, total_base, top_base, c.texts);
    ++c.serial;
    c.value_width = text_width_at(number_font, font_size, c.texts.value);
    c.primary_width = c.texts.primary_size == c.texts.value.size()
                          ? c.value_width
                          : text_width_at(number_font, font_size, std::string_view(c.texts.value).substr(0, c.texts.primary_size));
    c.comparison_width = text_width_at(number_font, font_size, c.texts.comparison);
    c.label_whole_width = text_width_at(nullptr, font_size, c.texts.label);
    c.label_room = -1;
    return c;
}

// The label shortened to `room`, made again when the room or the label changed.
const std::string& shown_label(CachedRowTexts& c, float room, float font_size)
{
    if (c.label_room != room) {
        c.label = ellipsize_to_width(nullptr, c.texts.label, room);
        ++c.serial;
        c.label_room = room;
        c.label_width = text_width_at(nullptr, font_size, c.label);
    }
    return c.label;
}

} // namespace

void reset_row_text_caches()
{
    for (RowTextCache& c : g_row_text_cache)
        c = RowTextCache();
}

// [SECTION] Top-skills tooltip state

LiveViewModel g_tooltip_view;
uint32_t g_tooltip_seq_handled = 0;
uint64_t g_tooltip_local_build_ms = 0;

void reset_tooltip_state()
{
    init_live_view_model(g_tooltip_view);
    g_tooltip_seq_handled = 0;
    g_tooltip_local_build_ms = 0;
}

namespace {

// The fight parameter of the tooltip's view: the overall total, the current fight or a history index.
std::string tooltip_fight(bool total_as_g)
{
    if (g_fight_selection == -2)
        return total_as_g ? "g" : "";
    if (g_fight_selection < 0)
        return "";
    return std::to_string(g_fight_selection);
}

std::string tooltip_phase() { return g_phase_selection >= 0 ? std::to_string(g_phase_selection) : std::string(); }

std::string_view tooltip_metric()
{
    const std::string_view metric = QEL_SETTING_TEXT(metric);
    return metric == "pct" ? std::string_view("total") : metric;
}

} // namespace

std::string build_tooltip_request_path(std::string_view agent_id)
{
    if (!plain_agent_id(agent_id))
        return {};
    std::string path = "/api/live/ingame?tab=dmg&metric=";
    path += tooltip_metric();
    path += "&scope=";
    path += QEL_SETTING_TEXT(scope);
    path += "&bmode=";
    path += QEL_SETTING_TEXT(bmode);
    path += "&mode=";
    path += QEL_SETTING_TEXT(wmode);
    path += "&fight=";
    path += tooltip_fight(g_companion_version > 24);
    path += "&player=";
    path += agent_id;
    path += "&phase=";
    path += tooltip_phase();
    if (g_settings.ce)
        path += "&ce=1&nb=1";
    if (path.size() > k_tooltip_path_max)
        path.resize(k_tooltip_path_max);
    return path;
}

// [SECTION] On-demand link

bool tooltip_link_serves_window(int32_t window)
{
    std::lock_guard<std::mutex> lock(g_link_lock);
    return window >= 0 && window < 4 && g_companion_online && g_view_text_ok[window];
}

bool exchange_tooltip_request(const std::string& path, uint32_t handled_seq, uint32_t& seq, std::string& text)
{
    std::lock_guard<std::mutex> lock(g_link_lock);
    if (g_single_get_path != path) {
        g_single_get_path = path;
        g_single_get_ms = 0; // a new path is asked for at once
    }
    if (g_single_get_seq == handled_seq)
        return false;
    seq = g_single_get_seq;
    text.assign(g_single_get_text);
    return true;
}

// [SECTION] Top-skills tooltip

void refresh_tooltip_view(std::string_view agent_id, uint64_t now_ms)
{
    if (g_tooltip_player != agent_id) {
        g_tooltip_player.assign(agent_id);
        init_live_view_model(g_tooltip_view);
        g_tooltip_local_build_ms = 0;
    }
    const bool companion = tooltip_link_serves_window(g_active_window) && !g_companion_too_old && !g_live_view.is_local;
    if (companion) {
        static std::string answer; // render thread only; keeps its capacity
        uint32_t seq = 0;
        if (exchange_tooltip_request(build_tooltip_request_path(agent_id), g_tooltip_seq_handled, seq, answer)) {
            parse_live_view_text(answer, g_tooltip_view);
            g_tooltip_seq_handled = seq;
        }
        return;
    }
    if (g_tooltip_local_build_ms != 0 && now_ms - g_tooltip_local_build_ms < k_tooltip_local_build_interval_ms)
        return;
    ViewRequest request;
    request.tab = "dmg";
    request.metric = tooltip_metric();
    request.scope = QEL_SETTING_TEXT(scope);
    request.bmode = QEL_SETTING_TEXT(bmode);
    request.wmode = QEL_SETTING_TEXT(wmode);
    request.design = QEL_SETTING_TEXT(theme);
    request.fight = tooltip_fight(true);
    request.player = agent_id;
    request.phase = tooltip_phase();
    request.seg_gap = g_settings.seg_gap;
    request.trash = g_settings.trash;
    request.ce = g_settings.ce;
    request.nb = g_settings.ce;
    static std::string text; // render thread only; keeps its capacity
    build_live_view_text(text, request, now_ms);
    parse_live_view_text(text, g_tooltip_view);
    g_tooltip_local_build_ms = now_ms;
}

namespace {

void dim_text(const MeterPalette& palette, std::string_view text)
{
    ImGui::PushStyleColor(ImGuiCol_Text, palette.dim_text);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
}

void draw_top_skills_tooltip(const MeterPalette& palette, const PlayerRow& row)
{
    g_tooltip_shown = 1;
    refresh_tooltip_view(row.id, platform::tick_ms64());

    const float fs = ImGui::GetFontSize();
    begin_tooltip();
    // The class colour and the ranks' gold in the nearest shade that reads on the tooltip's own
    // background (a light one in the fairy design).
    const uint32_t ground = colour_laid_over(ImGui::GetColorU32(ImGuiCol_PopupBg), 0xff000000u);
    if (const LoaderTexture* tex = spec_texture(row.spec)) {
        ImGui::Image(tex->resource, ImVec2(1.2f * fs, 1.2f * fs), ImVec2(0, 0), ImVec2(1, 1),
                     ImGui::ColorConvertU32ToFloat4(row.colour));
        ImGui::SameLine();
    }
    ImGui::PushStyleColor(ImGuiCol_Text, readable_colour(row.colour, ground));
    draw_plain_text(ellipsize_to_screen(row.name));
    ImGui::PopStyleColor();
    dim_text(palette, ellipsize_to_screen(row.account) + " · " + row.spec + " · " + translate("Gruppe") + " " +
                          std::to_string(row.subgroup));

    const LiveViewModel& view = g_tooltip_view;
    if (view.detail_present && view.detail_id == row.id) {
        if (!view.detail_skills.empty()) {
            ImGui::Separator();
            const int shown = static_cast<int>(std::min<size_t>(view.detail_skills.size(),
                                                                static_cast<size_t>(std::max(0, g_settings.tip_n))));
            if (ImGui::BeginTable("tipsk", 3, k_table_fit_contents)) {
                const std::string minion = translate("Begleiter");
                const ImVec4 gold =
                    ImGui::ColorConvertU32ToFloat4(readable_colour(ImGui::ColorConvertFloat4ToU32(k_rank_gold), ground));
                for (int i = 0; i < shown; ++i) {
                    const PlayerSkillRow& s = view.detail_skills[static_cast<size_t>(i)];
                    ImGui::TableNextRow();
                    ImGui::TableSetColumnIndex(0);
                    ImGui::TextColored(gold, "%d.", i + 1);
                    ImGui::SameLine();
                    draw_plain_text(s.is_minion ? "[" + minion + "] " + ellipsize_to_screen(s.skill)
                                                : ellipsize_to_screen(s.skill));
                    ImGui::TableSetColumnIndex(1);
                    ImGui::PushStyleColor(ImGuiCol_Text, palette.cell_text);
                    ImGui::TextUnformatted(format_short_number(s.damage).c_str());
                    ImGui::PopStyleColor();
                    ImGui::TableSetColumnIndex(2);
                    dim_text(palette, format_percent(s.percent));
                }
                ImGui::EndTable();
            }
            const size_t rest = view.detail_skills.size() - static_cast<size_t>(shown);
            if (rest > 0)
                dim_text(palette, format_translated("… und {} weitere", std::to_string(rest), ""));
        }
    } else {
        dim_text(palette, translate("Skills werden geladen …"));
    }
    dim_text(palette, translate("Klick: Details · Rechtsklick: Anzeige-Menü"));
    end_tooltip();
}

void draw_plain_row_tooltip(const PlayerRow& row, bool taken)
{
    std::string tip = ellipsize_to_screen(row.name) + "\n" + ellipsize_to_screen(row.account) + " · " + row.spec +
                      " · " + translate("Gruppe") + " " + std::to_string(row.subgroup);
    if (taken)
        tip += "\n" + translate("Klick: welche Skills Schaden gemacht haben");
    begin_tooltip();
    draw_plain_text(tip);
    end_tooltip();
}

// [SECTION] Fairies

struct RowAnchor {
    ImVec2 pos;
    uint32_t index;
    bool big;
    uint32_t colour;
    float bar_start;
};

// Where a fairy of height S sits near `x` on its bar without covering any of `texts` at any wing
// beat, bob or tilt: moved left off the numbers at the bar's end, and false when a name is in its
// way there.
bool fairy_place_clear_of(const std::vector<ScreenBox>& texts, float& x, float y, float S, float R, float bar_start)
{
    for (size_t tries = 0; tries <= texts.size(); ++tries) {
        ScreenBox box = fairy_sprite_box(ImVec2(x, y - 0.1f * R), S, 0.05f, 0);
        const ScreenBox low = fairy_sprite_box(ImVec2(x, y + 0.1f * R), S, 0.05f, 0);
        box.max = low.max;
        const ScreenBox* hit = nullptr;
        for (const ScreenBox& text : texts)
            if (box.meets(text) && (!hit || text.max.x > hit->max.x))
                hit = &text;
        if (!hit)
            return true;
        // A text reaching right of the fairy's waist is a number column; anything else is a name.
        if (hit->max.x <= x)
            return false;
        x -= box.max.x - hit->min.x + 2.0f;
        if (box.min.x - (box.max.x - hit->min.x + 2.0f) < bar_start)
            return false;
    }
    return false;
}

void draw_row_fairies(ImDrawList* dl, const std::vector<RowAnchor>& anchors, const std::vector<ScreenBox>& texts, float R)
{
    const float t = static_cast<float>(ImGui::GetTime());
    const float S = 1.95f * R;
    for (RowAnchor a : anchors) {
        const uint32_t i = a.index;
        const float phase = 2 * k_pi * float(fairy_hash(fairy_phase_seed(i))) / 16777215.0f;
        if (!fairy_place_clear_of(texts, a.pos.x, a.pos.y + 0.08f * S, S, R, a.bar_start))
            continue;
        const float yy = a.pos.y + 0.08f * S + 0.1f * R * std::sin(1.25f * t + phase);
        if (a.big && g_settings.fy_gl) {
            static constexpr uint32_t k_glitter[3] = {0xffdca8ffu, 0xffffd09eu, 0xffffffffu};
            const float o = float(fairy_hash(i * 0x28b7bc6fu + 0x538453d7u)) / 16777215.0f;
            for (uint32_t j = 0; j < 7; ++j) {
                const float zt = 0.38f * t + float(j) / 7.0f + o;
                const float Z = zt - std::floor(zt);
                const ImVec2 p(a.pos.x - 0.45f * S - 2.6f * R * Z,
                               yy + 0.12f * S + 0.2f * R * std::sin(0.7f * t + 5 * Z + 1.7f * float(j)));
                const float size = ((1 - Z) * 0.7f + 0.5f) * (0.1f * R + 0.6f);
                const float rate = 3 + 3 * float(fairy_hash(0x9e3779b1u + i * 0xefa6f28fu + j * 0x538453d7u)) / 16777215.0f;
                const float p_phase =
                    2 * k_pi * float(fairy_hash(i * 0x4f5a9de5u + 0x17156075u + j * 0x8d12dfdu)) / 16777215.0f;
                const float u = smoothstep01(0.5f + 0.5f * std::sin(4 * k_pi * t / rate + p_phase));
                const float alpha =
                    (0.55f + 0.45f * u * u) * std::pow(1 - Z, 1.4f) * (Z < 0.08f ? Z / 0.08f : 1.0f);
                const ScreenBox star{ImVec2(p.x - 1.6f * size, p.y - 1.6f * size), ImVec2(p.x + 1.6f * size, p.y + 1.6f * size)};
                if (std::none_of(texts.begin(), texts.end(), [&](const ScreenBox& text) { return star.meets(text); }))
                    draw_sparkle(dl, p, size, k_glitter[j % 3], alpha);
            }
        }
        draw_fairy_sprite(dl, ImVec2(a.pos.x, yy), S, smoothstep01(0.5f + 0.5f * std::cos(1.4f * k_pi * t + phase)),
                          0.05f * std::sin(0.9f * t + phase), 0, fairy_tint(a.colour), 1.0f);
    }
}

} // namespace

// [SECTION] Drawing

void draw_table_rows(const MeterPalette& palette)
{
    const float fs = ImGui::GetFontSize();
    const TableRowGeometry geo = table_row_geometry(fs);
    const float R = geo.bar_height;
    static ValueRowSelection chosen; // render thread only; keeps its capacity
    select_value_rows(chosen);
    reorder_value_rows(chosen.rows, chosen.self_appended);

    const std::string_view tab = QEL_SETTING_TEXT(tab);
    if (g_live_view.player_rows.empty()) {
        const char* empty = tab == "taken" ? "Noch kein erlittener Schaden."
                            : tab == "cc"  ? "Noch kein Breakbar-Schaden."
                                           : "Noch kein Schaden auf den Boss.";
        draw_dim_text(palette, empty);
        return;
    }

    double top_base = 1;
    for (const RankedRow& r : chosen.rows)
        top_base = std::max(top_base, r.row->sort_value);
    double total_base = 0;
    for (const PlayerRow& r : g_live_view.player_rows)
        total_base += r.total;

    const float k = bar_ease_factor();
    const bool locked_through = g_settings.locked && g_settings.clickthru;
    ImFont* number_font = g_number_font ? g_number_font : ImGui::GetFont();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const bool fairy = g_fairy_look != 0;
    static std::vector<RowAnchor> anchors;
    anchors.clear();
    static std::vector<ScreenBox> texts; // the names and numbers the fairies keep off
    texts.clear();
    RowTextCache& cache = row_text_cache();
    prepare_row_text_cache(cache, chosen.rows.size(), total_base, top_base, number_font, fs);
    begin_bar_ease_list(cache.anim);
    static SpecTextureMemo spec_textures; // render thread only; emptied for every list
    spec_textures.clear();

    // What the values show, the same in every row: all their parts (2), the primary part and the
    // comparison (1), or the primary part alone (0). The bracket gives way first, then the
    // comparison, as far as a name would lose room to them.
    const size_t n = chosen.rows.size();
    const float list_width = ImGui::GetContentRegionAvail().x;
    int value_parts = 2;
    for (size_t i = 0; i < n && value_parts > 0; ++i) {
        const RankedRow& rr = chosen.rows[i];
        const CachedRowTexts& c = cached_row_texts(cache, i, rr, total_base, top_base, number_font, fs);
        const bool inline_image = geo.inline_icon && spec_textures.get(rr.row->spec);
        const float lead = (geo.icon_cell ? R + 1 : 0.0f) + 4 + (inline_image ? 4 + 0.86f * R : 0.0f);
        auto room = [&](int parts) {
            return list_width - 6 - (parts == 2 ? c.value_width : c.primary_width) -
                   (parts >= 1 ? c.comparison_width : 0.0f) - lead - 8;
        };
        while (value_parts > 0 && !name_keeps_its_room(c.label_whole_width, room(0), room(value_parts), fs))
            --value_parts;
    }

    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 0.0f));
    if (fairy)
        dl->ChannelsSplit(2);

    for (size_t i = 0; i < n; ++i) {
        const RankedRow& rr = chosen.rows[i];
        const PlayerRow& row = *rr.row;
        if (i + 1 == n && chosen.self_appended)
            ImGui::Dummy(ImVec2(1, 2));

        const ImVec2 p(ImGui::GetCursorScreenPos());
        const float x0 = p.x, y0 = p.y;
        const float W = ImGui::GetContentRegionAvail().x;
        CachedRowTexts& cached = cache.rows[i];
        const bool clicked =
            kept_id_button(cached.button, row.id, "row", ImVec2(std::max(1.0f, W), std::max(1.0f, geo.pitch)));
        const bool hovered = item_hovered_for_tooltip(); // also in a locked click-through window
        const bool has_value = row.sort_value > 0 || row.total > 0;
        if (clicked && !g_test_mode && !locked_through && ((tab == "dmg" && has_value) || tab == "taken"))
            open_player_from_row(row.id);
        if (hovered && !g_test_mode) {
            if (g_settings.tip_sk && tab == "dmg" && has_value)
                draw_top_skills_tooltip(palette, row);
            else
                draw_plain_row_tooltip(row, tab == "taken");
        }

        float f = 0;
        {
            const double q = row.sort_value / top_base;
            f = q > 0 ? (q >= 1 ? 1.0f : static_cast<float>(q)) : 0.0f; // not a number gives 0
        }
        if (g_settings.anim)
            f = ease_bar_fraction(row.id, f, k, cached.anim, cache.anim);
        // A row scrolled out of sight keeps its animation going but draws nothing.
        if (!ImGui::IsItemVisible())
            continue;

        const LoaderTexture* spec_image = geo.icon_cell || geo.inline_icon ? spec_textures.get(row.spec) : nullptr;
        const float xs = geo.icon_cell ? x0 + R + 1 : x0;
        const ImVec2 t0(xs, y0), t1(x0 + W, y0 + R);
        const float b = (x0 + W - xs) * f;
        const uint32_t colour = value_bar_colour(row, g_settings.bcol, false);
        const float ty = y0 + (R - fs) / 2;
        const bool inline_image = geo.inline_icon && spec_image;
        const float inline_size = 0.86f * R;
        const float tx = xs + 4 + (inline_image ? 4 + inline_size : 0.0f);
        cached_row_texts(cache, i, rr, total_base, top_base, number_font, fs); // made again when the row changed
        const std::string_view value =
            value_parts == 2 ? std::string_view(cached.texts.value)
                             : std::string_view(cached.texts.value).substr(0, cached.texts.primary_size);
        const std::string_view comparison = value_parts >= 1 ? std::string_view(cached.texts.comparison) : std::string_view();
        const float wv = value_parts == 2 ? cached.value_width : cached.primary_width;
        const float wc = value_parts >= 1 ? cached.comparison_width : 0.0f;
        const std::string& label = shown_label(cached, std::max(20.0f, x0 + W - 6 - wv - wc - tx - 8), fs);
        // The value may run over the name (it keeps at least 20 pixels), never onto the icon.
        const float value_x = std::max(x0 + W - 6 - wc - wv, tx);
        const uint32_t name_colour = g_settings.lt_cls                  ? row.colour
                                     : row.is_self && g_settings.hl == 2 ? k_own_name
                                                                         : palette.text;
        const uint32_t value_colour = g_settings.rt_cls ? row.colour : palette.text;
        const uint32_t compare_colour = comparison_colour(row.compare_percent, palette.text);

        // An unchanged row is its kept geometry (the fairy look draws into two channels: never kept;
        // a spec image is a texture of its own: never replayed).
        if (!fairy) {
            RowDrawKey key;
            KeptPiece<RowDrawKey>::zero(key);
            key.x0 = x0;
            key.y0 = y0;
            key.width = W;
            key.height = R;
            key.xs = xs;
            key.bar = b;
            key.radius = geo.radius;
            key.text_x = tx;
            key.text_y = ty;
            key.value_x = value_x;
            key.comparison_x = x0 + W - 6 - wc;
            key.row_colour = row.colour;
            key.bar_colour = colour;
            key.name_colour = name_colour;
            key.value_colour = value_colour;
            key.comparison_colour = compare_colour;
            fill_kept_piece_inputs(key.inputs, fs, palette.bar_track, cached.serial, cache.label_glyphs,
                                   cache.number_glyphs, number_font, hovered, row.is_self);
            key.icon_cell = geo.icon_cell ? 1 : 0;
            key.value_parts = static_cast<uint8_t>(value_parts);
            if (cached.drawn.replay(dl, key, !spec_image))
                continue;
        }

        if (fairy)
            dl->ChannelsSetCurrent(0);
        if (geo.icon_cell) {
            const ImVec2 c0(x0, y0), c1(x0 + R, y0 + R);
            if (fairy) {
                fill_rounded_rect(dl, c0, c1, k_icon_cell_fairy, 3.0f);
                outline_rounded_rect(dl, c0, c1, k_icon_cell_fairy_outline, 3.0f, 1.0f);
            } else {
                dl->AddRectFilled(c0, c1, k_icon_cell_plain);
            }
            if (spec_image) {
                const float inset = 0.08f * R;
                dl->AddImage(spec_image->resource, ImVec2(x0 + inset, y0 + inset), ImVec2(x0 + R - inset, y0 + R - inset),
                             ImVec2(0, 0), ImVec2(1, 1), row.colour);
            } else {
                dl->AddRectFilled(ImVec2(x0 + 2, y0 + 2), ImVec2(x0 + R - 2, y0 + R - 2), scale_alpha(row.colour, 0.7f));
            }
        }
        fill_rounded_rect(dl, t0, t1, palette.bar_track, geo.radius);

        if (b > 0)
            draw_styled_bar(dl, t0, ImVec2(xs + b, y0 + R), colour, geo.radius, 0);
        if (fairy && g_settings.fy_bbf && b > 0.9f * R)
            anchors.push_back(RowAnchor{ImVec2(std::min(x0 + W - 0.45f * R, xs + b - 0.15f * R), y0 + 0.5f * R),
                                        static_cast<uint32_t>(i), b > 2.4f * R, colour, xs});

        if (row.is_self && g_settings.hl == 2) {
            fill_rounded_rect(dl, t0, t1, k_own_overlay, geo.radius);
            dl->AddRectFilled(t0, ImVec2(xs + 3, y0 + R), k_own_strip, std::min(geo.radius, 3.0f), k_round_left_corners);
        } else if (row.is_self && g_settings.hl == 1) {
            outline_rounded_rect(dl, t0, t1, k_own_outline, geo.radius, 1.5f);
        }
        if (hovered)
            outline_rounded_rect(dl, t0, t1, k_hover_outline, geo.radius, 1.0f);

        if (fairy)
            dl->ChannelsSetCurrent(1);
        if (inline_image) {
            const ImVec2 i0(xs + 4, y0 + (R - inline_size) / 2);
            dl->AddImage(spec_image->resource, i0, ImVec2(i0.x + inline_size, i0.y + inline_size), ImVec2(0, 0),
                         ImVec2(1, 1), k_inline_icon_tint);
        }
        // Each text in the colour that reads on the bar or track under it, drawn once; where the bar
        // ends under a text, each side of the end in the colour that reads there.
        const uint32_t ground = colour_laid_over(palette.bar_track, body_colour_at(palette, 0.5f));
        const float bar_end = xs + b;
        auto under_at = [&](float x) {
            return x < bar_end ? colour_laid_over(styled_bar_fill_at(colour, (x - xs) / std::max(1.0f, b)), ground)
                               : ground;
        };
        // The bar's gradient runs lighter towards its start: what lies under the part of the row
        // between `from` and `to`, at both ends and between them.
        auto grounds_under = [&](float from, float to, uint32_t (&out)[k_readable_grounds_max]) {
            for (int k = 0; k < k_readable_grounds_max; ++k)
                out[k] = under_at(from + (to - from - 0.5f) * static_cast<float>(k) / (k_readable_grounds_max - 1));
            return k_readable_grounds_max;
        };
        auto text_at = [&](ImFont* font, float x, float w, uint32_t c, std::string_view s, TextLayersCache& kept,
                           GlyphGuard& guard) {
            const ShadedText shaded(font, fs, s);
            if (fairy) {
                // The backdrop's picture under the track differs from the body colour: a light text
                // that needs it keeps the outline, which reads wherever it lies (fairy rows are not kept).
                // Judged where it reads worst: a text that the bar's end divides lies on the track too.
                uint32_t grounds[k_readable_grounds_max];
                const int count = grounds_under(x, x + w, grounds);
                uint32_t under = grounds[0];
                for (int g = 1; g < count; ++g)
                    if (colour_contrast(colour_laid_over(c, grounds[g]), grounds[g]) <
                        colour_contrast(colour_laid_over(c, under), under))
                        under = grounds[g];
                if (text_reads_over(c, under))
                    draw_text_effect(dl, font, fs, ImVec2(x, ty), c, s, kept, guard);
                else
                    draw_text_effect_over(dl, font, fs, ImVec2(x, ty), c, s, under);
                return;
            }
            TextLayers layers;
            uint32_t grounds[k_readable_grounds_max];
            if (b > 0 && bar_end > x && bar_end < x + w)
                readable_split_layers(font, fs, ImVec2(x, ty), c, bar_end, grounds, grounds_under(x, bar_end, grounds),
                                      ground, layers);
            else
                readable_text_layers(font, fs, ImVec2(x, ty), c, grounds, grounds_under(x, x + w, grounds), layers);
            draw_text_layers(dl, layers, s, kept, guard);
        };
        text_at(nullptr, tx, cached.label_width, name_colour, label, cached.label_drawn, cache.label_glyphs);
        if (!comparison.empty())
            text_at(number_font, x0 + W - 6 - wc, wc, compare_colour, comparison, cached.comparison_drawn,
                    cache.number_glyphs);
        text_at(number_font, value_x, wv, value_colour, value, cached.value_drawn, cache.number_glyphs);
        if (fairy) {
            texts.push_back(ScreenBox{ImVec2(tx, ty), ImVec2(tx + cached.label_width, ty + fs)});
            texts.push_back(ScreenBox{ImVec2(value_x, ty), ImVec2(std::max(x0 + W - 6, value_x + wv), ty + fs)});
        }
        if (!fairy)
            cached.drawn.drawn(dl, label.size() + comparison.size() + value.size());
        else
            cached.drawn.forget();
    }

    end_bar_ease_list(cache.anim);
    if (fairy) {
        dl->ChannelsSetCurrent(0);
        draw_row_fairies(dl, anchors, texts, R);
        dl->ChannelsMerge();
    }
    ImGui::PopStyleVar();
}
