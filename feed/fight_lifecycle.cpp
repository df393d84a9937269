// [SECTION] Fight start and end
// [SECTION] Log rules
// [SECTION] Targets and names
// [SECTION] Damage sets
#include "feed/fight_lifecycle.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "feed/fight_aggregate.h"
#include "feed/live_engine.h"
#include "feed/live_engine_hooks.h"

// [SECTION] Fight start and end ---------------------------------------------------------------------

// The view stays allocated: the next build refills it in place rather than freeing it here, on an
// event thread, under the lock.
void invalidate_total_view(LiveEngine& engine)
{
    engine.total_view_invalid = 1;
    ++engine.total_view_invalidations;
}

// The idle test comes before the opening test, so a hit after a long pause closes the old fight
// and opens the next one in the same call. The returned position is an index because the player
// rows sit in vectors that can move when a later player is added.
uint32_t register_fight_hit(LiveEngine& engine, int64_t t, int64_t now_ms, uint64_t owner)
{
    if (engine.current_fight) {
        const FightRecord& f = *engine.current_fight;
        // Hits can arrive with an older event time than the fight's end; the first comparison
        // keeps them in the running fight.
        if (t > f.end && t - f.end > idle_timeout_ms(engine))
            close_current_fight(engine);
    }
    if (!engine.current_fight) {
        prune_condition_trackers(engine, t);
        // A gap setting of 0 turns the split off. With a gap of 60000, a total ending at 100000
        // and a hit at 170000, the pause of 70000 releases the total. The move leaves
        // overall_total null, so the next kept fight creates a new one.
        if (engine.overall_total && engine.segment_gap_ms != 0 && t > engine.overall_total->end &&
            t - engine.overall_total->end > engine.segment_gap_ms) {
            // A whole session's total takes long to free: the writer frees it after its lock.
            engine.released_fights.push_back(std::move(engine.overall_total));
            ++engine.overall_version;
        }
        invalidate_total_view(engine);
        auto f = std::make_unique<FightRecord>();
        f->start = f->end = f->buff_time = t;
        // Both this and the boss flag come from the log state, so a fight whose first hit follows
        // the log start is a boss fight from the beginning.
        f->target_species = engine.log_target_species;
        f->last_hit_tick = now_ms;
        f->boss = engine.log_running;
        f->combat_start = find_combat_start(engine, t);
        f->roster.reserve(engine.agents.size());
        // Agents listed as left are still in the engine's table, so they are filtered out here.
        for (const auto& [id, info] : engine.agents)
            if (!engine.left_agents.count(id))
                f->roster.insert(id);
        drop_fight_tail(engine);
        engine.current_fight = std::move(f);
    }
    FightRecord& f = *engine.current_fight;
    // Only a hit later than every earlier one moves the end and renews the tick that
    // close_idle_fight measures from. A hit with an equal or older event time changes neither.
    if (t > f.end) {
        f.end = t;
        f.last_hit_tick = now_ms;
        book_fight_tail(engine);
    }
    return get_player_position(f, owner);
}

// Settles the name first, then drops a fight that is too short or has no players, then merges into
// the total, and last hands the record to the history or the trash aggregate. The total has to
// come before the history, because that step moves or frees the record.
void close_current_fight(LiveEngine& engine, bool into_total)
{
    // Stands before the null test, so a call without a running fight marks the view as well.
    invalidate_total_view(engine);
    if (!engine.current_fight)
        return;
    {
        const FightRecord& running = *engine.current_fight;
        prune_condition_trackers(engine, running.end > running.buff_time ? running.end : running.buff_time);
    }
    FightPtr f = std::move(engine.current_fight);
    drop_fight_tail(engine);
    // Recorded before the length test, so a fight dropped as too short still counts as the last
    // one that ended.
    engine.last_fight_end = f->end;
    engine.last_fight_end_known = 1;
    // Must run before closed is set: get_fight_name answers a closed fight with its stored name,
    // which would still be empty here.
    f->name = get_fight_name(engine, *f, get_fight_target_id(engine, *f));
    f->closed = 1;

    const int64_t duration = f->kind == k_fight_plain ? f->end - f->start : f->duration_sum;
    if (duration < k_min_kept_fight_ms || f->players.empty()) {
        destroy_fight(f);
        return;
    }
    engine.fights_closed += 1;

    if (into_total) {
        if (!engine.overall_total)
            engine.overall_total = create_aggregate_fight(k_fight_total, f->start, "Gesamt");
        merge_fight_into(engine, *engine.overall_total, *f);
        ++engine.overall_version;
    }

    auto& history = engine.fight_history;
    const FightRecord* h = history.empty() ? nullptr : history.front().get();
    // Requiring the newer fight to start after the older one ended keeps overlapping event times
    // from counting as a gap.
    const bool gap_exceeded =
        engine.segment_gap_ms != 0 && h && h->end < f->start && f->start - h->end > engine.segment_gap_ms;
    // Two neighbouring non-boss fights become one history entry. A boss fight on either side, or
    // too long a pause, keeps them apart, so trash before and after a boss stays in separate
    // entries.
    if (engine.merge_trash && !f->boss && h && !h->boss && (h->kind == k_fight_plain || h->kind == k_fight_trash) &&
        !gap_exceeded) {
        FightPtr& front = history.front();
        // The first merge turns the plain entry into an aggregate that already holds it; later
        // trash fights find the aggregate in front and are only added.
        if (h->kind == k_fight_plain) {
            FightPtr g = create_aggregate_fight(k_fight_trash, h->start, "Trash");
            merge_fight_into(engine, *g, *h);
            front = std::move(g); // frees the plain fight
        }
        // Read again from the history, because h points to a freed record once the plain entry has
        // been replaced.
        if (FightRecord* trash = front.get())
            merge_fight_into(engine, *trash, *f);
        destroy_fight(f);
        return;
    }
    history.push_back(std::move(f));
    // Appending and rotating by one turns A, B, C plus the new F into F, A, B, C. Trimming then
    // takes the oldest from the back.
    std::rotate(history.begin(), history.end() - 1, history.end()); // newest first
    while (history.size() > k_fight_history_cap) {
        destroy_fight(history.back());
        history.pop_back();
    }
}

