// The four meter designs and their palette.
//
// [SECTION] Design keys
// [SECTION] Shared flags
// [SECTION] Design choice
// [SECTION] Colour tables
// [SECTION] Palette
// [SECTION] The window swapped in
#include "uikit/palette.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "services/companion_link.h"
#include "services/fonts.h"

// [SECTION] Design keys

const char* const k_design_keys[k_design_count] = {"details", "classic", "zevuzizuvo", "fairy"};

const char* design_key_for_index(int32_t index)
{
    if (index < 0 || index >= k_design_count)
        return k_design_keys[k_design_classic];
    return k_design_keys[index];
}

const char* find_design_key(std::string_view key)
{
    for (const char* k : k_design_keys)
        if (key == k)
            return k;
    return nullptr;
}

// [SECTION] Shared flags

uint8_t g_fairy_look = 0;
uint8_t g_companion_lacks_details = 0;
uint8_t g_companion_lacks_fairy = 0;

// [SECTION] Design choice

// The fairy design speaks for itself in the model; a model without a design, or from a companion
// that cannot name the fairy design, leaves the choice to the `theme` setting.
static bool fairy_active(const DesignChoiceInputs& in)
{
    if (in.model_design == "fairy")
        return true;
    return (in.model_design.empty() || in.lacks_fairy) && in.theme == "fairy";
}

int32_t design_index_for(const DesignChoiceInputs& in)
{
    if (fairy_active(in))
        return k_design_fairy;
    const std::string_view name = in.lacks_details && in.theme == "details" ? std::string_view("details")
                                                                             : in.model_design;
    if (name == "details")
        return k_design_details;
    if (name == "zevuzizuvo")
        return k_design_zevuzizuvo;
    if (name == "fairy")
        return k_design_fairy;
    return k_design_classic;
}

bool table_design_for(const DesignChoiceInputs& in)
{
    if (in.model_design == "fairy" || in.model_design == "details")
        return true;
    if ((in.model_design.empty() || in.lacks_fairy) && in.theme == "fairy")
        return true;
    return in.lacks_details && in.theme == "details";
}

// [SECTION] Colour tables

namespace {

struct DesignColours {
    uint32_t background_left; // without alpha
    uint32_t background_right;
    uint32_t text;
    uint32_t dim_text;
    uint32_t accent;
    uint32_t accent_line;
    uint32_t bar_track; // before the opacity
    uint32_t button;
    uint32_t active_button;
};

constexpr DesignColours k_details_colours = {0x0e0c0c, 0x151212, 0xfff0f0f0, 0xffaca8a8, 0xff40ccff,
                                             0xc84c4646, 0x46000000, 0xe6262222, 0xd2185c78};
constexpr DesignColours k_classic_colours = {0x20120d, 0x10171b, 0xffd2e4ec, 0xff8a9ba3, 0xff6ab2d8,
                                             0x2e6ab2d8, 0x6e000000, 0x78000000, 0x3c6ab2d8};
constexpr DesignColours k_zevuzizuvo_colours = {0x300f1a, 0x4c1a3b, 0xfff8f0ff, 0xffe8c6d8, 0xffddb3ff,
                                                0x3cdca0ff, 0x16ffffff, 0xc8320c1e, 0x5ac878ff};

// Fairy: the backgrounds are computed from the brightness; a dark background (fy_br 65 or less)
// needs light dim, accent and cell texts.
constexpr uint32_t k_fairy_text = 0xffffffff;
constexpr uint32_t k_fairy_dim_text = 0xff80425c;
constexpr uint32_t k_fairy_dim_text_dark = 0xffe8c8d6;
constexpr uint32_t k_fairy_accent = 0xff9238ce;
constexpr uint32_t k_fairy_accent_dark = 0xffdca8ff;
constexpr uint32_t k_fairy_accent_line = 0xaae6beff;
constexpr uint32_t k_fairy_bar_track_rgb = 0xd27828;
constexpr uint32_t k_fairy_button = 0x5affffff;
constexpr uint32_t k_fairy_active_button = 0x96d296ff;
constexpr uint32_t k_fairy_cell_text = 0xff4e1a34;
constexpr uint32_t k_fairy_cell_text_dark = 0xfffcecf4;
constexpr int32_t k_fairy_dark_limit = 65;

// The custom background's default when `bgc` is set but unreadable.
constexpr uint32_t k_custom_background_default[3] = {150, 160, 180};

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }
uint32_t with_alpha(uint32_t rgb_value, uint32_t alpha) { return (rgb_value & 0x00ffffffu) | (alpha << 24); }

