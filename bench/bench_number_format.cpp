// One frame of number formatting for a 50-row damage view: every row's bar value text with all three
// parts, plus the header's time and total, in both styles.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/live_view_model.h"
#include "core/settings.h"
#include "liveview/number_format.h"

static std::vector<PlayerRow> make_rows()
{
    std::vector<PlayerRow> rows(50);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].per_second = 48'000.0 - 900.0 * double(i);
        rows[i].total = rows[i].per_second * 187.3;
        rows[i].sort_value = rows[i].per_second;
        rows[i].percent = int32_t(50 - i);
    }
    return rows;
}

static void BM_fifty_row_frame(benchmark::State& state)
{
    reset_settings_to_defaults();
    g_live_view.ui_non_german = uint8_t(state.range(0));
    const std::vector<PlayerRow> rows = make_rows();
    double total = 0;
    for (const PlayerRow& r : rows)
        total += r.total;
    for (auto _ : state) {
        for (const PlayerRow& r : rows) {
            std::string text = format_bar_value_text(r, total, rows[0].sort_value);
            benchmark::DoNotOptimize(text);
        }
        std::string time = format_mm_ss(187'345.0);
        std::string sum = format_short_number(total);
        benchmark::DoNotOptimize(time);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rows.size()));
    g_live_view.ui_non_german = 0;
}
BENCHMARK(BM_fifty_row_frame)->Arg(0)->Arg(1)->ArgName("english");
