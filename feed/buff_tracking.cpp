// [SECTION] Tables
// [SECTION] Stack bookkeeping
// [SECTION] Advance
// [SECTION] Applications
// [SECTION] Removals and activations
// [SECTION] Intake and pruning
#include "feed/buff_tracking.h"

#include <algorithm>

#include "feed/fight_tail.h"
#include "feed/live_engine.h"
#include "feed/live_engine_records.h"

// [SECTION] Tables ----------------------------------------------------------------------------------

const BuffTableRow k_boon_table[k_boon_count] = {
    {740, "Might", "Mgt", 1, 25},         {725, "Fury", "Fury", 0, 0},
    {1187, "Quickness", "Quik", 0, 0},    {30328, "Alacrity", "Alac", 0, 0},
    {717, "Protection", "Prot", 0, 0},    {718, "Regeneration", "Regn", 0, 0},
    {726, "Vigor", "Vigr", 0, 0},         {743, "Aegis", "Aegs", 0, 0},
    {1122, "Stability", "Stab", 1, 25},   {719, "Swiftness", "Swft", 0, 0},
    {26980, "Resistance", "Rsis", 0, 0},  {873, "Resolution", "Rslv", 0, 0},
};

const BuffTableRow k_condition_table[k_condition_count] = {
    {738, "Vulnerability", "Vuln", 1, 25}, {737, "Burning", "Burn", 1, 1500},
    {736, "Bleeding", "Bleed", 1, 1500},   {19426, "Torment", "Torm", 1, 1500},
    {723, "Poison", "Pois", 1, 1500},      {861, "Confusion", "Conf", 1, 1500},
    {742, "Weakness", "Weak", 0, 0},       {26766, "Slow", "Slow", 0, 0},
    {721, "Crippled", "Crip", 0, 0},       {722, "Chilled", "Chil", 0, 0},
    {720, "Blind", "Blnd", 0, 0},          {791, "Fear", "Fear", 0, 0},
    {727, "Immobile", "Immo", 0, 0},
};

const BuffTableRow* find_buff_table_row(uint32_t buff_id)
{
    for (const BuffTableRow& r : k_boon_table)
        if (r.id == buff_id)
            return &r;
    for (const BuffTableRow& r : k_condition_table)
        if (r.id == buff_id)
            return &r;
    return nullptr;
}

bool is_boon_row(const BuffTableRow* row) { return row >= k_boon_table && row < k_boon_table + k_boon_count; }

// [SECTION] Stack bookkeeping -----------------------------------------------------------------------

