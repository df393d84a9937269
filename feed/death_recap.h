// [SECTION] Recap windows
// [SECTION] Downs and deaths
//
// Per squad member the engine keeps the incoming hits and health samples of the last 10 s of event
// time; a down or death copies that window into a DeathRecord of the running fight.
#pragma once
#include <cstdint>
#include <vector>

#include "feed/fight_record.h"

// [SECTION] Recap windows ---------------------------------------------------------------------------

// Appends, then drops the hits older than t - 10000.
void push_recent_hit(std::vector<HitSample>& hits, const HitSample& hit, int64_t t);
// Appends, then drops the samples older than t - 10000 but the newest of them, so that the curve
// has a value at the start of the window.
void push_health_sample(std::vector<HealthSample>& samples, const HealthSample& sample, int64_t t);

// [SECTION] Downs and deaths ------------------------------------------------------------------------

// Appends the recap of a down (dead 0) or death (dead 1) at event time t; hits and samples are the
// agent's windows, null when it has none. The fight keeps its newest 300 records.
void record_death(FightRecord& fight, int64_t t, uint64_t agent, int32_t dead, const std::vector<HitSample>* hits,
                  const std::vector<HealthSample>* samples);

// Keeps the newest k_max_deaths_per_fight records.
void trim_deaths(std::vector<DeathRecord>& deaths);
