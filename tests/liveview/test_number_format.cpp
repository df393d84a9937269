// Number formats in the German and the English style, the bar value text and the style decision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "core/ui_text.h"
#include "liveview/live_view_parser.h"
#include "liveview/number_format.h"

namespace {

// Sets the current model's style for one scope and restores it.
struct Style {
    // The initialiser reads the old value before the body overwrites it, so scopes can nest: an
    // inner Style hands the outer one's value back when it ends. The formatters get no language
    // argument; this global is how a test picks the style for them.
    explicit Style(bool english) : saved(g_live_view.ui_non_german) { g_live_view.ui_non_german = english; }
    ~Style() { g_live_view.ui_non_german = saved; }
    uint8_t saved;
};

// One input with the text expected in either style. The unit of `value` is that of the formatter
// under test, for example milliseconds for format_mm_ss and a percentage for format_percent.
struct StyleCase {
    double value;
    const char* german;
    const char* english;
};

// Runs one formatter over a table of cases, first in German and then in English. `name` serves
// only the failure message, since a function passed as `format` can't print its own name.
template <typename F>
void check_both_styles(const char* name, F format, std::initializer_list<StyleCase> cases)
{
    for (const StyleCase& c : cases) {
        {
            // The inner blocks end the German scope before the English one starts, so two Style
            // objects are never alive together here and the saved value stays the caller's.
            Style s(false);
            EXPECT_EQ(format(c.value), c.german) << name << "(" << c.value << ") German";
        }
        {
            Style s(true);
            EXPECT_EQ(format(c.value), c.english) << name << "(" << c.value << ") English";
        }
    }
}

} // namespace

// [SECTION] The formatters

