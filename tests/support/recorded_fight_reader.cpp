// [SECTION] Event forms
// [SECTION] Damage and own hits
// [SECTION] Boons
// [SECTION] Removals
// [SECTION] Taken, defence and casts
// [SECTION] Combat start and generation
#include "tests/support/recorded_fight_reader.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <vector>

// [SECTION] Event forms -----------------------------------------------------------------------------

namespace {

constexpr uint32_t k_npc = 0xFFFFFFFFu;

uint32_t stack_id_of(const ArcCombatEvent& ev)
{
    return uint32_t(ev.pad61) | uint32_t(ev.pad62) << 8 | uint32_t(ev.pad63) << 16 | uint32_t(ev.pad64) << 24;
}

// A late buff event arrives as state change 41 with the event's own fields; buff byte 18 marks a
// buff-initial record.
ArcCombatEvent unwrapped(const ArcCombatEvent& ev)
{
    ArcCombatEvent e = ev;
    if (e.is_statechange == 41 && (e.buff == 1 || e.buff == 18))
        e.is_statechange = e.buff == 18 ? 18 : 0;
    return e;
}

// An extension of a stack: the time added in value, the stack's new time left in overstack_value.
bool extension(const ArcCombatEvent& e) { return e.is_statechange == 0 && e.is_offcycle != 0; }

// Might and Stability, Vulnerability and the damaging conditions stack in intensity.
bool intensity_buff(uint32_t buff_id)
{
    switch (buff_id) {
    case 740: case 1122: case 738: case 737: case 736: case 19426: case 723: case 861:
        return true;
    default:
        return false;
    }
}

bool squad_damage_hit(const ArcCombatEvent& e)
{
    if (e.is_statechange || e.is_activation || e.is_buffremove)
        return false;
    if (e.buff)
        return e.buff_dmg > 0 && e.value == 0;
    const bool damaging = e.result <= 9 && ((0x327u >> e.result) & 1u);
    return e.value > 0 && damaging;
}

bool local_own_hit(const RecordedCallback& cb)
{
    const ArcCombatEvent& e = cb.ev;
    if (!cb.has_src || !cb.src.self || e.is_statechange || e.is_activation || e.is_buffremove ||
        e.src_agent == e.dst_agent)
        return false;
    if (!cb.has_dst || cb.dst.elite != k_npc)
        return false;
    return e.buff == 0 ? e.value < 0 : e.buff_dmg < 0 && e.value == 0;
}

} // namespace

// [SECTION] Damage and own hits ---------------------------------------------------------------------

int64_t read_squad_damage(const Recording& r, uint64_t player)
{
    std::set<uint16_t> instances;
    for (const RecordedCallback& cb : r.callbacks)
        if (cb.has_event && cb.ev.src_agent == player && cb.ev.src_instid != 0)
            instances.insert(uint16_t(cb.ev.src_instid));
    int64_t sum = 0;
    for (const RecordedCallback& cb : r.callbacks) {
        const ArcCombatEvent& e = cb.ev;
        if (!cb.has_event || cb.feed != RecordedFeed::squad || !cb.has_dst || cb.dst.elite != k_npc)
            continue;
        const uint16_t master = e.src_master_instid; // the event is packed: no reference into it
        const bool mine = e.src_agent == player || (master != 0 && instances.count(master));
        if (mine && squad_damage_hit(e))
            sum += e.buff ? e.buff_dmg : e.value;
    }
    return sum;
}