namespace {

void mark_empty(BuffTrack& track, uint64_t since)
{
    track.empty_from = since;
    track.empty_to = k_still_empty;
}

// Every erase goes through here so that the engine's stack count and the empty span stay exact.
void erase_stack(LiveEngine& e, BuffTrack& track, size_t i)
{
    track.stacks.erase(track.stacks.begin() + std::ptrdiff_t(i));
    --e.buff_stack_count;
    if (track.stacks.empty())
        mark_empty(track, track.last_update);
}

void erase_all_stacks(LiveEngine& e, BuffTrack& track)
{
    e.buff_stack_count -= track.stacks.size();
    track.stacks.clear();
    mark_empty(track, track.last_update);
}

// A condition tracker's agent is a condition target for as long as it has trackers.
void add_condition_target(LiveEngine& e, uint64_t agent, uint64_t time)
{
    ConditionTarget& c = e.condition_targets[agent];
    ++c.trackers;
    c.named = std::max(c.named, time);
}

BuffTrackerMap::iterator erase_tracker(LiveEngine& e, BuffTrackerMap::iterator it)
{
    e.buff_stack_count -= it->second.stacks.size();
    if (!is_boon_row(it->second.row)) {
        auto c = e.condition_targets.find(it->first.agent);
        if (c != e.condition_targets.end() && --c->second.trackers == 0)
            e.condition_targets.erase(c);
    }
    return e.buff_trackers.erase(it);
}

// Tracks whose agent is not of the tracked kind (a boon on a non-member, a condition on a member)
// are never created, but an agent can join or leave the squad while its tracker lives.
bool tracked_agent(const LiveEngine& e, const BuffTableRow* row, uint64_t agent)
{
    return is_boon_row(row) ? is_squad_member(e, agent) : agent != 0 && !is_squad_member(e, agent);
}

// [SECTION] Advance ---------------------------------------------------------------------------------

void book_advance(LiveEngine& e, const BuffTableRow* row, uint64_t agent, uint64_t time, int64_t uptime)
{
    FightRecord* f = e.current_fight.get();
    if (!f)
        return;
    const uint32_t buff = uint32_t(row->id);
    const bool boon = is_boon_row(row);
    BuffUptimeTable& uptimes = boon ? f->boon_uptime : f->condition_uptime;
    auto target = uptimes.find(agent);
    if (target == uptimes.end()) {
        if (!boon && uptimes.size() >= k_max_condition_targets)
            return;
        target = uptimes.emplace(agent, std::unordered_map<uint32_t, BuffUptime>{}).first;
    }
    BuffUptime& up = target->second[buff];
    up.uptime_ms += uptime;
    BuffBySourceTable& by_source = boon ? f->boon_by_source : f->condition_by_source;
    for (const BuffCredit& c : e.buff_credits) {
        up.stack_ms += c.ms;
        by_source[c.source][BuffTargetKey{buff, agent}] += c.ms;
    }
    if (boon && int64_t(time) > f->buff_time)
        f->buff_time = int64_t(time);
}

// Runs the stacks forward by dt and credits each stack's run to its source; returns the uptime (time
// with at least one stack). Stacks that run out are erased; `erased` counts them.
int64_t run_stacks(std::vector<BuffStack>& stacks, bool intensity, int64_t dt, std::vector<BuffCredit>& credits,
                   size_t* erased, BuffTrack* drained = nullptr)
{
    int64_t uptime = 0;
    if (intensity) {
        int64_t longest = 0;
        for (BuffStack& s : stacks) {
            longest = std::max(longest, s.time_left);
            const int64_t run = std::min(s.time_left, dt);
            credit_buff_source(credits, s.source, run);
            s.time_left -= run;
        }
        uptime = std::min(dt, longest);
        const size_t before = stacks.size();
        stacks.erase(std::remove_if(stacks.begin(), stacks.end(), [](const BuffStack& s) { return s.time_left <= 0; }),
                     stacks.end());
        *erased = before - stacks.size();
        return uptime;
    }
    // The queue runs front first; the next stack starts the moment the front one runs out.
    size_t front = 0;
    while (dt > 0 && front < stacks.size()) {
        BuffStack& s = stacks[front];
        const int64_t run = std::min(s.time_left, dt);
        credit_buff_source(credits, s.source, run);
        s.time_left -= run;
        if (s.time_left <= 0) {
            ++front;
            if (drained) {
                drained->drained_source = s.source;
                drained->drained = true;
            }
        }
        uptime += run;
        dt -= run;
    }
    if (front > 0)
        stacks.erase(stacks.begin(), stacks.begin() + std::ptrdiff_t(front));
    *erased = front;
    return uptime;
}

// The running fight books only its own time, [start, end]: a run before its start is not booked, and
// a run past its end is held in the fight's tail until a later squad hit reaches into it.
void run_forward(LiveEngine& e, BuffTrack& track, uint64_t agent, uint64_t time)
{
    if (time <= track.last_update)
        return;
    const uint64_t from = track.last_update;
    track.last_update = time;
    if (track.stacks.empty())
        return;
    uint64_t booked_from = time;
    uint64_t booked_to = time;
    if (const FightRecord* f = e.current_fight.get()) {
        booked_from = std::clamp(uint64_t(std::max<int64_t>(f->start, 0)), from, time);
        booked_to = std::clamp(uint64_t(std::max<int64_t>(f->end, 0)), booked_from, time);
    }
    const bool intensity = track.row->stacking != 0;
    std::vector<BuffCredit>& credits = e.buff_credits;
    int64_t uptime = 0;
    size_t erased = 0;
    auto run = [&](uint64_t dt) {
        credits.clear();
        size_t n = 0;
        const int64_t u = run_stacks(track.stacks, intensity, int64_t(dt), credits, &n, &track);
        erased += n;
        uptime += u;
        return u;
    };
    if (booked_from > from)
        run(booked_from - from);
    if (booked_to > booked_from && !track.stacks.empty()) {
        const int64_t u = run(booked_to - booked_from);
        book_advance(e, track.row, agent, booked_to, u);
    }
    if (time > booked_to && !track.stacks.empty()) {
        hold_buff_run(e, track.row, agent, booked_to, time, track.stacks);
        run(time - booked_to);
    }
    e.buff_stack_count -= erased;
    if (track.stacks.empty())
        mark_empty(track, from + uint64_t(uptime));
}

// Deletes the trackers nothing needs: condition trackers without stacks (the next application makes
// a new one) and the boon trackers of agents who are no current squad member. Members get new agent
// ids on every map instance, so a long session leaves many of those behind.
void sweep_trackers(LiveEngine& e)
{
    for (auto it = e.buff_trackers.begin(); it != e.buff_trackers.end();) {
        const BuffTrack& track = it->second;
        const bool boon = is_boon_row(track.row);
        if ((!boon && track.stacks.empty()) || (boon && !is_current_squad_member(e, it->first.agent)))
            it = erase_tracker(e, it);
        else
            ++it;
    }
}

bool room_for_tracker(LiveEngine& e, const BuffTableRow* row, uint64_t agent)
{
    if (e.buff_trackers.size() < k_max_buff_trackers)
        return true;
    if (e.buff_tracker_sweep_wait == 0) {
        sweep_trackers(e);
        if (e.buff_trackers.size() < k_max_buff_trackers)
            return true;
        e.buff_tracker_sweep_wait = k_buff_tracker_sweep_interval;
    } else {
        --e.buff_tracker_sweep_wait;
    }
    return is_boon_row(row) && is_current_squad_member(e, agent);
}

// Adds a stack within the caps: a queue without a cap of its own stops at k_max_queued_stacks, all
// trackers together at k_max_buff_stacks; past the row's cap the stack with the least time left goes
// (the earliest of equal ones). `front` puts it first in a duration queue, where it runs at once.
void add_stack(LiveEngine& e, BuffTrack& track, const BuffStack& stack, bool front)
{
    std::vector<BuffStack>& stacks = track.stacks;
    const uint32_t cap = track.row->cap;
    if (cap == 0 && stacks.size() >= k_max_queued_stacks)
        return;
    if (e.buff_stack_count >= k_max_buff_stacks && (cap == 0 || stacks.size() < cap))
        return;
    if (stacks.empty())
        track.empty_to = track.last_update;
    if (front)
        stacks.insert(stacks.begin(), stack);
    else
        stacks.push_back(stack);
    BuffStack& added = front ? stacks.front() : stacks.back();
    added.parked = added.time_left;
    ++e.buff_stack_count;
    if (cap != 0 && stacks.size() > cap) {
        size_t least = 0;
        for (size_t i = 1; i < stacks.size(); ++i)
            if (stacks[i].time_left < stacks[least].time_left)
                least = i;
        erase_stack(e, track, least);
    }
}

// What is left of a new stack whose event comes late (its time behind the tracker's): it has run
// since its time. The part of that run that fell where the tracker held no stack is booked now, once
// (the span shrinks by it); the rest starts now.
int64_t left_after_lateness(LiveEngine& e, BuffTrack& track, uint64_t agent, uint64_t time, int64_t left,
                            uint64_t source)
{
    const uint64_t now = track.last_update;
    if (time >= now)
        return left;
    const uint64_t end = time + uint64_t(left);
    uint64_t from = std::max(time, track.empty_from);
    const uint64_t to = std::min({end, now, track.empty_to});
    uint64_t fight_end = to;
    if (const FightRecord* f = e.current_fight.get()) {
        from = std::max(from, uint64_t(std::max<int64_t>(f->start, 0)));
        fight_end = std::max(from, std::min(to, uint64_t(std::max<int64_t>(f->end, 0))));
    } else {
        from = to; // nothing is booked between fights
    }
    if (fight_end > from) {
        e.buff_credits.clear();
        credit_buff_source(e.buff_credits, source, int64_t(fight_end - from));
        book_advance(e, track.row, agent, fight_end, int64_t(fight_end - from));
    }
    if (to > fight_end) // past the fight's end: held like any run there
        hold_buff_run(e, track.row, agent, fight_end, to, {BuffStack{int64_t(to - fight_end), source, 0, 0}});
    track.empty_from = std::max(track.empty_from, to);
    return end > now ? int64_t(end - now) : 0;
}

// An extension names its stack's new time left; a stack further from it than this has run
// elsewhere than the queue thought.
constexpr int64_t k_extension_slack_ms = 250;

// Moves up to ms of the running fight's stack time on the agent from one source to another.
void move_buff_credit(LiveEngine& e, const BuffTableRow* row, uint64_t agent, uint64_t from, uint64_t to, int64_t ms)
{
    FightRecord* f = e.current_fight.get();
    if (!f)
        return;
    BuffBySourceTable& by_source = is_boon_row(row) ? f->boon_by_source : f->condition_by_source;
    auto giver = by_source.find(from);
    if (giver == by_source.end())
        return;
    const BuffTargetKey key{uint32_t(row->id), agent};
    auto booked = giver->second.find(key);
    if (booked == giver->second.end())
        return;
    const int64_t moved = std::min(ms, booked->second);
    if (moved <= 0)
        return;
    booked->second -= moved;
    by_source[to][key] += moved;
}

BuffStack* find_stack(BuffTrack& track, uint32_t stack_id)
{
    if (stack_id == 0)
        return nullptr;
    for (BuffStack& s : track.stacks)
        if (s.stack_id == stack_id)
            return &s;
    return nullptr;
}

} // namespace

