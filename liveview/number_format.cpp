// Number formats and the style decision.
//
// [SECTION] Style decision
// [SECTION] Formatters
// [SECTION] The bar value text
#include "liveview/number_format.h"

#include "services/design_file.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "liveview/live_view_parser.h"
#include "platform/system.h"

// [SECTION] Style decision

int32_t g_ui_language_non_german = -1;

namespace {

bool windows_language_is_chinese()
{
    if (g_ui_language_chinese < 0)
        g_ui_language_chinese = platform::ui_language() == platform::UiLanguage::chinese ? 1 : 0;
    return g_ui_language_chinese == 1;
}

bool windows_language_is_not_german()
{
    if (g_ui_language_non_german < 0)
        g_ui_language_non_german = platform::ui_language() != platform::UiLanguage::german ? 1 : 0;
    return g_ui_language_non_german == 1;
}

// Seam: the language text of the companion's design file ("addon.ini") while it is loaded, empty
// otherwise. The design-file reader does not exist yet; until it does, no file is loaded.
std::string_view design_file_language() { return g_design_file.loaded ? std::string_view(g_design_file.lang) : std::string_view(); }

} // namespace

bool is_non_german_ui()
{
    const int32_t lang = g_settings.lang;
    if (lang == 3)
        return true;
    // The font comes first so that Windows is asked only when the answer can matter.
    if (lang == 0 && chinese_font_active() && windows_language_is_chinese())
        return true;
    if (lang == 1)
        return false;
    if (lang == 2)
        return true;
    // Automatic: the language the companion program declared in its last text wins.
    if (g_companion_english >= 0)
        return g_companion_english == 1;
    if (const std::string_view file_language = design_file_language(); !file_language.empty())
        return file_language == "en";
    return windows_language_is_not_german();
}

// [SECTION] Formatters

namespace {

bool english_style() { return g_live_view.ui_non_german != 0; }

// Every formatted number fits: the longest is a double near its maximum with thousands separators
// (309 digits and 102 separators).
constexpr size_t k_number_buffer = 448;

// From this magnitude on a formatter prints its number as a mantissa and an exponent ("1,23e+294 Mio"):
// a double holds no longer every integer there, so the digits of the plain form would be made up, and
// the plain form of a double near its maximum is 309 digits long. Below it every text is printf's.
constexpr double k_exponent_form_from = 1e16;

bool exponent_form(double value) { return std::isfinite(value) && std::fabs(value) >= k_exponent_form_from; }

// One number being written: the formatters print into this on the stack and make one string of it.
struct NumberText {
    char data[k_number_buffer];
    size_t size = 0;