int64_t read_own_hits(const Recording& r, uint64_t player)
{
    struct Copy {
        uint64_t time;
        bool paired;
    };
    // (skill, target, tick) -> copies of each feed
    std::map<std::tuple<uint32_t, uint64_t, bool>, std::vector<Copy>> local, squad;
    int64_t copies = 0;
    for (const RecordedCallback& cb : r.callbacks) {
        const ArcCombatEvent& e = cb.ev;
        if (!cb.has_event || e.src_agent != player)
            continue;
        const auto key = std::make_tuple(uint32_t(e.skillid), uint64_t(e.dst_agent), e.buff != 0);
        if (cb.feed == RecordedFeed::local && local_own_hit(cb)) {
            local[key].push_back({e.time, false});
            ++copies;
        } else if (cb.feed == RecordedFeed::squad && squad_damage_hit(e) && cb.has_dst && cb.dst.elite == k_npc) {
            squad[key].push_back({e.time, false});
            ++copies;
        }
    }
    int64_t pairs = 0;
    for (auto& [key, ls] : local) {
        auto it = squad.find(key);
        if (it == squad.end())
            continue;
        const uint64_t window = std::get<2>(key) ? 1000 : 400;
        for (Copy& l : ls) {
            Copy* best = nullptr;
            uint64_t best_gap = window;
            for (Copy& s : it->second) {
                const uint64_t gap = s.time > l.time ? s.time - l.time : l.time - s.time;
                if (!s.paired && gap < best_gap) {
                    best = &s;
                    best_gap = gap;
                }
            }
            if (best) {
                best->paired = true;
                ++pairs;
            }
        }
    }
    return copies - pairs;
}

// [SECTION] Boons -----------------------------------------------------------------------------------

BoonReading read_boon(const Recording& r, uint64_t agent, uint32_t buff_id, int64_t from, int64_t to)
{
    struct Step {
        int64_t time;
        int order; // at one time, stacks begin before they end: the feed reorders events of one moment
        size_t arrival;
        ArcCombatEvent ev;
    };
    std::vector<Step> steps;
    for (size_t i = 0; i < r.callbacks.size(); ++i) {
        const RecordedCallback& cb = r.callbacks[i];
        if (!cb.has_event || cb.feed != RecordedFeed::squad || cb.ev.skillid != buff_id)
            continue;
        const ArcCombatEvent e = unwrapped(cb.ev);
        const bool ordinary_buff = e.is_statechange == 0 && e.buff != 0 && e.is_activation == 0;
        if (ordinary_buff && e.is_buffremove != 0 && e.src_agent == agent)
            steps.push_back({int64_t(e.time), 1, i, e});
        else if (ordinary_buff && e.is_buffremove == 0 && e.buff_dmg == 0 && e.value > 0 && e.dst_agent == agent)
            steps.push_back({int64_t(e.time), 0, i, e});
        else if (e.is_statechange == 18 && e.value > 0 && e.dst_agent == agent)
            steps.push_back({int64_t(e.time), 0, i, e});
        else if ((e.is_statechange == 27 || e.is_statechange == 28) && e.src_agent == agent)
            steps.push_back({int64_t(e.time), 0, i, e});
    }
    std::sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) {
        return std::tie(a.time, a.order, a.arrival) < std::tie(b.time, b.order, b.arrival);
    });

    std::map<uint32_t, int64_t> left_of; // stack id -> its time left when last named
    struct Live {
        int64_t start;
        int64_t expiry;
        size_t arrival;
    };
    // A removal of all stacks ends the stacks of its moment only when they came before it: an older
    // feed sends the removal, then the moment's new stack.
    auto after_removal = [](int64_t start, size_t arrival, const Step& removal) {
        return start == removal.time && arrival > removal.arrival;
    };
    std::map<uint32_t, Live> live;
    std::vector<std::pair<int64_t, int64_t>> lived;
    auto end_stack = [&](std::map<uint32_t, Live>::iterator it, int64_t t) {
        lived.emplace_back(it->second.start, std::min(t, it->second.expiry));
        return live.erase(it);
    };
    for (const Step& s : steps) {
        for (auto it = live.begin(); it != live.end();)
            it = it->second.expiry < s.time ? end_stack(it, s.time) : std::next(it);
        const ArcCombatEvent& e = s.ev;
        if (s.order == 1) {
            if (e.is_buffremove == 1) {
                for (auto it = live.begin(); it != live.end();)
                    it = after_removal(it->second.start, it->second.arrival, s) ? std::next(it) : end_stack(it, s.time);
            } else if (auto it = live.find(stack_id_of(e)); it != live.end()) {
                end_stack(it, s.time);
            } else if (stack_id_of(e) == 0) {
                // An older feed's removal of one stack names none: its removed time says which.
                auto nearest = live.end();
                int64_t best = 200;
                for (auto l = live.begin(); l != live.end(); ++l)
                    if (int64_t d = std::abs(l->second.expiry - s.time - e.value); d < best) {
                        best = d;
                        nearest = l;
                    }
                if (nearest != live.end())
                    end_stack(nearest, s.time);
            }
            continue;
        }
        const uint32_t id = e.is_statechange == 27 ? uint32_t(e.dst_agent & 0xFFFFFFFFu) : stack_id_of(e);
        if (e.is_statechange == 28) { // a reset: the stack waits with this time left
            left_of[id] = e.value;
            continue;
        }
        int64_t left = extension(e) ? std::max<int64_t>(e.value, e.overstack_value) : e.value;
        if (e.is_statechange == 27 && left <= 0) {
            // An older feed's activation names no time left: a duration stack starts with what it had
            // while it waited, an intensity stack runs on.
            if (intensity_buff(buff_id))
                continue;
            auto known = left_of.find(id);
            if (known == left_of.end())
                continue;
            left = known->second;
        }
        left_of[id] = left;
        const int64_t expiry = s.time + left;
        auto [it, added] = live.emplace(id, Live{s.time, expiry, s.arrival});
        if (!added)
            it->second.expiry = expiry; // named again with its time left
    }
    for (auto it = live.begin(); it != live.end();)
        it = end_stack(it, to);

    // Sweep over the stack edges inside the window.
    std::vector<std::pair<int64_t, int>> edges;
    for (auto [a, b] : lived) {
        a = std::max(a, from);
        b = std::min(b, to);
        if (b > a) {
            edges.emplace_back(a, +1);
            edges.emplace_back(b, -1);
        }
    }
    std::sort(edges.begin(), edges.end());
    int64_t up = 0, stack_time = 0, last = from;
    int count = 0;
    for (const auto& [t, d] : edges) {
        if (count > 0) {
            up += t - last;
            stack_time += int64_t(count) * (t - last);
        }
        count += d;
        last = t;
    }
    const double span = double(std::max<int64_t>(to - from, 1));
    return BoonReading{100.0 * double(up) / span, double(stack_time) / span};
}