void credit_buff_source(std::vector<BuffCredit>& credits, uint64_t source, int64_t ms)
{
    for (BuffCredit& c : credits) {
        if (c.source == source) {
            c.ms += ms;
            return;
        }
    }
    credits.push_back(BuffCredit{source, ms});
}

BuffTrack* advance_buff_tracker(LiveEngine& e, uint64_t agent, uint32_t buff_id, uint64_t time)
{
    const BuffTrackKey key{agent, buff_id};
    auto it = e.buff_trackers.find(key);
    if (it == e.buff_trackers.end()) {
        const BuffTableRow* row = find_buff_table_row(buff_id);
        if (!row || !room_for_tracker(e, row, agent))
            return nullptr;
        BuffTrack& track = e.buff_trackers[key];
        track.last_update = time;
        track.row = row;
        if (!is_boon_row(row))
            add_condition_target(e, agent, time);
        return &track;
    }
    run_forward(e, it->second, agent, time);
    return &it->second;
}

// [SECTION] Applications ----------------------------------------------------------------------------

void apply_buff_stack(LiveEngine& e, uint64_t time, uint64_t agent, uint32_t buff_id, uint64_t source,
                      int32_t duration_ms, uint32_t overstack_ms, bool extend, uint32_t stack_id)
{
    BuffTrack* track = advance_buff_tracker(e, agent, buff_id, time);
    if (!track)
        return;
    std::vector<BuffStack>& stacks = track->stacks;
    if (extend) {
        // An extension carries the time it adds in the duration and the extended stack's new time
        // left in the overstack field: nothing of it is cut off.
        const int64_t added = int64_t(uint32_t(duration_ms));
        if (added <= 0)
            return;
        if (!stacks.empty()) {
            BuffStack* target = find_stack(*track, stack_id);
            if (!target)
                for (BuffStack& s : stacks)
                    if (s.source == source) {
                        target = &s;
                        break;
                    }
            if (!target)
                target = &stacks.front();
            const int64_t ran = target->time_left + added - int64_t(overstack_ms);
            if (track->row->stacking == 0 && target != &stacks.front() && overstack_ms > 0 &&
                ran > k_extension_slack_ms) {
                // The stack has been running while the queue held it waiting (an older feed's
                // buff-initial records do not say which of them runs): it is the running one, and
                // the time the queue gave the stack before it was its own.
                BuffStack& runner = stacks.front();
                const int64_t given = std::min(ran, runner.parked - runner.time_left);
                if (given > 0) {
                    move_buff_credit(e, track->row, agent, runner.source, target->source, given);
                    runner.time_left += given;
                }
                runner.parked = runner.time_left;
                target->time_left = target->parked = int64_t(overstack_ms);
                const size_t i = size_t(target - stacks.data());
                std::rotate(stacks.begin(), stacks.begin() + std::ptrdiff_t(i), stacks.begin() + std::ptrdiff_t(i) + 1);
                return;
            }
            target->time_left += added;
            target->parked += added;
            return;
        }
        // A stack the tracker never saw: it runs for the time left the event names.
        const int64_t left =
            left_after_lateness(e, *track, agent, time, std::max(added, int64_t(overstack_ms)), source);
        if (left > 0)
            add_stack(e, *track, BuffStack{left, source, stack_id, time}, false);
        return;
    }
    // A new stack runs its whole duration, whatever the overstack field says: at an intensity cap it
    // holds the time left of the stack the new one pushed out, and a duration stack that carries it
    // still runs all of its time (its removal shows it), even when the field reaches the duration.
    const int64_t effective = int64_t(uint32_t(duration_ms));
    if (effective <= 0)
        return;
    if (BuffStack* known = find_stack(*track, stack_id); known && time >= known->since) {
        // The stack is already here (a buff-initial record or an activation named it first).
        if (time >= track->last_update) {
            known->time_left = effective;
            known->source = source;
        }
        return;
    }
    // After a reset of the running stack, the stack applied in that moment takes its place.
    bool runs_now = false;
    if (track->reset_waiting && time >= track->reset_at) {
        runs_now = track->row->stacking == 0 && time - track->reset_at <= k_stack_reset_window_ms;
        track->reset_waiting = false;
    }
    const int64_t left = left_after_lateness(e, *track, agent, time, effective, source);
    if (left > 0)
        add_stack(e, *track, BuffStack{left, source, stack_id, time}, runs_now);
}

