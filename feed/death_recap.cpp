// [SECTION] Recap windows
// [SECTION] Downs and deaths
#include "feed/death_recap.h"

#include <algorithm>

// [SECTION] Recap windows ---------------------------------------------------------------------------

void push_recent_hit(std::vector<HitSample>& hits, const HitSample& hit, int64_t t)
{
    hits.push_back(hit);
    // The bound itself stays in the window: with t = 25000 a hit at 15000 is kept and one at 14999
    // goes.
    const int64_t oldest = t - k_recap_window_ms;
    size_t n = 0;
    // Stops at the first hit inside the window, so an older hit stored behind a newer one survives
    // the trim; record_death therefore tests each time again.
    while (n < hits.size() && hits[n].time < oldest)
        ++n;
    if (n)
        hits.erase(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(n));
}

void push_health_sample(std::vector<HealthSample>& samples, const HealthSample& sample, int64_t t)
{
    samples.push_back(sample);
    const int64_t oldest = t - k_recap_window_ms;
    size_t n = 0;
    while (n < samples.size() && samples[n].time < oldest)
        ++n;
    // The first n samples are older than the window. Only n - 1 go, so the last of them still
    // gives the health at the window's start; with n = 1 there is nothing to drop.
    if (n >= 2)
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(n - 1));
}

// [SECTION] Downs and deaths ------------------------------------------------------------------------

void trim_deaths(std::vector<DeathRecord>& deaths)
{
    // Records are appended, so the front holds the ones added first: 305 records lose the first 5.
    if (deaths.size() > k_max_deaths_per_fight)
        deaths.erase(deaths.begin(), deaths.begin() + static_cast<std::ptrdiff_t>(deaths.size() - k_max_deaths_per_fight));
}

void record_death(FightRecord& fight, int64_t t, uint64_t agent, int32_t dead, const std::vector<HitSample>* hits,
                  const std::vector<HealthSample>* samples)
{
    DeathRecord rec;
    const int64_t from_start = t - fight.start;
    // An event stamped before the fight's start counts as second 0, never as a negative time.
    rec.time_from_start = from_start < 1 ? 0 : from_start;
    // Stays 0 in the fight's own record; merge_fight_into numbers the copy it puts into an
    // aggregate.
    rec.fight_number = 0;
    rec.agent = agent;
    rec.dead = dead;

    if (hits) {
        // Hits arrive in event order; only the newest 30 inside [t - 10000, t] are kept.
        size_t first = hits->size(), count = 0;
        // Walks back from the newest hit so that the cap drops the oldest ones; first ends at the
        // oldest hit kept.
        for (size_t i = hits->size(); i-- > 0;) {
            const int64_t ht = (*hits)[i].time;
            if (ht > t)
                continue;
            if (ht < t - k_recap_window_ms)
                continue;
            ++count;
            first = i;
            if (count == k_max_recap_hits)
                break;
        }
        rec.hits.reserve(count);
        // Copies forward to keep the stored order. The window test is repeated because skipped
        // hits can lie between the counted ones.
        for (size_t i = first; i < hits->size() && rec.hits.size() < count; ++i) {
            const HitSample& h = (*hits)[i];
            if (h.time > t || h.time < t - k_recap_window_ms)
                continue;
            HitSample copy = h;
            // Times become relative to the event: a hit 1200 ms before it is stored as -1200.
            copy.time = h.time - t;
            rec.hits.push_back(copy);
        }
    }
    // The newest hit kept names the cause; without hits these fields keep their defaults.
    if (!rec.hits.empty()) {
        const HitSample& last = rec.hits.back();
        rec.skill_id = last.skill_id;
        rec.condition = last.condition;
        rec.source_species = last.source_species;
    }

    if (samples) {
        size_t begin = 0, end = 0;
        std::vector<size_t> picked;
        for (size_t i = 0; i < samples->size(); ++i)
            if ((*samples)[i].time <= t)
                picked.push_back(i);
        // Leaves one sample at or before the window's start. With t = 20000 and samples at 7000,
        // 9000 and 12000, begin moves on to 9000, whose relative time -11000 is then clamped to
        // -10000.
        while (picked.size() - begin > 1 && (*samples)[picked[begin + 1]].time <= t - k_recap_window_ms)
            ++begin;
        end = picked.size();
        rec.health.reserve(end - begin);
        for (size_t k = begin; k < end; ++k) {
            HealthSample s = (*samples)[picked[k]];
            s.time = std::max(s.time - t, -k_recap_window_ms);
            rec.health.push_back(s);
        }
    }

    fight.deaths.push_back(std::move(rec));
    trim_deaths(fight.deaths);
}
