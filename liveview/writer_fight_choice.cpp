// [SECTION] Fight list and durations
// [SECTION] Choosing the fight
// [SECTION] Phases
// [SECTION] Values and header
#include "liveview/writer_fight_choice.h"

#include <algorithm>
#include <mutex>

#include "feed/fight_aggregate.h"
#include "feed/fight_lifecycle.h"
#include "feed/fight_tables.h"
#include "feed/player_series.h"
#include "liveview/writer_values.h"

// [SECTION] Fight list and durations ----------------------------------------------------------------

void collect_fight_list(const LiveEngine& engine, std::vector<const FightRecord*>& list)
{
    list.clear();
    list.reserve(engine.fight_history.size() + 1);
    if (engine.current_fight)
        list.push_back(engine.current_fight.get());
    for (const FightPtr& f : engine.fight_history)
        if (f)
            list.push_back(f.get());
}

int64_t fight_duration(const LiveEngine& engine, const FightRecord& fight)
{
    if (fight.kind == k_fight_plain)
        return engine.durations_from_combat_start ? fight.end - fight.combat_start : fight.end - fight.start;
    return engine.durations_from_combat_start ? fight.combat_duration_sum : fight.duration_sum;
}

bool running_fight_counts(const LiveEngine& engine)
{
    return engine.current_fight && !engine.current_fight->players.empty();
}

int32_t fight_kind_code(const FightRecord& fight) { return fight.kind == k_fight_trash ? 2 : (fight.boss ? 1 : 0); }

// [SECTION] Choosing the fight ----------------------------------------------------------------------

namespace {

// The kept view serves builds for a second after it was made, unless a fight started or closed.
bool total_view_due(const LiveEngine& engine, int64_t now)
{
    return !engine.total_view || engine.total_view_invalid || now < engine.total_view_tick ||
           now - engine.total_view_tick >= 1000;
}

// The overall total with the running fight merged in, rebuilt at most once a second. Normally
// prepare_total_view has refilled it before the build, outside the lock; only when a fight started
// or closed in between is it refilled here, under the lock.
const FightRecord* total_view(LiveEngine& engine, uint64_t now_ms)
{
    const int64_t now = int64_t(now_ms);
    if (!total_view_due(engine, now))
        return engine.total_view.get();
    TotalViewWork& w = engine.total_work;
    const bool prepared = w.ready && engine.total_view && w.ready_version == engine.overall_version &&
                          w.ready_invalidations == engine.total_view_invalidations;
    w.ready = false;
    if (!prepared) {
        const FightRecord& running = *engine.current_fight;
        if (!engine.total_view)
            engine.total_view = create_aggregate_fight(k_fight_total, running.start, "Gesamt");
        refill_total_view(engine, *engine.total_view, engine.overall_total.get(), running);
    }
    engine.total_view_tick = now;
    engine.total_view_invalid = 0;
    return engine.total_view.get();
}

// The index selector: its leading number, within the list.
size_t list_index(const std::string& selector, size_t count)
{
    const int64_t i = parse_leading_integer(selector);
    if (i < 1)
        return 0;
    return uint64_t(i) >= count ? count - 1 : size_t(i);
}

} // namespace

// [SECTION] Total view outside the lock -------------------------------------------------------------