void on_buff_applied(LiveEngine& e, uint64_t time, uint64_t source, uint16_t source_master, uint64_t target,
                     uint32_t buff_id, int32_t duration_ms, uint32_t overstack_ms, bool extend, uint32_t stack_id)
{
    const BuffTableRow* row = find_buff_table_row(buff_id);
    if (!row)
        return;
    if (!tracked_agent(e, row, target))
        return;
    uint64_t credited = 0;
    if (!resolve_hit_owner(e, source, source_master, &credited))
        credited = 0;
    apply_buff_stack(e, time, target, buff_id, credited, duration_ms, overstack_ms, extend, stack_id);
}

// [SECTION] Removals and activations ----------------------------------------------------------------

void remove_buff_stack(LiveEngine& e, uint64_t time, uint64_t agent, uint32_t buff_id, uint8_t kind,
                       int32_t removed_ms, uint32_t stack_id)
{
    BuffTrack* track = advance_buff_tracker(e, agent, buff_id, time);
    if (!track || track->stacks.empty())
        return;
    std::vector<BuffStack>& stacks = track->stacks;
    if (kind == 1) {
        erase_all_stacks(e, *track);
        return;
    }
    if (kind != 2 && kind != 3)
        return;
    if (stack_id != 0) {
        for (size_t i = 0; i < stacks.size(); ++i)
            if (stacks[i].stack_id == stack_id && time >= stacks[i].since) {
                erase_stack(e, *track, i);
                return;
            }
    }
    // Without a matching stack id the removed time says which stack went: the one whose time left
    // is nearest, when it is near enough to be the same stack. A removal that names a stack the
    // tracker does not hold (the cap already pushed it out) can only mean a stack of unknown id.
    size_t best = 0;
    int64_t best_distance = -1;
    for (size_t i = 0; i < stacks.size(); ++i) {
        if (stack_id != 0 && stacks[i].stack_id != 0)
            continue;
        const int64_t d = stacks[i].time_left - int64_t(removed_ms);
        const int64_t distance = d < 0 ? -d : d;
        if (best_distance < 0 || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    if (best_distance >= 0 && best_distance < 200)
        erase_stack(e, *track, best);
}

void on_buff_removed(LiveEngine& e, uint64_t time, uint64_t agent, uint64_t remover, uint32_t buff_id,
                     uint8_t kind, int32_t removed_ms, uint8_t iff, uint32_t stack_id)
{
    const BuffTableRow* row = find_buff_table_row(buff_id);
    if (!row)
        return;
    const bool boon = is_boon_row(row);
    if (tracked_agent(e, row, agent))
        remove_buff_stack(e, time, agent, buff_id, kind, removed_ms, stack_id);

    if (kind != 1 || !e.current_fight || !is_squad_member(e, remover))
        return;
    uint64_t cleanse_kind = 0;
    if (boon) {
        if (iff != 1)
            return;
        cleanse_kind = 2;
    } else {
        if (!is_squad_member(e, agent))
            return;
        cleanse_kind = agent == remover ? 1 : 0;
    }
    CleanseEntry& entry =
        get_cleanse_entry(get_cleanse_counters(e.current_fight->cleanses, remover), uint64_t(buff_id) * 4 + cleanse_kind);
    entry.count += 1;
    entry.removed_ms += std::max<int64_t>(removed_ms, 0);
}

void activate_buff_stack(LiveEngine& e, uint64_t time, uint64_t agent, uint32_t buff_id, uint32_t stack_id,
                         int32_t time_left_ms)
{
    const BuffTableRow* row = find_buff_table_row(buff_id);
    if (!row || !tracked_agent(e, row, agent))
        return;
    // Only a stack to create makes a tracker: an activation of nothing known without time left
    // changes nothing.
    if (time_left_ms <= 0 && !e.buff_trackers.count(BuffTrackKey{agent, buff_id}))
        return;
    BuffTrack* track = advance_buff_tracker(e, agent, buff_id, time);
    if (!track)
        return;
    std::vector<BuffStack>& stacks = track->stacks;
    for (size_t i = 0; i < stacks.size(); ++i) {
        if (stacks[i].stack_id != stack_id || time < stacks[i].since)
            continue;
        // The event's time left holds for a stack already here too: a stack named only by
        // activations is refreshed this way, and one that runs longer than the tracker thought must
        // not let the stack behind it drain early.
        if (time_left_ms > 0) {
            const int64_t left = left_after_lateness(e, *track, agent, time, time_left_ms, stacks[i].source);
            if (left <= 0) {
                erase_stack(e, *track, i);
                return;
            }
            stacks[i].time_left = stacks[i].parked = left;
        } else if (row->stacking == 0 && time >= track->last_update && stacks[i].parked > 0) {
            // An older feed names no time left: the stack starts now with what it had while it
            // waited. The queue may have run it early, when the stack before ran longer than known:
            // that time was the stack's before it.
            const int64_t early = stacks[i].parked - stacks[i].time_left;
            if (early > 0 && i == 0 && track->drained && track->drained_source != stacks[i].source)
                move_buff_credit(e, row, agent, stacks[i].source, track->drained_source, early);
            stacks[i].time_left = stacks[i].parked;
        }
        track->drained = false;
        if (row->stacking == 0 && i > 0) {
            stacks.front().parked = stacks.front().time_left; // it waits again from here
            std::rotate(stacks.begin(), stacks.begin() + std::ptrdiff_t(i), stacks.begin() + std::ptrdiff_t(i) + 1);
        }
        return;
    }
    // A stack whose application never reached the feeds (a training area's NPC keeps boons up this
    // way): it starts here with the time left the event names, from no squad source.
    const int64_t left = time_left_ms > 0 ? left_after_lateness(e, *track, agent, time, time_left_ms, 0) : 0;
    if (left > 0)
        add_stack(e, *track, BuffStack{left, 0, stack_id, time}, row->stacking == 0);
}

void reset_buff_stack(LiveEngine& e, uint64_t time, uint64_t agent, uint32_t buff_id, uint32_t stack_id,
                      int32_t time_left_ms)
{
    const BuffTableRow* row = find_buff_table_row(buff_id);
    if (!row || stack_id == 0 || !tracked_agent(e, row, agent) || !e.buff_trackers.count(BuffTrackKey{agent, buff_id}))
        return;
    BuffTrack* track = advance_buff_tracker(e, agent, buff_id, time);
    if (!track)
        return;
    BuffStack* reset = find_stack(*track, stack_id);
    if (!reset || time < reset->since)
        return;
    if (time_left_ms > 0 && time >= track->last_update)
        reset->time_left = reset->parked = time_left_ms;
    if (row->stacking != 0)
        return;
    // The stack that takes over may have come first in this moment: it runs now. Otherwise the next
    // application of the moment does.
    std::vector<BuffStack>& stacks = track->stacks;
    for (size_t i = stacks.size(); i-- > 1;) {
        if (stacks[i].since == time && stacks[i].stack_id != stack_id) {
            std::rotate(stacks.begin(), stacks.begin() + std::ptrdiff_t(i), stacks.begin() + std::ptrdiff_t(i) + 1);
            return;
        }
    }
    track->reset_at = time;
    track->reset_waiting = true;
}

// [SECTION] Intake and pruning ----------------------------------------------------------------------

namespace {

// Whether this removal already came in the other form (state change or ordinary event) with the same
// stack id; otherwise it is remembered for its twin.
bool second_form_of_removal(LiveEngine& e, const CombatFields& ev, bool state_change)
{
    constexpr uint64_t k_twin_window_ms = 1000;
    BuffRemovalMemo& memo = e.buff_removals;
    for (BuffRemovalMemo::Entry& m : memo.entries) {
        if (m.stack_id != ev.pad || m.agent != ev.src_agent || m.buff != ev.skillid || m.state_change == state_change)
            continue;
        const uint64_t gap = m.time > ev.time ? m.time - ev.time : ev.time - m.time;
        if (gap > k_twin_window_ms)
            continue;
        m.stack_id = 0;
        return true;
    }
    memo.entries[memo.next] = BuffRemovalMemo::Entry{ev.time, ev.src_agent, ev.skillid, ev.pad, state_change};
    memo.next = (memo.next + 1) % memo.entries.size();
    return false;
}

void take_removal(LiveEngine& e, const CombatFields& ev, uint8_t kind, bool state_change)
{
    if (ev.pad != 0 && second_form_of_removal(e, ev, state_change))
        return;
    on_buff_removed(e, ev.time, ev.src_agent, ev.dst_agent, ev.skillid, kind, ev.value, ev.iff, ev.pad);
}

} // namespace

void track_buff_record(LiveEngine& e, const CombatFields& ev)
{
    const BuffTableRow* row = find_buff_table_row(ev.skillid);
    if (!row)
        return;
    // Buff events carry their stack id in the pad bytes, the ordinary ones too.
    switch (ev.is_statechange) {
    case 0:
        if (ev.buff == 0 || ev.is_activation != 0)
            return;
        // A removal that took time off carries the removed time in value and the longest removed
        // stack's time in buff_dmg; only stacks that ran out carry 0 in both.
        if (ev.is_buffremove != 0)
            take_removal(e, ev, ev.is_buffremove, false);
        else if (ev.buff_dmg == 0 && ev.value > 0)
            on_buff_applied(e, ev.time, ev.src_agent, ev.src_master_instid, ev.dst_agent, ev.skillid, ev.value,
                            ev.overstack_value, ev.is_offcycle != 0, ev.pad);
        return;
    case 18: // buff-initial: a stack the agent had before the feed began, with its time left
        if (ev.value > 0)
            on_buff_applied(e, ev.time, ev.src_agent, ev.src_master_instid, ev.dst_agent, ev.skillid, ev.value, 0,
                            false, ev.pad);
        return;
    case 69: case 70:
        if (ev.value > 0)
            on_buff_applied(e, ev.time, ev.src_agent, ev.src_master_instid, ev.dst_agent, ev.skillid, ev.value, 0,
                            ev.is_statechange == 70, ev.pad);
        return;
    case 71: case 72: {
        const uint8_t kind = ev.is_statechange == 72 ? 1 : ev.is_buffremove != 0 ? ev.is_buffremove : 2;
        take_removal(e, ev, kind, true);
        return;
    }
    case 27: // a stack becomes active: its id in the low half of dst_agent, its time left in value
        if (ev.dst_agent != 0)
            activate_buff_stack(e, ev.time, ev.src_agent, ev.skillid, uint32_t(ev.dst_agent & 0xFFFFFFFFu), ev.value);
        return;
    case 28: // a stack reset: the stack id in the pad bytes, its new time left in value
        reset_buff_stack(e, ev.time, ev.src_agent, ev.skillid, ev.pad, ev.value);
        return;
    default:
        return;
    }
}

void book_held_buff_runs(LiveEngine& e, uint64_t end)
{
    FightTail& tail = e.fight_tail;
    size_t kept = 0;
    uint64_t earliest = 0;
    for (size_t i = 0; i < tail.buff_run_count; ++i) {
        TailBuffRun& run = tail.buff_runs[i];
        if (run.from < end) {
            const uint64_t to = std::min(run.to, end);
            e.buff_credits.clear();
            size_t erased = 0;
            const int64_t uptime =
                run_stacks(run.stacks, run.row->stacking != 0, int64_t(to - run.from), e.buff_credits, &erased);
            book_advance(e, run.row, run.agent, to, uptime);
            run.from = to;
            if (run.from >= run.to || run.stacks.empty())
                continue;
        }
        if (kept == 0 || run.from < earliest)
            earliest = run.from;
        if (kept != i)
            std::swap(tail.buff_runs[kept], run); // the dropped run's stack vector goes back for reuse
        ++kept;
    }
    tail.buff_run_count = kept;
    tail.earliest_run = earliest;
}

void note_named_agents(LiveEngine& e, const CombatFields& ev)
{
    if (e.condition_targets.empty())
        return;
    auto note = [&](uint64_t agent) {
        auto it = e.condition_targets.find(agent);
        if (it != e.condition_targets.end())
            it->second.named = std::max(it->second.named, ev.time);
    };
    note(ev.src_agent);
    // Most state changes carry a value where an agent would be.
    switch (ev.is_statechange) {
    case 0: case 18: case 69: case 70: case 71: case 72:
        note(ev.dst_agent);
        break;
    default:
        break;
    }
}

void prune_condition_trackers(LiveEngine& e, int64_t time)
{
    const uint64_t t = time < 0 ? 0 : uint64_t(time);
    const bool fight = e.current_fight != nullptr;
    for (auto it = e.buff_trackers.begin(); it != e.buff_trackers.end();) {
        BuffTrack& track = it->second;
        uint64_t to = t;
        if (fight && !is_boon_row(track.row)) {
            // A running fight counts an agent's conditions up to its last event only: the tracker waits
            // there until a later event names the agent again (it lives on) or the fight ends (it left).
            auto c = e.condition_targets.find(it->first.agent);
            if (c != e.condition_targets.end())
                to = std::min(to, c->second.named);
        }
        run_forward(e, track, it->first.agent, to);
        if (track.stacks.empty() && !is_boon_row(track.row))
            it = erase_tracker(e, it);
        else
            ++it;
    }
}