// [SECTION] Removals --------------------------------------------------------------------------------

RemovalReading read_removals(const Recording& r, uint64_t remover, int64_t from, int64_t to)
{
    static const std::set<uint32_t> conditions = {738, 737, 736, 19426, 723, 861, 742, 26766, 721, 722, 720, 791, 727};
    static const std::set<uint32_t> boons = {740, 725, 1187, 30328, 717, 718, 726, 743, 1122, 719, 26980, 873};
    std::set<uint64_t> squad;
    for (const RecordedCallback& cb : r.callbacks)
        if (!cb.has_event && cb.has_src && cb.has_dst && cb.src.prof != 0 && cb.src.elite == 0)
            squad.insert(cb.src.id);

    RemovalReading out;
    // (agent, buff, stack id) of the removals counted so far, by form: state change or ordinary
    std::set<std::tuple<uint64_t, uint32_t, uint32_t, bool>> seen;
    for (const RecordedCallback& cb : r.callbacks) {
        if (!cb.has_event || cb.feed != RecordedFeed::squad)
            continue;
        const ArcCombatEvent e = unwrapped(cb.ev);
        const bool state_form = e.is_statechange == 72 || (e.is_statechange == 71 && e.is_buffremove == 1);
        const bool ordinary_form = e.is_statechange == 0 && e.buff != 0 && e.is_activation == 0 && e.is_buffremove == 1;
        if (!state_form && !ordinary_form)
            continue;
        if (e.dst_agent != remover || int64_t(e.time) < from || int64_t(e.time) >= to)
            continue;
        const uint32_t id = stack_id_of(e);
        const uint64_t lost = e.src_agent; // the event is packed: no reference into it
        const uint32_t buff = e.skillid;
        if (id != 0) {
            if (seen.count({lost, buff, id, !state_form}))
                continue; // the other form of one removal
            seen.insert({lost, buff, id, state_form});
        }
        if (conditions.count(buff) && squad.count(lost))
            ++(lost == remover ? out.own_cleanses : out.cleanses_of_others);
        else if (boons.count(buff) && e.iff == 1)
            ++out.strips;
    }
    return out;
}