TEST(NumberFormat, MinutesAndSeconds)
{
    // Milliseconds are cut to whole seconds, not rounded: 59'999 gives 59 s and "0:59". Minutes
    // never carry over into hours, so 3'600'000 reads "60:00".
    check_both_styles("format_mm_ss", format_mm_ss,
                      {
                          {0, "0:00", "0:00"},
                          {999.9, "0:00", "0:00"},
                          {59'999, "0:59", "0:59"},
                          {61'999, "1:01", "1:01"},
                          {3'600'000, "60:00", "60:00"},
                          {6'000'000'000.0, "100000:00", "100000:00"}, // beyond 32-bit seconds x 1000
                      });
}

TEST(NumberFormat, ShortNumber)
{
    // The branch is picked from the unrounded value. 999'999.9 is still below a million, so it is
    // divided by 1000 and then rounds up to "1000,0k" instead of becoming "1,00 Mio".
    check_both_styles("format_short_number", format_short_number,
                      {
                          {0, "0", "0"},
                          {999.4, "999", "999"},
                          {999.6, "1000", "1000"}, // rounds up but stays below the "k" branch
                          {1000, "1,0k", "1.0k"},
                          {12'345, "12,3k", "12.3k"},
                          {999'999.9, "1000,0k", "1000.0k"},
                          {1'000'000, "1,00 Mio", "1.00 M"},
                          {1'234'567, "1,23 Mio", "1.23 M"},
                          {-2500, "-2500", "-2500"}, // negative values take the plain branch
                      });
}

TEST(NumberFormat, GroupedInteger)
{
    // Rounding comes before grouping. 999'999.5 becomes the seven digits 1000000 first and so gets
    // two separators; grouping the unrounded digits would place them wrongly.
    check_both_styles("format_grouped_integer", format_grouped_integer,
                      {
                          {0, "0", "0"},
                          {999, "999", "999"},
                          {1000, "1.000", "1,000"},
                          {12'345, "12.345", "12,345"},
                          {999'999.5, "1.000.000", "1,000,000"},
                          {1'234'567.6, "1.234.568", "1,234,568"},
                          {-1'234'567.4, "-1.234.567", "-1,234,567"},
                          {-0.4, "-0", "-0"}, // the sign follows the value, not its rounding
                          {1e15, "1.000.000.000.000.000", "1,000,000,000,000,000"},
                      });
}

TEST(NumberFormat, Thousands)
{
    // The decimal is dropped when the value is an exact multiple of 1000: 12'000 gives "12k", but
    // 12'345 gives "12,3k". There is no lower limit for the suffix, so 999 turns into 0.999 and
    // prints as "1,0k".
    check_both_styles("format_k", format_k,
                      {
                          {0, "0k", "0k"},
                          {12'000, "12k", "12k"},
                          {12'345, "12,3k", "12.3k"},
                          {999, "1,0k", "1.0k"},
                          {-3000, "-3k", "-3k"},
                          {1'500'000, "1500k", "1500k"},
                      });
    // Here the magnitude decides, unlike in format_short_number: -1500 becomes "-1,5k", while -999
    // stays plain.
    check_both_styles("format_compact_value", format_compact_value,
                      {
                          {0, "0", "0"},
                          {999.4, "999", "999"},
                          {-999, "-999", "-999"},
                          {1000, "1,0k", "1.0k"},
                          {-1500, "-1,5k", "-1.5k"},
                          {12'345, "12,3k", "12.3k"},
                      });
}

TEST(NumberFormat, Percent)
{
    // The input is already a percentage and not a fraction: 12.34 means 12.34 % and is not
    // multiplied by 100.
    check_both_styles("format_percent", format_percent,
                      {
                          {0, "0,0 %", "0.0 %"},
                          {12.34, "12,3 %", "12.3 %"},
                          {99.96, "100,0 %", "100.0 %"},
                          {-5.24, "-5,2 %", "-5.2 %"},
                      });
}

TEST(NumberFormat, PhaseLabel)
{
    PhaseEntry phase;
    // The index counts from zero and the label from one, so index 1 reads "Phase 2". The end,
    // 130'500 ms, is cut to 130 s and shown as 2:10.
    phase.index = 1;
    phase.start_ms = 65'000;
    phase.end_ms = 130'500;
    Style s(false);
    EXPECT_EQ(format_phase_label(phase), "Phase 2 \xC2\xB7 1:05-2:10");
}

TEST(NumberFormat, HugeTinyNegativeAndNonFiniteValuesStayShort)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double max = std::numeric_limits<double>::max();
    struct Row {
        double value;
        const char *short_number, *grouped, *k, *compact, *percent; // German style
    };
    // The exponent form starts at a magnitude of 1e16 in the raw value, not in the scaled number
    // that gets printed. 1e16 divided by a million is just 1e10, yet it prints as "1,00e+10 Mio".
    // Negative values skip the "Mio" branch, so -1e300 keeps its full exponent.
    const Row rows[] = {
        // The largest plain texts, just below the exponent form.
        {9'999'999'999'999'998.0, "10000000000,00 Mio", "9.999.999.999.999.998", "10000000000000,0k",
         "10000000000000,0k", "9999999999999998,0 %"},
        {1e16, "1,00e+10 Mio", "1,00e+16", "1,00e+13k", "1,00e+13k", "1,00e+16 %"},
        {1e300, "1,00e+294 Mio", "1,00e+300", "1,00e+297k", "1,00e+297k", "1,00e+300 %"},
        {max, "1,80e+302 Mio", "1,80e+308", "1,80e+305k", "1,80e+305k", "1,80e+308 %"},
        {-1e300, "-1,00e+300", "-1,00e+300", "-1,00e+297k", "-1,00e+297k", "-1,00e+300 %"},
        {-max, "-1,80e+308", "-1,80e+308", "-1,80e+305k", "-1,80e+305k", "-1,80e+308 %"},
        {5e-324, "0", "0", "0,0k", "0", "0,0 %"},
        {-5e-324, "-0", "-0", "-0,0k", "-0", "-0,0 %"},
        {inf, "inf Mio", "inf", "infk", "infk", "inf %"},
        {-inf, "-inf", "-inf", "-infk", "-infk", "-inf %"},
    };
    // Stays in force for the whole test. The English block further down overrides it for a moment
    // and then returns to German.
    Style german(false);
    for (const Row& r : rows) {
        EXPECT_EQ(format_short_number(r.value), r.short_number) << r.value;
        EXPECT_EQ(format_grouped_integer(r.value), r.grouped) << r.value;
        EXPECT_EQ(format_k(r.value), r.k) << r.value;
        EXPECT_EQ(format_compact_value(r.value), r.compact) << r.value;
        EXPECT_EQ(format_percent(r.value), r.percent) << r.value;
    }
    {
        Style english(true);
        EXPECT_EQ(format_short_number(1e300), "1.00e+294 M");
        EXPECT_EQ(format_grouped_integer(-1e300), "-1.00e+300");
    }
    // Every magnitude of either sign, and not-a-number: no text is longer than 22 bytes.
    std::vector<double> values = {std::nan(""), -std::nan("")};
    // The ends of the range go past what a double holds: 10^-330 underflows to zero and 9.999 *
    // 10^308 overflows to infinity, so signed zeros and infinities are covered as well.
    for (int e = -330; e <= 308; ++e)
        for (const double m : {1.0, 9.999})
            values.push_back(m * std::pow(10.0, e)), values.push_back(-m * std::pow(10.0, e));
    // The limit of 22 bytes is reached exactly: -9.999e15 grouped has a sign, 16 digits and 5
    // separators. One digit more would already be in the exponent form.
    for (const bool english : {false, true}) {
        Style s(english);
        for (const double v : values)
            for (const std::string& text : {format_short_number(v), format_grouped_integer(v), format_k(v),
                                            format_compact_value(v), format_percent(v)})
                EXPECT_LE(text.size(), 22u) << v << ": " << text;
    }
}

// [SECTION] The same texts as printf

namespace {

// "%.<precision>f" as printf writes it, and `suffix`: what the formatters must keep printing.
std::string printf_text(int precision, double v, const char* suffix = "")
{
    // Large enough for the longest fixed notation: a double near 1e308 has 309 digits before the
    // point, plus sign, decimals and suffix. The return value of snprintf is used as the length
    // below, which holds only while the text fits the buffer.
    char b[400];
    const int n = std::snprintf(b, sizeof b, "%.*f%s", precision, v, suffix);
    return n > 0 ? std::string(b, static_cast<size_t>(n)) : std::string();
}
// Replaces every point in the finished text, so it must run before any grouping points are added
// and with suffixes that contain none. Texts such as "inf" pass through unchanged.
std::string comma(std::string t, bool english)
{
    if (!english)
        for (char& c : t)
            if (c == '.')
                c = ',';
    return t;
}
// From 1e16 in magnitude the formatters print "%.2e" of the same scaled number instead.
bool huge(double v) { return std::isfinite(v) && std::fabs(v) >= 1e16; }
// `v` decides the notation and `scaled` is what gets printed; they differ when the caller has
// divided by 1000 or a million. `precision` has no effect in the exponent form. Infinities and
// not-a-number don't count as huge and go through the plain path.
std::string printf_bounded(int precision, double v, double scaled, const char* suffix = "")
{
    if (!huge(v))
        return printf_text(precision, scaled, suffix);
    char b[64];
    const int n = std::snprintf(b, sizeof b, "%.2e%s", scaled, suffix);
    return std::string(b, static_cast<size_t>(n));
}
std::string printf_short(double v, bool english)
{
    // Compares the signed value, so negative numbers fall through to the last line whatever their
    // size. Not-a-number fails both comparisons and ends there too.
    if (v >= 1'000'000.0)
        return comma(printf_bounded(2, v, v / 1'000'000.0) + (english ? " M" : " Mio"), english);
    // Values here are below a million and can't reach the exponent form, so the plain text is
    // enough.
    if (v >= 1000.0)
        return comma(printf_text(1, v / 1000.0, "k"), english);
    return comma(printf_bounded(0, v, v), english);
}
std::string printf_grouped(double v, bool english)
{
    if (huge(v))
        return comma(printf_bounded(0, v, v), english);
    // The digits come from the magnitude and the sign is added from the value itself: -0.4 gives
    // "0" and then "-0". Negative zero is not less than zero, so it prints without a sign.
    const std::string digits = printf_text(0, std::fabs(v));
    std::string out = v < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        out += digits[i];
        // `after` is the number of digits still to come, and a separator follows when that is a
        // multiple of three: in 1234567 after the 1 (six left) and the 4 (three left). "inf" and
        // "nan" have three letters and so get none.
        const size_t after = digits.size() - 1 - i;
        if (after > 0 && after % 3 == 0)
            out += english ? ',' : '.';
    }
    return out;
}

} // namespace

TEST(NumberFormat, EveryFormatterPrintsWhatPrintfPrints)
{
    // Ties at every digit the formats keep, values near the branch limits, huge, tiny, negative,
    // negative zero, infinities, not-a-number, and a deterministic spread of doubles.
    std::vector<double> values = {0.0,       -0.0,     0.5,      1.5,        2.5,       0.05,      0.15,
                                  0.25,      0.35,     999.5,    999.95,     1000.05,   1049.95,   12'345.65,
                                  999'999.5, 1e6 - 5e-3, 1'234'565.0, 2'500'000.5, 1e15, 1e308,   -1e308,
                                  5e-324,    -2.5,     -999.5,   -1500.05,   std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(), std::nan(""), -std::nan("")};
    // A fixed start and unsigned arithmetic that wraps at 64 bits give the same sequence on every
    // run, so a failing value can be reproduced.
    uint64_t state = 0x9e3779b97f4a7c15ull;
    for (int i = 0; i < 4000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Leaves 53 bits, the precision of a double, so the conversions below are exact.
        const uint64_t r = state >> 11;
        // Three kinds of values take turns: multiples of 0.05 below ten million, numbers of widely
        // spread magnitude whose sign comes from the lowest bit, and multiples of 1/8 from
        // -100'000 to just under 400'000.
        if (i % 3 == 0)
            values.push_back(double(r % 200'000'000) / 20.0); // many exact ties at .x5 and .xx5
        else if (i % 3 == 1)
            values.push_back(std::ldexp(double(r), -int(r % 64)) * (r & 1 ? -1 : 1));
        else
            values.push_back(double(r % 4'000'000) / 8.0 - 100'000);
    }
    for (const bool english : {false, true}) {
        Style s(english);
        for (const double v : values) {
            ASSERT_EQ(format_short_number(v), printf_short(v, english)) << v;
            ASSERT_EQ(format_grouped_integer(v), printf_grouped(v, english)) << v;
            // Mirrors the dropped decimal of format_k. The remainder of zero or of a negative
            // multiple such as -3000 also compares equal to 0.0; for an infinity it is
            // not-a-number, and the digit count then doesn't matter.
            const int k_digits = std::fmod(v, 1000.0) == 0.0 ? 0 : 1;
            ASSERT_EQ(format_k(v), comma(printf_bounded(k_digits, v, v / 1000.0, "k"), english)) << v;
            const std::string compact =
                std::fabs(v) < 1000.0 ? printf_text(0, v) : comma(printf_bounded(1, v, v / 1000.0, "k"), english);
            // The branch depends on the unrounded magnitude: 999.5 is below 1000 and prints as
            // "1000", not "1,0k". Not-a-number fails the comparison and takes the "k" suffix.
            ASSERT_EQ(format_compact_value(v), compact) << v;
            ASSERT_EQ(format_percent(v), comma(printf_bounded(1, v, v, " %"), english)) << v;
        }
    }
    // Minutes and seconds of negative and huge durations.
    EXPECT_EQ(format_mm_ss(-65'000), "-1:-5");
    // Minutes and seconds are both cut toward zero and each keeps its own sign: -5 s is 0 minutes
    // and -5 seconds, while -60 s is -1 minute and 0 seconds, hence "-1:00".
    EXPECT_EQ(format_mm_ss(-5'000), "0:-5");
    EXPECT_EQ(format_mm_ss(-60'000), "-1:00");
    // The duration is capped before it is split: 153333333333333333 minutes and 20 seconds are
    // 9.2e18 seconds, just inside a signed 64-bit integer.
    EXPECT_EQ(format_mm_ss(1e300), "153333333333333333:20");
    EXPECT_EQ(format_mm_ss(std::nan("")), "0:00");
}

// [SECTION] The bar value text

namespace {

// The bar text settings with their defaults; restored afterwards.
struct BarSettings {
    // Sets every field the cases depend on, so a test starts from the same state whatever ran
    // before it. The fields in the sizeof expressions must stay arrays, as a pointer would give
    // the wrong capacity.
    BarSettings()
    {
        copy_line_bounded(g_settings.tab, sizeof g_settings.tab, "dmg");
        copy_line_bounded(g_settings.metric, sizeof g_settings.metric, "dps");
        copy_line_bounded(g_settings.numf, sizeof g_settings.numf, "voll");
        g_settings.rt_tot = g_settings.rt_ps = g_settings.rt_pct = 1;
        g_settings.rt_sep = g_settings.rt_br = g_settings.pctrel = 0;
    }
    // Nothing was saved on construction, so values set before this object existed don't come back,
    // unlike with Style. Nesting two of these would lose the outer one's changes.
    ~BarSettings() { reset_settings_to_defaults(); }
};

// Fills just the fields that the bar text tests vary. `percent` is the row's own integer
// percentage, which shows up when there is no total to take a share of.
PlayerRow row(double per_second, double total, double sort_value, int32_t percent = 0)
{
    PlayerRow r;
    r.per_second = per_second;
    r.total = total;
    r.sort_value = sort_value;
    r.percent = percent;
    return r;
}

} // namespace

TEST(BarValueText, PartsOrderSeparatorsAndBrackets)
{
    BarSettings defaults;
    Style german(false);
    const PlayerRow r = row(12'345, 1'234'567, 12'345, 25);
    // Four times the row's total, so the computed share is exactly 25,0 %.
    const double base = 4 * 1'234'567;
    struct Case {
        const char* tab;
        const char* metric;
        const char* numf;
        uint8_t tot, ps, pct;
        int32_t sep, br;
        const char* text;
    };
    // The metric picks the leading part; the others follow in brackets in the order total, per
    // second, percent. With no other part left the brackets vanish too. `sep` 0 to 3 selects
    // comma, middle dot, bar or space, and `br` 0 to 3 selects round, square, curly or no
    // brackets. "k" shortens the per-second part and leaves the total alone.
    const Case cases[] = {
        {"dmg", "dps", "voll", 1, 1, 1, 0, 0, "12.345 (1,23 Mio, 25,0 %)"},
        {"dmg", "dps", "voll", 0, 1, 1, 0, 0, "12.345 (25,0 %)"},
        {"dmg", "dps", "voll", 0, 1, 0, 0, 0, "12.345"},
        {"dmg", "dps", "voll", 1, 1, 0, 0, 0, "12.345 (1,23 Mio)"},
        {"dmg", "dps", "voll", 1, 1, 1, 1, 3, "12.345 1,23 Mio \xC2\xB7 25,0 %"},
        {"dmg", "dps", "voll", 1, 1, 1, 2, 1, "12.345 [1,23 Mio | 25,0 %]"},
        {"dmg", "dps", "voll", 1, 1, 1, 3, 2, "12.345 {1,23 Mio 25,0 %}"},
        {"dmg", "dps", "k", 1, 1, 1, 0, 0, "12,3k (1,23 Mio, 25,0 %)"},
        {"dmg", "dps", "voll", 1, 0, 1, 0, 0, "12.345 (1,23 Mio, 25,0 %)"}, // the primary part always shows
        // breakbar: the total with separators first, never a per-second part
        {"cc", "dps", "voll", 1, 1, 1, 0, 0, "1.234.567 (25,0 %)"},
        {"cc", "dps", "voll", 1, 1, 0, 0, 0, "1.234.567"},
        {"dmg", "pct", "voll", 1, 1, 1, 0, 0, "25,0 % (1,23 Mio, 12.345)"},
        {"dmg", "pct", "voll", 0, 1, 1, 0, 0, "25,0 % (12.345)"},
        {"taken", "pct", "voll", 1, 1, 1, 0, 0, "1,23 Mio (12.345, 25,0 %)"},
        {"dmg", "total", "voll", 1, 1, 1, 0, 0, "1,23 Mio (12.345, 25,0 %)"},
        {"taken", "dps", "voll", 1, 1, 1, 0, 0, "12.345 (1,23 Mio, 25,0 %)"},
        {"cc", "total", "voll", 1, 1, 1, 0, 0, "1.234.567 (25,0 %)"},
    };
    // Each case writes all eight settings, so no case depends on the one before it.
    for (const Case& c : cases) {
        copy_line_bounded(g_settings.tab, sizeof g_settings.tab, c.tab);
        copy_line_bounded(g_settings.metric, sizeof g_settings.metric, c.metric);
        copy_line_bounded(g_settings.numf, sizeof g_settings.numf, c.numf);
        g_settings.rt_tot = c.tot;
        g_settings.rt_ps = c.ps;
        g_settings.rt_pct = c.pct;
        g_settings.rt_sep = c.sep;
        g_settings.rt_br = c.br;
        EXPECT_EQ(format_bar_value_text(r, base, 12'345), c.text)
            << c.tab << " " << c.metric << " " << c.numf << " tot " << int(c.tot) << " ps " << int(c.ps) << " pct "
            << int(c.pct) << " sep " << c.sep << " br " << c.br;
    }
}

TEST(BarValueText, PercentBases)
{
    BarSettings defaults;
    // Hides the total, which leaves the per-second value and the percentage under test. The row is
    // built so that the sources differ: 2000 of 8000 is 25, the row's own figure is 37, and 500 of
    // 1000 is 50.
    g_settings.rt_tot = 0;
    Style english(true);
    // Share of the total base.
    EXPECT_EQ(format_bar_value_text(row(500, 2000, 500, 37), 8000, 1000), "500 (25.0 %)");
    // Without a total base: the row's own integer percentage.
    EXPECT_EQ(format_bar_value_text(row(500, 2000, 500, 37), 0, 1000), "500 (37.0 %)");
    // A negative base counts as missing, just like zero.
    EXPECT_EQ(format_bar_value_text(row(500, 2000, 500, 37), -5, 1000), "500 (37.0 %)");
    // pctrel 1: the sort value against the best row.
    g_settings.pctrel = 1;
    EXPECT_EQ(format_bar_value_text(row(500, 2000, 500, 37), 8000, 1000), "500 (50.0 %)");
    // With a best value of zero there is nothing to divide by, and the text shows 0.0 instead of
    // "inf" or falling back to the row's 37.
    EXPECT_EQ(format_bar_value_text(row(500, 2000, 500, 37), 8000, 0), "500 (0.0 %)");
}

TEST(BarValueText, SettingsOutsideTheirRangeStayInsideTheTables)
{
    BarSettings defaults;
    Style german(false);
    // One index above and one below the range 0 to 3 used in the cases above. The test asks for
    // some text and leaves open which separator or brackets are chosen.
    g_settings.rt_sep = 9;
    g_settings.rt_br = -4;
    const std::string text = format_bar_value_text(row(1, 1, 1), 1, 1);
    EXPECT_FALSE(text.empty());
}

// [SECTION] The style decision

namespace {

// Saves the language globals that the cases overwrite, so that later tests in the same process see
// the earlier values.
struct LanguageState {
    LanguageState()
    {
        saved_lang = g_settings.lang;
        saved_companion = g_companion_english;
        saved_windows = g_ui_language_non_german;
        saved_chinese = g_ui_language_chinese;
    }
    ~LanguageState()
    {
        g_settings.lang = saved_lang;
        g_companion_english = saved_companion;
        g_ui_language_non_german = saved_windows;
        g_ui_language_chinese = saved_chinese;
        // The font state is not saved like the others; it is set to -1, a value none of the cases
        // uses.
        set_chinese_font_active_for_test(-1);
    }
    int32_t saved_lang, saved_companion, saved_windows, saved_chinese;
};

} // namespace

TEST(NonGermanStyle, ByLanguageSettingCompanionAndWindows)
{
    LanguageState restore;
    struct Case {
        int32_t lang;
        int32_t companion;       // g_companion_english
        int32_t windows_english; // cached: Windows is not German
        int32_t windows_chinese;
        int32_t chinese_font;
        bool english;
    };
    // An explicit `lang` decides alone. With `lang` 0, a companion value of 0 or 1 outweighs
    // Windows: {0, 0, 1, 0, 0} is German style although Windows is not German. At -1 the Windows
    // values decide.
    const Case cases[] = {
        {1, 1, 1, 0, 0, false},  // German chosen: always German
        {2, 0, 0, 0, 0, true},   // English chosen
        {3, 0, 0, 0, 0, true},   // Chinese chosen
        {3, 0, 0, 0, 1, true},
        {1, -1, 0, 1, 1, false}, // a Chinese Windows and font do not override a German choice
        {0, -1, 0, 1, 1, true},  // automatic, Chinese Windows with the font active
        {0, -1, 1, 1, 0, true},  // ... without the font: a Chinese Windows is not German
        {0, -1, 0, 0, 0, false}, // German Windows, no companion: German style
        {0, -1, 1, 0, 0, true},  // English Windows: English style
        {0, 1, 0, 0, 0, true},   // the companion speaks English
        {0, 0, 1, 0, 0, false},  // the companion speaks another language
    };
    // All five inputs are set anew for each case, because the decision reads globals and a
    // leftover value could change the result of the next case.
    for (const Case& c : cases) {
        g_settings.lang = c.lang;
        g_companion_english = c.companion;
        g_ui_language_non_german = c.windows_english;
        g_ui_language_chinese = c.windows_chinese;
        set_chinese_font_active_for_test(c.chinese_font);
        EXPECT_EQ(is_non_german_ui(), c.english)
            << "lang " << c.lang << " companion " << c.companion << " windows " << c.windows_english << " chinese "
            << c.windows_chinese << " font " << c.chinese_font;
    }
}