namespace {

// Players copied per lock hold: a few hundred microseconds of a long session's total at most.
constexpr size_t k_players_per_hold = 4;

// What a player row of the overall total holds, so that its copy can be laid out before the lock:
// a long session's rows are large, and fresh memory first written under the lock would be paid for
// by the event threads.
struct PlayerShape {
    std::vector<size_t> targets; // per skill group
    size_t segments = 0;
    size_t species = 0;
};

void read_shape(const PlayerDamage& p, PlayerShape& shape)
{
    shape.targets.resize(p.skill_groups.size());
    for (size_t g = 0; g < p.skill_groups.size(); ++g)
        shape.targets[g] = p.skill_groups[g].targets.size();
    shape.segments = p.segments.size();
    shape.species = p.species_damage.entries.size();
}

// Sizes every table of `dst` as in `shape` (writing it), so that assigning the row of that shape
// copies into memory already there.
void lay_out_like(PlayerDamage& dst, const PlayerShape& shape)
{
    dst.skill_groups.resize(shape.targets.size());
    for (size_t g = 0; g < shape.targets.size(); ++g)
        dst.skill_groups[g].targets.resize(shape.targets[g]);
    dst.segments.resize(shape.segments);
    dst.species_damage.entries.resize(shape.species);
}

// Copies the overall total into the writer's base a few players per lock hold, each laid out before.
// False when the total changed on the way (a fight closed): the base is then incomplete and its
// version stays old.
bool refresh_total_base(LiveEngine& engine, TotalViewWork& w, uint64_t version)
{
    w.base_version = ~0ull;
    if (!w.base)
        w.base = std::make_unique<FightRecord>();
    bool none = false;
    size_t players = 0;
    {
        std::lock_guard<std::mutex> lock(engine.engine_lock);
        if (engine.overall_version != version)
            return false;
        none = !engine.overall_total;
        if (!none) {
            assign_fight_but_players(*w.base, *engine.overall_total);
            players = engine.overall_total->players.size();
        }
    }
    if (none) {
        w.base.reset();
        w.base_version = version;
        return true;
    }
    w.base->players.resize(players);
    w.base->players_no_barrier.resize(players);
    PlayerShape shapes[2 * k_players_per_hold];
    for (size_t first = 0; first < players; first += k_players_per_hold) {
        const size_t last = std::min(players, first + k_players_per_hold);
        {
            std::lock_guard<std::mutex> lock(engine.engine_lock);
            if (engine.overall_version != version)
                return false;
            const FightRecord& o = *engine.overall_total;
            for (size_t i = first; i < last; ++i) {
                read_shape(o.players[i], shapes[2 * (i - first)]);
                read_shape(o.players_no_barrier[i], shapes[2 * (i - first) + 1]);
            }
        }
        for (size_t i = first; i < last; ++i) {
            lay_out_like(w.base->players[i], shapes[2 * (i - first)]);
            lay_out_like(w.base->players_no_barrier[i], shapes[2 * (i - first) + 1]);
        }
        std::lock_guard<std::mutex> lock(engine.engine_lock);
        if (engine.overall_version != version)
            return false;
        const FightRecord& o = *engine.overall_total;
        for (size_t i = first; i < last; ++i) {
            w.base->players[i] = o.players[i];
            w.base->players_no_barrier[i] = o.players_no_barrier[i];
        }
    }
    w.base_version = version;
    return true;
}

// Copies the running fight into the writer's copy a few players per lock hold, each row's seconds
// checked under the lock (the event threads keep filling them). False when a fight started or closed
// on the way, or the kept view serves after all.
bool copy_running_fight(LiveEngine& engine, TotalViewWork& w, uint64_t now_ms, uint64_t& version,
                        uint64_t& invalidations, MergeTargets& targets)
{
    size_t players = 0;
    {
        std::lock_guard<std::mutex> lock(engine.engine_lock);
        // What the build would do itself: nothing to make while the kept view serves, or without a
        // running fight that counts (the build then shows the overall total itself).
        if (!total_view_due(engine, int64_t(now_ms)) || !running_fight_counts(engine))
            return false;
        version = engine.overall_version;
        invalidations = engine.total_view_invalidations;
        FightRecord& running = *engine.current_fight;
        assign_fight_but_players(w.running, running);
        players = running.players.size();
        targets = merge_targets(engine, running);
        targets.seconds_checked = true;
    }
    w.running.players.resize(players);
    w.running.players_no_barrier.resize(players);
    for (size_t first = 0; first < players; first += k_players_per_hold) {
        std::lock_guard<std::mutex> lock(engine.engine_lock);
        if (engine.total_view_invalidations != invalidations || !engine.current_fight)
            return false;
        const FightRecord& running = *engine.current_fight;
        for (size_t i = first; i < std::min(players, first + k_players_per_hold); ++i) {
            PlayerDamage& a = w.running.players[i];
            PlayerDamage& b = w.running.players_no_barrier[i];
            a = running.players[i];
            b = running.players_no_barrier[i];
            for (PlayerDamage* p : {&a, &b})
                if (p->seconds && p->seconds->empty())
                    p->seconds = nullptr;
        }
    }
    return true;
}

} // namespace