// [SECTION] Taken, defence and casts ----------------------------------------------------------------

namespace {

struct Squad {
    std::set<uint64_t> members;
    std::set<uint16_t> instances; // of the members
};

Squad squad_of(const Recording& r)
{
    Squad s;
    for (const RecordedCallback& cb : r.callbacks)
        if (!cb.has_event && cb.has_src && cb.has_dst && cb.src.prof != 0 && cb.src.elite == 0)
            s.members.insert(cb.src.id);
    for (const RecordedCallback& cb : r.callbacks)
        if (cb.has_event && s.members.count(cb.ev.src_agent) && cb.ev.src_instid != 0)
            s.instances.insert(uint16_t(cb.ev.src_instid));
    return s;
}

bool within(const ArcCombatEvent& e, int64_t from, int64_t to)
{
    return int64_t(e.time) >= from && int64_t(e.time) <= to;
}

} // namespace

TakenReading read_damage_taken(const Recording& r, uint64_t agent, int64_t from, int64_t to)
{
    const Squad squad = squad_of(r);
    TakenReading out;
    for (const RecordedCallback& cb : r.callbacks) {
        const ArcCombatEvent& e = cb.ev;
        if (!cb.has_event || cb.feed != RecordedFeed::squad || e.dst_agent != agent || !within(e, from, to))
            continue;
        const uint16_t master = e.src_master_instid; // packed: no reference into it
        if (squad.members.count(e.src_agent) || (master != 0 && squad.instances.count(master)))
            continue;
        if (!squad_damage_hit(e))
            continue;
        const int64_t amount = e.buff ? e.buff_dmg : e.value;
        out.damage += amount;
        out.hits += 1;
        out.by_skill[uint64_t(e.skillid) * 2 + (e.buff ? 1 : 0)] += amount;
    }
    return out;
}

DefenceReading read_defence(const Recording& r, uint64_t agent, int64_t from, int64_t to)
{
    DefenceReading out;
    for (const RecordedCallback& cb : r.callbacks) {
        const ArcCombatEvent& e = cb.ev;
        if (!cb.has_event || cb.feed != RecordedFeed::squad || e.is_statechange != 0 || !within(e, from, to))
            continue;
        if (e.src_agent == agent && (e.is_activation == 1 || e.is_activation == 2) &&
            (e.skillid == 65001 || e.skillid == 23275))
            ++out.dodges;
        if (e.dst_agent != agent || e.is_activation || e.is_buffremove || e.buff)
            continue;
        if (e.result == 3)
            ++out.blocks;
        else if (e.result == 4)
            ++out.evades;
        else if (e.result == 6)
            ++out.invulnerable;
    }
    return out;
}

std::vector<CastReading> read_casts(const Recording& r, uint64_t agent)
{
    struct Seen {
        uint32_t skill;
        uint64_t time;
        uint8_t activation;
        RecordedFeed feed;
    };
    std::vector<Seen> seen; // every activation kept, each once
    for (const RecordedCallback& cb : r.callbacks) {
        const ArcCombatEvent& e = cb.ev;
        if (!cb.has_event || e.src_agent != agent || e.is_statechange != 0 || e.is_activation == 0)
            continue;
        const bool twin = std::any_of(seen.begin(), seen.end(), [&](const Seen& s) {
            const uint64_t gap = s.time > e.time ? s.time - e.time : e.time - s.time;
            const bool start = e.is_activation <= 2, seen_start = s.activation <= 2;
            return s.feed != cb.feed && s.skill == e.skillid && start == seen_start && gap <= 50;
        });
        if (!twin)
            seen.push_back({e.skillid, e.time, e.is_activation, cb.feed});
    }
    // A finish or a cancel ends the newest cast of its skill that has not ended yet.
    std::vector<CastReading> casts;
    for (const Seen& s : seen) {
        if (s.activation <= 2) {
            casts.push_back({s.skill, s.time, 0});
            continue;
        }
        for (auto it = casts.rbegin(); it != casts.rend(); ++it)
            if (it->skill == s.skill && it->end == 0) {
                it->end = s.activation;
                break;
            }
    }
    return casts;
}