    void put(char c)
    {
        if (size + 1 < k_number_buffer)
            data[size++] = c;
    }
    void put(std::string_view text)
    {
        for (char c : text)
            put(c);
    }
    // `value` as printf's "%.<precision>f" prints it. std::to_chars with a precision is defined as
    // exactly that (in the "C" locale) and is several times faster than snprintf; infinities and
    // not-a-number still go through snprintf, because the C libraries disagree on the sign of a
    // negative not-a-number and the text must stay what this platform printed before.
    void put_fixed(double value, int precision)
    {
        if (std::isfinite(value)) {
            const std::to_chars_result r =
                std::to_chars(data + size, data + k_number_buffer - 1, value, std::chars_format::fixed, precision);
            if (r.ec == std::errc()) {
                size = static_cast<size_t>(r.ptr - data);
                return;
            }
        }
        char b[k_number_buffer];
        const int n = std::snprintf(b, sizeof b, "%.*f", precision, value);
        if (n > 0)
            put(std::string_view(b, std::min(static_cast<size_t>(n), sizeof b - 1)));
    }
    // `value` as printf's "%.2e" prints it (finite values only).
    void put_exponent(double value)
    {
        const std::to_chars_result r =
            std::to_chars(data + size, data + k_number_buffer - 1, value, std::chars_format::scientific, 2);
        if (r.ec == std::errc())
            size = static_cast<size_t>(r.ptr - data);
    }
    // `scaled` with `precision` decimals, or in the exponent form when the unscaled `value` is that
    // large: the text stays short for every double.
    void put_bounded(double value, double scaled, int precision)
    {
        if (exponent_form(value))
            put_exponent(scaled);
        else
            put_fixed(scaled, precision);
    }
    void put_integer(int64_t value)
    {
        const std::to_chars_result r = std::to_chars(data + size, data + k_number_buffer - 1, value);
        if (r.ec == std::errc())
            size = static_cast<size_t>(r.ptr - data);
    }
    // In the German style every "." printed so far becomes ",".
    void decimal_comma()
    {
        if (!english_style())
            for (size_t i = 0; i < size; ++i)
                if (data[i] == '.')
                    data[i] = ',';
    }
    std::string str() const { return std::string(data, size); }
    std::string_view view() const { return std::string_view(data, size); }
};

void short_number(NumberText& t, double value)
{
    if (value >= 1'000'000.0) {
        t.put_bounded(value, value / 1'000'000.0, 2);
        t.put(english_style() ? " M" : " Mio");
    } else if (value >= 1000.0) {
        t.put_fixed(value / 1000.0, 1);
        t.put('k');
    } else {
        t.put_bounded(value, value, 0);
    }
    t.decimal_comma();
}

void grouped_integer(NumberText& t, double value)
{
    if (exponent_form(value)) {
        t.put_exponent(value);
        t.decimal_comma();
        return;
    }
    NumberText digits;
    digits.put_fixed(std::fabs(value), 0);
    const char separator = english_style() ? ',' : '.';
    if (value < 0)
        t.put('-');
    const size_t n = digits.size;
    for (size_t i = 0; i < n; ++i) {
        t.put(digits.data[i]);
        const size_t after = n - 1 - i;
        if (after > 0 && after % 3 == 0)
            t.put(separator);
    }
}

void compact_value(NumberText& t, double value)
{
    if (std::fabs(value) < 1000.0) {
        t.put_fixed(value, 0);
        return;
    }
    t.put_bounded(value, value / 1000.0, 1);
    t.put('k');
    t.decimal_comma();
}

void percent_text(NumberText& t, double percent)
{
    t.put_bounded(percent, percent, 1);
    t.put(" %");
    t.decimal_comma();
}

} // namespace

std::string format_mm_ss(double ms)
{
    // 64-bit seconds: a duration from outside can exceed what a 32-bit int holds. Not-a-number
    // counts as 0 (its conversion would be undefined).
    const double seconds = std::trunc(ms / 1000.0);
    int64_t s = 0;
    if (seconds >= 9.2e18)
        s = INT64_C(9'200'000'000'000'000'000);
    else if (seconds <= -9.2e18)
        s = -INT64_C(9'200'000'000'000'000'000);
    else if (seconds == seconds)
        s = static_cast<int64_t>(seconds);
    NumberText t;
    t.put_integer(s / 60);
    t.put(':');
    const int64_t rest = s % 60; // "%02": a leading zero for 0 to 9; a negative rest has its sign
    if (rest >= 0 && rest < 10)
        t.put('0');
    t.put_integer(rest);
    return t.str();
}

std::string format_short_number(double value)
{
    NumberText t;
    short_number(t, value);
    return t.str();
}

std::string format_grouped_integer(double value)
{
    NumberText t;
    grouped_integer(t, value);
    return t.str();
}

std::string format_k(double value)
{
    NumberText t;
    t.put_bounded(value, value / 1000.0, std::fmod(value, 1000.0) == 0.0 ? 0 : 1);
    t.put('k');
    t.decimal_comma();
    return t.str();
}

std::string format_compact_value(double value)
{
    NumberText t;
    compact_value(t, value);
    return t.str();
}

std::string format_percent(double percent)
{
    NumberText t;
    percent_text(t, percent);
    return t.str();
}

std::string format_phase_label(const PhaseEntry& phase)
{
    std::string out = format_translated("Phase {}", std::to_string(int64_t(phase.index) + 1), "");
    out += " \xC2\xB7 ";
    out += format_mm_ss(phase.start_ms);
    out += '-';
    out += format_mm_ss(phase.end_ms);
    return out;
}

// [SECTION] The bar value text

