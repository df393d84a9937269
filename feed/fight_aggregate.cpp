// [SECTION] Creation
// [SECTION] Player damage
// [SECTION] Fight tables
// [SECTION] Merge
#include "feed/fight_aggregate.h"

#include <algorithm>

#include "feed/death_recap.h"
#include "feed/fight_lifecycle.h"
#include "feed/live_engine.h"

// [SECTION] Creation --------------------------------------------------------------------------------

FightPtr create_aggregate_fight(int32_t kind, int64_t time, const std::string& name)
{
    // merged_count has to start at 0: merge_fight_into adds each fight's own count to it and
    // numbers the copied deaths from its current value. The end starts at the creation time and
    // only moves later, while merging leaves the start alone.
    auto a = std::make_unique<FightRecord>();
    a->kind = kind;
    a->start = a->end = a->buff_time = time;
    a->name = name;
    a->closed = 1;
    a->merged_count = 0;
    return a;
}

// [SECTION] Player damage ---------------------------------------------------------------------------

void merge_agent_stats(PlayerDamage& dst, const PlayerDamage& src, const MergeContext& m)
{
    // Adds one player's damage in src to the same player's entry in dst. It runs once for the
    // table with barrier and once for the one without, with the same context. Species keys go
    // through mark_species_key both here and in the skill targets below, so that the two
    // breakdowns agree on their keys.
    dst.total += src.total;
    dst.power += src.power;
    dst.condition += src.condition;
    for (const auto& e : src.species_damage.entries)
        add_to_indexed_sum(dst.species_damage, mark_species_key(m, e.key), e.sum);

    for (const SkillGroup& sg : src.skill_groups) {
        // Skill, minion and condition together identify a group, so a skill's direct hits and its
        // condition damage stay apart.
        const uint64_t key = skill_group_key(sg.skill_id, sg.minion, sg.condition);
        SkillGroup* dg;
        auto it = dst.skill_group_index.find(key);
        if (it != dst.skill_group_index.end()) {
            dg = &dst.skill_groups[it->second];
        } else {
            // The index takes the size before the group is appended, which is the position the new
            // group gets. Swapping this with the next line would point every new key one past its
            // group.
            dst.skill_group_index.emplace(key, static_cast<uint32_t>(dst.skill_groups.size()));
            // dg points into the vector and a later append may move the groups, so it is looked up
            // afresh for each source group and not kept.
            dg = &dst.skill_groups.emplace_back();
            dg->skill_id = sg.skill_id;
            dg->minion = sg.minion;
            dg->condition = sg.condition;
        }
        for (const SkillStats& s : sg.targets) {
            const uint32_t species = mark_species_key(m, s.target_species);
            SkillStats* d = nullptr;
            // Compares the marked species, the same value a new entry is stored under; comparing
            // the raw one could miss an entry added by an earlier merge.
            for (SkillStats& t : dg->targets)
                if (t.target_species == species) {
                    d = &t;
                    break;
                }
            if (!d) {
                d = &dg->targets.emplace_back();
                d->target_species = species;
            }
            d->damage += s.damage;
            d->hits += s.hits;
            d->crits += s.crits;
            d->glances += s.glances;
            d->flanking += s.flanking;
            d->ninety += s.ninety;
            d->moving += s.moving;
            // The largest single hit is the larger of the two, not a sum.
            d->max_hit = std::max(d->max_hit, s.max_hit);
        }
    }

    // The merged seconds follow the aggregate's: a segment that points at the fight's runs, never a
    // copy of them. Past a week of fight time nothing can be read, so nothing is kept.
    if (m.plain) {
        // With seconds_checked set the empty() test is skipped, so an empty run table also gets a
        // segment.
        if (src.seconds && (m.seconds_checked || !src.seconds->empty()) && m.second_offset <= k_max_aggregate_second)
            dst.segments.push_back({m.second_offset, m.boss_target, src.seconds});
        return;
    }
    // A merged aggregate already has segments, so each is shifted by this merge's offset: 120 plus
    // a segment at 45 gives 165. The boss target comes from the segment, as one aggregate can hold
    // fights with different bosses.
    for (const SeriesSegment& s : src.segments) {
        const int64_t offset = m.second_offset + s.offset;
        if (offset <= k_max_aggregate_second)
            dst.segments.push_back({offset, s.boss_target, s.runs});
    }
}