// [SECTION] Combat start and generation -------------------------------------------------------------

namespace {

std::set<uint64_t> squad_members(const Recording& r)
{
    std::set<uint64_t> squad;
    for (const RecordedCallback& cb : r.callbacks)
        if (!cb.has_event && cb.has_src && cb.has_dst && cb.src.prof != 0 && cb.src.elite == 0)
            squad.insert(cb.src.id);
    return squad;
}

} // namespace

int64_t read_combat_duration(const Recording& r)
{
    const std::set<uint64_t> squad = squad_members(r);
    std::set<uint16_t> instances;
    for (const RecordedCallback& cb : r.callbacks)
        if (cb.has_event && squad.count(cb.ev.src_agent) && cb.ev.src_instid != 0)
            instances.insert(uint16_t(cb.ev.src_instid));
    int64_t first = -1, last = -1;
    for (const RecordedCallback& cb : r.callbacks) {
        const ArcCombatEvent& e = cb.ev;
        if (!cb.has_event || cb.feed != RecordedFeed::squad || !cb.has_dst || cb.dst.elite != k_npc)
            continue;
        const uint16_t master = e.src_master_instid;
        if (!squad_damage_hit(e) || !(squad.count(e.src_agent) || (master != 0 && instances.count(master))))
            continue;
        const int64_t t = int64_t(e.time);
        first = first < 0 ? t : std::min(first, t);
        last = std::max(last, t);
    }
    if (first < 0)
        return 0;
    int64_t start = first;
    for (const RecordedCallback& cb : r.callbacks) {
        const int64_t t = int64_t(cb.ev.time);
        if (cb.has_event && cb.feed == RecordedFeed::squad && cb.ev.is_statechange == 1 &&
            squad.count(cb.ev.src_agent) && t >= first - 15000 && t < start)
            start = t;
    }
    return last - start;
}