const char* const k_bar_text_separators[k_bar_text_style_count] = {", ", " \xC2\xB7 ", " | ", " "};
const char* const k_bar_text_brackets[k_bar_text_style_count][2] = {{"(", ")"}, {"[", "]"}, {"{", "}"}, {"", ""}};

namespace {

// The settings validation keeps both in 0..3; the clamp only guards the table lookup.
int32_t style_index(int32_t value)
{
    if (value < 0)
        return 0;
    return value >= k_bar_text_style_count ? k_bar_text_style_count - 1 : value;
}

enum class BarPart { total, per_second, percent };

} // namespace

static_assert(sizeof(BarTextStyle::tab) == sizeof(Settings::tab));
static_assert(sizeof(BarTextStyle::metric) == sizeof(Settings::metric));
static_assert(sizeof(BarTextStyle::numf) == sizeof(Settings::numf));

BarTextStyle current_bar_text_style()
{
    BarTextStyle s;
    std::memcpy(s.tab, g_settings.tab, sizeof s.tab);
    std::memcpy(s.metric, g_settings.metric, sizeof s.metric);
    std::memcpy(s.numf, g_settings.numf, sizeof s.numf);
    s.rt_tot = g_settings.rt_tot;
    s.rt_ps = g_settings.rt_ps;
    s.rt_pct = g_settings.rt_pct;
    s.rt_sep = g_settings.rt_sep;
    s.rt_br = g_settings.rt_br;
    s.pctrel = g_settings.pctrel;
    s.english = english_style() ? 1 : 0;
    return s;
}

size_t format_bar_value_text(const PlayerRow& row, double total_base, double top_base, std::string& out)
{
    const std::string_view tab = g_settings.tab;
    const std::string_view metric = g_settings.metric;
    const bool breakbar = tab == "cc";

    BarPart primary = BarPart::total;
    BarPart first = BarPart::per_second;
    BarPart second = BarPart::percent;
    if (metric == "dps" && !breakbar) {
        primary = BarPart::per_second;
        first = BarPart::total;
    } else if (metric == "pct" && tab == "dmg") {
        primary = BarPart::percent;
        first = BarPart::total;
        second = BarPart::per_second;
    }
    auto enabled = [&](BarPart part) {
        switch (part) {
        case BarPart::total: return g_settings.rt_tot != 0;
        case BarPart::per_second: return g_settings.rt_ps != 0 && !breakbar;
        case BarPart::percent: return g_settings.rt_pct != 0;
        }
        return false;
    };
    NumberText t;
    // Only the parts shown are formatted.
    auto text = [&](BarPart part) {
        switch (part) {
        case BarPart::total:
            if (breakbar)
                grouped_integer(t, row.total);
            else
                short_number(t, row.total);
            return;
        case BarPart::per_second:
            if (std::string_view(g_settings.numf) == "k")
                compact_value(t, row.per_second);
            else
                grouped_integer(t, row.per_second);
            return;
        case BarPart::percent:
            if (g_settings.pctrel == 1)
                percent_text(t, top_base > 0.0 ? row.sort_value / top_base * 100.0 : 0.0);
            else
                percent_text(t, total_base > 0.0 ? row.total / total_base * 100.0 : double(row.percent));
            return;
        }
    };
    // Each part is printed on its own and appended, so that the decimal comma of one part never
    // touches the separators and brackets around it.
    auto append_part = [&](BarPart part) {
        t.size = 0;
        text(part);
        out.append(t.data, t.size);
    };

    out.clear();
    append_part(primary);
    const size_t primary_size = out.size();
    const bool show_first = enabled(first);
    const bool show_second = enabled(second);
    if (!show_first && !show_second)
        return primary_size;
    const char* const* brackets = k_bar_text_brackets[style_index(g_settings.rt_br)];
    out += ' ';
    out += brackets[0];
    if (show_first) {
        append_part(first);
        if (show_second)
            out += k_bar_text_separators[style_index(g_settings.rt_sep)];
    }
    if (show_second)
        append_part(second);
    out += brackets[1];
    return primary_size;
}

std::string format_bar_value_text(const PlayerRow& row, double total_base, double top_base)
{
    std::string out;
    format_bar_value_text(row, total_base, top_base, out);
    return out;
}
