// Number formats and the style decision.
//
// [SECTION] Style decision
// [SECTION] Formatters
// [SECTION] The bar value text
#include "meter/number_format.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/settings.h"
#include "core/ui_text.h"
#include "liveview/live_view_model.h"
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
std::string_view design_file_language() { return {}; }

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

// Every formatted number fits easily: the longest is "%.0f" of a double near its maximum (309 digits).
constexpr size_t k_number_buffer = 352;

// The text snprintf wrote into `buffer`; empty when it failed.
std::string printed(const char* buffer, int n)
{
    if (n <= 0)
        return std::string();
    return std::string(buffer, size_t(n) < k_number_buffer ? size_t(n) : k_number_buffer - 1);
}

std::string with_decimal_comma(std::string text)
{
    if (!english_style())
        for (char& c : text)
            if (c == '.')
                c = ',';
    return text;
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
    char b[k_number_buffer];
    return printed(b, std::snprintf(b, sizeof b, "%" PRId64 ":%02" PRId64, s / 60, s % 60));
}

std::string format_short_number(double value)
{
    char b[k_number_buffer];
    if (value >= 1'000'000.0) {
        const char* unit = english_style() ? "M" : "Mio";
        return with_decimal_comma(printed(b, std::snprintf(b, sizeof b, "%.2f %s", value / 1'000'000.0, unit)));
    }
    if (value >= 1000.0)
        return with_decimal_comma(printed(b, std::snprintf(b, sizeof b, "%.1fk", value / 1000.0)));
    return with_decimal_comma(printed(b, std::snprintf(b, sizeof b, "%.0f", value)));
}

std::string format_grouped_integer(double value)
{
    char b[k_number_buffer];
    const std::string digits = printed(b, std::snprintf(b, sizeof b, "%.0f", std::fabs(value)));
    const char separator = english_style() ? ',' : '.';
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (value < 0)
        out += '-';
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        out += digits[i];
        const size_t after = n - 1 - i;
        if (after > 0 && after % 3 == 0)
            out += separator;
    }
    return out;
}

std::string format_k(double value)
{
    char b[k_number_buffer];
    if (std::fmod(value, 1000.0) == 0.0)
        return with_decimal_comma(printed(b, std::snprintf(b, sizeof b, "%.0fk", value / 1000.0)));
    return with_decimal_comma(printed(b, std::snprintf(b, sizeof b, "%.1fk", value / 1000.0)));
}

std::string format_compact_value(double value)
{
    char b[k_number_buffer];
    if (std::fabs(value) < 1000.0)
        return printed(b, std::snprintf(b, sizeof b, "%.0f", value));
    return with_decimal_comma(printed(b, std::snprintf(b, sizeof b, "%.1fk", value / 1000.0)));
}

std::string format_percent(double percent)
{
    char b[k_number_buffer];
    return with_decimal_comma(printed(b, std::snprintf(b, sizeof b, "%.1f %%", percent)));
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

std::string format_bar_value_text(const PlayerRow& row, double total_base, double top_base)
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
    // Only the parts shown are formatted: this runs for every bar row in every frame.
    auto text = [&](BarPart part) {
        switch (part) {
        case BarPart::total:
            return breakbar ? format_grouped_integer(row.total) : format_short_number(row.total);
        case BarPart::per_second:
            return std::string_view(g_settings.numf) == "k" ? format_compact_value(row.per_second)
                                                            : format_grouped_integer(row.per_second);
        case BarPart::percent:
            if (g_settings.pctrel == 1)
                return format_percent(top_base > 0.0 ? row.sort_value / top_base * 100.0 : 0.0);
            return format_percent(total_base > 0.0 ? row.total / total_base * 100.0 : double(row.percent));
        }
        return std::string();
    };

    std::string out = text(primary);
    const bool show_first = enabled(first);
    const bool show_second = enabled(second);
    if (!show_first && !show_second)
        return out;
    const char* const* brackets = k_bar_text_brackets[style_index(g_settings.rt_br)];
    out += ' ';
    out += brackets[0];
    if (show_first) {
        out += text(first);
        if (show_second)
            out += k_bar_text_separators[style_index(g_settings.rt_sep)];
    }
    if (show_second)
        out += text(second);
    out += brackets[1];
    return out;
}