// [SECTION] Fight tables ----------------------------------------------------------------------------

namespace {

// Entries missing in dst are created at zero by operator[], so the first fight and later ones take
// the same path.
void add_uptimes(BuffUptimeTable& dst, const BuffUptimeTable& src)
{
    for (const auto& [agent, buffs] : src) {
        auto& d = dst[agent];
        for (const auto& [buff, up] : buffs) {
            BuffUptime& u = d[buff];
            u.uptime_ms += up.uptime_ms;
            u.stack_ms += up.stack_ms;
        }
    }
}

void add_by_source(BuffBySourceTable& dst, const BuffBySourceTable& src)
{
    for (const auto& [source, entries] : src) {
        auto& d = dst[source];
        for (const auto& [key, ms] : entries)
            d[key] += ms;
    }
}

// Rows are matched by agent and their entries by key, never by position, since two fights can list
// them in different orders. Counts and damage add up; only max_hit takes the maximum.
void merge_tables(FightRecord& a, const FightRecord& f)
{
    for (const DamageTakenRow& r : f.damage_taken.rows) {
        DamageTakenRow& d = get_agent_row(a.damage_taken, r.agent);
        d.total += r.total;
        d.power += r.power;
        d.condition += r.condition;
        d.hits += r.hits;
    }
    for (const DamageTakenBySkill& r : f.damage_taken_by_skill.rows) {
        DamageTakenBySkill& d = get_agent_row(a.damage_taken_by_skill, r.agent);
        for (const TakenSkillEntry& e : r.entries) {
            TakenSkillEntry& de = get_taken_skill_entry(d, e.key);
            de.damage += e.damage;
            de.hits += e.hits;
            de.max_hit = std::max(de.max_hit, e.max_hit);
        }
    }
    for (const BreakbarRow& r : f.breakbar.rows)
        get_agent_row(a.breakbar, r.agent).value += r.value;
    for (const DefenceCounters& r : f.defence.rows) {
        DefenceCounters& d = get_agent_row(a.defence, r.agent);
        d.downs += r.downs;
        d.deaths += r.deaths;
        d.dodges += r.dodges;
        d.blocks += r.blocks;
        d.evades += r.evades;
        d.invulnerable += r.invulnerable;
    }
    for (const CleanseCounters& r : f.cleanses.rows) {
        CleanseCounters& d = get_cleanse_counters(a.cleanses, r.agent);
        for (const CleanseEntry& e : r.entries) {
            CleanseEntry& de = get_cleanse_entry(d, e.key);
            de.count += e.count;
            de.removed_ms += e.removed_ms;
        }
    }
}

// The conditions on the merged fight's boss, on each of its bodies in turn, go under target 0 of the
// aggregate.
void merge_boss_conditions(const MergeTargets& targets, FightRecord& a, const FightRecord& f, bool plain)
{
    BossBodies bodies;
    int64_t basis = 0;
    if (!plain) {
        // An aggregate has its boss conditions under target 0 already, so it is treated as a boss
        // with the single body 0 and brings its own summed basis.
        if (!f.condition_uptime.count(0))
            return;
        bodies.agents[bodies.count++] = 0;
        basis = f.boss_condition_basis;
    } else {
        // Without a boss, a known body or a condition row for the first body, neither the uptimes
        // nor the basis change.
        if (!f.boss || targets.boss_bodies.count == 0 || !f.condition_uptime.count(targets.boss_bodies.agents[0]))
            return;
        bodies = targets.boss_bodies;
        // The basis grows by the fight's length once, however many bodies there are: a 90 s boss
        // fight with two bodies adds 90000.
        basis = std::max<int64_t>(1000, f.end - f.start);
    }
    auto is_body = [&](uint64_t agent) {
        return std::find(bodies.agents, bodies.agents + bodies.count, agent) != bodies.agents + bodies.count;
    };
    // Taken only after the checks above, as operator[] would otherwise leave an empty target 0 row
    // in the aggregate.
    auto& dst = a.condition_uptime[0];
    for (size_t i = 0; i < bodies.count; ++i) {
        auto body = f.condition_uptime.find(bodies.agents[i]);
        if (body == f.condition_uptime.end())
            continue;
        for (const auto& [buff, up] : body->second) {
            // The same buff on two bodies lands in one entry: 4000 ms on one and 3000 ms on the
            // other add 7000.
            BuffUptime& u = dst[buff];
            u.uptime_ms += up.uptime_ms;
            u.stack_ms += up.stack_ms;
        }
    }
    // Every entry whose target is one of the bodies is rekeyed to target 0, which matches the
    // uptime row above. The addition matters because several bodies collapse onto one key. A
    // source gets a row only once it has such an entry.
    for (const auto& [source, entries] : f.condition_by_source) {
        for (const auto& [key, ms] : entries) {
            if (!is_body(key.target))
                continue;
            a.condition_by_source[source][BuffTargetKey{key.buff, 0}] += ms;
        }
    }
    a.boss_condition_basis += basis;
}

} // namespace

