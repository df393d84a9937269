// [SECTION] Globals and lifetime
// [SECTION] Squad and names
// [SECTION] Hits
// [SECTION] Combat records
// [SECTION] Intake
// [SECTION] Combat test and owners
#include "feed/live_engine.h"

#include <algorithm>

#include "feed/death_recap.h"
#include "feed/fight_lifecycle.h"
#include "feed/fight_tables.h"
#include "feed/live_engine_hooks.h"
#include "feed/live_engine_records.h"

// [SECTION] Globals and lifetime --------------------------------------------------------------------

LiveEngine* g_live_engine = nullptr;
const AgentInfo g_default_agent{};

// The published design maps and their locks are constructed with the library (feed/design_maps.cpp)
// and the default agent needs nothing, so there is nothing left to set up here.
void init_statistics_globals() {}

void create_live_engine()
{
    if (!g_live_engine)
        g_live_engine = new LiveEngine;
}

void destroy_live_engine()
{
    LiveEngine* e = g_live_engine;
    if (!e)
        return;
    g_live_engine = nullptr;
    delete e;
}

void reset_live_engine()
{
    LiveEngine* e = g_live_engine;
    if (!e)
        return;
    // Everything dropped is freed after the lock: a long session's fights take milliseconds to free,
    // and the event threads would wait for it.
    std::vector<FightPtr> dropped;
    std::unordered_map<uint64_t, std::vector<HitSample>> hits;
    std::unordered_map<uint64_t, std::vector<HealthSample>> health;
    {
        std::lock_guard<std::mutex> lock(e->engine_lock);
        e->enter_combat_ticks.clear();
        dropped.swap(e->fight_history);
        dropped.push_back(std::move(e->current_fight));
        drop_fight_tail(*e);
        dropped.push_back(std::move(e->overall_total));
        dropped.push_back(std::move(e->total_view));
        ++e->overall_version;
        e->total_view_invalid = 1;
        ++e->total_view_invalidations;
        e->last_fight_end_known = 0;
        hits.swap(e->recent_hits);
        health.swap(e->health_samples);
        // Instance ids are reused by the game: an owner kept across the reset would credit whoever
        // gets the id next to a squad member.
        e->instance_owners.clear();
    }
    // The writer's copies go too (the reset runs on the render thread, like the writer).
    e->total_work = TotalViewWork();
}

LiveEngineCounters live_engine_counters()
{
    LiveEngine* e = g_live_engine;
    if (!e)
        return {};
    std::lock_guard<std::mutex> lock(e->engine_lock);
    return {e->agent_records, e->combat_records};
}

// [SECTION] Squad and names -------------------------------------------------------------------------

