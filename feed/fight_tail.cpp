// [SECTION] Counting
// [SECTION] Holding and booking
#include "feed/fight_tail.h"

#include <algorithm>

#include "feed/fight_tables.h"
#include "feed/live_engine.h"

// [SECTION] Counting --------------------------------------------------------------------------------

namespace {

// Counts at once and held events go through here alike, so a late event changes the same tables as
// one in time.
void apply_event(FightRecord& f, const TailEvent& ev)
{
    if (ev.kind == TailKind::taken) {
        add_damage_taken(f, ev.agent, ev.skill_id, ev.condition, ev.amount);
        return;
    }
    DefenceCounters& d = get_agent_row(f.defence, ev.agent);
    switch (ev.kind) {
    case TailKind::dodge: d.dodges += 1; break;
    case TailKind::block: d.blocks += 1; break;
    case TailKind::evade: d.evades += 1; break;
    case TailKind::invulnerable: d.invulnerable += 1; break;
    case TailKind::taken: break;
    }
}

void count_or_hold(LiveEngine& e, const TailEvent& ev)
{
    FightRecord* f = e.current_fight.get();
    if (!f || ev.time < f->start)
        return;
    if (ev.time <= f->end) {
        apply_event(*f, ev);
        return;
    }
    FightTail& tail = e.fight_tail;
    if (tail.events.size() >= k_max_tail_events)
        return;
    // While nothing is held, earliest_event may be left over from before, so the first event sets
    // it whatever its value.
    if (tail.events.empty() || ev.time < tail.earliest_event)
        tail.earliest_event = ev.time;
    tail.events.push_back(ev);
}

} // namespace

void count_damage_taken(LiveEngine& e, int64_t time, uint64_t agent, uint32_t skill_id, uint8_t condition,
                        int64_t amount)
{
    TailEvent ev;
    ev.time = time;
    ev.amount = amount;
    ev.agent = agent;
    ev.skill_id = skill_id;
    ev.kind = TailKind::taken;
    ev.condition = condition;
    count_or_hold(e, ev);
}

void count_defence(LiveEngine& e, int64_t time, uint64_t agent, TailKind kind)
{
    // Only this entry point tests membership; count_damage_taken passes on whatever agent it is
    // given.
    if (!is_squad_member(e, agent))
        return;
    TailEvent ev;
    ev.time = time;
    ev.agent = agent;
    ev.kind = kind;
    count_or_hold(e, ev);
}

// [SECTION] Holding and booking ---------------------------------------------------------------------

void hold_buff_run(LiveEngine& e, const BuffTableRow* row, uint64_t agent, uint64_t from, uint64_t to,
                   const std::vector<BuffStack>& stacks)
{
    FightTail& tail = e.fight_tail;
    if (to <= from || stacks.empty() || tail.buff_run_count >= k_max_tail_buff_runs)
        return;
    // The list grows only when every entry is in use; otherwise an entry freed earlier is filled
    // again.
    if (tail.buff_run_count == tail.buff_runs.size())
        tail.buff_runs.emplace_back();
    TailBuffRun& run = tail.buff_runs[tail.buff_run_count];
    if (tail.buff_run_count == 0 || from < tail.earliest_run)
        tail.earliest_run = from;
    ++tail.buff_run_count;
    run.agent = agent;
    // Only the pointer is kept, so the row must outlive the held run.
    run.row = row;
    run.from = from;
    run.to = to;
    run.stacks.assign(stacks.begin(), stacks.end());
}

void book_fight_tail(LiveEngine& e)
{
    FightRecord* f = e.current_fight.get();
    if (!f)
        return;
    FightTail& tail = e.fight_tail;
    // Needs the fight's end already moved; the walk is skipped while the end is short of the
    // earliest held event.
    if (!tail.events.empty() && f->end >= tail.earliest_event) {
        // In arrival order, as they would have counted had they come in time.
        size_t kept = 0;
        int64_t earliest = 0;
        for (size_t i = 0; i < tail.events.size(); ++i) {
            const TailEvent ev = tail.events[i];
            if (ev.time <= f->end) {
                apply_event(*f, ev);
                continue;
            }
            if (kept == 0 || ev.time < earliest)
                earliest = ev.time;
            // Events still past the end close up to the front; kept never passes i, so no unread
            // entry is overwritten. With end 100 and times 90, 120, 95, 110, the first and third
            // count, 120 and 110 stay, and earliest becomes 110.
            tail.events[kept++] = ev;
        }
        tail.events.resize(kept);
        tail.earliest_event = earliest;
    }
    // Strictly greater, unlike the events' test, because a run from 500 covers nothing before an
    // end of 500. The test for a positive end comes before the cast, which would turn a negative
    // one into a huge value.
    if (tail.buff_run_count != 0 && f->end > 0 && uint64_t(f->end) > tail.earliest_run)
        book_held_buff_runs(e, uint64_t(f->end));
}

void drop_fight_tail(LiveEngine& e)
{
    FightTail& tail = e.fight_tail;
    tail.events.clear();
    // The earliest values need no reset, as the next event or run held sets them anew.
    tail.buff_run_count = 0;
}