int64_t read_boon_generation_ms(const Recording& r, uint64_t source, uint32_t buff_id, int64_t from, int64_t to)
{
    const std::set<uint64_t> squad = squad_members(r);
    struct Step {
        int64_t time;
        int order; // at one time: resets, applications (and removals of all), removals, activations
        size_t arrival;
        ArcCombatEvent ev;
    };
    std::vector<Step> steps;
    for (size_t i = 0; i < r.callbacks.size(); ++i) {
        const RecordedCallback& cb = r.callbacks[i];
        if (!cb.has_event || cb.feed != RecordedFeed::squad || cb.ev.skillid != buff_id)
            continue;
        const ArcCombatEvent e = unwrapped(cb.ev);
        const bool ordinary_buff = e.is_statechange == 0 && e.buff != 0 && e.is_activation == 0;
        if (ordinary_buff && e.is_buffremove == 0 && e.buff_dmg == 0 && e.value > 0 && squad.count(e.dst_agent))
            steps.push_back({int64_t(e.time), 0, i, e});
        else if (e.is_statechange == 18 && e.value > 0 && squad.count(e.dst_agent))
            steps.push_back({int64_t(e.time), 0, i, e});
        else if (ordinary_buff && e.is_buffremove != 0 && squad.count(e.src_agent))
            // A removal of all stacks takes its place among the moment's applications as it came:
            // an older feed sends it before the moment's new stack, which then runs.
            steps.push_back({int64_t(e.time), e.is_buffremove == 1 ? 0 : 1, i, e});
        else if (e.is_statechange == 27 && squad.count(e.src_agent))
            steps.push_back({int64_t(e.time), 2, i, e});
        else if (e.is_statechange == 28 && squad.count(e.src_agent))
            steps.push_back({int64_t(e.time), -1, i, e});
    }
    std::sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) {
        return std::tie(a.time, a.order, a.arrival) < std::tie(b.time, b.order, b.arrival);
    });

    struct Run {
        uint32_t id;
        int64_t start;
        int64_t expiry;
        bool own;
        size_t arrival;
    };
    std::map<std::pair<uint64_t, uint32_t>, bool> own_stack; // (target, id) -> the source applied it
    std::map<uint64_t, std::vector<Run>> running;             // target -> stacks that run
    std::map<std::pair<uint64_t, uint32_t>, int64_t> removed_at; // (target, id) -> its last removal
    std::map<std::pair<uint64_t, uint32_t>, int64_t> left_of;    // (target, id) -> time left when last named
    std::map<std::pair<uint64_t, uint32_t>, int64_t> named_at;   // (target, id) -> when it was named so
    std::set<std::pair<uint64_t, uint32_t>> initial;             // named last by a buff-initial record
    auto name_left = [&](std::pair<uint64_t, uint32_t> key, int64_t left, int64_t t, bool buff_initial = false) {
        left_of[key] = left;
        named_at[key] = t;
        if (buff_initial)
            initial.insert(key);
        else
            initial.erase(key);
    };
    int64_t ms = 0;
    auto book = [&](const Run& run, int64_t end) {
        if (!run.own)
            return;
        const int64_t a = std::max(run.start, from), b = std::min({end, run.expiry, to});
        if (b > a)
            ms += b - a;
    };
    auto end_where = [&](std::vector<Run>& runs, int64_t t, auto&& pred) {
        for (auto it = runs.begin(); it != runs.end();) {
            if (pred(*it)) {
                book(*it, t);
                it = runs.erase(it);
            } else {
                ++it;
            }
        }
    };
    const bool intensity = intensity_buff(buff_id);
    // A removal that names no stack and fits neither a running stack nor one that waited with its time
    // untouched: when it fits exactly one stack of a buff-initial record that ran all the time since,
    // that stack was the running one (an older feed's buff-initial records do not say which runs).
    auto ran_while_waiting = [&](const Step& s) {
        const ArcCombatEvent& e = s.ev;
        const std::pair<uint64_t, uint32_t>* found = nullptr;
        int64_t ran = 0;
        for (const auto& [key, left] : left_of) {
            if (key.first != e.src_agent || removed_at.count(key))
                continue;
            const int64_t d = left - int64_t(e.value);
            if (std::abs(d) < 200)
                return; // a waiting stack of just this time left went
            if (initial.count(key) && d > 200 && std::abs(d - (s.time - named_at[key])) < 50) {
                if (found)
                    return;
                found = &key;
                ran = d;
            }
        }
        if (!found)
            return;
        std::vector<Run>& runs = running[e.src_agent];
        const int64_t began = s.time - ran;
        for (auto it = runs.begin(); it != runs.end();) {
            book(*it, std::max(began, it->start));
            it = runs.erase(it);
        }
        auto known = own_stack.find(*found);
        book(Run{found->second, began, s.time + 1, known != own_stack.end() && known->second, s.arrival}, s.time);
        removed_at[*found] = s.time;
    };
    auto removal_step = [&](const Step& s) {
        const ArcCombatEvent& e = s.ev;
        const uint32_t id = stack_id_of(e);
        removed_at[{e.src_agent, id}] = s.time;
        // An older feed's removal of one stack names none: its removed time says which.
        uint32_t nearest = id;
        if (id == 0 && e.is_buffremove != 1) {
            int64_t best = 200;
            for (const Run& run : running[e.src_agent])
                if (int64_t d = std::abs(run.expiry - s.time - e.value); d < best) {
                    best = d;
                    nearest = run.id;
                }
            if (nearest == 0 && !intensity)
                ran_while_waiting(s);
        }
        // A removal of all stacks spares the stacks of its moment that came after it.
        auto removes = [&](const Run& run) {
            return e.is_buffremove == 1 ? !(run.start == s.time && run.arrival > s.arrival) : run.id == nearest;
        };
        if (e.is_buffremove == 1)
            for (const Run& run : running[e.src_agent])
                if (removes(run))
                    removed_at[{e.src_agent, run.id}] = s.time;
        end_where(running[e.src_agent], s.time, removes);
    };
    for (const Step& s : steps) {
        const ArcCombatEvent& e = s.ev;
        // Stacks that ran out by now end at their time.
        const bool removal = e.is_statechange == 0 && e.is_buffremove != 0;
        const uint64_t target = s.order == 0 && !removal ? e.dst_agent : e.src_agent;
        for (auto& run_list = running[target]; const Run& run : run_list)
            if (run.expiry <= s.time)
                book(run, run.expiry);
        std::erase_if(running[target], [&](const Run& run) { return run.expiry <= s.time; });
        if (s.order == -1) {
            // A reset: the stack stops running and waits with the time left it names; the stack
            // applied in this moment runs instead.
            const uint32_t id = stack_id_of(e);
            name_left({e.src_agent, id}, e.value, s.time);
            end_where(running[e.src_agent], s.time, [&](const Run& run) { return !intensity && run.id == id; });
        } else if (removal) {
            removal_step(s);
        } else if (s.order == 0 && extension(e)) {
            // The extended stack keeps its source and runs to its new time left.
            const uint32_t id = stack_id_of(e);
            const std::pair<uint64_t, uint32_t> key{e.dst_agent, id};
            std::vector<Run>& runs = running[e.dst_agent];
            bool runs_now = false;
            for (Run& run : runs)
                if (run.id == id) {
                    run.expiry = std::max<int64_t>(run.expiry, s.time + int64_t(e.overstack_value));
                    runs_now = true;
                }
            // A duration stack whose new time left is less than it had while it waited has been
            // running since (an older feed's buff-initial records do not say which stack runs).
            auto had = left_of.find(key);
            const int64_t ran = had != left_of.end() ? had->second + e.value - int64_t(e.overstack_value) : 0;
            if (!intensity && !runs_now && e.overstack_value > 0 && ran > 250) {
                const int64_t began = std::max(s.time - ran, from);
                for (auto it = runs.begin(); it != runs.end();) {
                    book(*it, std::max(began, it->start));
                    it = runs.erase(it);
                }
                auto known = own_stack.find(key);
                runs.push_back({id, s.time - ran, s.time + int64_t(e.overstack_value),
                                known != own_stack.end() && known->second, s.arrival});
            }
            name_left(key, int64_t(e.overstack_value), s.time);
        } else if (s.order == 0) {
            const uint32_t id = stack_id_of(e);
            own_stack[{e.dst_agent, id}] = e.src_agent == source;
            std::vector<Run>& runs = running[e.dst_agent];
            // A buff-initial stack that waits may be the one that runs: a later removal can tell.
            name_left({e.dst_agent, id}, e.value, s.time, e.is_statechange == 18 && !intensity && !runs.empty());
            if (intensity) {
                end_where(runs, s.time, [&](const Run& run) { return run.id == id; });
                runs.push_back({id, s.time, s.time + e.value, e.src_agent == source, s.arrival});
            } else if (runs.empty()) {
                // A stack on a target without one runs at once: no activation names it.
                runs.push_back({id, s.time, s.time + e.value, e.src_agent == source, s.arrival});
            }
        } else {
            const uint32_t id = uint32_t(e.dst_agent & 0xFFFFFFFFu);
            std::vector<Run>& runs = running[e.src_agent];
            auto known = own_stack.find({e.src_agent, id});
            const bool own = known != own_stack.end() && known->second;
            // A log names a stack that goes at this moment in the same moment's activations too: it
            // has gone.
            auto gone = removed_at.find({e.src_agent, id});
            if (gone != removed_at.end() && gone->second == s.time)
                continue;
            // An older feed's activation names no time left: a duration stack starts with what it
            // had while it waited, an intensity stack runs on.
            int64_t left = e.value;
            if (left <= 0 && intensity)
                continue;
            if (left <= 0) {
                auto had = left_of.find({e.src_agent, id});
                if (had == left_of.end())
                    continue;
                left = had->second;
            }
            // One stack of a duration-stacking boon runs at a time (one that stops keeps the rest of its
            // time); an intensity stack is named anew.
            for (const Run& run : runs)
                if (!intensity)
                    name_left({e.src_agent, run.id}, run.expiry - s.time, s.time);
            end_where(runs, s.time, [&](const Run& run) { return !intensity || run.id == id; });
            runs.push_back({id, s.time, s.time + left, own, s.arrival});
        }
    }
    for (auto& [target, runs] : running)
        for (const Run& run : runs)
            book(run, to);
    return ms;
}

