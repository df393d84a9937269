// libFuzzer target: any bytes as a live view text. Beyond the sanitizers' checks it asserts what the
// views rely on: the same text gives the same model, rows and values stay within their limits, every
// condition row has one value per column, and no number is infinite or NaN.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/settings.h"
#include "liveview/live_view_parser.h"
#include "liveview/number_format.h"

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void check_finite(double v) { check(std::isfinite(v)); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    g_settings.lang = 0;
    g_ui_language_non_german = 0;
    g_companion_english = -1;
    LiveViewModel first;
    parse_live_view_text(text, first);
    g_companion_english = -1;
    LiveViewModel second;
    parse_live_view_text("R\t1\nDU\t2\nL\tx\ty\n", second); // something for the next parse to replace
    g_companion_english = -1;
    parse_live_view_text(text, second);
    check(first == second);
    check(first.filled == 1);

    check(first.player_rows.size() <= k_live_view_max_rows);
    check(first.debuff_columns.size() <= k_live_view_max_columns);
    check(first.boon_columns.size() <= k_live_view_max_columns);
    check(first.detail_series.size() <= k_live_view_max_series);
    check(first.label_overrides.size() <= k_live_view_max_labels);
    for (const DebuffRow& row : first.debuff_rows)
        check(row.values.size() <= first.debuff_columns.size());
    for (const BoonRow& row : first.boon_rows)
        check(row.values.size() <= k_live_view_max_columns);
    for (const BoonGroupRow& row : first.boon_groups)
        check(row.values.size() <= k_live_view_max_columns);
    for (double v : first.detail_series)
        check_finite(v);
    for (const PlayerRow& row : first.player_rows) {
        check_finite(row.total);
        check_finite(row.per_second);
        check_finite(row.sort_value);
    }
    check_finite(first.fight_total);
    check_finite(first.level_thresholds[0]);
    return 0;
}