// A byte from a factor: truncated after adding 0.5; the clamp only matters for an opacity outside
// 0..1, which the settings validation already prevents.
uint32_t scaled_alpha(float base, float opacity)
{
    const float v = base * opacity + 0.5f;
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255u : uint32_t(v);
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#rrggbb": each pair that is not two hexadecimal digits keeps its default.
void read_custom_background(std::string_view bgc, uint32_t channels[3])
{
    for (int i = 0; i < 3; ++i)
        channels[i] = k_custom_background_default[i];
    if (bgc.size() < 7 || bgc[0] != '#')
        return;
    for (int i = 0; i < 3; ++i) {
        const int hi = hex_digit(bgc[1 + 2 * i]);
        const int lo = hex_digit(bgc[2 + 2 * i]);
        if (hi >= 0 && lo >= 0)
            channels[i] = uint32_t(hi * 16 + lo);
    }
}

void fill_fairy(MeterPalette& out, const PaletteInputs& in, uint32_t alpha)
{
    // Integer arithmetic: a float factor would turn 205 x 40 % into 81.
    const int32_t k = in.fy_br;
    auto part = [k](int32_t channel) { return uint32_t(std::max(0, channel * k / 100)); };
    out.background_left = with_alpha(rgb(part(150), part(205), part(240)), alpha);
    out.background_right = with_alpha(rgb(part(238), part(176), part(214)), alpha);
    out.table_design = 1;
    out.fairy = 1;
    const bool dark = in.fy_br <= k_fairy_dark_limit;
    out.text = k_fairy_text;
    out.dim_text = dark ? k_fairy_dim_text_dark : k_fairy_dim_text;
    out.accent = dark ? k_fairy_accent_dark : k_fairy_accent;
    out.accent_line = k_fairy_accent_line;
    out.bar_track = with_alpha(k_fairy_bar_track_rgb, scaled_alpha(34.0f, in.opacity));
    out.button = k_fairy_button;
    out.active_button = k_fairy_active_button;
    out.cell_text = dark ? k_fairy_cell_text_dark : k_fairy_cell_text;
}

} // namespace

// [SECTION] Palette

MeterPalette& fill_theme_palette(MeterPalette& out, const PaletteInputs& in)
{
    out.picture_design = 0;
    out.table_design = 0;
    out.fairy = 0;
    out.cell_text = 0;
    const uint32_t alpha = scaled_alpha(255.0f, in.opacity);
    if (fairy_active(in.design)) {
        fill_fairy(out, in, alpha);
        return out;
    }
    const DesignColours* colours = &k_classic_colours;
    if (table_design_for(in.design)) {
        colours = &k_details_colours;
        out.table_design = 1;
    } else if (in.design.model_design == "zevuzizuvo") {
        // Only the model names the picture design; the `theme` setting alone never selects it here.
        colours = &k_zevuzizuvo_colours;
        out.picture_design = 1;
    }
    out.background_left = with_alpha(colours->background_left, alpha);
    out.background_right = with_alpha(colours->background_right, alpha);
    out.text = colours->text;
    out.dim_text = colours->dim_text;
    out.accent = colours->accent;
    out.accent_line = colours->accent_line;
    out.bar_track = colours->bar_track;
    out.button = colours->button;
    out.active_button = colours->active_button;
    if (!in.bgc.empty()) {
        uint32_t c[3];
        read_custom_background(in.bgc, c);
        out.background_left = with_alpha(rgb(c[0], c[1], c[2]), alpha);
        out.background_right =
            with_alpha(rgb(std::min(c[0], 247u) + 8, std::min(c[1], 247u) + 8, std::min(c[2], 247u) + 8), alpha);
    }
    out.bar_track = with_alpha(out.bar_track, scaled_alpha(float(out.bar_track >> 24), in.opacity));
    out.cell_text = out.text;
    return out;
}

// [SECTION] The window swapped in

DesignChoiceInputs current_design_inputs()
{
    DesignChoiceInputs in;
    in.model_design = g_live_view.design_name;
    in.theme = g_settings.theme;
    in.lacks_details = g_companion_lacks_details != 0;
    in.lacks_fairy = g_companion_lacks_fairy != 0;
    return in;
}

PaletteInputs current_palette_inputs()
{
    PaletteInputs in;
    in.design = current_design_inputs();
    in.opacity = g_settings.opacity;
    in.bgc = g_settings.bgc;
    in.fy_br = g_settings.fy_br;
    return in;
}

int32_t current_design_index() { return design_index_for(current_design_inputs()); }

bool is_table_design() { return table_design_for(current_design_inputs()); }

MeterPalette& build_theme_palette(MeterPalette& out) { return fill_theme_palette(out, current_palette_inputs()); }

void set_design(int32_t index)
{
    const char* key = design_key_for_index(index);
    // A locally written model means the companion did not answer: the meter window sends the
    // design once the companion's text is shown again.
    if (g_live_view.is_local)
        g_settings.theme_pend = 1;
    else
        queue_companion_post("/api/design", build_design_post_body(key));
    g_live_view.design_name = key;
    copy_line_bounded(g_settings.theme, sizeof g_settings.theme, key);
    mark_settings_dirty();
}