// Covers the case where no further hit arrives to trigger the check in register_fight_hit. It
// compares ticks, not event times, since event time stands still without events.
void close_idle_fight(LiveEngine& engine, int64_t now_ms)
{
    if (!engine.current_fight)
        return;
    const int64_t last = engine.current_fight->last_hit_tick;
    if (now_ms > last && now_ms - last > idle_timeout_ms(engine)) {
        close_current_fight(engine);
        engine.log_running = 0;
    }
}

// [SECTION] Log rules -------------------------------------------------------------------------------

void on_log_start(LiveEngine& engine, int64_t t, int32_t species)
{
    if (engine.current_fight) {
        FightRecord& f = *engine.current_fight;
        // After a long pause the old fight is over, even if it was a boss fight, and must not take
        // on the new encounter.
        if (t > f.end && t - f.end > k_idle_timeout_ms) {
            close_current_fight(engine);
        } else if (f.boss || t <= f.start || t - f.start <= 1000) {
            // A fight opened at 5000 with a log start at 5800 becomes the boss fight, as the first
            // hits can precede the log. With a log start at 7000 it is closed as trash instead. A
            // target that is already known is kept.
            f.boss = 1;
            if (f.target_species == 0)
                f.target_species = species;
        } else {
            // The fight began well before the log: it was trash before the encounter.
            close_current_fight(engine);
        }
    }
    engine.log_running = 1;
    engine.log_target_species = species;
}

void on_log_end(LiveEngine& engine)
{
    close_current_fight(engine);
    engine.log_target_species = 0;
    engine.log_running = 0;
}

// [SECTION] Targets and names -----------------------------------------------------------------------

const IndexedSum32& species_damage_with_barrier(const LiveEngine& engine, const FightRecord& fight)
{
    // Swapping exchanges the tables but not the field names, so while the sets are swapped the
    // barrier-inclusive sums lie in the no_barrier field.
    return engine.damage_sets_swapped ? fight.species_damage_no_barrier : fight.species_damage;
}

const IndexedSum64& agent_damage_with_barrier(const LiveEngine& engine, const FightRecord& fight)
{
    return engine.damage_sets_swapped ? fight.agent_damage_no_barrier : fight.agent_damage;
}

int32_t get_fight_target_id(const LiveEngine& engine, const FightRecord& fight)
{
    const IndexedSum32& species = species_damage_with_barrier(engine, fight);
    if (fight.target_species != 0 && indexed_sum_has(species, uint32_t(fight.target_species)))
        return fight.target_species;
    const IndexedSum32::Entry* best = nullptr;
    // The strict comparison gives a tie to the species hit first, because entries keep first-use
    // order.
    for (const auto& e : species.entries)
        if (!best || e.sum > best->sum)
            best = &e;
    return best ? int32_t(best->key) : 0;
}

std::string get_fight_name(const LiveEngine& engine, const FightRecord& fight, int32_t target)
{
    // A closed fight keeps its name even when the engine's name tables change later. For an open
    // one the order is the species name, then the name of the most damaged agent, then the fixed
    // word.
    if (fight.closed)
        return fight.name;
    if (target != 0) {
        auto it = engine.species_names.find(uint32_t(target));
        if (it != engine.species_names.end() && !it->second.empty())
            return it->second;
    }
    const IndexedSum64::Entry* best = nullptr;
    for (const auto& e : agent_damage_with_barrier(engine, fight).entries)
        if (!best || e.sum > best->sum)
            best = &e;
    if (best) {
        auto it = engine.npc_names.find(best->key);
        if (it != engine.npc_names.end() && !it->second.name.empty())
            return it->second.name;
    }
    return "Kampf";
}

namespace {

// The fight target's species and the other species of its name (a later phase, other bodies).
struct TargetSpecies {
    int32_t id = 0;
    // Points into the engine's species_names, so it is good only while that entry stays unchanged.
    // Null when the target has no name; then covers matches by id alone.
    const std::string* name = nullptr;