void prepare_total_view(LiveEngine& engine, const ViewRequest& request, uint64_t now_ms)
{
    TotalViewWork& w = engine.total_work;
    w.ready = false;
    if (request.fight != "g")
        return;
    // Two tries: a fight that starts or closes while the copies are made makes them start over once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        uint64_t version = 0, invalidations = 0;
        MergeTargets targets;
        if (!copy_running_fight(engine, w, now_ms, version, invalidations, targets)) {
            std::lock_guard<std::mutex> lock(engine.engine_lock);
            if (!total_view_due(engine, int64_t(now_ms)) || !running_fight_counts(engine))
                return;
            continue;
        }
        if (w.base_version != version && !refresh_total_base(engine, w, version))
            continue;
        if (!engine.total_view)
            engine.total_view = create_aggregate_fight(k_fight_total, w.running.start, "Gesamt");
        refill_total_view(targets, *engine.total_view, w.base.get(), w.running);
        w.ready = true;
        w.ready_version = version;
        w.ready_invalidations = invalidations;
        return;
    }
}

// [SECTION] Phases ----------------------------------------------------------------------------------

std::vector<PhaseSpan> find_phases(const LiveEngine& engine, const FightRecord& fight, uint32_t target)
{
    // A fight's series never goes past k_max_fight_second, so neither does the walk: the seconds
    // beyond hold nothing, and a bogus event time cannot make the array huge.
    const int64_t n = std::min(floored_duration(fight.end - fight.start) / 1000, k_max_fight_second);
    std::vector<int64_t> a(size_t(n) + 1, 0);
    const std::vector<PlayerDamage>& with_barrier =
        engine.damage_sets_swapped ? fight.players_no_barrier : fight.players;
    for (const PlayerDamage& p : with_barrier) {
        for_each_series_run(p, [&](uint32_t key, int64_t first, const int64_t* values, size_t count) {
            if (key != target || first < 0 || first > n)
                return;
            const size_t end = std::min(size_t(n) + 1, size_t(first) + count);
            for (size_t s = size_t(first); s < end; ++s)
                a[s] += values[s - size_t(first)];
        });
    }

    std::vector<PhaseSpan> phases;
    bool open = false;
    PhaseSpan span;
    int64_t gap = 0;
    for (int64_t s = 0; s <= n; ++s) {
        if (a[size_t(s)] <= 0) {
            if (open)
                ++gap;
        } else if (!open) {
            open = true;
            span = {s, s};
            gap = 0;
        } else if (gap < 3) {
            span.last = s;
            gap = 0;
        } else {
            phases.push_back(span);
            span = {s, s};
            gap = 0;
        }
    }
    if (open)
        phases.push_back(span);
    return phases;
}

// [SECTION] Values and header -----------------------------------------------------------------------