// [SECTION] Squad fights ----------------------------------------------------------------------------

std::vector<uint64_t> read_squad(const Recording& r)
{
    const std::set<uint64_t> squad = squad_members(r);
    return std::vector<uint64_t>(squad.begin(), squad.end());
}

std::map<std::string, int64_t> read_squad_damage_by_target(const Recording& r, uint64_t player)
{
    std::set<uint16_t> instances;
    for (const RecordedCallback& cb : r.callbacks)
        if (cb.has_event && cb.ev.src_agent == player && cb.ev.src_instid != 0)
            instances.insert(uint16_t(cb.ev.src_instid));
    std::map<std::string, int64_t> out;
    for (const RecordedCallback& cb : r.callbacks) {
        const ArcCombatEvent& e = cb.ev;
        if (!cb.has_event || cb.feed != RecordedFeed::squad || !cb.has_dst || cb.dst.elite != k_npc)
            continue;
        const uint16_t master = e.src_master_instid;
        if (!(e.src_agent == player || (master != 0 && instances.count(master))) || !squad_damage_hit(e))
            continue;
        const bool stub = cb.dst.prof == 0 && cb.dst.name && std::string(cb.dst.name) == "0";
        const std::string name = stub || !cb.dst.name ? "#0" : cb.dst.name;
        out[name] += e.buff ? e.buff_dmg : e.value;
    }
    return out;
}