    bool covers(const LiveEngine& engine, int32_t species) const
    {
        if (species == id)
            return true;
        if (!name || species == 0)
            return false;
        auto n = engine.species_names.find(uint32_t(species));
        return n != engine.species_names.end() && n->second == *name;
    }
};

TargetSpecies target_species(const LiveEngine& engine, const FightRecord& fight)
{
    TargetSpecies t;
    t.id = get_fight_target_id(engine, fight);
    auto named = engine.species_names.find(uint32_t(t.id));
    if (t.id != 0 && named != engine.species_names.end() && !named->second.empty())
        t.name = &named->second;
    return t;
}

bool is_target_agent(const LiveEngine& engine, const TargetSpecies& t, uint64_t agent)
{
    auto it = engine.npc_names.find(agent);
    return it != engine.npc_names.end() && t.covers(engine, it->second.species);
}

} // namespace

uint64_t find_main_target_agent(const LiveEngine& engine, const FightRecord& fight)
{
    const TargetSpecies t = target_species(engine, fight);
    if (t.id == 0)
        return 0;
    const IndexedSum64::Entry* best = nullptr;
    for (const auto& e : agent_damage_with_barrier(engine, fight).entries) {
        // Picks among bodies of the target, not among all agents: if an add took 900 and two boss
        // bodies 500 and 300, the body with 500 wins.
        if (!is_target_agent(engine, t, e.key))
            continue;
        if (!best || e.sum > best->sum)
            best = &e;
    }
    return best ? best->key : 0;
}

BossBodies find_boss_bodies(const LiveEngine& engine, const FightRecord& fight)
{
    BossBodies out;
    const TargetSpecies t = target_species(engine, fight);
    if (t.id == 0)
        return out;
    // The target's most damaged bodies, most first: the first is the main target.
    const IndexedSum64::Entry* bodies[64];
    size_t n = 0;
    for (const auto& e : agent_damage_with_barrier(engine, fight).entries) {
        if (!is_target_agent(engine, t, e.key))
            continue;
        if (n < std::size(bodies)) {
            bodies[n++] = &e;
            continue;
        }
        // More bodies than kept (a stream of bogus agents): the least damaged gives way.
        auto least = std::min_element(bodies, bodies + n, [](const auto* a, const auto* b) { return a->sum < b->sum; });
        // Replaces the weakest kept body only if this one took more, so the array holds the most
        // damaged ones in no particular order until the sort.
        if (e.sum > (*least)->sum)
            *least = &e;
    }
    // Stable, so equally damaged bodies stay in array order.
    std::stable_sort(bodies, bodies + n,
                     [](const IndexedSum64::Entry* a, const IndexedSum64::Entry* b) { return a->sum > b->sum; });
    // A body is fought from the squad's first hit on it to its last: another body counts when the
    // squad fought it apart from every body taken before.
    const HitSpan* taken[k_max_boss_bodies];
    for (size_t i = 0; i < n && out.count < k_max_boss_bodies; ++i) {
        const HitSpan* s = find_agent_row(fight.hit_spans, bodies[i]->key);
        // The main target is taken even without a hit span. Further bodies need their own span and
        // the main one's, since otherwise nothing shows that they were fought apart.
        if (out.count > 0) {
            if (!s || !taken[0])
                continue;
            bool apart = true;
            // With a main body hit from 1000 to 5000, one hit from 6000 to 9000 counts and one
            // from 4000 to 7000 does not. Touching at exactly 5000 is an overlap too. A rejected
            // body is not stored and so does not block later ones.
            for (size_t j = 0; j < out.count && apart; ++j)
                apart = s->last < taken[j]->first || s->first > taken[j]->last;
            if (!apart)
                continue;
        }
        taken[out.count] = s;
        out.agents[out.count++] = bodies[i]->key;
    }
    return out;
}

// [SECTION] Damage sets -----------------------------------------------------------------------------

void swap_damage_sets(LiveEngine& engine)
{
    // Remembers the records already done: swapping the same one twice would restore it and leave
    // it out of step with the rest.
    FightRecord* seen[k_fight_history_cap + 8];
    size_t n = 0;
    auto swap_one = [&](FightRecord* f) {
        if (!f)
            return;
        for (size_t i = 0; i < n; ++i)
            if (seen[i] == f)
                return;
        if (n < sizeof seen / sizeof seen[0])
            seen[n++] = f;
        // Swapping vectors exchanges their buffers, so each row keeps its pointer to its
        // per-second runs. player_index stays right because a player has the same position in both
        // sets.
        std::swap(f->players, f->players_no_barrier);
        std::swap(f->species_damage, f->species_damage_no_barrier);
        std::swap(f->agent_damage, f->agent_damage_no_barrier);
    };
    swap_one(engine.current_fight.get());
    swap_one(engine.overall_total.get());
    swap_one(engine.total_view.get());
    for (auto& f : engine.fight_history)
        swap_one(f.get());
}