// [SECTION] Merge -----------------------------------------------------------------------------------

MergeTargets merge_targets(const LiveEngine& engine, const FightRecord& f)
{
    // Gathers all that a merge needs from the engine, so the overload taking MergeTargets runs
    // without it. An aggregate gets the defaults, since its boss flag, segments and conditions are
    // already resolved.
    MergeTargets t;
    if (f.kind == k_fight_plain && f.boss) {
        t.boss_target = uint32_t(get_fight_target_id(engine, f));
        t.boss_bodies = find_boss_bodies(engine, f);
    }
    return t;
}

void merge_fight_into(const LiveEngine& engine, FightRecord& a, const FightRecord& f)
{
    merge_fight_into(merge_targets(engine, f), a, f);
}

void merge_fight_into(const MergeTargets& targets, FightRecord& a, const FightRecord& f)
{
    const bool plain = f.kind == k_fight_plain;
    MergeContext m;
    m.plain = plain;
    m.seconds_checked = targets.seconds_checked;
    if (plain) {
        if (f.boss) {
            m.boss_target = targets.boss_target;
            // The target id can be 0 even for a boss fight; such a fight sets no boss flag and
            // adds nothing to the boss durations below.
            if (m.boss_target != 0)
                a.has_boss_target = 1;
        }
    } else if (f.has_boss_target) {
        a.has_boss_target = 1;
    }
    // Read before seconds_sum is raised further down: it is the first free second of the
    // aggregate. A plain fight of 65400 ms takes 65 + 1 = 66 slots, so the next fight starts 66
    // seconds later.
    m.second_offset = a.seconds_sum;

    for (size_t i = 0; i < f.players.size(); ++i) {
        // One position serves both tables, so players and players_no_barrier have to stay parallel
        // in the aggregate, as they have to in f, where i indexes both.
        const uint32_t p = get_player_position(a, f.players[i].agent);
        merge_agent_stats(a.players[p], f.players[i], m);
        merge_agent_stats(a.players_no_barrier[p], f.players_no_barrier[i], m);
    }
    for (const auto& e : f.species_damage.entries)
        add_to_indexed_sum(a.species_damage, mark_species_key(m, e.key), e.sum);
    for (const auto& e : f.species_damage_no_barrier.entries)
        add_to_indexed_sum(a.species_damage_no_barrier, mark_species_key(m, e.key), e.sum);
    // Agent ids are 64 bits wide and go in as they are, without the species marking.
    for (const auto& e : f.agent_damage.entries)
        add_to_indexed_sum64(a.agent_damage, e.key, e.sum);
    for (const auto& e : f.agent_damage_no_barrier.entries)
        add_to_indexed_sum64(a.agent_damage_no_barrier, e.key, e.sum);

    add_uptimes(a.boon_uptime, f.boon_uptime);
    add_by_source(a.boon_by_source, f.boon_by_source);
    merge_tables(a, f);
    merge_boss_conditions(targets, a, f, plain);

    a.deaths.reserve(a.deaths.size() + f.deaths.size());
    for (const DeathRecord& d : f.deaths) {
        DeathRecord& copy = a.deaths.emplace_back(d);
        // With merged_count at 3, a death of a plain fight becomes number 4 and one numbered 2 in
        // a merged aggregate becomes 5. This needs the count from before this merge, so it is
        // raised only near the end.
        copy.fight_number = (plain ? 1 : d.fight_number) + a.merged_count;
    }
    trim_deaths(a.deaths);

    a.roster.insert(f.roster.begin(), f.roster.end());
    if (plain) {
        if (f.series)
            a.series_kept.push_back(f.series);
    } else {
        a.series_kept.insert(a.series_kept.end(), f.series_kept.begin(), f.series_kept.end());
    }

    // Durations are floored at one second, as the writer divides by them.
    const int64_t span = std::max<int64_t>(1000, f.end - f.start);
    const int64_t combat_span = std::max<int64_t>(1000, f.end - f.combat_start);
    // An aggregate passes its boss sums on unfloored, as each of its plain fights was floored when
    // it was merged.
    if (!plain) {
        a.boss_duration_sum += f.boss_duration_sum;
        a.boss_combat_duration_sum += f.boss_combat_duration_sum;
    } else if (m.boss_target != 0) {
        a.boss_duration_sum += span;
        a.boss_combat_duration_sum += combat_span;
    }
    // The floor applies per merge: a fight of 400 ms counts as 1000, and so does an aggregate
    // whose sum is still 0. The buff time has a floor of only 1 ms.
    a.duration_sum += std::max<int64_t>(1000, plain ? f.end - f.start : f.duration_sum);
    a.combat_duration_sum += std::max<int64_t>(1000, plain ? f.end - f.combat_start : f.combat_duration_sum);
    a.buff_time_sum += std::max<int64_t>(1, plain ? f.end - f.start : f.buff_time_sum);
    // A plain fight's series stops at k_max_fight_second, so it never takes more slots than that.
    a.seconds_sum += plain ? std::min<int64_t>(span / 1000, k_max_fight_second) + 1 : f.seconds_sum;
    a.merged_count += f.merged_count;
    a.end = std::max(a.end, f.end);
}