namespace {

void apply_agent_record(LiveEngine& e, const AgentFields& a)
{
    if (a.source_prof != 0 && a.source_elite == 0 && a.has_destination) {
        std::string_view account = a.account;
        while (!account.empty() && account.front() == ':')
            account.remove_prefix(1);
        AgentInfo& info = e.agents[a.source_id];
        info.name.assign(a.character);
        info.account.assign(account);
        info.profession = a.dest_prof;
        info.elite = a.dest_elite;
        info.subgroup = a.dest_team;
        info.self = a.dest_self != 0 ? 1 : 0;
        e.left_agents.erase(a.source_id);
        if (e.current_fight)
            e.current_fight->roster.insert(a.source_id);
    } else if (a.source_prof == 0 && a.source_elite == 0) {
        if (e.agents.count(a.source_id))
            e.left_agents.insert(a.source_id);
    }
}

void apply_npc_name_record(LiveEngine& e, const NpcNameFields& n)
{
    const uint32_t species = species_key_of(n.species);
    NpcInfo& info = e.npc_names[n.agent];
    info.species = int32_t(species);
    // An agent the feed could not resolve arrives as a stub of species 0 named "0": it names
    // neither itself nor a species.
    if (species == 0 && n.name == "0")
        return;
    info.name.assign(n.name);
    e.species_names[species].assign(n.name);
}

void apply_skill_name_record(LiveEngine& e, const SkillNameFields& s)
{
    // All-digit names are placeholders of the combat add-on for skills it has no name for.
    const bool named = std::any_of(s.name.begin(), s.name.end(), [](char c) { return c < '0' || c > '9'; });
    if (named)
        e.skill_names[s.skill_id].assign(s.name);
}

// [SECTION] Hits ------------------------------------------------------------------------------------

// A boss can be several species of its own name (a later phase, other bodies): hits on any of them
// count as hits on the fight's target species.
uint32_t hit_species_key(const LiveEngine& e, const FightRecord& f, uint32_t prof)
{
    const uint32_t key = species_key_of(prof);
    const uint32_t target = uint32_t(f.target_species);
    if (target == 0 || key == 0 || key == target)
        return key;
    auto named = e.species_names.find(key);
    if (named == e.species_names.end() || named->second.empty())
        return key;
    auto target_name = e.species_names.find(target);
    return target_name != e.species_names.end() && target_name->second == named->second ? target : key;
}

void apply_hit(LiveEngine& e, const CombatFields& ev, int64_t amount, uint8_t condition, uint64_t tick)
{
    const int64_t t = int64_t(ev.time);
    uint64_t owner = 0;
    const bool owned = resolve_hit_owner(e, ev.src_agent, ev.src_master_instid, &owner);

    if (is_squad_member(e, ev.dst_agent)) {
        // Hits between squad members are neither damage taken nor part of a recap.
        if (owned)
            return;
        count_damage_taken(e, t, ev.dst_agent, ev.skillid, condition, amount);
        HitSample hit;
        hit.time = t;
        hit.skill_id = int32_t(ev.skillid);
        hit.damage = amount;
        hit.condition = condition;
        auto npc = e.npc_names.find(ev.src_agent);
        hit.source_species = npc != e.npc_names.end() ? npc->second.species : 0;
        push_recent_hit(e.recent_hits[ev.dst_agent], hit, t);
        return;
    }
    if (ev.dst_elite != 0xFFFFFFFFu || !owned)
        return;

    const uint32_t p = register_fight_hit(e, t, int64_t(tick), owner);
    FightRecord& f = *e.current_fight;
    HitContext hc;
    hc.condition = condition;
    hc.target_species = hit_species_key(e, f, ev.dst_prof);
    hc.target_agent = ev.dst_agent;
    hc.skill_id = ev.skillid;
    hc.minion = ev.src_agent != owner ? 1 : 0;
    hc.group_key = skill_group_key(hc.skill_id, hc.minion, hc.condition);
    hc.result = ev.result;
    hc.flanking = ev.is_flanking;
    hc.ninety = ev.is_ninety;
    hc.moving = ev.is_moving;
    hc.second = fight_second_of(f, t);
    register_player_hit(f, p, hc, amount, ev.overstack_value);
    const size_t spans = f.hit_spans.rows.size();
    HitSpan& span = get_agent_row(f.hit_spans, ev.dst_agent);
    if (f.hit_spans.rows.size() != spans) {
        span.first = span.last = t;
    } else {
        span.first = std::min(span.first, t);
        span.last = std::max(span.last, t);
    }
    if (!e.npc_names.count(ev.dst_agent))
        e.npc_names.emplace(ev.dst_agent, NpcInfo{std::string(), int32_t(species_key_of(ev.dst_prof))});
}

DefenceCounters* defence_row(LiveEngine& e, uint64_t agent)
{
    if (!e.current_fight || !is_squad_member(e, agent))
        return nullptr;
    return &get_agent_row(e.current_fight->defence, agent);
}

void apply_ordinary_event(LiveEngine& e, const CombatFields& ev, uint64_t tick)
{
    if (ev.buff != 0 && ev.is_activation == 0 && (ev.buff_dmg == 0 || ev.is_buffremove != 0)) {
        // Buff applications and removals (a removal that took time off has buff_dmg set): nothing in
        // them is a hit.
        track_buff_event(e, ev, tick);
        return;
    }
    if (ev.is_activation != 0) {
        if ((ev.is_activation == 1 || ev.is_activation == 2) && (ev.skillid == 65001 || ev.skillid == 23275))
            count_defence(e, int64_t(ev.time), ev.src_agent, TailKind::dodge);
        return;
    }
    if (ev.is_buffremove != 0)
        return;
    if (ev.buff != 0) {
        if (ev.value == 0 && ev.buff_dmg > 0)
            apply_hit(e, ev, ev.buff_dmg, 1, tick);
        return;
    }
    switch (ev.result) {
    case 0: case 1: case 2: case 5: case 8: case 9:
        if (ev.value > 0)
            apply_hit(e, ev, ev.value, 0, tick);
        return;
    case 3: case 4: case 6:
        count_defence(e, int64_t(ev.time), ev.dst_agent,
                      ev.result == 3 ? TailKind::block : ev.result == 4 ? TailKind::evade : TailKind::invulnerable);
        return;
    case 10: {
        uint64_t owner = 0;
        if (e.current_fight && ev.dst_elite == 0xFFFFFFFFu && ev.value > 0 &&
            resolve_hit_owner(e, ev.src_agent, ev.src_master_instid, &owner))
            get_agent_row(e.current_fight->breakbar, owner).value += ev.value;
        return;
    }
    default:
        return;
    }
}

// [SECTION] Combat records --------------------------------------------------------------------------

bool advances_newest_time(uint8_t sc)
{
    switch (sc) {
    case 0: case 4: case 5: case 8: case 9: case 10: case 18: case 27: case 28: case 69: case 70: case 71: case 72:
        return true;
    default:
        return false;
    }
}

// Event times are differenced and offset everywhere as signed 64-bit values; a bogus time near the
// top of the unsigned range would overflow them. Millennia past any real time, the cap changes nothing
// that is real.
constexpr uint64_t k_max_event_time = uint64_t(1) << 62;

void apply_combat_record(LiveEngine& e, const CombatFields& raw, uint64_t tick)
{
    CombatFields ev = raw;
    if (ev.time > k_max_event_time)
        ev.time = k_max_event_time;
    // A late buff event arrives wrapped as state change 41 with the ordinary event's fields (buff
    // byte 18: a buff-initial record); it counts as the event it carries.
    if (ev.is_statechange == 41 && ev.is_activation == 0 &&
        (ev.buff == 18 || (ev.buff == 1 && (ev.buff_dmg == 0 || ev.is_buffremove != 0))))
        ev.is_statechange = ev.buff == 18 ? 18 : 0;
    const int64_t t = int64_t(ev.time);
    note_named_agents(e, ev);
    if (ev.src_instid != 0 && is_squad_member(e, ev.src_agent))
        e.instance_owners[ev.src_instid] = ev.src_agent;
    if (t > e.newest_event_time && advances_newest_time(ev.is_statechange))
        e.newest_event_time = t;
    track_consumable_event(e, ev, tick);

    switch (ev.is_statechange) {
    case 0:
        apply_ordinary_event(e, ev, tick);
        break;
    case 18: case 27: case 28: case 69: case 70: case 71: case 72:
        track_buff_event(e, ev, tick);
        break;
    case 1:
        if (is_squad_member(e, ev.src_agent)) {
            e.enter_combat_times[ev.src_agent] = t;
            e.enter_combat_ticks[ev.src_agent] = int64_t(tick);
            // The squad feed's enter-combat event can come after the first hit has opened the fight
            // (own hits from the local feed arrive first): it still moves the combat start back.
            if (FightRecord* f = e.current_fight.get())
                f->combat_start = std::min(f->combat_start, find_combat_start(e, f->start));
        }
        break;
    case 2:
        e.enter_combat_ticks.erase(ev.src_agent);
        break;
    case 4: case 5:
        if (DefenceCounters* d = defence_row(e, ev.src_agent)) {
            if (ev.is_statechange == 4)
                d->deaths += 1;
            else
                d->downs += 1;
            auto hits = e.recent_hits.find(ev.src_agent);
            auto samples = e.health_samples.find(ev.src_agent);
            record_death(*e.current_fight, t, ev.src_agent, ev.is_statechange == 4 ? 1 : 0,
                         hits != e.recent_hits.end() ? &hits->second : nullptr,
                         samples != e.health_samples.end() ? &samples->second : nullptr);
        }
        break;
    case 8:
        if (is_squad_member(e, ev.src_agent))
            push_health_sample(e.health_samples[ev.src_agent], HealthSample{t, int64_t(ev.dst_agent)}, t);
        break;
    case 9:
        on_log_start(e, t, int32_t(uint32_t(ev.src_agent & 0xFFFFFFFFu)));
        break;
    case 10:
        on_log_end(e);
        break;
    default:
        break;
    }
}

} // namespace