MeterPalette& use_dark_backdrop_colours(MeterPalette& palette)
{
    if (palette.fairy) {
        palette.dim_text = k_fairy_dim_text_dark;
        palette.accent = k_fairy_accent_dark;
        palette.cell_text = k_fairy_cell_text_dark;
    }
    return palette;
}

// [SECTION] Contrast

namespace {

// The linear light of each channel value, computed once: the texts of a frame measure many colours.
struct LinearChannels {
    double v[256];
    LinearChannels()
    {
        for (int i = 0; i < 256; ++i) {
            const double c = static_cast<double>(i) / 255.0;
            v[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
    }
};

const LinearChannels& linear_channels()
{
    static const LinearChannels table;
    return table;
}

} // namespace

double colour_contrast(uint32_t a, uint32_t b)
{
    const double* linear = linear_channels().v;
    auto luminance = [linear](uint32_t c) {
        return 0.2126 * linear[c & 0xffu] + 0.7152 * linear[(c >> 8) & 0xffu] + 0.0722 * linear[(c >> 16) & 0xffu];
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

uint32_t colour_laid_over(uint32_t colour, uint32_t under)
{
    const float a = static_cast<float>(colour >> 24) / 255.0f;
    uint32_t out = 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= static_cast<uint32_t>(static_cast<float>((colour >> shift) & 0xffu) * a +
                                     static_cast<float>((under >> shift) & 0xffu) * (1 - a) + 0.5f)
               << shift;
    return out;
}

uint32_t colour_mixed_toward(uint32_t colour, uint32_t to, int step)
{
    uint32_t out = colour & 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int from = static_cast<int>((colour >> shift) & 0xffu), goal = static_cast<int>((to >> shift) & 0xffu);
        out |= static_cast<uint32_t>(from + (goal - from) * step / 20) << shift;
    }
    return out;
}

namespace {

// A coverage as the kept answers hold it, in 255ths: the search aims at the same coverage it is kept for.
uint32_t coverage_step(float coverage)
{
    return static_cast<uint32_t>(std::lround(std::clamp(coverage, 0.0f, 1.0f) * 255.0f));
}

uint32_t find_readable_colour(uint32_t colour, uint32_t under, float coverage)
{
    auto reads = [under, coverage](uint32_t c) {
        return glyph_contrast(c, under, coverage) >= k_readable_contrast + 0.05;
    };
    if (reads(colour))
        return colour;
    // Mixed with black or white in steps of 5 %, the first shade that reads; the darker one first
    // under a light colour, the lighter one first under a dark one.
    auto mixed = [colour](uint32_t to, int step) { return colour_mixed_toward(colour, to, step); };
    const bool light_under = colour_contrast(under, 0xff000000u) > colour_contrast(under, 0xffffffffu);
    const uint32_t first = light_under ? 0xff000000u : 0xffffffffu, second = light_under ? 0xffffffffu : 0xff000000u;
    for (int step = 1; step <= 20; ++step) {
        if (reads(mixed(first, step)))
            return mixed(first, step);
        if (reads(mixed(second, step)))
            return mixed(second, step);
    }
    return (colour & 0xff000000u) | (first & 0xffffffu);
}

} // namespace

double glyph_contrast(uint32_t colour, uint32_t under, float coverage)
{
    const float alpha = static_cast<float>(colour >> 24) * std::clamp(coverage, 0.0f, 1.0f) + 0.5f;
    const uint32_t drawn = (colour & 0x00ffffffu) | (static_cast<uint32_t>(alpha) << 24);
    return colour_contrast(colour_laid_over(drawn, under), under);
}

namespace {
float g_shaded_text_coverage = -1; // -1: no ShadedText lives
const ImFont* g_shaded_font = nullptr;
float g_shaded_size = 0;
std::string_view g_shaded_text;
} // namespace

ShadedText::ShadedText(const ImFont* font, float size, std::string_view text)
    : previous(g_shaded_text_coverage), previous_font(g_shaded_font), previous_size(g_shaded_size),
      previous_text(g_shaded_text)
{
    if (!font && ImGui::GetCurrentContext())
        font = ImGui::GetFont();
    if (!(size > 0) && ImGui::GetCurrentContext())
        size = ImGui::GetFontSize();
    const bool same = g_shaded_text_coverage >= 0 && font == g_shaded_font && size == g_shaded_size &&
                      text.data() == g_shaded_text.data() && text.size() == g_shaded_text.size();
    if (!same)
        g_shaded_text_coverage = font ? text_glyph_coverage(font, size, text) : 1.0f;
    g_shaded_font = font;
    g_shaded_size = size;
    g_shaded_text = text;
}

ShadedText::~ShadedText()
{
    g_shaded_text_coverage = previous;
    g_shaded_font = previous_font;
    g_shaded_size = previous_size;
    g_shaded_text = previous_text;
}

float shaded_text_coverage() { return g_shaded_text_coverage; }

float drawn_coverage(const ImFont* font, float font_size)
{
    if (g_shaded_text_coverage >= 0)
        return g_shaded_text_coverage; // the text's own glyphs, which its caller named
    if (!font && ImGui::GetCurrentContext())
        font = ImGui::GetFont();
    if (!font)
        return 1;
    if (!(font_size > 0))
        font_size = ImGui::GetCurrentContext() ? ImGui::GetFontSize() : font->FontSize;
    return glyph_coverage(font, font_size);
}

uint32_t readable_colour(uint32_t colour, uint32_t under)
{
    return readable_colour(colour, under, current_glyph_coverage());
}

uint32_t readable_colour(uint32_t colour, uint32_t under, float coverage)
{
    // The same pairs come every frame: the last answers are kept (render thread only).
    struct Kept {
        uint32_t colour, under, shade, coverage;
        bool valid;
    };
    static Kept kept[256] = {};
    const uint32_t step = coverage_step(coverage);
    Kept& slot = kept[(colour * 0x9e3779b1u ^ under * 0x85ebca6bu ^ step) >> 24];
    if (slot.valid && slot.colour == colour && slot.under == under && slot.coverage == step)
        return slot.shade;
    const uint32_t shade = find_readable_colour(colour, under, static_cast<float>(step) / 255.0f);
    slot = Kept{colour, under, shade, step, true};
    return shade;
}

namespace {

uint32_t find_readable_colour_on_all(uint32_t colour, const uint32_t* grounds, int count, float coverage)
{
    auto worst = [&](uint32_t c) {
        double least = 99;
        for (int i = 0; i < count; ++i)
            least = std::min(least, glyph_contrast(c, grounds[i], coverage));
        return least;
    };
    const double wanted = k_readable_contrast + 0.05;
    if (worst(colour) >= wanted)
        return colour;
    uint32_t best = colour;
    double best_worst = worst(colour);
    for (int step = 1; step <= 20; ++step)
        for (const uint32_t to : {0xff000000u, 0xffffffffu}) {
            const uint32_t c = colour_mixed_toward(colour, to, step);
            const double w = worst(c);
            if (w >= wanted)
                return c;
            if (w > best_worst) {
                best_worst = w;
                best = c;
            }
        }
    return best;
}

} // namespace

uint32_t readable_colour_on_all(uint32_t colour, const uint32_t* grounds, int count)
{
    return readable_colour_on_all(colour, grounds, count, current_glyph_coverage());
}

uint32_t readable_colour_on_all(uint32_t colour, const uint32_t* grounds, int count, float coverage)
{
    // A row's texts ask with the same grounds until their bar moves; a changed value asks for every
    // row's texts again in the same frame. The last answers are kept as readable_colour keeps its own
    // (render thread only), in room for a frame of several long row lists (a thousand texts and more,
    // and a text over a bar's gradient asks once for each run of its glyphs); more grounds than a slot
    // holds are searched every time.
    constexpr int k_kept_grounds = 8;
    struct Kept {
        uint32_t colour, shade, coverage;
        int count;
        uint32_t grounds[k_kept_grounds];
    };
    static Kept kept[4096] = {};
    const uint32_t step = coverage_step(coverage);
    if (count <= 0 || count > k_kept_grounds)
        return find_readable_colour_on_all(colour, grounds, count, static_cast<float>(step) / 255.0f);
    uint32_t hash = colour * 0x9e3779b1u ^ step;
    for (int i = 0; i < count; ++i)
        hash = (hash ^ grounds[i]) * 0x85ebca6bu;
    Kept& slot = kept[hash >> 20];
    if (slot.count == count && slot.colour == colour && slot.coverage == step &&
        std::equal(grounds, grounds + count, slot.grounds))
        return slot.shade;
    slot.colour = colour;
    slot.count = count;
    slot.coverage = step;
    std::copy(grounds, grounds + count, slot.grounds);
    slot.shade = find_readable_colour_on_all(colour, grounds, count, static_cast<float>(step) / 255.0f);
    return slot.shade;
}

uint32_t body_colour_at(const MeterPalette& palette, float t)
{
    const uint32_t left = colour_laid_over(palette.background_left, 0xff000000u);
    const uint32_t right = colour_laid_over(palette.background_right, 0xff000000u);
    const float k = std::clamp(t, 0.0f, 1.0f);
    uint32_t out = 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= static_cast<uint32_t>(static_cast<float>((left >> shift) & 0xffu) * (1 - k) +
                                     static_cast<float>((right >> shift) & 0xffu) * k + 0.5f)
               << shift;
    return out;
}
