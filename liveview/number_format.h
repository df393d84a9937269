// Number formats of the views and the decision between the German and the English style.
//
// [SECTION] Style decision
// [SECTION] Formatters
// [SECTION] The bar value text
//
// German style: decimal comma, "." between thousands, "Mio"; English style: decimal point, ","
// between thousands, "M". The numbers are the texts of printf's "%.Nf", written with std::to_chars.
// The formatters read the style from the English flag of the current window's model;
// `is_non_german_ui` is what sets that flag at every parse and language change. Render thread only.
#pragma once
#include <cstdint>
#include <string>

struct PhaseEntry;
struct PlayerRow;

// [SECTION] Style decision

// Cached answer whether the Windows interface language is something other than German: -1 not asked
// yet, 1 yes, 0 no. (Whether it is Chinese is `g_ui_language_chinese` of the text lookup.)
extern int32_t g_ui_language_non_german;

// True when texts and numbers use the English style. By the `lang` setting: 3 (Chinese) true; 0
// (automatic) with a Chinese Windows interface and an active Chinese font true; 1 false; 2 true;
// otherwise for 0 the companion's language when a companion text declared one, else the language of
// the companion's design file when that is loaded and names one ("en" is English), else whether
// Windows is not German. Changes nothing but the two language caches.
bool is_non_german_ui();

// [SECTION] Formatters
// Every formatter reads the English flag of the current model (g_live_view, window 1's while no
// window is swapped in). "Decimal comma" below: in the German style every "." printed becomes ",".
// From 1e16 in magnitude the number is printed as "%.2e" with the same unit ("1,00e+294 Mio" for
// 1e300, "1,00e+297k", "-1,00e+300"), so no text grows past a few characters; below, every text is
// what the rule of its formatter prints.

// Whole seconds as "%d:%02d" of minutes and seconds (61 999 ms: "1:01").
std::string format_mm_ss(double ms);
// "%.2f Mio" ("M" in English) from a million, "%.1fk" from a thousand, else "%.0f"; decimal comma.
// Negative values always print plain.
std::string format_short_number(double value);
// The rounded absolute value with "." (English ",") between thousands, "-" for any negative value.
std::string format_grouped_integer(double value);
// Thousands with "k": "%.0fk" for a whole multiple of 1000, else "%.1fk"; decimal comma.
std::string format_k(double value);
// "%.0f" below 1000 in magnitude, else "%.1fk"; decimal comma.
std::string format_compact_value(double value);
// One decimal, a blank and "%"; decimal comma.
std::string format_percent(double percent);
// "Phase n · m:ss-m:ss" with the translated "Phase {}" and the phase's start and end.
std::string format_phase_label(const PhaseEntry& phase);

// [SECTION] The bar value text

// Separator between the two extra parts, by `rt_sep`, and the brackets around them, by `rt_br`.
inline constexpr int32_t k_bar_text_style_count = 4;
extern const char* const k_bar_text_separators[k_bar_text_style_count];
extern const char* const k_bar_text_brackets[k_bar_text_style_count][2];

// Everything besides the row that shapes the bar value text: the settings format_bar_value_text
// reads and the number style. The row lists keep their formatted texts while this stays the same.
struct BarTextStyle {
    char tab[8] = {};
    char metric[8] = {};
    char numf[8] = {};
    uint8_t rt_tot = 0, rt_ps = 0, rt_pct = 0;
    int32_t rt_sep = 0, rt_br = 0, pctrel = 0;
    uint8_t english = 0;

    bool operator==(const BarTextStyle&) const = default;
};
BarTextStyle current_bar_text_style();

// The value text at the right end of a bar row: the primary part for `metric` and `tab`, then the
// enabled other parts (`rt_tot`, `rt_ps`, `rt_pct`) in brackets. The percent part is the row's share
// of `total_base` (`pctrel` 0; the row's own percentage when the base is not above 0) or its sort
// value against `top_base` (`pctrel` 1).
std::string format_bar_value_text(const PlayerRow& row, double total_base, double top_base);
// The same into `out`, which keeps its capacity (the row lists format into their cached texts);
// returns the length of the primary part, the start of `out` before the bracket.
size_t format_bar_value_text(const PlayerRow& row, double total_base, double top_base, std::string& out);