// [SECTION] Intake ----------------------------------------------------------------------------------

void ingest_record(const uint8_t* record, size_t length, uint64_t tick_ms)
{
    LiveEngine* e = g_live_engine;
    if (!e || !record || length == 0)
        return;
    std::lock_guard<std::mutex> lock(e->engine_lock);
    e->last_record_tick = int64_t(tick_ms);
    e->record_seen = 1;
    switch (record[0]) {
    case 'A': {
        AgentFields a;
        if (read_agent_record(record, length, &a)) {
            ++e->agent_records;
            apply_agent_record(*e, a);
        }
        break;
    }
    case 'E': {
        CombatFields ev;
        if (read_combat_record(record, length, &ev)) {
            ++e->combat_records;
            apply_combat_record(*e, ev, tick_ms);
        }
        break;
    }
    case 'N': {
        NpcNameFields n;
        if (read_npc_name_record(record, length, &n))
            apply_npc_name_record(*e, n);
        break;
    }
    case 'S': {
        SkillNameFields s;
        if (read_skill_name_record(record, length, &s))
            apply_skill_name_record(*e, s);
        break;
    }
    default:
        break;
    }
    close_idle_fight(*e, int64_t(tick_ms));
}

// [SECTION] Combat test and owners ------------------------------------------------------------------

