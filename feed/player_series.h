// [SECTION] Reading a player's seconds
//
// The per-second damage of one PlayerDamage, whatever kind of fight holds it. A plain fight keeps one
// dense run per target species (PlayerDamage::seconds); an aggregate keeps one segment per merged
// fight pointing at that fight's runs, with the offset of its seconds and the species it marks with
// bit 31 (PlayerDamage::segments). Readers go through these functions, never the fields. Under the
// engine lock.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "feed/fight_record.h"

// [SECTION] Reading a player's seconds -------------------------------------------------------------

// Calls visit(key, first second, values, count) for each run of the player's seconds: the species
// key as the fight's species tables hold it (bit 31 set on a merged boss fight's target), the
// fight second of values[0], and the run's dense values. An aggregate's runs are cut at
// k_max_aggregate_second; a run may overlap another of the same key (their values add up).
template <class Visit>
void for_each_series_run(const PlayerDamage& pd, Visit&& visit)
{
    if (pd.seconds) {
        for (const SecondRun& run : *pd.seconds)
            if (!run.values.empty())
                visit(run.species, run.first, run.values.data(), run.values.size());
    }
    for (const SeriesSegment& seg : pd.segments) {
        if (seg.offset > k_max_aggregate_second)
            continue;
        for (const SecondRun& run : *seg.runs) {
            const int64_t first = seg.offset + run.first;
            if (run.values.empty() || first > k_max_aggregate_second)
                continue;
            const size_t room = size_t(k_max_aggregate_second - first) + 1;
            const uint32_t key =
                seg.boss_target != 0 && run.species == seg.boss_target ? run.species | k_boss_species_bit : run.species;
            visit(key, first, run.values.data(), std::min(run.values.size(), room));
        }
    }
}

// Per second s from 0 to count - 1, the sum over the keys that `counts(key)` accepts; seconds with
// nothing are 0. The caller bounds count (a fight holds at most k_max_fight_second + 1 seconds, an
// aggregate k_max_aggregate_second + 1).
template <class Counts>
void collect_player_second_series(const PlayerDamage& pd, size_t count, Counts&& counts, std::vector<int64_t>& out)
{
    out.assign(count, 0);
    for_each_series_run(pd, [&](uint32_t key, int64_t first, const int64_t* values, size_t n) {
        if (!counts(key) || first < 0 || uint64_t(first) >= count)
            return;
        const size_t end = std::min(count, size_t(first) + n);
        for (size_t s = size_t(first); s < end; ++s)
            out[s] += values[s - size_t(first)];
    });
}