namespace {

int64_t marked_target_damage(const PlayerDamage& p)
{
    int64_t sum = 0;
    for (const auto& e : p.species_damage.entries)
        if (e.key & k_boss_species_bit)
            sum += e.sum;
    return sum;
}

void compute_player_values(const LiveEngine& engine, ChosenFight& c)
{
    const FightRecord& f = *c.fight;
    const bool aggregate = f.kind != k_fight_plain;
    c.values.clear();
    c.values.reserve(f.players.size());
    c.sum_total = 0;
    c.sum_target = 0;
    for (const PlayerDamage& p : f.players) {
        PlayerValueTally t;
        t.damage = &p;
        t.info = &find_agent_info(engine, p.agent);
        t.total = p.total;
        t.total_per_second = per_second_value(t.total, c.dall);
        if (aggregate)
            t.target = marked_target_damage(p);
        else if (c.target != 0)
            t.target = indexed_sum_of(p.species_damage, uint32_t(c.target));
        t.target_per_second = per_second_value(t.target, c.dtgt);
        c.sum_total += t.total;
        c.sum_target += t.target;
        c.values.push_back(t);
    }
}

int64_t top_value(const ChosenFight& c)
{
    const bool by_target = c.has_target && c.sum_target > 0;
    auto value_of = [by_target](const PlayerValueTally& t) { return by_target ? t.target_per_second : t.total_per_second; };
    for (const PlayerValueTally& t : c.values)
        if (t.info && t.info->self)
            return value_of(t);
    int64_t best = 0;
    bool any = false;
    for (const PlayerValueTally& t : c.values) {
        const int64_t v = value_of(t);
        if (!any || v > best)
            best = v;
        any = true;
    }
    return best;
}

void choose_phase(const ViewRequest& request, ChosenFight& c)
{
    c.selected_phase = -1;
    if (request.scope != "phase" || c.phases.empty())
        return;
    const int64_t last = int64_t(c.phases.size()) - 1;
    int64_t i = last;
    int64_t parsed = 0;
    if (!request.phase.empty() && parse_whole_signed(request.phase, &parsed))
        i = parsed;
    c.selected_phase = int32_t(std::clamp<int64_t>(i, 0, last));
}

void write_header(SnapshotText& text, const LiveEngine& engine, const ViewRequest& request, ChosenFight& c)
{
    const bool boss_scope = request.scope == "boss" || request.scope == "phase";
    c.boss_mode = boss_scope && c.has_target && c.sum_target > 0 ? 1 : 0;
    if (!c.boss_mode) {
        c.value = c.sum_total;
        c.duration = c.dall;
        c.divisor = c.dall;
    } else if (c.selected_phase < 0) {
        c.value = c.sum_target;
        c.duration = c.dtgt;
        c.divisor = c.dtgt;
    } else {
        const PhaseSpan& ph = c.phases[size_t(c.selected_phase)];
        c.value = 0;
        c.phase_amounts.clear();
        c.phase_amounts.reserve(c.values.size());
        for (const PlayerValueTally& t : c.values) {
            c.phase_amounts.push_back(sum_target_damage_in_seconds(*t.damage, uint32_t(c.target), ph.start, ph.last));
            c.value += c.phase_amounts.back();
        }
        c.divisor = std::max<int64_t>(1, (ph.last - ph.start) * 1000 + 1000);
        c.duration = c.dtgt;
    }

    append_text_field(text, "F");
    append_string_field(text, get_fight_name(engine, *c.fight, c.target));
    append_integer_field(text, c.is_current);
    append_integer_field(text, c.duration);
    append_integer_field(text, c.boss_mode);
    append_integer_field(text, c.has_target);
    append_integer_field(text, c.value);
    append_integer_field(text, per_second_value(c.value, c.divisor));
    append_text_field(text, "");
    append_integer_field(text, 0);
    append_integer_field(text, top_value(c));
    append_integer_field(text, c.selected_phase);
    end_record(text);
}

} // namespace

bool choose_and_write_fight(SnapshotText& text, LiveEngine& engine, const ViewRequest& request, uint64_t now_ms,
                            bool total_available, ChosenFight& c)
{
    c = ChosenFight();
    std::vector<const FightRecord*> list;
    collect_fight_list(engine, list);
    const bool total = request.fight == "g" && total_available;

    if (list.empty() && !total) {
        if (request.tab == "dmg") {
            std::vector<uint64_t> ids;
            ids.reserve(engine.agents.size());
            for (const auto& [id, info] : engine.agents)
                if (!engine.left_agents.count(id))
                    ids.push_back(id);
            append_zero_damage_rows(text, engine, ids);
        }
        return false;
    }

    if (total) {
        c.fight = running_fight_counts(engine) ? total_view(engine, now_ms) : engine.overall_total.get();
        c.is_current = engine.current_fight ? 1 : 0;
    } else {
        c.fight = list[request.fight.empty() ? 0 : list_index(request.fight, list.size())];
        c.is_current = c.fight == engine.current_fight.get() ? 1 : 0;
    }
    const FightRecord& f = *c.fight;

    c.dall = floored_duration(fight_duration(engine, f));
    if (f.kind == k_fight_plain) {
        c.target = get_fight_target_id(engine, f);
        c.dtgt = c.dall;
        c.has_target = c.target != 0 ? 1 : 0;
    } else {
        c.target = 0;
        if (f.kind == k_fight_total)
            c.dtgt = floored_duration(engine.durations_from_combat_start ? f.boss_combat_duration_sum
                                                                          : f.boss_duration_sum);
        else
            c.dtgt = c.dall;
        c.has_target = f.has_boss_target ? 1 : 0;
    }

    if (f.kind == k_fight_plain && c.target != 0)
        c.phases = find_phases(engine, f, uint32_t(c.target));
    for (size_t i = 0; i < c.phases.size(); ++i) {
        append_text_field(text, "PH");
        append_integer_field(text, int64_t(i));
        append_integer_field(text, c.phases[i].start * 1000);
        append_integer_field(text, c.phases[i].last * 1000 + 1000);
        end_record(text);
    }
    choose_phase(request, c);
    compute_player_values(engine, c);
    write_header(text, engine, request, c);
    return true;
}