bool resolve_hit_owner(const LiveEngine& engine, uint64_t source, uint16_t master_instid, uint64_t* owner)
{
    if (is_squad_member(engine, source)) {
        *owner = source;
        return true;
    }
    if (master_instid != 0) {
        auto it = engine.instance_owners.find(master_instid);
        if (it != engine.instance_owners.end()) {
            *owner = it->second;
            return true;
        }
    }
    return false;
}

int64_t find_combat_start(const LiveEngine& engine, int64_t t)
{
    int64_t lower = t - 15000;
    if (engine.last_fight_end_known && engine.last_fight_end >= lower)
        lower = engine.last_fight_end + 1;
    int64_t best = t;
    bool found = false;
    for (const auto& [agent, time] : engine.enter_combat_times) {
        if (time >= lower && time < t && (!found || time < best)) {
            best = time;
            found = true;
        }
    }
    return best;
}

bool is_in_combat(uint64_t now_ms)
{
    LiveEngine* e = g_live_engine;
    if (!e)
        return false;
    std::lock_guard<std::mutex> lock(e->engine_lock);
    const int64_t now = int64_t(now_ms);
    bool someone = false;
    int64_t b = 0;
    for (const auto& [agent, tick] : e->enter_combat_ticks) {
        if (!is_squad_member(*e, agent))
            continue;
        b = someone ? std::max(b, tick) : tick;
        someone = true;
    }
    if (e->current_fight && e->current_fight->last_hit_tick != 0) {
        const int64_t c = e->current_fight->last_hit_tick;
        if (c >= now || now - c < 2000)
            return true;
        b = std::max(b, c);
    }
    if (!someone)
        return false;
    return b >= now || now - b < 15000;
}