void refill_total_view(const LiveEngine& engine, FightRecord& view, const FightRecord* overall,
                       const FightRecord& running)
{
    refill_total_view(merge_targets(engine, running), view, overall, running);
}

void refill_total_view(const MergeTargets& running_targets, FightRecord& view, const FightRecord* overall,
                       const FightRecord& running)
{
    // Stands in when there is no overall fight, so that the assignment below still clears what the
    // view held.
    static const FightRecord k_empty;
    const FightRecord& o = overall ? *overall : k_empty;
    // The view is overwritten, not added to, so it can be refilled again and again while the fight
    // runs without counting anything twice.
    view = o;
    // What create_aggregate_fight and the merge of an aggregate into it make of the header.
    view.kind = k_fight_total;
    view.name = "Gesamt";
    view.closed = 1;
    // These fields describe a single fight, and the copy above may have brought in the overall's
    // values.
    view.boss = 0;
    view.target_species = 0;
    view.combat_start = 0;
    view.last_hit_tick = 0;
    view.series.reset();
    // The view starts with the running fight, not with the overall one, whose end can only move
    // the view's end later.
    view.start = view.buff_time = running.start;
    view.end = running.start;
    // The same floors a merge of the overall into a new aggregate would apply; a plain copy would
    // skip them.
    if (overall) {
        view.end = std::max(running.start, o.end);
        view.duration_sum = std::max<int64_t>(1000, o.duration_sum);
        view.combat_duration_sum = std::max<int64_t>(1000, o.combat_duration_sum);
        view.buff_time_sum = std::max<int64_t>(1, o.buff_time_sum);
    }
    // Comes last because the seconds and fight numbers of the running fight follow on from those
    // just copied from the overall.
    merge_fight_into(running_targets, view, running);
}

// Copies all of src but the two player tables; dst keeps its own, so the caller has to bring them
// up to date. src is not const because its tables are moved out during the copy, so nothing else
// may read either fight meanwhile.
void assign_fight_but_players(FightRecord& dst, FightRecord& src)
{
    // Both pairs of tables go back whatever way the copy leaves (it may run out of memory).
    struct Aside {
        FightRecord& f;
        std::vector<PlayerDamage> a, b;
        // Moving leaves both vectors of the record empty, so the assignment below copies no player
        // and frees none of dst's.
        explicit Aside(FightRecord& r) : f(r), a(std::move(r.players)), b(std::move(r.players_no_barrier)) {}
        ~Aside()
        {
            f.players = std::move(a);
            f.players_no_barrier = std::move(b);
        }
    };
    Aside src_aside(src);
    // Destroyed before src_aside. Were both arguments the same fight, this one would put back
    // empty tables first and src_aside the real ones after.
    Aside dst_aside(dst);
    dst = src;
}