std::vector<BossBody> read_boss_bodies(const Recording& r, const std::string& name)
{
    const std::set<uint64_t> squad = squad_members(r);
    std::set<uint16_t> instances;
    for (const RecordedCallback& cb : r.callbacks)
        if (cb.has_event && squad.count(cb.ev.src_agent) && cb.ev.src_instid != 0)
            instances.insert(uint16_t(cb.ev.src_instid));
    struct Body {
        BossBody body;
        int64_t damage = 0;
    };
    std::map<uint64_t, Body> bodies;
    std::map<uint64_t, uint64_t> last_event;
    for (const RecordedCallback& cb : r.callbacks) {
        if (!cb.has_event)
            continue;
        const ArcCombatEvent e = unwrapped(cb.ev);
        const uint8_t sc = e.is_statechange;
        const bool names_destination = sc == 0 || sc == 18 || (sc >= 69 && sc <= 72);
        for (uint64_t agent : {uint64_t(e.src_agent), names_destination ? uint64_t(e.dst_agent) : 0})
            if (agent != 0)
                last_event[agent] = std::max(last_event[agent], uint64_t(e.time));
        if (cb.feed != RecordedFeed::squad || !cb.has_dst || cb.dst.elite != k_npc || !cb.dst.name ||
            name != cb.dst.name)
            continue;
        const uint16_t master = e.src_master_instid;
        if ((squad.count(e.src_agent) || (master != 0 && instances.count(master))) && squad_damage_hit(e)) {
            Body& b = bodies[e.dst_agent];
            b.damage += e.buff ? e.buff_dmg : e.value;
            if (b.body.agent == 0) {
                b.body.agent = e.dst_agent;
                b.body.first_hit = b.body.last_hit = e.time;
            }
            b.body.first_hit = std::min<uint64_t>(b.body.first_hit, e.time);
            b.body.last_hit = std::max<uint64_t>(b.body.last_hit, e.time);
        }
    }
    std::vector<Body> by_damage;
    for (const auto& [agent, b] : bodies)
        by_damage.push_back(b);
    std::stable_sort(by_damage.begin(), by_damage.end(),
                     [](const Body& a, const Body& b) { return a.damage > b.damage; });
    std::vector<BossBody> out;
    for (Body& b : by_damage) {
        bool apart = true;
        for (const BossBody& t : out)
            apart = apart && (b.body.last_hit < t.first_hit || b.body.first_hit > t.last_hit);
        if (!apart)
            continue;
        b.body.last_event = last_event[b.body.agent];
        out.push_back(b.body);
    }
    return out;
}
